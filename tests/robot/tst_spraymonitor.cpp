// The abuse-keyword monitor: hit counting per sender and the mute and kick
// requests that reach the platform stand-in through the real platform
// library, the keyword list driven by clicks, and its settings section.
#include "demodata.h"
#include "devserver.h"
#include "devserverfixture.h"
#include "guikit.h"
#include "hollisfer.h"
#include "platform.h"
#include "qmiddledataclass.h"
#include "qrobotwidget.h"
#include "qspraymonitoringwidget.h"
#include "qtcustompushbutton.h"
#include "qtlistitemwidget.h"
#include "testkit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <memory>

namespace {

// The demo room, cookie and user ids are converted from Latin-1, while the viewer's nickname is
// converted from UTF-8 because it may hold non-ASCII text.
const QString kRoom = QString::fromLatin1(devserver::demo::kRoomId);
const QString kCookie = QString::fromLatin1(devserver::demo::kCookie);
const QString kAnchorId = QString::fromLatin1(devserver::demo::kAnchorUserId);
const QString kViewerId = QString::fromLatin1(devserver::demo::kViewerUserId);
const QString kViewerName = QString::fromUtf8(devserver::demo::kViewerNickname);
constexpr int kWaitMs = 10000;

// These are the keyword rows a new monitor shows, in order, as defaults() checks. The last one has
// a full-width comma, and lines_data expects the half-width form not to match it.
const QStringList kDefaults {QStringLiteral("傻逼"), QStringLiteral("垃圾主播"),
                             QStringLiteral("傻逼主播"), QStringLiteral("需要星币的，加我")};

// This builds a chat line in the form checkChatMessage takes: message, nickname and id joined by
// "@#&". For example, line("傻逼", "n", "1") gives "傻逼@#&n@#&1". lines_data expects no count for a
// line with two parts, with an extra separator in the message, or with an empty nickname.
QString line(const QString &message, const QString &name, const QString &id)
{
    return message + "@#&" + name + "@#&" + id;
}

// This builds the key the monitor counts a sender under, id first and then nickname, so key("1",
// "n") is "1@#&n". The same id under two nicknames is therefore two senders, as
// ownAndAnchorLinesNotCounted shows.
QString key(const QString &id, const QString &name)
{
    return id + "@#&" + name;
}

using testkit::rowTexts;

using Monitor = std::unique_ptr<QSprayMonitoringWidget>;

} // namespace

// One server fixture serves every test function. It is started in initTestCase and released in
// cleanupTestCase, and init clears its recorded requests between functions.
class TstSprayMonitor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void defaults();
    void countSequences_data();
    void countSequences();
    void thresholdTypedLater();
    void lines_data();
    void lines();
    void ownAndAnchorLinesNotCounted();
    void nicknameReachesPlatformExactly();
    void countsAreBounded();
    void listByClicks();
    void section_data();
    void section();

private:
    Monitor newMonitor();
    devserver::PlatformStandIn *platform() const { return server()->platform(); }
    // The actions recorded since the given count, sorted: "banChat", "kickOut"
    // or both joined with "+".
    QString actionsSince(int from) const;

    devserver::DevServer *server() const { return m_fixture.server.get(); }

    testkit::DevServerFixture m_fixture;
};

void TstSprayMonitor::initTestCase()
{
    QString error;
    // If the server cannot start, the whole test case stops, with the reason the fixture wrote
    // into error.
    QVERIFY2(m_fixture.start(&error), qPrintable(error));

    // The platform library learns the cookie and the bound room, as the main
    // window has it do after sign-in.
    Hollisfer *platformWeb = Hollisfer::getInstance();
    // Each platform call answers later. The test waits for a non-empty result under the call's
    // flag before making the next call, so the room is bound only after the cookie has been taken.
    platformWeb->get_info_from_url(kCookie);
    QTRY_VERIFY_WITH_TIMEOUT(!platformWeb->GetWebResultByFlag(1001).isEmpty(), kWaitMs);
    platformWeb->setAnchorInfo(kRoom);
    QTRY_VERIFY_WITH_TIMEOUT(!platformWeb->GetWebResultByFlag(1005).isEmpty(), kWaitMs);
}

void TstSprayMonitor::cleanupTestCase()
{
    // Releasing the server here ends it before the test object is destroyed.
    m_fixture.server.reset();
}

