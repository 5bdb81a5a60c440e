// scripts/run as a newcomer starts it: a devserver on free ports, the program
// against exactly those ports, and a clean end on every signal that ends a
// run (kill, Ctrl-C to the whole process group, a closed terminal, the
// program's own kill), with nothing it started left behind; a guest copy
// beside a first one, each with companions of its own; a bounded wait for a
// program that does not end; its refusal to start beside a running copy; and
// --no-build, which skips the set-up and the build. The runs use --no-build:
// a test never rebuilds the tree it runs from.
//
// The runs take place in a process namespace of their own (unshare, as CI's
// root user can), so that the program's exit, which stops the companions by
// name, and its single-instance rule see only what this test started; the
// program runs under a name of its own, on a virtual display of its own.
#include "testkit.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The first window may wait for the build check and the web engine's start.
constexpr int kWindowMs = 120000;
// The whole end: the program's exit (companions get up to 3 s, then 3 s more
// after SIGKILL), the web engine's shutdown, the devserver.
constexpr int kEndMs = 60000;
constexpr int kShortMs = 30000;

const QString kVersionWindowTitle = QStringLiteral("检测新版本");
const QString kLoginWindowTitle = QStringLiteral("Korvane直播助手");

QString sourceDir()
{
    return QStringLiteral(TESSIVA_SOURCE_DIR);
}

QString buildDir()
{
    return QStringLiteral(TESSIVA_BUILD_DIR);
}

// Appended to each supervisor below: every process still in the namespace
// but the supervisor itself and zombies, as "left PID NAME", then "done".
const char kListLeft[] = R"sh(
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

// Runs the command inside a new process namespace as its first process: it
// starts the rest of the command line (scripts/run) as a job of its own
// (its own process group, as a terminal's foreground job has), says
// "started", says "gone" as soon as the run has ended by itself, answers
// "plugins" lines with the number of CPU plug-ins running until a line says
// how to end the run (the end of its input: SIGTERM), ends it so, says
// whether the devserver answered until the program had ended, says "ended
// <status>" and lists every process still there ("left ...") before it ends,
// taking the namespace with it. Its standard error carries the run's alone
// (not its own job notices).
const char kSupervisor[] = R"sh(
exec 3>&2 2>/dev/null
set -m
"$@" 2>&3 3>&- &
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
web=$(tr '\0' '\n' < "/proc/$program/environ" | grep '^TESSIVA_MAKER_WEB=')
echo "program $program $web"
case "$how" in
  group-*) kill "-${how#group-}" -- "-$run" ;;
  program-TERM) kill -TERM "$program" ;;
  *) kill "-$how" "$run" ;;
esac
# The devserver answers for as long as the program runs (its exit still
# saves the settings there). The program may end between the look at it and
# the connect: a refused connect counts only when the program, the same
# process (its start time), still runs after it.
port=${web##*:}
# The program's stat fields from its state on, in `fields`; fails when it is
# gone (or was not found).
program_fields() {
  local stat
  [ -n "$program" ] && read -r stat 2>/dev/null < "/proc/$program/stat" || return 1
  read -r -a fields <<<"${stat##*) }"
}
program_fields
program_start=${fields[19]:-}
program_runs() {
  local fields
  program_fields && [ "${fields[0]}" != Z ] && [ "${fields[19]}" = "$program_start" ]
}
answered=yes
while program_runs; do
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    if program_runs; then answered=no; fi
    break
  fi
  sleep 0.05
done
echo "devserver answered while the program ran: $answered"
status=0
wait "$run" || status=$?
wait "$watch"
echo "ended $status"
)sh";

