/*
 * Tests FileLogger's static interface against real files in a temporary configuration folder.
 * prepareLogPath returns a path in the log folder below CONFIG_DIR, first making any missing
 * folders owner-only and renaming a file that has reached kLogRotateBytes to a timestamp-prefixed
 * name. openFiles opens the info, warn and error files for appending. writeLine formats one
 * tab-separated line and writes it to the file of its level, or to stdout or stderr while that
 * file is not open. The static files are shared by all tests, so cleanup closes them after each
 * one.
 */
#include "filelogger.h"
#include "testkit.h"

#include <QtTest>

#include <sys/stat.h>

using brennick::FileLogger;

class TstFileLogger : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each test function and each data row, so no test's lines land in files another
    // test opened.
    void cleanup();
    void consoleWhileNotOpen_data();
    void consoleWhileNotOpen();
    void missingFolderIsMade_data();
    void missingFolderIsMade();
    void folderThatCannotBeMadeFallsBackToConsole();
    void rotationAtTheLimit_data();
    void rotationAtTheLimit();
    void failedRotationKeepsTheFile();
    void appendsToExistingContent();
    void ownLinesNameTheirFunction();
    void filesAreTheOwnersAlone_data();
    void filesAreTheOwnersAlone();
};

void TstFileLogger::cleanup()
{
    FileLogger::closeFiles();
}

void TstFileLogger::consoleWhileNotOpen_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("fd");
    // A level maps to a console descriptor: info goes to stdout (1), warn and error go to stderr
    // (2).
    QTest::newRow("info to stdout") << int(brennick::LogInfo) << 1;
    QTest::newRow("warn to stderr") << int(brennick::LogWarn) << 2;
    QTest::newRow("error to stderr") << int(brennick::LogError) << 2;
    // 7 is no enum level, and it still goes to stderr, not stdout.
    QTest::newRow("other to stderr") << 7 << 2;
}

void TstFileLogger::consoleWhileNotOpen()
{
    QFETCH(int, level);
    QFETCH(int, fd);
    // Closes the files here too, so the row sees the not-open state whatever ran before it.
    FileLogger::closeFiles();
    // captureFd runs the lambda and returns what was written to that descriptor during the call.
    const QByteArray out = testkit::captureFd(fd, [level] {
        FileLogger::writeLine(level, "Brennick::writeLogData", 71, "to the console");
    });
    // The anchors demand exactly one line: a "yyyy-MM-dd HH:mm:ss" stamp, then "function (name)",
    // "line N" and the message, separated by tabs and ended by a newline. On failure the captured
    // bytes are shown.
    QVERIFY2(QRegularExpression(
                     QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\tfunction "
                                    "\\(Brennick::writeLogData\\)\tline 71\tto the console\n$"))
                     .match(QString::fromLatin1(out))
                     .hasMatch(),
             out.constData());
}

void TstFileLogger::missingFolderIsMade_data()
{
    QTest::addColumn<QString>("below"); // of the temporary folder
    // An empty suffix leaves the configuration folder at the temporary folder, so only "log" is
    // missing; "/never/made" leaves three levels missing.
    QTest::newRow("log folder") << "";
    QTest::newRow("configuration location too") << "/never/made";
}

void TstFileLogger::missingFolderIsMade()
{
    QFETCH(QString, below);
    testkit::TestConfig config(false); // no "/log/" folder
    const QString configDir = config.configDir() + below;
    config.setOverride("CONFIG_DIR", configDir);
    const QString logDir = configDir + "/log";
    QVERIFY(!QFileInfo::exists(logDir));

    // prepareLogPath both returns the file path and makes the folders that lead to it.
    const QString info = FileLogger::prepareLogPath("info.log");
    QCOMPARE(info, logDir + "/info.log");
    // Made for its user alone, every folder of it that was missing.
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
            | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
    // Walks up from the log folder and stops at the temporary folder. For "/never/made" that
    // checks log, made and never, which is three folders; for the empty suffix it checks only log.
    for (QString dir = logDir; dir.size() > config.configDir().size();
         dir = QFileInfo(dir).path()) {
        QVERIFY2(QFileInfo(dir).isDir(), qPrintable(dir));
        QCOMPARE(QFileInfo(dir).permissions(), ownerOnly);
    }
    // openFiles takes encoded byte paths, so each prepared QString path is encoded first.
    FileLogger::openFiles(QFile::encodeName(info),
                          QFile::encodeName(FileLogger::prepareLogPath("warn.log")),
                          QFile::encodeName(FileLogger::prepareLogPath("error.log")));
    QVERIFY(FileLogger::isOpen(brennick::LogInfo));
    FileLogger::writeLine(brennick::LogInfo, "f", 1, "first line");
    QVERIFY(testkit::readFile(info).endsWith("\tline 1\tfirst line\n"));
}