void TstSprayMonitor::init()
{
    // Each function starts with no recorded requests and empty anchor and account info, so
    // identities set by one test cannot make another test skip lines.
    platform()->clearRoomManageRequests();
    QMiddleDataClass::getInstance()->setAnchorInfoFromJson(QJsonObject());
    QMiddleDataClass::getInstance()->setRodIvodUserInfoFromJson(QJsonObject());
}

Monitor TstSprayMonitor::newMonitor()
{
    // The process's one monitor: deleting it lets the next call build a
    // fresh one, with empty counts.
    Monitor monitor(QSprayMonitoringWidget::getInstance());
    monitor->setRodIvodCookie(kCookie);
    return monitor;
}

// This collects the actions recorded from index from onward, sorts them and joins them with "+". A
// hit that records kickOut before banChat still reads "banChat+kickOut", and a hit with no new
// request reads "".
QString TstSprayMonitor::actionsSince(int from) const
{
    QStringList actions;
    const QList<devserver::RoomManageRequest> all = platform()->roomManageRequests();
    for (int i = from; i < all.size(); ++i)
        actions << all.at(i).action;
    actions.sort();
    return actions.join('+');
}

void TstSprayMonitor::defaults()
{
    Monitor monitor = newMonitor();
    QCOMPARE(monitor->windowTitle(), QStringLiteral("QSprayMonitoringWidget"));
    QCOMPARE(monitor->size(), QSize(749, 499));
    QCOMPARE(monitor->minimumSize(), QSize(720, 425));
    QCOMPARE(rowTexts(monitor->listWidget), kDefaults);
    QVERIFY(monitor->listWidget->alternatingRowColors());
    for (int i = 0; i < monitor->listWidget->count(); ++i) {
        QListWidgetItem *item = monitor->listWidget->item(i);
        QCOMPARE(item->flags(), Qt::NoItemFlags);
        QCOMPARE(item->sizeHint().height(), 36);
        auto *row = qobject_cast<QtListItemWidget *>(monitor->listWidget->itemWidget(item));
        QVERIFY(row);
        QCOMPARE(row->key(), item->text());
    }
    QVERIFY(monitor->checkBox_banchat->isChecked());
    QVERIFY(monitor->checkBox_kickoff->isChecked());
    QCOMPARE(monitor->lineEdit_banchat->text(), QStringLiteral("3"));
    QCOMPARE(monitor->lineEdit_kickoff->text(), QStringLiteral("5"));
    QCOMPARE(monitor->label_20->text(), QStringLiteral("PS:此操作需要拥有直播间管理权限！！"));
    // The monitor is deleted before the robot page is built, so the robot page below runs without
    // it.
    monitor.reset();

    // The page as the anchor sees it: the robot page's second tab.
    QRobotWidget robot;
    robot.resize(900, 640);
    robot.show();
    // The second tab button switches the page stack to the monitor page.
    QTest::mouseClick(robot.pushButton_2, Qt::LeftButton);
    QCOMPARE(robot.stackedWidget->currentWidget(), robot.sprayMonitoringWidget());
    testkit::saveScreenshot(&robot, QStringLiteral("robot_spray_monitor"));
}

// Each row gives the monitor's settings and the actions expected at each successive hit of one
// sender. In "kick only at 5", kicks come at hits 5, 10 and 15, so the count starts again after
// each action. With a threshold of 0, every hit fires.
void TstSprayMonitor::countSequences_data()
{
    QTest::addColumn<bool>("banOn");
    QTest::addColumn<QString>("banAt");
    QTest::addColumn<bool>("kickOn");
    QTest::addColumn<QString>("kickAt");
    QTest::addColumn<QStringList>("perHit"); // the actions of each hit, in order

    const QString ban = QStringLiteral("banChat");
    const QString kick = QStringLiteral("kickOut");
    const QString none;
    QTest::newRow("mute 3, kick 5: the kick never comes")
            << true << "3" << true << "5"
            << QStringList {none, none, ban, none, none, ban, none, none, ban, none};
    QTest::newRow("both 3 alternate")
            << true << "3" << true << "3"
            << QStringList {none, none, ban, none, kick, none, none, ban, none, kick};
    QTest::newRow("kick only at 5")
            << false << "3" << true << "5"
            << QStringList {none, none, none, none, kick, none, none, none, none, kick,
                            none, none, none, none, kick};
    QTest::newRow("mute 5, kick 3: the mute never comes")
            << true << "5" << true << "3"
            << QStringList {none, none, kick, none, none, kick, none, none, kick};
    // One hit makes two requests here, written in the sorted "+" form that actionsSince returns.
    QTest::newRow("both 1: mute and kick at every hit")
            << true << "1" << true << "1"
            << QStringList {ban + '+' + kick, ban + '+' + kick, ban + '+' + kick};
    QTest::newRow("0 fires at every hit")
            << true << "0" << false << "5" << QStringList {ban, ban};
    QTest::newRow("both off") << false << "1" << false << "1" << QStringList {none, none};
}

