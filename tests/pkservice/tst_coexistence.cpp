#include "brennick.h"
#include "demodata.h"
#include "devserver.h"
#include "pksocketserver.h"
#include "platform.h"
#include "roommessages.h"
#include "roomsocketserver.h"
#include "testkit.h"
#include "vantrell.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QtTest>

namespace {

// The dynamic symbols a shared library defines, demangled.
QStringList exportedSymbols(const QString &library)
{
    QProcess nm;
    nm.start(QStringLiteral("nm"), {"-D", "--defined-only", "-C", library});
    if (!nm.waitForFinished(60000) || nm.exitCode() != 0)
        return {};
    QStringList names;
    for (const QString &line :
         QString::fromUtf8(nm.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        names << line.section(' ', 2);
    return names;
}

// The PK join frame as Vantrell's socket client writes it.
QString pkJoinFrame(const QString &roomId)
{
    return QStringLiteral("{\n    \"appid\": 1010,\n    \"clientid\": 100,\n    \"cmd\": 201,\n"
                          "    \"roomid\": \"%1\"\n}\n")
            .arg(roomId);
}

} // namespace

// Brennick and Vantrell each have a socket client called SslEchoClient, in a
// namespace of its own and exported by neither: both libraries load into one
// process and each client keeps its own behaviour.
class TstCoexistence : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void neitherExportsItsSocketClient();
    void vantrellExportsItsFacade();
    void roomAndPkSocketsSideBySide();
    void oneSocketAddressServesRoomAndPkClients();

private:
    // The socket scheduler's reply data for a room, as the clients get it.
    QJsonObject schedulerData(const QString &roomId);

    testkit::TestConfig m_config;
    devserver::DevServer m_server;
};

void TstCoexistence::initTestCase()
{
    QVERIFY(m_server.start());
    m_server.applyToEnvironment();
}

void TstCoexistence::neitherExportsItsSocketClient()
{
    for (const QString &library : {QStringLiteral(BRENNICK_SO), QStringLiteral(VANTRELL_SO)}) {
        const QStringList symbols = exportedSymbols(library);
        QVERIFY2(!symbols.isEmpty(), qPrintable(library));
        // A class's own symbols, not facade members such as
        // Brennick::CreateSslEchoClient.
        QCOMPARE(symbols.filter(QRegularExpression("(^|[^A-Za-z_])SslEchoClient\\b")),
                 QStringList());
        QCOMPARE(symbols.filter(QRegularExpression("(^|[^A-Za-z_])QtPkDataManager\\b")),
                 QStringList());
        QCOMPARE(symbols.filter(QRegularExpression("(^|[^A-Za-z_])(brennick|vantrell)::")),
                 QStringList());
    }
}

void TstCoexistence::vantrellExportsItsFacade()
{
    // The operations, the instance pointer and the special members that the
    // program never calls but finds by name.
    const QStringList expected {"Vantrell::getInstance()",
                                "Vantrell::createRodIvodClient(QMap<int, QList<QString> >)",
                                "Vantrell::stopRodIvodClient(int const&)",
                                "Vantrell::GetRodIvodCmdData()",
                                "Vantrell::Vantrell()",
                                "Vantrell::Vantrell(Vantrell const&)",
                                "Vantrell::Vantrell(Vantrell&&)",
                                "Vantrell::~Vantrell()",
                                "Vantrell::operator=(Vantrell const&)",
                                "Vantrell::operator=(Vantrell&&)",
                                "Vantrell::m_pVantrell"};
    QStringList symbols = exportedSymbols(QStringLiteral(VANTRELL_SO)).filter("Vantrell::");
    symbols.removeDuplicates(); // constructor and destructor variants
    symbols.sort();
    QStringList sorted = expected;
    sorted.sort();
    QCOMPARE(symbols, sorted);
}

void TstCoexistence::roomAndPkSocketsSideBySide()
{
    // Both libraries are loaded into this process.
    Brennick *brennick = Brennick::getInstance();
    Vantrell *vantrell = Vantrell::getInstance();
    const QByteArray maps = testkit::readFile("/proc/self/maps");
    QVERIFY(maps.contains("libBrennick.so"));
    QVERIFY(maps.contains("libVantrell.so"));

    devserver::RoomSocketServer *room = m_server.roomSocket();
    room->setDemoRoomEnabled(false);
    devserver::PkSocketServer *pk = m_server.pkSockets();
    const QString liveRoom = QString::fromLatin1(devserver::demo::kRoomId);
    // The demo PK rooms get the room socket's address from the scheduler, and
    // their joins are served by the PK room sockets.
    const QStringList pkRooms {devserver::demo::kPkRoomIds[0], devserver::demo::kPkRoomIds[1]};

    brennick->CreateSslEchoClient(
            room->address(), liveRoom, QString::fromLatin1(devserver::demo::kPlatformUserId),
            QString::fromLatin1(devserver::demo::kPlatformToken), QStringLiteral("demo-soc-token"));
    vantrell->createRodIvodClient(PkGroupMap {{1, pkRooms}});

    // Each server sees its own client's first frame: the room login, the PK joins.
    QTRY_COMPARE(room->logins().size(), 1);
    QCOMPARE(room->logins().first().roomId, liveRoom);
    QTRY_COMPARE(pk->joinedRooms(), pkRooms);
    QStringList joins = pk->joinFrames();
    joins.sort();
    QCOMPARE(joins, (QStringList {pkJoinFrame(pkRooms.at(0)), pkJoinFrame(pkRooms.at(1))}));

    // Each library's intake gets the gifts of its own socket only.
    devserver::RoomMessageGenerator generator(liveRoom);
    room->pushToRoom(liveRoom, generator.make(devserver::RoomMessageGenerator::Gift));
    devserver::PkGift gift;
    gift.msgId = "side-by-side";
    gift.senderName = "s";
    gift.pvalue = 9;
    QCOMPARE(pk->pushGift(pkRooms.at(1), gift), 1);
    QList<kv_rodivod::KV_Gift_Model> roomGifts;
    QList<kv_rodivod::KV_PK_GiftModel> pkGifts;
    QTRY_VERIFY(!(roomGifts += brennick->getSocketCmdList_601()).isEmpty());
    QTRY_VERIFY(!(pkGifts += vantrell->GetRodIvodCmdData()).isEmpty());
    QTest::qWait(600); // a parse of each intake more: nothing crossed over
    roomGifts += brennick->getSocketCmdList_601();
    pkGifts += vantrell->GetRodIvodCmdData();
    QCOMPARE(roomGifts.size(), 1);
    QCOMPARE(roomGifts.first().roomid, liveRoom);
    QCOMPARE(pkGifts.size(), 1);
    QCOMPARE(pkGifts.first().roomid, pkRooms.at(1));

    // A loss: the room socket raises its reconnect flag and waits for the
    // caller; the PK sockets reopen on their own and join again.
    QVERIFY(!brennick->getIsNeedReConnect());
    room->dropConnections();
    pk->dropConnections();
    QTRY_VERIFY(brennick->getIsNeedReConnect());
    QTRY_COMPARE_WITH_TIMEOUT(pk->joinFrames().size(), 4, 8000);
    QCOMPARE(room->logins().size(), 1);
    QCOMPARE(room->connections().size(), 0);

    vantrell->stopRodIvodClient(1);
    brennick->closeSslEchoClient();
    QTRY_COMPARE(pk->connectionCount(), 0);
}

QJsonObject TstCoexistence::schedulerData(const QString &roomId)
{
    QNetworkAccessManager network;
    QNetworkReply *reply = network.get(
            QNetworkRequest(QUrl(m_server.origin("SOCKET_SCHEDULER")
                                 + "/socket_scheduler/pc/v2/address.jsonp?rid=" + roomId)));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!finished.wait())
        return {};
    reply->deleteLater();
    return QJsonDocument::fromJson(reply->readAll()).object().value("data").toObject();
}

