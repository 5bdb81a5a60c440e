#include "qtinisetclass.h"
#include "testkit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

#include <sys/stat.h>

Q_DECLARE_METATYPE(QtIniSetClass::FolderAccess)

namespace {

// The permission bits of a file, as the system keeps them.
int fileMode(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

struct Stored
{
    QString remember, account, password;
};

Stored readBack()
{
    Stored s;
    QtIniSetClass().readRememberInfo(s.remember, s.account, s.password);
    return s;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

// Every case runs with a temporary configuration location and a temporary
// folder standing for the program's folder.
class TstIniSetClass : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void roundTrip_data();
    void roundTrip();
    void clearedBoxRemovesAccountAndPassword_data();
    void clearedBoxRemovesAccountAndPassword();
    void fileIsOwnerOnly();
    void existingFilesStillRead();
    void missingFileReadsEmpty();
    void unwritableProgramFolderUsesConfigLocation();
    void readOnlyProgramFolderFileIsRead_data();
    void readOnlyProgramFolderFileIsRead();
    void configLocationFileReadWhenProgramFolderHasNone();
    void defaultIsTheProgramFolder();

private:
    QString programFile() const { return m_program->path() + QStringLiteral("/config/kvset.ini"); }
    QString configFile() const
    {
        return m_config->configDir() + QStringLiteral("/config/kvset.ini");
    }

    std::unique_ptr<testkit::TestConfig> m_config;
    std::unique_ptr<QTemporaryDir> m_program;
};

void TstIniSetClass::init()
{
    m_config = std::make_unique<testkit::TestConfig>();
    m_program = std::make_unique<QTemporaryDir>();
    QVERIFY(m_config->isValid() && m_program->isValid());
    QtIniSetClass::setProgramFolder(m_program->path());
}

void TstIniSetClass::cleanup()
{
    QtIniSetClass::setProgramFolder(QString());
    m_program.reset();
    m_config.reset();
}

void TstIniSetClass::roundTrip_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::newRow("ascii") << "13800000000"
                           << "demo1234";
    QTest::newRow("chinese") << QStringLiteral("主播小明") << QStringLiteral("密码：直播间１２３");
    QTest::newRow("ini and base64 specials")
            << QStringLiteral("a=b;c,d [kv] \"q\"") << QStringLiteral(" 空格\\=#;\t末尾 ");
}

void TstIniSetClass::roundTrip()
{
    QFETCH(QString, account);
    QFETCH(QString, password);

    QtIniSetClass writer;
    QCOMPARE(writer.filePath(), programFile());
    QVERIFY(writer.writeRememberInfo("kn1", account, password));

    const Stored s = readBack();
    QCOMPARE(s.remember, QStringLiteral("kn1"));
    QCOMPARE(s.account, account);
    QCOMPARE(s.password, password);

    // Stored encoded, never in clear.
    const QByteArray raw = testkit::readFile(programFile());
    QVERIFY(raw.contains("a24x"));
    QVERIFY(!raw.contains(password.toUtf8()));
}

void TstIniSetClass::clearedBoxRemovesAccountAndPassword_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::newRow("as the login window saves") << QString() << QString();
    QTest::newRow("texts given anyway") << "13900000000"
                                        << "other-secret";
}

void TstIniSetClass::clearedBoxRemovesAccountAndPassword()
{
    QFETCH(QString, account);
    QFETCH(QString, password);

    QVERIFY(QtIniSetClass().writeRememberInfo("kn1", QStringLiteral("主播账号"), "secret-pwd"));
    QVERIFY(QtIniSetClass().writeRememberInfo("kn0", account, password));

    const Stored s = readBack();
    QCOMPARE(s.remember, QStringLiteral("kn0"));
    QCOMPARE(s.account, QString());
    QCOMPARE(s.password, QString());
    const QByteArray raw = testkit::readFile(programFile());
    QVERIFY(raw.contains("a24w"));
    QVERIFY2(!raw.contains(QtIniSetClass::encodeValue("secret-pwd").toLatin1()), raw.constData());
    QVERIFY2(!raw.contains(QtIniSetClass::encodeValue(QStringLiteral("主播账号")).toLatin1()),
             raw.constData());
    QVERIFY(!raw.contains("account") && !raw.contains("pwd"));

    // Ticking the box again stores the new values.
    QVERIFY(QtIniSetClass().writeRememberInfo("kn1", "13700000000", "again"));
    const Stored again = readBack();
    QCOMPARE(again.account, QStringLiteral("13700000000"));
    QCOMPARE(again.password, QStringLiteral("again"));
}