// Like kSupervisor, for a first run and a guest copy in one namespace (its
// arguments: the script, the folder of the companion doubles and a spare
// folder). The program names come from FIRST_NAME and GUEST_NAME. It
// answers one line to each command:
//   guest       starts the guest run: "guest started"
//   companions  starts, for each copy, a double under each companion name that
//               copy's environment gives it (the defaults when it gives none):
//               "companions <first pipwick> <first plug-in> <guest pipwick>
//               <guest plug-in>"
//   count N...  "count" and, for each name, how many processes run under it
//   end-guest   SIGTERM to the guest run: "guest ended <status>"
//   end-first   SIGTERM to the first run: "first ended <status>", then lists
//               every process still there ("left ...") and ends ("done")
const char kTwoCopiesSupervisor[] = R"sh(
set -m
run=$1
doubles=$2
spare=$3
TESSIVA_PROGRAM_NAME=$FIRST_NAME "$run" --no-build -- --ephemeral-ports &
first=$!
echo "started $first"
count_of() {
  n=0
  for d in /proc/[0-9]*; do
    read -r stat < "$d/stat" 2>/dev/null || continue
    state=${stat##*) }
    if [ "${state%% *}" = Z ]; then continue; fi
    exe=$(readlink "$d/exe" 2>/dev/null) || continue
    if [ "${exe##*/}" = "$1" ]; then n=$((n + 1)); fi
  done
  echo "$n"
}
companions_of() {
  for d in /proc/[0-9]*; do
    exe=$(readlink "$d/exe" 2>/dev/null) || continue
    [ "${exe##*/}" = "$1" ] || continue
    environment=$(tr '\0' '\n' < "$d/environ")
    pipwick=$(printf '%s\n' "$environment" | sed -n 's/^TESSIVA_COMPANION_PIPWICK=//p')
    plugin=$(printf '%s\n' "$environment" | sed -n 's/^TESSIVA_COMPANION_PLUGIN=//p')
    echo "${pipwick:-Pipwick} ${plugin:-plugin_kv}"
  done
}
while IFS= read -r command; do
  set -- $command
  case "$1" in
    guest)
      TESSIVA_PROGRAM_NAME=$GUEST_NAME "$run" --no-build --guest &
      guest=$!
      echo "guest started" ;;
    companions)
      names="$(companions_of "$FIRST_NAME") $(companions_of "$GUEST_NAME")"
      i=0
      for name in $names; do
        i=$((i + 1))
        mkdir -p "$spare/$i"
        cp "$doubles/Pipwick" "$spare/$i/$name"
        "$spare/$i/$name" &
      done
      echo "companions" $names ;;
    count)
      shift
      line=count
      for name in "$@"; do line="$line $(count_of "$name")"; done
      echo "$line" ;;
    end-guest)
      kill -TERM "$guest"
      status=0
      wait "$guest" || status=$?
      echo "guest ended $status" ;;
    end-first)
      kill -TERM "$first"
      status=0
      wait "$first" || status=$?
      echo "first ended $status"
      break ;;
  esac
done
)sh";

// Runs scripts/run (the rest of the command line) as a job of its own in a
// new process namespace, with stand-ins that say who they are in $STANDINS.
// Once the devserver stand-in has ended by itself and the script has
// collected it, another process (a sleep) takes its pid: the namespace's next
// pid is set to it. Then SIGTERM ends the run, and the supervisor says
// whether that other process still runs ("bystander runs"), "ended
// <status>", and lists what is left. Its standard error carries the run's
// alone.
const char kReuseSupervisor[] = R"sh(
exec 3>&2 2>/dev/null
set -m
"$@" 2>&3 3>&- &
run=$!
alive() {
  read -r stat 2>/dev/null < "/proc/$1/stat" || return 1
  case "${stat##*) }" in Z*) return 1 ;; esac
}
n=0
until [ -s "$STANDINS/program" ] && [ -s "$STANDINS/devserver" ]; do
  n=$((n + 1))
  if [ "$n" -gt 300 ]; then echo "no stand-ins"; exit 1; fi
  sleep 0.1
done
read -r devserver < "$STANDINS/devserver"
while [ -e "/proc/$devserver" ]; do sleep 0.1; done
echo $((devserver - 1)) 2>/dev/null > /proc/sys/kernel/ns_last_pid
sleep 600 &
bystander=$!
echo "bystander $bystander devserver $devserver"
kill -TERM "$run"
status=0
wait "$run" || status=$?
if alive "$bystander"; then echo "bystander runs"; fi
kill -KILL "$bystander"
wait "$bystander"
echo "ended $status"
)sh";

// Starts the supervisor script, followed by kListLeft, as the first process
// of a new process namespace, with the arguments as its "$@".
void startSupervisor(QProcess &run, const char *supervisor, const QStringList &arguments)
{
    run.setProcessChannelMode(QProcess::SeparateChannels);
    run.start(QStringLiteral("unshare"),
              QStringList {QStringLiteral("--pid"), QStringLiteral("--fork"),
                           QStringLiteral("--mount-proc"), QStringLiteral("--kill-child"),
                           QStringLiteral("bash"), QStringLiteral("-c"),
                           QString::fromLatin1(supervisor) + QLatin1String(kListLeft),
                           QStringLiteral("supervisor")}
                      + arguments);
}

