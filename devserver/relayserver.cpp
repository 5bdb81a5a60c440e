/*
 * A local TCP relay for room members. Clients connect and send newline-ended JSON lines; a "bind"
 * line ties a member id to the connection, and a "broadroom" line is passed on to each distinct
 * bound member named in its "user" array. Messages sent through deliver are the line plus a
 * newline, UTF-8 and base64-encoded, then framed by the current Framing: as their own line, bare,
 * or batched per socket and written a turn later, either whole or in two halves. Received lines
 * are kept as records, and the HTTP controls under /_devserver/relay/ let a test read them, list
 * bound members, push quiet messages, change the framing, drop connections or refuse new ones.
 */
#include "relayserver.h"

#include "httpserver.h"
#include "records.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace devserver {

namespace {

// A client line longer than this ends the connection.
constexpr int kMaxLineBytes = 64 * 1024;

// The names the framing control accepts in its PUT body; the final return covers a value outside
// the enum.
const char *framingName(RelayServer::Framing framing)
{
    switch (framing) {
    case RelayServer::Framing::Line:
        return "line";
    case RelayServer::Framing::Coalesced:
        return "coalesced";
    case RelayServer::Framing::Split:
        return "split";
    case RelayServer::Framing::Bare:
        return "bare";
    }
    return "line";
}

} // namespace

RelayServer::RelayServer(QObject *parent) : QObject(parent), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &RelayServer::onNewConnection);
}

RelayServer::~RelayServer()
{
    // Aborts and forgets every connection while the relay's per-socket state still exists.
    close();
}

bool RelayServer::listen(quint16 port)
{
    // Localhost only. With port 0 the system picks a port, which is read back into m_port so that
    // setRefusing can listen again on the same one.
    if (!m_server->listen(QHostAddress::LocalHost, port))
        return false;
    m_port = m_server->serverPort();
    m_refusing = false;
    return true;
}

void RelayServer::close()
{
    m_server->close();
    dropConnections();
}

bool RelayServer::isListening() const
{
    return m_server->isListening();
}

quint16 RelayServer::port() const
{
    return m_port;
}

QString RelayServer::errorString() const
{
    return m_server->errorString();
}

QStringList RelayServer::boundMembers() const
{
    // Sorted so the members control answers in a stable order.
    QStringList ids = m_bindings.keys();
    std::sort(ids.begin(), ids.end());
    return ids;
}

QByteArray RelayServer::encode(const QString &line)
{
    // For example, encode("h") is the base64 of "h\n", which is "aAo=".
    return (line + QLatin1Char('\n')).toUtf8().toBase64();
}

void RelayServer::onNewConnection()
{
    // Drains every pending connection; reparenting makes the relay own the socket until
    // onDisconnected schedules its deletion.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        ++m_accepted;
        socket->setParent(this);
        m_connections << socket;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this,
                [this, socket]() { onDisconnected(socket); });
    }
}

void RelayServer::onReadyRead(QTcpSocket *socket)
{
    // Holds the bytes after the last newline across reads.
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    int start = 0;
    // Each complete line is handled in order; start moves past the consumed newline.
    for (int nl = buffer.indexOf('\n'); nl >= 0; nl = buffer.indexOf('\n', start)) {
        const QString text = QString::fromUtf8(buffer.constData() + start, nl - start);
        start = nl + 1;
        handleLine(socket, text);
        // A slot of bound or broadcastReceived may drop connections, which also removes this
        // buffer, so the reference must not be used again.
        if (!m_buffers.contains(socket))
            return; // dropped meanwhile
    }
    buffer.remove(0, start);
    // What remains is one unfinished line; if it passes kMaxLineBytes the connection is aborted.
    if (buffer.size() > kMaxLineBytes)
        socket->abort();
}

void RelayServer::onDisconnected(QTcpSocket *socket)
{
    m_connections.removeOne(socket);
    m_buffers.remove(socket);
    m_pending.remove(socket);
    const QString id = m_memberOf.take(socket);
    // The binding goes only if it still names this socket, because a newer connection may have
    // bound the same id.
    if (!id.isEmpty() && m_bindings.value(id) == socket)
        m_bindings.remove(id);
    socket->deleteLater();
}

