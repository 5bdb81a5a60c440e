/*
 * Tests SslEchoClient directly against a DevServer room socket over loopback websockets. init
 * builds a fresh server, QCmdDataManager intake and client for each test, and cleanup deletes
 * them. Both timer intervals are set to an hour, so keep-alives and sends happen only when a test
 * calls SlotTimeoutEvent or SlotSendTimerEvent. The static loginFrame and chatFrame builders are
 * compared byte for byte. The other tests cover the send queue and its bound, the reconnect flag
 * after failed opens and drops, the lines written to the info and error logs, and the library
 * singleton that closeSocket deletes.
 */
#include "devserver.h"
#include "filelogger.h"
#include "qcmddatamanager.h"
#include "roomsocketserver.h"
#include "sendqueuehook.h"
#include "sslechoclient.h"
#include "testkit.h"
#include "textcodec.h"

#include <QTcpServer>
#include <QtTest>

using brennick::QCmdDataManager;
using brennick::SslEchoClient;

namespace {

const QString kRoom = QStringLiteral("200002"); // not the demo room: no stream
const QString kUser = QStringLiteral("300001");
const QString kPlatformToken = QStringLiteral("plat-token-1234");
const QString kSocketToken = QStringLiteral("sock-token-5678");
// One hour in milliseconds, far longer than any test runs.
constexpr int kNoAutomaticTicks = 3600 * 1000;

// The log files hold local 8-bit (GBK) text.
bool logHas(const QString &file, const QString &text)
{
    // The text is converted to local 8-bit first; a search with UTF-8 bytes would miss any
    // non-ASCII text in the file.
    return testkit::readFile(file).contains(tessiva::toLocal8Bit(text));
}

int logCount(const QString &file, const QString &text)
{
    return testkit::readFile(file).count(tessiva::toLocal8Bit(text));
}

// The loss line logged by onDisconnected for room 200002; counting it shows each loss is logged
// once.
const QString kLossLine = QStringLiteral("\tfunction (SslEchoClient::onDisconnected)\tline 190\t"
                                         "200002 断开连接了，需要进行重连\n");
// The socket error line for room 200002, cut off before the error code, which depends on how the
// connection failed.
const QString kErrorLine = QStringLiteral("\tfunction (SslEchoClient::onSocketError)\tline 139\t"
                                          "服务器连接产生错误，200002, 错误码 ");

} // namespace

// The room socket client against the room socket stand-in, over real
// loopback websockets. Timer slots are called directly; the timers
// themselves are slowed down so that they never tick on their own.
class TstSslEchoClient : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void exactLoginFrame();
    void loginFrameNumbers_data();
    void loginFrameNumbers();
    void openingLineMasksTokens();
    void keepAliveOrderAndIgnoredAnswers();
    void chatFrame_data();
    void chatFrame();
    void queuedEntriesOnePerTickInOrder();
    void queueDropsTheOldestBeyondItsBound();
    void entriesWaitForTheConnection();
    void failedFirstOpenRaisesTheFlag_data();
    void failedFirstOpenRaisesTheFlag();
    void dropKeepsQueueAndReconnectDeliversOnce();
    void lossHandledTwiceIsHarmless();
    void closeDeletesTheLibraryClient();

private:
    QString errorLog() const { return m_config.logDir() + QStringLiteral("/error.log"); }
    void open(SslEchoClient &client, const QString &address = QString());
    void waitConnected(SslEchoClient &client, int logins);

    testkit::TestConfig m_config;
    devserver::DevServer *m_server = nullptr;
    devserver::RoomSocketServer *m_room = nullptr;
    QCmdDataManager *m_intake = nullptr;
    SslEchoClient *m_client = nullptr;
};

void TstSslEchoClient::initTestCase()
{
    QVERIFY(m_config.isValid());
    // Opened once for the whole run; every test appends to the same three files.
    brennick::FileLogger::openFiles(QFile::encodeName(m_config.logDir() + "/info.log"),
                                    QFile::encodeName(m_config.logDir() + "/warn.log"),
                                    QFile::encodeName(m_config.logDir() + "/error.log"));
}

