// The sound-effect board: page messages both ways, playing and caching
// against the devserver's sound server, the settings section, and the hot
// keys on the fake backend and on X11 (under Xvfb).
#include "devserver.h"
#include "devserverkit.h"
#include "guikit.h"
#include "hotkeys.h"
#include "makerservice.h"
#include "playbacknotice.h"
#include "qtanchorsoundeffectwidget.h"
#include "recordingplayer.h"
#include "soundcatalogue.h"
#include "testkit.h"
#include "textcodec.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

using Board = QtAnchorSoundEffectWidget;
using robotkit::RecordingPlayer;

namespace {

// Upper bound in milliseconds for every polled wait in this file: downloads, the page load, the
// deletion on the maker server and the X11 key press.
constexpr int kWaitMs = 15000;

// Serializes to compact single-line JSON, so texts built here match the board's messages, which
// several tests compare character by character.
QString json(const QJsonObject &o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Builds a page message of the shape {"action": name, "data": data}, the form that
// handlePageAction and handlePageMessage parse.
QString action(const QString &name, const QJsonValue &data)
{
    return json({{QStringLiteral("action"), name}, {QStringLiteral("data"), data}});
}

// Gives an empty string for text that is not JSON or has no "action" field: fromJson then yields a
// null document whose object() is empty.
QString actionOf(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object().value("action").toString();
}

// A sound of the devserver's sound server, below the sound base.
QString sound(const QString &path)
{
    // For example, sound("custom/c.mp3") gives soundBase() + "/custom/c.mp3", the only kind of src
    // the board accepts from the page.
    return Board::soundBase() + QLatin1Char('/') + path;
}

// Lists every regular file below dir, hidden ones included, at any depth, so the cache checks also
// see stray or partial files; a folder that does not exist gives an empty list.
QStringList filesBelow(const QString &dir)
{
    QStringList files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

} // namespace

// Robot tests of the sound-effect board: each test makes a fresh board, while the temporary home,
// the devserver and the recording player are set up once for the whole run and the fake hot-key
// backend once per test.
class TstSoundEffect : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void readySendsFourListsThenTimer();
    void listActions();
    void playDownloadsAndCachesOnce();
    void unboundedSoundsAreNotCached_data();
    void unboundedSoundsAreNotCached();
    void cachePathStaysInside_data();
    void cachePathStaysInside();
    void damagedSettingsKeepLists();
    void settingsRoundTrip();
    void keyListToHotKey_data();
    void keyListToHotKey();
    void hotKeyIdsAndPresses();
    void reloadReleasesRegistrations();
    void settingsAfterReadyRegisterAndShow();
    void pageNamesOnlyServerSounds_data();
    void pageNamesOnlyServerSounds();
    void removeCustomDeletesOnlyServerSounds();
    void pageReceivesTextsUnchanged();
    void x11HotKeyPlays();
    void failedPlaybackIsSaid();

private:
    // The only place boards are made, so each test starts from a widget with empty lists and no
    // settings.
    std::unique_ptr<Board> makeBoard();
    // Temporary configuration: home, page and log folders, plus per-test overrides such as the
    // transfer time-out.
    std::unique_ptr<testkit::TestConfig> m_config;
    // Serves the sound server and the maker gateway on ephemeral ports; stopped in
    // cleanupTestCase.
    std::unique_ptr<devserver::DevServer> m_server;
    // Owned here: made in init, set as the HotKeys instance, and deleted in cleanup after the
    // instance is cleared.
    tessiva::FakeHotKeys *m_keys = nullptr;
};

// Order matters: the temporary home comes first so that everything later writes below it, and the
// page must be in live_control before any board loads it.
void TstSoundEffect::initTestCase()
{
    m_config = std::make_unique<testkit::TestConfig>();
    QVERIFY(testkit::useTemporaryHome(m_config->configDir() + "/home"));
    QVERIFY(QDir().mkpath(m_config->path("live_control")));
    QFile::copy(QStringLiteral(TESSIVA_PAGES_DIR "/sound.html"),
                m_config->path("live_control/sound.html"));
    m_server = std::make_unique<devserver::DevServer>();
    QString error;
    // Ephemeral ports keep concurrent runs apart; on failure QVERIFY2 prints the reason that
    // start() wrote into error.
    QVERIFY2(m_server->start(devserver::DevServer::Ports::Ephemeral, &error), qPrintable(error));
    // Boards take their sound base from the environment: test readySendsFourListsThenTimer checks
    // it is the sound server's origin plus "/audio". So this must run before the first board is
    // made.
    m_server->applyToEnvironment();
    // From here on, SoundPlayer::create gives a recording player, so tests can read what each
    // board played.
    RecordingPlayer::install();
}

void TstSoundEffect::init()
{
    // A transfer time-out that a test shortened is its own.
    m_config->clearOverride(QStringLiteral("HTTP_TIMEOUT_MS"));
    // A fresh fake for each test, so one test's registrations and releases never show up in the
    // next.
    m_keys = new tessiva::FakeHotKeys;
    tessiva::HotKeys::setInstance(m_keys);
}

void TstSoundEffect::cleanup()
{
    // The global instance is cleared before the fake is deleted, so it never points at a freed
    // backend.
    tessiva::HotKeys::setInstance(nullptr);
    delete m_keys;
    m_keys = nullptr;
}

void TstSoundEffect::cleanupTestCase()
{
    // Restores the factory's Qt player before the server goes away.
    RecordingPlayer::uninstall();
    m_server.reset();
}

std::unique_ptr<Board> TstSoundEffect::makeBoard()
{
    return std::make_unique<Board>();
}

// A ready message answers with exactly four messages, in a fixed order: the catalogue, then the
// common, hot-key and custom lists, which are empty on a fresh board. It also starts the hot-key
// timer.
void TstSoundEffect::readySendsFourListsThenTimer()
{
    auto board = makeBoard();
    QSignalSpy sent(board.get(), &Board::messageSentToPage);
    board->handlePageMessage(Board::kReadyText);
    QCOMPARE(sent.count(), 4);
    QCOMPARE(actionOf(sent.at(0).at(0).toString()), QString("sound_list"));
    QCOMPARE(sent.at(1).at(0).toString(), QString(R"({"action":"common_list","data":[]})"));
    QCOMPARE(sent.at(2).at(0).toString(), QString(R"({"action":"hot_key_list","data":[]})"));
    QCOMPARE(sent.at(3).at(0).toString(), QString(R"({"action":"custom_list","data":[]})"));
    QVERIFY(board->hotKeyTimer()->isActive());
    QCOMPARE(board->hotKeyTimer()->interval(), Board::kHotKeyDelayMs);

    // The catalogue: one line, 82 sounds under the sound base.
    const QString list = sent.at(0).at(0).toString();
    // A newline or a leftover %1 placeholder would mean the catalogue was not built into one
    // compact, fully filled message.
    QVERIFY(!list.contains('\n'));
    QVERIFY(!list.contains("%1"));
    const QJsonObject data = QJsonDocument::fromJson(list.toUtf8()).object().value("data").toObject();
    // QJsonObject::keys() is sorted, so this also fixes the five categories and their alphabetical
    // order.
    QCOMPARE(data.keys(), QStringList({"background", "cheer", "funny", "person", "prop"}));
    int count = 0;
    for (const QString &key : data.keys()) {
        for (const QJsonValue &v : data.value(key).toArray()) {
            ++count;
            // Each entry must lie in the folder of its own category; for example, a "cheer" entry
            // starts with soundBase() + "/cheer/".
            QVERIFY(v.toString().startsWith(Board::soundBase() + "/" + key + "/"));
        }
    }
    QCOMPARE(count, 82);
    QCOMPARE(Board::soundBase(), m_server->origin("SOUND_SERVER") + "/audio");
}

void TstSoundEffect::listActions()
{
    auto board = makeBoard();
    QSignalSpy sent(board.get(), &Board::messageSentToPage);
    // After adding "a" twice and removing it once, exactly one "a" is left, and each change
    // answers with the whole common_list.
    board->handlePageAction(action("add_common", "a"));
    board->handlePageAction(action("add_common", "a"));
    board->handlePageAction(action("remove_common", "a"));
    QCOMPARE(board->commonSounds(), QList<QString>({"a"}));
    QCOMPARE(sent.last().at(0).toString(), QString(R"({"action":"common_list","data":["a"]})"));

    const QJsonObject custom {{"src", sound("custom/c.mp3")}, {"original_name", "名字"}};
    board->handlePageAction(action("add_custom", custom));
    // Cleared so that the count below covers only the six refused or ignored inputs that follow.
    sent.clear();
    // A known src and an empty name send nothing.
    board->handlePageAction(action(
            "add_custom", QJsonObject {{"src", sound("custom/c.mp3")}, {"original_name", "别名"}}));
    board->handlePageAction(action(
            "add_custom", QJsonObject {{"src", sound("custom/d.mp3")}, {"original_name", ""}}));
    // Only the anchor's own custom sounds can be removed.
    board->handlePageAction(action("remove_custom", sound("custom/other.mp3")));
    // Not JSON, no action, unknown action.
    board->handlePageMessage("not json");
    // Valid JSON, but with no action.
    board->handlePageMessage(R"({"data":"a"})");
    // Action names match case-sensitively, so "Add_common" is unknown.
    board->handlePageMessage(R"({"action":"Add_common","data":"a"})");
    QCOMPARE(sent.count(), 0);
    // The refused second add with the same src left the first name in place.
    QCOMPARE(board->customSounds().value(sound("custom/c.mp3")), QString("名字"));
    QCOMPARE(board->commonSounds().size(), 1);

    // Removing one of the anchor's own sounds empties the map and answers with the new, empty
    // custom_list.
    board->handlePageAction(action("remove_custom", sound("custom/c.mp3")));
    QVERIFY(board->customSounds().isEmpty());
    QCOMPARE(sent.last().at(0).toString(), QString(R"({"action":"custom_list","data":[]})"));
}

void TstSoundEffect::playDownloadsAndCachesOnce()
{
    auto board = makeBoard();
    // The board made its player through the factory, so the most recently recorded player is this
    // board's.
    auto *player = RecordingPlayer::made().last();
    QCOMPARE(player->volume(), Board::kStartVolume);
    const QString src = Board::soundBase() + QStringLiteral("/prop/金币掉落.mp3");
    const QString path = "/audio/prop/金币掉落.mp3";
    devserver::HttpServer *sounds = m_server->http("SOUND_SERVER");
    // Earlier requests are dropped so the count below holds only this test's downloads.
    sounds->clearRequests();
    // Three plays of one src: the server sees three requests, yet the cache folder ends with a
    // single file.
    for (int i = 0; i < 3; ++i)
        board->handlePageAction(action("play_sound", src));
    const QString cached = Board::soundCacheDir() + "/prop/金币掉落.mp3";
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(cached), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(sounds->requestsTo(path).size(), 3, kWaitMs);
    QCOMPARE(player->played.size(), 3);
    // The player is given the server URL itself, not the path of the cached file.
    QCOMPARE(player->played.last(), QUrl(src));
    const QByteArray bytes = testkit::readFile(cached);
    QVERIFY(bytes.size() > 1000);
    // The cached bytes must begin with one of the accepted audio headers, not with an error page.
    QVERIFY(bytes.startsWith("ID3") || bytes.startsWith("\xff") || bytes.startsWith("RIFF"));
    QCOMPARE(filesBelow(Board::soundCacheDir()).size(), 1);

    // stop_play stops the player without adding an entry to played.
    board->handlePageAction(action("stop_play", ""));
    QVERIFY(!player->isPlaying());
    QCOMPARE(player->played.size(), 3);
    // The board's volume slider drives the player's volume directly.
    board->horizontalSlider->setValue(0);
    QCOMPARE(player->volume(), 0);
    // Removed so that later tests which expect an empty cache folder, such as
    // unboundedSoundsAreNotCached, start empty.
    QFile::remove(cached);
}

void TstSoundEffect::unboundedSoundsAreNotCached_data()
{
    // Each row gives the trickle interval, the text the warn line must end with, and the transfer
    // time-out to use.
    testkit::addUnboundedRows(tessiva::ReplyKind::Sound);
}

void TstSoundEffect::unboundedSoundsAreNotCached()
{
    QFETCH(int, trickleMs);
    QFETCH(QString, bound);
    QFETCH(QString, timeoutMs);
    // This override belongs to the row only; init clears it before the next test.
    m_config->setOverride(QStringLiteral("HTTP_TIMEOUT_MS"), timeoutMs);
    const QString warnLog = m_config->logDir() + "/warn.log";
    // Only warn lines written after this offset are read.
    const qint64 logged = QFileInfo(warnLog).size();

    auto board = makeBoard();
    const QString src = Board::soundBase() + QStringLiteral("/prop/掌声.mp3");
    // Only the next request for this path gets the never-ending answer, which trickles bytes every
    // trickleMs milliseconds.
    m_server->http("SOUND_SERVER")
            ->overrideNext("/audio/prop/掌声.mp3",
                           testkit::unboundedAnswer(trickleMs, "audio/mpeg"));
    board->handlePageAction(action("play_sound", src));
    QStringList lines;
    // Polls until playSound has logged a warning about the abandoned transfer.
    QTRY_VERIFY_WITH_TIMEOUT(
            !(lines = testkit::linesWith(warnLog, "QtAnchorSoundEffectWidget::playSound", logged))
                     .isEmpty(),
            kWaitMs);
    // Exactly one warn line per abandoned transfer.
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains("/audio/prop/") && lines.first().endsWith(bound),
             qPrintable(lines.first()));
    // A short pause lets any late write reach the disk, so an empty folder really means nothing
    // was cached.
    QTest::qWait(50);
    QCOMPARE(filesBelow(Board::soundCacheDir()), QStringList());
}