bool canUseOwnNamespace()
{
    QProcess probe;
    probe.start(QStringLiteral("unshare"),
                {QStringLiteral("--pid"), QStringLiteral("--fork"), QStringLiteral("--mount-proc"),
                 QStringLiteral("true")});
    return probe.waitForFinished(kShortMs) && probe.exitStatus() == QProcess::NormalExit
            && probe.exitCode() == 0;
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
    void guestKeepsToItsOwnCompanions();
    void signalsOnlyWhatItStarted();
    void boundsTheWaitForTheProgram_data();
    void boundsTheWaitForTheProgram();
    void refusesBesideARunningCopy_data();
    void refusesBesideARunningCopy();

private:
    // Sends one command line to a supervisor and returns its answer line
    // (the first line that starts with `answer`); empty when none came.
    static QByteArray ask(QProcess &supervisor, const QByteArray &command, const QByteArray &answer,
                          QByteArray *said);

    bool windowShows(const QString &title) const;
    // A newcomer's terminal on the test's display, with none of the test
    // settings: home and configuration folder under `folder`, and this
    // suite's build folder for scripts/run --no-build.
    QProcessEnvironment newcomerEnvironment(const QString &folder) const;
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

QProcessEnvironment TstRunScript::newcomerEnvironment(const QString &folder) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &key : env.keys()) {
        if (key.startsWith(QLatin1String("TESSIVA_"))
            || key.startsWith(QLatin1String("QTWEBENGINE_")) || key.startsWith(QLatin1String("QT_"))
            || key == QLatin1String("XDG_CONFIG_HOME"))
            env.remove(key);
    }
    env.insert(QStringLiteral("HOME"), folder + QStringLiteral("/home"));
    env.insert(QStringLiteral("DISPLAY"), m_displayName);
    env.insert(QStringLiteral("TESSIVA_CONFIG_DIR"), folder + QStringLiteral("/config"));
    env.insert(QStringLiteral("TESSIVA_BUILD_DIR"), buildDir());
    return env;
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
    QTest::newRow("terminal closed: SIGHUP to its process group")
            << QStringLiteral("group-HUP") << false << 129;
    QTest::newRow("SIGTERM to the program itself") << QStringLiteral("program-TERM") << false << 0;
}