void TstSslEchoClient::init()
{
    // Each test counts the lines it caused (the files are opened for appending).
    QVERIFY(QFile::resize(errorLog(), 0));
    m_server = new devserver::DevServer;
    QVERIFY(m_server->start());
    m_room = m_server->roomSocket();
    m_intake = new QCmdDataManager;
    m_client = new SslEchoClient(m_intake);
    // Both the keep-alive and the send interval are set to an hour, so neither timer fires during
    // a test.
    m_client->setIntervals(kNoAutomaticTicks, kNoAutomaticTicks);
}

void TstSslEchoClient::cleanup()
{
    brennick::setSendQueueObserver(nullptr);
    // The client goes first because it was built with m_intake; the server is deleted last.
    delete m_client;
    delete m_intake;
    delete m_server;
    m_client = nullptr;
}

void TstSslEchoClient::open(SslEchoClient &client, const QString &address)
{
    // An empty address means the room server's own address.
    client.setZBJRoomID(address.isEmpty() ? m_room->address() : address, kRoom, kUser,
                        kPlatformToken, kSocketToken);
}

void TstSslEchoClient::waitConnected(SslEchoClient &client, int logins)
{
    // logins is the total the server has seen, so after each reopen the caller passes one more
    // than before.
    QTRY_VERIFY(client.isConnected());
    QTRY_COMPARE(m_room->logins().size(), logins);
    QVERIFY(!client.getIsNeedReConnect());
}

void TstSslEchoClient::exactLoginFrame()
{
    open(*m_client);
    waitConnected(*m_client, 1);
    // Keys are sorted and indented. User and room go out as numbers, the tokens as strings, with
    // fixed appid 1010 and cmd 201.
    QCOMPARE(m_room->logins().first().text,
             QStringLiteral("{\n"
                            "    \"appid\": 1010,\n"
                            "    \"cmd\": 201,\n"
                            "    \"rodivodid\": 300001,\n"
                            "    \"roomid\": 200002,\n"
                            "    \"soctoken\": \"sock-token-5678\",\n"
                            "    \"token\": \"plat-token-1234\"\n"
                            "}\n"));
    QCOMPARE(m_room->logins().first().roomId, kRoom);
}

void TstSslEchoClient::loginFrameNumbers_data()
{
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("roomId");
    QTest::addColumn<int>("rodivodid");
    QTest::addColumn<int>("roomid");
    // A user or room id that does not parse as a 32-bit int becomes 0: "room-7", "" and
    // "4294967296" all give 0. "-12" and 2147483647 pass through unchanged.
    QTest::newRow("digits") << "300001"
                            << "100001" << 300001 << 100001;
    QTest::newRow("room id not a number") << "300001"
                                          << "room-7" << 300001 << 0;
    QTest::newRow("beyond 32 bits") << "4294967296"
                                    << "" << 0 << 0;
    QTest::newRow("negative") << "-12"
                              << "2147483647" << -12 << 2147483647;
}

void TstSslEchoClient::loginFrameNumbers()
{
    QFETCH(QString, userId);
    QFETCH(QString, roomId);
    QFETCH(int, rodivodid);
    QFETCH(int, roomid);
    const QJsonObject login
            = QJsonDocument::fromJson(SslEchoClient::loginFrame(userId, roomId, "s", "t")).object();
    QCOMPARE(login.value("rodivodid").toVariant(), QVariant(qlonglong(rodivodid)));
    QCOMPARE(login.value("roomid").toVariant(), QVariant(qlonglong(roomid)));
}