void TstSoundEffect::cachePathStaysInside_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("expected"); // below the cache folder, "" for none
    QTest::newRow("catalogue") << "/cheer/欢呼声.mp3" << "cheer/欢呼声.mp3";
    // The query is dropped, so "?x=1" never becomes part of the file name.
    QTest::newRow("query dropped") << "/cheer/a.mp3?x=1" << "cheer/a.mp3";
    // Each row that expects "" names no file below the cache folder, or is not on the sound
    // server, and cachePathOf must return a null string for it.
    QTest::newRow("dot dot") << "/../../escape.mp3" << "";
    QTest::newRow("encoded dot dot") << "/%2E%2E/escape.mp3" << "";
    QTest::newRow("inner dot dot") << "/cheer/../../escape.mp3" << "";
    QTest::newRow("absolute") << "//etc/escape.mp3" << "";
    QTest::newRow("backslash") << "/cheer\\..\\..\\escape.mp3" << "";
    QTest::newRow("folder only") << "/" << "";
    QTest::newRow("foreign host") << "http://elsewhere.example/audio/cheer/a.mp3" << "";
}

void TstSoundEffect::cachePathStaysInside()
{
    QFETCH(QString, relative);
    QFETCH(QString, expected);
    // Relative rows are appended to the sound base and full URLs are used as they are;
    // TolerantMode accepts the odd inputs instead of rejecting them.
    const QUrl url(relative.startsWith("http") ? relative : Board::soundBase() + relative,
                   QUrl::TolerantMode);
    const QString path = Board::cachePathOf(url);
    // For example, "cheer/a.mp3" must give soundCacheDir() + "/cheer/a.mp3".
    QCOMPARE(path, expected.isEmpty() ? QString() : Board::soundCacheDir() + "/" + expected);
}