void RelayServer::handleLine(QTcpSocket *socket, const QString &text)
{
    // The heartbeat "h" and unparsable lines are recorded too, with an empty member id before the
    // first bind.
    keepRecent(m_lines, Line{m_memberOf.value(socket), text});
    if (text == QLatin1String("h"))
        return;
    // Text that is not a JSON object gives an empty object, so opt is empty and the line is
    // ignored.
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString opt = message.value(QLatin1String("opt")).toString();
    if (opt == QLatin1String("bind")) {
        const QString id = message.value(QLatin1String("roomid")).toString();
        if (id.isEmpty())
            return;
        // A socket that binds again releases its earlier id, unless another socket has since taken
        // that id.
        const QString earlier = m_memberOf.value(socket);
        if (!earlier.isEmpty() && m_bindings.value(earlier) == socket)
            m_bindings.remove(earlier);
        m_memberOf.insert(socket, id);
        m_bindings.insert(id, socket); // the newest connection wins
        emit bound(id);
        return;
    }
    if (opt != QLatin1String("broadroom"))
        return;
    // Each id is delivered at most once, and reached counts only bound ids. For example, with
    // users "a", "a", "b" and only "a" bound, reached is 1. The sender gets the line too if it is
    // listed.
    int reached = 0;
    QStringList seen;
    const QJsonArray users = message.value(QLatin1String("user")).toArray();
    for (const QJsonValue &user : users) {
        const QString id = user.toObject().value(QLatin1String("roomid")).toString();
        if (id.isEmpty() || seen.contains(id))
            continue;
        seen << id;
        if (QTcpSocket *to = m_bindings.value(id)) {
            deliver(to, text);
            ++reached;
        }
    }
    emit broadcastReceived(m_memberOf.value(socket), text, reached);
}

void RelayServer::deliver(QTcpSocket *socket, const QString &line)
{
    const QByteArray message = encode(line);
    switch (m_framing) {
    case Framing::Line:
        socket->write(message + '\n');
        break;
    case Framing::Bare:
        socket->write(message);
        break;
    case Framing::Coalesced:
    case Framing::Split:
        // The first pending message schedules one flush for this turn; later messages join the
        // same socket's batch, so they go out in one write.
        if (m_pending.isEmpty())
            QTimer::singleShot(0, this, &RelayServer::flushPending);
        m_pending[socket] += message + '\n';
        break;
    }
}

void RelayServer::flushPending()
{
    // Split writes the first half now and the rest a turn later. For example, a 9-byte batch is
    // sent as 4 bytes, then 5.
    const bool split = m_framing == Framing::Split;
    // QPointer, because a socket may be deleted before the tail's turn comes.
    QList<QPair<QPointer<QTcpSocket>, QByteArray>> tails;
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it) {
        const int half = split ? int(it.value().size()) / 2 : int(it.value().size());
        it.key()->write(it.value().left(half));
        it.key()->flush();
        if (half < it.value().size())
            tails.append({it.key(), it.value().mid(half)});
    }
    m_pending.clear();
    if (tails.isEmpty())
        return;
    // The rest a turn later, before anything sent after it.
    QTimer::singleShot(0, this, [tails]() {
        for (const auto &tail : tails) {
            if (tail.first)
                tail.first->write(tail.second);
        }
    });
}

bool RelayServer::sendMessage(const QString &memberId, const QString &text)
{
    // False when no connection is bound to the member.
    QTcpSocket *socket = m_bindings.value(memberId);
    if (!socket)
        return false;
    deliver(socket, text);
    return true;
}

bool RelayServer::sendQuiet(const QString &memberId, const QJsonValue &data)
{
    // {"opt":"quiet"}, with a "data" member only when a value was given.
    QJsonObject quiet{{QStringLiteral("opt"), QStringLiteral("quiet")}};
    if (!data.isUndefined())
        quiet.insert(QStringLiteral("data"), data);
    return sendMessage(memberId,
                       QString::fromUtf8(QJsonDocument(quiet).toJson(QJsonDocument::Compact)));
}

