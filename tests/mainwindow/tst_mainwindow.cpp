/*
 * Tests the main window and two of its parts built alone, without a server: setRoom fills the
 * session store by hand, and a RecordingPrompter captures message boxes and supplies queued
 * answers. Before each test, init makes a fresh prompter and binds kRoomId, so tests that need no
 * room clear it themselves. Each test builds its own window with newWindow. The navigation tests
 * end the click lock by calling SlotButtonTimerEvent directly instead of waiting for the timer.
 * pageMark and clearPageMark tell whether a page was asked to load between two steps. Data-driven
 * slots cover the title text, the exit and sign-out questions, dragging by the title band, merging
 * the robot settings and the star tag colours.
 */
#include "guikit.h"
#include "qanchorstartagwidget.h"
#include "qarrowheadswidget.h"
#include "qbindkvroomid.h"
#include "qbrowserwidget.h"
#include "qheadimagelabel.h"
#include "qloadallurlclass.h"
#include "qloginchoosewidget.h"
#include "qmiddledataclass.h"
#include "qpopularassistantwidget.h"
#include "qrobotwidget.h"
#include "qtassisthelperclass.h"
#include "qtessivaassistant.h"
#include "testkit.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include <memory>

namespace {

// The room id setRoom binds in init and that the room label is given in the navigation tests.
const QString kRoomId = QStringLiteral("8888");
// The address clearPageMark loads; pageMark reads it as "nothing asked for".
const QString kBlank = QStringLiteral("about:blank");

// How a navigation button behaves.
enum class Kind { Free, RoomBound, VoiceChat };

} // namespace

// Kind and QMessageBox::StandardButton are used as test data columns, which needs them declared as
// meta-types.
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(QMessageBox::StandardButton)

// The main window with its real pages. The session store is set up by hand;
// message boxes go to a recording prompter.
class TstMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void initialState();
    void title_data();
    void title();
    void navigation_data();
    void navigation();
    void roomBoundPageWithoutRoom_data();
    void roomBoundPageWithoutRoom();
    void historyNeedsTheRoomLabel();
    void lockAndItsRestart();
    void exitQuestion_data();
    void exitQuestion();
    void platformSignOut_data();
    void platformSignOut();
    void dragByTheTitleBand_data();
    void dragByTheTitleBand();
    void loginPopupAndBrowser();
    void bindDialogMadeOnce();
    void robotPageKeepsSettings_data();
    void robotPageKeepsSettings();
    void starTagRow();
    void starTagColours_data();
    void starTagColours();
    void roomIdEmptyUntilKnown();

private:
    // Returns a window placed at (40, 40) and shown, since the tests check visibility, positions
    // and mouse events in window coordinates.
    std::unique_ptr<QTessivaAssistant> newWindow();
    // Binds (or unbinds, with "") the room in the login and anchor records.
    void setRoom(const QString &roomId);
    // findChild searches the whole tree by object name and returns null when no button has that
    // name.
    QPushButton *button(QTessivaAssistant &w, const QString &name)
    {
        return w.findChild<QPushButton *>(name);
    }
    // The web view of a page, null for pages without one.
    QWebEngineView *view(QTessivaAssistant &w, int index)
    {
        // Expects a page widget at index; only the child named "webEngineView" counts as the
        // page's view.
        return w.stackedWidget->widget(index)->findChild<QWebEngineView *>("webEngineView");
    }
    // What a page was last asked to show: the file and query of its web
    // view's address, or for the treasure-dig page the number of refreshes.
    QString pageMark(QTessivaAssistant &w, int index);
    // Clears that mark, so that a later call shows.
    void clearPageMark(QTessivaAssistant &w, int index);
    // Checks each navigation button: it must be checked exactly when it is the given one. With
    // nullptr, no button may be checked. A failure names the offending button.
    void checkOnly(QTessivaAssistant &w, QPushButton *checked);

    // Temporary home folder kept for the whole run, so files the web engine writes land inside it.
    QTemporaryDir m_home;
    std::unique_ptr<testkit::TestConfig> m_config;
    // Recreated in init for each test, so box counts and queued answers never carry over between
    // tests.
    std::unique_ptr<testkit::RecordingPrompter> m_prompter;
};

void TstMainWindow::initTestCase()
{
    // Everything the web engine might keep lands in temporary folders.
    QVERIFY(m_home.isValid() && testkit::useTemporaryHome(m_home.path()));
    m_config = std::make_unique<testkit::TestConfig>();
    QVERIFY(m_config->isValid());
}

void TstMainWindow::init()
{
    m_prompter = std::make_unique<testkit::RecordingPrompter>();
    // Every test starts with kRoomId bound in both session records.
    setRoom(kRoomId);
}

void TstMainWindow::cleanup()
{
    m_prompter.reset();
}

std::unique_ptr<QTessivaAssistant> TstMainWindow::newWindow()
{
    // The window is owned by the returned pointer, so resetting it destroys the window and, as
    // loginPopupAndBrowser checks, the parentless windows it owns.
    auto w = std::make_unique<QTessivaAssistant>();
    w->move(40, 40);
    w->show();
    return w;
}

