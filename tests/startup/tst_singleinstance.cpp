#include "devserver.h"
#include "process.h"
#include "testkit.h"

#include <QFileInfo>
#include <QProcess>
#include <QtTest>

namespace {
const QString kProgram = QStringLiteral(TESSIVA_PROGRAM);
constexpr int kStartMs = 30000;
} // namespace

// The program itself: one copy at a time. A first copy runs offscreen against
// the stand-ins with its own configuration folder; a second start must leave
// at once, with exit code 0 and without a line in the log. The program counts
// the processes of its own executable name, so both starts run a copy of it
// under a name of this run's own: a program or another suite running beside
// this test is not counted.
class TstSingleInstance : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void secondStartLeavesAtOnce();

private:
    QProcessEnvironment environment() const;
    int mainRunLines() const;

    testkit::TestConfig m_config;
    devserver::DevServer m_server;
    QString m_program; // the copy under this run's own name
    QProcess m_first;
};

void TstSingleInstance::initTestCase()
{
    QVERIFY(m_config.isValid());
    QVERIFY(QFileInfo(kProgram).isExecutable());
    const QString name = testkit::uniqueProgramName(QFileInfo(kProgram).fileName());
    m_program = m_config.path(name);
    QVERIFY(testkit::installProgram(kProgram, m_program));
    QVERIFY(tessiva::process::findByName(name).isEmpty());
    QString error;
    QVERIFY2(m_server.start(devserver::DevServer::Ports::Ephemeral, &error), qPrintable(error));
    m_server.applyToEnvironment();
}

void TstSingleInstance::cleanupTestCase()
{
    if (m_first.state() != QProcess::NotRunning) {
        m_first.terminate();
        if (!m_first.waitForFinished(kStartMs))
            m_first.kill();
    }
}

QProcessEnvironment TstSingleInstance::environment() const
{
    // The settings (configuration folder, stand-in addresses) come from this
    // process's environment.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), m_config.configDir());
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--disable-gpu"));
    return env;
}

int TstSingleInstance::mainRunLines() const
{
    const QByteArray log = testkit::readFile(m_config.logDir() + "/info.log");
    int count = 0;
    for (const QByteArray &line : log.split('\n'))
        count += line.endsWith("\tmain run") ? 1 : 0;
    return count;
}

void TstSingleInstance::secondStartLeavesAtOnce()
{
    m_first.setProcessEnvironment(environment());
    m_first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_first.start(m_program, QStringList());
    QVERIFY(m_first.waitForStarted(kStartMs));
    // The first copy is up once its start is logged.
    QTRY_COMPARE_WITH_TIMEOUT(mainRunLines(), 1, kStartMs);
    const QByteArray logBefore = testkit::readFile(m_config.logDir() + "/info.log");

    QProcess second;
    second.setProcessEnvironment(environment());
    second.start(m_program, QStringList());
    QVERIFY(second.waitForFinished(kStartMs));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(second.readAllStandardOutput(), QByteArray());

    // The first copy goes on, and the log holds only its own start.
    QCOMPARE(m_first.state(), QProcess::Running);
    QCOMPARE(mainRunLines(), 1);
    QVERIFY(testkit::readFile(m_config.logDir() + "/info.log").startsWith(logBefore));
}

QTEST_GUILESS_MAIN(TstSingleInstance)
#include "tst_singleinstance.moc"
