// scripts/run as a newcomer starts it: a devserver on free ports, the program
// against exactly those ports, and a clean end on every signal that ends a
// run (kill, Ctrl-C to the whole process group, a closed terminal, the
// program's own kill), with nothing it started left behind; its refusal to
// start beside a running copy; and --no-build, which skips the set-up and the
// build. The runs use --no-build: a test never rebuilds the tree it runs from.
//
// The runs take place in a process namespace of their own (unshare, as CI's
// root user can), so that the program's exit, which stops the companions by
// name, and its single-instance rule see only what this test started; the
// program runs under a name of its own, on a virtual display of its own.
#include "testkit.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <unistd.h>

namespace {

// The first window may wait for the build check and the web engine's start.
constexpr int kWindowMs = 120000;
// The whole end: the program's exit (companions get up to 3 s, then 3 s more
// after SIGKILL), the web engine's shutdown, the devserver.
constexpr int kEndMs = 60000;
constexpr int kShortMs = 30000;

const QString kVersionWindowTitle = QStringLiteral("检测新版本");

QString sourceDir()
{
    return QStringLiteral(TESSIVA_SOURCE_DIR);
}

QString buildDir()
{
    return QStringLiteral(TESSIVA_BUILD_DIR);
}

// Runs the command inside a new process namespace as its first process: it
// starts the rest of the command line (scripts/run) as a job of its own
// (its own process group, as a terminal's foreground job has), says
// "started", says "gone" as soon as the run has ended by itself, answers
// "plugins" lines with the number of CPU plug-ins running until a line says
// how to end the run (the end of its input: SIGTERM), ends it so, says
// "ended <status>" and lists every process still there ("left ...") before it
// ends, taking the namespace with it.
const char kSupervisor[] = R"sh(
set -m
"$@" &
run=$!
echo "started $run"
(
  while read -r stat 2>/dev/null < "/proc/$run/stat"; do
    case "${stat##*) }" in Z*) break ;; esac
    sleep 0.2
  done
  echo gone
) &
watch=$!
while IFS= read -r how && [ "$how" = plugins ]; do
  n=0
  for d in /proc/[0-9]*; do
    if read -r comm < "$d/comm" 2>/dev/null && [ "$comm" = plugin_kv ]; then n=$((n + 1)); fi
  done
  echo "plugins $n"
done
how=${how:-TERM}
program=""
for d in /proc/[0-9]*; do
  exe=$(readlink "$d/exe" 2>/dev/null) || continue
  if [ "${exe##*/}" = "$TESSIVA_PROGRAM_NAME" ]; then program=${d#/proc/}; fi
done
echo "program $program $(tr '\0' '\n' < "/proc/$program/environ" | grep '^TESSIVA_MAKER_WEB=')"
case "$how" in
  group-INT) kill -INT -- "-$run" ;;
  program-TERM) kill -TERM "$program" ;;
  *) kill "-$how" "$run" ;;
esac
status=0
wait "$run" || status=$?
wait "$watch"
echo "ended $status"
for d in /proc/[0-9]*; do
  p=${d#/proc/}
  if [ "$p" = "$$" ]; then continue; fi
  read -r stat < "$d/stat" 2>/dev/null || continue
  state=${stat##*) }
  state=${state%% *}
  if [ "$state" = Z ]; then continue; fi
  read -r comm < "$d/comm" 2>/dev/null || comm="?"
  echo "left $p $comm"
done
echo done
)sh";

bool canUseOwnNamespace()
{
    QProcess probe;
    probe.start(QStringLiteral("unshare"),
                {QStringLiteral("--pid"), QStringLiteral("--fork"), QStringLiteral("--mount-proc"),
                 QStringLiteral("true")});
    return probe.waitForFinished(kShortMs) && probe.exitStatus() == QProcess::NormalExit
            && probe.exitCode() == 0;
}

QString uniqueName(const QString &stem)
{
    return stem + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

} // namespace

class TstRunScript : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void endsCleanlyOnEverySignal_data();
    void endsCleanlyOnEverySignal();
    void refusesBesideARunningCopy_data();
    void refusesBesideARunningCopy();

private:
    bool windowShows(const QString &title) const;
    int windowCount(const QString &title) const;
    bool waitForWindow(const QString &title, int ms) const;
    // One xdotool command on this test's display.
    bool drive(const QList<const char *> &arguments) const;

    QProcess m_display;
    QString m_displayName;
};