void TstMainWindow::setRoom(const QString &roomId)
{
    // Writes the room to the login record and to the anchor record. An empty string clears both.
    QMiddleDataClass *store = QMiddleDataClass::getInstance();
    store->setRoomId(roomId);
    store->setAnchorInfoFromJson(QJsonObject{{QStringLiteral("roomId"), roomId}});
}

QString TstMainWindow::pageMark(QTessivaAssistant &w, int index)
{
    // The treasure-dig page has no web view; its count of rank requests stands in for a load.
    // Because that count cannot be cleared, its marks go 1, then 2.
    if (auto *treasure = qobject_cast<QArrowheadsWidget *>(w.stackedWidget->widget(index)))
        return QStringLiteral("refreshed %1").arg(treasure->rankRequests());
    QWebEngineView *v = view(w, index);
    if (!v)
        return QString();
    const QUrl url = v->page()->requestedUrl();
    // An empty address and about:blank both read as no request, which is what makes clearPageMark
    // work.
    if (url.isEmpty() || url.toString() == kBlank)
        return QString();
    // Keeps only the file name and the query. For example, "a/b/history.html?roomid=8888" gives
    // "history.html?roomid=8888".
    QString mark = url.fileName();
    if (url.hasQuery())
        mark += QLatin1Char('?') + url.query();
    return mark;
}

void TstMainWindow::clearPageMark(QTessivaAssistant &w, int index)
{
    // Pages without a web view are left untouched, so the treasure-dig count keeps growing.
    if (QWebEngineView *v = view(w, index))
        v->setUrl(QUrl(kBlank));
}

void TstMainWindow::checkOnly(QTessivaAssistant &w, QPushButton *checked)
{
    for (QPushButton *b : w.navigationButtons())
        QVERIFY2(b->isChecked() == (b == checked), qPrintable(b->objectName()));
}