void TstSprayMonitor::countSequences()
{
    QFETCH(bool, banOn);
    QFETCH(QString, banAt);
    QFETCH(bool, kickOn);
    QFETCH(QString, kickAt);
    QFETCH(QStringList, perHit);

    // Each row gets a fresh monitor, so its counts start at zero, and the four settings are set
    // before the first hit.
    Monitor monitor = newMonitor();
    monitor->checkBox_banchat->setChecked(banOn);
    monitor->lineEdit_banchat->setText(banAt);
    monitor->checkBox_kickoff->setChecked(kickOn);
    monitor->lineEdit_kickoff->setText(kickAt);

    int recorded = 0;
    for (int hit = 0; hit < perHit.size(); ++hit) {
        // This line holds two default keywords, "傻逼" and "傻逼主播". The lines() test shows that such
        // a line still counts once.
        monitor->checkChatMessage(line(QStringLiteral("你个傻逼主播"), kViewerName, kViewerId));
        // The expected number of new requests is the number of "+"-joined parts, or 0 for an empty
        // entry.
        const int expected = perHit.at(hit).isEmpty() ? 0 : perHit.at(hit).split('+').size();
        // When no action is expected this passes at once. A request that arrives late is then
        // caught by the next hit's check through actionsSince.
        QTRY_COMPARE_WITH_TIMEOUT(platform()->roomManageRequests().size(), recorded + expected,
                                  kWaitMs);
        QVERIFY2(actionsSince(recorded) == perHit.at(hit),
                 qPrintable(QStringLiteral("hit %1: %2").arg(hit + 1).arg(actionsSince(recorded))));
        recorded += expected;
    }
    // Every request must name the viewer and nickname from the chat line and the room bound in
    // initTestCase.
    for (const devserver::RoomManageRequest &r : platform()->roomManageRequests()) {
        QCOMPARE(r.targetUserId, kViewerId);
        QCOMPARE(r.nickname, kViewerName);
        QCOMPARE(r.roomId, kRoom);
    }
}

void TstSprayMonitor::thresholdTypedLater()
{
    // A field that is no number switches the action off, but the hits are
    // still counted: the first hit after a number at or below the count is
    // typed fires.
    Monitor monitor = newMonitor();
    monitor->checkBox_kickoff->setChecked(false);
    monitor->lineEdit_banchat->setText(QStringLiteral("abc"));
    const QString hit = line(QStringLiteral("傻逼"), kViewerName, kViewerId);
    for (int i = 0; i < 4; ++i)
        monitor->checkChatMessage(hit);
    // With "abc" as the mute threshold nothing fires, yet the count under the sender's key has
    // still reached 4.
    QCOMPARE(monitor->banChatCount(key(kViewerId, kViewerName)), 4);

    monitor->lineEdit_banchat->setText(QStringLiteral("3"));
    // The fifth hit meets the threshold of 3 typed just before, fires a single mute, and sets the
    // count back to 0.
    monitor->checkChatMessage(hit);
    QTRY_COMPARE_WITH_TIMEOUT(platform()->roomManageRequests().size(), 1, kWaitMs);
    QCOMPARE(platform()->roomManageRequests().first().action, QStringLiteral("banChat"));
    QCOMPARE(monitor->banChatCount(key(kViewerId, kViewerName)), 0);
}

