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

// The socket-address reply slot is shared by every room that asks: a waiter
// takes its own room's reply, leaves another room's for one poll and then
// asks again.
class TstSocketAddressWait : public QObject
{
    Q_OBJECT
private slots:
    void roomOfReply_data();
    void roomOfReply();
    void steps_data();
    void steps();
    void newAskLeavesTheReplyOnceMore();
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
    // Texts seen under the flag at successive polls of a wait for room 7.
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<Step>>("steps");
    const QString own = replyFor(",\"roomId\":\"7\"");
    const QString other = replyFor(",\"roomId\":\"8\"");
    const QString third = replyFor(",\"roomId\":\"9\"");
    const QString unnamed = QStringLiteral("_error_result_");

    QTest::newRow("own") << QStringList {"", own} << QList<Step> {Step::Wait, Step::Take};
    QTest::newRow("names no room") << QStringList {unnamed} << QList<Step> {Step::Take};
    QTest::newRow("another room's stays")
            << QStringList {other, other} << QList<Step> {Step::Wait, Step::AskAgain};
    QTest::newRow("another room's, then own")
            << QStringList {other, own} << QList<Step> {Step::Wait, Step::Take};
    QTest::newRow("two other rooms' in turn")
            << QStringList {other, third, third}
            << QList<Step> {Step::Wait, Step::Wait, Step::AskAgain};
}

void TstSocketAddressWait::steps()
{
    QFETCH(QStringList, texts);
    QFETCH(QList<Step>, steps);
    tessiva::SocketAddressWait wait;
    QList<Step> taken;
    for (const QString &text : texts)
        taken << wait.step(text, QStringLiteral("7"));
    QCOMPARE(taken, steps);
}

void TstSocketAddressWait::newAskLeavesTheReplyOnceMore()
{
    // The reply seen before a new ask may be the answer to the ask of the
    // room it names, which has not polled yet.
    const QString other = replyFor(",\"roomId\":\"8\"");
    tessiva::SocketAddressWait wait;
    QCOMPARE(wait.step(other, QStringLiteral("7")), Step::Wait);
    wait.restart();
    QCOMPARE(wait.step(other, QStringLiteral("7")), Step::Wait);
    QCOMPARE(wait.step(other, QStringLiteral("7")), Step::AskAgain);
}

QTEST_GUILESS_MAIN(TstSocketAddressWait)
#include "tst_socketaddresswait.moc"
