#include "qtanchorsoundeffectwidget.h"

#include "pageintro.h"

QtAnchorSoundEffectWidget::QtAnchorSoundEffectWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("QtAnchorSoundEffectWidget"));
    tessiva::buildPageIntro(this, QStringLiteral("主播音效"),
                            QStringLiteral("掌声、欢呼、搞笑音效一键播放，也可以用全局快捷键"
                                           "在直播中随时触发。"));
}

QtAnchorSoundEffectWidget::~QtAnchorSoundEffectWidget() = default;

QString QtAnchorSoundEffectWidget::getConfig() const
{
    return m_section.text();
}

void QtAnchorSoundEffectWidget::setConfig(const QString &text)
{
    m_section.setText(text);
}