void TstSoundEffect::damagedSettingsKeepLists()
{
    auto board = makeBoard();
    // A valid section that holds a duplicate common entry, a custom entry with an empty name and a
    // hot key with an empty key list.
    board->setConfig(R"({"common":["a","a"],"custom":[{"src":"s","original_name":"n"},{"src":"t","original_name":""}],)"
                     R"("hot_key":[{"key_src":"a","key_list":[17,65]},{"key_src":"b","key_list":[]}]})");
    // Common entries are kept as loaded, duplicates included.
    QCOMPARE(board->commonSounds(), QList<QString>({"a", "a"}));
    // The custom entry with an empty name is dropped.
    QCOMPARE(board->customSounds().keys(), QStringList({"s"}));
    // The hot key with an empty key list is dropped.
    QCOMPARE(board->hotKeys().keys(), QStringList({"a"}));
    // Unparsable text, an array instead of an object and an empty string are each ignored, so the
    // lists loaded before them stay.
    for (const QString &damaged : {QString("{broken"), QString("[1,2]"), QString()}) {
        board->setConfig(damaged);
        QCOMPARE(board->commonSounds().size(), 2);
        QCOMPARE(board->customSounds().size(), 1);
        QCOMPARE(board->hotKeys().size(), 1);
    }
}

