#pragma once

#include "ui_qrodivodassistantwidget.h"

#include <QString>
#include <QWidget>

class QLoadAllUrlClass;

// Page 9 of the main window: the auxiliary tools. It starts and stops the CPU
// optimisation plug-in "plugin_kv" (an executable in the companion folder),
// offers the browser extension for download and shows the maker's
// instructions page.
//
// The toggle records the page's last action only: the page starts in the
// stopped state and does not notice a plug-in that ends by itself.
class QRodIvodAssistantWidget : public QWidget, private Ui::QRodIvodAssistantWidget
{
    Q_OBJECT
public:
    // The plug-in's executable name, in the companion folder ("plugin_kv"
    // unless the COMPANION_PLUGIN setting names another).
    static QString pluginName();

    explicit QRodIvodAssistantWidget(QWidget *parent = nullptr);
    ~QRodIvodAssistantWidget() override;

    // Where the plug-in is looked for: the companion folder and its name.
    static QString pluginPath();
    // Whether the next click of the toggle starts the plug-in.
    bool isStopped() const { return m_bStopped; }

private slots:
    // Starts the plug-in once as a child of this page, or stops every
    // plug-in process of this user by name. A missing program leaves the
    // page stopped and says so.
    void on_pushButton_plugin_clicked();
    // Hands the extension's download address to the system's handler.
    void on_pushButton_url_clicked();

private:
    void showRunning(bool running);

    bool m_bStopped = true;
    QLoadAllUrlClass *m_pLoader = nullptr;
};
