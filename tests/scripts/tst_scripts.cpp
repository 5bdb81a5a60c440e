// The developer scripts that build and test: scripts/test-each fails a test
// program that lists no functions and ends everything a timed-out function
// started; scripts/build builds in a folder made with another generator or
// build type and keeps both.
//
// test-each runs here against a CTest tree of its own (a CTestTestfile.cmake
// naming small shell programs in a temporary folder), and scripts/build
// against a temporary folder it only configures: nothing here builds, or
// touches the tree the suite runs from.
#include "testkit.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

constexpr int kScriptMs = 120000;

QString sourceDir()
{
    return QStringLiteral(TESSIVA_SOURCE_DIR);
}

bool writeProgram(const QString &path, const QByteArray &script)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(script) == script.size()
            && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                   | QFileDevice::ExeOwner);
}

// A CTest tree in dir whose tests run the given programs (name -> script),
// each with PROGRAMS=<dir> in its environment.
bool writeTestTree(const QString &dir, const QList<QPair<QString, QByteArray>> &programs)
{
    QByteArray tests;
    for (const auto &program : programs) {
        const QByteArray path = (dir + QLatin1Char('/') + program.first).toUtf8();
        if (!writeProgram(QString::fromUtf8(path), program.second))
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

// Whether process pid is still there (a zombie has ended).
bool running(qint64 pid)
{
    const QByteArray stat = testkit::readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const int end = stat.lastIndexOf(')');
    return end > 0 && stat.mid(end + 2, 1) != "Z";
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
    void buildKeepsTheGeneratorAndBuildTypeOfItsFolder_data();
    void buildKeepsTheGeneratorAndBuildTypeOfItsFolder();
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
// program and what it started, even when they ignore SIGTERM.
void TstScripts::testEachEndsTheWholeRunAtTheTimeOut()
{
    QTemporaryDir tree;
    QVERIFY(tree.isValid());
    const QByteArray hangs = "#!/bin/sh\n"
                             "case \"$1\" in -functions) echo 'hangs()'; exit 0 ;; esac\n"
                             "trap '' TERM\n"
                             "sleep 300 &\n"
                             "echo $! > \"$PROGRAMS/child\"\n"
                             "echo $$ > \"$PROGRAMS/program\"\n"
                             "wait\n";
    QVERIFY(writeTestTree(tree.path(), {{QStringLiteral("fake_hangs"), hangs}}));
    QList<qint64> pids;
    const auto cleanup = qScopeGuard([&pids] {
        for (qint64 pid : pids) {
            if (running(pid))
                ::kill(pid_t(pid), SIGKILL);
        }
    });

    const Finished run
            = runTestEach(tree.path(), {QStringLiteral("--timeout"), QStringLiteral("1")});
    for (const char *file : {"/program", "/child"})
        pids << testkit::readFile(tree.path() + QLatin1String(file)).trimmed().toLongLong();
    QVERIFY2(run.code == 1, run.output.constData());
    QVERIFY2(run.output.contains("failed: fake_hangs hangs (exit time-out)"),
             run.output.constData());
    QVERIFY2(pids[0] > 0 && pids[1] > 0, run.output.constData());
    QVERIFY2(!running(pids[0]), "the timed-out program is still running");
    QVERIFY2(!running(pids[1]), "a process the timed-out program started is still running");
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
    QVERIFY(writeProgram(fakeBin + QStringLiteral("/cmake"), fakeCmake));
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

QTEST_GUILESS_MAIN(TstScripts)
#include "tst_scripts.moc"