void TstSoundEffect::settingsRoundTrip()
{
    auto board = makeBoard();
    board->handlePageAction(action("add_common", "c1"));
    board->handlePageAction(action(
            "add_custom", QJsonObject {{"src", sound("custom/s.mp3")}, {"original_name", "名"}}));
    // Page messages name the fields "src" and "key"; the settings store them as "key_src" and
    // "key_list".
    board->handlePageAction(action("set_key", QJsonObject{{"src", "k"}, {"key", QJsonArray{1, 2, 3, 4}}}));
    const QString text = board->getConfig();
    // getConfig writes indented JSON, unlike the compact page messages.
    QVERIFY(text.contains('\n'));
    auto other = makeBoard();
    other->setConfig(text);
    // Loading and saving again reproduces the text exactly, so nothing is lost or reordered on the
    // way through.
    QCOMPARE(other->getConfig(), text);
    // A four-key list is kept in the settings even though keysToHotKey gives -1 for it (row
    // "four").
    QCOMPARE(other->hotKeys().value("k"), QList<int>({1, 2, 3, 4}));
}

void TstSoundEffect::keyListToHotKey_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("key");
    // From the rows: the codes before the last are modifiers and the last is the key. Ctrl gives 2
    // and shift adds 4, so 6; a lone key gives 0. A list that cannot be read gives modifiers -1,
    // while the key is still the last code when there are one to three codes.
    QTest::newRow("ctrl+A") << QList<int>{0x11, 0x41} << 2 << 0x41;
    QTest::newRow("shift+ctrl+B") << QList<int>{0x10, 0x11, 0x42} << 6 << 0x42;
    QTest::newRow("alone") << QList<int>{0x41} << 0 << 0x41;
    QTest::newRow("no modifier") << QList<int>{0x41, 0x42} << -1 << 0x42;
    QTest::newRow("windows key") << QList<int>{0x5B, 0x41} << -1 << 0x41;
    QTest::newRow("one bad of two") << QList<int>{0x11, 0x5B, 0x41} << -1 << 0x41;
    QTest::newRow("four") << QList<int>{0x11, 0x10, 0x12, 0x41} << -1 << -1;
    QTest::newRow("none") << QList<int>{} << -1 << -1;
    QTest::newRow("ctrl+shift key") << QList<int>{0x11, 0x10} << 2 << 0x10;
}

