// Automatic speech: its defaults, the interval it accepts, the row each tick
// sends in either order, its list and settings section, and the send queue
// it shares with the basic robot on a real room socket of the devserver.
#include "brennick.h"
#include "demodata.h"
#include "devserver.h"
#include "devserverfixture.h"
#include "guikit.h"
#include "qjsonassist.h"
#include "qrobotwidget.h"
#include "qtlistitemwidget.h"
#include "qtrobotautospeakwidget.h"
#include "roomsocketserver.h"
#include "testkit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QtTest>

#include <memory>

namespace {

// The robot page logs in with the room, cookie and ids from the devserver's demo data, so the
// fixture's room socket accepts it.
const QString kRoom = QString::fromLatin1(devserver::demo::kRoomId);
const QString kCookie = QString::fromLatin1(devserver::demo::kCookie);
const QString kPlatformId = QString::fromLatin1(devserver::demo::kAnchorPlatformId);
const QString kPlatformToken = QString::fromLatin1(devserver::demo::kPlatformToken);
// Upper bound for each QTRY wait on a network round trip; a QTRY returns as soon as its condition
// holds.
constexpr int kWaitMs = 10000;

// The seven rows a new page starts with, in this order. The tick tests index them modulo 7, and
// defaults() checks that each fits the input line's 50-character limit.
const QStringList kDefaults {
        QStringLiteral("万水千山都是情[/猥琐笑]点个关注行不行[/眨眼]千山万水都是爱[/呦呦呦]刷礼物的就是帅[/喝彩]"),
        QStringLiteral("一见钟情点关注，二话不说刷礼物，三生有情卡管理，四季平安开守护，主播也爱你们，么么哒！[/亲亲]"),
        QStringLiteral("欢迎新来的宝宝，点点关注不迷路，刷刷礼物真情露，真心告白求守护，花花草草都是爱~[/抱抱]"),
        QStringLiteral("欢迎来到直播间的宝贝们，点关注不迷路，刷星星可升富，有礼物送礼物，卡管理你最酷，喜欢主播开守护！"),
        QStringLiteral("关注主播不迷路，带领大家上高速！[/猥琐笑]"),
        QStringLiteral("小小红包能升富，点点关注不迷路，文明聊天要记住，系统点歌就是酷，喜欢你就开守护！[/亲亲]"),
        QStringLiteral("万水千山总是情，送点礼物行不行~山穷水尽疑无路，点点关注不迷路~山外青山楼外楼，主播可爱又温柔~")};

using testkit::rowTexts;

// A speech page whose texts are recorded instead of queued.
struct Recorded
{
    // The sender replaces the queue, so each tick's entry lands in sent. The box is ticked because
    // silentTicks shows that a tick with it unticked sends nothing.
    Recorded()
    {
        page.setSender([this](const QString &entry) { sent << entry; });
        page.checkBox->setChecked(true);
    }
    QtRobotAutoSpeakWidget page;
    QStringList sent;
};

// The shape of every entry a tick sends: the row text, then two "@#&"-separated zero fields.
QString entry(const QString &text)
{
    return text + QStringLiteral("@#&0@#&0");
}

} // namespace

class TstAutoSpeak : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void defaults();
    void interval_data();
    void interval();
    void sequentialOrder();
    void positionAfterDeletes();
    void silentTicks();
    void randomOrder();
    void listByClicks();
    void section_data();
    void section();
    void stopEmptiesQueuePauseKeepsIt();

private:
    devserver::RoomSocketServer *roomSocket() const { return server()->roomSocket(); }

    // The fixture owns the server; cleanupTestCase resets it only after the room client is closed.
    devserver::DevServer *server() const { return m_fixture.server.get(); }

    testkit::DevServerFixture m_fixture;
    std::unique_ptr<testkit::RecordingPrompter> m_prompter;
};