void TstRunScript::initTestCase()
{
    if (!canUseOwnNamespace())
        QSKIP("needs a process namespace of its own (unshare --pid, as root): the program's "
              "exit stops its companions by name, which must not reach other processes");
    // A virtual display of this test's own: the first window is found by its
    // title, and no other test shows one there.
    m_display.setProcessChannelMode(QProcess::SeparateChannels);
    m_display.start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                     QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                     QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QVERIFY(m_display.waitForStarted(kShortMs));
    QByteArray number;
    while (!number.contains('\n') && m_display.waitForReadyRead(kShortMs))
        number += m_display.readAllStandardOutput();
    QVERIFY2(!number.trimmed().isEmpty(), "Xvfb named no display");
    m_displayName = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
}

void TstRunScript::cleanupTestCase()
{
    testkit::stopProcess(m_display);
}

bool TstRunScript::windowShows(const QString &title) const
{
    return windowCount(title) > 0;
}

int TstRunScript::windowCount(const QString &title) const
{
    QProcess search;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_displayName);
    search.setProcessEnvironment(env);
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--name"),
                  QStringLiteral("^%1$").arg(title)});
    if (!search.waitForFinished(kShortMs) || search.exitCode() != 0)
        return 0;
    return search.readAllStandardOutput().trimmed().split('\n').size();
}

bool TstRunScript::waitForWindow(const QString &title, int ms) const
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        if (windowShows(title))
            return true;
        QTest::qWait(250);
    }
    return false;
}

bool TstRunScript::drive(const QList<const char *> &arguments) const
{
    QProcess xdotool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_displayName);
    xdotool.setProcessEnvironment(env);
    QStringList list;
    for (const char *a : arguments)
        list << QString::fromUtf8(a);
    xdotool.start(QStringLiteral("xdotool"), list);
    return xdotool.waitForFinished(kShortMs) && xdotool.exitCode() == 0;
}

void TstRunScript::endsCleanlyOnEverySignal_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<int>("status");
    QTest::newRow("kill: SIGTERM to the script") << QStringLiteral("TERM") << false << 143;
    QTest::newRow("kill, signed in, plug-in running") << QStringLiteral("TERM") << true << 143;
    QTest::newRow("Ctrl-C: SIGINT to its process group, signed in, plug-in running")
            << QStringLiteral("group-INT") << true << 130;
    QTest::newRow("terminal closed: SIGHUP to the script") << QStringLiteral("HUP") << false << 129;
    QTest::newRow("SIGTERM to the program itself") << QStringLiteral("program-TERM") << false << 0;
}

