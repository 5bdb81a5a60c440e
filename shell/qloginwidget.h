#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>

#include "windowframe.h"

#include <memory>

namespace Ui {
class QLoginWidget;
}

class Brennick;
class Lorquin;
class Ordwyn;
class QJsonAssist;
class QMiddleDataClass;
class QMouseEvent;
class QPaintEvent;
class QFindPasswordWidget;
class QRegisterWidget;
class QTessivaAssistant;
class QTimer;

// The sign-in window: fills the fields from the remember-me file, checks the
// network and the fields, sends the maker login and polls its reply. After a
// successful login it hides, registers the account with the session
// heartbeat, opens the main window and watches every second for a login of
// the same account elsewhere. It is the program's exit after the version
// check: it stops the companion programs and quits the event loop.
class QLoginWidget : public QWidget
{
    Q_OBJECT
public:
    // What the one timer is doing.
    enum State { Idle = -1, WaitingForReply = 0, SignedIn = 1 };

    static constexpr int kReplyPollMs = 100;
    static constexpr int kSessionWatchMs = 1000;
    // Request flag of the login.
    static constexpr int kLoginFlag = 0;

    // The heartbeat's notice of a login elsewhere, compared whole.
    static const QString &logoutNotice();
    // Executable names of the companion programs stopped at exit: the
    // popularity companion, then the CPU plug-in.
    static QStringList companionExecutables();

    explicit QLoginWidget(QWidget *parent = nullptr);
    ~QLoginWidget() override;

    int state() const { return m_nState; }
    bool isTimerActive() const;
    QTessivaAssistant *mainWindow() const { return m_pMainWindow; }
    QRegisterWidget *registerWidget() const { return m_pRegisterWidget; }
    QFindPasswordWidget *findPasswordWidget() const { return m_pFindPasswordWidget; }

public slots:
    void SlotTimerEvent();
    void SlotMainFormExit();
    void SlotLineEditAccountReturned();
    void SlotLineEditPwdReturned();

private slots:
    void on_pushButton_min_clicked();
    void on_pushButton_close_clicked();
    void on_pushButton_login_clicked();
    void on_pushButton_register_clicked();
    void on_pushButton_find_pwd_clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

    // The heartbeat's current text; tests replace it.
    virtual QString heartbeatText();

private:
    void loginReplyStep();
    void sessionWatchStep();
    void onLoginSucceeded();
    void loadRememberInfo();
    void saveRememberInfo();
    void killCompanionExes();

    std::unique_ptr<Ui::QLoginWidget> ui;
    tessiva::WindowDrag m_drag;
    QTimer *m_pTimer = nullptr;
    int m_nState = Idle;
    // The program is on its way out (SlotMainFormExit ran).
    bool m_bExiting = false;
    Brennick *m_pBrennick = nullptr;
    Lorquin *m_pLorquin = nullptr;
    Ordwyn *m_pOrdwyn = nullptr;
    QJsonAssist *m_pJsonAssist = nullptr;
    QMiddleDataClass *m_pMiddleData = nullptr;
    QTessivaAssistant *m_pMainWindow = nullptr;
    QRegisterWidget *m_pRegisterWidget = nullptr;
    QFindPasswordWidget *m_pFindPasswordWidget = nullptr;
};
