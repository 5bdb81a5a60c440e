#pragma once

#include "kv_rodivod.h"
#include "soundplayer.h"
#include "ui_qtbasicrobotwidget.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

class Brennick;
class Pembrake;
class QJsonAssist;
class Sabreth;
class QAbstractButton;
class QButtonGroup;
class QSprayMonitoringWidget;
class QTimer;

// Page 0 of the robot page: the basic robot. While the robot runs it takes
// the room's events every second, in a fixed order of eight kinds, and
// answers them: greetings, thanks for gifts, congratulations; chat lines go
// to the abuse-keyword monitor; entries, gifts and song requests are kept for
// the maker's data store and flushed every ten seconds. Its settings are the
// "BasicRobot" section of the robot settings document.
class QtBasicRobotWidget : public QWidget, public Ui::QtBasicRobotWidget
{
    Q_OBJECT
public:
    static constexpr int kEventPollMs = 1000;
    static constexpr int kFlushMs = 10000;
    // The gift minimum shown, used and saved when the field holds no number.
    static constexpr int kDefaultGiftMinimum = 1000;
    static constexpr int kMaxGiftMinimum = 999999;
    static constexpr int kVoicePollMs = 100;
    // Spoken greetings waiting to be played at most; beyond, the oldest are
    // dropped, so a busy room never makes the greetings late by much.
    static constexpr int kMaxWaitingSpeech = 5;

    explicit QtBasicRobotWidget(QWidget *parent = nullptr);
    ~QtBasicRobotWidget() override;

    // Stops both timers; with on, starts the flush timer and then the event
    // poll.
    void startRobot(bool on);
    // Whether the event poll runs.
    bool isRobotRunning() const;

    QString getConfig() const;
    void setConfig(const QString &text);
    QJsonObject getWelcomeConfig() const;
    void setWelcomeConfig(const QJsonObject &welcome);

    // Where the joined chat entries go: the room socket's send queue by
    // default.
    using Sender = std::function<void(const QString &entry)>;
    void setSender(Sender sender);

    // The eight reactions, each taking its event as the room-message intake
    // delivers it.
    void welcomeUser(kv_rodivod::KV_RoomIn_Model item);
    void thankGift(kv_rodivod::KV_Gift_Model item);
    void congratulateAdmin(QString item);
    void congratulateLevelUp(QString item);
    void congratulateMedal(QString item);
    void thankSeat(QString item);
    void checkChat(QString item);
    void forwardSong(kv_rodivod::KV_Sing_Model item);

    // Joins text, target and private flag for the send queue; mode 0 sends to
    // the public screen, 2 privately, anything else to the user.
    static QString chatEntry(const QString &text, const QString &target, int mode);
    void sendChatText(const QString &text, const QString &target, int mode);

    // The minimum gift value in use: the field read as a number, or
    // kDefaultGiftMinimum when it holds none.
    int giftMinimum() const;

    // Forwarding: the event is kept for the next batch.
    void forwardEvent(const QString &key, const QJsonObject &event);
    void addPendingEvent(const QString &key, const QJsonObject &event);
    // Hands {"action": "live_data", "data": data} to the local socket.
    void sendLocalEvent(const QJsonObject &data);
    // The local message of one event, as the local socket receives it.
    static QString localMessage(const QString &key, const QJsonObject &event);
    // Events waiting for the next batch, per command key.
    QMap<QString, QList<QJsonObject>> pendingEventsCopy() const;

    static QJsonObject giftModelToJson(const kv_rodivod::KV_Gift_Model &item);
    static QJsonObject roomInModelToJson(const kv_rodivod::KV_RoomIn_Model &item);
    static QJsonObject singModelToJson(const kv_rodivod::KV_Sing_Model &item);

    int selectedVoice() const;
    void setVoiceMode(bool on);
    bool isVoiceMode() const;
    // Asks for the speech of one filled-in welcome.
    void speakText(const QString &text);
    // Where speech requests go: the text-to-speech library by default.
    using Speaker = std::function<void(const QString &text, int voice, int speed, int pitch)>;
    void setSpeaker(Speaker speaker);
    bool isVoiceTimerRunning() const;
    // Speech waiting to be played, oldest first; the one playing is not in it.
    QList<QUrl> waitingSpeech() const { return m_speechQueue; }
    tessiva::SoundPlayer *speechPlayer() const { return m_pPlayer; }

public slots:
    void SlotRodIvodTimerEvent();
    void SlotLocalServerTimerEvent();
    void SlotVoiceTimerEvent();
    void SlotButtonGroupClicked(QAbstractButton *button);
    void SlotMediaStatusChanged(QMediaPlayer::MediaStatus status);

private:
    void initBasicRobot();
    void restoreGiftMinimum();
    void playNext();

    Brennick *m_pBrennick;
    Sabreth *m_pSabreth;
    QSprayMonitoringWidget *m_pMonitor;
    QTimer *m_pRodIvodTimer;
    QTimer *m_pLocalServerTimer;
    QButtonGroup *m_pWelcomeGroup;
    Sender m_send;
    Speaker m_speak;
    Pembrake *m_pPembrake;
    QJsonAssist *m_pJsonAssist;
    QTimer *m_pVoiceTimer = nullptr;
    tessiva::SoundPlayer *m_pPlayer = nullptr;
    QList<QUrl> m_speechQueue;
    bool m_voiceMode = false;

    QMap<QString, QList<QJsonObject>> pendingEvents;
    mutable QMutex m_pendingMutex;
};
