#pragma once

#include "ui_qrealtimewidget.h"

#include <QWidget>

class QLoadAllUrlClass;

// Page 1 of the main window: the local real-time data page in a web view. It
// loads at construction and again on refreshRealTime().
class QRealTimeWidget : public QWidget, private Ui::QRealTimeWidget
{
    Q_OBJECT
public:
    explicit QRealTimeWidget(QWidget *parent = nullptr);
    ~QRealTimeWidget() override;

    // Loads the real-time page again (after a new account sign-in).
    void refreshRealTime();

private:
    void loadRealTimePage();

    QLoadAllUrlClass *m_pLoader = nullptr;
};
