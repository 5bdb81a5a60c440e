#pragma once

#include "qspraymonitoringwidget.h"
#include "socketaddresswait.h"
#include "ui_qrobotwidget.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class Brennick;
class Hollisfer;
class QJsonAssist;
class QMiddleDataClass;
class QPushButton;
class QTimer;
class QtAnchorSoundEffectWidget;
class QtBasicRobotWidget;
class QtRobotAutoSpeakWidget;

// Page 0 of the main window: the room robot's control page. Four tabs over
// the robot's pages (basic robot, abuse-keyword monitor, automatic speech,
// sound-effect board) and the start button: starting asks the platform for
// the room socket's address and opens the room socket there; a check every
// 30 s reopens a lost socket. It keeps the platform identity the main window
// hands it (cookie, platform user id, room id) and joins the pages' settings
// into the robot settings document.
class QRobotWidget : public QWidget, public Ui::QRobotWidget
{
    Q_OBJECT
public:
    // Where the robot stands.
    enum class RobotState {
        Stopped, // socket closed
        Starting, // switched on, waiting for the socket address
        Running, // socket open or connecting
        Reconnecting, // socket lost, waiting for a new address
    };
    Q_ENUM(RobotState)

    static constexpr int kSocketPollMs = 100;
    static constexpr int kTabLockMs = 200;
    static constexpr int kReconnectCheckMs = 30000;
    // How often the status follows the room socket's login while switched on.
    static constexpr int kStatusCheckMs = 1000;
    // The platform web library files the socket address under this flag.
    static constexpr int kSocketInfoFlag = 1004;

    explicit QRobotWidget(QWidget *parent = nullptr);
    ~QRobotWidget() override;

    // The platform cookie as "RodIv=<value>"; handed on to the monitor.
    void setRodIvodCookie(const QString &cookie);
    // The signed-in platform user's id.
    void setRodIvodId(const QString &id);
    // The bound room's id.
    void setRoomId(const QString &roomId);
    // Platform sign-out: the robot stops without asking, forgets the platform
    // user and cookie (the monitor's too) and the room socket closes; the
    // room id stays.
    void logoutRodIvodSystem();

    // Applies a robot settings document: an object whose members
    // "BasicRobot", "SprayMonitor", "AutoSpeak" and "AnchorSoundEffect" each
    // hold a page's section as a JSON string. A page whose section is empty
    // keeps its settings; a text that is no JSON object changes nothing.
    void setRobotConfig(const QString &text);
    // The current document, written indented; the same settings always give
    // the same text.
    QString getRobotConfig() const;

    QString rodIvodCookie() const { return m_strCookie; }
    QString rodIvodId() const { return m_strRodIvodId; }
    QString roomId() const { return m_strRoomId; }
    // Switched on: running or reconnecting.
    bool isRunning() const;
    RobotState robotState() const { return m_state; }
    int currentTab() const { return m_nCurrentTab; }
    bool isSocketPolling() const;
    bool isTabLocked() const;

    QtBasicRobotWidget *basicRobotWidget() const { return m_pBasicRobotWidget; }
    QSprayMonitoringWidget *sprayMonitoringWidget() const { return m_pSprayMonitoringWidget; }
    QtRobotAutoSpeakWidget *autoSpeakWidget() const { return m_pAutoSpeakWidget; }
    QtAnchorSoundEffectWidget *soundEffectWidget() const { return m_pSoundEffectWidget; }

public slots:
    // The tabs 0 to 3.
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();
    void on_pushButton_3_clicked();
    void on_pushButton_4_clicked();
    // Starts the robot while it is stopped (or still starting); asks, then
    // stops it while it runs.
    void on_pushButton_start_robot_clicked();
    // Socket address poll, every 100 ms while an address is awaited.
    void SlotSocketTimerEvent();
    // Ends the tab lock.
    void SlotButtonTimerEvent();
    // Reconnect check, every 30 s.
    void SlotThreadTimerEvent();
    // Status check, every kStatusCheckMs: "工作中" once the room socket has
    // logged in, "连接中…" while it has not.
    void SlotStatusTimerEvent();

private:
    QList<QPushButton *> tabButtons() const;
    void selectTab(int index);
    void requestSocketAddress(const QString &logLine);
    void stopRobot();
    // Both robot pages on or off; off empties the send queue.
    void setPagesRunning(bool on);
    void showRunning(bool running);
    void writeLog(const QString &text) const;

    Brennick *m_pBrennick = nullptr;
    Hollisfer *m_pHollisfer = nullptr;
    QJsonAssist *m_pJsonAssist = nullptr;
    QMiddleDataClass *m_pMiddleData = nullptr;

    QtBasicRobotWidget *m_pBasicRobotWidget = nullptr;
    // The process-wide monitor; guarded, as another owner may delete it.
    QPointer<QSprayMonitoringWidget> m_pSprayMonitoringWidget;
    QtRobotAutoSpeakWidget *m_pAutoSpeakWidget = nullptr;
    QtAnchorSoundEffectWidget *m_pSoundEffectWidget = nullptr;

    QString m_strCookie;
    QString m_strRodIvodId;
    QString m_strRoomId;
    RobotState m_state = RobotState::Stopped;
    int m_nCurrentTab = 0;

    QTimer *m_pSocketTimer = nullptr;
    QTimer *m_pButtonTimer = nullptr;
    QTimer *m_pThreadTimer = nullptr;
    QTimer *m_pStatusTimer = nullptr;
    // Replies under flag 1004 may answer a PK room socket's ask: only the
    // answer to this page's own ask is taken.
    tessiva::SocketAddressWait m_addressWait;
};
