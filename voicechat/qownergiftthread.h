#pragma once

#include <QJsonArray>
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QTimer;

// Polls the platform's rank service for the current gift ranking of a room
// every kPollMs and passes a ranking on only when it differs from the last
// one passed on. A new room starts afresh: its first ranking is always passed
// on. Replies of an earlier room, network errors and replies that are no
// ranking (no JSON object with a "data" array) change nothing. One request at
// a time.
class QOwnerGiftThread : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPollMs = 5000;

    explicit QOwnerGiftThread(QObject *parent = nullptr);
    ~QOwnerGiftThread() override;

    // Starts the poll; the first request goes out one interval later.
    void start();
    // The room whose ranking is polled; empty stops the requests.
    void setRoomId(const QString &roomId);
    QString roomId() const { return m_roomId; }
    QJsonArray lastRanking() const { return m_lastRanking; }
    bool isRequestPending() const { return m_pending; }
    QTimer *pollTimer() const { return m_timer; }

    // The rank service's address for a room.
    static QString rankUrl(const QString &roomId);

signals:
    void sigChatOwnerGiftData(const QJsonArray &ranking);

public slots:
    void SlotTimerEvent();
    void SlotFinished();

private:
    void sendGetRequest(const QString &url);

    QTimer *m_timer;
    QString m_roomId;
    QString m_rankedRoom; // the room the last ranking belongs to
    QNetworkAccessManager *m_manager;
    QJsonArray m_lastRanking;
    bool m_pending = false;
};
