#pragma once

#include "robotsection.h"

#include <QString>
#include <QWidget>

// Page 1 of the robot page: the abuse-keyword monitor. One instance per
// process, fetched with getInstance(); the robot page's stack owns it. Its
// settings are the "SprayMonitor" section of the robot settings document.
class QSprayMonitoringWidget : public QWidget
{
    Q_OBJECT
public:
    // The process-wide monitor, created on first use with no parent (GUI
    // thread only). Once its owner has deleted it, the next call creates it
    // anew, so no caller is ever handed a deleted page.
    static QSprayMonitoringWidget *getInstance();
    ~QSprayMonitoringWidget() override;

    // The platform cookie the mute and kick requests go with; an empty text
    // at sign-out from the platform.
    void setRodIvodCookie(const QString &cookie);
    QString rodIvodCookie() const { return m_rodivodCookie; }

    QString getSprayMonitorConfig() const;
    void setSprayMonitorConfig(const QString &text);

    // One chat line of the room: message, sender's name and sender's id
    // joined with "@#&".
    void checkChatMessage(const QString &text);

private:
    explicit QSprayMonitoringWidget(QWidget *parent = nullptr);

    QString m_rodivodCookie;
    tessiva::RobotSection m_section;
};