void TstMainWindow::initialState()
{
    auto w = newWindow();

    // Checks the window's fixed properties as the window builds them: object name, title, size,
    // minimum size, frameless flags and panel sizes.
    QCOMPARE(w->objectName(), QStringLiteral("QTessivaAssistantClass"));
    QCOMPARE(w->windowTitle(), QStringLiteral("Korvane直播助手"));
    QCOMPARE(w->size(), QSize(948, 751));
    QCOMPARE(w->minimumSize(), QSize(922, 630));
    QVERIFY(w->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(w->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QCOMPARE(w->widget_title->height(), QTessivaAssistant::kTitleBandHeight);
    QCOMPARE(w->widget_left->width(), 187);

    // The pages, each under its own class at its index.
    const char *classes[] = {"QRobotWidget",     "QRealTimeWidget",   "QHistroyDataWidget",
                             "QtPKDetailWidget", "QPopularAssistantWidget", "QArrowheadsWidget",
                             "QCyjlWidget",      "QContactUsWidget",  "QAudioVideoWidget",
                             "QRodIvodAssistantWidget"};
    // Ten pages, and each index must hold its class name in the order of classes.
    QCOMPARE(w->stackedWidget->count(), 10);
    for (int i = 0; i < 10; ++i)
        QCOMPARE(w->stackedWidget->widget(i)->metaObject()->className(), classes[i]);
    // The web-view pages sit on the program's own profile.
    for (int i : {1, 2, 3, 6, 7})
        QCOMPARE(view(*w, i)->page()->profile(), QLoadAllUrlClass::webProfile());

    // The robot page shows; its button is the one checked of nine.
    QCOMPARE(w->stackedWidget->currentIndex(), int(QTessivaAssistant::RobotPage));
    QCOMPARE(w->currentPageNumber(), int(QTessivaAssistant::RobotPage));
    // Nine navigation buttons for ten pages. pushButton_audiovideo is not checkable, so it is not
    // one of them.
    QCOMPARE(w->navigationButtons().size(), 9);
    for (QPushButton *b : w->navigationButtons())
        QVERIFY(b->isCheckable() && b->isEnabled());
    QVERIFY(!w->pushButton_audiovideo->isCheckable());
    checkOnly(*w, w->pushButton_robot);
    QVERIFY(!w->isNavigationLocked());

    // Both panels start on their first page; nothing opened on demand yet.
    QCOMPARE(w->stackedWidget_log->currentIndex(), 0);
    QCOMPARE(w->stackedWidget_2->currentIndex(), 0);
    QVERIFY(!w->loginChooseWidget());
    QVERIFY(!w->browserWidget());
    QVERIFY(!w->bindRoomWidget());

    // Timers: the settings save runs, the lock does not; the request poll
    // waits for the stored robot settings, the session chain's first step.
    auto *save = w->findChild<QTimer *>("saveConfigTimer");
    // The settings-save timer runs from the start, with the window's kSaveConfigMs interval.
    QVERIFY(save && save->isActive());
    QCOMPARE(save->interval(), QTessivaAssistant::kSaveConfigMs);
    auto *poll = w->findChild<QTimer *>("requestTimer");
    QVERIFY(poll->isActive());
    QCOMPARE(poll->interval(), QTessivaAssistant::kRequestPollMs);
    // The request chain starts at kUserConfigFlag, its first step, and the poll timer is already
    // running.
    QCOMPARE(w->requestFlag(), QTessivaAssistant::kUserConfigFlag);
    // Signed in without a voice room, the voice chat does not wake the program.
    auto *voicePump = w->findChild<QTimer *>("sdkTimer");
    // sdkTimer stays stopped while no voice room is joined.
    QVERIFY(voicePump && !voicePump->isActive());

    // The real-time page loaded while the window was built.
    QCOMPARE(pageMark(*w, QTessivaAssistant::RealTimePage), QStringLiteral("current.html"));

    // The title label is built from the program's file version by titleText.
    QCOMPARE(w->label_title->text(),
             QTessivaAssistant::titleText(QtAssistHelperClass::getInstance()->getAppFileVersion()));
    testkit::saveScreenshot(w.get(), QStringLiteral("main_window"));
}

void TstMainWindow::title_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("expected");
    // The label starts with a space and puts the version in parentheses. An empty version leaves
    // "()", as the second row shows.
    QTest::newRow("version") << "1.2.3.4" << QStringLiteral(" Korvane直播助手(1.2.3.4)");
    QTest::newRow("none") << "" << QStringLiteral(" Korvane直播助手()");
}

void TstMainWindow::title()
{
    QFETCH(QString, version);
    QFETCH(QString, expected);
    auto w = newWindow();
    w->setTitleVersion(version);
    QCOMPARE(w->label_title->text(), expected);
    // Setting the version changes only the label, never the window title.
    QCOMPARE(w->windowTitle(), QStringLiteral("Korvane直播助手"));
}

// An empty mark means nothing was asked for, or the page has no view. History loads on every
// visit, with the room in its query; pk, idiom chain and contact load once, so their second mark
// is empty; the treasure-dig page refreshes on each visit.
void TstMainWindow::navigation_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("first");  // the page's mark after the first visit
    QTest::addColumn<QString>("second"); // after a second visit, the mark cleared in between

    const QString history = QStringLiteral("history.html?roomid=") + kRoomId;
    QTest::newRow("robot") << "pushButton_robot" << 0 << Kind::Free << "" << "";
    QTest::newRow("real time") << "pushButton_real_time" << 1 << Kind::RoomBound << "" << "";
    QTest::newRow("history") << "pushButton_histroy" << 2 << Kind::RoomBound << history << history;
    QTest::newRow("pk") << "pushButton_pk" << 3 << Kind::RoomBound << "pk_list.html" << "";
    QTest::newRow("popularity")
            << "pushButton_popular_assistant" << 4 << Kind::RoomBound << "" << "";
    QTest::newRow("treasure dig")
            << "pushButton_wbbd" << 5 << Kind::Free << "refreshed 1" << "refreshed 2";
    QTest::newRow("idiom chain") << "pushButton_cyjl" << 6 << Kind::RoomBound << "chengyu.html" << "";
    QTest::newRow("contact") << "pushButton_contact_us" << 7 << Kind::Free << "contact.html" << "";
    QTest::newRow("voice chat") << "pushButton_audiovideo" << 8 << Kind::VoiceChat << "" << "";
    QTest::newRow("tools") << "pushButton_member_center" << 9 << Kind::Free << "" << "";
}

void TstMainWindow::navigation()
{
    QFETCH(QString, name);
    QFETCH(int, index);
    QFETCH(Kind, kind);
    QFETCH(QString, first);
    QFETCH(QString, second);

    auto w = newWindow();
    // Room-bound pages need the room label filled as well as the store bound; see
    // historyNeedsTheRoomLabel.
    w->label_roomid->setText(kRoomId); // the room panel shows the bound room
    QPushButton *b = button(*w, name);
    QVERIFY(b);
    // Start away from the page (the robot page for all others).
    const int start = index == 0 ? int(QTessivaAssistant::ToolsPage) : 0;
    // The robot page is shown at start, so its row begins on the tools page; otherwise the first
    // click would not be a switch.
    if (start != 0) {
        QTest::mouseClick(w->pushButton_member_center, Qt::LeftButton);
        // Ends the lock started by the click on the tools button, so the next click is taken.
        w->SlotButtonTimerEvent();
    }
    // Clears any load done while the window was built, so the first mark comes only from the click
    // below.
    clearPageMark(*w, index);

    // First visit: the page's call, the switch, the checks and the lock.
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(w->stackedWidget->currentIndex(), index);
    QCOMPARE(w->currentPageNumber(), index);
    QCOMPARE(pageMark(*w, index), first);
    // A click on the voice-chat button leaves no navigation button checked.
    checkOnly(*w, kind == Kind::VoiceChat ? nullptr : b);
    QVERIFY(w->isNavigationLocked());
    for (QPushButton *other : w->navigationButtons())
        QVERIFY(!other->isEnabled());
    // The voice-chat button is the one control that stays enabled during the lock.
    QVERIFY(w->pushButton_audiovideo->isEnabled());
    QCOMPARE(m_prompter->boxes.size(), 0);
    if (index == QTessivaAssistant::TreasurePage)
        testkit::saveScreenshot(w.get(), QStringLiteral("main_window_treasure_page"));
    w->SlotButtonTimerEvent();

    // A click on the button of the page shown switches nothing and calls
    // nothing; only a room-bound button checks again and locks.
    clearPageMark(*w, index);
    // For web pages this is empty after the clear; for the treasure-dig page it is the unchanged
    // refresh count.
    const QString before = pageMark(*w, index);
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(w->stackedWidget->currentIndex(), index);
    QCOMPARE(pageMark(*w, index), before);
    // A repeated click locks again only for room-bound buttons, since their room check runs before
    // the "same page" test.
    QCOMPARE(w->isNavigationLocked(), kind == Kind::RoomBound);
    checkOnly(*w, kind == Kind::VoiceChat ? nullptr : b);
    w->SlotButtonTimerEvent();

    // Away and back: loaders that load once stay as they were.
    QPushButton *away = index == 0 ? w->pushButton_member_center : w->pushButton_robot;
    // Leaves for the robot page, or for the tools page when the robot page itself is under test.
    QTest::mouseClick(away, Qt::LeftButton);
    QVERIFY(w->currentPageNumber() != index);
    w->SlotButtonTimerEvent();
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(w->currentPageNumber(), index);
    // The second mark shows which loaders run on every visit; with the mark cleared in between,
    // one-time loaders show empty.
    QCOMPARE(pageMark(*w, index), second);
    QCOMPARE(m_prompter->boxes.size(), 0);
}