void TstIniSetClass::fileIsOwnerOnly()
{
    // A new file.
    QVERIFY(QtIniSetClass().writeRememberInfo("kn1", "13800000000", "demo1234"));
    QCOMPARE(fileMode(programFile()), 0600);
    // A later save replaces the file and keeps the mode.
    QVERIFY(QtIniSetClass().writeRememberInfo("kn1", "13800000000", "changed"));
    QCOMPARE(fileMode(programFile()), 0600);

    // A file left readable by everyone is narrowed on the next save.
    QCOMPARE(::chmod(QFile::encodeName(programFile()).constData(), 0644), 0);
    QCOMPARE(fileMode(programFile()), 0644);
    QVERIFY(QtIniSetClass().writeRememberInfo("kn0", QString(), QString()));
    QCOMPARE(fileMode(programFile()), 0600);
}

void TstIniSetClass::existingFilesStillRead()
{
    // As earlier versions wrote it: Windows line ends, one value quoted.
    QVERIFY(writeFile(programFile(),
                      "[kv]\r\nremeber=a24x\r\naccount=\"1veypQ==\"\r\npwd=w9zC6zEyMw==\r\n"));
    Stored s = readBack();
    QCOMPARE(s.remember, QStringLiteral("kn1"));
    QCOMPARE(s.account, QStringLiteral("主播"));
    QCOMPARE(s.password, QStringLiteral("密码123"));

    QVERIFY(writeFile(programFile(), "[kv]\nremeber=a24w\n"));
    s = readBack();
    QCOMPARE(s.remember, QStringLiteral("kn0"));
    QCOMPARE(s.account, QString());

    // What this version writes reads the same way.
    QVERIFY(QtIniSetClass().writeRememberInfo("kn1", QStringLiteral("主播"), "demo1234"));
    const QByteArray raw = testkit::readFile(programFile());
    QVERIFY2(raw.contains("[kv]") && raw.contains("remeber=a24x") && raw.contains("1veypQ=="),
             raw.constData());
}

void TstIniSetClass::missingFileReadsEmpty()
{
    QString remember = "x", account = "y", password = "z";
    QtIniSetClass().readRememberInfo(remember, account, password);
    QCOMPARE(remember, QString());
    QCOMPARE(account, QString());
    QCOMPARE(password, QString());
    QVERIFY(!QFileInfo::exists(programFile()));
    QVERIFY(!QFileInfo::exists(m_program->path() + "/config"));
}

void TstIniSetClass::unwritableProgramFolderUsesConfigLocation()
{
    // A program folder that cannot take a "config" folder (a file is in the
    // way; permissions alone would not stop a test run as root).
    const QString blocked = m_program->path() + QStringLiteral("/blocked");
    QVERIFY(writeFile(blocked, "not a folder"));
    QtIniSetClass::setProgramFolder(blocked);

    const QString expected = m_config->configDir() + QStringLiteral("/config/kvset.ini");
    QtIniSetClass writer;
    QCOMPARE(writer.filePath(), expected);
    QVERIFY(writer.writeRememberInfo("kn1", QStringLiteral("主播"), "demo1234"));
    QCOMPARE(fileMode(expected), 0600);

    const Stored s = readBack();
    QCOMPARE(s.account, QStringLiteral("主播"));
    QCOMPARE(s.password, QStringLiteral("demo1234"));
}

void TstIniSetClass::readOnlyProgramFolderFileIsRead_data()
{
    QTest::addColumn<QtIniSetClass::FolderAccess>("access");
    // The permissions alone do not stop root: the first row tells the class
    // that the folder is read-only, the second lets it ask the system (and is
    // skipped where the system lets this user write anyway).
    QTest::newRow("told read-only") << QtIniSetClass::FolderAccess::ReadOnly;
    QTest::newRow("read-only by permissions") << QtIniSetClass::FolderAccess::Detect;
}