void TstSslEchoClient::openingLineMasksTokens()
{
    open(*m_client);
    const QByteArray log = testkit::readFile(m_config.logDir() + "/info.log");
    QVERIFY2(log.contains("\tfunction (SslEchoClient::setZBJRoomID)\tline 225\t"), log.constData());
    // Each token is cut to its first four characters plus "***": "plat-token-1234" is logged as
    // "plat***" and "sock-token-5678" as "sock***".
    QVERIFY2(log.contains("SslEchoClient::setZBJRoomID  socket_address = "
                          + m_room->address().toLatin1()
                          + ", szRoomID = 200002, user_rodivodId = 300001, "
                            "user_token = plat***, _socket_token = sock***\n"),
             log.constData());
    // Neither full token may appear anywhere in the info log.
    QVERIFY(!log.contains(kPlatformToken.toLatin1()));
    QVERIFY(!log.contains(kSocketToken.toLatin1()));
    waitConnected(*m_client, 1);
    QVERIFY(testkit::readFile(m_config.logDir() + "/info.log")
                    .contains("\tfunction (SslEchoClient::onConnected)\tline 119\t"
                              " 200002  WebSocket connected\n"));
}

void TstSslEchoClient::keepAliveOrderAndIgnoredAnswers()
{
    open(*m_client);
    waitConnected(*m_client, 1);
    // Each keep-alive tick sends "HEARTBEAT_REQUEST" and then "H", so two ticks give four frames
    // in that order.
    m_client->SlotTimeoutEvent();
    m_client->SlotTimeoutEvent();
    QTRY_COMPARE(m_room->keepAlives(),
                 (QStringList {"HEARTBEAT_REQUEST", "H", "HEARTBEAT_REQUEST", "H"}));

    // The answers "HEARTBEAT_RESPONSE" and "H" came back before these two,
    // which do reach the intake.
    m_room->pushText(QStringLiteral("h"));
    m_room->pushText(QStringLiteral("HEARTBEAT_REQUEST"));
    QTRY_COMPARE(m_intake->receivedCount(), quint64(2));
    // The wait and recount catch a late extra delivery that the try-compare alone would miss.
    QTest::qWait(50);
    QCOMPARE(m_intake->receivedCount(), quint64(2));
}

void TstSslEchoClient::chatFrame_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QString>("chatmsg");
    QTest::addColumn<int>("receiverid");
    QTest::addColumn<int>("issecrect");
    // Entries are text@#&target@#&flag. Empty parts are removed first, and exactly three must
    // remain: non-empty text, then two parts that parse as 32-bit ints. So "a@#&b@#&0@#&0" (four
    // parts), "@#&0@#&1" (two parts) and 2147483648 (too large) all yield no frame.
    QTest::newRow("public") << "hello@#&0@#&0" << true << "hello" << 0 << 0;
    QTest::newRow("private") << "谢谢小鱼儿的玫瑰@#&600001@#&1" << true << "谢谢小鱼儿的玫瑰"
                             << 600001 << 1;
    QTest::newRow("empty parts dropped") << "hello@#&@#&0@#&1" << true << "hello" << 0 << 1;
    QTest::newRow("empty text") << "@#&0@#&1" << false << "" << 0 << 0;
    QTest::newRow("separator in the text") << "a@#&b@#&0@#&0" << false << "" << 0 << 0;
    QTest::newRow("target not a number") << "hi@#&abc@#&0" << false << "" << 0 << 0;
    QTest::newRow("target beyond 32 bits") << "hi@#&2147483648@#&0" << false << "" << 0 << 0;
    QTest::newRow("flag not a number") << "hi@#&0@#&x" << false << "" << 0 << 0;
    QTest::newRow("two parts") << "hi@#&0" << false << "" << 0 << 0;
}

