#include "qspraymonitoringwidget.h"

#include "pageintro.h"

#include <QPointer>

namespace {
QPointer<QSprayMonitoringWidget> &instance()
{
    static QPointer<QSprayMonitoringWidget> monitor;
    return monitor;
}
} // namespace

QSprayMonitoringWidget *QSprayMonitoringWidget::getInstance()
{
    if (!instance())
        instance() = new QSprayMonitoringWidget(nullptr);
    return instance();
}

QSprayMonitoringWidget::QSprayMonitoringWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("QSprayMonitoringWidget"));
    tessiva::buildPageIntro(this, QStringLiteral("喷子监控"),
                            QStringLiteral("弹幕里出现设定的关键词时，机器人替主播禁言，"
                                           "屡教不改的直接踢出直播间。"));
}

QSprayMonitoringWidget::~QSprayMonitoringWidget() = default;

void QSprayMonitoringWidget::setRodIvodCookie(const QString &cookie)
{
    m_rodivodCookie = cookie;
}

QString QSprayMonitoringWidget::getSprayMonitorConfig() const
{
    return m_section.text();
}

void QSprayMonitoringWidget::setSprayMonitorConfig(const QString &text)
{
    m_section.setText(text);
}

void QSprayMonitoringWidget::checkChatMessage(const QString &text)
{
    // The keyword checks come with the monitor's page.
    Q_UNUSED(text);
}
