/*
 * Tests the room socket path through the Brennick singleton against a DevServer whose address goes
 * into the environment. create() opens the facade's client to the room server with the demo user
 * and token. cleanup closes the client, waits for the server to see no connections, clears its
 * records and empties all eight command lists, so no test sees another test's traffic. The tests
 * check that calls without a client do nothing, that the demo stream fills every list, that a
 * second create keeps the client and its queue, the pace of chat sends, and that close discards
 * the queue.
 */
#include "brennick.h"
#include "demodata.h"
#include "devserver.h"
#include "roomsocketserver.h"
#include "sendqueuehook.h"
#include "sslechoclient.h"
#include "testkit.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QtTest>

// The robot's road through the facade: room socket exports, the demo room's
// stream into the eight lists, and chat back into the room at its real pace.
class TstRoomSocket : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void nothingWithoutAClient();
    void demoRoomFillsTheEightLists();
    void secondCreateReusesTheClient();
    void chatReachesTheRoomThreeSecondsApart();
    void closeForgetsTheClient();

private:
    // Only the default demo room streams; the other rooms used here carry no pushed data.
    void create(const QString &room = QString::fromLatin1(devserver::demo::kRoomId));
    static void drainAll();

    testkit::TestConfig m_config;
    devserver::DevServer m_server;
};

void TstRoomSocket::initTestCase()
{
    QVERIFY(m_config.isValid());
    QVERIFY(m_server.start());
    m_server.applyToEnvironment();
    QVERIFY(Brennick::getInstance());
}

void TstRoomSocket::cleanup()
{
    Brennick::getInstance()->closeSslEchoClient();
    QTRY_COMPARE(m_server.roomSocket()->connections().size(), 0);
    m_server.roomSocket()->clearRecords();
    drainAll();
}

void TstRoomSocket::create(const QString &room)
{
    Brennick::getInstance()->CreateSslEchoClient(
            m_server.roomSocket()->address(), room,
            QString::fromLatin1(devserver::demo::kPlatformUserId),
            QString::fromLatin1(devserver::demo::kPlatformToken), QStringLiteral("demo-soc-token"));
}

// Called only for the side effect: a getter hands back what has gathered and, as
// nothingWithoutAClient relies on, leaves its list empty afterwards.
void TstRoomSocket::drainAll()
{
    Brennick *b = Brennick::getInstance();
    b->getSocketCmdList_601();
    b->getSocketCmdList_201();
    b->getSocketCmdList_321();
    b->getSocketCmdList_332();
    b->getSocketCmdList_333();
    b->getSocketCmdList_300103();
    b->getSocketCmdList_501();
    b->getSocketCmdList_1901();
}

void TstRoomSocket::nothingWithoutAClient()
{
    Brennick *b = Brennick::getInstance();
    // With no client, the reconnect flag is false, and sending, clearing and closing are all
    // accepted without effect.
    QVERIFY(!b->getIsNeedReConnect());
    b->send_data_rodivod(QStringLiteral("dropped@#&0@#&0"));
    b->clear_stop_auto_speak();
    b->closeSslEchoClient();
    QVERIFY(b->getSocketCmdList_601().isEmpty());
    QVERIFY(b->getSocketCmdList_201().isEmpty());
    QVERIFY(b->getSocketCmdList_501().isEmpty());
    QVERIFY(b->getSocketCmdList_1901().isEmpty());

    // The entry queued without a client never reaches the room.
    create(QStringLiteral("200002"));
    QTRY_COMPARE(m_server.roomSocket()->logins().size(), 1);
    // 3500 ms is longer than one send interval, so an entry that had been kept would have reached
    // the room by now.
    QTest::qWait(3500);
    QVERIFY(m_server.roomSocket()->chatMessages().isEmpty());
}

void TstRoomSocket::demoRoomFillsTheEightLists()
{
    // A 10 ms demo interval lets all eight commands arrive quickly; the real interval is restored
    // once every list has data.
    m_server.roomSocket()->setDemoInterval(10);
    create();
    QTRY_COMPARE(
            m_server.roomSocket()->loggedInCount(QString::fromLatin1(devserver::demo::kRoomId)), 1);

    Brennick *b = Brennick::getInstance();
    QList<kv_rodivod::KV_Gift_Model> gifts;
    QList<kv_rodivod::KV_RoomIn_Model> entries;
    QList<kv_rodivod::KV_Sing_Model> songs;
    QMap<int, QList<QString>> texts;
    // Lists are added up over calls because each getter empties its list. The lambda returns true
    // only once gifts, entries, songs and all five text lists keyed by command number each hold at
    // least one item.
    auto poll = [&]() {
        gifts += b->getSocketCmdList_601();
        entries += b->getSocketCmdList_201();
        songs += b->getSocketCmdList_1901();
        texts[321] += b->getSocketCmdList_321();
        texts[332] += b->getSocketCmdList_332();
        texts[333] += b->getSocketCmdList_333();
        texts[300103] += b->getSocketCmdList_300103();
        texts[501] += b->getSocketCmdList_501();
        bool all = !gifts.isEmpty() && !entries.isEmpty() && !songs.isEmpty();
        for (const auto &list : qAsConst(texts))
            all = all && !list.isEmpty();
        return all;
    };
    QTRY_VERIFY_WITH_TIMEOUT(poll(), 30000);
    m_server.roomSocket()->setDemoInterval(devserver::RoomSocketServer::kDemoIntervalMs);

    // Nested and flat forms both come out whole.
    for (const auto &gift : qAsConst(gifts)) {
        QVERIFY(!gift.sendername.isEmpty());
        QVERIFY(!gift.giftname.isEmpty());
        QVERIFY(gift.pvalue.toInt() > 0);
        QCOMPARE(gift.receiverkgid, QString::fromLatin1(devserver::demo::kAnchorPlatformId));
        QCOMPARE(gift.roomid, QString::fromLatin1(devserver::demo::kRoomId));
    }
    for (const auto &entry : qAsConst(entries)) {
        QVERIFY(!entry.nickname.isEmpty());
        QVERIFY(entry.senderid.toInt() > 0);
        // The "%nick" placeholder must already be replaced in the welcome text.
        QVERIFY(!entry.wellcomes.contains(QStringLiteral("%nick")));
    }
    for (const auto &song : qAsConst(songs))
        QVERIFY(song.level.contains('s', Qt::CaseInsensitive));
    for (const QString &chat : texts.value(501))
        QCOMPARE(chat.split(QStringLiteral("@#&")).size(), 3);
}