// Only the room-bound pages; the free pages switch with or without a room.
void TstMainWindow::roomBoundPageWithoutRoom_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    QTest::newRow("real time") << "pushButton_real_time" << 1;
    QTest::newRow("history") << "pushButton_histroy" << 2;
    QTest::newRow("pk") << "pushButton_pk" << 3;
    QTest::newRow("popularity") << "pushButton_popular_assistant" << 4;
    QTest::newRow("idiom chain") << "pushButton_cyjl" << 6;
}

void TstMainWindow::roomBoundPageWithoutRoom()
{
    QFETCH(QString, name);
    QFETCH(int, index);
    // The room is unbound before the window is built, so the window never sees kRoomId.
    setRoom(QString());
    auto w = newWindow();
    clearPageMark(*w, index);
    QPushButton *b = button(*w, name);

    QTest::mouseClick(b, Qt::LeftButton);
    // Exactly one information box with the notice title and text checked below.
    QCOMPARE(m_prompter->boxes.size(), 1);
    QCOMPARE(m_prompter->boxes.first().kind, QStringLiteral("information"));
    QCOMPARE(m_prompter->boxes.first().title, QStringLiteral("提醒"));
    QCOMPARE(m_prompter->boxes.first().text, QStringLiteral("请先绑定直播间！！"));
    // The robot page stays, the clicked button is the checked one, the page
    // was not asked for anything and the buttons are locked.
    QCOMPARE(w->stackedWidget->currentIndex(), 0);
    QCOMPARE(w->currentPageNumber(), 0);
    // The clicked button is checked even though its page is not shown.
    checkOnly(*w, b);
    QCOMPARE(pageMark(*w, index), QString());
    QVERIFY(w->isNavigationLocked());

    // Once a room is bound (and shown) the same button switches.
    w->SlotButtonTimerEvent();
    // Both the store and the label are set, since either one missing blocks the switch.
    setRoom(kRoomId);
    w->label_roomid->setText(kRoomId);
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(w->currentPageNumber(), index);
    // The successful switch raises no further box.
    QCOMPARE(m_prompter->boxes.size(), 1);
}

void TstMainWindow::historyNeedsTheRoomLabel()
{
    auto w = newWindow();
    // The store still holds kRoomId from init; only the label is empty, and that alone makes the
    // history button refuse.
    w->label_roomid->clear();
    clearPageMark(*w, QTessivaAssistant::HistoryPage);

    QTest::mouseClick(w->pushButton_histroy, Qt::LeftButton);
    // texts lists the text of every recorded box, so this also proves there was exactly one.
    QCOMPARE(m_prompter->texts(), QStringList{QStringLiteral("请先绑定直播间！！")});
    QCOMPARE(w->currentPageNumber(), 0);
    QCOMPARE(w->stackedWidget->currentIndex(), 0);
    QCOMPARE(pageMark(*w, QTessivaAssistant::HistoryPage), QString());

    // The current page number kept its value, so the next click switches.
    w->SlotButtonTimerEvent();
    // With the label filled, the same button now loads history with the room in its query.
    w->label_roomid->setText(kRoomId);
    QTest::mouseClick(w->pushButton_histroy, Qt::LeftButton);
    QCOMPARE(w->currentPageNumber(), int(QTessivaAssistant::HistoryPage));
    QCOMPARE(pageMark(*w, QTessivaAssistant::HistoryPage),
             QStringLiteral("history.html?roomid=") + kRoomId);
    QCOMPARE(m_prompter->boxes.size(), 1);
}

