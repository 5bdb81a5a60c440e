#include "pksocketserver.h"

#include "demodata.h"
#include "devserver.h"

#include <QDateTime>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketCorsAuthenticator>
#include <QWebSocketServer>

namespace devserver {

namespace {

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QJsonObject giftFields(const PkGift &gift)
{
    return QJsonObject {{"giftid", gift.giftId},
                        {"giftname", gift.giftName},
                        {"image", gift.image},
                        {"num", gift.num},
                        {"sendername", gift.senderName},
                        {"receivername", gift.receiverName},
                        {"receiverid", double(gift.receiverId)},
                        {"receiverkgid", double(gift.receiverKgId)}};
}

} // namespace

PkSocketServer::PkSocketServer(QObject *parent)
    : QObject(parent),
      m_server(new QWebSocketServer(QStringLiteral("PK room sockets"),
                                    QWebSocketServer::NonSecureMode, this)),
      m_demoTimer(new QTimer(this))
{
    connect(m_server, &QWebSocketServer::newConnection, this, &PkSocketServer::onNewConnection);
    connect(m_server, &QWebSocketServer::originAuthenticationRequired, this,
            [this](QWebSocketCorsAuthenticator *authenticator) {
                if (m_refuse > 0) {
                    --m_refuse;
                    ++m_refused;
                    authenticator->setAllowed(false);
                }
            });
    connect(m_demoTimer, &QTimer::timeout, this, &PkSocketServer::pushDemoGift);
}

PkSocketServer::~PkSocketServer()
{
    close();
}

bool PkSocketServer::listen(quint16 port)
{
    return m_server->listen(QHostAddress::LocalHost, port);
}

void PkSocketServer::close()
{
    m_server->close();
    dropAll();
}

bool PkSocketServer::isListening() const
{
    return m_server->isListening();
}

quint16 PkSocketServer::port() const
{
    return m_server->serverPort();
}

QString PkSocketServer::hostPort() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

QString PkSocketServer::errorString() const
{
    return m_server->errorString();
}

QString PkSocketServer::giftMessage(const QString &roomId, const PkGift &gift, GiftForm form)
{
    QJsonObject message {{"cmd", 601}, {"msgId", gift.msgId}, {"offset", gift.offset}};
    QJsonObject content {{"roomid", roomId.toLongLong()}};
    if (form == GiftForm::Flat) {
        message.insert("pvalue", gift.pvalue);
        message.insert("price", gift.price);
        message.insert("time", double(gift.time));
        const QJsonObject fields = giftFields(gift);
        for (auto it = fields.begin(); it != fields.end(); ++it)
            content.insert(it.key(), it.value());
    } else {
        // Value and time in the content, the gift one level further in; the
        // sender and image of the content stay empty.
        content.insert("pvalue", gift.pvalue);
        content.insert("time", double(gift.time));
        content.insert("sendername", QString());
        content.insert("image", QString());
        QJsonObject inner = giftFields(gift);
        inner.insert("price", gift.price);
        content.insert("content", inner);
    }
    message.insert("content", content);
    return compact(message);
}

int PkSocketServer::push(const QString &roomId, const QString &text)
{
    int reached = 0;
    for (auto it = m_rooms.cbegin(); it != m_rooms.cend(); ++it) {
        if (it.value() == roomId && !roomId.isEmpty()) {
            it.key()->sendTextMessage(text);
            ++reached;
        }
    }
    return reached;
}

int PkSocketServer::pushGift(const QString &roomId, const PkGift &gift, GiftForm form)
{
    return push(roomId, giftMessage(roomId, gift, form));
}

int PkSocketServer::dropRoom(const QString &roomId)
{
    QList<QWebSocket *> sockets;
    for (auto it = m_rooms.cbegin(); it != m_rooms.cend(); ++it)
        if (it.value() == roomId)
            sockets << it.key();
    for (QWebSocket *socket : qAsConst(sockets))
        socket->abort();
    return sockets.size();
}

int PkSocketServer::dropAll()
{
    const QList<QWebSocket *> sockets = m_rooms.keys();
    for (QWebSocket *socket : sockets)
        socket->abort();
    return sockets.size();
}

void PkSocketServer::refuseNext(int count)
{
    m_refuse = count;
}

void PkSocketServer::setDemoInterval(int intervalMs)
{
    if (intervalMs > 0)
        m_demoTimer->start(intervalMs);
    else
        m_demoTimer->stop();
}

int PkSocketServer::connectionCount() const
{
    return m_rooms.size();
}

int PkSocketServer::joinedCount(const QString &roomId) const
{
    int count = 0;
    for (const QString &room : m_rooms)
        if (room == roomId && !roomId.isEmpty())
            ++count;
    return count;
}

QStringList PkSocketServer::joinedRooms() const
{
    QStringList rooms;
    for (const QString &room : m_rooms)
        if (!room.isEmpty() && !rooms.contains(room))
            rooms << room;
    rooms.sort();
    return rooms;
}

QStringList PkSocketServer::joinFrames() const
{
    return m_joinFrames;
}

QStringList PkSocketServer::rejectedFrames() const
{
    return m_rejected;
}

QStringList PkSocketServer::received(const QString &roomId) const
{
    return m_received.value(roomId);
}

void PkSocketServer::clearRecords()
{
    m_joinFrames.clear();
    m_rejected.clear();
    m_received.clear();
    m_refused = 0;
}

void PkSocketServer::onNewConnection()
{
    while (QWebSocket *socket = m_server->nextPendingConnection()) {
        m_rooms.insert(socket, QString());
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, socket](const QString &text) { onTextMessage(socket, text); });
        connect(socket, &QWebSocket::disconnected, this,
                [this, socket] { onDisconnected(socket); });
    }
}

