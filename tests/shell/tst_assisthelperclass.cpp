/*
 * Qt Test cases for the QtAssistHelperClass singleton. They cover creating the sound folders,
 * random codes, listing audio files, stripping the sound-server address from a URL, the build
 * version and thousands grouping. The member m_config is built with the test object, and
 * initTestCase prepares its sound folder. So the first getInstance call, in
 * soundFoldersMadeOnFirstUse, happens under that location. QtTest runs the slots in declaration
 * order, so that case must stay first to see first-use behaviour.
 */
#include "qtassisthelperclass.h"
#include "testkit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

// Listed alphabetically because the comparison reads folders back sorted with QDir::Name.
const QStringList kSoundFolders = {"background", "cheer", "custom", "funny", "person", "prop"};

// Makes the parent folders, then opens the file for writing, which leaves an existing file empty;
// the result is only whether the open succeeded.
bool touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
}

} // namespace

class TstAssistHelperClass : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void soundFoldersMadeOnFirstUse();
    void soundFoldersNeedTheSoundFolder();
    void randomCode();
    void audioListing();
    void audioListingOfMissingFolder();
    void soundRelativePath_data();
    void soundRelativePath();
    void appFileVersionIsTheBuilds();
    void formatThousands_data();
    void formatThousands();

private:
    // The configuration location the object is first built under.
    testkit::TestConfig m_config;
};

// Runs once before any case: a sound folder holding cheer/kept.mp3 lets the first case show that
// existing folders are left intact.
void TstAssistHelperClass::initTestCase()
{
    QVERIFY(m_config.isValid());
    QVERIFY(QDir().mkpath(m_config.path("live_control/sound")));
    QVERIFY(touch(m_config.path("live_control/sound/cheer/kept.mp3")));
}

void TstAssistHelperClass::soundFoldersMadeOnFirstUse()
{
    QtAssistHelperClass *helper = QtAssistHelperClass::getInstance();
    // A second call must hand back the same pointer, and the object has no Qt parent.
    QCOMPARE(QtAssistHelperClass::getInstance(), helper);
    QVERIFY(!helper->parent());

    const QDir sound(m_config.path("live_control/sound"));
    QStringList made = sound.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    QCOMPARE(made, kSoundFolders);
    // A folder that was there keeps what it held.
    QVERIFY(QFileInfo::exists(sound.filePath("cheer/kept.mp3")));
}

// A fresh configuration location with live_control but no sound folder: initSoundDirs is expected
// to create nothing at all there.
void TstAssistHelperClass::soundFoldersNeedTheSoundFolder()
{
    testkit::TestConfig fresh;
    QVERIFY(QDir().mkpath(fresh.path("live_control")));
    QtAssistHelperClass::getInstance()->initSoundDirs();
    QVERIFY(!QFileInfo::exists(fresh.path("live_control/sound")));
}

void TstAssistHelperClass::randomCode()
{
    // This alphabet has Z twice and no X: 36 characters, 35 distinct, which is what the last two
    // checks rely on.
    const QString alphabet = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWZYZ");
    QtAssistHelperClass *helper = QtAssistHelperClass::getInstance();
    QSet<QString> codes;
    QSet<QChar> seen;
    // Calls in one quick burst: a clock-seeded generator would repeat codes here.
    const int count = 2000;
    for (int i = 0; i < count; ++i) {
        const QString code = helper->getRandomCode();
        QCOMPARE(code.size(), 10);
        for (const QChar c : code) {
            QVERIFY2(alphabet.contains(c), qPrintable(code));
            seen.insert(c);
        }
        codes.insert(code);
    }
    // All 2000 codes must differ, so no code may repeat within the burst.
    QCOMPARE(codes.size(), count);
    QVERIFY(!seen.contains(QLatin1Char('X')));
    QCOMPARE(seen.size(), 35); // every character of the alphabet turns up
}

