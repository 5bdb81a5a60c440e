#pragma once

#include "ui_qtrobotautospeakwidget.h"

#include <QString>
#include <QWidget>

#include <functional>

class Brennick;
class QRandomGenerator;
class QTimer;

// Page 2 of the robot page: automatic speech, one text of its list every N
// minutes while the robot runs, in row order or at random. The texts go
// through the room socket's send queue, which the basic robot's replies
// share. Its settings are the "AutoSpeak" section of the robot settings
// document.
class QtRobotAutoSpeakWidget : public QWidget, public Ui::QtRobotAutoSpeakWidget
{
    Q_OBJECT
public:
    static constexpr int kMsPerMinute = 60 * 1000;
    // The intervals the page accepts, in whole minutes: at least one, at most
    // a day. Anything else starts no timer, like a text that is no number.
    static constexpr int kMinIntervalMinutes = 1;
    static constexpr int kMaxIntervalMinutes = 24 * 60;

    explicit QtRobotAutoSpeakWidget(QWidget *parent = nullptr);
    ~QtRobotAutoSpeakWidget() override;

    // Stops the speech timer. With start, starts it again at the interval
    // typed in (when it is one); without, also empties the room socket's
    // whole send queue (robot replies included): the robot was switched off.
    void startAutoSpeak(bool start);
    // Stops the speech timer and leaves the send queue alone: the room socket
    // is being reopened and what was queued is still to be sent.
    void pauseAutoSpeak();
    bool isSpeaking() const;
    // The running timer's period in milliseconds; 0 while it is stopped.
    int speakInterval() const;
    int speakIndex() const { return m_speakIndex; }

    // Where the texts go: the room socket's send queue by default.
    using Sender = std::function<void(const QString &entry)>;
    void setSender(Sender sender);

    // The generator random order draws from (the global one by default); the
    // page does not own it.
    void setRandomGenerator(QRandomGenerator *generator);

    QString getAutoSpeakConfig() const;
    void setAutoSpeakConfig(const QString &text);

    // The outgoing entry of a text: to the public screen, not private.
    static QString outgoingText(const QString &text);

public slots:
    void on_pushButton_add_clicked();
    void SlotDelteListItem(const QString &key);
    void SlotSpeakTimerEvent();

private:
    void addListItem(const QString &text);

    QTimer *m_speakTimer = nullptr;
    Brennick *m_pBrennick = nullptr;
    int m_speakIndex = -1;
    QRandomGenerator *m_random = nullptr;
    Sender m_send;
};
