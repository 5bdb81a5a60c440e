#include "process.h"

#include "testkit.h"
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>

#include <QtTest>

#include <unistd.h>

// Starting and stopping children by executable name, with the companion test
// double copied under the names each case needs: names of this run's own
// (testkit::uniqueProgramName), so that tests and programs running beside
// this one are neither counted nor stopped.
class TstProcess : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void missingFileStartsNothing();
    void ownedChildIsStoppedAndFreed();
    void stopMatchesTheWholeName();
    void stopsProcessesWeDidNotStart();
    void stubbornProcessIsKilled();
    void chattyChildDoesNotBlock();
    void neverStopsItself();

private:
    QString install(const QString &name);
    QStringList records(int atLeast);

    QTemporaryDir m_dir;
    QObject *m_owner = nullptr; // owner of the children of one case
    QString m_record;
    // The double's names: one, the same with a character more, and with one
    // character less.
    const QString m_name = testkit::uniqueProgramName(QStringLiteral("Tessdouble"));
    const QString m_longer = m_name + QLatin1Char('2');
    const QString m_shorter = m_name.chopped(1);
};

void TstProcess::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QFile::exists(QStringLiteral(PIPWICK_DOUBLE)));
    m_record = m_dir.filePath(QStringLiteral("record.txt"));
    qputenv("TESSIVA_PIPWICK_RECORD", QFile::encodeName(m_record));
}

void TstProcess::init()
{
    m_owner = new QObject(this);
}

void TstProcess::cleanup()
{
    for (const QString &name : {m_name, m_longer, m_shorter})
        tessiva::process::stopByName(name, 500);
    // Every child has ended, so every process object frees itself.
    QTRY_VERIFY(m_owner->children().isEmpty());
    delete m_owner;
    qunsetenv("TESSIVA_PIPWICK_STUBBORN");
    qunsetenv("TESSIVA_PIPWICK_CHATTY");
    QFile::remove(m_record);
}

QString TstProcess::install(const QString &name)
{
    const QString path = m_dir.filePath(name);
    testkit::installProgram(QStringLiteral(PIPWICK_DOUBLE), path);
    return path;
}

QStringList TstProcess::records(int atLeast)
{
    return testkit::waitForLines(m_record, atLeast);
}

void TstProcess::missingFileStartsNothing()
{
    QVERIFY(!tessiva::process::startOwned(m_dir.filePath("absent"), {}, m_owner));
    QVERIFY(m_owner->children().isEmpty());
}

void TstProcess::ownedChildIsStoppedAndFreed()
{
    QPointer<QProcess> child
            = tessiva::process::startOwned(install(m_name), {"one", "", "two words"}, m_owner);
    QVERIFY(child);
    const QStringList lines = records(1);
    QCOMPARE(lines.size(), 1);
    const QStringList fields = lines.first().split('\t');
    QCOMPARE(fields.mid(1), QStringList({"one", "", "two words"}));
    const qint64 pid = fields.first().toLongLong();
    QCOMPARE(tessiva::process::findByName(m_name), QList<qint64> {pid});

    QCOMPARE(tessiva::process::stopByName(m_name), 1);
    QVERIFY(!tessiva::process::isRunning(pid));
    QVERIFY(tessiva::process::findByName(m_name).isEmpty());
    // The process object goes once its child has ended.
    QTRY_VERIFY(child.isNull());
}

void TstProcess::stopMatchesTheWholeName()
{
    QVERIFY(tessiva::process::startOwned(install(m_longer), {"longer"}, m_owner));
    QVERIFY(tessiva::process::startOwned(install(m_shorter), {"shorter"}, m_owner));
    QVERIFY(tessiva::process::startOwned(install(m_name), {"exact"}, m_owner));
    QCOMPARE(records(3).size(), 3);

    QCOMPARE(tessiva::process::stopByName(m_name), 1);
    QVERIFY(tessiva::process::findByName(m_name).isEmpty());
    QCOMPARE(tessiva::process::findByName(m_longer).size(), 1);
    QCOMPARE(tessiva::process::findByName(m_shorter).size(), 1);
    QCOMPARE(tessiva::process::stopByName(m_longer.toLower()), 0); // case counts
}

void TstProcess::stopsProcessesWeDidNotStart()
{
    const qint64 pid = tessiva::process::startDetached(install(m_name), {"detached"});
    QVERIFY(pid > 0);
    QCOMPARE(records(1).size(), 1);
    QCOMPARE(tessiva::process::stopByName(m_name), 1);
    QVERIFY(!tessiva::process::isRunning(pid));
}

void TstProcess::stubbornProcessIsKilled()
{
    qputenv("TESSIVA_PIPWICK_STUBBORN", "1");
    QVERIFY(tessiva::process::startOwned(install(m_name), {}, m_owner));
    const QStringList lines = records(1);
    QCOMPARE(lines.size(), 1);
    const qint64 pid = lines.first().section('\t', 0, 0).toLongLong();
    // A short grace, so that the test does not wait long for the SIGTERM it
    // ignores. The wait after SIGKILL is as short, and on a busy machine the
    // killed process may need longer to be gone; that the stop waits for the
    // end is ownedChildIsStoppedAndFreed's to show, with the usual grace.
    QCOMPARE(tessiva::process::stopByName(m_name, 200), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!tessiva::process::isRunning(pid), 30000);
}

void TstProcess::chattyChildDoesNotBlock()
{
    // Far more than a pipe holds: the child gets past it only because its
    // output goes nowhere, and nothing of it piles up in this process.
    qputenv("TESSIVA_PIPWICK_CHATTY", "4096");
    QPointer<QProcess> child = tessiva::process::startOwned(install(m_name), {"chatty"}, m_owner);
    QVERIFY(child);
    const QStringList lines = records(1);
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.first().section('\t', 1), QStringLiteral("chatty"));
    const QString pid = lines.first().section('\t', 0, 0);
    for (const char *fd : {"0", "1", "2"})
        QCOMPARE(QFile::symLinkTarget(QStringLiteral("/proc/%1/fd/%2").arg(pid, fd)),
                 QStringLiteral("/dev/null"));
    QVERIFY(child);
}

void TstProcess::neverStopsItself()
{
    // Run as a copy of this test under a name of its own, so that stopping by
    // its own name reaches no other copy of this test on the machine.
    const QByteArray childMark = "TESSIVA_TST_PROCESS_SELF";
    if (qEnvironmentVariableIsSet(childMark.constData())) {
        const QString self = tessiva::process::executableName(::getpid());
        QCOMPARE(self, qEnvironmentVariable(childMark.constData()));
        QVERIFY(tessiva::process::findByName(self).contains(::getpid()));
        QCOMPARE(tessiva::process::stopByName(self, 100), 0);
        return;
    }
    const QString name = testkit::uniqueProgramName(QStringLiteral("tst_process"));
    const QString copy = m_dir.filePath(name);
    QVERIFY(testkit::installProgram(QCoreApplication::applicationFilePath(), copy));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(childMark), name);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(copy, {QStringLiteral("neverStopsItself")});
    QVERIFY(child.waitForFinished(30000));
    const QByteArray output = child.readAll();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             output.constData());
    QVERIFY2(output.contains("PASS   : TstProcess::neverStopsItself()"), output.constData());
}

QTEST_GUILESS_MAIN(TstProcess)
#include "tst_process.moc"
