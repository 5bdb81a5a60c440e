#include "process.h"

#include "testkit.h"
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>

#include <QtTest>

#include <unistd.h>

// Starting and stopping children by executable name, with the companion test
// double copied under the names each case needs (names of their own, so that
// tests running beside this one never lose their companions).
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
    for (const char *name : {"Tessdouble", "Tessdouble2", "Tessdoubl"})
        tessiva::process::stopByName(QLatin1String(name), 500);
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
    if (!QFile::exists(path))
        QFile::copy(QStringLiteral(PIPWICK_DOUBLE), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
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
    QPointer<QProcess> child = tessiva::process::startOwned(install("Tessdouble"),
                                                            {"one", "", "two words"}, m_owner);
    QVERIFY(child);
    const QStringList lines = records(1);
    QCOMPARE(lines.size(), 1);
    const QStringList fields = lines.first().split('\t');
    QCOMPARE(fields.mid(1), QStringList({"one", "", "two words"}));
    const qint64 pid = fields.first().toLongLong();
    QCOMPARE(tessiva::process::findByName("Tessdouble"), QList<qint64> {pid});

    QCOMPARE(tessiva::process::stopByName("Tessdouble"), 1);
    QVERIFY(!tessiva::process::isRunning(pid));
    QVERIFY(tessiva::process::findByName("Tessdouble").isEmpty());
    // The process object goes once its child has ended.
    QTRY_VERIFY(child.isNull());
}

void TstProcess::stopMatchesTheWholeName()
{
    QVERIFY(tessiva::process::startOwned(install("Tessdouble2"), {"longer"}, m_owner));
    QVERIFY(tessiva::process::startOwned(install("Tessdoubl"), {"shorter"}, m_owner));
    QVERIFY(tessiva::process::startOwned(install("Tessdouble"), {"exact"}, m_owner));
    QCOMPARE(records(3).size(), 3);

    QCOMPARE(tessiva::process::stopByName("Tessdouble"), 1);
    QVERIFY(tessiva::process::findByName("Tessdouble").isEmpty());
    QCOMPARE(tessiva::process::findByName("Tessdouble2").size(), 1);
    QCOMPARE(tessiva::process::findByName("Tessdoubl").size(), 1);
    QCOMPARE(tessiva::process::stopByName("tessdouble2"), 0); // case counts
}

void TstProcess::stopsProcessesWeDidNotStart()
{
    const qint64 pid = tessiva::process::startDetached(install("Tessdouble"), {"detached"});
    QVERIFY(pid > 0);
    QCOMPARE(records(1).size(), 1);
    QCOMPARE(tessiva::process::stopByName("Tessdouble"), 1);
    QVERIFY(!tessiva::process::isRunning(pid));
}

void TstProcess::stubbornProcessIsKilled()
{
    qputenv("TESSIVA_PIPWICK_STUBBORN", "1");
    QVERIFY(tessiva::process::startOwned(install("Tessdouble"), {}, m_owner));
    const QStringList lines = records(1);
    QCOMPARE(lines.size(), 1);
    const qint64 pid = lines.first().section('\t', 0, 0).toLongLong();
    QCOMPARE(tessiva::process::stopByName("Tessdouble", 200), 1);
    QVERIFY(!tessiva::process::isRunning(pid));
}

void TstProcess::chattyChildDoesNotBlock()
{
    // Far more than a pipe holds: the child gets past it only because its
    // output goes nowhere, and nothing of it piles up in this process.
    qputenv("TESSIVA_PIPWICK_CHATTY", "4096");
    QPointer<QProcess> child
            = tessiva::process::startOwned(install("Tessdouble"), {"chatty"}, m_owner);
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
    const QString self = tessiva::process::executableName(::getpid());
    QCOMPARE(self, QStringLiteral("tst_process"));
    QVERIFY(tessiva::process::findByName(self).contains(::getpid()));
    QCOMPARE(tessiva::process::stopByName(self, 100), 0);
}

QTEST_GUILESS_MAIN(TstProcess)
#include "tst_process.moc"