void TstFileLogger::folderThatCannotBeMadeFallsBackToConsole()
{
    testkit::TestConfig config(false);
    // A file stands where the folder belongs.
    QFile blocker(config.logDir());
    // Opening for writing creates an empty regular file at the log folder's path, so the log
    // folder cannot be made there.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QByteArray info = QFile::encodeName(FileLogger::prepareLogPath("info.log"));
    const QByteArray warn = QFile::encodeName(FileLogger::prepareLogPath("warn.log"));
    const QByteArray error = QFile::encodeName(FileLogger::prepareLogPath("error.log"));
    FileLogger::openFiles(info, warn, error);
    // The failed open leaves every level unopened, so the writes below fall back to the console
    // just as they do before openFiles.
    QVERIFY(!FileLogger::isOpen(brennick::LogInfo));

    const QByteArray out = testkit::captureFd(
            1, [] { FileLogger::writeLine(brennick::LogInfo, "f", 1, "info line"); });
    QVERIFY(out.endsWith("\tfunction (f)\tline 1\tinfo line\n"));
    const QByteArray err = testkit::captureFd(
            2, [] { FileLogger::writeLine(brennick::LogWarn, "f", 2, "warn line"); });
    QVERIFY(err.endsWith("\tline 2\twarn line\n"));
}

void TstFileLogger::rotationAtTheLimit_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("moved");
    // The limit is inclusive: a file of exactly kLogRotateBytes is renamed, and one byte less
    // stays in place.
    QTest::newRow("exactly the limit") << brennick::kLogRotateBytes << true;
    QTest::newRow("one byte less") << brennick::kLogRotateBytes - 1 << false;
    QTest::newRow("empty") << qint64(0) << false;
}

void TstFileLogger::rotationAtTheLimit()
{
    QFETCH(qint64, size);
    QFETCH(bool, moved);
    testkit::TestConfig config;
    const QString path = config.logDir() + "/info.log";
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Resizing a new empty file extends it without writing data.
        QVERIFY(f.resize(size)); // sparse: no real disk use
    }
    // Taken before the rotation, so the stamp in the new name must lie within two seconds of it.
    const QDateTime before = QDateTime::currentDateTime();
    QCOMPARE(FileLogger::prepareLogPath("info.log"), path);

    const QStringList rotated
            = QDir(config.logDir()).entryList({"??????????????info.log"}, QDir::Files);
    if (!moved) {
        QCOMPARE(rotated.size(), 0);
        QCOMPARE(QFileInfo(path).size(), size);
        return;
    }
    QCOMPARE(rotated.size(), 1);
    QVERIFY(!QFile::exists(path));
    QCOMPARE(QFileInfo(config.logDir() + '/' + rotated.first()).size(), size);
    // Parsing the first 14 characters proves the prefix is a real date and time, not just 14
    // characters.
    const QDateTime stamp = QDateTime::fromString(rotated.first().left(14), "yyyyMMddHHmmss");
    QVERIFY(stamp.isValid());
    QVERIFY(qAbs(stamp.secsTo(before)) <= 2);

    // A new, empty file is begun.
    FileLogger::openFiles(QFile::encodeName(path), QFile::encodeName(config.logDir() + "/w"),
                          QFile::encodeName(config.logDir() + "/e"));
    FileLogger::writeLine(brennick::LogInfo, "f", 1, "fresh");
    QVERIFY(testkit::readFile(path).endsWith("\tfresh\n"));
    // The line lands in a new file, not after the kLogRotateBytes of the renamed one.
    QVERIFY(QFileInfo(path).size() < 100);
}

