#pragma once

#include "kv_rodivod.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>

class QTimer;

namespace vantrell {

// The one intake of every PK room socket: texts are queued as they arrive,
// gift messages (command 601) become records every 500 ms, and a gift whose
// key was already seen since the last 30 s clear is dropped, whichever room's
// socket brought it.
class QtPkDataManager : public QObject
{
    Q_OBJECT
public:
    static constexpr int kParseIntervalMs = 500;
    static constexpr int kClearIntervalMs = 30000;

    explicit QtPkDataManager(int parseIntervalMs = kParseIntervalMs,
                             int clearIntervalMs = kClearIntervalMs, QObject *parent = nullptr);

    void addSocketMessage(const QString &text);
    QList<kv_rodivod::KV_PK_GiftModel> takeGiftList();
    // Texts handed in and not yet parsed, in arrival order.
    QList<QString> pendingMessages();

    enum Parse { Gift, NoGift, RepeatsKey };
    // The record a single text gives, without the seen-key check (the key is
    // filled in as well). A text that repeats a key in one of its objects is
    // no gift (no PK message does; Qt's JSON parser loses memory on some,
    // messageview.h).
    static Parse parseGift(const QString &text, kv_rodivod::KV_PK_GiftModel *record);
    // How many texts were dropped for repeating a key (each tick that drops
    // some writes one warn line).
    quint64 repeatingKeyCount() const { return m_repeatingKeys; }

public slots:
    void SlotJSonGiftTimerEvent();
    void SlotClearTimerEvent();

private:
    QList<kv_rodivod::KV_PK_GiftModel> m_giftList;
    QMutex m_giftMutex;
    QMutex m_rawMutex;
    QList<QString> m_rawMessages;
    QMutex m_seenMutex;
    QSet<QString> m_seenKeys;
    QTimer *m_pParseTimer;
    QTimer *m_pClearTimer;
    quint64 m_repeatingKeys = 0;
};

} // namespace vantrell
