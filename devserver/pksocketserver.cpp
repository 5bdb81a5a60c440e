#include "pksocketserver.h"
#include "records.h"

#include "demodata.h"
#include "devserver.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTimer>
#include <QWebSocket>

#include <iterator>

namespace devserver {

namespace {

// One-line JSON, which is how every pushed text goes out.
QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The gift members shared by both forms; the two ids go in as JSON numbers (doubles), which hold
// them exactly up to 2^53.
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
    : WebSocketStandIn(QStringLiteral("PK room sockets"), parent), m_demoTimer(new QTimer(this))
{
    connect(m_demoTimer, &QTimer::timeout, this, &PkSocketServer::pushDemoGift);
}

void PkSocketServer::close()
{
    WebSocketStandIn::close();
    m_roomOf.clear();
}

QString PkSocketServer::giftMessage(const QString &roomId, const PkGift &gift, GiftForm form)
{
    // A room id that is not all digits yields 0 as "roomid".
    QJsonObject message {{"cmd", 601}, {"msgId", gift.msgId}, {"offset", gift.offset}};
    QJsonObject content {{"roomid", roomId.toLongLong()}};
    // Flat keeps pvalue, price and time beside cmd at the top level and puts the gift members in
    // content next to roomid.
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
        // In the nested form price sits only in the inner object, next to the gift's own sender
        // and image.
        QJsonObject inner = giftFields(gift);
        inner.insert("price", gift.price);
        content.insert("content", inner);
    }
    message.insert("content", content);
    return compact(message);
}

// Only joined connections are looked at, so an open connection that never sent a join frame is
// never reached; a room with nobody joined gives 0.
int PkSocketServer::push(const QString &roomId, const QString &text)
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

int PkSocketServer::pushGift(const QString &roomId, const PkGift &gift, GiftForm form)
{
    return push(roomId, giftMessage(roomId, gift, form));
}

int PkSocketServer::dropRoom(const QString &roomId)
{
    // The sockets are collected before any is aborted, so the loop does not depend on m_roomOf
    // staying unchanged during the aborts.
    const QList<QWebSocket *> sockets = m_roomOf.keys(roomId);
    for (QWebSocket *socket : sockets)
        socket->abort();
    return sockets.size();
}

void PkSocketServer::setDemoInterval(int intervalMs)
{
    // Starting a running QTimer again restarts it with the new interval.
    if (intervalMs > 0)
        m_demoTimer->start(intervalMs);
    else
        m_demoTimer->stop();
}

int PkSocketServer::joinedCount(const QString &roomId) const
{
    // Walks the whole map; several connections may share one room.
    return m_roomOf.keys(roomId).size();
}

QStringList PkSocketServer::joinedRooms() const
{
    // m_roomOf holds one value per connection, so a room joined twice shows up twice until
    // removeDuplicates.
    QStringList rooms = m_roomOf.values();
    rooms.removeDuplicates();
    rooms.sort();
    return rooms;
}

QStringList PkSocketServer::receivedInRoom(const QString &roomId) const
{
    return m_received.value(roomId);
}

void PkSocketServer::clearRecords()
{
    m_joinFrames.clear();
    m_rejected.clear();
    m_received.clear();
    // Also clears the record kept by WebSocketStandIn, so every record starts again empty.
    clearReceived();
}

QString PkSocketServer::joinedRoomOf(const QString &frame)
{
    const QJsonDocument doc = QJsonDocument::fromJson(frame.toUtf8());
    if (!doc.isObject())
        return QString();
    const QJsonObject join = doc.object();
    const QJsonValue room = join.value("roomid");
    // Exactly four members: an extra member, a numeric roomid or any other appid, clientid or cmd
    // makes this no join. For example {"appid":1010,"clientid":100,"cmd":201,"roomid":"1001"}
    // gives "1001", but an empty roomid text gives an empty result and so also counts as no join.
    if (join.size() != 4 || join.value("appid") != QJsonValue(1010)
        || join.value("clientid") != QJsonValue(100) || join.value("cmd") != QJsonValue(201)
        || !room.isString())
        return QString();
    return room.toString();
}

bool PkSocketServer::isOpeningFrame(const QString &text) const
{
    return !joinedRoomOf(text).isEmpty();
}

void PkSocketServer::handleText(QWebSocket *socket, const QString &text)
{
    // An unjoined socket must open with a join frame; once it has joined, every later text, even
    // another join frame, is only recorded under its first room.
    const auto it = m_roomOf.constFind(socket);
    if (it == m_roomOf.cend()) {
        const QString room = joinedRoomOf(text);
        if (room.isEmpty()) {
            keepRecent(m_rejected, text);
            // The refused first frame is recorded before the close, so rejectedFrames shows it
            // even though the socket is gone.
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated,
                          QStringLiteral("join frame expected"));
            return;
        }
        m_roomOf.insert(socket, room);
        keepRecent(m_joinFrames, text);
        emit joined(room);
        return;
    }
    // Every text after the join is recorded, keep-alives included; texts other than the two
    // keep-alives get no answer.
    keepRecent(m_received[it.value()], text);
    if (text == QLatin1String("HEARTBEAT_REQUEST"))
        sendText(socket, QStringLiteral("HEARTBEAT_RESPONSE"));
    else if (text == QLatin1String("H"))
        sendText(socket, QStringLiteral("H"));
}