// scripts/run --no-build -- --ephemeral-ports in a fresh configuration
// folder, as CI's user, on what this suite's build folder holds: the version
// window shows, the program reads the devserver's free ports, and the
// signal ends the program through its exit ("main end"), the web engine, then
// the devserver (which answers until the program has ended) and the script,
// with no process left and no line but the script's own printed on the way.
void TstRunScript::endsCleanlyOnEverySignal()
{
    QFETCH(QString, how);
    QFETCH(bool, signedIn);
    QFETCH(int, status);

    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString config = temp.path() + QStringLiteral("/config");
    const QString name = testkit::uniqueProgramName(QStringLiteral("Tessiva-run"));
    const QString copy = buildDir() + QStringLiteral("/bin/") + name;

    QProcessEnvironment env = newcomerEnvironment(temp.path());
    env.insert(QStringLiteral("TESSIVA_PROGRAM_NAME"), name);
    QVERIFY(QDir().mkpath(temp.path() + QStringLiteral("/home")));

    QProcess run;
    run.setProcessEnvironment(env);
    startSupervisor(run, kSupervisor,
                    {sourceDir() + QStringLiteral("/scripts/run"), QStringLiteral("--no-build"),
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
        // The version window may have given way to the login window
        // between two looks.
        shown = windowShows(kVersionWindowTitle) || windowShows(kLoginWindowTitle);
        if (!shown)
            QTest::qWait(250);
    }
    QByteArray err = run.readAllStandardError();
    if (!shown) {
        // The whole output goes to the log; the failure message holds its end.
        qInfo().noquote() << "scripts/run said:\n" + QString::fromUtf8(err);
        QFAIL(("no window after " + QByteArray::number(clock.elapsed()) + " ms"
               + (out.contains("\ngone\n") ? ", scripts/run ended" : "")
               + "; scripts/run said at last:\n" + err.right(600))
                      .constData());
    }

    if (signedIn) {
        // Sign in with the demo account, open the tools page and start the
        // CPU plug-in (the companion double), as a user would.
        QVERIFY(waitForWindow(kLoginWindowTitle, kShortMs));
        QTest::qWait(2000); // shown and laid out
        QVERIFY(drive({"mousemove", "376", "226", "click", "1"}));
        QVERIFY(drive({"key", "ctrl+a"}));
        QVERIFY(drive({"type", "--delay", "20", "13800000000"}));
        QVERIFY(drive({"mousemove", "376", "280", "click", "1"}));
        QVERIFY(drive({"type", "--delay", "20", "demo1234"}));
        QVERIFY(drive({"mousemove", "349", "370", "click", "1"}));
        // The main window carries the login window's title too.
        QTRY_VERIFY2_WITH_TIMEOUT(windowCount(kLoginWindowTitle) == 2,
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
        // A click on 启动 while a start is still under way would stop it
        // again: each attempt waits as long as a start may take on a busy
        // machine before it clicks once more.
        int plugins = 0;
        for (int attempt = 0; attempt < 3 && plugins == 0; ++attempt) {
            QTest::qWait(1500);
            QVERIFY(drive({"mousemove", "103", "617", "click", "1"})); // 辅助工具
            QTest::qWait(1000);
            QVERIFY(drive({"mousemove", "328", "158", "click", "1"})); // 启动
            QDeadlineTimer started(kShortMs);
            while (plugins == 0 && !started.hasExpired()) {
                QTest::qWait(250);
                plugins = countPlugins();
            }
        }
        QCOMPARE(plugins, 1);
    }

    err += run.readAllStandardError();
    const int stopFrom = err.size();
    run.write(how.toLatin1() + '\n');
    while (!out.contains("\ndone\n") && run.waitForReadyRead(kEndMs))
        out += run.readAllStandardOutput();
    err += run.readAllStandardError();
    if (!out.contains("\ndone\n")) {
        qInfo().noquote() << "the supervisor said:\n" + QString::fromUtf8(out)
                        + "\nscripts/run said:\n" + QString::fromUtf8(err);
        QFAIL("the run did not end");
    }

    // The stop printed the script's own lines and nothing else.
    for (const QByteArray &line : err.mid(stopFrom).split('\n')) {
        QVERIFY2(line.isEmpty() || line.startsWith("run: "),
                 ("not a line of the script's: " + line + "\nall it said:\n" + err.mid(stopFrom))
                         .constData());
    }
    // The devserver outlived the program: only the script's stop ends it.
    QVERIFY2(out.contains("\ndevserver answered while the program ran: yes\n"), out.constData());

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

QByteArray TstRunScript::ask(QProcess &supervisor, const QByteArray &command,
                             const QByteArray &answer, QByteArray *said)
{
    supervisor.write(command + '\n');
    while (supervisor.canReadLine() || supervisor.waitForReadyRead(kEndMs)) {
        while (supervisor.canReadLine()) {
            const QByteArray line = supervisor.readLine();
            *said += line;
            if (line.startsWith(answer))
                return line.trimmed();
        }
    }
    return QByteArray();
}

// A first scripts/run and a guest copy beside it, in one namespace, with the
// companions of both running: the guest's exit stops its own companions and
// leaves the first copy's running, and the guest's companion files are there
// for it to start.
void TstRunScript::guestKeepsToItsOwnCompanions()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString first = testkit::uniqueProgramName(QStringLiteral("Tessiva-run"));
    const QString guest = testkit::uniqueProgramName(QStringLiteral("Tessiva-guest"));
    const QString spare = temp.path() + QStringLiteral("/companions");
    QVERIFY(QDir().mkpath(spare));
    QVERIFY(QDir().mkpath(temp.path() + QStringLiteral("/home")));

    QProcessEnvironment env = newcomerEnvironment(temp.path());
    env.insert(QStringLiteral("TESSIVA_GUEST_CONFIG_DIR"), temp.path() + QStringLiteral("/guest"));
    env.insert(QStringLiteral("FIRST_NAME"), first);
    env.insert(QStringLiteral("GUEST_NAME"), guest);

    QProcess run;
    run.setProcessEnvironment(env);
    startSupervisor(run, kTwoCopiesSupervisor,
                    {sourceDir() + QStringLiteral("/scripts/run"),
                     buildDir() + QStringLiteral("/bin"), spare});
    QVERIFY(run.waitForStarted(kShortMs));
    const auto cleanup = qScopeGuard([&run, &first, &guest] {
        testkit::stopProcess(run);
        QFile::remove(buildDir() + QStringLiteral("/bin/") + first);
        QFile::remove(buildDir() + QStringLiteral("/bin/") + guest);
    });
    const QString loginTitle = QStringLiteral("Korvane直播助手");
    QByteArray said;
    QByteArray err;
    const auto saidSoFar = [&run, &said, &err]() {
        err += run.readAllStandardError();
        return QString::fromUtf8(said + err).right(4000);
    };

    // Each copy up to its login window (the exit stops the companions from
    // there on).
    QVERIFY2(waitForWindow(loginTitle, kWindowMs), qPrintable(saidSoFar()));
    QVERIFY(!ask(run, "guest", "guest started", &said).isEmpty());
    QTRY_VERIFY2_WITH_TIMEOUT(windowCount(loginTitle) == 2, qPrintable(saidSoFar()), kWindowMs);

    const QByteArray companions = ask(run, "companions", "companions ", &said);
    const QList<QByteArray> names = companions.split(' ').mid(1);
    QCOMPARE(names.size(), 4);
    const QByteArray firstCount = "count " + names.mid(0, 2).join(' ');
    QByteArray running = "count";
    for (const QByteArray &companion : names)
        running += ' ' + QByteArray::number(names.count(companion));
    QByteArray counted;
    for (QDeadlineTimer deadline(kShortMs); counted != running && !deadline.hasExpired();
         QTest::qWait(100))
        counted = ask(run, "count " + names.join(' '), "count", &said);
    QCOMPARE(counted, running);

    // The guest leaves through its exit: the first copy's companions still
    // run, the guest's own have ended.
    QCOMPARE(ask(run, "end-guest", "guest ended", &said), QByteArray("guest ended 143"));
    QVERIFY2(ask(run, firstCount, "count", &said) == "count 1 1",
             "the guest's exit stopped the first copy's companions");
    QCOMPARE(ask(run, "count " + names.mid(2, 2).join(' '), "count", &said),
             QByteArray("count 0 0"));
    // The guest's companions had names of their own, and files under those
    // names next to the program to start from.
    QCOMPARE(names.mid(0, 2), QList<QByteArray>({"Pipwick", "plugin_kv"}));
    QCOMPARE(names.mid(2, 2), QList<QByteArray>({"Pipwick-guest", "plugin_kv-guest"}));
    for (const char *file : {"Pipwick-guest", "plugin_kv-guest"})
        QVERIFY2(QFileInfo(buildDir() + "/bin/" + file).isExecutable(), file);

    // And the first copy's exit stops its own; nothing is left.
    QCOMPARE(ask(run, "end-first", "first ended", &said), QByteArray("first ended 143"));
    said += run.readAllStandardOutput(); // what came with that answer
    while (!said.contains("\ndone\n") && run.waitForReadyRead(kEndMs))
        said += run.readAllStandardOutput();
    QStringList left;
    for (const QByteArray &line : said.split('\n')) {
        if (line.startsWith("left "))
            left << QString::fromUtf8(line);
    }
    QVERIFY2(said.contains("\ndone\n"), qPrintable(saidSoFar()));
    QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char('\n'))));
    for (const QString &config : {QStringLiteral("/config"), QStringLiteral("/guest")}) {
        const QByteArray info
                = testkit::readFile(temp.path() + config + QStringLiteral("/log/info.log"));
        QVERIFY2(info.contains("\tmain end\r\n"), qPrintable(config));
    }
}

