// The basic robot: its form, the eight reactions with their filters, texts
// and send modes, the order one poll takes the room's events in against the
// devserver's room socket, the batch for the data store and its settings
// section.
#include "brennick.h"
#include "demodata.h"
#include "devserver.h"
#include "devserverfixture.h"
#include "forwardlistener.h"
#include "guikit.h"
#include "makerservice.h"
#include "pembrake.h"
#include "qjsonassist.h"
#include "qmiddledataclass.h"
#include "qrobotwidget.h"
#include "qspraymonitoringwidget.h"
#include "qtbasicrobotwidget.h"
#include "recordingplayer.h"
#include "roommessages.h"
#include "roomsocketserver.h"
#include "sabreth.h"
#include "testkit.h"

#include <QGlyphRun>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRawFont>
#include <QTextLayout>
#include <QtTest>

#include <memory>

namespace {

// Demo-data values the devserver's room socket accepts for a login.
const QString kRoom = QString::fromLatin1(devserver::demo::kRoomId);
const QString kCookie = QString::fromLatin1(devserver::demo::kCookie);
const QString kPlatformId = QString::fromLatin1(devserver::demo::kAnchorPlatformId);
const QString kPlatformToken = QString::fromLatin1(devserver::demo::kPlatformToken);
// init() sets this as the user's nickname; reactions to this name are not sent.
const QString kOwnName = QStringLiteral("机器人本人");
// Upper bound for each QTRY wait on the network or on a child process.
constexpr int kWaitMs = 10000;

// A page whose chat entries and spoken texts are recorded.
struct Recorded
{
    Recorded()
    {
        // Chat entries go into sent instead of the queue. Speech requests record their text and a
        // {voice, speed, pitch} triple instead of being synthesised.
        page.setSender([this](const QString &entry) { sent << entry; });
        page.setSpeaker([this](const QString &text, int voice, int speed, int pitch) {
            spoken << text;
            speech << QList<int> {voice, speed, pitch};
        });
    }
    QtBasicRobotWidget page;
    QStringList sent;
    QStringList spoken;
    QList<QList<int>> speech; // voice, speed, pitch of each request
};

// A finished-speech item of the shape Pembrake's list holds. Its msg equals speechUrl(file), which
// is the URL the player is expected to receive.
QString speechItem(const QString &file)
{
    return QStringLiteral("{\"status\":\"success\",\"msg\":\"file:///tmp/%1.wav\"}").arg(file);
}

QUrl speechUrl(const QString &file)
{
    return QUrl(QStringLiteral("file:///tmp/%1.wav").arg(file));
}

kv_rodivod::KV_RoomIn_Model enter(const QString &name, const QString &level)
{
    kv_rodivod::KV_RoomIn_Model item;
    // Sender id 500 shows up as the addressee field of text-mode greetings ("@#&500@#&0").
    item.senderid = QStringLiteral("500");
    item.nickname = name;
    item.richlevel = level;
    item.time = QStringLiteral("1700000000");
    item.roomid = kRoom;
    return item;
}

// Sender id 600 appears in addressed thanks. The receiver defaults to the anchor id init() sets,
// so the gift counts as the anchor's; sender, name "B" and count "3" fill the thanks text.
kv_rodivod::KV_Gift_Model gift(const QString &sender, const QString &value,
                               const QString &receiver = kPlatformId)
{
    kv_rodivod::KV_Gift_Model item;
    item.sendername = sender;
    item.senderid = QStringLiteral("600");
    item.receiverkgid = receiver;
    item.giftname = QStringLiteral("B");
    item.num = QStringLiteral("3");
    item.pvalue = value;
    return item;
}

// One key per filed event. QMap walks keys in string order, so "1901" comes before "201" and "601"
// whatever order the events were filed in.
QStringList keysOf(const QMap<QString, QList<QJsonObject>> &pending)
{
    QStringList keys;
    for (auto it = pending.cbegin(); it != pending.cend(); ++it)
        for (int i = 0; i < it.value().size(); ++i)
            keys << it.key();
    return keys;
}

} // namespace

class TstBasicRobot : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void defaults();
    void greetingWithEmojiIsDrawn();
    void welcome_data();
    void welcome();
    void thanks_data();
    void thanks();
    void otherReactions_data();
    void otherReactions();
    void chatGoesToMonitorWhateverTheSwitches();
    void batchToDataStore();
    void localSocketBacklog();
    void section_data();
    void section();
    void welcomeModeClicks();
    void speechRequest_data();
    void speechRequest();
    void speechPlaysInTurnAndIsBounded();
    void realSpeechWritesAWav();
    void oneTickAgainstRoomSocket();

private:
    devserver::RoomSocketServer *roomSocket() const { return server()->roomSocket(); }
    devserver::ForwardListener *listener() const { return server()->forwardListener(); }

    devserver::DevServer *server() const { return m_fixture.server.get(); }

    testkit::DevServerFixture m_fixture;
    std::unique_ptr<testkit::RecordingPrompter> m_prompter;
};

void TstBasicRobot::initTestCase()
{
    QString error;
    QVERIFY2(m_fixture.start(&error), qPrintable(error));
    roomSocket()->setDemoRoomEnabled(false);
    m_prompter = std::make_unique<testkit::RecordingPrompter>();
    QJsonAssist::getInstance()->setRodIvodToken(kPlatformToken);
    // Local messages go to the devserver's forward listener; this is set before any test sends
    // one.
    qputenv("TESSIVA_FORWARD_SOCKET", ("ws://" + listener()->address()).toUtf8());
}