void PkSocketServer::handleDisconnected(QWebSocket *socket)
{
    // take returns an empty text for a socket that never joined, so only joined connections emit
    // left.
    const QString room = m_roomOf.take(socket);
    if (!room.isEmpty())
        emit left(room);
}

void PkSocketServer::pushDemoGift()
{
    const QStringList rooms = joinedRooms();
    if (rooms.isEmpty())
        return;
    // names and values are used at the same index, kind.
    static const char *const names[] = {"小心心", "棒棒糖", "玫瑰", "火箭", "跑车"};
    static const int values[] = {1, 5, 10, 500, 1000};
    static const char *const senders[] = {"路过的风", "夜猫子", "阿乐", "小鱼儿"};
    auto *random = QRandomGenerator::global();
    const int kind = random->bounded(5);
    const QString room = rooms.at(random->bounded(rooms.size()));

    PkGift gift;
    // The serial rises once per tick, so msgId and offset are shared by the copies sent to every
    // room on that tick.
    gift.msgId = QStringLiteral("pk-demo-%1").arg(++m_demoSerial);
    gift.offset = QString::number(m_demoSerial);
    gift.giftId = 100 + kind;
    gift.giftName = QString::fromUtf8(names[kind]);
    gift.image
            = QStringLiteral("http://127.0.0.1:%1/gift/%2.png").arg(kPicturePort).arg(gift.giftId);
    gift.num = 1 + random->bounded(3);
    // For example, kind 3 with num 2 gives 500 × 2 = 1000; price stays 0.
    gift.pvalue = values[kind] * gift.num;
    gift.time = QDateTime::currentSecsSinceEpoch();
    gift.senderName = QString::fromUtf8(senders[random->bounded(4)]);
    gift.receiverName = QStringLiteral("主播%1").arg(room);
    // Rooms not in the demo data get receiver ids derived from the room number; the demo rooms
    // below replace them with their anchors' names and ids.
    gift.receiverId = room.toLongLong() + 200000;
    gift.receiverKgId = room.toLongLong() + 300000;
    if (room == QLatin1String(demo::kRoomId))
        gift.receiverName = QString::fromUtf8(demo::kAnchorNickname);
    for (size_t i = 0; i < std::size(demo::kPkRoomIds); ++i) {
        if (room == QLatin1String(demo::kPkRoomIds[i])) {
            gift.receiverName = QString::fromUtf8(demo::kPkAnchorNicknames[i]);
            gift.receiverId = QByteArray(demo::kPkAnchorUserIds[i]).toLongLong();
            gift.receiverKgId = QByteArray(demo::kPkAnchorPlatformIds[i]).toLongLong();
        }
    }
    // A PK gift is seen in every room of the PK: push it to all joined rooms,
    // alternating the two forms.
    for (const QString &target : rooms)
        pushGift(target, gift, m_demoSerial % 2 ? GiftForm::Flat : GiftForm::Nested);
}

} // namespace devserver