void TstMainWindow::lockAndItsRestart()
{
    auto w = newWindow();
    auto *lock = w->findChild<QTimer *>("buttonTimer");
    QVERIFY(lock);

    // Any page click starts buttonTimer with the window's kNavigationLockMs.
    QTest::mouseClick(w->pushButton_wbbd, Qt::LeftButton);
    QVERIFY(lock->isActive());
    QCOMPARE(lock->interval(), QTessivaAssistant::kNavigationLockMs);

    // Locked buttons take no clicks.
    QTest::mouseClick(w->pushButton_robot, Qt::LeftButton);
    // The robot click during the lock is ignored, so the treasure-dig page stays.
    QCOMPARE(w->currentPageNumber(), int(QTessivaAssistant::TreasurePage));

    // The voice-chat button still works and starts the lock afresh.
    lock->start(60000); // a lock that would still run for long
    // The voice-chat click switches even while locked and restarts the timer at kNavigationLockMs,
    // replacing the 60000 ms run just set.
    QTest::mouseClick(w->pushButton_audiovideo, Qt::LeftButton);
    QCOMPARE(w->currentPageNumber(), int(QTessivaAssistant::VoiceChatPage));
    // The voice-chat button is not checkable, and the treasure-dig button was unchecked by the
    // switch.
    checkOnly(*w, nullptr); // from the treasure-dig page: nothing checked
    QVERIFY(lock->isActive());
    QCOMPARE(lock->interval(), QTessivaAssistant::kNavigationLockMs);
    QVERIFY(lock->remainingTime() < 1000); // started afresh, not left running
    QVERIFY(w->pushButton_audiovideo->isEnabled());

    // The timer's slot ends the lock.
    w->SlotButtonTimerEvent();
    QVERIFY(!w->isNavigationLocked());
    for (QPushButton *b : w->navigationButtons())
        QVERIFY(b->isEnabled());

    // And so does the timer itself.
    QTest::mouseClick(w->pushButton_robot, Qt::LeftButton);
    QVERIFY(!w->pushButton_robot->isEnabled());
    // Waits, within QTRY's default time, for buttonTimer to fire by itself; a single-shot run
    // leaves it inactive afterwards.
    QTRY_VERIFY(w->pushButton_robot->isEnabled());
    QVERIFY(!lock->isActive());
}

void TstMainWindow::exitQuestion_data()
{
    // True closes the window as the system would; false uses the window's own close button. Both
    // raise the same question.
    QTest::addColumn<bool>("closeFromOutside");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::newRow("button, No") << false << QMessageBox::No;
    QTest::newRow("button, Yes") << false << QMessageBox::Yes;
    QTest::newRow("window closed, No") << true << QMessageBox::No;
    QTest::newRow("window closed, Yes") << true << QMessageBox::Yes;
}

void TstMainWindow::exitQuestion()
{
    QFETCH(bool, closeFromOutside);
    QFETCH(QMessageBox::StandardButton, answer);
    auto w = newWindow();
    QSignalSpy exits(w.get(), &QTessivaAssistant::sigFormExit);
    // The prompter returns the queued answer to the next question.
    m_prompter->answers << answer;

    if (closeFromOutside)
        w->close();
    else
        QTest::mouseClick(w->pushButton_close, Qt::LeftButton);

    QCOMPARE(m_prompter->boxes.size(), 1);
    QCOMPARE(m_prompter->boxes.first().kind, QStringLiteral("question"));
    QCOMPARE(m_prompter->boxes.first().title, QStringLiteral("关闭提醒"));
    QCOMPARE(m_prompter->boxes.first().text, QStringLiteral("确定退出Korvane直播助手吗??"));
    const bool yes = answer == QMessageBox::Yes;
    // sigFormExit is emitted and the window hidden only for Yes; for No the window stays open.
    QCOMPARE(exits.count(), yes ? 1 : 0);
    QCOMPARE(w->isVisible(), !yes);
}

void TstMainWindow::platformSignOut_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::newRow("No") << QMessageBox::No;
    QTest::newRow("Yes") << QMessageBox::Yes;
}

