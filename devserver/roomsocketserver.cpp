/*
 * Stands in for the room WebSocket: a connection must first send a login frame, after which its
 * room id is remembered, its chat frames are recorded and room pushes reach it. Heartbeats are
 * answered at any time, before the login check. Logins and disconnections both call
 * updateDemoTimer(), which runs the timer only while the demo room is enabled and has a logged-in
 * client. Each tick pushes messages from the seeded RoomMessageGenerator to that room, paced
 * either by a set rate with a nanosecond carry or one per tick with random bursts.
 */
#include "roomsocketserver.h"
#include "records.h"

#include "demodata.h"

#include <QJsonDocument>
#include <QTimer>
#include <QWebSocket>

namespace devserver {

namespace {

constexpr int kCmdLogin = 201;
constexpr int kCmdChat = 501;
constexpr qint64 kNsPerSecond = 1000000000;

bool isInteger(const QJsonValue &value)
{
    // True only for a number without fraction that toInt() reproduces: 12 passes, 12.5 fails, and
    // the string "12" fails because it is not a double.
    return value.isDouble() && value.toDouble() == double(value.toInt());
}

} // namespace

RoomSocketServer::RoomSocketServer(QObject *parent)
    : WebSocketStandIn(QStringLiteral("room socket"), parent),
      m_demoTimer(new QTimer(this)),
      m_demoStream(QString::fromLatin1(demo::kRoomId), 20261212)
{
    m_demoTimer->setInterval(kDemoIntervalMs);
    connect(m_demoTimer, &QTimer::timeout, this, &RoomSocketServer::pushDemoMessages);
}

bool RoomSocketServer::isLogin(const QJsonObject &frame)
{
    // All seven tests must hold; unparsable text or a non-object gives an empty object, which
    // fails the first test.
    return frame.value(QStringLiteral("cmd")).toInt() == kCmdLogin
            && frame.value(QStringLiteral("appid")).toInt() == kLoginAppId
            && isInteger(frame.value(QStringLiteral("rodivodid")))
            && isInteger(frame.value(QStringLiteral("roomid")))
            && frame.value(QStringLiteral("roomid")).toInt() > 0
            && !frame.value(QStringLiteral("soctoken")).toString().isEmpty()
            && !frame.value(QStringLiteral("token")).toString().isEmpty();
}

bool RoomSocketServer::isOpeningFrame(const QString &text) const
{
    return isLogin(QJsonDocument::fromJson(text.toUtf8()).object());
}

void RoomSocketServer::handleText(QWebSocket *socket, const QString &text)
{
    // Both heartbeat forms are answered and logged before the login check, so they never close an
    // unlogged socket.
    if (text == QLatin1String("HEARTBEAT_REQUEST")) {
        keepRecent(m_keepAlives, text);
        sendText(socket, QStringLiteral("HEARTBEAT_RESPONSE"));
        return;
    }
    if (text == QLatin1String("H")) {
        keepRecent(m_keepAlives, text);
        sendText(socket, QStringLiteral("H"));
        return;
    }

    const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
    // The first other frame must be a login, or the socket is closed; the room is kept as the
    // decimal text of the integer, so roomid 123 becomes "123".
    if (!m_roomOf.contains(socket)) {
        if (!isLogin(frame)) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated,
                          QStringLiteral("login expected"));
            return;
        }
        const QString roomId = QString::number(frame.value(QStringLiteral("roomid")).toInt());
        m_roomOf.insert(socket, roomId);
        keepRecent(m_logins, Login {text, frame, roomId, QDateTime::currentDateTime()});
        updateDemoTimer();
        emit loggedIn(roomId);
        return;
    }

    // After login, only chat frames are recorded; any other frame, including a second login, is
    // ignored.
    if (frame.value(QStringLiteral("cmd")).toInt() == kCmdChat) {
        keepRecent(m_chat, ChatMessage {frame, m_roomOf.value(socket), QDateTime::currentDateTime(),
                                   elapsedMs()});
        emit chatReceived(frame);
    }
}

void RoomSocketServer::handleDisconnected(QWebSocket *socket)
{
    m_roomOf.remove(socket);
    updateDemoTimer();
}

