/*
 * Exercises the network-delay pipeline. A Pinger runs one ping for a host, and parsePingDelay
 * turns the text output into whole milliseconds. QNetWrokThread's timer slot starts a ping and
 * emits sigNetWorkTimes with the parsed delay, but only while pinging is enabled. FakePinger
 * replaces the process so each test decides when a ping finishes and with what text, and
 * TestConfig overrides supply the ping host. A second group checks writePicture and
 * isSafeFileName: picture bytes under a safe name are written, other bytes or names are refused,
 * and an existing file keeps its content.
 */
#include "picturefile.h"
#include "process.h"
#include "qnetwrokthread.h"
#include "settings.h"
#include "testkit.h"
#include "textcodec.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

namespace {

// A ping runner that answers with prepared output when the test says so.
class FakePinger : public tessiva::process::Pinger
{
public:
    // Every host passed to an accepted start, in order; tests count it to learn how many pings
    // were launched.
    QStringList hosts;
    bool running = false;

    // Refuses a second start while one is pending, as realPingOfLoopback checks the real Pinger
    // does, so the indicator's one-ping-at-a-time rule shows up in hosts.
    bool start(const QString &host) override
    {
        if (running)
            return false;
        hosts << host;
        running = true;
        return true;
    }
    bool isRunning() const override { return running; }
    // Clears running before emitting, so a slot reacting to finished can start another ping
    // without being refused.
    void answer(const QString &output)
    {
        running = false;
        emit finished(output);
    }
};

} // namespace

// The network-delay indicator, the ping and its output parser of the process
// layer, the ping host setting and the shared picture writer.
class TstNetDelay : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void pingArguments();
    void pingHostSetting_data();
    void pingHostSetting();
    void offRunsNoPing();
    void reportsWhileOn();
    void oneRunningPingAtATime();
    void realPingOfLoopback();
    void pictureWriter_data();
    void pictureWriter();
    void pictureWriterKeepsExistingFiles();
};

void TstNetDelay::parse_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("ms");
    // The value returned when output holds no delay to report; rows compare against it rather than
    // a literal.
    const int nothing = tessiva::process::kPingNothingToReport;
    // A timeout reads as 9999, whether it is the Chinese request-timed-out line or iputils output
    // with 0 received.
    QTest::newRow("timed out") << QStringLiteral(
            "正在 Ping 1.2.3.4 具有 32 字节的数据:\r\n请求超时。\r\n")
                               << 9999;
    QTest::newRow("35 ms") << QStringLiteral("来自 1.2.3.4 的回复: 字节=32 时间=35ms TTL=55") << 35;
    // 时间<1ms has no '=' value, so it reports nothing, whereas the iputils time=0.128 ms rounds to
    // 0.
    QTest::newRow("under a millisecond")
            << QStringLiteral("来自 127.0.0.1 的回复: 字节=32 时间<1ms TTL=128") << nothing;
    // A value without the ms suffix still parses, and an unparsable value gives 0 rather than
    // nothing.
    QTest::newRow("no ms") << QStringLiteral("时间=12") << 12;
    QTest::newRow("not a number") << QStringLiteral("时间=abcms") << 0;
    QTest::newRow("empty") << QString() << nothing;
    // Only the 时间= and time= labels are read; a reply in another language reports nothing.
    QTest::newRow("other language")
            << QStringLiteral("Réponse de 1.2.3.4 : temps=35 ms") << nothing;
    QTest::newRow("iputils reply")
            << QStringLiteral("PING 127.0.0.1 (127.0.0.1) 56(84) bytes of data.\n"
                              "64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.128 ms\n\n"
                              "--- 127.0.0.1 ping statistics ---\n"
                              "1 packets transmitted, 1 received, 0% packet loss, time 0ms\n")
            << 0;
    // Fractional delays round to the nearest millisecond: 42.6 becomes 43.
    QTest::newRow("iputils 42.6 ms")
            << QStringLiteral("64 bytes from x: icmp_seq=1 ttl=52 time=42.6 ms") << 43;
    QTest::newRow("iputils no reply")
            << QStringLiteral("PING 10.255.255.1 (10.255.255.1) 56(84) bytes of data.\n\n"
                              "--- 10.255.255.1 ping statistics ---\n"
                              "1 packets transmitted, 0 received, 100% packet loss, time 0ms\n")
            << 9999;
    // A value above the timeout is capped, so 123456 reads as 9999.
    QTest::newRow("beyond the timeout value") << QStringLiteral("time=123456 ms") << 9999;
    // Bounded before it is rounded: no value overflows the conversion.
    QTest::newRow("negative") << QStringLiteral("time=-3 ms") << 0;
    // Negative values clamp to 0, even when they lie beyond the int range or are -1e300 or -inf.
    QTest::newRow("negative beyond int") << QStringLiteral("time=-3000000000 ms") << 0;
    QTest::newRow("huge negative") << QStringLiteral("time=-1e300 ms") << 0;
    QTest::newRow("huge") << QStringLiteral("时间=1e300ms") << 9999;
    // 1e300 and inf clamp to 9999, while nan gives 0 like other unparsable values.
    QTest::newRow("infinite") << QStringLiteral("time=inf ms") << 9999;
    QTest::newRow("minus infinite") << QStringLiteral("time=-inf ms") << 0;
    QTest::newRow("not a number") << QStringLiteral("time=nan ms") << 0;
}