void TstBasicRobot::cleanupTestCase()
{
    Brennick::getInstance()->closeSslEchoClient();
    m_fixture.server.reset();
}

void TstBasicRobot::init()
{
    // Reset before every test, because reactions compare against the own nickname and the gift
    // receiver against the anchor id.
    QMiddleDataClass::getInstance()->setRodIvodUserInfoFromJson(
            QJsonObject {{QStringLiteral("nickName"), kOwnName}});
    QMiddleDataClass::getInstance()->setAnchorInfoFromJson(
            QJsonObject {{QStringLiteral("rodivodId"), kPlatformId}});
}

void TstBasicRobot::defaults()
{
    QtBasicRobotWidget page;
    QCOMPARE(page.windowTitle(), QStringLiteral("QtBasicRobotWidget"));
    QVERIFY(page.minimumWidth() >= 700);
    QCOMPARE(page.comboBox_welcome_level->count(), 35);
    QCOMPARE(page.comboBox_welcome_level->currentText(), QStringLiteral("1富"));
    QCOMPARE(page.comboBox_up_level->currentIndex(), 0);
    QCOMPARE(page.comboBox_welcom_speak->currentText(), QStringLiteral("对他说"));
    QCOMPARE(page.comboBox_gift_speak->currentIndex(), 1);
    QCOMPARE(page.comboBox_speed->currentText(), QStringLiteral("5"));
    QCOMPARE(page.comboBox_voice->currentText(), QStringLiteral("5"));
    QCOMPARE(page.lineEdit_gift_value->text(), QStringLiteral("5"));
    QVERIFY(page.radioButton_text->isChecked());
    QVERIFY(page.radioButton_0->isChecked());
    QVERIFY(!page.isVoiceMode());
    QVERIFY(!page.comboBox_speed->isEnabled());
    QVERIFY(!page.radioButton_4->isEnabled());
    QVERIFY(!page.isRobotRunning());
    // Every combo box shows its popup through a QListView.
    for (const QComboBox *box : page.findChildren<QComboBox *>())
        QVERIFY(qobject_cast<QListView *>(box->view()));

    // The page as the anchor sees it: the robot page's first tab.
    QRobotWidget robot;
    robot.resize(900, 700);
    robot.show();
    testkit::saveScreenshot(&robot, QStringLiteral("robot_basic"));
}

namespace {

// Pixels of a strong colour (the field's own text, ground and frame are
// greys).
int colouredPixels(const QImage &picture)
{
    // On QColor's 0–255 scales, saturation and value above 120 count only vivid pixels; greys have
    // a saturation near 0.
    int n = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (c.hsvSaturation() > 120 && c.value() > 120)
                ++n;
        }
    return n;
}

} // namespace

void TstBasicRobot::greetingWithEmojiIsDrawn()
{
    // Greetings keep emoji; the field draws them with a font that has them,
    // in colour, rather than as empty boxes.
    QRobotWidget robot;
    robot.resize(900, 700);
    robot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&robot));
    auto *page = robot.findChild<QtBasicRobotWidget *>();
    QVERIFY(page);
    QLineEdit *field = page->lineEdit_welcome;
    const QString greeting = QStringLiteral("欢迎【玩家名】走进直播间！！");
    const QString emoji = QStringLiteral("🎉");

    // A font of the field's fallback has the emoji.
    QTextLayout layout(emoji, field->font());
    // Laying out the emoji alone in the field's font makes glyphRuns() show which font the
    // fallback actually chose.
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    QCOMPARE(runs.size(), 1);
    const QRawFont font = runs.first().rawFont();
    // Glyph index 0 is the missing-glyph box, so the chosen font must both claim the character and
    // give it a real glyph.
    QVERIFY2(font.supportsCharacter(emoji.toUcs4().first())
                     && !runs.first().glyphIndexes().contains(0),
             qPrintable(QStringLiteral("the emoji falls to %1, which lacks it")
                                .arg(font.familyName())));

    // Drawn in colour where it stands.
    field->setText(greeting);
    // A grey box adds no vivid pixels, so more than 20 extra vivid pixels show the emoji drawn in
    // colour.
    const int plain = colouredPixels(field->grab().toImage());
    field->setText(greeting + emoji);
    const int withEmoji = colouredPixels(field->grab().toImage());
    QVERIFY2(withEmoji > plain + 20,
             qPrintable(QStringLiteral("%1 coloured pixels without the emoji, %2 with it")
                                .arg(plain)
                                .arg(withEmoji)));
    testkit::saveScreenshot(&robot, QStringLiteral("robot_basic_emoji_greeting"));
}

void TstBasicRobot::welcome_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("level");
    QTest::addColumn<bool>("voice");
    QTest::addColumn<QString>("entry"); // empty: nothing sent
    QTest::addColumn<bool>("forwarded");

    // The level minimum is the combo's default, so level 0 is below it and level "x" is no number.
    // Neither is greeted, but both are still forwarded.
    QTest::newRow("level 0 below the minimum") << "A" << "0" << false << "" << true;
    QTest::newRow("level 12") << "A" << "12" << false
                              << "欢迎子爵的A走进直播间！！@#&500@#&0" << true;
    // A level past the known titles is still greeted, with a different title word.
    QTest::newRow("level 40") << "A" << "40" << false
                              << "欢迎未知的A走进直播间！！@#&500@#&0" << true;
    QTest::newRow("level x") << "A" << "x" << false << "" << true;
    // The own nickname is neither greeted nor forwarded.
    QTest::newRow("own nickname") << kOwnName << "12" << false << "" << false;
    QTest::newRow("separator in the nickname")
            << "A@#&B" << "1" << false << "欢迎1富的A@#＆B走进直播间！！@#&500@#&0" << true;
    // In voice mode, the level-12 greeting is spoken and not sent, and still forwarded.
    QTest::newRow("voice: spoken, not sent") << "A" << "12" << true << "" << true;
}

