// The developer scripts that build and test: scripts/test-each fails a test
// program that lists no functions, ends everything a timed-out function
// started, and ends every run it started when it is stopped by a signal;
// scripts/build builds in a folder made with another generator or build type
// and keeps both; scripts/run builds the programs it starts and nothing else.
//
// test-each runs here against a CTest tree of its own (a CTestTestfile.cmake
// naming small shell programs in a temporary folder), scripts/build against a
// temporary folder it only configures, and scripts/run against a cmake
// stand-in whose build makes stand-ins of the targets it is asked for:
// nothing here builds, or touches the tree the suite runs from.
#include "settings.h"
#include "testkit.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <csignal>
#include <unistd.h>

namespace {

constexpr int kScriptMs = 120000;

QString sourceDir()
{
    return QStringLiteral(TESSIVA_SOURCE_DIR);
}

// A CTest tree in dir whose tests run the given programs (name -> script),
// each with PROGRAMS=<dir> in its environment.
bool writeTestTree(const QString &dir, const QList<QPair<QString, QByteArray>> &programs)
{
    QByteArray tests;
    for (const auto &program : programs) {
        const QByteArray path = (dir + QLatin1Char('/') + program.first).toUtf8();
        if (!testkit::writeProgram(QString::fromUtf8(path), program.second))
            return false;
        tests += "add_test(" + program.first.toUtf8() + " \"" + path + "\")\n";
        tests += "set_tests_properties(" + program.first.toUtf8()
                + " PROPERTIES ENVIRONMENT \"PROGRAMS=" + dir.toUtf8() + "\")\n";
    }
    QFile file(dir + QStringLiteral("/CTestTestfile.cmake"));
    return file.open(QIODevice::WriteOnly) && file.write(tests) == tests.size();
}

// The environment of a developer's shell, without the settings of this suite
// or of the developer's own builds.
QProcessEnvironment cleanEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &key : env.keys()) {
        if (key.startsWith(QLatin1String("TESSIVA_")) || key.startsWith(QLatin1String("CMAKE_"))
            || key.startsWith(QLatin1String("CTEST_")))
            env.remove(key);
    }
    return env;
}

struct Finished
{
    int code = -1;
    QByteArray output;
};

Finished runScript(const QString &script, const QStringList &arguments,
                   const QProcessEnvironment &env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(sourceDir() + QStringLiteral("/scripts/") + script, arguments);
    Finished finished;
    if (!process.waitForFinished(kScriptMs)) {
        testkit::stopProcess(process);
        finished.output = "did not end: " + process.readAll();
        return finished;
    }
    finished.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    finished.output = process.readAll();
    return finished;
}

// test-each in the CTest tree at dir: already under a display (the suite's),
// so it runs the functions itself, and never builds.
Finished runTestEach(const QString &dir, const QStringList &arguments)
{
    QProcessEnvironment env = cleanEnvironment();
    env.insert(QStringLiteral("TESSIVA_BUILD_DIR"), dir);
    env.insert(QStringLiteral("TESSIVA_TEST_EACH_UNDER_XVFB"), QStringLiteral("1"));
    return runScript(QStringLiteral("test-each"),
                     QStringList {QStringLiteral("--no-build")} + arguments, env);
}

// The processes still running (not zombies) whose environment holds
// TESSIVA_RUN_MARK=mark, as "pid: command line".
QStringList markedProcesses(const QByteArray &mark)
{
    const QByteArray entry = "TESSIVA_RUN_MARK=" + mark;
    QStringList found;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &pid : pids) {
        bool number = false;
        const qint64 id = pid.toLongLong(&number);
        if (!number || !testkit::processRuns(id))
            continue;
        const QByteArray environ = testkit::readFile(QStringLiteral("/proc/%1/environ").arg(pid));
        if (!environ.split('\0').contains(entry))
            continue;
        QByteArray command = testkit::readFile(QStringLiteral("/proc/%1/cmdline").arg(pid));
        command.replace('\0', ' ');
        found << pid + QStringLiteral(": ") + QString::fromUtf8(command.trimmed());
    }
    return found;
}

// The functions that have written their "started-<function>" file in dir.
QStringList startedFunctions(const QString &dir)
{
    return QDir(dir).entryList({QStringLiteral("started-*")}, QDir::Files, QDir::Name);
}

