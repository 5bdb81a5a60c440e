#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

class QWebSocket;
class QWebSocketServer;

namespace devserver {

// A websocket stand-in on loopback: accepts connections, records every text
// frame with its arrival time (the latest kRecordLimit, records.h), and gives tests the controls a remote socket
// service needs (refuse the next connections, drop every connection).
// Services derive from it and answer in the handle* hooks.
//
// Stand-ins that are one socket service on the platform are made peers: a
// connection whose first frame is not the opening frame (login, join) of the
// stand-in it reached, but is a peer's, is handed over to that peer with the
// frame, and the peer serves it from then on as if it had accepted it.
class WebSocketStandIn : public QObject
{
    Q_OBJECT
public:
    struct Frame
    {
        QWebSocket *from;
        QString text;
        QDateTime received;
        qint64 elapsedMs; // since the stand-in was created (monotonic)
    };

    explicit WebSocketStandIn(const QString &name, QObject *parent = nullptr);
    ~WebSocketStandIn() override;

    bool listen(quint16 port = 0);
    void close();
    bool isListening() const;
    quint16 port() const;
    // "127.0.0.1:PORT": the address as a client is given it, without scheme.
    QString address() const;
    QString errorString() const;

    // Test controls.
    // The next `times` opening handshakes are answered with a refusal: the
    // client never connects.
    void refuseNextConnection(int times = 1);
    // Cuts every open connection from the server's side.
    void dropConnections();

    QList<QWebSocket *> connections() const { return m_connections; }
    int acceptedCount() const { return m_accepted; }
    int refusedCount() const { return m_refused; }
    QList<Frame> received() const { return m_received; }
    void clearReceived() { m_received.clear(); }
    qint64 elapsedMs() const { return m_clock.elapsed(); }

    void sendText(QWebSocket *socket, const QString &text);

    // Hands connections opening with `peer`'s opening frame over to `peer`
    // (one way; make both peers of each other for one shared service).
    void addPeer(WebSocketStandIn *peer);
    // Connections this stand-in accepted and handed to a peer / took over
    // from a peer.
    int handedOverCount() const { return m_handedOver; }
    int takenOverCount() const { return m_takenOver; }

signals:
    void clientConnected(QWebSocket *socket);
    void textReceived(QWebSocket *socket, const QString &text);
    void clientDisconnected(QWebSocket *socket);

protected:
    // Whether a connection opening with this frame is one of this stand-in's
    // clients (its login or join frame). Only a frame that this stand-in does
    // not claim is offered to the peers.
    virtual bool isOpeningFrame(const QString &text) const
    {
        Q_UNUSED(text);
        return false;
    }
    virtual void handleConnected(QWebSocket *socket) { Q_UNUSED(socket); }
    virtual void handleText(QWebSocket *socket, const QString &text) = 0;
    virtual void handleDisconnected(QWebSocket *socket) { Q_UNUSED(socket); }

private:
    void onNewConnection();
    // Serves `socket` from here on: records its frames and answers them.
    void attach(QWebSocket *socket);
    void receive(QWebSocket *socket, const QString &text);
    void takeOver(QWebSocket *socket, const QString &firstFrame);

    QWebSocketServer *m_server;
    QList<QWebSocket *> m_connections;
    QList<Frame> m_received;
    QSet<QWebSocket *> m_awaitingFirstFrame;
    QList<QPointer<WebSocketStandIn>> m_peers; // a peer may go first
    QElapsedTimer m_clock;
    int m_refuseNext = 0;
    int m_accepted = 0;
    int m_refused = 0;
    int m_handedOver = 0;
    int m_takenOver = 0;
};

} // namespace devserver
