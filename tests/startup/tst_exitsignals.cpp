// The program's signal rule: the first SIGTERM, SIGINT or SIGHUP takes the
// exit's own path; a signal after that ends the program at once, so that an
// exit that does not come back (a web engine that hangs in its teardown) is
// never left for SIGKILL alone.
//
// Each case runs in a child: this test program started again in one of the
// modes below, which puts ExitSignals where main does and then hangs at the
// point under test. The test signals only that child.
#include "startup.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// Names the child's mode: "exit" hangs in the exit that the first signal
// started, "stuck" hangs the event loop before any signal, "teardown" leaves
// the event loop as the exit button does and hangs after it.
const char kChildMode[] = "EXITSIGNALS_CHILD_MODE";

constexpr int kWaitMs = 30000;

void say(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

[[noreturn]] void hang()
{
    for (;;)
        ::pause();
}

int runChild(int argc, char *argv[], const QByteArray &mode)
{
    QCoreApplication app(argc, argv);
    {
        const tessiva::startup::ExitSignals exitSignals([] {
            say("exit begun");
            hang();
        });
        if (!exitSignals.isActive())
            return 2;
        if (mode == "stuck") {
            QTimer::singleShot(0, [] {
                say("stuck");
                hang();
            });
        } else if (mode == "teardown") {
            QTimer::singleShot(0, &app, &QCoreApplication::quit);
        } else {
            QTimer::singleShot(0, [] { say("running"); });
        }
        app.exec();
    }
    say("teardown");
    hang();
}

// Whether the signal still waits to be taken by the process: two equal
// signals sent before the first is taken would reach it as one.
bool isPending(qint64 pid, int signal)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    const quint64 bit = quint64(1) << (signal - 1);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("ShdPnd:") || line.startsWith("SigPnd:")) {
            if (line.mid(7).trimmed().toULongLong(nullptr, 16) & bit)
                return true;
        }
    }
    return false;
}

} // namespace

class TstExitSignals : public QObject
{
    Q_OBJECT
private slots:
    void laterSignalEndsAtOnce_data();
    void laterSignalEndsAtOnce();
    void otherExitSignalsWaitForTheHandler();
};

void TstExitSignals::laterSignalEndsAtOnce_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<QByteArray>("hangsAt");
    QTest::addColumn<int>("first"); // 0: the event loop was left without a signal
    QTest::addColumn<int>("second");

    QTest::newRow("exit hangs: SIGTERM, then SIGTERM")
            << QByteArray("exit") << QByteArray("exit begun") << int(SIGTERM) << int(SIGTERM);
    QTest::newRow("exit hangs: SIGINT (Ctrl-C), then SIGTERM (kill)")
            << QByteArray("exit") << QByteArray("exit begun") << int(SIGINT) << int(SIGTERM);
    QTest::newRow("exit hangs: SIGHUP, then SIGINT")
            << QByteArray("exit") << QByteArray("exit begun") << int(SIGHUP) << int(SIGINT);
    QTest::newRow("event loop hangs: SIGTERM, then SIGTERM")
            << QByteArray("stuck") << QByteArray("stuck") << int(SIGTERM) << int(SIGTERM);
    QTest::newRow("teardown hangs after the exit button: SIGTERM")
            << QByteArray("teardown") << QByteArray("teardown") << 0 << int(SIGTERM);
    QTest::newRow("teardown hangs after the exit button: SIGINT")
            << QByteArray("teardown") << QByteArray("teardown") << 0 << int(SIGINT);
}

// The child reaches the point where it hangs (after the first signal, which
// did not end it, when there is one); the next signal then ends it with that
// signal's default action.
void TstExitSignals::laterSignalEndsAtOnce()
{
    QFETCH(QByteArray, mode);
    QFETCH(QByteArray, hangsAt);
    QFETCH(int, first);
    QFETCH(int, second);

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildMode), QString::fromLatin1(mode));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForStarted(kWaitMs));
    const auto cleanup = qScopeGuard([&child] {
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished(kWaitMs);
        }
    });
    QByteArray out; // everything the child said so far
    const auto waitForLine = [&child, &out](const QByteArray &line) {
        while (!out.contains(line + '\n')
               && (child.bytesAvailable() > 0 || child.waitForReadyRead(kWaitMs)))
            out += child.readAllStandardOutput();
        return out.contains(line + '\n');
    };

    if (first != 0) {
        QVERIFY(waitForLine(mode == "stuck" ? QByteArray("stuck") : QByteArray("running")));
        QVERIFY(::kill(pid_t(child.processId()), first) == 0);
        QTRY_VERIFY_WITH_TIMEOUT(!isPending(child.processId(), first), kWaitMs);
    }
    QVERIFY2(waitForLine(hangsAt), "the child did not reach the point where it hangs");
    QCOMPARE(child.state(), QProcess::Running);

    QVERIFY(::kill(pid_t(child.processId()), second) == 0);
    QVERIFY2(child.waitForFinished(kWaitMs), "the signal did not end the hanging program");
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QCOMPARE(child.exitCode(), second); // the signal that ended it
}

// While the handler of one exit signal runs, the others wait: a SIGINT that
// came between the handler's check and its flag would otherwise count as a
// first signal too, and a later one would not end the program at once.
void TstExitSignals::otherExitSignalsWaitForTheHandler()
{
    const tessiva::startup::ExitSignals exitSignals([] {});
    QVERIFY(exitSignals.isActive());
    for (const int handled : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction installed = {};
        QVERIFY(::sigaction(handled, nullptr, &installed) == 0);
        for (const int other : {SIGTERM, SIGINT, SIGHUP}) {
            if (other != handled)
                QVERIFY2(::sigismember(&installed.sa_mask, other) == 1,
                         qPrintable(QStringLiteral("signal %1 is not held back while the handler "
                                                   "of signal %2 runs")
                                            .arg(other)
                                            .arg(handled)));
        }
    }
}

int main(int argc, char *argv[])
{
    const QByteArray mode = qgetenv(kChildMode);
    if (!mode.isEmpty())
        return runChild(argc, argv, mode);
    QCoreApplication app(argc, argv);
    TstExitSignals test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_exitsignals.moc"