void TstAutoSpeak::initTestCase()
{
    QString error;
    // Every test needs the devserver, so a failed start stops the whole run with the fixture's
    // reason.
    QVERIFY2(m_fixture.start(&error), qPrintable(error));
    roomSocket()->setDemoRoomEnabled(false);
    m_prompter = std::make_unique<testkit::RecordingPrompter>();
    // The platform token is set once, before any page logs in to the room socket.
    QJsonAssist::getInstance()->setRodIvodToken(kPlatformToken);
}

void TstAutoSpeak::cleanupTestCase()
{
    // The room client closes before the server goes away, so no connection is left pointing at a
    // server that no longer exists.
    Brennick::getInstance()->closeSslEchoClient();
    m_fixture.server.reset();
}

void TstAutoSpeak::defaults()
{
    QtRobotAutoSpeakWidget page;
    QCOMPARE(page.windowTitle(), QStringLiteral("QtRobotAutoSpeakWidget"));
    QCOMPARE(page.size(), QSize(661, 437));
    QVERIFY(!page.checkBox->isChecked());
    QCOMPARE(page.lineEdit_time->text(), QStringLiteral("5"));
    QVERIFY(page.radioButton_order->isChecked());
    QVERIFY(!page.radioButton_random->isChecked());
    QCOMPARE(page.lineEdit->maxLength(), 50);
    QCOMPARE(page.lineEdit->size(), QSize(364, 30));
    QCOMPARE(page.lineEdit_time->size(), QSize(63, 23));
    QCOMPARE(rowTexts(page.listWidget), kDefaults);
    for (const QString &text : kDefaults)
        QVERIFY(text.size() <= 50);
    // -1 before the first tick, so the first sequential tick sends row 0.
    QCOMPARE(page.speakIndex(), -1);
    QVERIFY(!page.isSpeaking());
    // Rows cannot be selected, are 36 pixels high and carry a QtListItemWidget whose key is the
    // row text; rows are later deleted by that text.
    for (int i = 0; i < page.listWidget->count(); ++i) {
        QListWidgetItem *item = page.listWidget->item(i);
        QCOMPARE(item->flags(), Qt::NoItemFlags);
        QCOMPARE(item->sizeHint().height(), 36);
        auto *row = qobject_cast<QtListItemWidget *>(page.listWidget->itemWidget(item));
        QVERIFY(row);
        QCOMPARE(row->key(), item->text());
    }

    // The page as the anchor sees it: the robot page's third tab.
    QRobotWidget robot;
    robot.resize(900, 640);
    robot.show();
    // The third button shows the speech page in the stacked widget.
    QTest::mouseClick(robot.pushButton_3, Qt::LeftButton);
    QCOMPARE(robot.stackedWidget->currentWidget(), robot.autoSpeakWidget());
    testkit::saveScreenshot(&robot, QStringLiteral("robot_auto_speak"));
}