QString PkSocketServer::joinedRoomOf(const QString &frame)
{
    const QJsonDocument doc = QJsonDocument::fromJson(frame.toUtf8());
    if (!doc.isObject())
        return QString();
    const QJsonObject join = doc.object();
    const QJsonValue room = join.value("roomid");
    if (join.size() != 4 || join.value("appid") != QJsonValue(1010)
        || join.value("clientid") != QJsonValue(100) || join.value("cmd") != QJsonValue(201)
        || !room.isString())
        return QString();
    return room.toString();
}

void PkSocketServer::onTextMessage(QWebSocket *socket, const QString &text)
{
    auto it = m_rooms.find(socket);
    if (it == m_rooms.end())
        return;
    if (it.value().isEmpty()) {
        const QString room = joinedRoomOf(text);
        if (room.isEmpty()) {
            m_rejected << text;
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated,
                          QStringLiteral("join frame expected"));
            return;
        }
        it.value() = room;
        m_joinFrames << text;
        emit joined(room);
        return;
    }
    const QString room = it.value();
    m_received[room] << text;
    if (text == QLatin1String("HEARTBEAT_REQUEST"))
        socket->sendTextMessage(QStringLiteral("HEARTBEAT_RESPONSE"));
    else if (text == QLatin1String("H"))
        socket->sendTextMessage(QStringLiteral("H"));
    emit textReceived(room, text);
}

void PkSocketServer::onDisconnected(QWebSocket *socket)
{
    const QString room = m_rooms.take(socket);
    socket->deleteLater();
    if (!room.isEmpty())
        emit left(room);
}

void PkSocketServer::pushDemoGift()
{
    const QStringList rooms = joinedRooms();
    if (rooms.isEmpty())
        return;
    static const char *const names[] = {"小心心", "棒棒糖", "玫瑰", "火箭", "跑车"};
    static const int values[] = {1, 5, 10, 500, 1000};
    static const char *const senders[] = {"路过的风", "夜猫子", "阿乐", "小鱼儿"};
    auto *random = QRandomGenerator::global();
    const int kind = random->bounded(5);
    const QString room = rooms.at(random->bounded(rooms.size()));

    PkGift gift;
    gift.msgId = QStringLiteral("pk-demo-%1").arg(++m_demoSerial);
    gift.offset = QString::number(m_demoSerial);
    gift.giftId = 100 + kind;
    gift.giftName = QString::fromUtf8(names[kind]);
    gift.image
            = QStringLiteral("http://127.0.0.1:%1/gift/%2.png").arg(kPicturePort).arg(gift.giftId);
    gift.num = 1 + random->bounded(3);
    gift.pvalue = values[kind] * gift.num;
    gift.time = QDateTime::currentSecsSinceEpoch();
    gift.senderName = QString::fromUtf8(senders[random->bounded(4)]);
    gift.receiverName = room == QLatin1String(demo::kRoomId)
            ? QString::fromUtf8(demo::kAnchorNickname)
            : QStringLiteral("主播%1").arg(room);
    gift.receiverId = room.toLongLong() + 200000;
    gift.receiverKgId = room.toLongLong() + 300000;
    // A PK gift is seen in every room of the PK: push it to all joined rooms,
    // alternating the two forms.
    for (const QString &target : rooms)
        pushGift(target, gift, m_demoSerial % 2 ? GiftForm::Flat : GiftForm::Nested);
}

} // namespace devserver