void TstSslEchoClient::chatFrame()
{
    QFETCH(QString, entry);
    QFETCH(bool, sent);
    QFETCH(QString, chatmsg);
    QFETCH(int, receiverid);
    QFETCH(int, issecrect);

    // seq is passed in so the frame can be compared exactly; cmd 501 and v 20171111 are fixed.
    const QByteArray frame = SslEchoClient::chatFrame(entry, 1765500000);
    // A rejected entry yields an empty frame, which the caller does not send.
    QCOMPARE(!frame.isEmpty(), sent);
    if (!sent)
        return;
    const QByteArray expected = "{\n    \"chatmsg\": \"" + chatmsg.toUtf8()
            + "\",\n    \"cmd\": 501,\n    \"issecrect\": " + QByteArray::number(issecrect)
            + ",\n    \"receiverid\": " + QByteArray::number(receiverid)
            + ",\n    \"seq\": 1765500000,\n    \"v\": 20171111\n}\n";
    QCOMPARE(frame, expected);
}

void TstSslEchoClient::queuedEntriesOnePerTickInOrder()
{
    open(*m_client);
    waitConnected(*m_client, 1);
    m_client->addSendData(QStringLiteral("first@#&0@#&0"));
    m_client->addSendData(QStringLiteral("bad@#&x@#&0"));
    m_client->addSendData(QStringLiteral("second@#&600001@#&1"));
    m_client->addSendData(QStringLiteral("third@#&0@#&0"));

    // Each tick takes one entry, so the queue shrinks to 3, 2, 1 and 0. The second tick takes
    // "bad", whose target is not a number, so it adds no message.
    const QList<int> afterTick = {1, 1, 2, 3};
    for (int tick = 0; tick < afterTick.size(); ++tick) {
        m_client->SlotSendTimerEvent();
        QCOMPARE(m_client->queuedCount(), 3 - tick);
        QTRY_COMPARE(m_room->chatMessages().size(), afterTick.at(tick));
    }
    QStringList texts;
    for (const auto &chat : m_room->chatMessages())
        texts << chat.frame.value("chatmsg").toString();
    QCOMPARE(texts, (QStringList {"first", "second", "third"}));
    const QJsonObject second = m_room->chatMessages().at(1).frame;
    QCOMPARE(second.value("receiverid").toInt(), 600001);
    QCOMPARE(second.value("issecrect").toInt(), 1);
    // The queued send stamps seq with the current seconds since the epoch.
    QVERIFY(qAbs(second.value("seq").toVariant().toLongLong() - QDateTime::currentSecsSinceEpoch())
            < 5);

    // An empty queue leaves the tick idle; clearing drops what waits.
    m_client->SlotSendTimerEvent();
    m_client->addSendData(QStringLiteral("never@#&0@#&0"));
    m_client->clearSendData();
    m_client->SlotSendTimerEvent();
    QTest::qWait(50);
    QCOMPARE(m_room->chatMessages().size(), 3);
}

void TstSslEchoClient::queueDropsTheOldestBeyondItsBound()
{
    // The static copy's observer sees every entry come in, every entry the
    // bound pushes out and every entry a send tick takes, in order.
    QStringList events;
    // Marks each event "+" for queued, "-" for dropped and ">" for taken, followed by the entry's
    // text part.
    brennick::setSendQueueObserver([&events](brennick::SendQueueEvent event, const QString &entry) {
        const QString mark = event == brennick::SendQueueEvent::Queued
                ? QStringLiteral("+")
                : event == brennick::SendQueueEvent::Dropped ? QStringLiteral("-")
                                                              : QStringLiteral(">");
        events << mark + entry.section(QStringLiteral("@#&"), 0, 0);
    });
    open(*m_client);
    waitConnected(*m_client, 1);
    const int extra = 5;
    QStringList expected;
    // Each add beyond the bound pushes out the oldest: adding n followed by the bound drops n0.
    // After the five extra adds the queue holds n5 onward and is exactly at the bound.
    for (int i = 0; i < SslEchoClient::kMaxQueuedEntries + extra; ++i) {
        m_client->addSendData(QStringLiteral("n%1@#&0@#&0").arg(i));
        expected << QStringLiteral("+n%1").arg(i);
        if (i >= SslEchoClient::kMaxQueuedEntries)
            expected << QStringLiteral("-n%1").arg(i - SslEchoClient::kMaxQueuedEntries);
    }
    QCOMPARE(m_client->queuedCount(), SslEchoClient::kMaxQueuedEntries);
    QCOMPARE(events, expected);

    // Sending and clearing are no drops by the bound; without an observer
    // nothing is reported.
    m_client->SlotSendTimerEvent();
    // The tick takes the oldest survivor, n5.
    expected << QStringLiteral(">n%1").arg(extra);
    m_client->clearSendData();
    brennick::setSendQueueObserver(nullptr);
    // Queued with no observer set, so the event list stays unchanged; no tick runs, so only n5
    // reaches the room.
    m_client->addSendData(QStringLiteral("unseen@#&0@#&0"));
    QCOMPARE(events, expected);
    QTRY_COMPARE(m_room->chatMessages().size(), 1);
    QCOMPARE(m_room->chatMessages().first().frame.value("chatmsg").toString(),
             QStringLiteral("n%1").arg(extra));
}

