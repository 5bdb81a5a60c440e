#include "devserver.h"
#include "pksocketserver.h"
#include "platform.h"
#include "qtpkdatamanager.h"
#include "sslechoclient.h"
#include "testkit.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <memory>

using devserver::PkSocketServer;
using vantrell::PkSocketIntervals;
using vantrell::QtPkDataManager;
using vantrell::SslEchoClient;

namespace {

// A day in milliseconds, so a timer using it never fires during a test.
constexpr int kNever = 24 * 3600 * 1000;
const QString kAddressPath = QStringLiteral("/socket_scheduler/pc/v2/address.jsonp");

// Fast address poll and retries; keep-alive only when a test calls it.
PkSocketIntervals fastIntervals()
{
    // Fields that are not set keep the PkSocketIntervals defaults; reconnect and address retry
    // shrink to 50 ms, so a recovery takes a fraction of a second.
    PkSocketIntervals intervals;
    intervals.addressPollMs = 10;
    intervals.keepAliveMs = kNever;
    intervals.reconnectMs = 50;
    intervals.addressRetryMs = 50;
    return intervals;
}

// Builds the compact reply shape that addressHost accepts,
// {"code":0,"data":{"addrs":[{"host":host}]}}, with the host in the first entry.
QByteArray addressReply(const QString &host)
{
    return QJsonDocument(QJsonObject {{"code", 0},
                                      {"data",
                                       QJsonObject {{"addrs",
                                                     QJsonArray {QJsonObject {{"host", host}}}}}}})
            .toJson(QJsonDocument::Compact);
}

} // namespace

// One PK room socket against the PK socket and scheduler stand-ins.
class TstPkClient : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void addressHost_data();
    void addressHost();
    void exactJoinFrameAndKeepAlive();
    void textsToTheIntake();
    void serverDropReconnectsAndJoinsAgain();
    void failedFirstOpenRecovers();
    void replyWithoutHostAsksAgain();
    void askingAgainBacksOff();
    void stoppedClientStaysClosed();

private:
    // The client holds a raw pointer to m_intake, so it has to be gone before cleanup resets the
    // intake. Returning it to a local in each test function ensures that, because the local is
    // destroyed when the test function returns.
    std::unique_ptr<SslEchoClient>
    startClient(const QString &roomId, const PkSocketIntervals &intervals = fastIntervals());
    PkSocketServer *pk() const { return m_server->pkSockets(); }
    // Warn lines that say the room has no socket address.
    int warnLines(const QString &roomId) const
    {
        // Counts the matching substrings in warn.log under this test's log directory, so it only
        // works while m_config is alive.
        return testkit::readFile(m_config->logDir() + "/warn.log")
                .count(("PK room " + roomId + " has no socket address").toUtf8());
    }

    // Held by pointer so that init can rebuild all three for each test, giving each test an empty
    // log, server record and intake.
    std::unique_ptr<testkit::TestConfig> m_config;
    std::unique_ptr<devserver::DevServer> m_server;
    std::unique_ptr<QtPkDataManager> m_intake;
};

void TstPkClient::init()
{
    m_config = std::make_unique<testkit::TestConfig>();
    m_server = std::make_unique<devserver::DevServer>();
    QVERIFY(m_server->start());
    m_server->applyToEnvironment();
    m_server->platform()->setSocketHost(pk()->address());
    // Both intake timers are set to never fire, so messages stay pending until a test parses them.
    m_intake = std::make_unique<QtPkDataManager>(kNever, kNever);
}

void TstPkClient::cleanup()
{
    // Tears down in the reverse order of init.
    m_intake.reset();
    m_server.reset();
    m_config.reset();
}

std::unique_ptr<SslEchoClient> TstPkClient::startClient(const QString &roomId,
                                                        const PkSocketIntervals &intervals)
{
    auto client = std::make_unique<SslEchoClient>(m_intake.get(), intervals);
    client->startClient(roomId);
    return client;
}

