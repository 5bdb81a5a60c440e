#include "brennick.h"
#include "filelogger.h"
#include "gbkfixtures.h"
#include "replyrouting.h"
#include "testkit.h"

#include <QtTest>

// The facade is one object per process: this test creates it once, on a
// temporary configuration location, and checks what it writes there.
class TstBrennick : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void oneInstanceOpensTheThreeLogs();
    void exactLogLine();
    void typeChoosesFileAndLine_data();
    void typeChoosesFileAndLine();
    void textsAsTheyAre_data();
    void textsAsTheyAre();
    void routing_data();
    void routing();
    void repliesEmptyForUnusedFlags();

private:
    QByteArray lastLine(const QString &file) const;

    testkit::TestConfig m_config;
};

void TstBrennick::initTestCase()
{
    QVERIFY(m_config.isValid());
    QVERIFY(!QFile::exists(m_config.logDir() + "/info.log"));
}

void TstBrennick::oneInstanceOpensTheThreeLogs()
{
    Brennick *first = Brennick::getInstance();
    QVERIFY(first);
    QCOMPARE(Brennick::getInstance(), first);
    for (const char *name : {"info.log", "warn.log", "error.log"})
        QVERIFY2(QFile::exists(m_config.logDir() + '/' + name), name);
    QVERIFY(brennick::FileLogger::isOpen(brennick::LogInfo));
    QVERIFY(brennick::FileLogger::isOpen(brennick::LogWarn));
    QVERIFY(brennick::FileLogger::isOpen(brennick::LogError));
}

QByteArray TstBrennick::lastLine(const QString &file) const
{
    QByteArray all = testkit::readFile(m_config.logDir() + '/' + file);
    if (all.endsWith('\n'))
        all.chop(1);
    return all.mid(all.lastIndexOf('\n') + 1);
}

void TstBrennick::exactLogLine()
{
    const QByteArray before = testkit::readFile(m_config.logDir() + "/info.log");
    Brennick::getInstance()->writeLogData(QStringLiteral("main run"), 1);
    const QByteArray after = testkit::readFile(m_config.logDir() + "/info.log");
    const QByteArray added = after.mid(before.size());

    const QRegularExpression line(
            QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2}) (\\d{2}):(\\d{2}):(\\d{2})\tfunction "
                           "\\(Brennick::writeLogData\\)\tline 71\tmain run\n$"));
    const QRegularExpressionMatch m = line.match(QString::fromLatin1(added));
    QVERIFY2(m.hasMatch(), added.constData());
    const QDateTime stamp = QDateTime::fromString(m.captured(0).left(19), "yyyy-MM-dd HH:mm:ss");
    QVERIFY(stamp.isValid());
    QVERIFY(qAbs(stamp.secsTo(QDateTime::currentDateTime())) < 5);
}

void TstBrennick::typeChoosesFileAndLine_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("line");
    QTest::newRow("0 warn") << 0 << "warn.log" << 67;
    QTest::newRow("1 info") << 1 << "info.log" << 71;
    QTest::newRow("2 error") << 2 << "error.log" << 75;
    QTest::newRow("3 error") << 3 << "error.log" << 75;
    QTest::newRow("-1 error") << -1 << "error.log" << 75;
}

void TstBrennick::typeChoosesFileAndLine()
{
    QFETCH(int, type);
    QFETCH(QString, file);
    QFETCH(int, line);
    const QString text = QStringLiteral("type %1 line").arg(type);
    Brennick::getInstance()->writeLogData(text, type);
    const QByteArray last = lastLine(file);
    QVERIFY2(last.endsWith("\tfunction (Brennick::writeLogData)\tline " + QByteArray::number(line)
                           + '\t' + text.toLatin1()),
             last.constData());
    for (const char *other : {"info.log", "warn.log", "error.log"}) {
        if (file != QLatin1String(other))
            QVERIFY(!lastLine(other).endsWith(text.toLatin1()));
    }
}

void TstBrennick::textsAsTheyAre_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("written");
    for (const auto &f : testkit::gbk::fixtures())
        QTest::newRow(f.name) << f.text << f.bytes;
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("zero byte ends the text")
            << QString::fromLatin1("before\0after", 12) << QByteArray("before");
}

void TstBrennick::textsAsTheyAre()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, written);
    Brennick::getInstance()->writeLogData(text, 1);
    const QByteArray last = lastLine("info.log");
    QVERIFY2(last.endsWith("\tline 71\t" + written), last.toHex().constData());
}

void TstBrennick::routing_data()
{
    QTest::addColumn<int>("flag");
    QTest::addColumn<bool>("chat");
    QTest::newRow("99 web") << 99 << false;
    QTest::newRow("0 web") << 0 << false;
    QTest::newRow("-1 web") << -1 << false;
    QTest::newRow("100 chat") << 100 << true;
    QTest::newRow("106 chat") << 106 << true;
    QTest::newRow("99999 chat") << 99999 << true;
}

void TstBrennick::routing()
{
    QFETCH(int, flag);
    QFETCH(bool, chat);
    QCOMPARE(brennick::routeForFlag(flag) == brennick::ReplyRoute::ChatClient, chat);
}

void TstBrennick::repliesEmptyForUnusedFlags()
{
    for (int flag : {0, 12, 99, 100, 99999, -1})
        QCOMPARE(Brennick::getInstance()->GetKVWebRequestRes(flag), QString());
}

QTEST_GUILESS_MAIN(TstBrennick)
#include "tst_brennick.moc"
