#pragma once

#include "robotsection.h"

#include <QString>
#include <QWidget>

// Page 3 of the robot page: the anchor's sound-effect board. Its settings are
// the "AnchorSoundEffect" section of the robot settings document.
class QtAnchorSoundEffectWidget : public QWidget
{
    Q_OBJECT
public:
    explicit QtAnchorSoundEffectWidget(QWidget *parent = nullptr);
    ~QtAnchorSoundEffectWidget() override;

    QString getConfig() const;
    void setConfig(const QString &text);

private:
    tessiva::RobotSection m_section;
};
