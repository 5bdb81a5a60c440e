// The demo room's stream on the room socket: the rate a busy evening asks for
// reaches the socket message for message, and tessiva-devserver takes the
// stream's interval and rate from its command line.
#include "demodata.h"
#include "devserver.h"
#include "roomsocketserver.h"
#include "testkit.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QWebSocket>
#include <QtTest>

namespace {

constexpr int kWaitMs = 20000;
constexpr int kNoAutomaticTicks = 3600 * 1000;

QString loginText()
{
    QJsonObject login {{QStringLiteral("cmd"), 201},
                       {QStringLiteral("appid"), devserver::RoomSocketServer::kLoginAppId},
                       {QStringLiteral("rodivodid"), 300001},
                       {QStringLiteral("roomid"), QString::fromLatin1(devserver::demo::kRoomId).toInt()},
                       {QStringLiteral("soctoken"), QStringLiteral("sock")},
                       {QStringLiteral("token"), QStringLiteral("token")}};
    return QString::fromUtf8(QJsonDocument(login).toJson(QJsonDocument::Compact));
}

// A client logged in to the demo room that keeps what it receives.
struct DemoClient
{
    QWebSocket socket;
    QStringList texts;

    bool open(const QString &address)
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived,
                         [this](const QString &text) { texts << text; });
        QSignalSpy connected(&socket, &QWebSocket::connected);
        socket.open(QUrl(QStringLiteral("ws://") + address));
        if (!connected.wait(kWaitMs))
            return false;
        socket.sendTextMessage(loginText());
        return true;
    }
};

} // namespace

class TstDemoStream : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void rateReachesTheSocket_data();
    void rateReachesTheSocket();
    void naturalStreamWithoutRate();
    void commandLine();

private:
    testkit::TestConfig m_config;
};

void TstDemoStream::initTestCase()
{
    QVERIFY(m_config.isValid());
}

void TstDemoStream::rateReachesTheSocket_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<QList<int>>("ticksMs");
    QTest::addColumn<QList<int>>("pushed");

    QTest::newRow("1000/s in 10 ms ticks") << 1000 << QList<int> {10, 10, 10} << QList<int> {10, 10, 10};
    QTest::newRow("late ticks catch up") << 1000 << QList<int> {10, 37, 3} << QList<int> {10, 37, 3};
    QTest::newRow("fractions carry over") << 30 << QList<int> {10, 10, 10, 10, 30}
                                          << QList<int> {0, 0, 0, 1, 1};
    QTest::newRow("several a millisecond") << 2500 << QList<int> {1, 1, 1, 1}
                                           << QList<int> {2, 3, 2, 3};
    QTest::newRow("a stall makes one second at most") << 1000 << QList<int> {5000, 10}
                                                      << QList<int> {1000, 10};
}

void TstDemoStream::rateReachesTheSocket()
{
    QFETCH(int, rate);
    QFETCH(QList<int>, ticksMs);
    QFETCH(QList<int>, pushed);

    devserver::DevServer server;
    QVERIFY(server.start());
    devserver::RoomSocketServer *room = server.roomSocket();
    room->setDemoInterval(kNoAutomaticTicks);
    room->setDemoRate(rate);
    DemoClient client;
    QVERIFY(client.open(room->address()));
    QTRY_COMPARE_WITH_TIMEOUT(room->loggedInCount(QString::fromLatin1(devserver::demo::kRoomId)),
                              1, kWaitMs);

    QList<int> made;
    int total = 0;
    for (int ms : ticksMs) {
        made << room->pushDemoTick(ms);
        total += made.last();
    }
    QCOMPARE(made, pushed);
    QTRY_COMPARE_WITH_TIMEOUT(client.texts.size(), total, kWaitMs);
    QCOMPARE(room->demoProduced(), quint64(total));

    // Each a distinct room message of the demo room.
    QSet<QString> ids;
    for (const QString &text : qAsConst(client.texts)) {
        const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
        QCOMPARE(message.value(QStringLiteral("roomid")).toInt(),
                 QString::fromLatin1(devserver::demo::kRoomId).toInt());
        ids.insert(message.value(QStringLiteral("msgid")).toString());
    }
    QCOMPARE(ids.size(), total);
}

void TstDemoStream::naturalStreamWithoutRate()
{
    devserver::DevServer server;
    QVERIFY(server.start());
    devserver::RoomSocketServer *room = server.roomSocket();
    QCOMPARE(room->demoInterval(), devserver::RoomSocketServer::kDemoIntervalMs);
    QCOMPARE(room->demoRate(), 0);
    room->setDemoRate(-5);
    QCOMPARE(room->demoRate(), 0);
    // One message a tick, a burst of 2 or 4 now and then (one tick in ten
    // each), whatever the time. Over 2000 ticks every kind shows, in about
    // those shares (each bound lies over eight standard deviations away).
    QMap<int, int> ticksOf; // messages of a tick -> ticks
    const quint64 before = room->demoProduced();
    quint64 total = 0;
    const QList<qint64> times = {0, 10, 100, 3600 * 1000};
    for (int i = 0; i < 2000; ++i) {
        const int made = room->pushDemoTick(times.at(i % times.size()));
        ++ticksOf[made];
        total += quint64(made);
    }
    QCOMPARE(ticksOf.keys(), QList<int>({1, 2, 4}));
    QVERIFY2(ticksOf.value(1) > 1400 && ticksOf.value(1) < 1800,
             qPrintable(QString::number(ticksOf.value(1))));
    for (int burst : {2, 4})
        QVERIFY2(ticksOf.value(burst) > 80 && ticksOf.value(burst) < 320,
                 qPrintable(QString::number(ticksOf.value(burst))));
    QCOMPARE(room->demoProduced() - before, total);
}

void TstDemoStream::commandLine()
{
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/tessiva-devserver");

    // A rate that is not a number is refused before anything listens.
    QProcess refused;
    refused.start(program, {QStringLiteral("--ephemeral-ports"), QStringLiteral("--demo-rate"),
                            QStringLiteral("many")});
    QVERIFY(refused.waitForFinished(kWaitMs));
    QCOMPARE(refused.exitCode(), 1);
    QVERIFY(refused.readAllStandardError().contains("--demo-rate takes a whole number"));

    // On free ports, with a rate: the stream named as set, and flowing to a
    // client of the demo room.
    QProcess devserver;
    devserver.start(program, {QStringLiteral("--ephemeral-ports"), QStringLiteral("--demo-rate"),
                              QStringLiteral("1000")});
    QVERIFY(devserver.waitForStarted(kWaitMs));
    QByteArray out;
    QVERIFY(QTest::qWaitFor(
            [&] {
                out += devserver.readAllStandardOutput();
                return out.contains("demo stream");
            },
            kWaitMs));
    QString address;
    for (const QByteArray &line : out.split('\n')) {
        if (line.startsWith("ROOM_SOCKET\t"))
            address = QString::fromLatin1(line.mid(12));
    }
    QVERIFY2(!address.isEmpty() && !address.endsWith(QLatin1String(":18093")), out.constData());
    QVERIFY2(out.contains("demo stream\t1000 messages a second, a tick every 10 ms"), out.constData());

    DemoClient client;
    QVERIFY(client.open(address));
    QTRY_VERIFY_WITH_TIMEOUT(client.texts.size() >= 100, kWaitMs);
    devserver.kill();
    devserver.waitForFinished();
}

QTEST_GUILESS_MAIN(TstDemoStream)
#include "tst_demostream.moc"