void TstSoundEffect::keyListToHotKey()
{
    QFETCH(QList<int>, keys);
    QFETCH(int, modifiers);
    QFETCH(int, key);
    // Both outputs start at -1, the value the rows expect for "unknown".
    int m = -1, k = -1;
    Board::keysToHotKey(keys, m, k);
    QCOMPARE(m, modifiers);
    QCOMPARE(k, key);

    // Registered exactly when both are known.
    auto board = makeBoard();
    // setHotKey registers at once, without waiting for the hot-key timer.
    board->setHotKey("s", keys);
    const bool registered = modifiers >= 0 && key >= 0;
    QCOMPARE(m_keys->registrations().size(), registered ? 1 : 0);
    if (registered) {
        QCOMPARE(m_keys->registrations().first().modifiers, modifiers);
        QCOMPARE(m_keys->registrations().first().virtualKey, key);
    }
    // The key list is stored as given, whether or not it could be registered.
    QCOMPARE(board->hotKeys().value("s"), keys);
}

void TstSoundEffect::hotKeyIdsAndPresses()
{
    auto board = makeBoard();
    auto *player = RecordingPlayer::made().last();
    QSignalSpy sent(board.get(), &Board::messageSentToPage);
    board->handlePageAction(action(
            "set_key",
            QJsonObject {{"src", sound("custom/one.mp3")}, {"key", QJsonArray {0x11, 0x74}}}));
    board->handlePageAction(action(
            "set_key",
            QJsonObject {{"src", sound("custom/two.mp3")}, {"key", QJsonArray {0x11, 0x74}}}));
    // Each set_key takes a new id, one above the last, even when its registration is refused.
    QCOMPARE(board->hotKeyIds().keys(), QList<int>({45032, 45033}));
    // The fake refuses a combination that is already registered, so only the first sound holds
    // ctrl+F5.
    QCOMPARE(m_keys->registrations().size(), 1); // the second is refused
    // press() reports whether any registration took the press; modifiers 2 stand for the ctrl
    // code, 0x11.
    QVERIFY(m_keys->press(2, 0x74));
    QCOMPARE(player->played.last(), QUrl(sound("custom/one.mp3")));

    // Re-set releases the old combination: pressing it plays nothing (the
    // other sound's registration of it was refused).
    board->handlePageAction(action(
            "set_key",
            QJsonObject {{"src", sound("custom/one.mp3")}, {"key", QJsonArray {0x12, 0x41}}}));
    // Setting a new key for the same src releases its old id.
    QVERIFY(m_keys->released().contains(45032));
    const int plays = player->played.size();
    // Nothing holds the old combination any more, so the press finds no taker.
    QVERIFY(!m_keys->press(2, 0x74));
    QCOMPARE(player->played.size(), plays);
    // The alt code, 0x12, gives modifiers 1.
    QVERIFY(m_keys->press(1, 0x41));
    QCOMPARE(player->played.last(), QUrl(sound("custom/one.mp3")));

    // Removing an unknown src only answers with the list.
    sent.clear();
    // Removing a src that has no key only answers with the unchanged hot_key_list.
    board->handlePageAction(action("remove_key", sound("custom/none.mp3")));
    QCOMPARE(sent.count(), 1);
    QCOMPARE(actionOf(sent.at(0).at(0).toString()), QString("hot_key_list"));

    // An id recorded for "" is consumed and plays nothing.
    board->handlePageAction(action("set_key", QJsonObject{{"src", ""}, {"key", QJsonArray{0x11, 0x42}}}));
    const int before = player->played.size();
    // The press is taken, since the registration exists, but no sound is played for an empty src.
    QVERIFY(m_keys->press(2, 0x42));
    QCOMPARE(player->played.size(), before);

    // Destruction releases every registration.
    board.reset();
    // Destroying the board releases every registration it held.
    QVERIFY(m_keys->registrations().isEmpty());
}

void TstSoundEffect::reloadReleasesRegistrations()
{
    auto board = makeBoard();
    const QString section = R"({"hot_key":[{"key_src":"a","key_list":[17,65]},{"key_src":"b","key_list":[18,66]}]})";
    board->setConfig(section);
    board->handlePageMessage(Board::kReadyText);
    // The slot is called directly instead of waiting kHotKeyDelayMs.
    board->SlotHotKeyTimerEvent();
    // The timer does not stay active after it has fired.
    QVERIFY(!board->hotKeyTimer()->isActive());
    QCOMPARE(m_keys->registrations().size(), 2);
    // A second ready message and a reload: still one registration per src.
    board->handlePageMessage(Board::kReadyText);
    board->SlotHotKeyTimerEvent();
    QCOMPARE(m_keys->registrations().size(), 2);
    QCOMPARE(board->hotKeyIds().size(), 2);
    board->setConfig(section);
    // setConfig releases all registrations at once; the new ones wait for the timer.
    QCOMPARE(m_keys->registrations().size(), 0);
    board->SlotHotKeyTimerEvent();
    QCOMPARE(m_keys->registrations().size(), 2);
    // Ids are in ascending order, so the values come out as a then b.
    QCOMPARE(board->hotKeyIds().values(), QList<QString>({"a", "b"}));
}

