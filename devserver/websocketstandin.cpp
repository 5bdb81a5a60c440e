/*
 * Runs a WebSocket server on loopback and follows each client socket from its acceptance to its
 * disconnect, recording every text frame before it reaches the subclass's handleText. A new socket
 * is attached and marked as waiting for its first frame, and that frame decides whether it stays
 * here or goes, with the frame, to the first listening peer that claims it. Refusals happen in the
 * origin check during the handshake and count down what refuseNextConnection added. m_connections
 * holds the sockets served here; a socket leaves it on disconnect, on hand-over or in close.
 */
#include "websocketstandin.h"
#include "records.h"

#include <QHostAddress>
#include <QWebSocket>
#include <QWebSocketCorsAuthenticator>
#include <QWebSocketServer>

namespace devserver {

WebSocketStandIn::WebSocketStandIn(const QString &name, QObject *parent)
    : QObject(parent), m_server(new QWebSocketServer(name, QWebSocketServer::NonSecureMode, this))
{
    m_clock.start();
    connect(m_server, &QWebSocketServer::newConnection, this, &WebSocketStandIn::onNewConnection);
    // The handshake is where a refusal happens: the client gets an error
    // answer and never reaches the connected state.
    connect(m_server, &QWebSocketServer::originAuthenticationRequired, this,
            [this](QWebSocketCorsAuthenticator *authenticator) {
                // Each refused handshake uses up one of the refusals that were asked for.
                if (m_refuseNext > 0) {
                    --m_refuseNext;
                    ++m_refused;
                    authenticator->setAllowed(false);
                }
            });
}

WebSocketStandIn::~WebSocketStandIn()
{
    close();
}

bool WebSocketStandIn::listen(quint16 port)
{
    // Loopback only; with port 0 the system picks a port, which port() then reports.
    return m_server->listen(QHostAddress::LocalHost, port);
}

void WebSocketStandIn::close()
{
    m_server->close();
    // Both lists are copied and cleared first, and each socket's signals to this object are cut
    // before the abort, so the disconnected handler does not run; handleDisconnected is called
    // here instead, once for each socket.
    const QList<QWebSocket *> open = m_connections;
    m_connections.clear();
    m_awaitingFirstFrame.clear();
    for (QWebSocket *socket : open) {
        socket->disconnect(this);
        socket->abort();
        handleDisconnected(socket);
        socket->deleteLater();
    }
}

bool WebSocketStandIn::isListening() const
{
    return m_server->isListening();
}

quint16 WebSocketStandIn::port() const
{
    return m_server->serverPort();
}

QString WebSocketStandIn::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

QString WebSocketStandIn::errorString() const
{
    return m_server->errorString();
}

void WebSocketStandIn::refuseNextConnection(int times)
{
    m_refuseNext += times;
}

void WebSocketStandIn::dropConnections()
{
    // Iterates over a copy because an abort can lead to the disconnected handler removing the
    // socket from m_connections.
    const QList<QWebSocket *> open = m_connections;
    for (QWebSocket *socket : open)
        socket->abort();
}

void WebSocketStandIn::sendText(QWebSocket *socket, const QString &text)
{
    // Text for a socket not served here, including one handed to a peer, is dropped.
    if (socket && m_connections.contains(socket))
        socket->sendTextMessage(text);
}

void WebSocketStandIn::addPeer(WebSocketStandIn *peer)
{
    if (peer && peer != this && !m_peers.contains(peer))
        m_peers.append(peer);
}

void WebSocketStandIn::onNewConnection()
{
    // Drains every pending connection, since one signal can stand for several.
    while (QWebSocket *socket = m_server->nextPendingConnection()) {
        ++m_accepted;
        m_awaitingFirstFrame.insert(socket);
        attach(socket);
    }
}

void WebSocketStandIn::attach(QWebSocket *socket)
{
    socket->setParent(this);
    m_connections.append(socket);
    connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString &text) {
        if (m_awaitingFirstFrame.remove(socket) && !isOpeningFrame(text)) {
            for (WebSocketStandIn *peer : qAsConst(m_peers)) {
                // A peer may already be destroyed (the pointer is then null) or may not be
                // listening; either way it is skipped.
                if (peer && peer->isListening() && peer->isOpeningFrame(text)) {
                    // Not ours: the peer serves it from its first frame on.
                    m_connections.removeOne(socket);
                    socket->disconnect(this);
                    ++m_handedOver;
                    peer->takeOver(socket, text);
                    return;
                }
            }
        }
        receive(socket, text);
    });
    connect(socket, &QWebSocket::disconnected, this, [this, socket]() {
        m_awaitingFirstFrame.remove(socket);
        // Returns early when close or a hand-over has already removed the socket, so
        // handleDisconnected runs at most once for each socket.
        if (!m_connections.removeOne(socket))
            return;
        handleDisconnected(socket);
        emit clientDisconnected(socket);
        // Deleted later because this runs inside the socket's own signal.
        socket->deleteLater();
    });
    handleConnected(socket);
    emit clientConnected(socket);
}

void WebSocketStandIn::receive(QWebSocket *socket, const QString &text)
{
    // The frame is recorded first, then the hook answers it, then listeners are told.
    keepRecent(m_received, Frame {socket, text, QDateTime::currentDateTime(), elapsedMs()});
    handleText(socket, text);
    emit textReceived(socket, text);
}

void WebSocketStandIn::takeOver(QWebSocket *socket, const QString &firstFrame)
{
    ++m_takenOver;
    attach(socket);
    receive(socket, firstFrame);
}

} // namespace devserver