QString cacheValue(const QString &buildDir, const QString &name)
{
    const QString cache
            = QString::fromUtf8(testkit::readFile(buildDir + QStringLiteral("/CMakeCache.txt")));
    const QRegularExpression line(QStringLiteral("^%1:[A-Z]+=(.*)$").arg(name),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(cache);
    return match.hasMatch() ? match.captured(1) : QStringLiteral("(not in the cache)");
}

// The names a build call asks for: the words after --target (or -t) up to
// the next option. Empty when it names no target (a build of everything).
QStringList targetsOf(const QString &call)
{
    QStringList targets;
    bool named = false;
    for (const QString &word : call.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (word == QLatin1String("--target") || word == QLatin1String("-t"))
            named = true;
        else if (word.startsWith(QLatin1Char('-')))
            named = false;
        else if (named)
            targets << word;
    }
    return targets;
}

QStringList sorted(QStringList list)
{
    list.sort();
    list.removeDuplicates();
    return list;
}

const QByteArray kPasses = "#!/bin/sh\n"
                           "case \"$1\" in -functions) echo 'passes()' ;; esac\n"
                           "exit 0\n";

} // namespace

class TstScripts : public QObject
{
    Q_OBJECT
private slots:
    void testEachFailsAProgramThatListsNoFunctions_data();
    void testEachFailsAProgramThatListsNoFunctions();
    void testEachEndsTheWholeRunAtTheTimeOut();
    void testEachEndsEveryRunWhenStopped_data();
    void testEachEndsEveryRunWhenStopped();
    void testEachReadsTheFunctionsFromTheStandardOutputOnly();
    void buildKeepsTheGeneratorAndBuildTypeOfItsFolder_data();
    void buildKeepsTheGeneratorAndBuildTypeOfItsFolder();
    void runBuildsOnlyTheProgramsItStarts();
};

void TstScripts::testEachFailsAProgramThatListsNoFunctions_data()
{
    QTest::addColumn<QByteArray>("program");
    QTest::newRow("ends at once, says nothing") << QByteArray("#!/bin/sh\nexit 0\n");
    QTest::newRow("crashes at start") << QByteArray("#!/bin/sh\necho starting\nkill -SEGV $$\n");
    QTest::newRow("something it needs is missing")
            << QByteArray("#!/bin/sh\necho 'openbox is missing' >&2\nexit 1\n");
}

// A program that lists no test functions fails the run by name, beside a
// program whose function passes.
void TstScripts::testEachFailsAProgramThatListsNoFunctions()
{
    QFETCH(QByteArray, program);
    QTemporaryDir tree;
    QVERIFY(tree.isValid());
    QVERIFY(writeTestTree(
            tree.path(),
            {{QStringLiteral("fake_passes"), kPasses}, {QStringLiteral("fake_silent"), program}}));

    const Finished run = runTestEach(tree.path(), {});
    QVERIFY2(run.code == 1, run.output.constData());
    QVERIFY2(run.output.contains("1 of 1 test functions passed alone"), run.output.constData());
    QVERIFY2(run.output.contains("failed: fake_silent lists no test functions"),
             run.output.constData());
    QVERIFY2(!run.output.contains("failed: fake_passes"), run.output.constData());
}

// A function still running at the time-out fails, and its whole run ends: the
// program and what it started, even when they ignore SIGTERM or run in a
// session of their own.
void TstScripts::testEachEndsTheWholeRunAtTheTimeOut()
{
    QTemporaryDir tree;
    QVERIFY(tree.isValid());
    const QByteArray hangs = "#!/bin/sh\n"
                             "case \"$1\" in -functions) echo 'hangs()'; exit 0 ;; esac\n"
                             "trap '' TERM\n"
                             "sleep 300 &\n"
                             "echo $! > \"$PROGRAMS/child\"\n"
                             "setsid sleep 300 &\n"
                             "echo $! > \"$PROGRAMS/own-session\"\n"
                             "echo $$ > \"$PROGRAMS/program\"\n"
                             "wait\n";
    QVERIFY(writeTestTree(tree.path(), {{QStringLiteral("fake_hangs"), hangs}}));
    QList<qint64> pids;
    const auto cleanup = qScopeGuard([&pids] {
        for (qint64 pid : pids) {
            if (testkit::processRuns(pid))
                ::kill(pid_t(pid), SIGKILL);
        }
    });

    // The program must have started both sleeps and written their ids before
    // the time-out, which a busy machine may take a good while to do.
    const Finished run
            = runTestEach(tree.path(), {QStringLiteral("--timeout"), QStringLiteral("5")});
    for (const char *file : {"/program", "/child", "/own-session"})
        pids << testkit::readFile(tree.path() + QLatin1String(file)).trimmed().toLongLong();
    QVERIFY2(run.code == 1, run.output.constData());
    QVERIFY2(run.output.contains("failed: fake_hangs hangs (exit time-out)"),
             run.output.constData());
    QVERIFY2(pids[0] > 0 && pids[1] > 0 && pids[2] > 0, run.output.constData());
    QVERIFY2(!testkit::processRuns(pids[0]), "the timed-out program is still running");
    QVERIFY2(!testkit::processRuns(pids[1]),
             "a process the timed-out program started is still running");
    QVERIFY2(!testkit::processRuns(pids[2]),
             "a process the timed-out program started in a session of its own is still running");
}

