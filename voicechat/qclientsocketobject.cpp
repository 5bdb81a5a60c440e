/*
 * Keeps one TCP connection to the relay server without blocking. The constructor makes the timers,
 * starts the first attempt and starts the heartbeat. connectToServer begins an attempt guarded by
 * a connect timeout, and any fall to the unconnected state schedules a retry with a doubling
 * delay. OnConnected resets that delay and binds the member id. Outgoing messages pass through
 * sendJson and sendText, which drop them while unconnected. Incoming bytes go through m_reader,
 * and each message it yields is emitted through signalSocketReceiveData. m_restarting keeps
 * connectToServer's own abort of an old attempt from scheduling a retry.
 */
#include "qclientsocketobject.h"

#include "qmiddledataclass.h"
#include "settings.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QTimer>

namespace {

// Made on the first getInstance and deleted by resetInstance. Clients built directly with the
// constructor are never stored here.
QClientSocketObject *g_instance = nullptr;

} // namespace

QClientSocketObject *QClientSocketObject::getInstance()
{
    if (!g_instance)
        g_instance = new QClientSocketObject();
    return g_instance;
}

void QClientSocketObject::resetInstance()
{
    delete g_instance;
    g_instance = nullptr;
}

QClientSocketObject::QClientSocketObject(QObject *parent) : QObject(parent)
{
    m_pMiddle = QMiddleDataClass::getInstance();
    m_reconnectTimer = new QTimer(this);
    m_reconnectTimer->setObjectName(QStringLiteral("reconnectTimer"));
    m_reconnectTimer->setSingleShot(true);
    connect(m_reconnectTimer, &QTimer::timeout, this,
            &QClientSocketObject::SlotReconnectTimerEvent);
    m_connectTimer = new QTimer(this);
    m_connectTimer->setObjectName(QStringLiteral("connectTimer"));
    m_connectTimer->setSingleShot(true);
    connect(m_connectTimer, &QTimer::timeout, this, &QClientSocketObject::SlotConnectTimeout);
    connectToServer();
    startHeartbeat();
}