void TstSprayMonitor::lines_data()
{
    QTest::addColumn<QString>("keyword"); // added to the defaults when not empty
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("counted"); // the sender key that got a hit, "" for none

    // A sender key, when one is expected, is always the viewer's, because every line here comes
    // from the viewer.
    const QString viewer = key(kViewerId, kViewerName);
    QTest::newRow("default through the first row")
            << QString() << line(QStringLiteral("傻逼主播下播吧"), kViewerName, kViewerId) << viewer;
    QTest::newRow("last default with its full-width comma")
            << QString() << line(QStringLiteral("需要星币的，加我"), kViewerName, kViewerId) << viewer;
    QTest::newRow("half-width comma is another text")
            << QString() << line(QStringLiteral("需要星币的,加我"), kViewerName, kViewerId) << QString();
    QTest::newRow("clean line") << QString() << line(QStringLiteral("主播好"), kViewerName, kViewerId)
                                << QString();
    QTest::newRow("latin keyword, same case")
            << "SB" << line(QStringLiteral("you SB"), kViewerName, kViewerId) << viewer;
    QTest::newRow("latin keyword is case-sensitive")
            << "SB" << line(QStringLiteral("you sb"), kViewerName, kViewerId) << QString();
    QTest::newRow("empty name part") << QString()
                                     << QStringLiteral("傻逼@#&@#&") + kViewerId << QString();
    QTest::newRow("separator inside the message")
            << QString() << line(QStringLiteral("傻逼@#&傻逼"), kViewerName, kViewerId) << QString();
    QTest::newRow("two parts only") << QString() << QStringLiteral("傻逼@#&") + kViewerName
                                    << QString();
}

void TstSprayMonitor::lines()
{
    QFETCH(QString, keyword);
    QFETCH(QString, text);
    QFETCH(QString, counted);

    Monitor monitor = newMonitor();
    // Both thresholds are set to 100, so no action fires and each count stays readable after a
    // single hit.
    monitor->lineEdit_banchat->setText(QStringLiteral("100"));
    monitor->lineEdit_kickoff->setText(QStringLiteral("100"));
    if (!keyword.isEmpty()) {
        monitor->lineEdit_key_word->setText(keyword);
        // Calling the add slot directly appends the keyword typed into the field.
        monitor->on_pushButton_add_key_word_clicked();
    }
    monitor->checkChatMessage(text);
    // A counted line adds exactly one sender, with 1 in both its mute count and its kick count.
    QCOMPARE(monitor->countedSenders(), counted.isEmpty() ? 0 : 1);
    if (!counted.isEmpty()) {
        QCOMPARE(monitor->banChatCount(counted), 1);
        QCOMPARE(monitor->kickOffCount(counted), 1);
    }
}

void TstSprayMonitor::ownAndAnchorLinesNotCounted()
{
    Monitor monitor = newMonitor();
    monitor->lineEdit_banchat->setText(QStringLiteral("1"));
    monitor->lineEdit_kickoff->setText(QStringLiteral("1"));
    QMiddleDataClass *session = QMiddleDataClass::getInstance();
    // Only this test sets the anchor and the signed-in account, so that lines from them are
    // skipped.
    session->setAnchorInfoFromJson(QJsonObject {{"userId", kAnchorId}});
    session->setRodIvodUserInfoFromJson(QJsonObject {{"nickName", QStringLiteral("机器人号")},
                                                     {"rodivodId", "400009"}});
    monitor->setRodIvodId(QStringLiteral("400009"));

    // A greeting of the robot quoting a nickname with a keyword comes back as
    // a chat line of the signed-in account.
    const QString greeting = QStringLiteral("欢迎 傻逼主播 进入直播间");
    // All three greetings are skipped: the first comes from the anchor's id, the second carries
    // the account's nickname under another id, and the third carries the account's id under
    // another nickname.
    monitor->checkChatMessage(line(greeting, QStringLiteral("演示主播"), kAnchorId));
    monitor->checkChatMessage(line(greeting, QStringLiteral("机器人号"), QStringLiteral("300077")));
    monitor->checkChatMessage(line(greeting, QStringLiteral("改了名"), QStringLiteral("400009")));
    QCOMPARE(monitor->countedSenders(), 0);

    // The same id under two nicknames is two senders.
    monitor->checkChatMessage(line(greeting, QStringLiteral("甲"), kViewerId));
    monitor->checkChatMessage(line(greeting, QStringLiteral("乙"), kViewerId));
    QTRY_COMPARE_WITH_TIMEOUT(platform()->roomManageRequests().size(), 4, kWaitMs);
    QStringList nicknames;
    for (const devserver::RoomManageRequest &r : platform()->roomManageRequests()) {
        QCOMPARE(r.targetUserId, kViewerId);
        nicknames << r.nickname;
    }
    nicknames.sort();
    QCOMPARE(nicknames, (QStringList {"乙", "乙", "甲", "甲"}));
}

