/*
 * Exercises the PK room websocket server that a DevServer hosts, by connecting plain QWebSocket
 * clients to its address. init starts a fresh DevServer before each test, and cleanup deletes
 * every socket opened through open() before deleting the server, so no test inherits connections
 * or records. Tests send join frames built by join(), then check the server's own records (join
 * frames, rejected frames, per-room joined counts, connection count) against what the clients
 * receive. The gift test builds one PkGift with sampleGift(), renders it in both message forms,
 * and feeds each back through QtPkDataManager::parseGift to show both decode to the same record.
 */
#include "devserver.h"
#include "pksocketserver.h"
#include "qtpkdatamanager.h"
#include "roomsocketserver.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QWebSocket>
#include <QtTest>

using devserver::PkGift;
using devserver::PkSocketServer;

namespace {

// Builds the indented JSON join frame that the server accepts: app id 1010, cmd 201 and the room
// id as a string. The joinFrameChecked table shows that a numeric room id or another app id gets
// the socket closed instead.
QString join(const QString &roomId)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject {{"appid", 1010},
                                                        {"clientid", 100},
                                                        {"cmd", 201},
                                                        {"roomid", roomId}})
                                     .toJson());
}

PkGift sampleGift()
{
    PkGift gift;
    // The parsed record's msgKey is msgId followed by offset, so "g1" and "4" give "g14" in
    // bothGiftFormsReadAsTheSameRecord.
    gift.msgId = "g1";
    gift.offset = "4";
    gift.giftId = 7;
    gift.giftName = QStringLiteral("火箭");
    gift.image = "http://img/7.png";
    gift.num = 2;
    // pvalue is left at 0, yet both parsed forms report pvalue 500, the value set as price below.
    gift.pvalue = 0;
    gift.price = 500;
    gift.time = 1700000000;
    gift.senderName = QStringLiteral("观众");
    gift.receiverName = QStringLiteral("主播");
    // The receiver ids come back from parsing as strings, "300001" and "4000000001". The second
    // needs a 64-bit literal because it exceeds the 32-bit int range.
    gift.receiverId = 300001;
    gift.receiverKgId = 4000000001LL;
    return gift;
}

} // namespace

// The PK room socket stand-in, driven by plain websockets.
class TstPkSocketServer : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void joinFrameChecked_data();
    void joinFrameChecked();
    void keepAliveAnswered();
    void giftsReachTheirRoomOnly();
    void bothGiftFormsReadAsTheSameRecord();
    void refuseAndDrop();
    void roomLoginServedByTheRoomSocket();

private:
    QWebSocket *open();

    devserver::DevServer *m_server = nullptr;
    // Owns every socket made by open(); cleanup deletes them all before the server.
    QList<QWebSocket *> m_sockets;
};

void TstPkSocketServer::init()
{
    m_server = new devserver::DevServer;
    QVERIFY(m_server->start());
    QVERIFY(m_server->pkSockets()->port() != 0);
}

void TstPkSocketServer::cleanup()
{
    // Sockets go first so that they close while their server still exists.
    qDeleteAll(m_sockets);
    m_sockets.clear();
    delete m_server;
    m_server = nullptr;
}

// Only starts the connection. Callers attach a connected spy and wait on it before sending,
// because the connection completes in the event loop.
QWebSocket *TstPkSocketServer::open()
{
    auto *socket = new QWebSocket;
    m_sockets << socket;
    socket->open(QUrl("ws://" + m_server->pkSockets()->address()));
    return socket;
}

void TstPkSocketServer::joinFrameChecked_data()
{
    QTest::addColumn<QString>("frame");
    // An empty room means the frame must be refused. Otherwise it names the room the socket should
    // be counted in.
    QTest::addColumn<QString>("room");
    QTest::newRow("join") << join("100002") << "100002";
    QTest::newRow("compact join") << QString("{\"appid\":1010,\"clientid\":100,\"cmd\":201,"
                                             "\"roomid\":\"7\"}")
                                  << "7";
    QTest::newRow("room as number") << QString("{\"appid\":1010,\"clientid\":100,\"cmd\":201,"
                                               "\"roomid\":7}")
                                    << "";
    QTest::newRow("other app") << QString("{\"appid\":1011,\"clientid\":100,\"cmd\":201,"
                                          "\"roomid\":\"7\"}")
                               << "";
    QTest::newRow("keep-alive first") << "HEARTBEAT_REQUEST"
                                      << "";
}

