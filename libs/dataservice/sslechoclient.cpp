#include "sslechoclient.h"

#include "credentials.h"
#include "filelogger.h"
#include "qcmddatamanager.h"
#include "roomprotocol.h"
#include "textcodec.h"
#ifdef BRENNICK_SEND_QUEUE_HOOK
#include "sendqueuehook.h"
#endif

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

namespace brennick {

namespace {

// Line fields of the socket's own log lines, fixed so that readers of the logs
// find them under the numbers they know.
constexpr int kConnectedLine = 119;
constexpr int kSocketErrorLine = 139;
constexpr int kLossLine = 190;
constexpr int kOpeningLine = 225;
constexpr int kOpenErrorLine = 243;

constexpr int kLoginAppId = 1010;
constexpr int kChatVersion = 20171111;

const QString kEntrySeparator = fieldSeparator();
const QString kKeepAliveRequest = QStringLiteral("HEARTBEAT_REQUEST");
const QString kKeepAliveShort = QStringLiteral("H");
const QString kKeepAliveResponse = QStringLiteral("HEARTBEAT_RESPONSE");

// Clears a flag when the scope ends.
class ScopedFlag
{
public:
    explicit ScopedFlag(bool &flag) : m_flag(flag) { m_flag = true; }
    ~ScopedFlag() { m_flag = false; }

private:
    bool &m_flag;
};

} // namespace

SslEchoClient *SslEchoClient::s_instance = nullptr;

SslEchoClient *SslEchoClient::getInstance(QCmdDataManager *intake)
{
    if (!s_instance)
        s_instance = new SslEchoClient(intake);
    return s_instance;
}

SslEchoClient::SslEchoClient(QCmdDataManager *intake, QObject *parent)
    : QObject(parent),
      m_socket(QString(), QWebSocketProtocol::Version13),
      m_keepAliveTimer(new QTimer(this)),
      m_sendTimer(new QTimer(this)),
      m_intake(intake)
{
    // Every handler is connected once, here: a first opening that fails is
    // noticed like any later loss, and a reconnection never attaches a second
    // copy (which would hand each message to the intake once per connection).
    connect(&m_socket, &QWebSocket::connected, this, &SslEchoClient::onConnected);
    connect(&m_socket, &QWebSocket::sslErrors, this, &SslEchoClient::onSslErrors);
    connect(&m_socket, &QWebSocket::textMessageReceived, this,
            &SslEchoClient::onTextMessageReceived);
    connect(&m_socket, &QWebSocket::disconnected, this, &SslEchoClient::onDisconnected);
    connect(&m_socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
            &SslEchoClient::onSocketError);

    // The peer is not verified. The platform's TLS 1.0-or-later set stands in
    // for the old "TLS 1 or SSL 3", which no TLS library we build with offers.
    QSslConfiguration ssl = m_socket.sslConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
    ssl.setProtocol(QSsl::TlsV1_0OrLater);
    m_socket.setSslConfiguration(ssl);

    // The pacing of chat is what the room judges spam by: never early.
    m_sendTimer->setTimerType(Qt::PreciseTimer);
    m_keepAliveTimer->setInterval(kKeepAliveIntervalMs);
    m_sendTimer->setInterval(kSendIntervalMs);
    connect(m_keepAliveTimer, &QTimer::timeout, this, &SslEchoClient::SlotTimeoutEvent);
    connect(m_sendTimer, &QTimer::timeout, this, &SslEchoClient::SlotSendTimerEvent);
}

SslEchoClient::~SslEchoClient()
{
    m_closing = true;
    disconnect(&m_socket, nullptr, this, nullptr);
    if (s_instance == this)
        s_instance = nullptr;
}

void SslEchoClient::setIntervals(int keepAliveMs, int sendMs)
{
    m_keepAliveTimer->setInterval(keepAliveMs);
    m_sendTimer->setInterval(sendMs);
}

void SslEchoClient::setZBJRoomID(const QString &socketAddress, const QString &roomId,
                                 const QString &platformUserId, const QString &platformToken,
                                 const QString &socketToken)
{
    FileLogger::writeLine(
            LogInfo, "SslEchoClient::setZBJRoomID", kOpeningLine,
            tessiva::toLocal8Bit(
                    QStringLiteral("SslEchoClient::setZBJRoomID  socket_address = %1, "
                                   "szRoomID = %2, user_rodivodId = %3, user_token = %4, "
                                   "_socket_token = %5")
                            .arg(socketAddress, roomId, platformUserId,
                                 tessiva::maskCredential(platformToken),
                                 tessiva::maskCredential(socketToken))));

    m_socketAddress = socketAddress;
    m_roomId = roomId;
    m_platformUserId = platformUserId;
    m_platformToken = platformToken;
    m_socketToken = socketToken;

    // Opening again while a connection stands (or is being made) replaces
    // it; that is no loss, and nothing is sent until the new login.
    if (m_socket.state() != QAbstractSocket::UnconnectedState) {
        ScopedFlag reopening(m_closing);
        m_socket.abort();
    }
    m_connected = false;
    stopTimers();

    const QUrl url(QStringLiteral("ws://%1").arg(socketAddress), QUrl::TolerantMode);
    if (!url.isValid()) {
        // The socket reports this as a refused connection, which raises the
        // need-reconnect flag.
        FileLogger::writeLine(
                LogError, "SslEchoClient::setZBJRoomID", kOpenErrorLine,
                tessiva::toLocal8Bit(QStringLiteral("SslEchoClient::setZBJRoomID  error : %1")
                                             .arg(url.errorString())));
    }
    m_socket.open(url);
}

void SslEchoClient::addSendData(const QString &entry)
{
    QMutexLocker lock(&m_queueMutex);
    m_sendQueue.append(entry);
#ifdef BRENNICK_SEND_QUEUE_HOOK
    reportSendQueue(SendQueueEvent::Queued, entry);
#endif
    while (m_sendQueue.size() > kMaxQueuedEntries) {
#ifdef BRENNICK_SEND_QUEUE_HOOK
        reportSendQueue(SendQueueEvent::Dropped, m_sendQueue.first());
#endif
        m_sendQueue.removeFirst();
    }
}

void SslEchoClient::clearSendData()
{
    QMutexLocker lock(&m_queueMutex);
    m_sendQueue.clear();
}

int SslEchoClient::queuedCount()
{
    QMutexLocker lock(&m_queueMutex);
    return m_sendQueue.size();
}

void SslEchoClient::closeSocket()
{
    m_closing = true; // a deliberate close is no loss
    stopTimers();
    m_socket.abort();
    closeIfOpen();
    m_connected = false;
    m_needReconnect = false;
    if (s_instance == this)
        s_instance = nullptr;
    deleteLater();
}

void SslEchoClient::closeIfOpen()
{
    // After an abort there is nothing left to close; a close frame written
    // then would only meet a closed device.
    if (m_socket.state() != QAbstractSocket::UnconnectedState)
        m_socket.close(QWebSocketProtocol::CloseCodeNormal, QString());
}

void SslEchoClient::stopTimers()
{
    m_keepAliveTimer->stop();
    m_sendTimer->stop();
}

QByteArray SslEchoClient::loginFrame(const QString &platformUserId, const QString &roomId,
                                     const QString &socketToken, const QString &platformToken)
{
    QJsonObject login;
    login.insert(QStringLiteral("appid"), kLoginAppId);
    login.insert(QStringLiteral("cmd"), kCmdLogin);
    login.insert(QStringLiteral("rodivodid"), platformUserId.toInt());
    login.insert(QStringLiteral("roomid"), roomId.toInt());
    login.insert(QStringLiteral("soctoken"), socketToken);
    login.insert(QStringLiteral("token"), platformToken);
    return QJsonDocument(login).toJson(QJsonDocument::Indented);
}

QByteArray SslEchoClient::chatFrame(const QString &entry, qint64 secondsSinceEpoch)
{
    const QStringList parts = entry.split(kEntrySeparator, Qt::SkipEmptyParts, Qt::CaseSensitive);
    if (parts.size() != 3)
        return QByteArray();
    bool targetOk = false;
    bool flagOk = false;
    const int target = parts.at(1).toInt(&targetOk);
    const int flag = parts.at(2).toInt(&flagOk);
    if (!targetOk || !flagOk)
        return QByteArray();

    QJsonObject chat;
    chat.insert(QStringLiteral("chatmsg"), parts.at(0));
    chat.insert(QStringLiteral("cmd"), kCmdChat);
    chat.insert(QStringLiteral("issecrect"), flag);
    chat.insert(QStringLiteral("receiverid"), target);
    chat.insert(QStringLiteral("seq"), qint32(secondsSinceEpoch));
    chat.insert(QStringLiteral("v"), kChatVersion);
    return QJsonDocument(chat).toJson(QJsonDocument::Indented);
}

void SslEchoClient::onConnected()
{
    m_connected = true;
    FileLogger::writeLine(
            LogInfo, "SslEchoClient::onConnected", kConnectedLine,
            tessiva::toLocal8Bit(QStringLiteral(" %1  WebSocket connected").arg(m_roomId)));
    m_needReconnect = false;
    m_socket.sendTextMessage(QString::fromUtf8(
            loginFrame(m_platformUserId, m_roomId, m_socketToken, m_platformToken)));
    m_keepAliveTimer->start();
    m_sendTimer->start();
}

void SslEchoClient::onTextMessageReceived(const QString &message)
{
    if (m_closing)
        return;
    if (message == kKeepAliveShort || message == kKeepAliveResponse)
        return;
    if (m_intake)
        m_intake->appendSocketData(message);
}

void SslEchoClient::onSslErrors(const QList<QSslError> &errors)
{
    Q_UNUSED(errors);
    m_socket.ignoreSslErrors();
}

void SslEchoClient::onDisconnected()
{
    if (m_closing)
        return;
    handleLoss();
}

void SslEchoClient::onSocketError(QAbstractSocket::SocketError error)
{
    if (m_closing)
        return;
    // A server that drops the connection reports an error first; the loss
    // is written and handled here, and the disconnection that follows finds
    // it handled.
    handleLoss();
    FileLogger::writeLine(LogError, "SslEchoClient::onSocketError", kSocketErrorLine,
                          tessiva::toLocal8Bit(QStringLiteral("服务器连接产生错误，%1, 错误码 %2")
                                                       .arg(m_roomId)
                                                       .arg(int(error))));
}

void SslEchoClient::handleLoss()
{
    // Only a connection that stood can be lost: a failed opening writes no
    // loss line, and a loss reported twice writes it once.
    const bool wasConnected = m_connected;
    m_connected = false;
    if (wasConnected) {
        FileLogger::writeLine(
                LogError, "SslEchoClient::onDisconnected", kLossLine,
                tessiva::toLocal8Bit(QStringLiteral("%1 断开连接了，需要进行重连").arg(m_roomId)));
    }
    {
        // Aborting reports the loss again; it is being handled here.
        ScopedFlag handling(m_closing);
        m_socket.abort();
        closeIfOpen();
    }
    stopTimers();
    m_needReconnect = true;
}

void SslEchoClient::SlotTimeoutEvent()
{
    if (!m_socket.isValid())
        return;
    m_socket.sendTextMessage(kKeepAliveRequest);
    m_socket.sendTextMessage(kKeepAliveShort);
}

void SslEchoClient::SlotSendTimerEvent()
{
    QMutexLocker lock(&m_queueMutex);
    if (m_sendQueue.isEmpty())
        return;
    // One entry per tick, sent or not.
    const QString entry = m_sendQueue.takeFirst();
#ifdef BRENNICK_SEND_QUEUE_HOOK
    reportSendQueue(SendQueueEvent::Taken, entry);
#endif
    // The next entry leaves a whole interval after this one. A repeating
    // timer keeps its schedule: after a tick that came late (a busy machine)
    // it would fire the next one early to catch up.
    if (m_sendTimer->isActive())
        m_sendTimer->start();
    const QByteArray frame = chatFrame(entry, QDateTime::currentSecsSinceEpoch());
    if (!frame.isEmpty() && m_connected && m_socket.isValid())
        m_socket.sendTextMessage(QString::fromUtf8(frame));
}

} // namespace brennick