void TstBasicRobot::welcome()
{
    QFETCH(QString, name);
    QFETCH(QString, level);
    QFETCH(bool, voice);
    QFETCH(QString, entry);
    QFETCH(bool, forwarded);
    Recorded r;
    if (voice)
        QTest::mouseClick(r.page.radioButton_voice, Qt::LeftButton);
    r.page.welcomeUser(enter(name, level));
    QCOMPARE(r.sent, entry.isEmpty() ? QStringList() : QStringList {entry});
    QCOMPARE(r.spoken.size(), voice ? 1 : 0);
    if (voice)
        QCOMPARE(r.spoken.first(), QStringLiteral("欢迎子爵的A走进直播间！！"));
    // Forwarded means exactly one event filed under "201".
    QCOMPARE(r.page.pendingEventsCopy().value(QStringLiteral("201")).size(), forwarded ? 1 : 0);
}

void TstBasicRobot::thanks_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("receiver");
    QTest::addColumn<QString>("minimum");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("forwarded");

    const QString thanks = QStringLiteral("感谢A送出的3个B。么么哒~");
    // The trailing fields follow the send mode: mode 1 gives sender id 600 and 0, mode 2 gives 600
    // and 1, mode 0 gives 0 and 0.
    QTest::newRow("mode 1") << "A" << "5" << kPlatformId << "5" << 1 << thanks + "@#&600@#&0" << true;
    QTest::newRow("mode 2") << "A" << "5" << kPlatformId << "5" << 2 << thanks + "@#&600@#&1" << true;
    QTest::newRow("mode 0") << "A" << "5" << kPlatformId << "5" << 0 << thanks + "@#&0@#&0" << true;
    // Against minimum 5, value 4 is too small, and empty or "abc" are no numbers. None is thanked,
    // yet each is forwarded.
    QTest::newRow("value 4") << "A" << "4" << kPlatformId << "5" << 1 << "" << true;
    QTest::newRow("value empty") << "A" << "" << kPlatformId << "5" << 1 << "" << true;
    QTest::newRow("value abc") << "A" << "abc" << kPlatformId << "5" << 1 << "" << true;
    // The anchor's own gift is forwarded but not thanked; a gift to another receiver is neither.
    QTest::newRow("own gift") << kOwnName << "50" << kPlatformId << "5" << 1 << "" << true;
    QTest::newRow("other anchor") << "A" << "50" << "999" << "5" << 1 << "" << false;
    // Whatever the field shows is what runs and what is saved.
    QTest::newRow("minimum empty means 1000, 999")
            << "A" << "999" << kPlatformId << "" << 1 << "" << true;
    // The empty minimum counts as 1000, so 999 is skipped and 1000 is thanked.
    QTest::newRow("minimum empty means 1000, 1000")
            << "A" << "1000" << kPlatformId << "" << 1 << thanks + "@#&600@#&0" << true;
}

void TstBasicRobot::thanks()
{
    QFETCH(QString, sender);
    QFETCH(QString, value);
    QFETCH(QString, receiver);
    QFETCH(QString, minimum);
    QFETCH(int, mode);
    QFETCH(QString, entry);
    QFETCH(bool, forwarded);
    Recorded r;
    r.page.lineEdit_gift_value->setText(minimum);
    r.page.comboBox_gift_speak->setCurrentIndex(mode);
    r.page.thankGift(gift(sender, value, receiver));
    QCOMPARE(r.sent, entry.isEmpty() ? QStringList() : QStringList {entry});
    QCOMPARE(r.page.pendingEventsCopy().value(QStringLiteral("601")).size(), forwarded ? 1 : 0);
}

void TstBasicRobot::otherReactions_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("entry");

    // A level-up item is "name@#&level". Three parts or an empty level send nothing, and a medal
    // is announced whatever name it carries.
    QTest::newRow("admin") << 321 << "A" << "恭喜A成为本直播间管理。有您的支持主播会更努力。@#&0@#&0";
    QTest::newRow("admin, own") << 321 << kOwnName << "";
    QTest::newRow("level-up") << 332 << "A@#&B" << "恭喜A成功晋级B。@#&0@#&0";
    QTest::newRow("level-up of 3 parts") << 332 << "A@#&B@#&C" << "";
    QTest::newRow("level-up without level") << 332 << "A@#&" << "";
    QTest::newRow("level-up, own") << 332 << kOwnName + "@#&B" << "";
    QTest::newRow("medal") << 333 << "M" << "恭喜主播获得新的勋章：M@#&0@#&0";
    QTest::newRow("medal whatever the nickname") << 333 << kOwnName
                                                 << "恭喜主播获得新的勋章：" + kOwnName + "@#&0@#&0";
    QTest::newRow("seat") << 300103 << "A" << "感谢A入座贵宾席。@#&0@#&0";
    QTest::newRow("seat, own") << 300103 << kOwnName << "";
}