void TstPkSocketServer::joinFrameChecked()
{
    QFETCH(QString, frame);
    QFETCH(QString, room);
    PkSocketServer *pk = m_server->pkSockets();
    QWebSocket *socket = open();
    QSignalSpy connected(socket, &QWebSocket::connected);
    QSignalSpy disconnected(socket, &QWebSocket::disconnected);
    QVERIFY(connected.wait());
    socket->sendTextMessage(frame);
    // Refusal path: the server closes with a policy-violation code, records the exact frame as
    // rejected, and no longer counts the connection.
    if (room.isEmpty()) {
        QVERIFY(disconnected.wait());
        QCOMPARE(socket->closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
        QCOMPARE(pk->rejectedFrames(), QStringList {frame});
        QCOMPARE(pk->connectionCount(), 0);
    } else {
        // Joining is handled asynchronously on the server side, so the count is polled.
        QTRY_COMPARE(pk->joinedCount(room), 1);
        QCOMPARE(pk->joinFrames(), QStringList {frame});
    }
}

void TstPkSocketServer::keepAliveAnswered()
{
    QWebSocket *socket = open();
    QSignalSpy connected(socket, &QWebSocket::connected);
    QSignalSpy texts(socket, &QWebSocket::textMessageReceived);
    QVERIFY(connected.wait());
    socket->sendTextMessage(join("5"));
    socket->sendTextMessage("HEARTBEAT_REQUEST");
    socket->sendTextMessage("H");
    // Exactly two replies arrive because the join frame itself is not answered.
    // "HEARTBEAT_REQUEST" gets "HEARTBEAT_RESPONSE" and "H" is echoed as "H". Both keep-alive
    // frames are also recorded as received in room "5".
    QTRY_COMPARE(texts.size(), 2);
    QCOMPARE(texts.at(0).at(0).toString(), QStringLiteral("HEARTBEAT_RESPONSE"));
    QCOMPARE(texts.at(1).at(0).toString(), QStringLiteral("H"));
    QCOMPARE(m_server->pkSockets()->receivedInRoom("5"), (QStringList {"HEARTBEAT_REQUEST", "H"}));
}

void TstPkSocketServer::giftsReachTheirRoomOnly()
{
    PkSocketServer *pk = m_server->pkSockets();
    // Two sockets join room "1" and one joins room "2", so joinedRooms lists each room once while
    // room "1" counts 2.
    const QStringList rooms {"1", "1", "2"};
    QList<QSignalSpy *> spies;
    for (const QString &room : rooms) {
        QWebSocket *socket = open();
        QSignalSpy connected(socket, &QWebSocket::connected);
        QVERIFY(connected.wait());
        spies << new QSignalSpy(socket, &QWebSocket::textMessageReceived);
        socket->sendTextMessage(join(room));
    }
    QTRY_COMPARE(pk->joinedRooms(), (QStringList {"1", "2"}));
    QCOMPARE(pk->joinedCount("1"), 2);
    // pushGift and push return how many joined sockets the message went to: 2 for room "1", and 0
    // for room "3", which nobody joined.
    QCOMPARE(pk->pushGift("1", sampleGift()), 2);
    QCOMPARE(pk->push("3", "nobody"), 0);
    QTRY_COMPARE(spies.at(0)->size(), 1);
    QTRY_COMPARE(spies.at(1)->size(), 1);
    // Gives a wrongly routed message 50 ms to reach the room "2" socket before its spy is checked
    // for zero.
    QTest::qWait(50);
    QCOMPARE(spies.at(2)->size(), 0);
    qDeleteAll(spies);
}

void TstPkSocketServer::bothGiftFormsReadAsTheSameRecord()
{
    const PkGift gift = sampleGift();
    for (auto form : {PkSocketServer::GiftForm::Flat, PkSocketServer::GiftForm::Nested}) {
        kv_rodivod::KV_PK_GiftModel record;
        QCOMPARE(vantrell::QtPkDataManager::parseGift(
                         PkSocketServer::giftMessage("100002", gift, form), &record),
                 vantrell::QtPkDataManager::Gift);
        QCOMPARE(record.roomid, QStringLiteral("100002"));
        QCOMPARE(record.msgKey, QStringLiteral("g14"));
        QCOMPARE(record.giftid, 7);
        QCOMPARE(record.giftname, gift.giftName);
        QCOMPARE(record.image, gift.image);
        QCOMPARE(record.num, 2);
        QCOMPARE(record.pvalue, 500);
        QCOMPARE(record.sendername, gift.senderName);
        QCOMPARE(record.receivername, gift.receiverName);
        QCOMPARE(record.receiverid, QStringLiteral("300001"));
        QCOMPARE(record.receiverkgid, QStringLiteral("4000000001"));
    }
    // The nested form really is nested.
    const QJsonObject nested
            = QJsonDocument::fromJson(
                      PkSocketServer::giftMessage("1", gift, PkSocketServer::GiftForm::Nested)
                              .toUtf8())
                      .object();
    // The nested form carries the gift fields one level deeper, under content.content, yet parses
    // to the same record as the flat form above.
    QVERIFY(nested.value("content").toObject().value("content").isObject());
}

void TstPkSocketServer::refuseAndDrop()
{
    PkSocketServer *pk = m_server->pkSockets();
    // Only the next connection is refused. The refused socket sees disconnected without ever
    // seeing connected, and the socket opened after it connects normally.
    pk->refuseNextConnection();
    QWebSocket *refused = open();
    QSignalSpy refusedConnected(refused, &QWebSocket::connected);
    QSignalSpy refusedGone(refused, &QWebSocket::disconnected);
    QVERIFY(refusedGone.wait());
    QCOMPARE(refusedConnected.size(), 0);
    QCOMPARE(pk->refusedCount(), 1);

    QWebSocket *socket = open();
    QSignalSpy connected(socket, &QWebSocket::connected);
    QSignalSpy gone(socket, &QWebSocket::disconnected);
    QVERIFY(connected.wait());
    socket->sendTextMessage(join("9"));
    QTRY_COMPARE(pk->joinedCount("9"), 1);
    // dropRoom returns the number of sockets it closed, here the single one in room "9".
    QCOMPARE(pk->dropRoom("9"), 1);
    QVERIFY(gone.wait());
    QTRY_COMPARE(pk->connectionCount(), 0);
}

void TstPkSocketServer::roomLoginServedByTheRoomSocket()
{
    // One socket service: a room login reaching the PK room sockets is the
    // room socket's client from its first frame on.
    PkSocketServer *pk = m_server->pkSockets();
    devserver::RoomSocketServer *room = m_server->roomSocket();
    room->setDemoRoomEnabled(false);
    QWebSocket *socket = open();
    QSignalSpy connected(socket, &QWebSocket::connected);
    QSignalSpy texts(socket, &QWebSocket::textMessageReceived);
    QVERIFY(connected.wait());
    // This login frame shares cmd 201 and app id 1010 with a join, but it carries a numeric room
    // id plus rodivodid and tokens. Instead of rejecting it as a PK join, the PK server hands the
    // socket over to the room socket server.
    socket->sendTextMessage(QString::fromUtf8(QJsonDocument(QJsonObject {{"cmd", 201},
                                                                         {"appid", 1010},
                                                                         {"rodivodid", 400001},
                                                                         {"roomid", 100007},
                                                                         {"soctoken", "s"},
                                                                         {"token", "t"}})
                                                      .toJson()));
    QTRY_COMPARE(room->loggedInCount("100007"), 1);
    // After the hand-over the socket is no longer a PK connection: no rejected frame, no PK
    // connection and nothing recorded as received.
    QCOMPARE(pk->handedOverCount(), 1);
    QCOMPARE(pk->rejectedFrames(), QStringList());
    QCOMPARE(pk->connectionCount(), 0);
    QCOMPARE(pk->received().size(), 0);
    // Reaches the handed-over socket through the room server alone.
    room->pushToRoom("100007", "room message");
    QTRY_COMPARE(texts.size(), 1);
    QCOMPARE(texts.at(0).at(0).toString(), QStringLiteral("room message"));
}

QTEST_GUILESS_MAIN(TstPkSocketServer)
#include "tst_pksocketserver.moc"