void TstMainWindow::platformSignOut()
{
    QFETCH(QMessageBox::StandardButton, answer);
    auto w = newWindow();
    // The robot page is at index 0, and sign-out acts on its platform fields.
    auto *robot = qobject_cast<QRobotWidget *>(w->stackedWidget->widget(0));
    QVERIFY(robot);
    // Signed in to the platform, a room bound.
    robot->setRodIvodCookie(QStringLiteral("RodIv=RodIvID=42&t=abc"));
    robot->setRodIvodId(QStringLiteral("42"));
    robot->setRoomId(kRoomId);
    w->label_nickname->setText(QStringLiteral("小主播"));
    w->label_wealth_level->show();
    // The head picture starts empty, so a picture present afterwards can only come from the
    // sign-out.
    w->label_head_img->clear();
    w->stackedWidget_log->setCurrentIndex(1);
    w->stackedWidget_2->setCurrentIndex(1);
    m_prompter->answers << answer;
    // The No row also fills both panels for a screenshot.
    if (answer == QMessageBox::No) {
        // A picture of both panels filled.
        w->label_head_img->setDefault();
        w->label_head_img_zb->setDefault();
        w->label_zhubo_nickname->setText(QStringLiteral("甜甜主播"));
        w->widget_zhubo_tag->addTag(QStringLiteral("甜美"), QStringLiteral("#ff5f6d"));
        w->widget_zhubo_tag->addTag(QStringLiteral("唱将"), QStringLiteral("#4da3ff"));
        w->label_roomid->setText(QStringLiteral("1234567"));
        testkit::saveScreenshot(w.get(), QStringLiteral("main_window_signed_in"));
        // Emptied again, because the No row expects no picture after the sign-out.
        w->label_head_img->clear();
    }

    QTest::mouseClick(w->pushButton_logout_kg, Qt::LeftButton);

    QCOMPARE(m_prompter->boxes.size(), 1);
    QCOMPARE(m_prompter->boxes.first().kind, QStringLiteral("question"));
    QCOMPARE(m_prompter->boxes.first().title, QStringLiteral("注销提醒"));
    QCOMPARE(m_prompter->boxes.first().text, QStringLiteral("确定注销当前场控账号吗??"));
    const bool yes = answer == QMessageBox::Yes;
    // The account panel offers the sign-in again, with the default picture
    // and no rich-level icon; the robot forgets the platform user.
    QCOMPARE(w->stackedWidget_log->currentIndex(), yes ? 0 : 1);
    // Yes hides the rich-level icon and sets the default head picture; No leaves both as they
    // were.
    QCOMPARE(w->label_wealth_level->isVisible(), !yes);
    QCOMPARE(!w->label_head_img->pixmap(Qt::ReturnByValue).isNull(), yes);
    QCOMPARE(robot->rodIvodCookie().isEmpty(), yes);
    QCOMPARE(robot->rodIvodId().isEmpty(), yes);
    // The robot is not running after either answer.
    QVERIFY(!robot->isRunning());
    // The room and the nickname stay.
    QCOMPARE(robot->roomId(), kRoomId);
    // Sign-out touches neither the room panel, the robot's room id nor the nickname label.
    QCOMPARE(w->stackedWidget_2->currentIndex(), 1);
    QCOMPARE(w->label_nickname->text(), QStringLiteral("小主播"));
}

void TstMainWindow::dragByTheTitleBand_data()
{
    QTest::addColumn<int>("buttonValue");
    QTest::addColumn<int>("y");
    QTest::addColumn<bool>("drags");
    // These rows place the band's last line at 29, so y = 30 is the first line outside it. Only
    // the left button drags.
    QTest::newRow("left, last line of the band") << int(Qt::LeftButton) << 29 << true;
    QTest::newRow("left, below the band") << int(Qt::LeftButton) << 30 << false;
    QTest::newRow("right, in the band") << int(Qt::RightButton) << 10 << false;
}

void TstMainWindow::dragByTheTitleBand()
{
    QFETCH(int, buttonValue);
    const auto mouseButton = Qt::MouseButton(buttonValue);
    QFETCH(int, y);
    QFETCH(bool, drags);
    auto w = newWindow();
    // sigSendMouseClick fires on any press on the window, whichever button and wherever, as each
    // row expects one emission.
    QSignalSpy presses(w.get(), &QTessivaAssistant::sigSendMouseClick);
    // An open login-type popup closes on any press on the window.
    QTest::mouseClick(w->pushButton_login_kg, Qt::LeftButton);
    QVERIFY(w->loginChooseWidget()->isVisible());
    // Drops the emission from the click that opened the popup, so only the press below is counted.
    presses.clear();

    const QPoint start = w->pos();
    const QPoint local(300, y);
    const QPoint global = w->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, mouseButton, mouseButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w.get(), &press);
    QCOMPARE(presses.count(), 1);
    QVERIFY(!w->loginChooseWidget()->isVisible());

    const QPoint delta(25, 17);
    QMouseEvent move(QEvent::MouseMove, local + delta, global + delta, Qt::NoButton, mouseButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w.get(), &move);
    // A drag moves the window by the mouse's delta, here (25, 17); otherwise the window stays
    // where it was.
    QCOMPARE(w->pos(), drags ? start + delta : start);

    QMouseEvent release(QEvent::MouseButtonRelease, local + delta, global + delta, mouseButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w.get(), &release);
    const QPoint after = w->pos();
    // The same move sent again after the release must not move the window.
    QApplication::sendEvent(w.get(), &move); // no drag after the release
    QCOMPARE(w->pos(), after);
}