void TstCoexistence::oneSocketAddressServesRoomAndPkClients()
{
    // A PK of the anchor's own room: the room robot and the PK client both
    // read the one socket address the scheduler hands out for the room, and
    // the service serves each by its first frame.
    Brennick *brennick = Brennick::getInstance();
    Vantrell *vantrell = Vantrell::getInstance();
    devserver::RoomSocketServer *room = m_server.roomSocket();
    devserver::PkSocketServer *pk = m_server.pkSockets();
    room->setDemoRoomEnabled(false);
    room->clearRecords();
    pk->clearRecords();
    vantrell->GetRodIvodCmdData();
    brennick->getSocketCmdList_601();
    const int pkAccepted = pk->acceptedCount();
    const int handedOver = room->handedOverCount();
    const QString liveRoom = QString::fromLatin1(devserver::demo::kRoomId);

    const QJsonObject data = schedulerData(liveRoom);
    const QString address = data.value("addrs").toArray().at(0).toObject().value("host").toString();
    QCOMPARE(address, room->address());

    brennick->CreateSslEchoClient(address, liveRoom,
                                  QString::fromLatin1(devserver::demo::kPlatformUserId),
                                  QString::fromLatin1(devserver::demo::kPlatformToken),
                                  data.value("soctoken").toString());
    vantrell->createRodIvodClient(PkGroupMap {{2, {liveRoom}}});
    QCOMPARE(m_server.platform()->socketHost(), address);

    // The robot logs in to the room socket; the PK join reaches the same
    // address and the PK room sockets serve it.
    QTRY_COMPARE(room->loggedInCount(liveRoom), 1);
    QTRY_COMPARE(pk->joinedRooms(), QStringList {liveRoom});
    QCOMPARE(pk->joinFrames(), QStringList {pkJoinFrame(liveRoom)});
    QCOMPARE(pk->rejectedFrames(), QStringList());
    QCOMPARE(pk->acceptedCount(), pkAccepted); // never dialled directly
    QCOMPARE(room->handedOverCount(), handedOver + 1);
    QCOMPARE(room->logins().size(), 1);
    QCOMPARE(room->connections().size(), 1);

    // The room stream reaches the robot; the PK room's demo gifts reach the
    // PK client, and nothing crosses over.
    devserver::RoomMessageGenerator generator(liveRoom);
    room->pushToRoom(liveRoom, generator.make(devserver::RoomMessageGenerator::Gift));
    pk->setDemoInterval(50);
    QList<kv_rodivod::KV_Gift_Model> roomGifts;
    QList<kv_rodivod::KV_PK_GiftModel> pkGifts;
    QTRY_VERIFY(!(roomGifts += brennick->getSocketCmdList_601()).isEmpty());
    QTRY_VERIFY(!(pkGifts += vantrell->GetRodIvodCmdData()).isEmpty());
    pk->setDemoInterval(0);
    QTest::qWait(300);
    roomGifts += brennick->getSocketCmdList_601();
    QCOMPARE(roomGifts.size(), 1);
    QCOMPARE(roomGifts.first().roomid, liveRoom);
    for (const kv_rodivod::KV_PK_GiftModel &gift : qAsConst(pkGifts)) {
        QCOMPARE(gift.roomid, liveRoom);
        QVERIFY2(gift.msgKey.startsWith("pk-demo-"), qPrintable(gift.msgKey));
    }
    QVERIFY(brennick->getSocketCmdList_501().isEmpty());

    vantrell->stopRodIvodClient(2);
    brennick->closeSslEchoClient();
    QTRY_COMPARE(pk->connectionCount(), 0);
    QTRY_COMPARE(room->connections().size(), 0);
}

QTEST_GUILESS_MAIN(TstCoexistence)
#include "tst_coexistence.moc"