void TstPkClient::addressHost_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("host");
    // A scheduler reply produced by addressReply must round-trip to the same host.
    QTest::newRow("address") << QString::fromUtf8(addressReply("10.0.0.1:9000")) << "10.0.0.1:9000";
    QTest::newRow("first of two")
            << "{\"code\":0,\"data\":{\"addrs\":[{\"host\":\"a:1\"},{\"host\":\"b:2\"}]}}"
            << "a:1";
    // These two rows pin the current behaviour: only a code of integer 1 is rejected, so 0.5 and
    // the text "1" still return the host.
    QTest::newRow("code not a whole number passes")
            << "{\"code\":0.5,\"data\":{\"addrs\":[{\"host\":\"a:1\"}]}}"
            << "a:1";
    QTest::newRow("code as text passes")
            << "{\"code\":\"1\",\"data\":{\"addrs\":[{\"host\":\"a:1\"}]}}"
            << "a:1";
    QTest::newRow("code 1") << "{\"code\":1,\"data\":{\"addrs\":[{\"host\":\"a:1\"}]}}"
                            << "";
    QTest::newRow("no code") << "{\"data\":{\"addrs\":[{\"host\":\"a:1\"}]}}"
                             << "";
    QTest::newRow("no data") << "{\"code\":0}"
                             << "";
    QTest::newRow("no addrs") << "{\"code\":0,\"data\":{}}"
                              << "";
    QTest::newRow("empty addrs") << "{\"code\":0,\"data\":{\"addrs\":[]}}"
                                 << "";
    QTest::newRow("host not text") << "{\"code\":0,\"data\":{\"addrs\":[{\"host\":7}]}}"
                                   << "";
    // A body that is not JSON, such as an error text, yields an empty host, as does an array at
    // the top level.
    QTest::newRow("network error") << "Connection refused"
                                   << "";
    QTest::newRow("array") << "[]"
                           << "";
    // A repeated top-level key makes the whole reply count as having no host, even though the
    // first "data" carries one.
    QTest::newRow("a key repeated")
            << "{\"code\":0,\"data\":{\"addrs\":[{\"host\":\"a:1\"}]},\"data\":{}}"
            << "";
}

void TstPkClient::addressHost()
{
    QFETCH(QString, reply);
    QFETCH(QString, host);
    // addressHost is static and works on the reply text alone; an empty result means the client
    // has no address to open.
    QCOMPARE(SslEchoClient::addressHost(reply), host);
}

void TstPkClient::exactJoinFrameAndKeepAlive()
{
    // The join frame must match byte for byte, including the four-space indentation and the
    // trailing newline.
    auto client = startClient("100002");
    QTRY_COMPARE(pk()->joinFrames(),
                 QStringList {"{\n    \"appid\": 1010,\n    \"clientid\": 100,\n    \"cmd\": 201,\n"
                              "    \"roomid\": \"100002\"\n}\n"});
    QCOMPARE(client->url(), "ws://" + pk()->address());
    // The scheduler was asked exactly once, and its rid query item carries the room id.
    QCOMPARE(m_server->http("SOCKET_SCHEDULER")->requestsTo(kAddressPath).size(), 1);
    QCOMPARE(m_server->http("SOCKET_SCHEDULER")
                     ->requestsTo(kAddressPath)
                     .first()
                     .query.queryItemValue("rid"),
             QStringLiteral("100002"));

    // keepAliveMs is kNever, so the test calls the keep-alive slot itself; it must send
    // HEARTBEAT_REQUEST and then H, in that order.
    client->SlotTimeoutEvent();
    QTRY_COMPARE(pk()->receivedInRoom("100002"), (QStringList {"HEARTBEAT_REQUEST", "H"}));
    // The server's answers to both stay out of the intake.
    QTest::qWait(50);
    // The server's replies to the heartbeat must not be queued as messages.
    QVERIFY(m_intake->pendingMessages().isEmpty());
}

void TstPkClient::textsToTheIntake()
{
    auto client = startClient("100002");
    QTRY_COMPARE(pk()->joinedCount("100002"), 1);
    // H and HEARTBEAT_RESPONSE are filtered out by the client. The plain text and the gift reach
    // the intake, which gives two pending entries, with the text first because it arrived first.
    pk()->push("100002", "H");
    pk()->push("100002", "HEARTBEAT_RESPONSE");
    pk()->push("100002", "not json at all");
    devserver::PkGift gift;
    gift.msgId = "m";
    gift.offset = "1";
    gift.senderName = "s";
    gift.price = 5;
    pk()->pushGift("100002", gift);
    QTRY_COMPARE(m_intake->pendingMessages().size(), 2);
    QCOMPARE(m_intake->pendingMessages().first(), QStringLiteral("not json at all"));
    // The parse timer never fires, so the slot is called to turn pending texts into records; the
    // non-JSON text yields no record.
    m_intake->SlotJSonGiftTimerEvent();
    const auto gifts = m_intake->takeGiftList();
    QCOMPARE(gifts.size(), 1);
    QCOMPARE(gifts.first().roomid, QStringLiteral("100002"));
    // The gift was pushed with only a price of 5, and that price appears as pvalue.
    QCOMPARE(gifts.first().pvalue, 5);
}

