/*
 * Drives the companion launcher through the Brennick facade against a test double installed under
 * name() in a temporary folder, and reads back what each launched double writes to a record file.
 * initTestCase installs the double, points TESSIVA_PIPWICK_RECORD at m_record and fetches the
 * facade. init points COMPANION_DIR at that folder before every test, because two tests move it.
 * cleanup stops every companion, deletes the record and waits until the manager owns no QProcess
 * children, so each test starts with nothing running. Each record line is tab-separated: the
 * companion's pid, then its arguments.
 */
#include "brennick.h"
#include "companions.h"
#include "gbkfixtures.h"
#include "makerservice.h"
#include "process.h"
#include "qaescipher.h"
#include "qpipwickmanager.h"
#include "testkit.h"

#include <QProcess>
#include <QtTest>

// The companion launcher through the library facade, with the companion test
// double installed in a temporary companion folder under this run's own
// companion name.
class TstPipwickManager : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void defaultFolderIsTheProgramFolder();
    void startsWithTwoProtectedArguments_data();
    void startsWithTwoProtectedArguments();
    void startStopsTheRunningCompanionFirst();
    void missingFileStartsAndStopsNothing();
    void stopEndsCompanionsStartedElsewhere();

private:
    QStringList records(int atLeast);
    int processObjects() const;
    static QString name() { return tessiva::companion::pipwickExecutable(); }
    static QList<qint64> companions() { return tessiva::process::findByName(name()); }

    testkit::TestConfig m_config;
    QString m_dir;
    QString m_record;
    Brennick *m_lib = nullptr;
};

void TstPipwickManager::initTestCase()
{
    QVERIFY(m_config.isValid());
    m_dir = m_config.path(QStringLiteral("companions"));
    QVERIFY(QDir().mkpath(m_dir));
    // Stop and findByName both work by name, so a name equal to "Pipwick" would also match
    // processes from outside this run.
    QVERIFY(name() != QLatin1String("Pipwick"));
    QVERIFY(testkit::installProgram(QStringLiteral(PIPWICK_DOUBLE), m_dir + "/" + name()));
    m_record = m_config.path(QStringLiteral("pipwick-record.txt"));
    // Set before any start, so every companion launched by this process inherits the record path
    // through its environment.
    qputenv("TESSIVA_PIPWICK_RECORD", QFile::encodeName(m_record));
    m_lib = Brennick::getInstance();
}

void TstPipwickManager::init()
{
    // Restored before each test because defaultFolderIsTheProgramFolder and
    // missingFileStartsAndStopsNothing change the override.
    m_config.setOverride(QStringLiteral("COMPANION_DIR"), m_dir);
}

void TstPipwickManager::cleanup()
{
    // The stop works by name, so it also ends the detached companions that two tests start without
    // the manager.
    m_lib->send_stop_Pipwick_exe();
    QFile::remove(m_record);
    QVERIFY(companions().isEmpty());
    // Each start's process object goes when its companion has ended.
    QTRY_COMPARE(processObjects(), 0);
}

int TstPipwickManager::processObjects() const
{
    // Counts the QProcess children of the manager singleton; the tests expect one per launched
    // companion that is still alive.
    return brennick::QPipwickManager::getInstance()->findChildren<QProcess *>().size();
}

QStringList TstPipwickManager::records(int atLeast)
{
    return testkit::waitForLines(m_record, atLeast);
}

void TstPipwickManager::defaultFolderIsTheProgramFolder()
{
    m_config.clearOverride(QStringLiteral("COMPANION_DIR"));
    // With no override, the folder is the program's own; the override replaces only the folder and
    // keeps name() as the file name.
    QCOMPARE(brennick::QPipwickManager::executablePath(),
             QCoreApplication::applicationDirPath() + "/" + name());
    m_config.setOverride(QStringLiteral("COMPANION_DIR"), m_dir);
    QCOMPARE(brennick::QPipwickManager::executablePath(), m_dir + "/" + name());
}

void TstPipwickManager::startsWithTwoProtectedArguments_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("firstLength");
    QTest::addColumn<int>("secondLength");
    // The lengths are those of the protected text: "100001" and "300" both give 24 characters and
    // an empty second gives 0. 16 GBK bytes give 24 while 17 give 44, so one byte past 16 moves
    // the output up a size step.
    QTest::newRow("room and quota") << "100001"
                                    << "300" << 24 << 24;
    QTest::newRow("empty second") << "100001"
                                  << "" << 24 << 0;
    QTest::newRow("16 and 17 GBK bytes")
            << testkit::gbk::sixteenByteText() << testkit::gbk::sixteenByteText() + "!" << 24 << 44;
}