void TstSslEchoClient::entriesWaitForTheConnection()
{
    // Queued before the first opening, with timers at their real pace: the
    // send tick does not run until the login went out.
    m_client->setIntervals(kNoAutomaticTicks, 20);
    m_client->addSendData(QStringLiteral("early@#&0@#&0"));
    QTest::qWait(60);
    // Three send intervals have passed, yet the entry stays queued because no connection exists
    // yet.
    QCOMPARE(m_client->queuedCount(), 1);
    open(*m_client);
    QTRY_COMPARE(m_room->chatMessages().size(), 1);
    // The first frame the server received is the login, ahead of the chat.
    QCOMPARE(m_room->received().first().text, m_room->logins().first().text);
    QCOMPARE(m_room->chatMessages().first().frame.value("chatmsg").toString(),
             QStringLiteral("early"));
}

void TstSslEchoClient::failedFirstOpenRaisesTheFlag_data()
{
    QTest::addColumn<bool>("refusedByServer");
    QTest::newRow("handshake refused") << true;
    QTest::newRow("nothing listening") << false;
}

void TstSslEchoClient::failedFirstOpenRaisesTheFlag()
{
    QFETCH(bool, refusedByServer);
    QString address;
    if (refusedByServer) {
        m_room->refuseNextConnection();
    } else {
        // The probe only picks a free port; it is destroyed at the end of this block, so nothing
        // listens at the address.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        address = QStringLiteral("127.0.0.1:%1").arg(probe.serverPort());
    }
    // Queued before the failed open; it must survive both the failure and the later successful
    // open.
    m_client->addSendData(QStringLiteral("kept@#&0@#&0"));
    open(*m_client, address);
    QTRY_VERIFY(m_client->getIsNeedReConnect());
    QVERIFY(!m_client->isConnected());
    // Only the refusing server counts a refused handshake; a port with nothing listening never
    // reaches it.
    QCOMPARE(m_room->refusedCount(), refusedByServer ? 1 : 0);
    QVERIFY(logHas(errorLog(), kErrorLine));
    // Nothing was connected, so nothing was lost.
    QCOMPARE(logCount(errorLog(), kLossLine), 0);

    // The program opens again; this one works.
    open(*m_client);
    waitConnected(*m_client, 1);
    // Still 1 because no send tick ran; the failure kept the entry.
    QCOMPARE(m_client->queuedCount(), 1);
}