void TstScripts::testEachEndsEveryRunWhenStopped_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<bool>("toGroup"); // to its process group, else to the script alone
    QTest::addColumn<bool>("ownDisplay"); // starts a display of its own
    QTest::newRow("Ctrl-C: SIGINT to its process group, under a display of its own")
            << SIGINT << true << true;
    QTest::newRow("kill: SIGTERM to the script, under a display of its own")
            << SIGTERM << false << true;
    QTest::newRow("terminal closed: SIGHUP to its process group") << SIGHUP << true << false;
}

// A signal while functions still wait their turn stops test-each: it starts
// no further function and ends every run it started, even one that ignores
// SIGTERM and what it started in a session of its own, and its display, before
// it exits with 128 + the signal. test-each
// runs under setsid, leading a process group of its own as a terminal's
// foreground job does, and gets SIGTERM if this test program ends first
// (setpriv --pdeathsig), which a signal to this program's group would not
// send it. Everything of the run carries a mark of its own in its
// environment.
void TstScripts::testEachEndsEveryRunWhenStopped()
{
    QFETCH(int, signalNumber);
    QFETCH(bool, toGroup);
    QFETCH(bool, ownDisplay);
    QTemporaryDir tree;
    QVERIFY(tree.isValid());
    const QByteArray waits = "#!/bin/sh\n"
                             "case \"$1\" in -functions)\n"
                             "  for i in 1 2 3 4 5 6 7 8; do echo \"waits$i()\"; done; exit 0 ;;\n"
                             "esac\n"
                             "touch \"$PROGRAMS/started-$1\"\n"
                             "trap '' TERM\n"
                             "sleep 60 &\n"
                             "setsid sleep 60 &\n"
                             "wait\n";
    QVERIFY(writeTestTree(tree.path(), {{QStringLiteral("fake_waits"), waits}}));
    const QByteArray mark = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    QProcessEnvironment env = cleanEnvironment();
    env.insert(QStringLiteral("TESSIVA_BUILD_DIR"), tree.path());
    env.insert(QStringLiteral("TESSIVA_RUN_MARK"), QString::fromLatin1(mark));
    if (!ownDisplay)
        env.insert(QStringLiteral("TESSIVA_TEST_EACH_UNDER_XVFB"), QStringLiteral("1"));

    QProcess script;
    script.setProcessEnvironment(env);
    script.setProcessChannelMode(QProcess::MergedChannels);
    const auto cleanup = qScopeGuard([&script, &mark] {
        if (script.state() != QProcess::NotRunning) {
            script.kill();
            script.waitForFinished(kScriptMs);
        }
        for (int round = 0; round < 100 && !markedProcesses(mark).isEmpty(); ++round) {
            for (const QString &process : markedProcesses(mark))
                ::kill(pid_t(process.section(QLatin1Char(':'), 0, 0).toLongLong()), SIGKILL);
            QTest::qWait(100);
        }
    });
    script.start(QStringLiteral("setpriv"),
                 {QStringLiteral("--pdeathsig"), QStringLiteral("TERM"), QStringLiteral("setsid"),
                  sourceDir() + QStringLiteral("/scripts/test-each"), QStringLiteral("--no-build"),
                  QStringLiteral("-j"), QStringLiteral("4")});
    QVERIFY(script.waitForStarted(kScriptMs));
    QVERIFY2(testkit::pollUntil([] {}, [&tree] { return !startedFunctions(tree.path()).isEmpty(); },
                                kScriptMs),
             script.readAll().constData());
    const pid_t pid = pid_t(script.processId());
    QCOMPARE(::getpgid(pid), pid);
    QCOMPARE(::kill(toGroup ? -pid : pid, signalNumber), 0);

    QVERIFY2(script.waitForFinished(60000), "test-each did not end");
    const QStringList startedBeforeTheEnd = startedFunctions(tree.path());
    const QStringList left = markedProcesses(mark);
    QTest::qWait(1000);
    QStringList wrong;
    if (!left.isEmpty())
        wrong << QStringLiteral("left running:\n  ") + left.join(QStringLiteral("\n  "));
    if (script.exitStatus() != QProcess::NormalExit || script.exitCode() != 128 + signalNumber)
        wrong << QStringLiteral("ended with %1 %2, not exit %3")
                         .arg(script.exitStatus() == QProcess::NormalExit ? "exit" : "signal")
                         .arg(script.exitCode())
                         .arg(128 + signalNumber);
    if (startedFunctions(tree.path()) != startedBeforeTheEnd)
        wrong << QStringLiteral("functions started after the end: ")
                        + startedFunctions(tree.path()).join(QLatin1Char(' '));
    QVERIFY2(wrong.isEmpty(),
             qPrintable(wrong.join(QLatin1Char('\n')) + QStringLiteral("\noutput:\n")
                        + QString::fromUtf8(script.readAll())));
}