void TstAutoSpeak::interval_data()
{
    QTest::addColumn<QString>("minutes");
    // Milliseconds of minutes × 60000: 5 gives 300000, and 1440 gives 86400000, one day, the
    // largest value accepted.
    QTest::addColumn<int>("period"); // 0: no timer

    QTest::newRow("5") << "5" << 300000;
    QTest::newRow("1") << "1" << 60000;
    QTest::newRow("1440") << "1440" << 86400000;
    QTest::newRow("0 would flood the queue") << "0" << 0;
    QTest::newRow("-1") << "-1" << 0;
    QTest::newRow("1441") << "1441" << 0;
    // 35792 × 60000 = 2147520000, which is past the int maximum of 2147483647; the value is
    // refused like any other above 1440.
    QTest::newRow("35792 would overflow") << "35792" << 0;
    QTest::newRow("2.5") << "2.5" << 0;
    QTest::newRow("abc") << "abc" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TstAutoSpeak::interval()
{
    QFETCH(QString, minutes);
    QFETCH(int, period);
    QtRobotAutoSpeakWidget page;
    page.lineEdit_time->setText(minutes);
    // Starting reads the field. A refused interval starts no timer, and speakInterval() then
    // reports 0.
    page.startAutoSpeak(true);
    QCOMPARE(page.isSpeaking(), period != 0);
    QCOMPARE(page.speakInterval(), period);
    // Stopping always ends speech, even when the start was refused.
    page.startAutoSpeak(false);
    QVERIFY(!page.isSpeaking());
}

void TstAutoSpeak::sequentialOrder()
{
    Recorded r;
    // Nine ticks over seven rows wrap around: ticks 7 and 8 send rows 0 and 1 again (tick % 7).
    for (int tick = 0; tick < 9; ++tick)
        r.page.SlotSpeakTimerEvent();
    QCOMPARE(r.sent.size(), 9);
    for (int tick = 0; tick < 9; ++tick)
        QCOMPARE(r.sent.at(tick), entry(kDefaults.at(tick % 7)));

    // Stopping and starting again goes on after the row sent last.
    r.page.startAutoSpeak(false);
    // Tick 8 sent row 1, so the next tick sends row 2; stop and start do not reset the position.
    r.page.startAutoSpeak(true);
    r.page.SlotSpeakTimerEvent();
    QCOMPARE(r.sent.last(), entry(kDefaults.at(2)));
}

void TstAutoSpeak::positionAfterDeletes()
{
    Recorded r;
    // Six ticks send rows 0 to 5, leaving the index at 5.
    for (int tick = 0; tick < 6; ++tick)
        r.page.SlotSpeakTimerEvent();
    QCOMPARE(r.page.speakIndex(), 5);
    // Removing rows 6, 5 and 4 leaves rows 0 to 3. Index 5 is then past the end, so the next tick
    // wraps to row 0 and sets the index to 0.
    for (int row : {6, 5, 4})
        r.page.SlotDelteListItem(kDefaults.at(row));
    QCOMPARE(r.page.listWidget->count(), 4);
    r.page.SlotSpeakTimerEvent();
    QCOMPARE(r.sent.last(), entry(kDefaults.at(0)));
    QCOMPARE(r.page.speakIndex(), 0);
}

void TstAutoSpeak::silentTicks()
{
    Recorded r;
    // With the box unticked, a tick neither sends nor moves the index.
    r.page.checkBox->setChecked(false);
    r.page.SlotSpeakTimerEvent();
    QVERIFY(r.sent.isEmpty());
    QCOMPARE(r.page.speakIndex(), -1);

    r.page.checkBox->setChecked(true);
    // Two ticks send rows 0 and 1 (index 1). Once every row is deleted, a tick sends nothing and
    // leaves the index at 1.
    r.page.SlotSpeakTimerEvent();
    r.page.SlotSpeakTimerEvent();
    for (const QString &text : kDefaults)
        r.page.SlotDelteListItem(text);
    QCOMPARE(r.page.listWidget->count(), 0);
    r.page.SlotSpeakTimerEvent();
    QCOMPARE(r.sent.size(), 2);
    QCOMPARE(r.page.speakIndex(), 1);
}

void TstAutoSpeak::randomOrder()
{
    Recorded r;
    // "order":1 selects random order; the members that are left out keep their current values.
    r.page.setAutoSpeakConfig(QStringLiteral("{\"checkBox\":true,\"order\":1}"));
    QVERIFY(r.page.radioButton_random->isChecked());
    QVERIFY(!r.page.radioButton_order->isChecked());

    QRandomGenerator generator(20240601);
    // A copy of the generator yields the same sequence. Each tick must draw exactly one generate()
    // % 7 from the page's generator for the rows to match.
    QRandomGenerator expected(generator);
    r.page.setRandomGenerator(&generator);
    for (int tick = 0; tick < 20; ++tick) {
        r.page.SlotSpeakTimerEvent();
        QCOMPARE(r.sent.last(), entry(kDefaults.at(int(expected.generate() % 7u))));
    }
    // Random order leaves the sequential position alone.
    QCOMPARE(r.page.speakIndex(), -1);
    // r was built before generator and outlives it, so the page must drop the pointer before
    // generator is destroyed at scope end.
    r.page.setRandomGenerator(nullptr);
}

void TstAutoSpeak::listByClicks()
{
    QtRobotAutoSpeakWidget page;
    page.show();
    // Clears the line, types the text and clicks add; the typed text stays in the line afterwards.
    auto add = [&](const QString &text) {
        page.lineEdit->clear();
        // Typed as one key event: key clicks take Latin-1 letters only.
        if (!text.isEmpty())
            QTest::sendKeyEvent(QTest::Click, page.lineEdit, Qt::Key_unknown, text,
                                Qt::NoModifier);
        QTest::mouseClick(page.pushButton_add, Qt::LeftButton);
    };
    // Row 4 already exists and the empty text is skipped, so neither adds a row. The second
    // "主播晚上好" is a duplicate. The 60-character text is cut to 50 by maxLength, so only two rows
    // are added.
    add(kDefaults.at(4));
    add(QString());
    add(QStringLiteral("主播晚上好"));
    add(QStringLiteral("主播晚上好"));
    add(QString(60, QChar(u'哈')));
    QCOMPARE(page.lineEdit->text(), QString(50, QChar(u'哈')));
    QCOMPARE(rowTexts(page.listWidget),
             (kDefaults + QStringList {QStringLiteral("主播晚上好"), QString(50, QChar(u'哈'))}));

    auto *row = qobject_cast<QtListItemWidget *>(page.listWidget->itemWidget(page.listWidget->item(0)));
    QVERIFY(row);
    // The first row's own delete button removes it: 9 rows become 8, and the old row 1 moves to
    // the top.
    row->deleteButton()->click();
    QCOMPARE(page.listWidget->count(), 8);
    QCOMPARE(page.listWidget->item(0)->text(), kDefaults.at(1));
}

void TstAutoSpeak::section_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("minutes");
    QTest::addColumn<bool>("random");

    // The blank and the repeated stored text are dropped, and the new text follows the defaults.
    // section() loads each row twice, so a second load must not add it again.
    QTest::newRow("stored texts added once, defaults kept")
            << R"({"checkBox":true,"listwidget":["下播了","","下播了"],"lineEdit_time":"1","order":0})"
            << kDefaults + QStringList {"下播了"} << true << "1" << false;
    // An empty stored interval stays empty, so the start in section() is refused.
    QTest::newRow("random order, empty interval")
            << R"({"checkBox":false,"listwidget":[],"lineEdit_time":"","order":1})" << kDefaults
            << false << "" << true;
    // With no members, the interval field ends up empty. A text that is not an object leaves the
    // field at its default "5".
    QTest::newRow("missing members") << "{}" << kDefaults << false << "" << false;
    QTest::newRow("no object is ignored") << "[1]" << kDefaults << false << "5" << false;
}

