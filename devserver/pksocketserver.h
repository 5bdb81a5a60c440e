#pragma once

#include "websocketstandin.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QTimer;
class QWebSocket;

namespace devserver {

// One gift as the PK room sockets push it (command 601).
struct PkGift
{
    QString msgId;
    QString offset;
    int giftId = 1;
    QString giftName;
    QString image;
    int num = 1;
    int pvalue = 0;
    int price = 0;
    qint64 time = 0; // seconds since the epoch
    QString senderName;
    QString receiverName;
    qint64 receiverId = 0;
    qint64 receiverKgId = 0;
};

// The platform's PK room sockets: any number of connections, each joining one
// room with the join frame (appid 1010, clientid 100, cmd 201, the room id as
// text). A connection whose first frame is not a join frame is closed. Keep-
// alive texts are answered ("HEARTBEAT_REQUEST" with "HEARTBEAT_RESPONSE",
// "H" with "H"); gifts are pushed per room in the flat or the nested form.
// Refusing and dropping connections come with the websocket stand-in.
// DevServer makes this stand-in and the room socket peers (one socket service
// on the platform): joins handed over by the room socket are served here, and
// room logins reaching this one are served by the room socket.
class PkSocketServer : public WebSocketStandIn
{
    Q_OBJECT
public:
    enum class GiftForm { Flat, Nested };

    explicit PkSocketServer(QObject *parent = nullptr);

    // Stops listening and forgets every connection with its room.
    void close();

    // The text of a gift message for a room.
    static QString giftMessage(const QString &roomId, const PkGift &gift, GiftForm form);

    // Test controls. Pushes reach every connection that joined the room; the
    // result is the number of connections reached.
    int push(const QString &roomId, const QString &text);
    int pushGift(const QString &roomId, const PkGift &gift, GiftForm form = GiftForm::Flat);
    int dropRoom(const QString &roomId); // aborts the room's connections

    // A gift for every joined room at this interval (0 stops), for the demo.
    void setDemoInterval(int intervalMs);

    // What the server saw.
    int connectionCount() const { return connections().size(); } // joined or not
    int joinedCount(const QString &roomId) const;
    QStringList joinedRooms() const; // sorted, each once
    QStringList joinFrames() const { return m_joinFrames; } // accepted join frames, in order
    QStringList rejectedFrames() const { return m_rejected; } // first frames that were no join
    QStringList receivedInRoom(const QString &roomId) const; // texts after the join
    void clearRecords();

signals:
    void joined(const QString &roomId);
    void left(const QString &roomId);

protected:
    bool isOpeningFrame(const QString &text) const override;
    void handleText(QWebSocket *socket, const QString &text) override;
    void handleDisconnected(QWebSocket *socket) override;

private:
    void pushDemoGift();
    static QString joinedRoomOf(const QString &frame);

    QHash<QWebSocket *, QString> m_roomOf; // joined connections
    QStringList m_joinFrames;
    QStringList m_rejected;
    QHash<QString, QStringList> m_received;
    QTimer *m_demoTimer;
    int m_demoSerial = 0;
};

} // namespace devserver