// A devserver that ended early leaves a pid that another process can take:
// the script's stop leaves that process alone and says nothing of it.
void TstRunScript::signalsOnlyWhatItStarted()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString name = testkit::uniqueProgramName(QStringLiteral("Tessiva-reuse"));
    const QString bin = temp.path() + QStringLiteral("/build/bin");
    QVERIFY(QDir().mkpath(bin));
    QVERIFY(QDir().mkpath(temp.path() + QStringLiteral("/home")));
    QVERIFY(testkit::writeProgram(bin + QStringLiteral("/Tessiva"),
                                  "#!/bin/sh\necho $$ > \"$STANDINS/program\"\nexec sleep 600\n"));
    // It gives an address, closes its output and ends a moment later.
    QVERIFY(testkit::writeProgram(bin + QStringLiteral("/tessiva-devserver"),
                                  "#!/bin/sh\n"
                                  "echo \"export TESSIVA_MAKER_WEB='http://127.0.0.1:9'\"\n"
                                  "exec >&-\n"
                                  "sleep 1\n"
                                  "echo $$ > \"$STANDINS/devserver\"\n"));

    QProcessEnvironment env = newcomerEnvironment(temp.path());
    env.insert(QStringLiteral("TESSIVA_BUILD_DIR"), temp.path() + QStringLiteral("/build"));
    env.insert(QStringLiteral("TESSIVA_PROGRAM_NAME"), name);
    env.insert(QStringLiteral("STANDINS"), temp.path());
    QProcess run;
    run.setProcessEnvironment(env);
    startSupervisor(run, kReuseSupervisor,
                    {sourceDir() + QStringLiteral("/scripts/run"), QStringLiteral("--no-build")});
    QVERIFY(run.waitForStarted(kShortMs));
    const auto cleanup = qScopeGuard([&run] { testkit::stopProcess(run); });
    QVERIFY2(run.waitForFinished(kEndMs), "the run did not end");
    const QByteArray out = run.readAllStandardOutput();
    const QByteArray err = run.readAllStandardError();
    const QByteArray said = out + "\nscripts/run said:\n" + err;

    const QRegularExpression took(QStringLiteral("^bystander (\\d+) devserver (\\d+)$"),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch pids = took.match(QString::fromUtf8(out));
    QVERIFY2(pids.hasMatch(), said.constData());
    if (pids.captured(1) != pids.captured(2))
        QSKIP("the namespace's next pid cannot be set here (/proc/sys/kernel/ns_last_pid)");
    QVERIFY2(out.contains("\nbystander runs\n"), said.constData());
    QVERIFY2(out.contains("\nended 143\n"), said.constData());
    QVERIFY2(!out.contains("\nleft "), said.constData());
    for (const QByteArray &line : err.split('\n'))
        QVERIFY2(line.isEmpty() || line.startsWith("run: "), said.constData());
    QVERIFY2(!err.contains("still runs"), said.constData());
}