void TstSoundEffect::settingsAfterReadyRegisterAndShow()
{
    // The page was ready, and its timed registration found no keys, before
    // the anchor's settings came from the server.
    auto board = makeBoard();
    QSignalSpy sent(board.get(), &Board::messageSentToPage);
    board->handlePageMessage(Board::kReadyText);
    board->SlotHotKeyTimerEvent();
    QVERIFY(m_keys->registrations().isEmpty());
    sent.clear();

    const QString one = sound("cheer/欢呼声.mp3");
    const QString two = sound("custom/我的.mp3");
    board->setConfig(
            QJsonDocument(
                    QJsonObject {
                            {"common", QJsonArray {one}},
                            {"custom",
                             QJsonArray {
                                     QJsonObject {{"src", two}, {"original_name", "我的音效"}}}},
                            {"hot_key",
                             QJsonArray {QJsonObject {{"key_src", one},
                                                      {"key_list", QJsonArray {0x11, 0x41}}},
                                         QJsonObject {{"key_src", two},
                                                      {"key_list", QJsonArray {0x12, 0x42}}}}}})
                    .toJson());

    // The page sees the loaded lists at once ...
    QCOMPARE(sent.count(), 3);
    // Three messages in the order common, hot key, custom, with no catalogue; each equals what the
    // board's own builder returns.
    QCOMPARE(sent.at(0).at(0).toString(), board->commonListMessage());
    QCOMPARE(sent.at(1).at(0).toString(), board->hotKeyListMessage());
    QCOMPARE(sent.at(2).at(0).toString(), board->customListMessage());
    // The second hot key's list, 0x12 and 0x42, appears in decimal as [18,66].
    QVERIFY(sent.at(1).at(0).toString().contains("[18,66]"));
    QVERIFY(sent.at(2).at(0).toString().contains("我的音效"));
    // ... and the keys are registered after the same delay as after a ready
    // message, without one.
    QVERIFY(m_keys->registrations().isEmpty());
    // Loading settings starts the timer by itself, with the same interval as a ready message.
    QVERIFY(board->hotKeyTimer()->isActive());
    QCOMPARE(board->hotKeyTimer()->interval(), Board::kHotKeyDelayMs);
    board->SlotHotKeyTimerEvent();
    QCOMPARE(m_keys->registrations().size(), 2);
    auto *player = RecordingPlayer::made().last();
    // Alt+B triggers the custom sound.
    QVERIFY(m_keys->press(1, 0x42));
    QCOMPARE(player->played.last(), QUrl(two));

    // A damaged section changes nothing and sends nothing.
    sent.clear();
    // Damaged text sends no list, starts no timer and leaves the registrations alone.
    board->setConfig(QStringLiteral("{broken"));
    QCOMPARE(sent.count(), 0);
    QVERIFY(!board->hotKeyTimer()->isActive());
    QCOMPARE(m_keys->registrations().size(), 2);
}

void TstSoundEffect::pageNamesOnlyServerSounds_data()
{
    const QString base = Board::soundBase();
    QTest::addColumn<QString>("src");
    // Each row must be refused: a local or non-HTTP scheme, another host, port or scheme, user
    // info, the base itself, a path that only shares the base as a prefix, a path that climbs out,
    // a query or fragment naming another file, or nothing at all.
    QTest::newRow("local file") << "file:///etc/passwd";
    QTest::newRow("local sound") << "file:///home/anchor/secret.mp3";
    QTest::newRow("plain path") << "/audio/custom/a.mp3";
    QTest::newRow("resource") << "qrc:/volume/Resources/volume/laba-nor.png";
    QTest::newRow("data") << "data:audio/mpeg;base64,SUQz";
    QTest::newRow("script") << "javascript:alert(1)";
    QTest::newRow("other host") << "http://elsewhere.example/audio/custom/a.mp3";
    QTest::newRow("other port") << "http://127.0.0.1:1/audio/custom/a.mp3";
    QTest::newRow("other scheme") << QString(base).replace("http://", "ftp://") + "/custom/a.mp3";
    QTest::newRow("user info") << QString(base).replace("://", "://anchor@") + "/custom/a.mp3";
    QTest::newRow("base only") << base;
    QTest::newRow("base folder") << base + "/";
    // The URL only has the base as a prefix: ".../audiox/a.mp3" does not lie below the base
    // folder.
    QTest::newRow("base as prefix") << base + "x/a.mp3";
    QTest::newRow("dot dot") << base + "/../other.mp3";
    QTest::newRow("encoded dot dot") << base + "/custom/%2E%2E/%2E%2E/other.mp3";
    QTest::newRow("backslash") << base + "/custom\\..\\..\\other.mp3";
    QTest::newRow("query naming another file") << base + "/custom/a.mp3?/victim.mp3";
    QTest::newRow("fragment naming another file") << base + "/custom/a.mp3#/victim.mp3";
    QTest::newRow("empty") << "";
}