void TstMainWindow::loginPopupAndBrowser()
{
    auto w = newWindow();
    QTest::mouseClick(w->pushButton_login_kg, Qt::LeftButton);
    QLoginChooseWidget *popup = w->loginChooseWidget();
    QVERIFY(popup && popup->isVisible());
    // The top-right corner of the login button in screen coordinates, where the popup's top-left
    // is placed.
    const auto corner = [&] {
        return w->pushButton_login_kg->mapToGlobal(QPoint(w->pushButton_login_kg->width(), 0));
    };
    QCOMPARE(popup->pos(), corner());

    // After the window moved, the popup opens at the button again.
    popup->hide();
    w->move(w->pos() + QPoint(60, 30));
    QTest::mouseClick(w->pushButton_login_kg, Qt::LeftButton);
    QCOMPARE(w->loginChooseWidget(), popup);
    QCOMPARE(popup->pos(), corner());
    testkit::saveScreenshot(w.get(), QStringLiteral("main_window_login_popup"));

    // A choice hides the popup and opens the browser login, made once.
    emit popup->sigLoginType(0);
    QVERIFY(!popup->isVisible());
    QBrowserWidget *browser = w->browserWidget();
    QVERIFY(browser && browser->isVisible());
    // The browser is a top-level window with no parent, yet the window deletes it, as the QPointer
    // checks show.
    QVERIFY(!browser->parent());
    browser->hide();
    QTest::mouseClick(w->pushButton_login_kg, Qt::LeftButton);
    emit popup->sigLoginType(2);
    QCOMPARE(w->browserWidget(), browser);
    QVERIFY(browser->isVisible());

    // The window owns both.
    QPointer<QWidget> popupAlive = popup;
    QPointer<QWidget> browserAlive = browser;
    // Destroying the window must also destroy both parentless windows it made.
    w.reset();
    QVERIFY(popupAlive.isNull());
    QVERIFY(browserAlive.isNull());
}

void TstMainWindow::bindDialogMadeOnce()
{
    auto w = newWindow();
    QVERIFY(!w->bindRoomWidget());
    QTest::mouseClick(w->pushButton_bind, Qt::LeftButton);
    QBindKVRoomId *dialog = w->bindRoomWidget();
    QVERIFY(dialog && dialog->isVisible());
    // Like the browser, the dialog has no parent but is made only once and destroyed with the
    // window.
    QVERIFY(!dialog->parent());
    dialog->hide();
    QTest::mouseClick(w->pushButton_bind, Qt::LeftButton);
    QCOMPARE(w->bindRoomWidget(), dialog);
    QVERIFY(dialog->isVisible());
    QPointer<QWidget> alive = dialog;
    w.reset();
    QVERIFY(alive.isNull());
}

void TstMainWindow::robotPageKeepsSettings_data()
{
    QTest::addColumn<QString>("update");
    QTest::addColumn<QString>("basic");
    QTest::addColumn<QString>("spray");

    // Each section's value is itself JSON text stored as a string inside the outer document.
    const QString initialBasic = QStringLiteral("{\"lineEdit_welcome\":\"欢迎\"}");
    const QString initialSpray = QStringLiteral("{\"lineEdit_banchat\":\"a\"}");
    const auto document = [](const QString &basic, const QString &spray) {
        return QString::fromUtf8(
                QJsonDocument(QJsonObject{{QStringLiteral("BasicRobot"), basic},
                                          {QStringLiteral("SprayMonitor"), spray}})
                        .toJson());
    };
    QTest::newRow("both replaced")
            << document(QStringLiteral("{\"lineEdit_welcome\":\"1\"}"), QStringLiteral("{\"lineEdit_banchat\":\"2\"}"))
            << "{\"lineEdit_welcome\":\"1\"}" << "{\"lineEdit_banchat\":\"2\"}";
    // An empty section in the update leaves the earlier section as it was.
    QTest::newRow("empty section kept")
            << document(QStringLiteral("{\"lineEdit_welcome\":\"1\"}"), QString()) << "{\"lineEdit_welcome\":\"1\"}" << initialSpray;
    // Text that is not JSON, and empty text, leave every section unchanged.
    QTest::newRow("no JSON") << "not json" << initialBasic << initialSpray;
    QTest::newRow("empty text") << "" << initialBasic << initialSpray;
}

void TstMainWindow::robotPageKeepsSettings()
{
    QFETCH(QString, update);
    QFETCH(QString, basic);
    QFETCH(QString, spray);
    QRobotWidget robot;
    // The first settings include AutoSpeak, which no update row mentions, to show that sections
    // missing from an update survive.
    robot.setRobotConfig(QString::fromUtf8(
            QJsonDocument(
                    QJsonObject{{QStringLiteral("BasicRobot"), QStringLiteral("{\"lineEdit_welcome\":\"欢迎\"}")},
                                {QStringLiteral("SprayMonitor"), QStringLiteral("{\"lineEdit_banchat\":\"a\"}")},
                                {QStringLiteral("AutoSpeak"), QStringLiteral("{\"lineEdit_time\":\"7\"}")}})
                    .toJson()));
    robot.setRobotConfig(update);

    const QString text = robot.getRobotConfig();
    // The result must equal its own re-serialisation by QJsonDocument, so it is written in
    // QJsonDocument's indented form.
    QCOMPARE(text, QString::fromUtf8(QJsonDocument::fromJson(text.toUtf8()).toJson()));
    const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
    // QJsonObject keys come back sorted. AnchorSoundEffect appears even though no input had it.
    QCOMPARE(o.keys(), (QStringList{"AnchorSoundEffect", "AutoSpeak", "BasicRobot", "SprayMonitor"}));
    // The pages write whole sections of their own; the field set here tells
    // which one they took.
    const auto field = [](const QString &section, const char *key) {
        return QJsonDocument::fromJson(section.toUtf8()).object().value(QLatin1String(key)).toString();
    };
    QCOMPARE(field(o.value("BasicRobot").toString(), "lineEdit_welcome"),
             field(basic, "lineEdit_welcome"));
    QCOMPARE(field(o.value("SprayMonitor").toString(), "lineEdit_banchat"),
             field(spray, "lineEdit_banchat"));
    QCOMPARE(field(o.value("AutoSpeak").toString(), "lineEdit_time"), QStringLiteral("7"));
    // A page never given settings writes its own section.
    QVERIFY(QJsonDocument::fromJson(o.value("AnchorSoundEffect").toString().toUtf8()).isObject());
}