void TstRunScript::boundsTheWaitForTheProgram_data()
{
    QTest::addColumn<bool>("ignoresSigterm");
    QTest::addColumn<bool>("outputGone"); // what read the script's output has ended
    QTest::newRow("a program that ignores SIGTERM is killed") << true << false;
    QTest::newRow("a program that ends on SIGTERM is not") << false << false;
    QTest::newRow("the script's output is gone (a tee that Ctrl-C ended first)") << false << true;
}

// After its trap the script waits for the program a bounded time: a stand-in
// program that ignores SIGTERM is killed after the whole wait with SIGKILL,
// with one line saying so, together with the child it started, and the
// script ends with the signal's status; one that ends is only waited for
// until it has. Writing its lines to an output nobody reads any more does
// not cut its stop short. (A guest run of what is built, on a display it is
// told of: neither a devserver nor a display of its own; it gets SIGTERM if
// this test ends first.)
void TstRunScript::boundsTheWaitForTheProgram()
{
    QFETCH(bool, ignoresSigterm);
    QFETCH(bool, outputGone);

    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString name = testkit::uniqueProgramName(QStringLiteral("Tessiva-stuck"));
    const QString bin = temp.path() + QStringLiteral("/build/bin");
    QVERIFY(QDir().mkpath(bin));
    // The stand-in and its child ignore SIGTERM alike, or it ends its child
    // on SIGTERM and then itself.
    QVERIFY(testkit::writeProgram(
            bin + QStringLiteral("/Tessiva"),
            QByteArray("#!/bin/sh\n")
                    + (ignoresSigterm ? "trap '' TERM\n" : "trap 'kill $child; exit 143' TERM\n")
                    + "sleep 600 &\nchild=$!\n"
                      "echo \"stand-in $$ $child\" >&2\nwait\n"));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), temp.path());
    env.insert(QStringLiteral("DISPLAY"), m_displayName);
    env.insert(QStringLiteral("TESSIVA_PROGRAM_NAME"), name);
    env.insert(QStringLiteral("TESSIVA_BUILD_DIR"), temp.path() + QStringLiteral("/build"));
    env.insert(QStringLiteral("TESSIVA_CONFIG_DIR"), temp.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("TESSIVA_GUEST_CONFIG_DIR"), temp.path() + QStringLiteral("/guest"));
    // The script writes its standard error into a pipe that this test reads
    // and, to be a reader that has gone, closes.
    const QByteArray fifo = QFile::encodeName(temp.path() + QStringLiteral("/stderr"));
    QVERIFY(::mkfifo(fifo.constData(), 0600) == 0);
    int reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(reader >= 0);
    QByteArray err;
    const auto readErr = [&reader, &err] {
        char bytes[4096];
        ssize_t n = 0;
        while (reader >= 0 && (n = ::read(reader, bytes, sizeof bytes)) > 0)
            err.append(bytes, int(n));
    };
    QProcess run;
    run.setProcessEnvironment(env);
    run.setStandardErrorFile(QFile::decodeName(fifo));
    run.start(QStringLiteral("setpriv"),
              {QStringLiteral("--pdeathsig"), QStringLiteral("TERM"),
               sourceDir() + QStringLiteral("/scripts/run"), QStringLiteral("--no-build"),
               QStringLiteral("--guest")});
    QVERIFY(run.waitForStarted(kShortMs));
    qint64 standIn = 0;
    qint64 child = 0;
    const auto cleanup = qScopeGuard([&run, &standIn, &child, &reader] {
        if (reader >= 0)
            ::close(reader);
        if (run.state() != QProcess::NotRunning) {
            run.kill();
            run.waitForFinished(kShortMs);
        }
        for (const qint64 pid : {standIn, child}) {
            if (pid > 0 && testkit::processRuns(pid))
                ::kill(pid_t(pid), SIGKILL);
        }
    });

    const QRegularExpression started(QStringLiteral("stand-in (\\d+) (\\d+)\n"));
    for (QDeadlineTimer deadline(kShortMs);
         standIn == 0 && !deadline.hasExpired() && run.state() == QProcess::Running;
         QTest::qWait(50)) {
        readErr();
        const QRegularExpressionMatch match = started.match(QString::fromUtf8(err));
        if (match.hasMatch()) {
            standIn = match.captured(1).toLongLong();
            child = match.captured(2).toLongLong();
        }
    }
    QVERIFY2(standIn > 0, err.constData());

    if (outputGone) {
        ::close(reader);
        reader = -1;
    }
    QElapsedTimer waited;
    waited.start();
    run.terminate();
    QVERIFY2(run.waitForFinished(kEndMs), "the script still waits for the program");
    const qint64 ms = waited.elapsed();
    readErr();
    QVERIFY2(!testkit::processRuns(standIn), "the program outlived the script");
    QVERIFY2(!testkit::processRuns(child), "a process the program started outlived the script");
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 143);
    // The program had its whole wait, or ended well within it.
    QVERIFY2(ignoresSigterm ? ms >= 20000 : ms < 20000, QByteArray::number(ms).constData());
    const QByteArray killed = "run: " + name.toUtf8() + " (pid " + QByteArray::number(standIn)
            + ") still runs 20 s after SIGTERM; killing it with everything it started "
              "(SIGKILL)\n";
    QVERIFY2(err.count(killed) == (ignoresSigterm ? 1 : 0), err.constData());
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
    const QString name = testkit::uniqueProgramName(QStringLiteral("Tessiva-copy"));
    // A set-up and a build step that only note that they were reached.
    const QString fakeBin = temp.path() + QStringLiteral("/bin");
    const QString setupReached = temp.path() + QStringLiteral("/setup-reached");
    const QString buildReached = temp.path() + QStringLiteral("/build-reached");
    QVERIFY(QDir().mkpath(fakeBin));
    QVERIFY(testkit::writeProgram(fakeBin + QStringLiteral("/cmake"),
                                  "#!/bin/sh\ntouch '" + buildReached.toUtf8() + "'\nexit 3\n"));
    QVERIFY(testkit::writeProgram(fakeBin + QStringLiteral("/dpkg-query"),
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
