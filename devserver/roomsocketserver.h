#pragma once

#include "roommessages.h"
#include "websocketstandin.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QStringList>

class QTimer;

namespace devserver {

// The platform's live-room socket. A client logs in to a room with its first
// text (command 201 with "appid" 1010, numeric "rodivodid" and "roomid", and
// non-empty "soctoken" and "token"); a connection whose first text is no such
// login is closed. Keep-alive texts are answered ("HEARTBEAT_REQUEST" with
// "HEARTBEAT_RESPONSE", "H" with "H"); chat messages (command 501) are
// recorded with their arrival time (every record keeps its latest kRecordLimit,
// records.h). Room messages are pushed to the clients
// logged in to a room.
//
// The demo room (demo::kRoomId) pushes a steady stream of room messages to
// its clients while any is logged in: every kDemoIntervalMs one message, now
// and then a short burst, as a lively room does. With a demo rate the stream
// is that many messages a second instead, however short or late the ticks
// are: each tick pushes what the time since the previous one asks for.
//
// On the platform one socket service serves the room robot and the PK
// clients alike: DevServer makes this stand-in and the PK room sockets peers,
// so a PK join frame reaching this one is served by the PK room sockets.
class RoomSocketServer : public WebSocketStandIn
{
    Q_OBJECT
public:
    static constexpr int kDemoIntervalMs = 600;
    static constexpr int kLoginAppId = 1010;

    struct Login
    {
        QString text; // as received
        QJsonObject frame;
        QString roomId;
        QDateTime received;
    };
    struct ChatMessage
    {
        QJsonObject frame;
        QString roomId;
        QDateTime received;
        qint64 elapsedMs;
    };

    explicit RoomSocketServer(QObject *parent = nullptr);

    // Sends a text to every client logged in (to any room / to one room);
    // pushToRoom returns the number of clients it reached.
    void pushText(const QString &text);
    int pushToRoom(const QString &roomId, const QString &text);
    // Cuts the connections of the clients logged in to the room from the
    // server's side, as a lost network does; returns how many were cut.
    int dropRoom(const QString &roomId);

    QList<Login> logins() const { return m_logins; }
    QList<ChatMessage> chatMessages() const { return m_chat; }
    // Keep-alive texts received, in order.
    QStringList keepAlives() const { return m_keepAlives; }
    int loggedInCount(const QString &roomId = QString()) const;
    void clearRecords();

    // The demo room's stream (on by default).
    void setDemoRoomEnabled(bool enabled);
    void setDemoInterval(int ms);
    int demoInterval() const;
    // Messages a second of the demo stream; 0 (the default) for the natural
    // stream. Negative rates count as 0.
    void setDemoRate(int perSecond);
    int demoRate() const { return m_demoRate; }
    // A tick of the demo stream elapsedMs after the previous one: pushes its
    // messages to the demo room and returns how many it made. At a rate, a
    // tick makes at most a second's worth (a stalled server does not catch
    // up with a flood), and the fractions of a message carry over.
    int pushDemoTick(qint64 elapsedMs);
    // Messages the demo stream has made so far.
    quint64 demoProduced() const { return m_demoStream.produced(); }

signals:
    void loggedIn(const QString &roomId);
    void chatReceived(const QJsonObject &frame);

protected:
    bool isOpeningFrame(const QString &text) const override;
    void handleText(QWebSocket *socket, const QString &text) override;
    void handleDisconnected(QWebSocket *socket) override;

private:
    static bool isLogin(const QJsonObject &frame);
    void updateDemoTimer();
    void pushDemoMessages();
    int pushDemoTickNs(qint64 elapsedNs);

    QHash<QWebSocket *, QString> m_roomOf; // logged-in clients
    QList<Login> m_logins;
    QList<ChatMessage> m_chat;
    QStringList m_keepAlives;
    bool m_demoEnabled = true;
    QTimer *m_demoTimer;
    QElapsedTimer m_demoClock; // since the previous tick
    int m_demoRate = 0;
    qint64 m_demoOwed = 0; // billionths of a message not yet pushed
    RoomMessageGenerator m_demoStream;
};

} // namespace devserver