void TstAutoSpeak::section()
{
    QFETCH(QString, text);
    QFETCH(QStringList, rows);
    QFETCH(bool, enabled);
    QFETCH(QString, minutes);
    QFETCH(bool, random);

    QtRobotAutoSpeakWidget page;
    page.setAutoSpeakConfig(text);
    // Loading the same text twice must give the same page as loading it once.
    page.setAutoSpeakConfig(text);
    QCOMPARE(rowTexts(page.listWidget), rows);
    QCOMPARE(page.checkBox->isChecked(), enabled);
    QCOMPARE(page.lineEdit_time->text(), minutes);
    QCOMPARE(page.radioButton_random->isChecked(), random);
    QCOMPARE(page.radioButton_order->isChecked(), !random);
    page.startAutoSpeak(true);
    // Only non-empty intervals appear in these rows, and all of them are valid, so speech starts
    // exactly when the interval is non-empty.
    QCOMPARE(page.isSpeaking(), !minutes.isEmpty());

    // The saved text is QJsonDocument's indented form of the object, and its listwidget holds
    // every row, the defaults included. Loading it into a new page gives back the same text.
    const QString saved = page.getAutoSpeakConfig();
    const QJsonObject o = QJsonDocument::fromJson(saved.toUtf8()).object();
    QCOMPARE(saved, QString::fromUtf8(QJsonDocument(o).toJson()));
    QCOMPARE(o.value("order").toInt(-1), random ? 1 : 0);
    QCOMPARE(o.value("listwidget").toArray().toVariantList(), QVariant(rows).toList());
    QtRobotAutoSpeakWidget next;
    next.setAutoSpeakConfig(saved);
    QCOMPARE(next.getAutoSpeakConfig(), saved);
}

