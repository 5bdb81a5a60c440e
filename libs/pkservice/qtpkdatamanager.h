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

    // The record a single text gives, without the seen-key check; false when
    // the text is not a gift message. The key is filled in as well.
    static bool parseGift(const QString &text, kv_rodivod::KV_PK_GiftModel *record);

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
};

} // namespace vantrell