void TstNetDelay::parse()
{
    QFETCH(QString, output);
    QFETCH(int, ms);
    // Checks the pure parser with no process involved.
    QCOMPARE(tessiva::process::parsePingDelay(output), ms);
}

void TstNetDelay::pingArguments()
{
    // The indicator's ping uses numeric output, one packet and a one-second reply wait, with the
    // host as the last argument.
    QCOMPARE(tessiva::process::pingArguments(QStringLiteral("example.test")),
             QStringList({"-n", "-c", "1", "-W", "1", "example.test"}));
}

void TstNetDelay::pingHostSetting_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("host");
    // An unset setting falls back to loopback; names and IPv6 addresses pass through unchanged.
    QTest::newRow("unset") << QString() << "127.0.0.1";
    QTest::newRow("name") << "www.example.test"
                          << "www.example.test";
    QTest::newRow("IPv6") << "::1"
                          << "::1";
    // A value that starts with '-' or holds a space is not used; pingHost returns loopback
    // instead, so such a value is never handed to ping.
    QTest::newRow("an option") << "-f"
                               << "127.0.0.1";
    QTest::newRow("two words") << "a b"
                               << "127.0.0.1";
}

void TstNetDelay::pingHostSetting()
{
    QFETCH(QString, value);
    QFETCH(QString, host);
    testkit::TestConfig config;
    // The "unset" row sets no override, so the default is what is compared.
    if (!value.isEmpty())
        config.setOverride(QStringLiteral("PING_HOST"), value);
    QCOMPARE(tessiva::Settings::pingHost(), host);
}

void TstNetDelay::offRunsNoPing()
{
    // The measurement timer runs from construction at kMeasureIntervalMs, even while pinging is
    // still off.
    QNetWrokThread indicator;
    auto *fake = new FakePinger;
    indicator.setPinger(fake);
    QVERIFY(indicator.measurementTimer()->isActive());
    QCOMPARE(indicator.measurementTimer()->interval(), QNetWrokThread::kMeasureIntervalMs);
    QVERIFY(!indicator.isPingEnabled());
    // Calling the timer slot directly acts as one tick; with pinging off it starts no ping.
    indicator.SlotTimerEvent();
    QVERIFY(fake->hosts.isEmpty());

    // Switched off while a ping runs: its answer is not reported.
    QSignalSpy reported(&indicator, &QNetWrokThread::sigNetWorkTimes);
    indicator.setPingEnabled(true);
    indicator.SlotTimerEvent();
    // Disabling between the start and the answer must drop the pending result.
    indicator.setPingEnabled(false);
    fake->answer(QStringLiteral("time=5 ms"));
    QCOMPARE(reported.size(), 0);
}

void TstNetDelay::reportsWhileOn()
{
    testkit::TestConfig config;
    config.setOverride(QStringLiteral("PING_HOST"), QStringLiteral("ping.example.test"));
    QNetWrokThread indicator;
    auto *fake = new FakePinger;
    indicator.setPinger(fake);
    QSignalSpy reported(&indicator, &QNetWrokThread::sigNetWorkTimes);
    indicator.setPingEnabled(true);

    // Each tick is answered before the next. Only the 35 ms and the timeout outputs are reported;
    // the sub-millisecond and empty ones have nothing to report, so 4 pings give 2 signals.
    const QStringList outputs {QStringLiteral("时间=35ms"), QStringLiteral("请求超时。"),
                               QStringLiteral("时间<1ms"), QString()};
    for (const QString &out : outputs) {
        indicator.SlotTimerEvent();
        fake->answer(out);
    }
    // Every ping goes to the host from the PING_HOST override.
    QCOMPARE(fake->hosts.size(), 4);
    QCOMPARE(fake->hosts.count(QStringLiteral("ping.example.test")), 4);
    QCOMPARE(reported.size(), 2);
    QCOMPARE(reported.at(0).at(0).toInt(), 35);
    QCOMPARE(reported.at(1).at(0).toInt(), 9999);
}

