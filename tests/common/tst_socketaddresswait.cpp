#include "socketaddresswait.h"

#include <QtTest>

using Step = tessiva::SocketAddressWait::Step;
Q_DECLARE_METATYPE(Step)

namespace {
QString replyFor(const QString &roomMember)
{
    return QStringLiteral("{\"code\":0,\"data\":{\"addrs\":[{\"host\":\"127.0.0.1:1\"}],"
                          "\"soctoken\":\"T\"%1}}")
            .arg(roomMember);
}
} // namespace

// The socket-address reply slot is shared by every caller that asks, and
// holds only the newest ask's reply with that ask's serial: a waiter takes the
// reply to its own ask, whatever it says; it never overtakes another's
// pending ask, leaves another's reply for one poll and then asks again, a few
// times at most in one round.
class TstSocketAddressWait : public QObject
{
    Q_OBJECT
private slots:
    void roomOfReply_data();
    void roomOfReply();
    void steps_data();
    void steps();
    void roundsAreCountedApart();
};

void TstSocketAddressWait::roomOfReply_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("room");
    QTest::newRow("text") << replyFor(",\"roomId\":\"100001\"") << "100001";
    QTest::newRow("number") << replyFor(",\"roomId\":100001") << "100001";
    QTest::newRow("none") << replyFor(QString()) << "";
    QTest::newRow("error mark") << "_error_result_"
                                << "";
    QTest::newRow("repeated key") << "{\"data\":{\"roomId\":\"1\",\"roomId\":\"2\"}}"
                                  << "";
}

void TstSocketAddressWait::roomOfReply()
{
    QFETCH(QString, reply);
    QFETCH(QString, room);
    QCOMPARE(tessiva::socketAddressRoom(reply), room);
}

void TstSocketAddressWait::steps_data()
{
    // What the flag holds at successive polls of one caller (the text and the
    // serial filed with it), the serials the library gives that caller's
    // asks (the first ask, then each ask again), and the caller's steps.
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<qint64>>("serials");
    QTest::addColumn<QList<qint64>>("asks");
    QTest::addColumn<QList<Step>>("steps");
    const QString own = replyFor(",\"roomId\":\"7\"");
    const QString other = replyFor(",\"roomId\":\"8\"");
    const QString third = replyFor(",\"roomId\":\"9\"");
    const QString failed
            = QStringLiteral("Error transferring - server replied: Internal Server Error");
    using Serials = QList<qint64>;
    using Steps = QList<Step>;

    QTest::newRow("own, pending then answered") << QStringList {"", own} << Serials {1, 1}
                                                << Serials {1} << Steps {Step::Wait, Step::Take};
    QTest::newRow("own error") << QStringList {"", failed} << Serials {1, 1} << Serials {1}
                               << Steps {Step::Wait, Step::Take};
    // A platform may answer a room's short number with its room id.
    QTest::newRow("own, naming another room")
            << QStringList {other} << Serials {1} << Serials {1} << Steps {Step::Take};
    QTest::newRow("another's error stays a poll")
            << QStringList {failed, failed, "", own} << Serials {2, 2, 3, 3} << Serials {1, 3}
            << Steps {Step::Wait, Step::AskAgain, Step::Wait, Step::Take};
    QTest::newRow("another's pending ask is not overtaken")
            << QStringList {"", "", other, other, ""} << Serials {2, 2, 2, 2, 3} << Serials {1, 3}
            << Steps {Step::Wait, Step::Wait, Step::Wait, Step::AskAgain, Step::Wait};
    QTest::newRow("another's own-room reply stays a poll")
            << QStringList {own, own} << Serials {2, 2} << Serials {1, 3}
            << Steps {Step::Wait, Step::AskAgain};
    QTest::newRow("two others' replies in turn")
            << QStringList {other, third, third} << Serials {2, 3, 3} << Serials {1, 4}
            << Steps {Step::Wait, Step::Wait, Step::AskAgain};
    QTest::newRow("overtaken at every ask")
            << QStringList {other, other, other, other, other, other, other, other}
            << Serials {2, 2, 4, 4, 6, 6, 8, 8} << Serials {1, 3, 5, 7}
            << Steps {Step::Wait, Step::AskAgain, Step::Wait, Step::AskAgain,
                      Step::Wait, Step::AskAgain, Step::Wait, Step::GiveUp};
}

void TstSocketAddressWait::steps()
{
    QFETCH(QStringList, texts);
    QFETCH(QList<qint64>, serials);
    QFETCH(QList<qint64>, asks);
    QFETCH(QList<Step>, steps);
    QCOMPARE(serials.size(), texts.size());
    tessiva::SocketAddressWait wait;
    wait.restart();
    wait.asked(asks.takeFirst());
    QList<Step> taken;
    for (int i = 0; i < texts.size(); ++i) {
        taken << wait.step(texts.at(i), serials.at(i));
        if (taken.last() == Step::AskAgain)
            wait.asked(asks.takeFirst());
    }
    QCOMPARE(taken, steps);
    QVERIFY(asks.isEmpty());
    QVERIFY(wait.asks() <= tessiva::SocketAddressWait::kMaxAsks);
}

void TstSocketAddressWait::roundsAreCountedApart()
{
    // A new round (a reconnect, a retry after a pause) may ask as often again.
    const QString other = replyFor(",\"roomId\":\"8\"");
    tessiva::SocketAddressWait wait;
    qint64 serial = 0;
    for (int round = 0; round < 2; ++round) {
        wait.restart();
        for (int ask = 1; ask <= tessiva::SocketAddressWait::kMaxAsks; ++ask) {
            wait.asked(++serial);
            ++serial; // another caller's, filed
            QCOMPARE(wait.step(other, serial), Step::Wait);
            QCOMPARE(wait.step(other, serial),
                     ask < tessiva::SocketAddressWait::kMaxAsks ? Step::AskAgain : Step::GiveUp);
        }
        QCOMPARE(wait.asks(), tessiva::SocketAddressWait::kMaxAsks);
    }
}

QTEST_GUILESS_MAIN(TstSocketAddressWait)
#include "tst_socketaddresswait.moc"
