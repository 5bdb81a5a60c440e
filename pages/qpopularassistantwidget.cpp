#include "qpopularassistantwidget.h"

#include "pageintro.h"

QPopularAssistantWidget::QPopularAssistantWidget(QWidget *parent) : QWidget(parent)
{
    tessiva::buildPageIntro(this, QStringLiteral("人气助手"),
                            QStringLiteral("开播期间为已绑定的直播间保持人气助手运行，"
                                           "下播后自动停下。"));
}

QPopularAssistantWidget::~QPopularAssistantWidget() = default;

void QPopularAssistantWidget::setRoomId(const QString &roomId)
{
    m_strRoomId = roomId;
}