QClientSocketObject::~QClientSocketObject()
{
    if (m_socket) {
        // No reconnection from the socket's last state change.
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

void QClientSocketObject::connectToServer()
{
    const QString host = tessiva::Settings::relayHost();
    QHostAddress address;
    // Only a literal IP address is accepted; a host name is never resolved. The warning is written
    // once per client, and no socket or retry is started for such a value.
    if (!address.setAddress(host)) {
        if (!m_hostWarned) {
            m_hostWarned = true;
            m_pMiddle->writeLogData(
                    QStringLiteral("relay server address is no IP address: \"%1\"; voice rooms "
                                   "share no seat state")
                            .arg(host),
                    0);
        }
        return;
    }
    if (!m_socket) {
        m_socket = new QTcpSocket(this);
        connectSocketSignals();
    }
    if (m_socket->state() != QAbstractSocket::UnconnectedState) {
        m_restarting = true; // this attempt replaces it: no back-off step
        m_socket->abort();
        m_restarting = false;
    }
    m_reconnectTimer->stop();
    // A new attempt starts with an empty reader and no bound id; OnConnected sends the bind again.
    m_reader.clear();
    m_boundId.clear();
    // If the attempt is still not connected after kConnectTimeoutMs, SlotConnectTimeout aborts it,
    // and the resulting unconnected state schedules the next retry.
    m_connectTimer->start(kConnectTimeoutMs);
    m_socket->connectToHost(address, tessiva::Settings::relayPort(), QIODevice::ReadWrite);
}

void QClientSocketObject::connectSocketSignals()
{
    connect(m_socket, &QTcpSocket::readyRead, this, &QClientSocketObject::OnDataReady);
    connect(m_socket, &QTcpSocket::connected, this, &QClientSocketObject::OnConnected);
    connect(m_socket, &QTcpSocket::disconnected, this, &QClientSocketObject::OnDisconnected);
    connect(m_socket, &QTcpSocket::stateChanged, this, &QClientSocketObject::OnStateChanged);
}

void QClientSocketObject::startHeartbeat()
{
    auto *heartbeat = new QTimer(this);
    heartbeat->setObjectName(QStringLiteral("heartbeatTimer"));
    connect(heartbeat, &QTimer::timeout, this, &QClientSocketObject::SlotTimerEvent);
    heartbeat->start(kHeartbeatMs);
}

bool QClientSocketObject::isConnected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

bool QClientSocketObject::isReconnectPending() const
{
    return m_reconnectTimer->isActive();
}

void QClientSocketObject::OnConnected()
{
    m_connectTimer->stop();
    m_reconnectTimer->stop();
    // A success resets the back-off, so the next loss waits kReconnectFirstMs again.
    m_reconnectDelayMs = kReconnectFirstMs;
    m_wasConnected = true;
    m_pMiddle->writeLogData(QStringLiteral("连接上socket服务器, 并且发送数据绑定请求"), 1);
    // Until bindMember has given an id, the roomid of the login record is bound instead.
    sendBind(m_memberId.isEmpty() ? m_pMiddle->getLoginInfo().roomid : m_memberId);
}

void QClientSocketObject::OnDisconnected()
{
    // Only a connection that was actually established logs its loss.
    if (!m_wasConnected)
        return;
    m_wasConnected = false;
    m_boundId.clear();
    m_pMiddle->writeLogData(QStringLiteral("socket服务器断开连接, 请联系管理员！！"), 1);
}

void QClientSocketObject::OnStateChanged(QAbstractSocket::SocketState state)
{
    // A refused, failed or lost connection: try again after the back-off.
    if (state == QAbstractSocket::UnconnectedState && !m_restarting)
        scheduleReconnect();
}

void QClientSocketObject::scheduleReconnect()
{
    m_connectTimer->stop();
    // A wait already running is kept as it is. The delay doubles after each use, giving 1000,
    // 2000, 4000, 8000, 16000 and then 30000 ms for every later attempt until one succeeds.
    if (m_reconnectTimer->isActive())
        return;
    m_reconnectTimer->start(m_reconnectDelayMs);
    m_reconnectDelayMs = qMin(m_reconnectDelayMs * 2, kReconnectMaxMs);
}

void QClientSocketObject::SlotReconnectTimerEvent()
{
    m_reconnectTimer->stop();
    // A connection made in the meantime makes this attempt needless.
    if (isConnected())
        return;
    connectToServer();
}

void QClientSocketObject::SlotConnectTimeout()
{
    if (m_socket && m_socket->state() != QAbstractSocket::ConnectedState)
        m_socket->abort(); // the state change schedules the next attempt
}

void QClientSocketObject::bindMember(const QString &memberId)
{
    if (memberId.isEmpty())
        return;
    // The id is kept for every later connection even while unconnected. It is sent at once only
    // when connected under a different id.
    m_memberId = memberId;
    if (isConnected() && m_boundId != memberId)
        sendBind(memberId);
}

void QClientSocketObject::sendBind(const QString &memberId)
{
    if (memberId.isEmpty())
        return;
    sendJson(QJsonObject{{QStringLiteral("opt"), QStringLiteral("bind")},
                         {QStringLiteral("roomid"), memberId}});
    // The bound id is recorded only while connected, since sendJson writes nothing otherwise.
    if (isConnected())
        m_boundId = memberId;
}

void QClientSocketObject::sendTimeBroadcast(const TimeBroadcast &broadcast)
{
    sendJson(broadcast.toJson());
}

void QClientSocketObject::sendExperienceBroadcast(const ExperienceBroadcast &broadcast)
{
    sendJson(broadcast.toJson());
}

void QClientSocketObject::sendMuteBroadcast(const MuteBroadcast &broadcast)
{
    sendJson(broadcast.toJson());
}

void QClientSocketObject::sendJson(const QJsonObject &message)
{
    if (!isConnected())
        return;
    sendText(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

bool QClientSocketObject::sendText(const QString &text)
{
    if (!isConnected())
        return false;
    QString line = text;
    // Every space is removed, also inside string values, and a newline ends the message. For
    // example, {"roomid":"a b"} goes out as {"roomid":"ab"}.
    line.remove(QLatin1Char(' '));
    line += QLatin1Char('\n');
    m_socket->write(line.toUtf8());
    // A backlog beyond kMaxPendingWriteBytes aborts the socket, and the unconnected state that
    // follows schedules a reconnect. The call still returns true.
    if (m_socket->bytesToWrite() > kMaxPendingWriteBytes) {
        m_pMiddle->writeLogData(QStringLiteral("relay server reads nothing: connecting anew"), 1);
        m_socket->abort();
    }
    return true;
}

void QClientSocketObject::SlotTimerEvent()
{
    // Sent every kHeartbeatMs and silently dropped while unconnected.
    sendText(QStringLiteral("h"));
}

void QClientSocketObject::OnDataReady()
{
    if (!m_socket)
        return;
    // Every message m_reader yields from the bytes read so far is emitted in order, one signal
    // each.
    const QStringList lines = m_reader.feed(m_socket->readAll());
    for (const QString &line : lines)
        emit signalSocketReceiveData(line);
}