void TstAutoSpeak::stopEmptiesQueuePauseKeepsIt()
{
    // The robot page opens the room socket and starts the speech timer.
    QRobotWidget robot;
    robot.setRodIvodCookie(kCookie);
    robot.setRodIvodId(kPlatformId);
    robot.setRoomId(kRoom);
    QtRobotAutoSpeakWidget *page = robot.autoSpeakWidget();
    page->lineEdit_time->setText(QStringLiteral("1"));
    page->checkBox->setChecked(true);
    // The start button opens the room socket. The wait ends once one login has reached the server
    // and the client no longer asks to reconnect.
    QTest::mouseClick(robot.pushButton_start_robot, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(roomSocket()->loggedInCount() == 1
                                     && !Brennick::getInstance()->getIsNeedReConnect(),
                             kWaitMs);
    // One minute gives a 60000 ms period.
    QCOMPARE(page->speakInterval(), 60000);

    // A tick's text reaches the room as a chat message to the public screen.
    page->SlotSpeakTimerEvent();
    // The room's chatmsg holds only the row text, without the "@#&" fields.
    QTRY_COMPARE_WITH_TIMEOUT(roomSocket()->chatMessages().size(), 1, kWaitMs);
    QCOMPARE(roomSocket()->chatMessages().first().frame.value("chatmsg").toString(),
             kDefaults.at(0));

    // Paused for a reconnect: what is queued is still sent.
    page->SlotSpeakTimerEvent();
    // Pausing stops the timer, so the page is no longer speaking, but the entry queued just before
    // it still reaches the room as the second message.
    page->pauseAutoSpeak();
    QVERIFY(!page->isSpeaking());
    QTRY_COMPARE_WITH_TIMEOUT(roomSocket()->chatMessages().size(), 2, kWaitMs);
    QCOMPARE(roomSocket()->chatMessages().last().frame.value("chatmsg").toString(),
             kDefaults.at(1));

    // Stopped: the queue is emptied, robot replies included; the next text
    // queued is the next one sent.
    page->SlotSpeakTimerEvent();
    Brennick::getInstance()->send_data_rodivod(entry(QStringLiteral("感谢老板")));
    // Stopping empties the queue, so the tick's row and the reply queued before it never go out.
    // If either survived, the third chat message would be that one rather than the marker.
    page->startAutoSpeak(false);
    Brennick::getInstance()->send_data_rodivod(entry(QStringLiteral("标记")));
    QTRY_COMPARE_WITH_TIMEOUT(roomSocket()->chatMessages().size(), 3, kWaitMs);
    QCOMPARE(roomSocket()->chatMessages().last().frame.value("chatmsg").toString(),
             QStringLiteral("标记"));
    // Closes the room client so the next test starts without a connection.
    Brennick::getInstance()->closeSslEchoClient();
}

TESSIVA_GUI_TEST_MAIN(TstAutoSpeak)
#include "tst_autospeak.moc"