// A warning on the standard error while a program lists its functions, even
// one that ends in "()", is no test function.
void TstScripts::testEachReadsTheFunctionsFromTheStandardOutputOnly()
{
    QTemporaryDir tree;
    QVERIFY(tree.isValid());
    const QByteArray warns = "#!/bin/sh\n"
                             "case \"$1\" in\n"
                             "-functions)\n"
                             "  echo 'QObject::connect: No such slot Fake::gone()' >&2\n"
                             "  echo 'passes()'; exit 0 ;;\n"
                             "passes) exit 0 ;;\n"
                             "esac\n"
                             "echo \"no function $1\"; exit 1\n";
    QVERIFY(writeTestTree(tree.path(), {{QStringLiteral("fake_warns"), warns}}));

    const Finished run = runTestEach(tree.path(), {});
    QVERIFY2(run.code == 0, run.output.constData());
    QVERIFY2(run.output.contains("1 of 1 test functions passed alone"), run.output.constData());
}

void TstScripts::buildKeepsTheGeneratorAndBuildTypeOfItsFolder_data()
{
    QTest::addColumn<bool>("folderExists");
    QTest::addColumn<QStringList>("madeWith"); // cmake's options when it was made
    QTest::addColumn<QString>("generator");
    QTest::addColumn<QString>("buildType");
    QTest::newRow("the plain CMake way")
            << true << QStringList {} << QStringLiteral("Unix Makefiles") << QString();
    QTest::newRow("default generator, Debug")
            << true << QStringList {QStringLiteral("-DCMAKE_BUILD_TYPE=Debug")}
            << QStringLiteral("Unix Makefiles") << QStringLiteral("Debug");
    QTest::newRow("Ninja, Debug") << true
                                  << QStringList {QStringLiteral("-GNinja"),
                                                  QStringLiteral("-DCMAKE_BUILD_TYPE=Debug")}
                                  << QStringLiteral("Ninja") << QStringLiteral("Debug");
    QTest::newRow("a new folder") << false << QStringList {} << QStringLiteral("Ninja")
                                  << QStringLiteral("RelWithDebInfo");
}