void TstSoundEffect::pageNamesOnlyServerSounds()
{
    QFETCH(QString, src);
    // The check is also tested on its own, apart from the page actions.
    QVERIFY(!Board::isServerSound(src));

    auto board = makeBoard();
    auto *player = RecordingPlayer::made().last();
    QSignalSpy sent(board.get(), &Board::messageSentToPage);
    board->handlePageAction(
            action("add_custom", QJsonObject {{"src", src}, {"original_name", "名字"}}));
    board->handlePageAction(action("play_sound", src));
    // The refused add and play send nothing, store nothing and play nothing.
    QCOMPARE(sent.count(), 0);
    QVERIFY(board->customSounds().isEmpty());
    QVERIFY(player->played.isEmpty());

    // A sound of the sound server is taken, and played.
    const QString own = sound("custom/我的音效.mp3");
    QVERIFY(Board::isServerSound(own));
    board->handlePageAction(
            action("add_custom", QJsonObject {{"src", own}, {"original_name", "名字"}}));
    board->handlePageAction(action("play_sound", own));
    QCOMPARE(board->customSounds().keys(), QStringList({own}));
    // The accepted sound is played exactly once, by its own URL.
    QCOMPARE(player->played, QList<QUrl>({QUrl(own)}));
}

void TstSoundEffect::removeCustomDeletesOnlyServerSounds()
{
    // Settings saved earlier may hold an entry that is no server sound; it
    // leaves the list without the server being asked to delete anything.
    const QString foreign = "http://elsewhere.example/files/他人的文件.mp3";
    const QString own = sound("custom/我的音效.mp3");
    auto board = makeBoard();
    board->setConfig(
            QJsonDocument(
                    QJsonObject {
                            {"custom",
                             QJsonArray {QJsonObject {{"src", foreign}, {"original_name", "他人"}},
                                         QJsonObject {{"src", own}, {"original_name", "我的"}}}}})
                    .toJson());
    QCOMPARE(board->customSounds().size(), 2);
    // Counts the gateway deletion calls that the board writes to info.log.
    const auto deletionsLogged = [this] {
        return int(
                testkit::readFile(m_config->logDir() + "/info.log").count("del_oss_object_file"));
    };
    const int logged = deletionsLogged();
    // Deletions recorded by the maker server, counted before the removals.
    const int deleted = m_server->maker()->deletedFiles().size();

    board->handlePageAction(action("remove_custom", foreign));
    QCOMPARE(board->customSounds().keys(), QStringList({own}));
    QCOMPARE(deletionsLogged(), logged); // the gateway was not called

    board->handlePageAction(action("remove_custom", own));
    QVERIFY(board->customSounds().isEmpty());
    // Removing the anchor's own sound makes exactly one gateway call.
    QCOMPARE(deletionsLogged(), logged + 1);
    // The deletion reaches the server asynchronously, hence the polling.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->maker()->deletedFiles().size(), deleted + 1, kWaitMs);
    // The server is given only the file name, not the whole URL.
    QCOMPARE(m_server->maker()->deletedFiles().last(), QStringLiteral("我的音效.mp3"));
}

void TstSoundEffect::pageReceivesTextsUnchanged()
{
    auto board = makeBoard();
    QSignalSpy sent(board.get(), &Board::messageSentToPage);
    board->resize(972, 782);
    board->show();
    // The page says it is ready once it is connected.
    QTRY_VERIFY_WITH_TIMEOUT(sent.count() >= 4, kWaitMs);
    // A name with a single quote, a double quote, a newline and non-ASCII text tests how the
    // message to the page is encoded.
    const QString name = QStringLiteral("老板's \"大气\"\n第二行");
    board->handlePageAction(action(
            "add_custom", QJsonObject {{"src", sound("custom/q.mp3")}, {"original_name", name}}));
    // Reads the name back from the page's own custom array, which must hold it unchanged.
    QTRY_COMPARE_WITH_TIMEOUT(
            testkit::runScript(board->webEngineView, "custom.length ? custom[0].original_name : ''").toString(),
            name, kWaitMs);
    // The page's catalogue must hold the same 82 sounds as the catalogue message.
    QCOMPARE(testkit::runScript(board->webEngineView,
                                "Object.keys(catalogue).reduce(function (n, k) { return n + catalogue[k].length; }, 0)")
                     .toInt(),
             82);
    // A click on the page plays through the program.
    auto *player = RecordingPlayer::made().last();
    // Clicks the first sound's first button; the trailing 1 gives the script a plain value to
    // return.
    testkit::runScript(board->webEngineView, "document.querySelector('.sound .ops button').click(); 1");
    QTRY_VERIFY_WITH_TIMEOUT(!player->played.isEmpty(), kWaitMs);
    // The first sound on the page is a background sound, the first category in key order.
    QVERIFY(player->played.last().toString().startsWith(Board::soundBase() + "/background/"));
    testkit::saveScreenshot(board.get(), "soundeffectwidget");
}