void TstFileLogger::failedRotationKeepsTheFile()
{
    testkit::TestConfig config;
    const QString path = config.logDir() + "/warn.log";
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QVERIFY(f.resize(brennick::kLogRotateBytes));
    f.close();
    // The dated names of this and the next seconds are taken already.
    const QDateTime now = QDateTime::currentDateTime();
    // The names for five seconds from now are taken, so the rename's target exists whenever the
    // call below runs within that span.
    for (int s = 0; s < 5; ++s) {
        QFile taken(config.logDir() + '/' + now.addSecs(s).toString("yyyyMMddHHmmss") + "warn.log");
        QVERIFY(taken.open(QIODevice::WriteOnly));
        taken.write("taken");
    }
    // The path is still returned when the rename cannot happen, and the full-size file is left
    // untouched.
    QCOMPARE(FileLogger::prepareLogPath("warn.log"), path);
    QCOMPARE(QFileInfo(path).size(), brennick::kLogRotateBytes);
}

void TstFileLogger::appendsToExistingContent()
{
    testkit::TestConfig config;
    const QString path = config.logDir() + "/error.log";
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("earlier line\n");
    }
    // Only the error file matters here; the other two levels get throwaway names in the same
    // folder.
    FileLogger::openFiles(QFile::encodeName(config.logDir() + "/i"),
                          QFile::encodeName(config.logDir() + "/w"), QFile::encodeName(path));
    FileLogger::writeLine(brennick::LogError, "f", 3, "later line");
    const QByteArray all = testkit::readFile(path);
    // openFiles appends, so the content written before it opened the file comes first.
    QVERIFY(all.startsWith("earlier line\n"));
    QVERIFY(all.endsWith("\tline 3\tlater line\n"));
}

void TstFileLogger::ownLinesNameTheirFunction()
{
    testkit::TestConfig config;
    FileLogger::openFiles(QFile::encodeName(config.logDir() + "/info.log"),
                          QFile::encodeName(config.logDir() + "/w"),
                          QFile::encodeName(config.logDir() + "/e"));
    // BRENNICK_LOG supplies the line on which it is written, which is the next line.
    const int expectedLine = __LINE__ + 1;
    // The newline inside the message is written as it is, not escaped, and one newline ends the
    // entry.
    BRENNICK_LOG(brennick::LogInfo, "SslEchoClient::onConnected", "connected\nsecond");
    const QByteArray all = testkit::readFile(config.logDir() + "/info.log");
    QVERIFY2(all.endsWith("\tfunction (SslEchoClient::onConnected)\tline "
                          + QByteArray::number(expectedLine) + "\tconnected\nsecond\n"),
             all.constData());
}

void TstFileLogger::filesAreTheOwnersAlone_data()
{
    QTest::addColumn<bool>("existing");
    QTest::newRow("new files") << false;
    // Rows with earlier files start them readable by group and others, to show openFiles also
    // narrows the mode of a file that already exists.
    QTest::newRow("files of an earlier run, readable by all") << true;
}

// The log lines hold mobile numbers and masked tokens: whatever the umask,
// each file is readable and writable by its owner only.
void TstFileLogger::filesAreTheOwnersAlone()
{
    QFETCH(bool, existing);
    testkit::TestConfig config;
    const QStringList names {"info.log", "warn.log", "error.log"};
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner
            | QFileDevice::ReadUser | QFileDevice::WriteUser;
    if (existing) {
        for (const QString &name : names) {
            QFile f(config.logDir() + '/' + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.setPermissions(ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        }
    }
    // With umask 0, only what openFiles sets itself restricts new files. The previous mask is put
    // back before any check, so other tests keep it.
    const mode_t previous = ::umask(0);
    FileLogger::openFiles(QFile::encodeName(config.logDir() + "/info.log"),
                          QFile::encodeName(config.logDir() + "/warn.log"),
                          QFile::encodeName(config.logDir() + "/error.log"));
    ::umask(previous);
    // One write per level, so each of the three files has content when it is checked.
    for (int level : {brennick::LogInfo, brennick::LogWarn, brennick::LogError})
        FileLogger::writeLine(level, "f", 1, "13800000000");
    for (const QString &name : names) {
        const QFileInfo info(config.logDir() + '/' + name);
        QVERIFY2(info.size() > 0, qPrintable(name));
        QCOMPARE(info.permissions(), ownerOnly);
    }
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TstFileLogger)
#include "tst_filelogger.moc"