bool RelayServer::sendRaw(const QString &memberId, const QByteArray &bytes)
{
    QTcpSocket *socket = m_bindings.value(memberId);
    if (!socket)
        return false;
    // Written as given, with no encoding or framing.
    socket->write(bytes);
    return true;
}

int RelayServer::dropConnections()
{
    // A copy, because the disconnected handling removes entries from m_connections.
    const QList<QTcpSocket *> all = m_connections;
    for (QTcpSocket *socket : all)
        socket->abort(); // disconnected forgets it
    // A socket that never reached the connected state emits no disconnected.
    for (QTcpSocket *socket : all) {
        if (m_connections.contains(socket))
            onDisconnected(socket);
    }
    // The number of connections there were before the drop.
    return all.size();
}

bool RelayServer::setRefusing(bool refusing)
{
    // Asking for the current state succeeds without doing anything.
    if (refusing == m_refusing)
        return true;
    if (refusing) {
        // Stops accepting; connections already open stay up.
        m_server->close();
        m_refusing = true;
        return true;
    }
    // Listening again on the remembered port can fail if something else now holds it.
    if (!m_server->listen(QHostAddress::LocalHost, m_port))
        return false;
    m_refusing = false;
    return true;
}

void RelayServer::installControls(HttpServer *http)
{
    static const QString prefix = QStringLiteral("/_devserver/relay/");
    http->routePrefix("*", prefix, [this](const HttpRequest &request) {
        // For example, "/_devserver/relay/members/42/quiet" gives ["members", "42", "quiet"].
        const QStringList parts = request.path.mid(prefix.size()).split(QLatin1Char('/'));
        const QString what = parts.value(0);
        if (request.method == "GET" && parts.size() == 1 && what == QLatin1String("lines")) {
            QJsonArray all;
            for (const Line &line : qAsConst(m_lines))
                all.append(QJsonObject{{QStringLiteral("member"), line.memberId},
                                       {QStringLiteral("line"), line.text}});
            return HttpResponse::json(QJsonDocument(all));
        }
        if (request.method == "GET" && parts.size() == 1 && what == QLatin1String("members"))
            return HttpResponse::json(QJsonDocument(QJsonArray::fromStringList(boundMembers())));
        if (request.method == "POST" && parts.size() == 3 && what == QLatin1String("members")
            && parts.at(2) == QLatin1String("quiet")) {
            QJsonValue data = QJsonValue::Undefined;
            // An empty body sends the quiet message without data. A body of 5 is read as "[5]".
            if (!request.body.trimmed().isEmpty()) {
                // One JSON value: wrapped to be read as one.
                const QJsonDocument doc
                        = QJsonDocument::fromJson("[" + request.body.trimmed() + "]");
                if (!doc.isArray() || doc.array().size() != 1)
                    return HttpResponse::error(400, "one JSON value is expected\n");
                data = doc.array().at(0);
            }
            if (!sendQuiet(parts.at(1), data))
                return HttpResponse::error(404, "member not bound\n");
            return HttpResponse::text("sent\n");
        }
        if (request.method == "PUT" && parts.size() == 1 && what == QLatin1String("framing")) {
            const QByteArray name = request.body.trimmed();
            for (Framing f : {Framing::Line, Framing::Coalesced, Framing::Split, Framing::Bare}) {
                if (name == framingName(f)) {
                    setFraming(f);
                    return HttpResponse::text("framing " + name + "\n");
                }
            }
            return HttpResponse::error(400, "line, coalesced, split or bare\n");
        }
        if (request.method == "POST" && parts.size() == 1 && what == QLatin1String("drop"))
            return HttpResponse::text("dropped " + QByteArray::number(dropConnections())
                                      + " connection(s)\n");
        if (request.method == "PUT" && parts.size() == 1 && what == QLatin1String("refuse")) {
            // Any body other than "1" means accept again.
            const bool on = request.body.trimmed() == "1";
            if (!setRefusing(on))
                return HttpResponse::error(500, "cannot listen again\n");
            return HttpResponse::text(on ? "refusing\n" : "accepting\n");
        }
        // Every other method or path under the prefix is answered with 404.
        return HttpResponse::error(404);
    });
}

} // namespace devserver