void TstBasicRobot::otherReactions()
{
    QFETCH(int, command);
    QFETCH(QString, item);
    QFETCH(QString, entry);
    Recorded r;
    // The mode lists do not matter to these four.
    r.page.comboBox_welcom_speak->setCurrentIndex(2);
    r.page.comboBox_gift_speak->setCurrentIndex(2);
    switch (command) {
    case 321: r.page.congratulateAdmin(item); break;
    case 332: r.page.congratulateLevelUp(item); break;
    case 333: r.page.congratulateMedal(item); break;
    default: r.page.thankSeat(item); break;
    }
    QCOMPARE(r.sent, entry.isEmpty() ? QStringList() : QStringList {entry});
    // None of these four reactions files an event for forwarding.
    QVERIFY(r.page.pendingEventsCopy().isEmpty());

    // Switched off, or with an empty template, nothing goes out.
    r.sent.clear();
    // All four are turned off at once: the admin template and lineEdit_grap are emptied and both
    // boxes unticked, so each case meets its own switch.
    r.page.lineEdit_set_admin->clear();
    r.page.checkBox_up_level->setChecked(false);
    r.page.checkBox_medal->setChecked(false);
    r.page.lineEdit_grap->clear();
    switch (command) {
    case 321: r.page.congratulateAdmin(item); break;
    case 332: r.page.congratulateLevelUp(item); break;
    case 333: r.page.congratulateMedal(item); break;
    default: r.page.thankSeat(item); break;
    }
    QVERIFY(r.sent.isEmpty());
}

void TstBasicRobot::chatGoesToMonitorWhateverTheSwitches()
{
    Recorded r;
    for (QCheckBox *box : r.page.findChildren<QCheckBox *>())
        box->setChecked(false);
    QSprayMonitoringWidget *monitor = QSprayMonitoringWidget::getInstance();
    monitor->checkBox_banchat->setChecked(true);
    const int before = monitor->countedSenders();
    r.page.checkChat(QStringLiteral("傻逼@#&某观众@#&777"));
    QCOMPARE(monitor->countedSenders(), before + 1);
    QVERIFY(r.sent.isEmpty());

    // A song request is forwarded and nothing is said.
    kv_rodivod::KV_Sing_Model song;
    song.songName = QStringLiteral("歌");
    // The song request is filed under "1901", and no chat entry is sent.
    r.page.forwardSong(song);
    QVERIFY(r.sent.isEmpty());
    QCOMPARE(r.page.pendingEventsCopy().value(QStringLiteral("1901")).size(), 1);
    delete monitor;
}

