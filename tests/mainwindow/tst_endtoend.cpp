// The program end to end against the devserver: the windows as the program's
// start builds them (version window, login window, main window), the demo
// account's sign-in, the platform sign-in in the embedded page, the account
// panel filled, the demo room bound and the room panel filled.
#include "demodata.h"
#include "devserver.h"
#include "devserverfixture.h"
#include "guikit.h"
#include "makerservice.h"
#include "platform.h"
#include "qanchorstartagwidget.h"
#include "qappversionwidget.h"
#include "qbindkvroomid.h"
#include "qbrowserwidget.h"
#include "qcustomlineedit.h"
#include "qjsonassist.h"
#include "qloginchoosewidget.h"
#include "qloginwidget.h"
#include "qmiddledataclass.h"
#include "qrobotwidget.h"
#include "qtessivaassistant.h"
#include "sharedtables.h"
#include "testkit.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include <memory>

namespace {
const int kEngineTimeoutMs = 30000;
const int kChainTimeoutMs = 20000;
} // namespace

// Runs the whole sign-in path in one slot. The fixture owns the dev server and its configuration,
// and the prompter is created only after the server has started.
class TstEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    // Starts the dev server through the fixture and fails with the fixture's error text. Then it
    // creates the image folders under the configuration directory and, last, the recording
    // prompter.
    void initTestCase();
    void cleanupTestCase();
    void signInToBoundRoom();

private:
    QVariant evaluate(QWebEngineView *view, const QString &script);

    devserver::DevServer *server() const { return m_fixture.server.get(); }

    testkit::DevServerFixture m_fixture;
    std::unique_ptr<testkit::RecordingPrompter> m_prompter;
};

void TstEndToEnd::initTestCase()
{
    QString error;
    QVERIFY2(m_fixture.start(&error), qPrintable(error));
    // What the run script prepares under the configuration location.
    for (const QString &folder :
         {tessiva::RichLevelImgDir, tessiva::StarIconImgDir, tessiva::UserLogoImgDir})
        QVERIFY(QDir().mkpath(m_fixture.config->configDir() + folder));
    m_prompter = std::make_unique<testkit::RecordingPrompter>();
}

// Releases in the reverse order of creation: the prompter first, then the server.
void TstEndToEnd::cleanupTestCase()
{
    m_prompter.reset();
    m_fixture.server.reset();
}

// Runs the script in the view's page and waits up to kEngineTimeoutMs for its value. The QVariant
// is whatever testkit::runScript hands back, so callers convert it with toBool.
QVariant TstEndToEnd::evaluate(QWebEngineView *view, const QString &script)
{
    return testkit::runScript(view, script, kEngineTimeoutMs);
}

