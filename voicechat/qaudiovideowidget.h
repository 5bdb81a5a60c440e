#pragma once

#include <QWidget>

// Page 8 of the main window: the voice chat rooms, where the anchor opens a
// room with up to five guests or joins another anchor's room.
class QAudioVideoWidget : public QWidget
{
    Q_OBJECT
public:
    explicit QAudioVideoWidget(QWidget *parent = nullptr);
    ~QAudioVideoWidget() override;
};
