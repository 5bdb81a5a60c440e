#include "qaudiovideowidget.h"

#include "pageintro.h"

QAudioVideoWidget::QAudioVideoWidget(QWidget *parent) : QWidget(parent)
{
    tessiva::buildPageIntro(this, QStringLiteral("主播连麦"),
                            QStringLiteral("创建或加入语音房间，最多与五位主播连麦，"
                                           "房间内显示座位、发言时间和礼物贡献榜。"));
}

QAudioVideoWidget::~QAudioVideoWidget() = default;
