#pragma once

#include "qkeyedpoll.h"

#include <QJsonArray>

// Polls the platform's rank service for the current gift ranking of a room
// every kPollMs and passes a ranking on only when it differs from the last
// one passed on. A new room starts afresh: its first ranking is always passed
// on. Replies of an earlier room, network errors and replies that are no
// ranking (no JSON object with a "data" array) change nothing. One request at
// a time.
class QOwnerGiftThread : public QKeyedPoll
{
    Q_OBJECT
public:
    static constexpr int kPollMs = 5000;

    explicit QOwnerGiftThread(QObject *parent = nullptr);

    // The room whose ranking is polled; empty stops the requests.
    void setRoomId(const QString &roomId);
    QString roomId() const { return key(); }
    QJsonArray lastRanking() const { return m_lastRanking; }

    // The rank service's address for a room.
    static QString rankUrl(const QString &roomId);

signals:
    void sigChatOwnerGiftData(const QJsonArray &ranking);

protected:
    QString requestUrl(const QString &roomId) const override { return rankUrl(roomId); }
    void handleReply(QNetworkReply *reply) override;

private:
    QString m_rankedRoom; // the room the last ranking belongs to
    QJsonArray m_lastRanking;
};