void TstSprayMonitor::nicknameReachesPlatformExactly()
{
    Monitor monitor = newMonitor();
    monitor->checkBox_kickoff->setChecked(false);
    monitor->lineEdit_banchat->setText(QStringLiteral("1"));
    const QString nickname = QStringLiteral("a\"b&c#d%e+f 傻");
    monitor->checkChatMessage(line(QStringLiteral("垃圾主播"), nickname, kViewerId));
    QTRY_COMPARE_WITH_TIMEOUT(platform()->roomManageRequests().size(), 1, kWaitMs);
    const devserver::RoomManageRequest r = platform()->roomManageRequests().first();
    QVERIFY2(r.wellFormed, qPrintable(r.argsText));
    QCOMPARE(r.nickname, nickname);
    QCOMPARE(r.targetUserId, kViewerId);
    QCOMPARE(r.byUserId, QString::fromLatin1(devserver::demo::kPlatformUserId));
}

void TstSprayMonitor::countsAreBounded()
{
    Monitor monitor = newMonitor();
    monitor->lineEdit_banchat->setText(QStringLiteral("100"));
    monitor->lineEdit_kickoff->setText(QStringLiteral("100"));
    // Five more senders than the monitor keeps forces it to drop the senders that hit longest ago.
    const int senders = QSprayMonitoringWidget::kMaxCountedSenders + 5;
    const QString first = key(QStringLiteral("1"), QStringLiteral("n"));
    monitor->checkChatMessage(line(QStringLiteral("傻逼"), QStringLiteral("n"), QStringLiteral("1")));
    // Ids run from 2 to senders. Sender 1 also hits again at each id that is a multiple of 1000,
    // which keeps it among the recent senders.
    for (int id = 2; id <= senders; ++id) {
        // The first sender keeps hitting, so it is never the oldest.
        if (id % 1000 == 0)
            monitor->checkChatMessage(line(QStringLiteral("傻逼"), QStringLiteral("n"),
                                           QStringLiteral("1")));
        monitor->checkChatMessage(line(QStringLiteral("傻逼"), QStringLiteral("n"),
                                       QString::number(id)));
    }
    QCOMPARE(monitor->countedSenders(), QSprayMonitoringWidget::kMaxCountedSenders);
    // Sender 1 has its first hit plus one per multiple of 1000 from 2 to senders. For example, if
    // senders were 2005, that would be 1 + 2 = 3 hits.
    QCOMPARE(monitor->banChatCount(first), senders / 1000 + 1);
    // The senders that hit longest ago are gone; the latest are kept.
    QCOMPARE(monitor->banChatCount(key(QStringLiteral("2"), QStringLiteral("n"))), 0);
    QCOMPARE(monitor->kickOffCount(key(QStringLiteral("2"), QStringLiteral("n"))), 0);
    QCOMPARE(monitor->banChatCount(key(QString::number(senders), QStringLiteral("n"))), 1);
}