// getAudioFileList walks a folder tree and appends matches to the given list. Only lower-case
// .mp3, .ogg, .wma and .wav names count, so song.MP3, "mp3", notes.txt, hidden files and hidden
// folders are left out.
void TstAssistHelperClass::audioListing()
{
    QTemporaryDir tree;
    QVERIFY(tree.isValid());
    const QString root = tree.path() + QStringLiteral("/sound");
    for (const char *file :
         {"a.mp3", "a.b.mp3", "c.ogg", "d.wma", "e.wav", "song.MP3", "notes.txt", "mp3",
          ".hidden.mp3", "cheer/x.wav", "cheer/old/z.mp3", "cheer/old/deeper/w.mp3",
          "custom/曲目 一.mp3", ".hiddendir/h.mp3", "empty/readme.txt"})
        QVERIFY(touch(root + QLatin1Char('/') + QString::fromUtf8(file)));
    // Links to a file and to a folder; neither shows up in the expected list, so links are not
    // followed or listed.
    QVERIFY(QFile::link(root + "/a.mp3", root + "/link.mp3"));
    QVERIFY(QFile::link(root + "/cheer", root + "/linkdir"));

    QStringList list = {QStringLiteral("earlier entry")};
    QtAssistHelperClass::getInstance()->getAudioFileList(root, QString(), list);

    // Folders first, each level by name; a file in a subfolder carries only
    // that subfolder's own name.
    const QStringList expected = {
            QStringLiteral("earlier entry"),
            QStringLiteral("deeper/w.mp3"),
            QStringLiteral("old/z.mp3"),
            QStringLiteral("cheer/x.wav"),
            QStringLiteral("custom/曲目 一.mp3"),
            QStringLiteral("/a.b.mp3"),
            QStringLiteral("/a.mp3"),
            QStringLiteral("/c.ogg"),
            QStringLiteral("/d.wma"),
            QStringLiteral("/e.wav"),
    };
    QCOMPARE(list, expected);
}

// A folder that does not exist adds nothing and leaves earlier entries as they were.
void TstAssistHelperClass::audioListingOfMissingFolder()
{
    QTemporaryDir tree;
    QStringList list = {QStringLiteral("kept")};
    QtAssistHelperClass::getInstance()->getAudioFileList(tree.path() + "/none", "p", list);
    QCOMPARE(list, QStringList {QStringLiteral("kept")});
}

void TstAssistHelperClass::soundRelativePath_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("relative");
    // SOUND_SERVER plus "audio/". Every occurrence of it is removed, so "base twice" gives
    // x/y.mp3. Matching is exact text, so a different host, a different letter case or no "audio"
    // segment leaves the URL unchanged.
    const QString base = QStringLiteral("http://sounds.test:8088/audio/");
    QTest::newRow("sound address") << base + "cheer/a.mp3"
                                   << "cheer/a.mp3";
    QTest::newRow("chinese name") << base + QStringLiteral("custom/掌声.mp3")
                                  << QStringLiteral("custom/掌声.mp3");
    QTest::newRow("base twice") << base + "x/" + base + "y.mp3"
                                << "x/y.mp3";
    QTest::newRow("other host") << "http://other.test/audio/a.mp3"
                                << "http://other.test/audio/a.mp3";
    QTest::newRow("other case") << "HTTP://SOUNDS.TEST:8088/audio/a.mp3"
                                << "HTTP://SOUNDS.TEST:8088/audio/a.mp3";
    QTest::newRow("no audio path") << "http://sounds.test:8088/a.mp3"
                                   << "http://sounds.test:8088/a.mp3";
    QTest::newRow("empty") << QString() << QString();
}

void TstAssistHelperClass::soundRelativePath()
{
    QFETCH(QString, url);
    QFETCH(QString, relative);
    // The override is set for each row and cleared after it, so other cases see the normal server.
    m_config.setOverride(QStringLiteral("SOUND_SERVER"),
                         QStringLiteral("http://sounds.test:8088/"));
    QCOMPARE(QtAssistHelperClass::getInstance()->getSoundRelativePath(url), relative);
    m_config.clearOverride(QStringLiteral("SOUND_SERVER"));
}

void TstAssistHelperClass::appFileVersionIsTheBuilds()
{
    const QString version = QtAssistHelperClass::getInstance()->getAppFileVersion();
    // TESSIVA_VERSION comes from the build, and it must be four dot-separated numbers such as
    // 1.2.3.4.
    QCOMPARE(version, QStringLiteral(TESSIVA_VERSION));
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"))
                     .match(version)
                     .hasMatch(),
             qPrintable(version));
}

// Commas go in every three digits counted from the right: "12345" becomes "12,345", and three
// digits or fewer stay as they are.
void TstAssistHelperClass::formatThousands_data()
{
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QString>("grouped");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("1") << "1"
                       << "1";
    QTest::newRow("123") << "123"
                         << "123";
    QTest::newRow("1234") << "1234"
                          << "1,234";
    QTest::newRow("12345") << "12345"
                           << "12,345";
    QTest::newRow("123456") << "123456"
                            << "123,456";
    QTest::newRow("1234567") << "1234567"
                             << "1,234,567";
    QTest::newRow("1000000000") << "1000000000"
                                << "1,000,000,000";
}

void TstAssistHelperClass::formatThousands()
{
    QFETCH(QString, digits);
    QFETCH(QString, grouped);
    QCOMPARE(QtAssistHelperClass::getInstance()->formatThousands(digits), grouped);
}

QTEST_GUILESS_MAIN(TstAssistHelperClass)
#include "tst_assisthelperclass.moc"