// scripts/run --no-build -- --ephemeral-ports in a fresh configuration
// folder, as CI's user, on what this suite's build folder holds: the version
// window shows, the program reads the devserver's free
// ports, and the signal ends the program through its exit ("main end"), the
// web engine, the devserver and the script, with no process left.
void TstRunScript::endsCleanlyOnEverySignal()
{
    QFETCH(QString, how);
    QFETCH(bool, signedIn);
    QFETCH(int, status);

    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString config = temp.path() + QStringLiteral("/config");
    const QString name = uniqueName(QStringLiteral("Tessiva-run-"));
    const QString copy = buildDir() + QStringLiteral("/bin/") + name;

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &key : env.keys()) {
        // A newcomer's terminal: none of the test settings.
        if (key.startsWith(QLatin1String("TESSIVA_"))
            || key.startsWith(QLatin1String("QTWEBENGINE_")) || key.startsWith(QLatin1String("QT_"))
            || key == QLatin1String("XDG_CONFIG_HOME"))
            env.remove(key);
    }
    env.insert(QStringLiteral("HOME"), temp.path() + QStringLiteral("/home"));
    env.insert(QStringLiteral("DISPLAY"), m_displayName);
    env.insert(QStringLiteral("TESSIVA_CONFIG_DIR"), config);
    env.insert(QStringLiteral("TESSIVA_BUILD_DIR"), buildDir());
    env.insert(QStringLiteral("TESSIVA_PROGRAM_NAME"), name);
    QVERIFY(QDir().mkpath(temp.path() + QStringLiteral("/home")));

    QProcess run;
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::SeparateChannels);
    run.start(QStringLiteral("unshare"),
              {QStringLiteral("--pid"), QStringLiteral("--fork"), QStringLiteral("--mount-proc"),
               QStringLiteral("--kill-child"), QStringLiteral("bash"), QStringLiteral("-c"),
               QString::fromLatin1(kSupervisor), QStringLiteral("supervisor"),
               sourceDir() + QStringLiteral("/scripts/run"), QStringLiteral("--no-build"),
               QStringLiteral("--"), QStringLiteral("--ephemeral-ports")});
    QVERIFY(run.waitForStarted(kShortMs));
    const auto cleanup = qScopeGuard([&run, &copy] {
        // A row that stops early ends the run as SIGTERM does (unshare
        // itself ignores SIGTERM).
        run.closeWriteChannel();
        run.waitForFinished(kEndMs);
        testkit::stopProcess(run);
        QFile::remove(copy);
    });

    // A run that ends without a window fails the row at once, with what the
    // script said.
    QElapsedTimer clock;
    clock.start();
    bool shown = false;
    QByteArray out;
    while (!shown && clock.elapsed() < kWindowMs && run.state() == QProcess::Running) {
        out += run.readAllStandardOutput();
        if (out.contains("\ngone\n"))
            break;
        shown = windowShows(kVersionWindowTitle);
        if (!shown)
            QTest::qWait(250);
    }
    QByteArray err = run.readAllStandardError();
    QVERIFY2(shown, ("no window; scripts/run said:\n" + err.right(4000)).constData());

    if (signedIn) {
        // Sign in with the demo account, open the tools page and start the
        // CPU plug-in (the companion double), as a user would.
        QVERIFY(waitForWindow(QStringLiteral("Korvane直播助手"), kShortMs));
        QTest::qWait(2000); // shown and laid out
        QVERIFY(drive({"mousemove", "376", "226", "click", "1"}));
        QVERIFY(drive({"key", "ctrl+a"}));
        QVERIFY(drive({"type", "--delay", "20", "13800000000"}));
        QVERIFY(drive({"mousemove", "376", "280", "click", "1"}));
        QVERIFY(drive({"type", "--delay", "20", "demo1234"}));
        QVERIFY(drive({"mousemove", "349", "370", "click", "1"}));
        // The main window carries the login window's title too.
        QTRY_VERIFY2_WITH_TIMEOUT(windowCount(QStringLiteral("Korvane直播助手")) == 2,
                                  "no main window after the sign-in", kShortMs);
        const auto countPlugins = [&run]() {
            run.write("plugins\n");
            while (run.canReadLine() || run.waitForReadyRead(kShortMs)) {
                while (run.canReadLine()) {
                    const QByteArray line = run.readLine();
                    if (line.startsWith("plugins "))
                        return line.mid(8).trimmed().toInt();
                }
            }
            return -1;
        };
        int plugins = 0;
        for (int attempt = 0; attempt < 3 && plugins == 0; ++attempt) {
            QTest::qWait(1500);
            QVERIFY(drive({"mousemove", "103", "617", "click", "1"})); // 辅助工具
            QTest::qWait(1000);
            QVERIFY(drive({"mousemove", "328", "158", "click", "1"})); // 启动
            for (int poll = 0; poll < 20 && plugins == 0; ++poll) {
                QTest::qWait(250);
                plugins = countPlugins();
            }
        }
        QCOMPARE(plugins, 1);
    }

    run.write(how.toLatin1() + '\n');
    while (!out.contains("\ndone\n") && run.waitForReadyRead(kEndMs))
        out += run.readAllStandardOutput();
    err += run.readAllStandardError();
    QVERIFY2(out.contains("\ndone\n"), (out + err).constData());

    // The program ran against the devserver's free port, not a fixed one.
    const QRegularExpression programLine(
            QStringLiteral("program \\d+ TESSIVA_MAKER_WEB=(http://127\\.0\\.0\\.1:\\d+)"));
    const QRegularExpressionMatch used = programLine.match(QString::fromUtf8(out));
    QVERIFY2(used.hasMatch(), out.constData());
    QVERIFY(used.captured(1) != QLatin1String("http://127.0.0.1:18081"));
    QVERIFY2(err.contains("run: TESSIVA_MAKER_WEB='" + used.captured(1).toUtf8() + "'"),
             err.constData());

    // Everything it started ended: the script with the signal's status.
    QVERIFY2(out.contains("\nended " + QByteArray::number(status) + "\n"), (out + err).constData());
    QStringList left;
    for (const QByteArray &line : out.split('\n')) {
        if (line.startsWith("left "))
            left << QString::fromUtf8(line);
    }
    QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char('\n')) + "\n" + err));

    // The program left through its own exit, after saying why the sandbox
    // is off when it ran as root.
    const QByteArray info = testkit::readFile(config + QStringLiteral("/log/info.log"));
    QVERIFY2(info.contains("\tmain run\n"), info.constData());
    QVERIFY2(info.contains("\tmain end\r\n"), info.constData());
    const QByteArray warn = testkit::readFile(config + QStringLiteral("/log/warn.log"));
    QCOMPARE(warn.contains("sandbox"), ::geteuid() == 0);
    QVERIFY(!QFileInfo::exists(config + QStringLiteral("/devserver.env")));
    QVERIFY(run.waitForFinished(kShortMs));
}