// scripts/build on a folder made another way configures it and goes on to the
// build, with the folder's generator and build type; a new folder is made
// with Ninja and RelWithDebInfo. The build step itself only notes its call.
void TstScripts::buildKeepsTheGeneratorAndBuildTypeOfItsFolder()
{
    QFETCH(bool, folderExists);
    QFETCH(QStringList, madeWith);
    QFETCH(QString, generator);
    QFETCH(QString, buildType);

    const QString cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
    QVERIFY(!cmake.isEmpty());
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString build = temp.path() + QStringLiteral("/build");
    const QProcessEnvironment env = cleanEnvironment();
    if (folderExists) {
        QProcess made;
        made.setProcessEnvironment(env);
        made.setProcessChannelMode(QProcess::MergedChannels);
        made.start(cmake,
                   QStringList {QStringLiteral("-S"), sourceDir(), QStringLiteral("-B"), build}
                           + madeWith);
        QVERIFY(made.waitForFinished(kScriptMs));
        QVERIFY2(made.exitCode() == 0, made.readAll().constData());
    }

    // cmake configures for real; "cmake --build" only notes its call.
    const QString fakeBin = temp.path() + QStringLiteral("/bin");
    const QString builds = temp.path() + QStringLiteral("/builds");
    QVERIFY(QDir().mkpath(fakeBin));
    const QByteArray fakeCmake = "#!/bin/sh\n"
                                 "if [ \"$1\" = --build ]; then echo \"$2\" >> '"
            + builds.toUtf8()
            + "'; exit 0; fi\n"
              "exec '"
            + cmake.toUtf8() + "' \"$@\"\n";
    QVERIFY(testkit::writeProgram(fakeBin + QStringLiteral("/cmake"), fakeCmake));
    QProcessEnvironment buildEnv = env;
    buildEnv.insert(QStringLiteral("PATH"),
                    fakeBin + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    buildEnv.insert(QStringLiteral("TESSIVA_BUILD_DIR"), build);

    const Finished run = runScript(QStringLiteral("build"), {}, buildEnv);
    QVERIFY2(run.code == 0, run.output.constData());
    QCOMPARE(testkit::readFile(builds), build.toUtf8() + '\n');
    QCOMPARE(cacheValue(build, QStringLiteral("CMAKE_GENERATOR")), generator);
    QCOMPARE(cacheValue(build, QStringLiteral("CMAKE_BUILD_TYPE")), buildType);
}

// scripts/run, first as a first copy and then as a guest copy, each in a new
// build folder: its build asks for named targets only, the same in both
// modes, and those are exactly the programs the two runs start, the
// companions the program starts from its folder included. The cmake here
// configures nothing, and its build makes, for each target it is asked for,
// a stand-in that notes its start: a devserver that prints one address and
// runs until it is ended, or a program that notes the companions it would
// start (the program's own names for them, as its settings give them) and
// ends at once. A program that is started but was not asked for is missing,
// and its run says so.
void TstScripts::runBuildsOnlyTheProgramsItStarts()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString fakeBin = temp.path() + QStringLiteral("/bin");
    const QString standIn = temp.path() + QStringLiteral("/stand-in");
    QVERIFY(QDir().mkpath(fakeBin));
    const QByteArray pipwick
            = tessiva::Settings::defaultValue(QStringLiteral("COMPANION_PIPWICK")).toUtf8();
    const QByteArray plugin
            = tessiva::Settings::defaultValue(QStringLiteral("COMPANION_PLUGIN")).toUtf8();
    QVERIFY(!pipwick.isEmpty() && !plugin.isEmpty());
    const QByteArray standInScript = "#!/bin/sh\n"
                                     "target=@TARGET@\n"
                                     "echo \"$target\" >> \"$RECORDS/starts\"\n"
                                     "if [ \"${1:-}\" = --print-env ]; then\n"
                                     "  echo 'export TESSIVA_STAND_IN_DEVSERVER=1'\n"
                                     "  exec >&-\n"
                                     "  trap 'exit 0' TERM\n"
                                     "  while kill -0 \"$PPID\" 2>/dev/null; do sleep 0.1; done\n"
                                     "  exit 0\n"
                                     "fi\n"
                                     "dir=\"${TESSIVA_COMPANION_DIR:-$(dirname \"$0\")}\"\n"
                                     "for name in \"${TESSIVA_COMPANION_PIPWICK:-"
            + pipwick + "}\" \"${TESSIVA_COMPANION_PLUGIN:-" + plugin
            + "}\"; do\n"
              "  if [ -x \"$dir/$name\" ]; then\n"
              "    sed -n 's/^target=//p' \"$dir/$name\" >> \"$RECORDS/starts\"\n"
              "  else\n"
              "    echo \"missing $name\" >> \"$RECORDS/starts\"\n"
              "  fi\n"
              "done\n";
    QVERIFY(testkit::writeProgram(standIn, standInScript));
    const QByteArray fakeCmake
            = "#!/bin/sh\n"
              "if [ \"$1\" != --build ]; then\n"
              "  while [ $# -gt 0 ]; do\n"
              "    if [ \"$1\" = -B ]; then mkdir -p \"$2\" && touch \"$2/CMakeCache.txt\"; fi\n"
              "    shift\n"
              "  done\n"
              "  exit 0\n"
              "fi\n"
              "echo \"$*\" >> \"$RECORDS/builds\"\n"
              "bin=\"$2/bin\"\n"
              "mkdir -p \"$bin\"\n"
              "shift 2\n"
              "named=no\n"
              "for word in \"$@\"; do\n"
              "  case \"$word\" in\n"
              "    --target|-t) named=yes ;;\n"
              "    -*) named=no ;;\n"
              "    *) if [ $named = yes ]; then\n"
              "         sed \"s/@TARGET@/$word/\" '"
            + standIn.toUtf8()
            + "' > \"$bin/$word\" && chmod +x \"$bin/$word\"\n"
              "       fi ;;\n"
              "  esac\n"
              "done\n";
    QVERIFY(testkit::writeProgram(fakeBin + QStringLiteral("/cmake"), fakeCmake));
    QVERIFY(testkit::writeProgram(fakeBin + QStringLiteral("/dpkg-query"),
                                  "#!/bin/sh\necho 'install ok installed'\n"));

    QProcessEnvironment env = cleanEnvironment();
    env.insert(QStringLiteral("PATH"),
               fakeBin + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    // A display is there already: the run starts no virtual display.
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":stand-in"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("TESSIVA_CONFIG_DIR"), temp.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("TESSIVA_GUEST_CONFIG_DIR"),
               temp.path() + QStringLiteral("/guest-config"));

    QStringList askedFor;
    QStringList started;
    for (const bool guest : {false, true}) {
        const QString mode = guest ? QStringLiteral("guest") : QStringLiteral("first");
        const QString records = temp.path() + QLatin1Char('/') + mode;
        QVERIFY(QDir().mkpath(records));
        QProcessEnvironment runEnv = env;
        runEnv.insert(QStringLiteral("RECORDS"), records);
        runEnv.insert(QStringLiteral("TESSIVA_BUILD_DIR"), records + QStringLiteral("/build"));
        runEnv.insert(QStringLiteral("TESSIVA_PROGRAM_NAME"),
                      testkit::uniqueProgramName(QStringLiteral("Tessiva-") + mode));

        const Finished run = runScript(
                QStringLiteral("run"),
                guest ? QStringList {QStringLiteral("--guest")} : QStringList {}, runEnv);
        const QString said = mode + QStringLiteral(" run said:\n") + QString::fromUtf8(run.output);
        const QStringList calls
                = QString::fromUtf8(testkit::readFile(records + QStringLiteral("/builds")))
                          .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(calls.size() == 1,
                 qPrintable(
                         QStringLiteral("build calls: %1\n").arg(calls.join(QStringLiteral(" | ")))
                         + said));
        const QStringList targets = targetsOf(calls.first());
        QVERIFY2(!targets.isEmpty(),
                 qPrintable(QStringLiteral("the build asks for every target: cmake ")
                            + calls.first() + QLatin1Char('\n') + said));
        const QStringList starts
                = QString::fromUtf8(testkit::readFile(records + QStringLiteral("/starts")))
                          .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QStringList missing = starts.filter(QRegularExpression(QStringLiteral("^missing ")));
        QVERIFY2(missing.isEmpty(),
                 qPrintable(QStringLiteral("started but not built: ")
                            + missing.join(QStringLiteral(", ")) + QLatin1Char('\n') + said));
        QVERIFY2(run.code == 0, qPrintable(said));
        if (guest) {
            QVERIFY2(sorted(targets) == askedFor,
                     qPrintable(QStringLiteral("a first copy builds %1, a guest copy %2")
                                        .arg(askedFor.join(QLatin1Char(' ')),
                                             sorted(targets).join(QLatin1Char(' ')))));
        }
        askedFor = sorted(targets);
        started += starts;
    }
    QVERIFY2(sorted(started) == askedFor,
             qPrintable(QStringLiteral("the runs build %1 and start %2")
                                .arg(askedFor.join(QLatin1Char(' ')),
                                     sorted(started).join(QLatin1Char(' ')))));
}

QTEST_GUILESS_MAIN(TstScripts)
#include "tst_scripts.moc"
