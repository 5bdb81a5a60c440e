#include "devserver.h"
#include "pksocketserver.h"
#include "platform.h"
#include "testkit.h"
#include "vantrell.h"

#include <QtTest>

using devserver::PkGift;
using devserver::PkSocketServer;

// The PK service facade: one process-wide object, its groups and room counts,
// against the PK socket and scheduler stand-ins. Every test stops the PKs it
// created.
class TstVantrell : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void noRecordsBeforeAnyPk();
    void twoPksSharingARoom();
    void pkGivenAgainKeepsItsSharedRooms();
    void roomTwiceInOneGroup();
    void unknownPkStopsNothing();
    void giftSeenInBothRoomsCountsOnce();

private:
    PkSocketServer *pk() const { return m_server.pkSockets(); }
    // Waits until exactly these rooms have one connection each.
    bool openRoomsAre(const QStringList &rooms);

    testkit::TestConfig m_config;
    devserver::DevServer m_server;
};

void TstVantrell::initTestCase()
{
    QVERIFY(m_server.start());
    m_server.applyToEnvironment();
    m_server.platform()->setSocketHost(pk()->address());
}

void TstVantrell::cleanup()
{
    for (int id = 0; id < 10; ++id)
        Vantrell::getInstance()->stopRodIvodClient(id);
    QTRY_COMPARE(pk()->connectionCount(), 0);
    pk()->clearRecords();
}

bool TstVantrell::openRoomsAre(const QStringList &rooms)
{
    auto matches = [&] {
        if (pk()->joinedRooms() != rooms || pk()->connectionCount() != rooms.size())
            return false;
        for (const QString &room : rooms)
            if (pk()->joinedCount(room) != 1)
                return false;
        return true;
    };
    if (!QTest::qWaitFor(matches, 5000)) {
        qWarning() << "open rooms" << pk()->joinedRooms() << "connections"
                   << pk()->connectionCount();
        return false;
    }
    // And it stays so: nothing else opens or closes late.
    QTest::qWait(200);
    return matches();
}

void TstVantrell::noRecordsBeforeAnyPk()
{
    QVERIFY(Vantrell::getInstance());
    QCOMPARE(Vantrell::getInstance(), Vantrell::getInstance());
    QVERIFY(Vantrell::getInstance()->GetRodIvodCmdData().isEmpty());
}

void TstVantrell::twoPksSharingARoom()
{
    Vantrell *v = Vantrell::getInstance();
    v->createRodIvodClient(PkGroupMap {{1, {"201", "202"}}});
    v->createRodIvodClient(PkGroupMap {{2, {"202", "203"}}});
    QVERIFY(openRoomsAre({"201", "202", "203"}));

    v->stopRodIvodClient(2); // 202 is still in PK 1
    QVERIFY(openRoomsAre({"201", "202"}));

    // PK 1 was not forgotten by the second create: stopping it closes its rooms.
    v->stopRodIvodClient(1);
    QVERIFY(openRoomsAre({}));
    QCOMPARE(pk()->joinFrames().size(), 3);
}

void TstVantrell::pkGivenAgainKeepsItsSharedRooms()
{
    Vantrell *v = Vantrell::getInstance();
    v->createRodIvodClient(PkGroupMap {{1, {"211", "212"}}, {2, {"213"}}});
    QVERIFY(openRoomsAre({"211", "212", "213"}));

    // PK 1 again with other rooms: 211 goes, 212 stays on its connection, 214
    // comes; PK 2, not named, stays.
    v->createRodIvodClient(PkGroupMap {{1, {"212", "214"}}});
    QVERIFY(openRoomsAre({"212", "213", "214"}));
    QCOMPARE(pk()->joinFrames().size(), 4);

    v->stopRodIvodClient(1);
    QVERIFY(openRoomsAre({"213"}));
    v->stopRodIvodClient(2);
    QVERIFY(openRoomsAre({}));
}

void TstVantrell::roomTwiceInOneGroup()
{
    Vantrell *v = Vantrell::getInstance();
    v->createRodIvodClient(PkGroupMap {{3, {"221", "221"}}, {4, {"221"}}});
    QVERIFY(openRoomsAre({"221"}));
    v->stopRodIvodClient(3); // counted down twice; PK 4 still holds it
    QVERIFY(openRoomsAre({"221"}));
    v->stopRodIvodClient(4);
    QVERIFY(openRoomsAre({}));

    v->createRodIvodClient(PkGroupMap {{3, {"222", "222"}}});
    QVERIFY(openRoomsAre({"222"}));
    v->stopRodIvodClient(3);
    QVERIFY(openRoomsAre({}));
}

void TstVantrell::unknownPkStopsNothing()
{
    Vantrell *v = Vantrell::getInstance();
    v->createRodIvodClient(PkGroupMap {{5, {"231"}}});
    QVERIFY(openRoomsAre({"231"}));
    v->stopRodIvodClient(6);
    v->stopRodIvodClient(5);
    v->stopRodIvodClient(5);
    QVERIFY(openRoomsAre({}));
}

void TstVantrell::giftSeenInBothRoomsCountsOnce()
{
    Vantrell *v = Vantrell::getInstance();
    v->createRodIvodClient(PkGroupMap {{7, {"241", "242"}}});
    QVERIFY(openRoomsAre({"241", "242"}));

    PkGift gift;
    gift.msgId = "pk7";
    gift.offset = "1";
    gift.giftName = QStringLiteral("火箭");
    gift.image = "http://img/rocket.png";
    gift.senderName = QStringLiteral("观众");
    gift.pvalue = 500;
    QList<kv_rodivod::KV_PK_GiftModel> gifts;
    QCOMPARE(pk()->pushGift("241", gift), 1);
    QTRY_VERIFY(!(gifts += v->GetRodIvodCmdData()).isEmpty());
    // The copy the other room's socket brings is a repeat; a nested gift is not.
    QCOMPARE(pk()->pushGift("242", gift), 1);
    PkGift nested = gift;
    nested.offset = "2";
    nested.pvalue = 0;
    nested.price = 20;
    QCOMPARE(pk()->pushGift("242", nested, PkSocketServer::GiftForm::Nested), 1);
    QTRY_VERIFY((gifts += v->GetRodIvodCmdData()).size() >= 2);
    QTest::qWait(600); // one more parse: no late copy
    gifts += v->GetRodIvodCmdData();
    QCOMPARE(gifts.size(), 2);
    QCOMPARE(gifts.at(0).roomid, QStringLiteral("241"));
    QCOMPARE(gifts.at(0).pvalue, 500);
    QCOMPARE(gifts.at(1).roomid, QStringLiteral("242"));
    QCOMPARE(gifts.at(1).pvalue, 20);
    QCOMPARE(gifts.at(1).giftname, gift.giftName);
    QVERIFY(v->GetRodIvodCmdData().isEmpty());
}

QTEST_GUILESS_MAIN(TstVantrell)
#include "tst_vantrell.moc"