void TstPipwickManager::startsWithTwoProtectedArguments()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(int, firstLength);
    QFETCH(int, secondLength);
    m_lib->send_start_Pipwick_exe(first, second);
    // Fields are pid, protected first and protected second; each must equal the facade cipher's
    // output and decode back through MakerService.
    const QStringList lines = records(1);
    QCOMPARE(lines.size(), 1);
    const QStringList fields = lines.first().split('\t');
    QCOMPARE(fields.size(), 3);
    const auto *cipher = brennick::QAesCipher::getInstance();
    QCOMPARE(fields.at(1), cipher->protect(first));
    QCOMPARE(fields.at(2), cipher->protect(second));
    QCOMPARE(fields.at(1).size(), firstLength);
    QCOMPARE(fields.at(2).size(), secondLength);
    QCOMPARE(devserver::MakerService::unprotect(fields.at(1)), first);
    QCOMPARE(devserver::MakerService::unprotect(fields.at(2)), second);
    // The pid the double recorded must be the only process running under the companion name.
    QCOMPARE(companions(), QList<qint64> {fields.first().toLongLong()});
    QCOMPARE(processObjects(), 1);
}

void TstPipwickManager::startStopsTheRunningCompanionFirst()
{
    m_lib->send_start_Pipwick_exe(QStringLiteral("100001"), QStringLiteral("300"));
    QCOMPARE(records(1).size(), 1);
    // The first field of the first record line is the first companion's pid.
    const qint64 firstPid = records(1).first().section('\t', 0, 0).toLongLong();

    m_lib->send_start_Pipwick_exe(QStringLiteral("100002"), QStringLiteral("500"));
    const QStringList lines = records(2);
    QCOMPARE(lines.size(), 2);
    // The second start must have ended the first companion before its own launch wrote the second
    // line.
    QVERIFY(!tessiva::process::isRunning(firstPid));
    const QStringList second = lines.at(1).split('\t');
    QCOMPARE(companions(), QList<qint64> {second.first().toLongLong()});
    QCOMPARE(devserver::MakerService::unprotect(second.at(1)), QStringLiteral("100002"));
    QCOMPARE(devserver::MakerService::unprotect(second.at(2)), QStringLiteral("500"));
    // The first process object went with its companion.
    QTRY_COMPARE(processObjects(), 1);
}

void TstPipwickManager::missingFileStartsAndStopsNothing()
{
    // Launched directly, not through the manager, with the single argument "other"; it still
    // writes one record line.
    const qint64 running
            = tessiva::process::startDetached(m_dir + "/" + name(), {QStringLiteral("other")});
    QVERIFY(running > 0);
    QCOMPARE(records(1).size(), 1);

    const QString empty = m_config.path(QStringLiteral("empty"));
    QVERIFY(QDir().mkpath(empty));
    // The empty folder holds no companion file, so the start must do nothing: no new record line,
    // the earlier companion still running and no process object.
    m_config.setOverride(QStringLiteral("COMPANION_DIR"), empty);
    m_lib->send_start_Pipwick_exe(QStringLiteral("100001"), QStringLiteral("300"));
    // Gives a start that wrongly went ahead time to write its line before the count is checked.
    QTest::qWait(200);
    QCOMPARE(records(1).size(), 1);
    QVERIFY(tessiva::process::isRunning(running));
    QCOMPARE(processObjects(), 0);
}

void TstPipwickManager::stopEndsCompanionsStartedElsewhere()
{
    const qint64 pid = tessiva::process::startDetached(m_dir + "/" + name(), {});
    QVERIFY(pid > 0);
    QCOMPARE(records(1).size(), 1);
    m_lib->send_stop_Pipwick_exe();
    // The stop matches by name, so it also ends a companion the manager never launched.
    QVERIFY(!tessiva::process::isRunning(pid));
    m_lib->send_stop_Pipwick_exe(); // none running: nothing happens
}

QTEST_GUILESS_MAIN(TstPipwickManager)
#include "tst_pipwickmanager.moc"
