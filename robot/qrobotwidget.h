#pragma once

#include <QString>
#include <QWidget>

class Brennick;
class QJsonAssist;

// Page 0 of the main window: the room robot's control page. It keeps the
// platform identity the main window hands it (cookie, platform user id, room
// id) and the robot settings document, one section per robot page.
class QRobotWidget : public QWidget
{
    Q_OBJECT
public:
    explicit QRobotWidget(QWidget *parent = nullptr);
    ~QRobotWidget() override;

    // The platform cookie as "RodIv=<value>".
    void setRodIvodCookie(const QString &cookie);
    // The signed-in platform user's id.
    void setRodIvodId(const QString &id);
    // The bound room's id.
    void setRoomId(const QString &roomId);
    // Platform sign-out: the robot stops, forgets the platform user and
    // cookie, and the room socket closes.
    void logoutRodIvodSystem();

    // Applies a robot settings document: an object whose members
    // "BasicRobot", "SprayMonitor", "AutoSpeak" and "AnchorSoundEffect" each
    // hold a section as a JSON string. Empty sections and a text that is no
    // JSON object change nothing.
    void setRobotConfig(const QString &text);
    // The current document, written indented.
    QString getRobotConfig() const;

    QString rodIvodCookie() const { return m_strCookie; }
    QString rodIvodId() const { return m_strRodIvodId; }
    QString roomId() const { return m_strRoomId; }
    bool isRunning() const { return m_bRunning; }

private:
    Brennick *m_pBrennick = nullptr;
    QJsonAssist *m_pJsonAssist = nullptr;
    QString m_strCookie;
    QString m_strRodIvodId;
    QString m_strRoomId;
    bool m_bRunning = false;
    // The four sections of the settings document.
    QString m_strBasicConfig;
    QString m_strSprayConfig;
    QString m_strAutoSpeakConfig;
    QString m_strSoundEffectConfig;
};