void TstRunScript::refusesBesideARunningCopy_data()
{
    QTest::addColumn<bool>("copyRuns");
    QTest::addColumn<bool>("guest");
    QTest::addColumn<bool>("noBuild");
    QTest::newRow("a copy runs") << true << false << false;
    QTest::newRow("a guest copy runs, --guest") << true << true << false;
    QTest::newRow("no copy runs") << false << false << false;
    QTest::newRow("no copy runs, --no-build") << false << false << true;
}

// A copy of the program already running under this user (a process of that
// executable name: the copy here is a sleeping stand-in under a name of this
// run's own) makes scripts/run say so in one line and stop non-zero before it
// builds or starts anything; without one it goes on to the set-up and the
// build, or with --no-build past both to the program that is built.
void TstRunScript::refusesBesideARunningCopy()
{
    QFETCH(bool, copyRuns);
    QFETCH(bool, guest);
    QFETCH(bool, noBuild);

    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString name = uniqueName(QStringLiteral("Tessiva-copy-"));
    // A set-up and a build step that only note that they were reached.
    const QString fakeBin = temp.path() + QStringLiteral("/bin");
    const QString setupReached = temp.path() + QStringLiteral("/setup-reached");
    const QString buildReached = temp.path() + QStringLiteral("/build-reached");
    QVERIFY(QDir().mkpath(fakeBin));
    const auto fakeTool = [&fakeBin](const QString &tool, const QByteArray &script) {
        QFile file(fakeBin + QLatin1Char('/') + tool);
        return file.open(QIODevice::WriteOnly) && file.write(script) == script.size()
                && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                       | QFileDevice::ExeOwner);
    };
    QVERIFY(fakeTool(QStringLiteral("cmake"),
                     "#!/bin/sh\ntouch '" + buildReached.toUtf8() + "'\nexit 3\n"));
    QVERIFY(fakeTool(QStringLiteral("dpkg-query"),
                     "#!/bin/sh\ntouch '" + setupReached.toUtf8()
                             + "'\necho 'install ok installed'\n"));
    const QString copyPath = temp.path() + QLatin1Char('/') + name;
    QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), copyPath));
    QProcess copy;
    if (copyRuns) {
        copy.start(copyPath, {QStringLiteral("300")});
        QVERIFY(copy.waitForStarted(kShortMs));
    }
    const auto cleanup = qScopeGuard([&copy] { testkit::stopProcess(copy); });

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATH"),
               fakeBin + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    env.insert(QStringLiteral("TESSIVA_PROGRAM_NAME"), name);
    env.insert(QStringLiteral("TESSIVA_BUILD_DIR"), temp.path() + QStringLiteral("/build"));
    env.insert(QStringLiteral("TESSIVA_CONFIG_DIR"), temp.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("TESSIVA_GUEST_CONFIG_DIR"), temp.path() + QStringLiteral("/guest"));
    QProcess run;
    run.setProcessEnvironment(env);
    QStringList arguments;
    if (guest)
        arguments << QStringLiteral("--guest");
    if (noBuild)
        arguments << QStringLiteral("--no-build");
    run.start(sourceDir() + QStringLiteral("/scripts/run"), arguments);
    QVERIFY(run.waitForFinished(kShortMs));
    const QByteArray err = run.readAllStandardError();
    QVERIFY(run.exitCode() != 0);

    if (!copyRuns) {
        QVERIFY2(QFileInfo::exists(setupReached) == !noBuild, err.constData());
        QVERIFY2(QFileInfo::exists(buildReached) == !noBuild, err.constData());
        if (noBuild) {
            // Nothing is built in this build folder: it says so and stops.
            QCOMPARE(err,
                     "run: --no-build, and " + temp.path().toUtf8()
                             + "/build/bin/Tessiva is not built\n");
        }
        return;
    }
    QVERIFY2(!QFileInfo::exists(setupReached), err.constData());
    QVERIFY2(!QFileInfo::exists(buildReached), err.constData());
    QCOMPARE(err.count('\n'), 1);
    QVERIFY2(err.startsWith("run: " + name.toUtf8() + " already runs under this user (pid "
                            + QByteArray::number(copy.processId()) + ")"),
             err.constData());
    QCOMPARE(err.contains("scripts/run --guest"), !guest);
    // Nothing of the run was made, and the running copy goes on.
    QVERIFY(!QFileInfo::exists(temp.path() + QStringLiteral("/config")));
    QVERIFY(!QFileInfo::exists(temp.path() + QStringLiteral("/guest")));
    QCOMPARE(copy.state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(TstRunScript)
#include "tst_runscript.moc"