void TstIniSetClass::readOnlyProgramFolderFileIsRead()
{
    QFETCH(QtIniSetClass::FolderAccess, access);

    // As an installer or an earlier version left it, then made read-only.
    const QByteArray earlier = "[kv]\nremeber=a24x\naccount=1veypQ==\npwd=w9zC6zEyMw==\n";
    QVERIFY(writeFile(programFile(), earlier));
    const QString configFolder = QFileInfo(programFile()).absolutePath();
    const auto chmodAll = [&](int fileMode, int folderMode) {
        return ::chmod(QFile::encodeName(programFile()).constData(), mode_t(fileMode)) == 0
                && ::chmod(QFile::encodeName(configFolder).constData(), mode_t(folderMode)) == 0
                && ::chmod(QFile::encodeName(m_program->path()).constData(), mode_t(folderMode))
                == 0;
    };
    QVERIFY(chmodAll(0444, 0555));
    struct Restore
    {
        std::function<bool(int, int)> chmodAll;
        ~Restore() { chmodAll(0600, 0755); }
    } restore {chmodAll};
    if (access == QtIniSetClass::FolderAccess::Detect && QFileInfo(configFolder).isWritable())
        QSKIP("permissions do not stop this user's writes (root): the row told read-only covers "
              "it");
    QtIniSetClass::setProgramFolder(m_program->path(), access);

    Stored s = readBack();
    QCOMPARE(s.remember, QStringLiteral("kn1"));
    QCOMPARE(s.account, QStringLiteral("主播"));
    QCOMPARE(s.password, QStringLiteral("密码123"));
    QtIniSetClass ini;
    QCOMPARE(ini.filePath(), configFile());
    QCOMPARE(ini.readPath(), programFile());

    // A save goes to the configuration location and is what is read from
    // then on; the program folder's file stays as it was.
    QVERIFY(QtIniSetClass().writeRememberInfo("kn0", QString(), QString()));
    QCOMPARE(fileMode(configFile()), 0600);
    s = readBack();
    QCOMPARE(s.remember, QStringLiteral("kn0"));
    QCOMPARE(s.account, QString());
    QCOMPARE(s.password, QString());
    QCOMPARE(testkit::readFile(programFile()), earlier);
    QVERIFY(QtIniSetClass().writeRememberInfo("kn1", "13700000000", "again"));
    QCOMPARE(readBack().account, QStringLiteral("13700000000"));
}

void TstIniSetClass::configLocationFileReadWhenProgramFolderHasNone()
{
    // Saved while the program folder was read-only; the folder takes files
    // again, but has none yet.
    QVERIFY(writeFile(configFile(), "[kv]\nremeber=a24x\naccount=1veypQ==\npwd=w9zC6zEyMw==\n"));
    const Stored s = readBack();
    QCOMPARE(s.account, QStringLiteral("主播"));
    QCOMPARE(s.password, QStringLiteral("密码123"));
    QtIniSetClass ini;
    QCOMPARE(ini.filePath(), programFile());
    QCOMPARE(ini.readPath(), configFile());

    // The next save goes to the program folder, and is read from there.
    QVERIFY(QtIniSetClass().writeRememberInfo("kn1", "13700000000", "again"));
    QVERIFY(QFileInfo::exists(programFile()));
    QCOMPARE(readBack().account, QStringLiteral("13700000000"));
}

void TstIniSetClass::defaultIsTheProgramFolder()
{
    QtIniSetClass::setProgramFolder(QString());
    const QString appDir = QCoreApplication::applicationDirPath();
    if (!QFileInfo(appDir).isWritable())
        QSKIP("the test binary's folder is read-only here");
    QCOMPARE(QtIniSetClass().filePath(), appDir + QStringLiteral("/config/kvset.ini"));
}

QTEST_GUILESS_MAIN(TstIniSetClass)
#include "tst_inisetclass.moc"
