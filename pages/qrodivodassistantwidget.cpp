#include "qrodivodassistantwidget.h"

#include "pageintro.h"

QRodIvodAssistantWidget::QRodIvodAssistantWidget(QWidget *parent) : QWidget(parent)
{
    tessiva::buildPageIntro(this, QStringLiteral("辅助工具"),
                            QStringLiteral("CPU优化插件的启动与停止、浏览器插件下载和使用说明。"));
}

QRodIvodAssistantWidget::~QRodIvodAssistantWidget() = default;