void TstNetDelay::oneRunningPingAtATime()
{
    QNetWrokThread indicator;
    auto *fake = new FakePinger;
    indicator.setPinger(fake);
    indicator.setPingEnabled(true);
    indicator.SlotTimerEvent();
    // A second tick while the first ping is unanswered launches nothing.
    indicator.SlotTimerEvent();
    QCOMPARE(fake->hosts.size(), 1);
}

void TstNetDelay::realPingOfLoopback()
{
    // Needs a real ping executable on the path and is skipped without one.
    if (QStandardPaths::findExecutable(QStringLiteral("ping")).isEmpty())
        QSKIP("no ping command here (scripts/setup installs iputils-ping)");
    tessiva::process::Pinger pinger;
    QSignalSpy done(&pinger, &tessiva::process::Pinger::finished);
    QVERIFY(pinger.start(QStringLiteral("127.0.0.1")));
    QVERIFY(pinger.isRunning());
    // A second start while the first ping runs is refused.
    QVERIFY(!pinger.start(QStringLiteral("127.0.0.1")));
    // Allows kPingRunLimitMs plus 2000 ms: the Pinger must report finished by then, even if ping
    // itself never answers.
    QVERIFY(done.wait(tessiva::process::kPingRunLimitMs + 2000));
    QVERIFY(!pinger.isRunning());
    const QString output = done.at(0).at(0).toString();
    // Loopback answers, or the machine forbids ping; either way no hang.
    if (output.contains(QLatin1String("time=")))
        QVERIFY(tessiva::process::parsePingDelay(output) >= 0);
}

void TstNetDelay::pictureWriter_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("written");
    const QByteArray png("\x89PNG\r\n\x1a\nrest", 12);
    // The picture rows are written; an HTML error page and empty bytes are refused.
    QTest::newRow("png") << "a.png" << png << true;
    QTest::newRow("gif") << "7.gif" << QByteArray("GIF89a....") << true;
    QTest::newRow("jpeg") << "b.jpg" << QByteArray("\xff\xd8\xff\xe0....") << true;
    QTest::newRow("error page") << "c.png" << QByteArray("<html>404</html>") << false;
    QTest::newRow("empty") << "d.png" << QByteArray() << false;
    // An empty name, '.', '..' and a name with a backslash are refused even with picture bytes.
    QTest::newRow("no name") << "" << png << false;
    QTest::newRow("dot") << "." << png << false;
    QTest::newRow("dot dot") << ".." << png << false;
    QTest::newRow("backslash") << "x\\y.png" << png << false;
}

void TstNetDelay::pictureWriter()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, written);
    testkit::TestConfig config;
    const QString folder = config.path("cache/deeper/");
    QCOMPARE(tessiva::writePicture(folder + name, bytes), written);
    const QStringList files = QDir(folder).entryList(QDir::Files);
    // The folder afterwards holds exactly the written file, or nothing when the write is refused.
    QCOMPARE(files, written ? QStringList {name} : QStringList());
    if (written)
        QCOMPARE(testkit::readFile(folder + name), bytes);
    // isSafeFileName must agree with the four name rules spelled out here.
    QCOMPARE(tessiva::isSafeFileName(name),
             !name.isEmpty() && name != "." && name != ".." && !name.contains('\\'));
}

void TstNetDelay::pictureWriterKeepsExistingFiles()
{
    testkit::TestConfig config;
    const QString path = config.path("a.gif");
    QVERIFY(tessiva::writePicture(path, "GIF89a first"));
    // A second write to the same path reports success but leaves the first content in place.
    QVERIFY(tessiva::writePicture(path, "GIF89a second"));
    QCOMPARE(testkit::readFile(path), QByteArray("GIF89a first"));
    // pictureFileNameOf takes the last path segment of the URL as the file name.
    QCOMPARE(tessiva::pictureFileNameOf(QStringLiteral("http://h/p/q/7.gif")),
             QStringLiteral("7.gif"));
}

QTEST_GUILESS_MAIN(TstNetDelay)
#include "tst_netdelay.moc"