void TstSprayMonitor::listByClicks()
{
    Monitor monitor = newMonitor();
    monitor->show();
    // Each add clears the field, types the text, and clicks the button. The check then shows that
    // adding leaves the typed text in the field.
    auto add = [&](const QString &text) {
        monitor->lineEdit_key_word->clear();
        // Typed as one key event: key clicks take Latin-1 letters only.
        if (!text.isEmpty())
            QTest::sendKeyEvent(QTest::Click, monitor->lineEdit_key_word, Qt::Key_unknown, text,
                                Qt::NoModifier);
        QTest::mouseClick(monitor->pushButton_add_key_word, Qt::LeftButton);
        QCOMPARE(monitor->lineEdit_key_word->text(), text);
    };
    // "傻逼" is already a default, the empty text adds nothing, " 傻逼" keeps its leading space as a
    // separate row, and the second "SB" is a duplicate, so only " 傻逼" and "SB" are appended.
    add(QStringLiteral("傻逼"));
    add(QString());
    add(QStringLiteral(" 傻逼"));
    add(QStringLiteral("SB"));
    add(QStringLiteral("SB"));
    QCOMPARE(rowTexts(monitor->listWidget), (kDefaults + QStringList {" 傻逼", "SB"}));

    // Delete "傻逼" with its row's button: only that row goes.
    auto *row = qobject_cast<QtListItemWidget *>(
            monitor->listWidget->itemWidget(monitor->listWidget->item(0)));
    QVERIFY(row);
    // The row widget is deleted only once the event loop runs, so a guarded pointer and
    // QTRY_VERIFY wait for that to happen.
    QPointer<QtListItemWidget> guard(row);
    row->deleteButton()->click();
    QCOMPARE(rowTexts(monitor->listWidget),
             (QStringList {"垃圾主播", "傻逼主播", "需要星币的，加我", " 傻逼", "SB"}));
    QTRY_VERIFY(guard.isNull());
    // No row matches a key that is no longer there.
    monitor->SlotDelteListItem(QStringLiteral("傻逼"));
    QCOMPARE(monitor->listWidget->count(), 5);

    // The saved JSON keeps the rows in the "listwidget" array in display order, with the leading
    // space intact.
    const QJsonObject saved =
            QJsonDocument::fromJson(monitor->getSprayMonitorConfig().toUtf8()).object();
    QCOMPARE(saved.value("listwidget").toArray().toVariantList(),
             QVariant(QStringList {"垃圾主播", "傻逼主播", "需要星币的，加我", " 傻逼", "SB"})
                     .toList());
}

void TstSprayMonitor::section_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("ban");
    QTest::addColumn<QString>("banAt");
    QTest::addColumn<bool>("kick");
    QTest::addColumn<QString>("kickAt");

    // In the first row, an empty list keeps the defaults and a non-number like "abc" is restored
    // as text. In the second, texts already present and empty texts are skipped. "{}" unchecks
    // both boxes and empties both fields, while a non-object or non-JSON text changes nothing.
    QTest::newRow("empty list keeps the defaults, false unchecks")
            << R"({"listwidget":[],"checkBox_banchat":false,"lineEdit_banchat":"4",
                  "checkBox_kickoff":true,"lineEdit_kickoff":"abc"})"
            << kDefaults << false << "4" << true << "abc";
    QTest::newRow("stored texts are added once, in order")
            << R"({"listwidget":["滚","傻逼","","滚","垃圾"],"checkBox_banchat":true,
                  "lineEdit_banchat":"3","checkBox_kickoff":true,"lineEdit_kickoff":"5"})"
            << kDefaults + QStringList {"滚", "垃圾"} << true << "3" << true << "5";
    QTest::newRow("missing members read as off and empty")
            << "{}" << kDefaults << false << "" << false << "";
    QTest::newRow("no object is ignored") << "[\"滚\"]" << kDefaults << true << "3" << true << "5";
    QTest::newRow("no JSON is ignored") << "滚" << kDefaults << true << "3" << true << "5";
}

void TstSprayMonitor::section()
{
    QFETCH(QString, text);
    QFETCH(QStringList, rows);
    QFETCH(bool, ban);
    QFETCH(QString, banAt);
    QFETCH(bool, kick);
    QFETCH(QString, kickAt);

    Monitor monitor = newMonitor();
    // The config is applied twice to show that applying it again adds no rows.
    monitor->setSprayMonitorConfig(text);
    monitor->setSprayMonitorConfig(text);
    QCOMPARE(rowTexts(monitor->listWidget), rows);
    QCOMPARE(monitor->checkBox_banchat->isChecked(), ban);
    QCOMPARE(monitor->lineEdit_banchat->text(), banAt);
    QCOMPARE(monitor->checkBox_kickoff->isChecked(), kick);
    QCOMPARE(monitor->lineEdit_kickoff->text(), kickAt);

    // What is saved comes back the same on a fresh monitor.
    const QString saved = monitor->getSprayMonitorConfig();
    // The saved text equals its own re-serialization in QJsonDocument's indented form, so it is
    // stored exactly in that layout.
    QCOMPARE(saved, QString::fromUtf8(QJsonDocument::fromJson(saved.toUtf8()).toJson()));
    monitor.reset();
    // A fresh monitor given the saved text must produce the same text again, so saving and loading
    // round-trip.
    Monitor next = newMonitor();
    next->setSprayMonitorConfig(saved);
    QCOMPARE(next->getSprayMonitorConfig(), saved);
}

TESSIVA_GUI_TEST_MAIN(TstSprayMonitor)
#include "tst_spraymonitor.moc"
