#pragma once

#include <QObject>
#include <QString>

class Brennick;
class Hollisfer;
class QJsonAssist;
class QMiddleDataClass;
class QTimer;

// Keeps the popularity companion running for the bound room while the anchor
// is live. It starts and stops the companion through the data service, checks
// every 15 s that the companion still runs (and starts it again when it is
// missing while armed), and asks the platform every 10 s whether the anchor is
// live, reading the answer every 7 s: a live answer re-arms the watchdog, an
// answer that the anchor is off the air stops the companion.
//
// A start is "in force" from the moment a quota is handed over (the quota
// reply, or the page's start button) until the user stops the companion; only
// while a start is in force does a live answer re-arm the watchdog, so the
// user's stop holds. The watchdog never starts the companion without a room id
// and a quota.
//
// A GUI-thread object: its three timers and everything it does run on the
// thread that created it.
class QProrotocolExeThread : public QObject
{
    Q_OBJECT
public:
    // Values of sigSendOnLineState.
    enum State {
        AnchorLive = 1, // a live answer was read
        AnchorOffline = 2, // the anchor is not live; the companion was stopped
        StartFailed = 3, // the companion file is missing: nothing started or armed
        Started = 4, // the companion was started
    };

    static constexpr int kWatchdogIntervalMs = 15000;
    static constexpr int kLiveRequestIntervalMs = 10000;
    static constexpr int kLiveResultIntervalMs = 7000;
    // The platform web library's flag of the live check.
    static constexpr int kLiveCheckFlag = 10000;

    explicit QProrotocolExeThread(QObject *parent = nullptr);
    ~QProrotocolExeThread() override;

    // Keeps each non-empty argument. A non-empty quota is a request to start:
    // it puts a start in force. When a start is in force and both kept values
    // are set, the companion is started.
    void setExeParams(const QString &roomId, const QString &quota);
    // Starts the companion with the kept room id and quota and arms the
    // watchdog (state 4); when the companion file is missing nothing is
    // started, the start in force ends and state 3 is sent.
    void startExe();
    // The user's stop: ends the companion, disarms the watchdog and ends the
    // start in force.
    void stopExe();

    bool isActive() const { return m_bActive; }
    bool isStartInForce() const { return m_bStartInForce; }
    QString roomId() const { return m_strRoomId; }
    QString quotaText() const { return m_strQuota; }

    // Whether the companion's file is in the companion folder.
    static bool companionPresent();
    // The JSON object text of a live-check reply: the reply itself when it is
    // a JSON object, the argument of a JSONP call ("name({...})") when that is
    // one; false for any other text (a network error, plain text).
    static bool liveReplyObject(const QString &reply, QString &object);

signals:
    void sigSendOnLineState(const int &state);

public slots:
    // Watchdog: starts the companion again when it is armed and missing.
    void SlotTimerEvent();
    // Live check: asks the platform whether the bound room is live.
    void SlotAnchorOnlineRequestTimerEvent();
    // Live check: acts on the platform's latest answer.
    void SlotAnchorOnlineResTimerEvent();

private:
    void run();
    bool canStart() const;
    // Starts the companion with the kept room id and quota; when its file is
    // missing, disarms the watchdog, ends the start in force, sends state 3
    // and returns false.
    bool launchExe();
    // Stops the companion because the anchor went off the air; the start in
    // force stays, so the next live answer brings the companion back.
    void haltExe();

    QTimer *m_pTimer = nullptr;
    bool m_bActive = false;
    bool m_bStartInForce = false;
    bool m_bLaunched = false; // this object started the companion and has not stopped it
    QString m_strRoomId;
    QString m_strQuota;
    QTimer *m_pOnlineRequestTimer = nullptr;
    QTimer *m_pOnlineResTimer = nullptr;
    QJsonAssist *m_pJsonAssist = nullptr;
    QMiddleDataClass *m_pMiddleData = nullptr;
    Hollisfer *m_pHollisfer = nullptr;
    Brennick *m_pBrennick = nullptr;
};
