#pragma once

#include "robotsection.h"

#include <QString>
#include <QWidget>

class Brennick;
class QTimer;

// Page 2 of the robot page: automatic speech, one text of its list every N
// minutes while the robot runs. The texts go through the room socket's send
// queue, which the basic robot's replies share. Its settings are the
// "AutoSpeak" section of the robot settings document.
class QtRobotAutoSpeakWidget : public QWidget
{
    Q_OBJECT
public:
    // Minutes between two texts until the page has its interval field.
    static constexpr int kDefaultIntervalMinutes = 5;
    static constexpr int kMsPerMinute = 60 * 1000;

    explicit QtRobotAutoSpeakWidget(QWidget *parent = nullptr);
    ~QtRobotAutoSpeakWidget() override;

    // Stops the speech timer. With start, starts it again; without, also
    // empties the room socket's whole send queue (robot replies included):
    // the robot was switched off.
    void startAutoSpeak(bool start);
    // Stops the speech timer and leaves the send queue alone: the room socket
    // is being reopened and what was queued is still to be sent.
    void pauseAutoSpeak();
    bool isSpeaking() const;

    QString getAutoSpeakConfig() const;
    void setAutoSpeakConfig(const QString &text);

public slots:
    void SlotSpeakTimerEvent();

private:
    Brennick *m_pBrennick;
    QTimer *m_speakTimer;
    tessiva::RobotSection m_section;
};
