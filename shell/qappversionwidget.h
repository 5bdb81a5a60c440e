#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>

#include "windowframe.h"

#include <memory>

namespace Ui {
class QAppVersionWidget;
}

class Brennick;
class QJsonAssist;
class QLoginWidget;
class QMiddleDataClass;
class QMouseEvent;
class QTimer;
class QtAssistHelperClass;

// The program's first window: asks the maker's server for the released
// versions and, when this program's version is among them, opens the login
// window. Otherwise it tells the user that a new version exists and offers
// the download page; after a network error it offers to check again.
// Closing it ends the program.
class QAppVersionWidget : public QWidget
{
    Q_OBJECT
public:
    // Where the check stands.
    enum class Mode {
        Checking, // waiting for the version reply
        UpdateNeeded, // this version is not released any more
        NetworkError, // no usable reply; the button checks again
        Current, // version listed, login window shown
    };

    // Poll interval of the version reply.
    static constexpr int kPollIntervalMs = 500;
    // Request flag of the version list.
    static constexpr int kVersionFlag = 12;

    explicit QAppVersionWidget(QWidget *parent = nullptr);
    ~QAppVersionWidget() override;

    Mode mode() const { return m_mode; }
    QLoginWidget *loginWidget() const { return m_pLoginWidget; }

    // Whether the version stands in the released-versions text ("on" of the
    // version reply): the text is split at every character that cannot be
    // part of a version (anything but digits, ASCII letters and ".") and the
    // version must equal one piece exactly. An empty version (the build set
    // none) cannot be checked and passes.
    static bool isVersionListed(const QString &version, const QString &releasedVersions);

public slots:
    void SlotTimerEvent();

private slots:
    void on_pushButton_close_clicked();
    void on_pushButton_url_clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void startCheck();
    void showUpdateNotice();
    void showNetworkError();
    void openLoginWidget();

    std::unique_ptr<Ui::QAppVersionWidget> ui;
    tessiva::WindowDrag m_drag;
    QJsonAssist *m_pJsonAssist = nullptr;
    QtAssistHelperClass *m_pHelper = nullptr;
    QMiddleDataClass *m_pMiddleData = nullptr;
    Brennick *m_pBrennick = nullptr;
    QTimer *m_pTimer = nullptr;
    QLoginWidget *m_pLoginWidget = nullptr;
    Mode m_mode = Mode::Checking;
};