void TstBasicRobot::batchToDataStore()
{
    // What the earlier tests forwarded has arrived once a marker follows it.
    Sabreth::getInstance()->send_data_local(QStringLiteral("marker"));
    QTRY_VERIFY_WITH_TIMEOUT(!listener()->texts().isEmpty()
                                     && listener()->texts().last() == QStringLiteral("marker"),
                             kWaitMs);
    listener()->clearReceived();
    Recorded r;
    // Five events filed in this order: 201, 601, 201, 1901, 201. Level 0 and gift value 1 are
    // below their minimums, so nothing is said, but all of them are forwarded.
    r.page.welcomeUser(enter(QStringLiteral("A"), QStringLiteral("0")));
    r.page.thankGift(gift(QStringLiteral("G"), QStringLiteral("1")));
    r.page.welcomeUser(enter(QStringLiteral("B"), QStringLiteral("0")));
    r.page.forwardSong(kv_rodivod::KV_Sing_Model());
    r.page.welcomeUser(enter(QStringLiteral("C"), QStringLiteral("0")));

    // The entry goes out without the sender id, platform and user id empty.
    const QJsonObject first = r.page.pendingEventsCopy().value(QStringLiteral("201")).first();
    // QJsonObject::keys() is sorted: the enter event has these seven members, and senderid is not
    // among them.
    QCOMPARE(first.keys(), (QStringList {"cmd_time", "nickname", "richlevel", "rodivodid",
                                         "roomid", "userid", "wellcomes"}));
    QCOMPARE(first.value("rodivodid").toString(), QString());
    QCOMPARE(first.value("userid").toString(), QString());
    QCOMPARE(r.page.pendingEventsCopy().value(QStringLiteral("601")).first().keys().size(), 13);

    QCOMPARE(keysOf(r.page.pendingEventsCopy()),
             (QStringList {"1901", "201", "201", "201", "601"}));
    QStringList names;
    for (const QJsonObject &event : r.page.pendingEventsCopy().value(QStringLiteral("201")))
        names << event.value("nickname").toString();
    QCOMPARE(names, (QStringList {"A", "B", "C"}));
    // Each event reached the local listener at once, as its own message.
    QTRY_COMPARE_WITH_TIMEOUT(listener()->texts().size(), 5, kWaitMs);
    const QString firstText = listener()->texts().first();
    QCOMPARE(firstText,
             QtBasicRobotWidget::localMessage(
                     "201", QtBasicRobotWidget::roomInModelToJson(enter("A", "0"))));
    // localMessage() output is QJsonDocument's indented text, so this exact prefix is checked byte
    // for byte.
    QVERIFY(firstText.startsWith(QStringLiteral("{\n    \"action\": \"live_data\",\n    \"data\": {\n"
                                                "        \"kv_key\": \"201\",\n")));
    QVERIFY(firstText.contains(QStringLiteral("\"rodivodid\": \"\",")));
    QVERIFY(firstText.contains(QStringLiteral("\"userid\": \"\",")));
    QVERIFY(!firstText.contains(QStringLiteral("senderid")));
    QStringList keys;
    for (const QString &text : listener()->texts())
        keys << QJsonDocument::fromJson(text.toUtf8()).object().value("data").toObject()
                        .value("kv_key").toString();
    QCOMPARE(keys, (QStringList {"201", "601", "201", "1901", "201"}));

    // The batch reaches the data store: one upload per key, keys in order,
    // each an array in filing order; the next batch sends nothing.
    const int before = server()->maker()->uploads().size();
    // The flush empties the pending map at once and makes one upload per key: three here.
    r.page.SlotLocalServerTimerEvent();
    QVERIFY(r.page.pendingEventsCopy().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(server()->maker()->uploads().size(), before + 3, kWaitMs);
    // (Requests may overtake each other on the way: compare by key.)
    QMap<QString, QString> byKey;
    for (const auto &upload : server()->maker()->uploads().mid(before))
        byKey.insert(upload.key, upload.value);
    QCOMPARE(byKey.keys(), (QStringList {"1901", "201", "601"}));
    const QJsonArray enters = QJsonDocument::fromJson(byKey.value("201").toUtf8()).array();
    QCOMPARE(enters.size(), 3);
    QCOMPARE(enters.at(2).toObject().value("nickname").toString(), QStringLiteral("C"));
    // Each upload is its array re-serialised by QJsonDocument::toJson, entries in filing order.
    QCOMPARE(byKey.value("201"), QString::fromUtf8(QJsonDocument(enters).toJson()));
    QCOMPARE(QJsonDocument::fromJson(byKey.value("1901").toUtf8()).array().size(), 1);
    QCOMPARE(QJsonDocument::fromJson(byKey.value("601").toUtf8()).array().size(), 1);
    r.page.SlotLocalServerTimerEvent();
    // Nothing is pending; the short wait gives any stray upload time to arrive before the count is
    // checked.
    QTest::qWait(100);
    QCOMPARE(server()->maker()->uploads().size(), before + 3);
}

void TstBasicRobot::localSocketBacklog()
{
    // Listener away: texts wait, the oldest beyond the bound are dropped.
    Sabreth *local = Sabreth::getInstance();
    const quint16 port = listener()->port();
    // Resetting and closing the listener start the backlog from nothing.
    local->reset();
    listener()->close();
    listener()->clearReceived();
    const int extra = 2;
    // With kMaxBacklog + 2 texts, the two oldest (t0, t1) are dropped, so t2 to t(kMaxBacklog+1)
    // wait.
    for (int i = 0; i < Sabreth::kMaxBacklog + extra; ++i)
        local->send_data_local(QStringLiteral("t%1").arg(i));
    QCOMPARE(local->backlogCount(), Sabreth::kMaxBacklog);
    QCOMPARE(local->droppedCount(), extra);
    QTRY_VERIFY_WITH_TIMEOUT(!local->isConnected(), kWaitMs);

    // Back again: the backlog is delivered once, in order.
    QVERIFY(listener()->listen(port));
    // Retries at once instead of waiting for the reconnect timer.
    local->retryNow();
    QTRY_COMPARE_WITH_TIMEOUT(listener()->texts().size(), Sabreth::kMaxBacklog, kWaitMs);
    QCOMPARE(listener()->texts().first(), QStringLiteral("t%1").arg(extra));
    QCOMPARE(listener()->texts().last(), QStringLiteral("t%1").arg(Sabreth::kMaxBacklog + extra - 1));
    QCOMPARE(local->backlogCount(), 0);
    local->send_data_local(QStringLiteral("now"));
    // After the backlog, a new text goes out directly as the last one received.
    QTRY_COMPARE_WITH_TIMEOUT(listener()->texts().last(), QStringLiteral("now"), kWaitMs);

    // No listener at all: the batch still goes to the data store.
    listener()->close();
    Recorded r;
    r.page.forwardSong(kv_rodivod::KV_Sing_Model());
    const int before = server()->maker()->uploads().size();
    // With the listener closed, the flush still uploads the one song event.
    r.page.SlotLocalServerTimerEvent();
    QTRY_COMPARE_WITH_TIMEOUT(server()->maker()->uploads().size(), before + 1, kWaitMs);
    // The same port is reopened and the socket reset for the tests that follow.
    QVERIFY(listener()->listen(port));
    local->reset();
}

void TstBasicRobot::section_data()
{
    QTest::addColumn<QJsonObject>("welcome");
    QTest::addColumn<bool>("voiceMode");
    QTest::addColumn<QString>("voiceButton");
    QTest::addColumn<int>("voiceId");

    // radioButton_welcome 1 means voice mode. Voice index 2 selects radioButton_4 with id 4, and
    // index 3 selects radioButton_3 with id 3. Without a welcome object, radioButton_0 and text
    // mode apply.
    QTest::newRow("voice 2 → 4, welcome 1")
            << QJsonObject {{"radioButton_welcome", 1}, {"comboBox_speed", 3}, {"comboBox_voice", 2},
                            {"radioButton_voice", 2}}
            << true << "radioButton_4" << 4;
    QTest::newRow("voice 3, welcome 0")
            << QJsonObject {{"radioButton_welcome", 0}, {"comboBox_speed", 0}, {"comboBox_voice", 0},
                            {"radioButton_voice", 3}}
            << false << "radioButton_3" << 3;
    QTest::newRow("no welcome object") << QJsonObject() << false << "radioButton_0" << 0;
}

void TstBasicRobot::section()
{
    QFETCH(QJsonObject, welcome);
    QFETCH(bool, voiceMode);
    QFETCH(QString, voiceButton);
    QFETCH(int, voiceId);

    Recorded r;
    // Voice mode on first: loading text mode must switch it off again.
    QTest::mouseClick(r.page.radioButton_voice, Qt::LeftButton);
    QVERIFY(r.page.isVoiceMode());

    QJsonObject section = QJsonDocument::fromJson(r.page.getConfig().toUtf8()).object();
    // A saved section has 17 members, and comboBox_up_level is not one of them.
    QCOMPARE(section.keys().size(), 17);
    QVERIFY(!section.contains("comboBox_up_level"));
    section.insert("lineEdit_welcome", QStringLiteral("你好【玩家名】"));
    // Numbers load as combo indexes and as field text: 77 shows as "77".
    section.insert("comboBox_welcome_level", 12);
    section.insert("checkBox_gift", false);
    section.insert("lineEdit_gift_value", 77);
    section.insert("welcome", welcome);
    r.page.setConfig(QString::fromUtf8(QJsonDocument(section).toJson()));

    QCOMPARE(r.page.lineEdit_welcome->text(), QStringLiteral("你好【玩家名】"));
    QCOMPARE(r.page.comboBox_welcome_level->currentIndex(), 12);
    QVERIFY(!r.page.checkBox_gift->isChecked());
    QCOMPARE(r.page.lineEdit_gift_value->text(), QStringLiteral("77"));
    QCOMPARE(r.page.isVoiceMode(), voiceMode);
    QCOMPARE(r.page.radioButton_voice->isChecked(), voiceMode);
    QCOMPARE(r.page.comboBox_speed->isEnabled(), voiceMode);
    QVERIFY(r.page.findChild<QRadioButton *>(voiceButton)->isChecked());
    QCOMPARE(r.page.selectedVoice(), voiceId);
    // The speed index stored in the welcome object comes back from getWelcomeConfig().
    QCOMPARE(r.page.getWelcomeConfig().value("comboBox_speed").toInt(),
             welcome.value("comboBox_speed").toInt());

    // Round trip, and texts that are not an object change nothing.
    const QString saved = r.page.getConfig();
    // An array and text that is not JSON both leave every field as it was.
    r.page.setConfig(QStringLiteral("[1]"));
    r.page.setConfig(QStringLiteral("not json"));
    QCOMPARE(r.page.getConfig(), saved);

    // A gift minimum that is no number is shown, used and saved as 1000.
    r.page.lineEdit_gift_value->clear();
    // An empty field counts as 1000. Finishing the edit writes "1000" into the field, and
    // getConfig() then saves it as the number 1000.
    QCOMPARE(r.page.giftMinimum(), 1000);
    r.page.lineEdit_gift_value->setFocus();
    emit r.page.lineEdit_gift_value->editingFinished();
    QCOMPARE(r.page.lineEdit_gift_value->text(), QStringLiteral("1000"));
    QCOMPARE(QJsonDocument::fromJson(r.page.getConfig().toUtf8()).object()
                     .value("lineEdit_gift_value").toInt(),
             1000);
    QVERIFY(r.page.lineEdit_gift_value->validator());
    int pos = 0;
    QString typed = QStringLiteral("abc");
    // The validator refuses letters outright.
    QCOMPARE(r.page.lineEdit_gift_value->validator()->validate(typed, pos), QValidator::Invalid);

    // A section without the gift minimum loads as "0".
    r.page.setConfig(QStringLiteral("{}"));
    // A missing member loads as "0", unlike an emptied field, which means 1000.
    QCOMPARE(r.page.lineEdit_gift_value->text(), QStringLiteral("0"));
}

void TstBasicRobot::welcomeModeClicks()
{
    Recorded r;
    QTest::mouseClick(r.page.radioButton_voice, Qt::LeftButton);
    QVERIFY(r.page.isVoiceMode());
    // The voice buttons and the voice list are enabled only in voice mode.
    QVERIFY(r.page.radioButton_3->isEnabled());
    QTest::mouseClick(r.page.radioButton_text, Qt::LeftButton);
    QVERIFY(!r.page.isVoiceMode());
    QVERIFY(!r.page.radioButton_3->isEnabled());
    QVERIFY(!r.page.comboBox_voice->isEnabled());
}

void TstBasicRobot::speechRequest_data()
{
    QTest::addColumn<int>("speedIndex");
    QTest::addColumn<QString>("voiceButton");
    QTest::addColumn<QList<int>>("request");

    // The request is {voice id, speed, pitch}. Speed index 1 gives 5, index 3 gives 15 and index 0
    // gives 1; pitch stays 5.
    QTest::newRow("defaults") << 1 << "radioButton_0" << QList<int> {0, 5, 5};
    QTest::newRow("speed 15, voice 3") << 3 << "radioButton_3" << QList<int> {3, 15, 5};
    QTest::newRow("speed 1, voice 4") << 0 << "radioButton_4" << QList<int> {4, 1, 5};
}

void TstBasicRobot::speechRequest()
{
    QFETCH(int, speedIndex);
    QFETCH(QString, voiceButton);
    QFETCH(QList<int>, request);
    Recorded r;
    QTest::mouseClick(r.page.radioButton_voice, Qt::LeftButton);
    r.page.comboBox_speed->setCurrentIndex(speedIndex);
    r.page.findChild<QRadioButton *>(voiceButton)->setChecked(true);
    r.page.welcomeUser(enter(QStringLiteral("A"), QStringLiteral("12")));
    // Voice mode makes exactly one speech request per greeting and sends no chat entry.
    QCOMPARE(r.speech, QList<QList<int>> {request});
    QVERIFY(r.sent.isEmpty());
}

void TstBasicRobot::speechPlaysInTurnAndIsBounded()
{
    // Installed before the page is built, so the page's player is a recording one. It is
    // uninstalled only after the page's block has ended.
    robotkit::RecordingPlayer::install();
    Pembrake *speech = Pembrake::getInstance();
    {
        QtBasicRobotWidget page;
        auto *player = qobject_cast<robotkit::RecordingPlayer *>(page.speechPlayer());
        QVERIFY(player);
        QTest::mouseClick(page.radioButton_voice, Qt::LeftButton);
        // Clicking voice mode starts the timer that collects finished speech.
        QVERIFY(page.isVoiceTimerRunning());

        // Two items in one tick: the first plays, the second follows it; a
        // failed item is dropped.
        speech->addFinishedItem(speechItem("a"));
        speech->addFinishedItem(QStringLiteral("{\"status\":\"fail\",\"msg\":\"x\"}"));
        speech->addFinishedItem(speechItem("b"));
        // The first tick plays "a", skips the failed item and queues "b". The second tick starts
        // nothing while "a" plays, and finish() starts "b" at once.
        page.SlotVoiceTimerEvent();
        QCOMPARE(player->played, QList<QUrl> {speechUrl("a")});
        page.SlotVoiceTimerEvent();
        QCOMPARE(player->played.size(), 1);
        player->finish();
        QCOMPARE(player->played, (QList<QUrl> {speechUrl("a"), speechUrl("b")}));
        player->finish();
        // Once "b" has ended and nothing new has come in, a tick plays nothing.
        page.SlotVoiceTimerEvent();
        QCOMPARE(player->played.size(), 2);

        // A busy room: only the newest few wait.
        speech->addFinishedItem(speechItem("playing"));
        // "playing" holds the player, so the next kMaxWaitingSpeech + 3 items wait. Only the
        // newest kMaxWaitingSpeech are kept, which drops 0, 1 and 2 and leaves 3 first.
        page.SlotVoiceTimerEvent();
        for (int i = 0; i < QtBasicRobotWidget::kMaxWaitingSpeech + 3; ++i)
            speech->addFinishedItem(speechItem(QString::number(i)));
        page.SlotVoiceTimerEvent();
        QCOMPARE(page.waitingSpeech().size(), QtBasicRobotWidget::kMaxWaitingSpeech);
        QCOMPARE(page.waitingSpeech().first(), speechUrl("3"));

        // "文字欢迎" ends it: nothing waits, nothing taken later plays.
        speech->addFinishedItem(speechItem("late"));
        const int stops = player->stops;
        // Switching to text stops the player, empties the waiting list and clears Pembrake's list,
        // so "late" never plays.
        QTest::mouseClick(page.radioButton_text, Qt::LeftButton);
        QVERIFY(!page.isVoiceTimerRunning());
        QVERIFY(page.waitingSpeech().isEmpty());
        QVERIFY(player->stops > stops);
        QVERIFY(speech->getMusicList().isEmpty());
        QVERIFY(!page.comboBox_speed->isEnabled());

        // Loading the welcome mode switches the collection too.
        page.setWelcomeConfig(QJsonObject {{"radioButton_welcome", 1}});
        QVERIFY(page.isVoiceTimerRunning());
        page.setWelcomeConfig(QJsonObject {{"radioButton_welcome", 0}});
        QVERIFY(!page.isVoiceTimerRunning());
    }
    robotkit::RecordingPlayer::uninstall();
}

void TstBasicRobot::realSpeechWritesAWav()
{
    // This test runs the real espeak-ng program.
    if (QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty())
        QSKIP("espeak-ng is not installed");
    Pembrake *speech = Pembrake::getInstance();
    // Starts from an empty list, so only this request's item is seen.
    speech->clearMusicList();
    speech->downLoadTextToSpeech(QStringLiteral("欢迎子爵的A走进直播间"), 0, 5, 5);
    QStringList items;
    // The comma expression adds each poll's result to items before testing it, so nothing a poll
    // returns is lost.
    QTRY_VERIFY_WITH_TIMEOUT((items << speech->getMusicList(), !items.isEmpty()), kWaitMs);
    QCOMPARE(items.size(), 1);
    const QJsonObject item = QJsonDocument::fromJson(items.first().toUtf8()).object();
    QCOMPARE(item.value("status").toString(), QStringLiteral("success"));
    const QString file = QUrl(item.value("msg").toString()).toLocalFile();
    // The WAV lands under live_control/tts and starts with the RIFF header.
    QVERIFY2(file.contains(QStringLiteral("/live_control/tts/")), qPrintable(file));
    QFile wav(file);
    QVERIFY(wav.open(QIODevice::ReadOnly));
    QCOMPARE(wav.read(4), QByteArray("RIFF"));

    // Cleared while speaking: nothing is reported.
    speech->downLoadTextToSpeech(QStringLiteral("第二句"), 1, 5, 5);
    QVERIFY(speech->isBusy());
    speech->clearMusicList();
    // Clearing ends the busy state at once, and 200 ms later no item for the cancelled text has
    // appeared.
    QVERIFY(!speech->isBusy());
    QTest::qWait(200);
    QVERIFY(speech->getMusicList().isEmpty());

    // A program that cannot run is reported as a failure with its reason.
    speech->setProgram(QStringLiteral("/nonexistent/espeak-ng"));
    speech->downLoadTextToSpeech(QStringLiteral("x"), 0, 5, 5);
    items.clear();
    QTRY_VERIFY_WITH_TIMEOUT((items << speech->getMusicList(), !items.isEmpty()), kWaitMs);
    const QJsonObject failed = QJsonDocument::fromJson(items.first().toUtf8()).object();
    QCOMPARE(failed.value("status").toString(), QStringLiteral("fail"));
    // A program that cannot start yields a "fail" item with a non-empty reason. The program name
    // is then restored.
    QVERIFY(!failed.value("msg").toString().isEmpty());
    speech->setProgram(QStringLiteral("espeak-ng"));
}

void TstBasicRobot::oneTickAgainstRoomSocket()
{
    QRobotWidget robot;
    robot.setRodIvodCookie(kCookie);
    robot.setRodIvodId(kPlatformId);
    robot.setRoomId(kRoom);
    QtBasicRobotWidget *page = robot.findChild<QtBasicRobotWidget *>();
    QVERIFY(page);
    QStringList sent;
    // Each entry is recorded and also really queued, so the room receives the greetings as chat.
    page->setSender([&sent](const QString &entry) {
        sent << entry;
        Brennick::getInstance()->send_data_rodivod(entry);
    });
    // The lowest level and a minimum of 0 let every generated enter and gift qualify.
    page->comboBox_welcome_level->setCurrentIndex(0);
    page->lineEdit_gift_value->setText(QStringLiteral("0"));
    QSprayMonitoringWidget *monitor = QSprayMonitoringWidget::getInstance();
    monitor->checkBox_banchat->setChecked(true);

    QTest::mouseClick(robot.pushButton_start_robot, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(roomSocket()->loggedInCount() == 1
                                     && !Brennick::getInstance()->getIsNeedReConnect(),
                             kWaitMs);
    QVERIFY(page->isRobotRunning());
    // The batch is flushed here by hand and its content compared below: the
    // page's own flush must not empty it when this test has run longer than
    // the flush interval since the start.
    QTimer *flush = nullptr;
    // The page's flush timer is the active one with the kFlushMs interval.
    for (QTimer *timer : page->findChildren<QTimer *>())
        flush = timer->isActive() && timer->interval() == QtBasicRobotWidget::kFlushMs ? timer : flush;
    QVERIFY(flush);
    flush->stop();
    // The hand-run flush empties whatever the start left pending, so the map below holds only this
    // tick's events.
    page->SlotLocalServerTimerEvent();

    devserver::RoomMessageGenerator generator(kRoom, 16);
    QString chat = generator.make(devserver::RoomMessageGenerator::Chat);
    // Chat messages are generated until one holds a banned word, so the monitor counts it.
    while (!chat.contains(QStringLiteral("傻逼")))
        chat = generator.make(devserver::RoomMessageGenerator::Chat);
    // Three enters, two gifts and the four other reactions, then the chat, with the song last.
    for (int cmd : {201, 201, 201, 601, 601, 321, 332, 333, 300103})
        roomSocket()->pushToRoom(kRoom, generator.make(cmd));
    roomSocket()->pushToRoom(kRoom, chat);
    roomSocket()->pushToRoom(kRoom, generator.make(devserver::RoomMessageGenerator::Song));

    // The poll runs until the song request, pushed last, has been handled.
    const int counted = monitor->countedSenders();
    // Each retry runs one poll. The wait ends once the song, pushed last, is filed under "1901",
    // by which point the earlier messages have been handled.
    QTRY_VERIFY_WITH_TIMEOUT(
            (page->SlotRodIvodTimerEvent(),
             page->pendingEventsCopy().contains(QStringLiteral("1901"))),
            kWaitMs);
    // The five enter and gift events are forwarded along with the song; the four other reactions
    // and the chat file nothing.
    QCOMPARE(keysOf(page->pendingEventsCopy()),
             (QStringList {"1901", "201", "201", "201", "601", "601"}));
    QCOMPARE(monitor->countedSenders(), counted + 1);
    auto count = [&sent](const QString &part) {
        return int(std::count_if(sent.cbegin(), sent.cend(),
                                 [&part](const QString &entry) { return entry.contains(part); }));
    };
    // 3 greetings + 2 thanks + 4 other reactions = 9 entries; the chat and the song send none.
    QCOMPARE(sent.size(), 9);
    QCOMPARE(count(QStringLiteral("走进直播间")), 3);
    QCOMPARE(count(QStringLiteral("么么哒")), 2);
    QCOMPARE(count(QStringLiteral("管理")), 1);
    QCOMPARE(count(QStringLiteral("晋级")), 1);
    QCOMPARE(count(QStringLiteral("勋章")), 1);
    QCOMPARE(count(QStringLiteral("入座贵宾席")), 1);

    // The first greeting reaches the room as chat.
    QTRY_VERIFY_WITH_TIMEOUT(!roomSocket()->chatMessages().isEmpty(), kWaitMs);
    QCOMPARE(roomSocket()->chatMessages().first().frame.value("chatmsg").toString(),
             sent.first().section(QStringLiteral("@#&"), 0, 0));
    // The robot is stopped before the room client is closed.
    robot.findChild<QtBasicRobotWidget *>()->startRobot(false);
    Brennick::getInstance()->closeSslEchoClient();
}

TESSIVA_GUI_TEST_MAIN(TstBasicRobot)
#include "tst_basicrobot.moc"