void TstRoomSocket::secondCreateReusesTheClient()
{
    create(QStringLiteral("200002"));
    QTRY_COMPARE(m_server.roomSocket()->logins().size(), 1);
    // Queued while connected to room 200002; the next create moves the client to 200003 before any
    // send.
    Brennick::getInstance()->send_data_rodivod(QStringLiteral("queued@#&0@#&0"));
    create(QStringLiteral("200003"));
    QTRY_COMPARE(m_server.roomSocket()->logins().size(), 2);
    QCOMPARE(m_server.roomSocket()->logins().last().roomId, QStringLiteral("200003"));
    // A single connection means the old one was closed rather than left open beside the new one.
    QTRY_COMPARE(m_server.roomSocket()->connections().size(), 1);
    // The queue went along with the client.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.roomSocket()->chatMessages().size(), 1, 5000);
    // The entry queued for the old room is sent into the new room.
    QCOMPARE(m_server.roomSocket()->chatMessages().first().roomId, QStringLiteral("200003"));
}

// At real speed: the spacing itself is what is checked. It is measured where
// the client sends, when a send tick takes an entry: what the stand-in sees
// also carries the delivery delay of each frame, which a busy machine can
// stretch without end (the process may get no processor for a while between
// the send and the stand-in's read).
void TstRoomSocket::chatReachesTheRoomThreeSecondsApart()
{
    QElapsedTimer clock;
    clock.start();
    QList<qint64> takenAt; // ms on clock
    // Records the clock time of each Taken event; the other events are ignored.
    brennick::setSendQueueObserver(
            [&clock, &takenAt](brennick::SendQueueEvent event, const QString &) {
                if (event == brennick::SendQueueEvent::Taken)
                    takenAt << clock.elapsed();
            });
    // The observer captures locals by reference, so it must be removed on every exit, including a
    // failed check.
    const auto forget = qScopeGuard([] { brennick::setSendQueueObserver(nullptr); });
    Brennick *b = Brennick::getInstance();
    create(QStringLiteral("200002"));
    // All three are queued right after create, before the login has gone out; the sends wait for
    // the connection.
    for (const char *text : {"欢迎小鱼儿进入直播间", "谢谢北方的狼送的跑车", "关注主播不迷路"})
        b->send_data_rodivod(QString::fromUtf8(text) + QStringLiteral("@#&0@#&0"));

    QTRY_COMPARE_WITH_TIMEOUT(m_server.roomSocket()->chatMessages().size(), 3, 30000);
    const auto chat = m_server.roomSocket()->chatMessages();
    QCOMPARE(chat.at(0).frame.value("chatmsg").toString(), QStringLiteral("欢迎小鱼儿进入直播间"));
    QCOMPARE(chat.at(1).frame.value("chatmsg").toString(), QStringLiteral("谢谢北方的狼送的跑车"));
    QCOMPARE(chat.at(2).frame.value("chatmsg").toString(), QStringLiteral("关注主播不迷路"));
    // Never early: however late a tick came, the next entry leaves a whole
    // interval after it.
    QCOMPARE(takenAt.size(), 3);
    for (int i = 1; i < takenAt.size(); ++i) {
        const qint64 gap = takenAt.at(i) - takenAt.at(i - 1);
        // For example, with a 3000 ms interval, takes at 120, 3150 and 6150 ms give gaps of 3030
        // and 3000 and pass; a take at 6100 would fail.
        QVERIFY2(gap >= brennick::SslEchoClient::kSendIntervalMs,
                 qPrintable(QStringLiteral("gap %1 ms").arg(gap)));
    }
}

void TstRoomSocket::closeForgetsTheClient()
{
    Brennick *b = Brennick::getInstance();
    create(QStringLiteral("200002"));
    QTRY_COMPARE(m_server.roomSocket()->logins().size(), 1);
    m_server.roomSocket()->dropConnections();
    // A drop from the server side raises the reconnect flag.
    QTRY_VERIFY(b->getIsNeedReConnect());

    b->closeSslEchoClient();
    // Closing clears the flag at once.
    QVERIFY(!b->getIsNeedReConnect());
    // Queued after the close; it must not reach the room through the next client.
    b->send_data_rodivod(QStringLiteral("dropped@#&0@#&0"));

    create(QStringLiteral("200002"));
    QTRY_COMPARE(m_server.roomSocket()->logins().size(), 2);
    // The new client starts with the flag down.
    QVERIFY(!b->getIsNeedReConnect());
    QTest::qWait(3500);
    QVERIFY(m_server.roomSocket()->chatMessages().isEmpty());
}

QTEST_GUILESS_MAIN(TstRoomSocket)
#include "tst_roomsocket.moc"