// Drives the version window, the login window, the main window, the platform login page and the
// room binding in the order the program builds them. Each step waits for the state the previous
// one leaves behind.
void TstEndToEnd::signInToBoundRoom()
{
    // A fresh account state: no platform cookie, no room bound yet.
    devserver::MakerService::Account *account
            = server()->maker()->account(QString::fromLatin1(devserver::demo::kMobile));
    // The server's demo record is emptied first, so the later checks that the server holds the
    // room and cookie prove the program wrote them in this run.
    account->roomId.clear();
    account->cookie.clear();

    // Version window, then the login window.
    QAppVersionWidget version;
    version.show();
    // The login window appears only after the version window's own work, so the pointer is polled
    // until it is non-null before it is used.
    QTRY_VERIFY_WITH_TIMEOUT(version.loginWidget(), kChainTimeoutMs);
    QLoginWidget *login = version.loginWidget();
    QTRY_VERIFY(login->isVisible());

    // Sign in with the demo account.
    auto *accountEdit = login->findChild<QCustomLineEdit *>(QStringLiteral("lineEdit_account"));
    auto *passwordEdit = login->findChild<QLineEdit *>(QStringLiteral("lineEdit_pwd"));
    // keyClicks appends to any text already present, so each field is cleared before typing.
    accountEdit->clear();
    QTest::keyClicks(accountEdit, QString::fromLatin1(devserver::demo::kMobile));
    passwordEdit->clear();
    QTest::keyClicks(passwordEdit, QString::fromLatin1(devserver::demo::kPassword));
    QTest::mouseClick(login->findChild<QPushButton *>(QStringLiteral("pushButton_login")),
                      Qt::LeftButton);
    // The main window exists only after the server accepts the demo credentials, hence the wait on
    // a non-null pointer.
    QTRY_VERIFY_WITH_TIMEOUT(login->mainWindow(), kChainTimeoutMs);
    QTessivaAssistant *w = login->mainWindow();
    QTRY_VERIFY(w->isVisible());
    // kNoRequest means the start-up request chain has run out. The panel indexes checked next are
    // only settled once that has happened.
    QTRY_COMPARE_WITH_TIMEOUT(w->requestFlag(), QTessivaAssistant::kNoRequest, kChainTimeoutMs);
    QCOMPARE(w->stackedWidget_log->currentIndex(), 0);
    QCOMPARE(w->stackedWidget_2->currentIndex(), 0);

    // Platform sign-in: the popup, its account page, the embedded login.
    QTest::mouseClick(w->pushButton_login_kg, Qt::LeftButton);
    QVERIFY(w->loginChooseWidget() && w->loginChooseWidget()->isVisible());
    QTest::mouseClick(w->loginChooseWidget()->findChild<QPushButton *>(
                              QStringLiteral("pushButton_user_account")),
                      Qt::LeftButton);
    QVERIFY(w->browserWidget());
    auto *view = w->browserWidget()->findChild<QWebEngineView *>(QStringLiteral("webEngineView"));
    QVERIFY(view);
    // Polls until the page has loaded and the username field exists. Before that, the script
    // yields false or no value, and toBool turns either into false.
    QVERIFY(QTest::qWaitFor(
            [&] {
                return evaluate(view,
                                QStringLiteral("document.readyState == 'complete' && "
                                               "!!document.getElementById('username')"))
                        .toBool();
            },
            kEngineTimeoutMs));
    // Fills both fields and submits. The trailing true is the script's value, so a script that
    // stops before its end gives no true and the check fails.
    QVERIFY(evaluate(view,
                     QStringLiteral("document.getElementById('username').value = '%1';"
                                    "document.getElementById('password').value = '%2';"
                                    "document.getElementById('submit').click(); true;")
                             .arg(QLatin1String(devserver::demo::kPlatformLoginName),
                                  QLatin1String(devserver::demo::kPlatformLoginPassword)))
                    .toBool());

    // The account panel: the platform user with its pictures.
    QTRY_COMPARE_WITH_TIMEOUT(w->stackedWidget_log->currentIndex(), 1, kEngineTimeoutMs);
    // After the account panel switches, the browser window has been hidden.
    QVERIFY(!w->browserWidget()->isVisible());
    QCOMPARE(w->label_nickname->text(), QString::fromUtf8(devserver::demo::kAnchorNickname));
    QVERIFY(!w->label_head_img->pixmap(Qt::ReturnByValue).isNull());
    // The platform token from the sign-in is kept in the QJsonAssist singleton.
    QCOMPARE(QJsonAssist::getInstance()->getRodIvodToken(),
             QString::fromLatin1(devserver::demo::kPlatformToken));
    // The cookie reaches the server's account record through a later request, so it is polled
    // rather than compared once.
    QTRY_COMPARE(account->cookie, QString::fromLatin1(devserver::demo::kCookie));
    QTRY_COMPARE_WITH_TIMEOUT(w->requestFlag(), QTessivaAssistant::kNoRequest, kChainTimeoutMs);
    QCOMPARE(w->stackedWidget_2->currentIndex(), 0); // no room yet

    // The binding, as the anchor does it: the room number typed and checked,
    // a code made and placed in the room's announcement, then confirmed.
    const QString room = QString::fromLatin1(devserver::demo::kRoomId);
    // Opens the bind dialog. The steps after it follow the dialog's own order: room number, check,
    // code, bind.
    QTest::mouseClick(w->pushButton_bind, Qt::LeftButton);
    QBindKVRoomId *bind = w->bindRoomWidget();
    QVERIFY(bind && bind->isVisible());
    // Clicking the field first gives it the focus the key clicks go to.
    QTest::mouseClick(bind->lineEdit_roomid, Qt::LeftButton);
    QTest::keyClicks(bind->lineEdit_roomid, room);
    QTest::mouseClick(bind->pushButton_roomid, Qt::LeftButton);
    // kIdleFlag means the room-number check has returned, and only then is the code button used.
    QTRY_COMPARE_WITH_TIMEOUT(bind->requestFlag(), QBindKVRoomId::kIdleFlag, kChainTimeoutMs);
    QTest::mouseClick(bind->pushButton_code, Qt::LeftButton);
    const QString code = bind->generatedCode();
    // The generated code is expected to be exactly 10 characters long.
    QCOMPARE(code.size(), 10);
    // The code is placed after other text in the room's announcement on the server, so binding has
    // to succeed with the code inside a longer announcement.
    server()->platform()->setAnnouncement(room, QStringLiteral("今晚八点见 ") + code);
    QTest::mouseClick(bind->pushButton_bind, Qt::LeftButton);
    // Binding is confirmed by the room id landing in the server's account record.
    QTRY_COMPARE_WITH_TIMEOUT(account->roomId, room, kChainTimeoutMs);
    QTRY_VERIFY(!bind->isVisible());

    // Waits until the room's star tags are shown. The demo room yields two, and the room panel
    // checks below follow once the request flag is idle again.
    QTRY_COMPARE_WITH_TIMEOUT(w->widget_zhubo_tag->tagLabels().size(), 2, kChainTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(w->requestFlag(), QTessivaAssistant::kNoRequest, kChainTimeoutMs);
    QCOMPARE(w->stackedWidget_2->currentIndex(), 1);
    QCOMPARE(w->label_roomid->text(), room);
    QCOMPARE(w->label_zhubo_nickname->text(), QString::fromUtf8(devserver::demo::kAnchorNickname));
    QVERIFY(!w->label_head_img_zb->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(QMiddleDataClass::getInstance()->getLoginInfo().roomid, room);
    // The robot page, fetched by its index in the page stack, must carry the platform cookie,
    // platform id and room id from the steps above.
    auto *robot = qobject_cast<QRobotWidget *>(w->stackedWidget->widget(QTessivaAssistant::RobotPage));
    QCOMPARE(robot->rodIvodCookie(), QString::fromLatin1(devserver::demo::kCookie));
    QCOMPARE(robot->rodIvodId(), QString::fromLatin1(devserver::demo::kAnchorPlatformId));
    QCOMPARE(robot->roomId(), room);

    // A page that needs the room now opens without a notice.
    const int notices = m_prompter->boxes.size();
    // The notice count is taken just before the click; an equal count after it shows that no
    // message box was raised for this room-bound page.
    QTest::mouseClick(w->pushButton_popular_assistant, Qt::LeftButton);
    QCOMPARE(w->currentPageNumber(), int(QTessivaAssistant::PopularPage));
    QCOMPARE(m_prompter->boxes.size(), notices);
    // A page switch locks the navigation buttons, and locked buttons take no clicks. The lock has
    // to end before the robot button is clicked.
    QTRY_VERIFY(!w->isNavigationLocked());
    QTest::mouseClick(w->pushButton_robot, Qt::LeftButton);
    QCOMPARE(w->currentPageNumber(), int(QTessivaAssistant::RobotPage));

    // Stores a picture of the window in its final, fully filled state.
    testkit::saveScreenshot(w, QStringLiteral("main_window_end_to_end"));
}

// Provides the test program's main function for this class.
TESSIVA_GUI_TEST_MAIN(TstEndToEnd)
#include "tst_endtoend.moc"
