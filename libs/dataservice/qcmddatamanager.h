#pragma once

#include "kv_rodivod.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVector>

class QTimer;

namespace brennick {

// The intake of the live room's messages. The room socket client hands it
// every text it receives; every 500 ms the new texts are parsed as JSON and
// sorted by their "cmd" into eight lists, each behind its own mutex, which the
// program drains with the take-and-clear getters. Other commands are dropped,
// and so are texts that repeat a key (no room message does; Qt's JSON parser
// loses memory on some of them, messageview.h).
//
// Exact repeats are dropped: a text equal to one that a tick took within the
// retention window (a repeat within one batch included), whether or not it
// parsed. The window is a count: the last kSeenRetention distinct texts are
// remembered, as 64-bit fingerprints in an open-addressing hash set with a
// first-in first-out ring; older ones are forgotten. Repeats of a room message
// come from resends around reconnects and arrive within seconds; 200,000
// texts is more than an hour of a very busy room, and the memory stays a few
// megabytes however long the anchor streams. A count bounds memory even in a
// burst, which an age alone would not. (Two different texts share a
// fingerprint with a chance of about 1 in 10^9 over a full window.)
class QCmdDataManager : public QObject
{
    Q_OBJECT
public:
    static constexpr int kParseIntervalMs = 500;
    static constexpr int kSeenRetention = 200000;

    explicit QCmdDataManager(QObject *parent = nullptr);
    ~QCmdDataManager() override;

    // Queues a received text for the next tick.
    void appendSocketData(const QString &text);

    // Each takes every entry of its list (oldest first) and empties it.
    QList<kv_rodivod::KV_Gift_Model> getSocketCmdList_601();
    QList<kv_rodivod::KV_RoomIn_Model> getSocketCmdList_201();
    QList<QString> getSocketCmdList_321(); // nicknames
    QList<QString> getSocketCmdList_332(); // nickname "@#&" rich-level name
    QList<QString> getSocketCmdList_333(); // medal names
    QList<QString> getSocketCmdList_300103(); // sender names
    QList<QString> getSocketCmdList_501(); // text "@#&" sender name "@#&" sender id
    QList<kv_rodivod::KV_Sing_Model> getSocketCmdList_1901();

    // How many texts appendSocketData was given, repeats included.
    quint64 receivedCount() const { return m_received; }
    // How many distinct texts the repeat check remembers now.
    int rememberedCount() const { return m_seen.size(); }
    // How many texts were dropped for repeating a key (each tick that drops
    // some writes one warn line).
    quint64 repeatingKeyCount() const { return m_repeatingKeys; }
    // Changes the retention window (forgets everything remembered so far).
    void setSeenRetention(int count);

    static quint64 fingerprint(const QString &text);

public slots:
    // The parse tick.
    void SlotJSonGiftTimerEvent();

private:
    struct Pending
    {
        QString text;
        quint64 fingerprint;
    };

    // A set of fingerprints without a node per entry: linear probing over a
    // power-of-two table kept at most half full.
    class FingerprintSet
    {
    public:
        bool contains(quint64 key) const;
        void insert(quint64 key); // key must not be in the set
        void remove(quint64 key);
        void clear();
        int size() const { return m_size; }

    private:
        static quint64 stored(quint64 key) { return key ? key : 1; } // 0 marks a free slot
        size_t slotOf(quint64 key) const { return size_t(key * 0x9e3779b97f4a7c15ULL) >> m_shift; }
        void grow();

        QVector<quint64> m_slots;
        int m_shift = 64;
        int m_size = 0;
    };

    bool remember(quint64 fingerprint);
    void dispatch(const QString &text);

    QTimer *m_parseTimer;
    quint64 m_received = 0;
    quint64 m_repeatingKeys = 0;

    QMutex m_pendingMutex;
    QVector<Pending> m_pending;

    // Repeat check: fingerprints of the texts that ticks took, oldest
    // overwritten first once the ring is full.
    FingerprintSet m_seen;
    QVector<quint64> m_seenRing;
    int m_seenNext = 0;
    int m_seenRetention = kSeenRetention;

    QMutex m_giftMutex;
    QList<kv_rodivod::KV_Gift_Model> m_giftList;
    QMutex m_enterMutex;
    QList<kv_rodivod::KV_RoomIn_Model> m_enterList;
    QMutex m_songMutex;
    QList<kv_rodivod::KV_Sing_Model> m_songList;
    QMutex m_adminMutex;
    QList<QString> m_adminList; // 321
    QMutex m_levelMutex;
    QList<QString> m_levelList; // 332
    QMutex m_medalMutex;
    QList<QString> m_medalList; // 333
    QMutex m_chatMutex;
    QList<QString> m_chatList; // 501
    QMutex m_seatMutex;
    QList<QString> m_seatList; // 300103
};

} // namespace brennick