void TstPkClient::serverDropReconnectsAndJoinsAgain()
{
    // At real speed: the spacing of the reopen is what this checks.
    PkSocketIntervals intervals;
    // Only the address poll is shortened; the reconnect interval keeps its default, because the
    // test measures that interval.
    intervals.addressPollMs = 10;
    auto client = startClient("100003", intervals);
    QTRY_COMPARE(pk()->joinFrames().size(), 1);
    QVERIFY(client->isConnected());

    QElapsedTimer sinceDrop;
    sinceDrop.start();
    // dropRoom must report one connection closed for the room.
    QCOMPARE(pk()->dropRoom("100003"), 1);
    QTRY_VERIFY(!client->isConnected());
    // A keep-alive tick during the loss sends nothing: the next join is the
    // reopen's, no sooner than its interval after the drop (however late a
    // busy machine makes it).
    client->SlotTimeoutEvent();
    QTRY_COMPARE_WITH_TIMEOUT(pk()->joinFrames().size(), 2, 30000);
    // However slow the machine is, the reopen may not come sooner than 2700 ms after the drop.
    QVERIFY(sinceDrop.elapsed() >= 2700); // coarse timers may fire 5% early
    QCOMPARE(pk()->joinFrames().at(1), SslEchoClient::joinMessage("100003"));
    // Nothing other than join frames reached the room, which shows that the keep-alive tick during
    // the loss sent nothing.
    QVERIFY(pk()->receivedInRoom("100003").isEmpty());
    // The same address: the scheduler was asked once.
    QCOMPARE(m_server->http("SOCKET_SCHEDULER")->requestsTo(kAddressPath).size(), 1);
}

void TstPkClient::failedFirstOpenRecovers()
{
    // The first two connection attempts are refused, so the client has to retry twice before its
    // first join succeeds, and it must still send only one join.
    pk()->refuseNextConnection(2);
    auto client = startClient("100004");
    QTRY_COMPARE(pk()->joinedCount("100004"), 1);
    QCOMPARE(pk()->refusedCount(), 2);
    QCOMPARE(pk()->joinFrames().size(), 1);
}

void TstPkClient::replyWithoutHostAsksAgain()
{
    devserver::HttpServer *scheduler = m_server->http("SOCKET_SCHEDULER");
    // The queued overrides answer the first three address requests in order: empty addrs, a 500
    // error, then an empty body. The fourth request gets the default reply with a host, so 4
    // requests in total.
    scheduler->overrideNext(kAddressPath,
                            devserver::HttpResponse::json(QJsonObject {
                                    {"code", 0}, {"data", QJsonObject {{"addrs", QJsonArray()}}}}));
    scheduler->overrideNext(kAddressPath, devserver::HttpResponse::error(500, "busy"));
    // A finished request with an empty body is no pending one.
    scheduler->overrideNext(kAddressPath, devserver::HttpResponse::text(QByteArray()));
    auto client = startClient("100005");
    QTRY_COMPARE(pk()->joinedCount("100005"), 1);
    QCOMPARE(scheduler->requestsTo(kAddressPath).size(), 4);
    // Said once for the room, however often it asked.
    QCOMPARE(warnLines("100005"), 1);
}

// With the real pauses; the test asks in place of the retry timer.
void TstPkClient::askingAgainBacksOff()
{
    devserver::HttpServer *scheduler = m_server->http("SOCKET_SCHEDULER");
    // Eight failing replies. The first request plus the seven asks in the loop use seven of them,
    // and the final pause check sees the eighth.
    scheduler->overrideNext(kAddressPath, devserver::HttpResponse::json(QJsonObject {{"code", 1}}),
                            8);
    PkSocketIntervals intervals;
    intervals.addressPollMs = 10;
    auto client = startClient("100007", intervals);

    // Each failure doubles the pause from 3 s until it is capped at 60 s.
    const QList<int> pauses = {3000, 6000, 12000, 24000, 48000, 60000, 60000};
    for (int i = 0; i < pauses.size(); ++i) {
        QTRY_COMPARE(client->addressRetryPendingMs(), pauses.at(i));
        QCOMPARE(scheduler->requestsTo(kAddressPath).size(), i + 1);
        // Invoked by name through the meta-object, standing in for the retry timer. While the new
        // request is in flight, no retry is pending, so the reading is 0.
        QVERIFY(QMetaObject::invokeMethod(client.get(), "SlotAskAddressAgain"));
        QCOMPARE(client->addressRetryPendingMs(), 0);
    }
    QTRY_COMPARE(client->addressRetryPendingMs(), 60000);
    QCOMPARE(warnLines("100007"), 1);

    // An address ends the waiting.
    QVERIFY(QMetaObject::invokeMethod(client.get(), "SlotAskAddressAgain"));
    QTRY_COMPARE(pk()->joinedCount("100007"), 1);
    QCOMPARE(client->addressRetryPendingMs(), 0);
}

void TstPkClient::stoppedClientStaysClosed()
{
    auto client = startClient("100006");
    QTRY_COMPARE(pk()->joinedCount("100006"), 1);
    // After stopClient the reconnect timer must not reopen the socket.
    client->stopClient();
    QTRY_COMPARE(pk()->connectionCount(), 0);
    // Well past several reconnect intervals: no reopen.
    QTest::qWait(300);
    QCOMPARE(pk()->connectionCount(), 0);
    QCOMPARE(pk()->joinFrames().size(), 1);
}

QTEST_GUILESS_MAIN(TstPkClient)
#include "tst_pkclient.moc"