void RoomSocketServer::pushText(const QString &text)
{
    // Reaches every logged-in socket, whatever its room.
    for (auto it = m_roomOf.cbegin(); it != m_roomOf.cend(); ++it)
        sendText(it.key(), text);
}

int RoomSocketServer::pushToRoom(const QString &roomId, const QString &text)
{
    int reached = 0;
    for (auto it = m_roomOf.cbegin(); it != m_roomOf.cend(); ++it) {
        if (it.value() == roomId) {
            sendText(it.key(), text);
            ++reached;
        }
    }
    return reached;
}

int RoomSocketServer::dropRoom(const QString &roomId)
{
    // Aborting a socket reports its disconnection at once, which edits
    // m_roomOf: collect first.
    const QList<QWebSocket *> clients = m_roomOf.keys(roomId);
    for (QWebSocket *socket : clients)
        socket->abort();
    return clients.size();
}

int RoomSocketServer::loggedInCount(const QString &roomId) const
{
    // An empty room id counts every logged-in socket.
    if (roomId.isEmpty())
        return m_roomOf.size();
    int count = 0;
    for (const QString &room : m_roomOf)
        count += room == roomId ? 1 : 0;
    return count;
}

void RoomSocketServer::clearRecords()
{
    m_logins.clear();
    m_chat.clear();
    m_keepAlives.clear();
    clearReceived();
}

void RoomSocketServer::setDemoRoomEnabled(bool enabled)
{
    m_demoEnabled = enabled;
    updateDemoTimer();
}

void RoomSocketServer::setDemoInterval(int ms)
{
    m_demoTimer->setInterval(qMax(0, ms));
}

int RoomSocketServer::demoInterval() const
{
    return m_demoTimer->interval();
}

void RoomSocketServer::setDemoRate(int perSecond)
{
    m_demoRate = qMax(0, perSecond);
    // Dropping the carry makes the new rate start from zero.
    m_demoOwed = 0;
}

void RoomSocketServer::updateDemoTimer()
{
    const bool wanted = m_demoEnabled && loggedInCount(QString::fromLatin1(demo::kRoomId)) > 0;
    // Only a start resets the clock and carry, so repeated calls while running keep the owed
    // fraction.
    if (wanted && !m_demoTimer->isActive()) {
        m_demoClock.start();
        m_demoOwed = 0;
        m_demoTimer->start();
    } else if (!wanted) {
        m_demoTimer->stop();
    }
}

void RoomSocketServer::pushDemoMessages()
{
    // Whole nanoseconds: ticks of a few milliseconds must not lose their
    // fractions.
    const qint64 elapsedNs = m_demoClock.nsecsElapsed();
    // Restarted right after reading, so the next tick measures only its own interval.
    m_demoClock.start();
    pushDemoTickNs(elapsedNs);
}

int RoomSocketServer::pushDemoTick(qint64 elapsedMs)
{
    // 250 ms becomes 250000000 ns.
    return pushDemoTickNs(elapsedMs * kNsPerSecond / 1000);
}

int RoomSocketServer::pushDemoTickNs(qint64 elapsedNs)
{
    int count = 0;
    if (m_demoRate > 0) {
        // Rate 3 with 250 ms ticks: 750000000 owed gives 0 messages, the next tick 1500000000
        // gives 1 and carries 500000000; the cap holds a long stall to at most one second's worth.
        m_demoOwed += qint64(m_demoRate) * qMax<qint64>(0, elapsedNs);
        m_demoOwed = qMin(m_demoOwed, qint64(m_demoRate) * kNsPerSecond);
        count = int(m_demoOwed / kNsPerSecond);
        m_demoOwed %= kNsPerSecond;
    } else {
        // One message a tick, now and then a short burst.
        count = 1;
        const quint32 roll = QRandomGenerator::global()->bounded(10u);
        // Rolls 0–7 send one message, 8 sends two, 9 sends four.
        if (roll >= 8)
            count = 2 + int(roll - 8) * 2;
    }
    const QString room = QString::fromLatin1(demo::kRoomId);
    for (int i = 0; i < count; ++i)
        pushToRoom(room, m_demoStream.next());
    return count;
}

} // namespace devserver
