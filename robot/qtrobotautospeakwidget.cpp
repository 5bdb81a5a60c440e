#include "qtrobotautospeakwidget.h"

#include "brennick.h"
#include "pageintro.h"

#include <QTimer>

QtRobotAutoSpeakWidget::QtRobotAutoSpeakWidget(QWidget *parent)
    : QWidget(parent), m_pBrennick(Brennick::getInstance()), m_speakTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("QtRobotAutoSpeakWidget"));
    tessiva::buildPageIntro(this, QStringLiteral("自动发言设置"),
                            QStringLiteral("按设定的间隔，机器人在公屏上轮流或随机发出一条"
                                           "预先写好的发言。"));
    connect(m_speakTimer, &QTimer::timeout, this, &QtRobotAutoSpeakWidget::SlotSpeakTimerEvent);
}

QtRobotAutoSpeakWidget::~QtRobotAutoSpeakWidget() = default;

void QtRobotAutoSpeakWidget::startAutoSpeak(bool start)
{
    m_speakTimer->stop();
    if (!start) {
        if (m_pBrennick)
            m_pBrennick->clear_stop_auto_speak();
        return;
    }
    m_speakTimer->start(kDefaultIntervalMinutes * kMsPerMinute);
}

void QtRobotAutoSpeakWidget::pauseAutoSpeak()
{
    m_speakTimer->stop();
}

bool QtRobotAutoSpeakWidget::isSpeaking() const
{
    return m_speakTimer->isActive();
}

QString QtRobotAutoSpeakWidget::getAutoSpeakConfig() const
{
    return m_section.text();
}

void QtRobotAutoSpeakWidget::setAutoSpeakConfig(const QString &text)
{
    m_section.setText(text);
}

void QtRobotAutoSpeakWidget::SlotSpeakTimerEvent()
{
    // The list of texts comes with the automatic speech page.
}
