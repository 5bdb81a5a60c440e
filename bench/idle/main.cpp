// What the program costs while it waits: starts the program (a copy under a
// name of its own, so that no other running copy counts as its single
// instance) against the devserver in this process, lets it reach the login
// window, and reads its processor time from /proc over a span (60 s by
// default) in which nobody touches it. Prints the share of one core.
//
//   xvfb-run -a build/bin/bench_idle [--seconds N] [--program PATH]
#include "devserver.h"
#include "httpserver.h"
#include "makerservice.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr int kDefaultSeconds = 60;
// After the version check the login window opens at the next 500 ms poll;
// this leaves it time to settle before the span starts.
constexpr int kSettleMs = 5000;
constexpr int kStartTimeoutMs = 30000;

// The fields of /proc/<pid>/stat after the command name (which is in
// parentheses and may hold spaces); empty when the process is gone.
QList<QByteArray> statFields(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2).split(' ');
}

// utime + stime of a process in clock ticks (fields 14 and 15 of the line,
// the 12th and 13th after the name), -1 when it is gone.
qint64 cpuTicks(qint64 pid)
{
    const QList<QByteArray> fields = statFields(pid);
    if (fields.size() < 13)
        return -1;
    return fields.at(11).toLongLong() + fields.at(12).toLongLong();
}

qint64 parentOf(qint64 pid)
{
    const QList<QByteArray> fields = statFields(pid);
    return fields.size() > 1 ? fields.at(1).toLongLong() : -1;
}

// The process and all its descendants.
QList<qint64> family(qint64 root)
{
    QList<qint64> members {root};
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    bool grew = true;
    while (grew) {
        grew = false;
        for (const QString &entry : entries) {
            bool ok = false;
            const qint64 pid = entry.toLongLong(&ok);
            if (ok && !members.contains(pid) && members.contains(parentOf(pid))) {
                members << pid;
                grew = true;
            }
        }
    }
    return members;
}

qint64 familyTicks(qint64 root)
{
    qint64 sum = 0;
    for (qint64 pid : family(root))
        sum += qMax<qint64>(0, cpuTicks(pid));
    return sum;
}

void waitMs(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int seconds = kDefaultSeconds;
    QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/Tessiva");
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--seconds"))
            seconds = qMax(1, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--program"))
            program = args.at(++i);
    }

    QTemporaryDir work;
    if (!work.isValid())
        return 1;
    const QString copy = work.path() + QStringLiteral("/Tessiva-idlebench");
    if (!QFile::copy(program, copy)) {
        std::fprintf(stderr, "bench_idle: cannot copy %s\n", qPrintable(program));
        return 1;
    }
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir(work.path()).mkpath(QStringLiteral("config/log"));
    QDir(work.path()).mkpath(QStringLiteral("home"));

    devserver::DevServer server;
    QString error;
    if (!server.start(devserver::DevServer::Ports::Ephemeral, &error)) {
        std::fprintf(stderr, "bench_idle: devserver: %s\n", qPrintable(error));
        return 1;
    }
    server.applyToEnvironment();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TESSIVA_CONFIG_DIR"), work.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("TESSIVA_COMPANION_DIR"), work.path());
    env.insert(QStringLiteral("HOME"), work.path() + QStringLiteral("/home"));
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--disable-gpu"));
    QProcess tessiva;
    tessiva.setProcessEnvironment(env);
    tessiva.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tessiva.setStandardOutputFile(QProcess::nullDevice());
    tessiva.start(copy, QStringList());
    if (!tessiva.waitForStarted()) {
        std::fprintf(stderr, "bench_idle: the program did not start\n");
        return 1;
    }

    // The version check reaches the devserver, then the login window opens.
    const QString versionPath = QString::fromLatin1(devserver::MakerService::kRobotPath)
            + QStringLiteral("login/version");
    QElapsedTimer clock;
    clock.start();
    while (server.http(QStringLiteral("MAKER_WEB"))->requestsTo(versionPath).isEmpty()) {
        if (clock.elapsed() > kStartTimeoutMs || tessiva.state() != QProcess::Running) {
            std::fprintf(stderr, "bench_idle: the program never asked for its version\n");
            return 1;
        }
        waitMs(100);
    }
    waitMs(kSettleMs);

    const qint64 pid = tessiva.processId();
    const qint64 ticksPerSecond = sysconf(_SC_CLK_TCK);
    const qint64 before = familyTicks(pid);
    const qint64 ownBefore = cpuTicks(pid);
    QElapsedTimer span;
    span.start();
    waitMs(seconds * 1000);
    const qint64 after = familyTicks(pid);
    const qint64 ownAfter = cpuTicks(pid);
    const double elapsed = span.elapsed() / 1000.0;
    const bool alive = tessiva.state() == QProcess::Running;

    const double cpuSeconds = double(after - before) / double(ticksPerSecond);
    const double ownSeconds = double(ownAfter - ownBefore) / double(ticksPerSecond);
    std::printf("idle at the login window over %.0f s: the program %.2f%% of one core "
                "(%.2f s of processor time); with its %lld helper process(es) %.2f%% (%.2f s)%s\n",
                elapsed, 100.0 * ownSeconds / elapsed, ownSeconds,
                static_cast<long long>(family(pid).size() - 1), 100.0 * cpuSeconds / elapsed,
                cpuSeconds, alive ? "" : " -- the program ended early");

    tessiva.terminate();
    if (!tessiva.waitForFinished(5000)) {
        tessiva.kill();
        tessiva.waitForFinished(5000);
    }
    return alive ? 0 : 1;
}
