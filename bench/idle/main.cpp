// What the program costs while it waits: starts the program (a copy under a
// name of its own, so that no other running copy counts as its single
// instance) against the devserver in this process, lets it reach the login
// window, and reads its processor time from /proc over a span (60 s by
// default) in which nobody touches it. Then it signs in with the demo account
// as a user would (xdotool types and clicks in the login window), lets the
// main window settle, and reads it again over a span of the same length: the
// robot stopped, no voice room. Prints the share of one core for each, and
// how often the program's main thread was woken.
//
//   xvfb-run -a build/bin/bench_idle [--seconds N] [--program PATH]
#include "demodata.h"
#include "devserver.h"
#include "httpserver.h"
#include "makerservice.h"
#include "procstatus.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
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
// The main window fills its panels and loads its pages after the sign-in;
// this leaves them time to finish before the span starts.
constexpr int kSignedInSettleMs = 15000;
// The login window and the main window carry the same title.
const QString kWindowTitle = QStringLiteral("^Korvane直播助手$");
// Inside the login window: the centres of the account and password fields
// and of the sign-in button.
constexpr int kAccountX = 374, kAccountY = 226;
constexpr int kPasswordX = 374, kPasswordY = 280;
constexpr int kSignInX = 349, kSignInY = 370;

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
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// One xdotool command on this display; its output, or a null array when it
// failed.
QByteArray xdotool(const QStringList &arguments)
{
    QProcess run;
    run.start(QStringLiteral("xdotool"), arguments);
    if (!run.waitForFinished(10000) || run.exitStatus() != QProcess::NormalExit
        || run.exitCode() != 0)
        return QByteArray();
    const QByteArray out = run.readAllStandardOutput();
    return out.isNull() ? QByteArray("") : out;
}

// The visible windows of the program's title.
QStringList programWindows()
{
    const QByteArray out = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                    QStringLiteral("--name"), kWindowTitle});
    return QString::fromLatin1(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool clickIn(const QString &window, int x, int y)
{
    return !xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                     QString::number(x), QString::number(y), QStringLiteral("click"),
                     QStringLiteral("1")})
                    .isNull();
}

bool typeText(const QString &text)
{
    return !xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text})
                    .isNull();
}

// Signs in with the demo account in the login window (the one window shown)
// and waits until the main window shows in its place.
bool signIn(const QProcess &tessiva)
{
    const QStringList before = programWindows();
    if (before.size() != 1) {
        std::fprintf(stderr, "bench_idle: %d login windows shown, not 1\n", int(before.size()));
        return false;
    }
    const QString login = before.first();
    if (!clickIn(login, kAccountX, kAccountY)
        || xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")}).isNull()
        || !typeText(QString::fromLatin1(devserver::demo::kMobile))
        || !clickIn(login, kPasswordX, kPasswordY)
        || !typeText(QString::fromLatin1(devserver::demo::kPassword))
        || !clickIn(login, kSignInX, kSignInY)) {
        std::fprintf(stderr, "bench_idle: xdotool could not sign in\n");
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kStartTimeoutMs && tessiva.state() == QProcess::Running) {
        const QStringList now = programWindows();
        if (!now.isEmpty() && now != before)
            return true;
        waitMs(250);
    }
    std::fprintf(stderr, "bench_idle: no main window after the sign-in\n");
    return false;
}

struct Span
{
    double elapsed = 0; // s
    double own = 0; // s of processor time, the program
    double withHelpers = 0; // s, the program and its helper processes
    int helpers = 0;
    qint64 wakeUps = 0; // of the program's main thread
};

// How often the program's main thread has gone to sleep and been woken.
qint64 mainThreadSwitches(qint64 pid)
{
    const QString status = QStringLiteral("/proc/%1/status").arg(pid);
    return bench::statusKb(status, "voluntary_ctxt_switches")
            + bench::statusKb(status, "nonvoluntary_ctxt_switches");
}

// The program's processor time over a span of that many seconds in which
// nobody touches it.
Span measure(qint64 pid, int seconds)
{
    const double ticksPerSecond = double(sysconf(_SC_CLK_TCK));
    const qint64 before = familyTicks(pid);
    const qint64 ownBefore = cpuTicks(pid);
    const qint64 switchesBefore = mainThreadSwitches(pid);
    QElapsedTimer clock;
    clock.start();
    waitMs(seconds * 1000);
    Span span;
    span.withHelpers = double(familyTicks(pid) - before) / ticksPerSecond;
    span.own = double(cpuTicks(pid) - ownBefore) / ticksPerSecond;
    span.elapsed = clock.elapsed() / 1000.0;
    span.helpers = int(family(pid).size()) - 1;
    span.wakeUps = mainThreadSwitches(pid) - switchesBefore;
    return span;
}

void print(const char *where, const Span &span, const char *goal)
{
    std::printf("idle %s over %.0f s: the program %.2f%% of one core (%.2f s of processor "
                "time, its main thread woken %.1f times a second); with its %d helper "
                "process(es) %.2f%% (%.2f s); goal %s\n",
                where, span.elapsed, 100.0 * span.own / span.elapsed, span.own,
                double(span.wakeUps) / span.elapsed, span.helpers,
                100.0 * span.withHelpers / span.elapsed, span.withHelpers, goal);
    std::fflush(stdout);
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
    // Companion names of this run's own: the program's start and exit stop
    // processes of these names, and no other program's companions are named so.
    const QString runTag = QStringLiteral("-idlebench-%1").arg(QCoreApplication::applicationPid());
    env.insert(QStringLiteral("TESSIVA_COMPANION_PIPWICK"), QStringLiteral("Pipwick") + runTag);
    env.insert(QStringLiteral("TESSIVA_COMPANION_PLUGIN"), QStringLiteral("plugin_kv") + runTag);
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
    const Span login = measure(pid, seconds);
    bool alive = tessiva.state() == QProcess::Running;
    print("at the login window", login, "about 0%");

    bool signedIn = false;
    if (alive && signIn(tessiva)) {
        waitMs(kSignedInSettleMs);
        const Span main = measure(pid, seconds);
        alive = tessiva.state() == QProcess::Running;
        print("in the main window, signed in (robot stopped, no voice room)", main, "under 0.5%");
        signedIn = true;
    }
    if (!alive)
        std::printf("the program ended early\n");

    tessiva.terminate();
    if (!tessiva.waitForFinished(5000)) {
        tessiva.kill();
        tessiva.waitForFinished(5000);
    }
    return alive && signedIn ? 0 : 1;
}
