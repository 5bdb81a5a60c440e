#include "qtbasicrobotwidget.h"

#include "pageintro.h"

#include <QTimer>

QtBasicRobotWidget::QtBasicRobotWidget(QWidget *parent)
    : QWidget(parent), m_pRodIvodTimer(new QTimer(this)), m_pLocalServerTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("QtBasicRobotWidget"));
    tessiva::buildPageIntro(this, QStringLiteral("基本设置"),
                            QStringLiteral("进场欢迎、礼物答谢、房管与升级祝贺、语音欢迎，"
                                           "开始后机器人按这里的设置在直播间里招呼观众。"));
    connect(m_pRodIvodTimer, &QTimer::timeout, this, &QtBasicRobotWidget::SlotRodIvodTimerEvent);
    connect(m_pLocalServerTimer, &QTimer::timeout, this,
            &QtBasicRobotWidget::SlotLocalServerTimerEvent);
}

QtBasicRobotWidget::~QtBasicRobotWidget() = default;

void QtBasicRobotWidget::startRobot(bool on)
{
    m_pLocalServerTimer->stop();
    m_pRodIvodTimer->stop();
    if (!on)
        return;
    m_pLocalServerTimer->start(kFlushMs);
    m_pRodIvodTimer->start(kEventPollMs);
}

bool QtBasicRobotWidget::isRobotRunning() const
{
    return m_pRodIvodTimer->isActive();
}

QString QtBasicRobotWidget::getConfig() const
{
    return m_section.text();
}

void QtBasicRobotWidget::setConfig(const QString &text)
{
    m_section.setText(text);
}

void QtBasicRobotWidget::SlotRodIvodTimerEvent()
{
    // The reactions to the room's events come with the basic robot's page.
}

void QtBasicRobotWidget::SlotLocalServerTimerEvent()
{
    // The batch upload of room events comes with the event forwarding.
}