void TstMainWindow::starTagRow()
{
    QAnchorStarTagWidget row;
    row.addTag(QStringLiteral("甜美"), QStringLiteral("#ff5f6d"));
    row.addTag(QStringLiteral("唱将"), QStringLiteral("#4da3ff"));
    row.addTag(QStringLiteral("搞笑"), QStringLiteral("#2ed59f"));
    QCOMPARE(row.tagLabels().size(), 3);
    QCOMPARE(row.tagLabels().at(1)->text(), QStringLiteral("唱将"));
    // The tag's colour is used for both the text and the border.
    QVERIFY(row.tagLabels().at(1)->styleSheet().contains(
            QStringLiteral("color: #4da3ff; border-color: #4da3ff;")));

    // A guarded pointer to the first tag shows whether clearTags destroys the old labels.
    QPointer<QLabel> old = row.tagLabels().first();
    row.clearTags();
    row.addNoTag();
    QCOMPARE(row.tagLabels().size(), 1);
    QCOMPARE(row.tagLabels().first()->text(), QStringLiteral("暂无标签"));
    // The "no tag" label carries no style sheet of its own.
    QVERIFY(row.tagLabels().first()->styleSheet().isEmpty());
    // Polled, since the old label may be deleted only when pending events run.
    QTRY_VERIFY(old.isNull());
}

void TstMainWindow::starTagColours_data()
{
    QTest::addColumn<QString>("colour");
    QTest::addColumn<bool>("taken");
    // Accepted: #rgb, #rrggbb, #aarrggbb and colour names. Rejected: text that would add style
    // rules or close the rule, wrong digit counts, functions and empty text.
    QTest::newRow("hex") << "#4da3ff" << true;
    QTest::newRow("short hex") << "#f0a" << true;
    QTest::newRow("with alpha") << "#804da3ff" << true;
    QTest::newRow("name") << "orange" << true;
    QTest::newRow("more style") << "red; background-image: url(/etc/hostname)" << false;
    QTest::newRow("closing brace") << "red} QLabel { font-size: 80px" << false;
    QTest::newRow("five digits") << "#12345" << false;
    QTest::newRow("rgb function") << "rgb(1,2,3)" << false;
    QTest::newRow("empty") << "" << false;
}

void TstMainWindow::starTagColours()
{
    QFETCH(QString, colour);
    QFETCH(bool, taken);
    QAnchorStarTagWidget row;
    row.addTag(QStringLiteral("甜美"), colour);
    const QString sheet = row.tagLabels().first()->styleSheet();
    // Every tag gets the same fixed size and border opening, whatever colour was passed.
    QVERIFY(sheet.startsWith(QStringLiteral("max-width: 40px; height: 16px; border: 1px solid;")));
    if (taken) {
        // An accepted colour appears twice, for the text and for the border.
        QVERIFY2(sheet.endsWith(QStringLiteral("font-size: 12px; color: %1; border-color: %1; ")
                                        .arg(colour)),
                 qPrintable(sheet));
    } else {
        // The default colours: nothing of the text reaches the style sheet.
        QVERIFY2(sheet.endsWith(QStringLiteral("font-size: 12px; ")), qPrintable(sheet));
    }
    // The tag's text is kept whether or not its colour was taken.
    QCOMPARE(row.tagLabels().first()->text(), QStringLiteral("甜美"));
}

void TstMainWindow::roomIdEmptyUntilKnown()
{
    setRoom(kRoomId);
    auto w = newWindow();
    // The store holds a room, but the label stays empty until the bind result arrives.
    QCOMPARE(w->label_roomid->text(), QString());
    // Called directly as if binding had succeeded; it shows the room panel and fills the label.
    w->SlotBindRoomOK(kRoomId);
    QCOMPARE(w->stackedWidget_2->currentIndex(), 1);
    QCOMPARE(w->label_roomid->text(), kRoomId);
}

// Provides the test program's main function for this class.
TESSIVA_GUI_TEST_MAIN(TstMainWindow)
#include "tst_mainwindow.moc"