void TstSslEchoClient::dropKeepsQueueAndReconnectDeliversOnce()
{
    open(*m_client);
    waitConnected(*m_client, 1);

    // Each round queues one entry, drops the connection and checks that the error and loss lines
    // each grow by one. It then reopens, expects round plus one logins on a single connection, and
    // delivers the kept entry with one tick.
    for (int round = 1; round <= 3; ++round) {
        m_client->addSendData(QStringLiteral("during loss %1@#&0@#&0").arg(round));
        m_room->dropConnections();
        QTRY_VERIFY(m_client->getIsNeedReConnect());
        QVERIFY(!m_client->isConnected());
        QCOMPARE(m_client->queuedCount(), 1);
        // A drop by the server is a socket error and a loss: both lines,
        // each once.
        QTRY_COMPARE(logCount(errorLog(), kErrorLine), round);
        QCOMPARE(logCount(errorLog(), kLossLine), round);

        open(*m_client);
        waitConnected(*m_client, round + 1);
        QCOMPARE(m_room->connections().size(), 1);

        // Each text pushed now enters the intake exactly once.
        const quint64 before = m_intake->receivedCount();
        // Both texts must arrive exactly once, not once for each connection made so far.
        m_room->pushText(QStringLiteral("{\"cmd\":501,\"round\":%1,\"n\":1}").arg(round));
        m_room->pushText(QStringLiteral("{\"cmd\":501,\"round\":%1,\"n\":2}").arg(round));
        QTRY_COMPARE(m_intake->receivedCount(), before + 2);
        QTest::qWait(50);
        QCOMPARE(m_intake->receivedCount(), before + 2);

        m_client->SlotSendTimerEvent();
        QTRY_COMPARE(m_room->chatMessages().size(), round);
        QCOMPARE(m_room->chatMessages().last().frame.value("chatmsg").toString(),
                 QStringLiteral("during loss %1").arg(round));
    }
}

void TstSslEchoClient::lossHandledTwiceIsHarmless()
{
    open(*m_client);
    waitConnected(*m_client, 1);
    m_client->addSendData(QStringLiteral("kept@#&0@#&0"));

    // Calling the slot twice logs the loss once and leaves the flag up.
    m_client->onDisconnected();
    m_client->onDisconnected();
    QVERIFY(m_client->getIsNeedReConnect());
    QVERIFY(!m_client->isConnected());
    m_room->dropConnections(); // the server notices late; nothing changes
    QTest::qWait(50);
    QVERIFY(m_client->getIsNeedReConnect());
    QCOMPARE(logCount(errorLog(), kLossLine), 1);
    QCOMPARE(m_client->queuedCount(), 1);

    open(*m_client);
    waitConnected(*m_client, 2);
    // After the reopen, a single pushed text enters the intake once.
    m_room->pushText(QStringLiteral("{\"cmd\":333}"));
    QTRY_COMPARE(m_intake->receivedCount(), quint64(1));
    QTest::qWait(50);
    QCOMPARE(m_intake->receivedCount(), quint64(1));
}

void TstSslEchoClient::closeDeletesTheLibraryClient()
{
    // getInstance hands back one shared client; the second call, even with nullptr, returns the
    // same object. The QPointer shows when that object is deleted.
    QPointer<SslEchoClient> client = SslEchoClient::getInstance(m_intake);
    QCOMPARE(SslEchoClient::getInstance(nullptr), client.data());
    client->setIntervals(kNoAutomaticTicks, kNoAutomaticTicks);
    open(*client);
    waitConnected(*client, 1);
    client->addSendData(QStringLiteral("lost@#&0@#&0"));

    // closeSocket lowers the flag at once, but the deletion is only seen after events have run,
    // hence the try-verify on isNull.
    client->closeSocket();
    QVERIFY(!client->getIsNeedReConnect());
    QTRY_VERIFY(client.isNull());
    QTRY_COMPARE(m_room->connections().size(), 0);

    // The next getInstance builds a new client, with an empty queue and the flag down, so the
    // "lost" entry is gone.
    SslEchoClient *fresh = SslEchoClient::getInstance(m_intake);
    QVERIFY(fresh);
    QCOMPARE(fresh->queuedCount(), 0);
    QVERIFY(!fresh->getIsNeedReConnect());
    // Deleted here because cleanup deletes only m_client.
    delete fresh;
}

QTEST_GUILESS_MAIN(TstSslEchoClient)
#include "tst_sslechoclient.moc"