void TstSoundEffect::x11HotKeyPlays()
{
    // With no fake set, instance() gives the platform backend; the test runs only when that
    // backend is X11 and xdotool can send keys.
    tessiva::HotKeys::setInstance(nullptr);
    tessiva::HotKeys *backend = tessiva::HotKeys::instance();
    if (backend->backendName() != QLatin1String("x11"))
        QSKIP("no X display");
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        QSKIP("xdotool is missing");
    auto board = makeBoard();
    auto *player = RecordingPlayer::made().last();
    board->setHotKey(sound("custom/f5.mp3"), {0x11, 0x74});
    QCOMPARE(board->hotKeyIds().size(), 1);
    // The same combination is refused a second time.
    QVERIFY(!backend->registerHotKey(0, 1, 2, 0x74));
    // xdotool must exit with 0, or the key never reached the display.
    QCOMPARE(QProcess::execute("xdotool", {"key", "ctrl+F5"}), 0);
    QTRY_VERIFY_WITH_TIMEOUT(player->played.contains(QUrl(sound("custom/f5.mp3"))), kWaitMs);
    board.reset();
    // Released: a fresh registration of the combination is accepted.
    QVERIFY(backend->registerHotKey(0, 1, 2, 0x74));
    // Unregistered again, so nothing stays grabbed after the test.
    QVERIFY(backend->unregisterHotKey(0, 1));
}

// A player that cannot play (no audio device or sound server) does not leave
// the board looking as if it played: a notice over the page and a warn line.
void TstSoundEffect::failedPlaybackIsSaid()
{
    auto board = makeBoard();
    auto *player = RecordingPlayer::made().last();
    QSignalSpy sent(board.get(), &Board::messageSentToPage);
    board->resize(972, 782);
    board->show();
    // Waits for the window to be shown, so that the notice can be checked for visibility and for
    // where it lies.
    QVERIFY(QTest::qWaitForWindowExposed(board.get()));
    // The page is up once it has said it is ready and got its lists.
    QTRY_VERIFY_WITH_TIMEOUT(sent.count() >= 4, kWaitMs);
    // The notice is hidden while nothing has failed.
    QVERIFY(!board->playbackNotice()->isVisible());

    const QString warnLog = m_config->logDir() + "/warn.log";
    // Warn log contents before the play, so that only the added lines are checked.
    const QByteArray before = testkit::readFile(warnLog);
    const QString src = Board::soundBase() + QStringLiteral("/prop/金币掉落.mp3");
    board->handlePageAction(action("play_sound", src));
    QCOMPARE(player->played.last(), QUrl(src));
    // Makes the recording player report a failure with this reason.
    player->fail(QStringLiteral("Could not open audio device for playback."));

    QVERIFY(board->playbackNotice()->isVisible());
    QCOMPARE(board->playbackNotice()->text(), Board::kPlaybackFailedText);
    // The notice lies over the page view, not beside it.
    QVERIFY(board->webEngineView->geometry().intersects(board->playbackNotice()->geometry()));
    const QByteArray added = testkit::readFile(warnLog).mid(before.size());
    // Exactly one new warn line per failure.
    QCOMPARE(added.count('\n'), 1);
    // The line names the src, converted as the program's log does, followed by the player's
    // reason.
    QVERIFY2(added.contains("cannot play " + tessiva::toLocal8Bit(src)
                            + ": Could not open audio device"),
             added.constData());
    // Let the page paint under the notice before the picture is taken.
    QTest::qWait(500);
    testkit::saveScreenshot(board.get(), QStringLiteral("soundeffect_playback_failed"));

    // It goes by itself, and the next sound takes it away at once.
    QMetaObject::invokeMethod(board->playbackNotice()->hideTimer(), "timeout");
    QVERIFY(!board->playbackNotice()->isVisible());
    player->fail(QStringLiteral("again"));
    QVERIFY(board->playbackNotice()->isVisible());
    // A new play hides the notice at once, before any result is known.
    board->handlePageAction(action("play_sound", src));
    QVERIFY(!board->playbackNotice()->isVisible());
}

TESSIVA_GUI_TEST_MAIN(TstSoundEffect)
#include "tst_soundeffect.moc"
