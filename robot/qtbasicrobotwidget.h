#pragma once

#include "robotsection.h"

#include <QString>
#include <QWidget>

class QTimer;

// Page 0 of the robot page: the basic robot. While the robot runs it takes
// the room's events every second and answers them; every ten seconds it
// flushes the events gathered for the maker's data store. Its settings are
// the "BasicRobot" section of the robot settings document.
class QtBasicRobotWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kEventPollMs = 1000;
    static constexpr int kFlushMs = 10000;

    explicit QtBasicRobotWidget(QWidget *parent = nullptr);
    ~QtBasicRobotWidget() override;

    // Stops both timers; with on, starts the flush timer and then the event
    // poll.
    void startRobot(bool on);
    // Whether the event poll runs.
    bool isRobotRunning() const;

    QString getConfig() const;
    void setConfig(const QString &text);

public slots:
    void SlotRodIvodTimerEvent();
    void SlotLocalServerTimerEvent();

private:
    QTimer *m_pRodIvodTimer;
    QTimer *m_pLocalServerTimer;
    tessiva::RobotSection m_section;
};
