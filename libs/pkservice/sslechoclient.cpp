#include "sslechoclient.h"

#include "hollisfer.h"
#include "logline.h"
#include "messageview.h"
#include "qtpkdatamanager.h"
#include "textcodec.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <cmath>

namespace vantrell {

namespace {

constexpr int kAppId = 1010;
constexpr int kClientId = 100;
constexpr int kJoinCommand = 201;

} // namespace

SslEchoClient::SslEchoClient(QtPkDataManager *dataManager, const PkSocketIntervals &intervals,
                             QObject *parent)
    : QObject(parent),
      m_webSocket(QString(), QWebSocketProtocol::Version13, nullptr),
      m_pKeepAliveTimer(new QTimer(this)),
      m_pReconnectTimer(new QTimer(this)),
      m_pDataManager(dataManager),
      m_pPlatformWeb(Hollisfer::getInstance()),
      m_pAddressTimer(new QTimer(this)),
      m_pAddressRetryTimer(new QTimer(this)),
      m_addressRetryFirstMs(intervals.addressRetryMs),
      m_addressRetryMaxMs(qMax(intervals.addressRetryMs, intervals.addressRetryMaxMs)),
      m_nextAddressRetryMs(intervals.addressRetryMs)
{
    m_pKeepAliveTimer->setInterval(intervals.keepAliveMs);
    m_pReconnectTimer->setInterval(intervals.reconnectMs);
    m_pAddressTimer->setInterval(intervals.addressPollMs);
    m_pAddressRetryTimer->setSingleShot(true);

    connect(m_pKeepAliveTimer, &QTimer::timeout, this, &SslEchoClient::SlotTimeoutEvent);
    connect(m_pReconnectTimer, &QTimer::timeout, this, &SslEchoClient::SlotReconnectServer);
    connect(m_pAddressTimer, &QTimer::timeout, this, &SslEchoClient::SlotSocketTimerEvent);
    connect(m_pAddressRetryTimer, &QTimer::timeout, this, &SslEchoClient::SlotAskAddressAgain);

    // Every handler is connected once, here: a first open that fails is then
    // retried like a lost connection, and a connection never delivers its
    // texts twice.
    connect(&m_webSocket, &QWebSocket::connected, this, &SslEchoClient::onConnected);
    connect(&m_webSocket, &QWebSocket::sslErrors, this, &SslEchoClient::onSslErrors);
    connect(&m_webSocket, &QWebSocket::textMessageReceived, this,
            &SslEchoClient::onTextMessageReceived);
    connect(&m_webSocket, &QWebSocket::disconnected, this, &SslEchoClient::onDisconnected);
    connect(&m_webSocket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
            &SslEchoClient::onSocketError);

    // The PK sockets are plain "ws://"; should a secure one ever be handed
    // out, the handshake goes on whatever the certificate.
    QSslConfiguration ssl = m_webSocket.sslConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
    ssl.setProtocol(QSsl::SecureProtocols);
    m_webSocket.setSslConfiguration(ssl);
}

SslEchoClient::~SslEchoClient()
{
    // The socket goes before the QObject part of this client: no handler may
    // run on a half-destroyed client.
    m_webSocket.disconnect(this);
}

bool SslEchoClient::isConnected() const
{
    return m_webSocket.isValid();
}

int SslEchoClient::addressRetryPendingMs() const
{
    return m_pAddressRetryTimer->isActive() ? m_pAddressRetryTimer->interval() : 0;
}

void SslEchoClient::startClient(const QString &roomId)
{
    m_stopped = false;
    m_roomId = roomId;
    m_addressWait.restart();
    askAddress();
}

void SslEchoClient::askAddress()
{
    m_pAddressRetryTimer->stop();
    m_pAddressTimer->start();
    m_pPlatformWeb->GetSocketInfo(m_roomId);
    m_addressWait.asked(m_pPlatformWeb->GetWebSerialByFlag(kSocketAddressFlag));
}

void SslEchoClient::stopClient()
{
    m_stopped = true;
    m_pKeepAliveTimer->stop();
    m_pReconnectTimer->stop();
    m_pAddressTimer->stop();
    m_pAddressRetryTimer->stop();
    m_webSocket.close(QWebSocketProtocol::CloseCodeNormal, QString());
}

QString SslEchoClient::addressHost(const QString &reply)
{
    // A reply that repeats a key has no usable host, and never reaches
    // QJsonDocument, which would lose memory on it.
    const QJsonDocument doc = tessiva::jsonFromNetwork(reply.toUtf8());
    if (doc.isNull() || !doc.isObject())
        return QString();
    const QJsonObject object = doc.object();
    if (!object.contains(QStringLiteral("code")))
        return QString();
    // A code that is not a whole number reads as 0, like a missing one would.
    const QJsonValue code = object.value(QStringLiteral("code"));
    if (code.isDouble() && std::trunc(code.toDouble()) == code.toDouble() && code.toDouble() != 0)
        return QString();
    if (!object.contains(QStringLiteral("data")))
        return QString();
    const QJsonObject data = object.value(QStringLiteral("data")).toObject();
    if (!data.contains(QStringLiteral("addrs")))
        return QString();
    const QJsonValue host = data.value(QStringLiteral("addrs"))
                                    .toArray()
                                    .at(0)
                                    .toObject()
                                    .value(QStringLiteral("host"));
    return host.isString() ? host.toString() : QString();
}

QString SslEchoClient::joinMessage(const QString &roomId)
{
    QJsonObject join;
    join.insert(QStringLiteral("appid"), kAppId);
    join.insert(QStringLiteral("clientid"), kClientId);
    join.insert(QStringLiteral("cmd"), kJoinCommand);
    join.insert(QStringLiteral("roomid"), roomId);
    return QString::fromUtf8(QJsonDocument(join).toJson(QJsonDocument::Indented));
}

void SslEchoClient::onConnected()
{
    if (m_stopped) {
        m_webSocket.close(QWebSocketProtocol::CloseCodeNormal, QString());
        return;
    }
    m_pReconnectTimer->stop();
    qDebug().noquote() << m_roomId + QStringLiteral("   WebSocket connected");
    m_webSocket.sendTextMessage(joinMessage(m_roomId));
    m_pKeepAliveTimer->start();
}

void SslEchoClient::onTextMessageReceived(QString message)
{
    if (message == QLatin1String("H") || message == QLatin1String("HEARTBEAT_RESPONSE"))
        return;
    m_pDataManager->addSocketMessage(message);
}

void SslEchoClient::onSslErrors(QList<QSslError> errors)
{
    m_webSocket.ignoreSslErrors(errors);
}

void SslEchoClient::onDisconnected()
{
    m_webSocket.abort();
    m_webSocket.close(QWebSocketProtocol::CloseCodeNormal, QString());
    scheduleReconnect();
}

void SslEchoClient::onSocketError(QAbstractSocket::SocketError)
{
    // A failed open may end without a disconnection: retry it all the same.
    if (m_webSocket.state() == QAbstractSocket::UnconnectedState)
        scheduleReconnect();
}

void SslEchoClient::scheduleReconnect()
{
    // A loss reported twice (error and disconnection) keeps the one cadence.
    if (!m_stopped && !m_pReconnectTimer->isActive())
        m_pReconnectTimer->start();
}

void SslEchoClient::SlotTimeoutEvent()
{
    if (!m_webSocket.isValid())
        return;
    m_webSocket.sendTextMessage(QStringLiteral("HEARTBEAT_REQUEST"));
    m_webSocket.sendTextMessage(QStringLiteral("H"));
}

void SslEchoClient::SlotReconnectServer()
{
    if (m_stopped || m_url.isEmpty())
        return;
    m_webSocket.open(QUrl(m_url, QUrl::TolerantMode));
}

void SslEchoClient::SlotSocketTimerEvent()
{
    // Only the answer to this room's own ask is taken, whatever it says.
    const QString reply = m_pPlatformWeb->GetWebResultByFlag(kSocketAddressFlag);
    const tessiva::SocketAddressWait::Step step
            = m_addressWait.step(reply, m_pPlatformWeb->GetWebSerialByFlag(kSocketAddressFlag));
    if (step == tessiva::SocketAddressWait::Step::Wait)
        return;
    if (step == tessiva::SocketAddressWait::Step::AskAgain) {
        askAddress();
        return;
    }
    m_pAddressTimer->stop();
    const QString host
            = step == tessiva::SocketAddressWait::Step::Take ? addressHost(reply) : QString();
    if (host.isEmpty()) {
        // No usable address (an error text, a code other than 0, or no answer
        // of its own after a few asks that others overtook): ask again rather
        // than stay without a socket, less often each time.
        if (!m_saidNoAddress) {
            m_saidNoAddress = true;
            TESSIVA_WARN("SslEchoClient::SlotSocketTimerEvent",
                         tessiva::toLocal8Bit(
                                 QStringLiteral("PK room %1 has no socket address; asking again "
                                                "after %2 ms, then less often (at most every "
                                                "%3 ms)")
                                         .arg(m_roomId)
                                         .arg(m_nextAddressRetryMs)
                                         .arg(m_addressRetryMaxMs)));
        }
        if (!m_stopped) {
            m_pAddressRetryTimer->start(m_nextAddressRetryMs);
            m_nextAddressRetryMs = qMin(m_addressRetryMaxMs, m_nextAddressRetryMs * 2);
        }
        return;
    }
    m_nextAddressRetryMs = m_addressRetryFirstMs;
    m_url = QStringLiteral("ws://") + host;
    m_webSocket.open(QUrl(m_url, QUrl::TolerantMode));
}

void SslEchoClient::SlotAskAddressAgain()
{
    if (m_stopped)
        return;
    m_addressWait.restart();
    askAddress();
}

} // namespace vantrell
