// The main window's session chain against the devserver: robot settings load
// and save, the platform cookie and its token, the account and room panels
// with their pictures and star tags, and what the pages are handed.
#include "brennick.h"
#include "demodata.h"
#include "devserver.h"
#include "devserverfixture.h"
#include "guikit.h"
#include "hollisfer.h"
#include "makerservice.h"
#include "platform.h"
#include "qanchorstartagwidget.h"
#include "qheadimagelabel.h"
#include "qjsonassist.h"
#include "qmiddledataclass.h"
#include "qpopularassistantwidget.h"
#include "qrobotwidget.h"
#include "qtessivaassistant.h"
#include "sharedtables.h"
#include "testkit.h"
#include "textcodec.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMovie>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using devserver::HttpResponse;

// Registering both types lets QVariant carry them, which QTest::addColumn and QFETCH need for the
// data rows that hand out answers and lists of answers.
Q_DECLARE_METATYPE(devserver::HttpResponse)
Q_DECLARE_METATYPE(QList<devserver::HttpResponse>)

namespace {

// Bound for waits on the window's whole start-up chain, which includes pictures and star tags; it
// is waitIdle's default and the timeout of the slower QTRY waits.
const int kChainTimeoutMs = 20000;
// Load path of the robot settings on the maker's server; tests count requests to it and override
// its answers.
const QString kSelectConfig
        = QStringLiteral("/rodivod/public/index.php/robot/userinfo/selectUserConfig");
// Save path of the robot settings; SaveEvents records only requests to this path.
const QString kUpdateConfig
        = QStringLiteral("/rodivod/public/index.php/robot/userinfo/updateuserconfig");
// Prefix only: the room id is appended, as in kRoomInfo + room, to override the answer for one
// room.
const QString kRoomInfo = QStringLiteral("/VServices/RoomService.RoomService.roomInfo/");

QString demoCookie()
{
    // The cookie with plain "&", as the platform sets it; tests escape it for the account and
    // expect this form back on the robot page.
    return QString::fromLatin1(devserver::demo::kCookie);
}

// A robot settings document with one section set.
QString robotDocument(const QString &basic)
{
    // BasicRobot holds the section as JSON text inside a string value, not as a nested object, so
    // each reader parses twice.
    return QString::fromUtf8(
            QJsonDocument(QJsonObject {{QStringLiteral("BasicRobot"), basic}}).toJson());
}

// The stored form: Base64 of the GBK bytes of {"RobotWidget": document}.
QString storedForm(const QString &document)
{
    // The whole document is again a string value, which gives three layers counting the section
    // inside.
    const QByteArray json
            = QJsonDocument(QJsonObject {{QStringLiteral("RobotWidget"), document}}).toJson();
    // Base64 output is plain ASCII, so fromLatin1 loses nothing.
    return QString::fromLatin1(tessiva::toLocal8Bit(QString::fromUtf8(json)).toBase64());
}

// The BasicRobot section of a stored configuration.
QString storedBasic(const QString &stored)
{
    // Undoes storedForm in reverse order: Base64 first, then the local 8-bit decoding.
    const QString outer = tessiva::fromLocal8Bit(QByteArray::fromBase64(stored.toLatin1()));
    // If any layer is not valid JSON, Qt yields an empty object and a missing value, so the
    // function returns an empty string instead of failing.
    const QString inner = QJsonDocument::fromJson(outer.toUtf8())
                                  .object()
                                  .value(QStringLiteral("RobotWidget"))
                                  .toString();
    return QJsonDocument::fromJson(inner.toUtf8())
            .object()
            .value(QStringLiteral("BasicRobot"))
            .toString();
}

// The welcome text of settings in their stored form.
QString welcomeOf(const QString &stored)
{
    // Empty when the stored text is unreadable at any of the three layers, so a failed decode
    // shows up as a mismatch in a comparison.
    return QJsonDocument::fromJson(storedBasic(stored).toUtf8())
            .object()
            .value(QStringLiteral("lineEdit_welcome"))
            .toString();
}

// What the maker's server saw of the settings saves, in order: "in <welcome>"
// when a save arrived, "out <welcome> <status>" when its answer went out.
class SaveEvents : public QObject
{
public:
    // The connections use this object as context, so they end when a test's stack-local SaveEvents
    // goes out of scope; it must be built before the window opens to catch a tick's save.
    explicit SaveEvents(devserver::HttpServer *web)
    {
        // Reads the stored form from the save request's basic_config field and decodes it down to
        // the welcome text, so each event names the text that was sent.
        const auto welcome = [](const devserver::HttpRequest &r) {
            return welcomeOf(devserver::maker::bodyObject(r)
                                     .value(QStringLiteral("basic_config"))
                                     .toString());
        };
        // Fires when a request arrives, before its answer.
        connect(web, &devserver::HttpServer::requestReceived, this,
                [this, welcome](const devserver::HttpRequest &r) {
                    // Loads and every other path are ignored, so events shows saves alone.
                    if (r.path == kUpdateConfig)
                        events << QStringLiteral("in ") + welcome(r);
                });
        // Fires when an answer goes out with its HTTP status, as in "out tick 503"; the rows
        // expect no "out" line for a save the server never answers.
        connect(web, &devserver::HttpServer::answered, this,
                [this, welcome](const devserver::HttpRequest &r, int status) {
                    if (r.path == kUpdateConfig)
                        events << QStringLiteral("out %1 %2").arg(welcome(r)).arg(status);
                });
    }
    // Kept in arrival order; the tests compare it whole or count entries in it.
    QStringList events;
};

} // namespace

// One dev server fixture serves every test function, started once in initTestCase, while init and
// cleanup reset the per-row state around it.
class TstSessionChain : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls initTestCase and cleanupTestCase once, and init and cleanup around every data
    // row of every test.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void fullChainFillsBothPanels();
    // Each _data slot supplies the rows for the test slot of the same name, which reads them with
    // QFETCH.
    void storedCookieToken_data();
    void storedCookieToken();
    void browserCookieIsTakenAsItIs();
    void storedSettingsAppliedAndSavedOnChange();
    void refusedSaveGoesAgainAtTheNextTick_data();
    void refusedSaveGoesAgainAtTheNextTick();
    void exitSaveEndsWithTheNewestText_data();
    void exitSaveEndsWithTheNewestText();
    void exitSaveGivesUpAtItsBound_data();
    void exitSaveGivesUpAtItsBound();
    void nothingSavedBeforeUsableLoad();
    void failedLoadAsksAgain();
    void unreadableStoredSettingsAreNeverOverwritten();
    void anchorReplyThatFailsKeepsTheRoom();
    void anchorWithoutStarIcon();
    void pictureThatNeverComesEndsTheWait();
    void noTagsShowsTheNoTagText();

private:
    // Signs the demo account in with this bound room and stored cookie.
    void signIn(const QString &roomId, const QString &cookie);
    // The window is shown and returned without further calls; the tests then only wait while its
    // request chain runs.
    std::unique_ptr<QTessivaAssistant> openWindow();
    // True once requestFlag reaches kNoRequest within the timeout and false on a timeout, so
    // callers wrap it in QVERIFY.
    bool waitIdle(QTessivaAssistant &w, int timeoutMs = kChainTimeoutMs);
    // The server-side demo account, looked up by its mobile; tests seed and read its settings and
    // cookie directly.
    devserver::MakerService::Account *account();
    // The welcome text of the stored settings.
    QString storedWelcome() { return welcomeOf(account()->basicConfig); }
    // Opens the window on stored settings with this welcome text and, when
    // inFlight is set, leaves a tick's save of that welcome unanswered.
    std::unique_ptr<QTessivaAssistant> openWithSaveInFlight(const QString &stored,
                                                            const QString &inFlight);
    // Replaces the robot page's settings with a BasicRobot section that holds only
    // lineEdit_welcome.
    void setWelcome(QTessivaAssistant &w, const QString &welcome);
    // Tests note this file's size before acting and read only the tail after it, so warnings from
    // earlier rows are not counted.
    QString warnLog() const { return m_fixture.config->logDir() + QStringLiteral("/warn.log"); }
    int requests(const QString &origin, const QString &path) const
    {
        // Counts all requests since the fixture started, across every test, so tests compare
        // before and after values instead of absolute counts.
        return server()->http(origin)->requestsTo(path).size();
    }

    devserver::DevServer *server() const { return m_fixture.server.get(); }

    // Outlives every row; its server is released only in cleanupTestCase.
    testkit::DevServerFixture m_fixture;
    // Made anew in init and released in cleanup, so no row sees another row's instance.
    std::unique_ptr<testkit::RecordingPrompter> m_prompter;
};

void TstSessionChain::initTestCase()
{
    QString error;
    // A fixture that fails to start stops the whole test case with its error text.
    QVERIFY2(m_fixture.start(&error), qPrintable(error));
    // mkpath also succeeds when a folder exists, so a config dir kept from an earlier run does not
    // fail here.
    for (const QString &folder :
         {tessiva::RichLevelImgDir, tessiva::StarIconImgDir, tessiva::UserLogoImgDir})
        QVERIFY(QDir().mkpath(m_fixture.config->configDir() + folder));
}

void TstSessionChain::cleanupTestCase()
{
    m_fixture.server.reset();
}

void TstSessionChain::init()
{
    // A fresh prompter for each row.
    m_prompter = std::make_unique<testkit::RecordingPrompter>();
    // Rows that seed no settings start with none stored, not with those of the row before.
    account()->basicConfig.clear();
    // A marker value: rows whose cookie carries no usable token expect to read "EARLIER" back
    // unchanged.
    QJsonAssist::getInstance()->setRodIvodToken(QStringLiteral("EARLIER"));
}

void TstSessionChain::cleanup()
{
    // A row that ended early leaves no answer behind for the next one.
    server()->http(QStringLiteral("MAKER_WEB"))->clearOverrides();
    m_prompter.reset();
}

devserver::MakerService::Account *TstSessionChain::account()
{
    return server()->maker()->account(QString::fromLatin1(devserver::demo::kMobile));
}

void TstSessionChain::signIn(const QString &roomId, const QString &cookie)
{
    // The server's account gets the same room and cookie the client is given, so the maker's
    // answers agree with the session.
    account()->roomId = roomId;
    account()->cookie = cookie;
    // The login answer's data: account id, credentials, room, maker token and cookie as stored.
    const QJsonObject data {
            {QStringLiteral("id"), 1},
            {QStringLiteral("mobile"), QString::fromLatin1(devserver::demo::kMobile)},
            {QStringLiteral("password"), QString::fromLatin1(devserver::demo::kPassword)},
            {QStringLiteral("roomid"), roomId},
            {QStringLiteral("token"), QString::fromLatin1(devserver::demo::kMakerToken)},
            {QStringLiteral("cookie"), cookie}};
    // The login reply is passed straight to parseLoginInfo as JSON text with code "1" and the
    // fields under data.
    QJsonAssist::getInstance()->parseLoginInfo(QString::fromUtf8(
            QJsonDocument(QJsonObject {{QStringLiteral("code"), QStringLiteral("1")},
                                       {QStringLiteral("msg"), QStringLiteral("ok")},
                                       {QStringLiteral("data"), data}})
                    .toJson()));
}

std::unique_ptr<QTessivaAssistant> TstSessionChain::openWindow()
{
    auto w = std::make_unique<QTessivaAssistant>();
    w->move(20, 20);
    // Shown before it is returned; pixmap, visibility and screenshot checks need a shown window.
    w->show();
    return w;
}

bool TstSessionChain::waitIdle(QTessivaAssistant &w, int timeoutMs)
{
    // qWaitFor keeps processing events while it polls, so replies and timers can move the chain on
    // during the wait.
    return QTest::qWaitFor([&] { return w.requestFlag() == QTessivaAssistant::kNoRequest; },
                           timeoutMs);
}

// --------------------------------------------------------------------- chain

void TstSessionChain::fullChainFillsBothPanels()
{
    // The account keeps the cookie with "&" written as "&amp;".
    QString stored = demoCookie();
    // "a&t=X" becomes "a&amp;t=X", the form the account stores.
    stored.replace(QLatin1String("&"), QLatin1String("&amp;"));
    // A bound room makes the chain run through the room step as well as the account step.
    signIn(QString::fromLatin1(devserver::demo::kRoomId), stored);
    auto w = openWindow();

    // The two tag labels come late in the chain, so the test waits for them and then for the flag
    // to go idle.
    QTRY_COMPARE_WITH_TIMEOUT(w->widget_zhubo_tag->tagLabels().size(), 2, kChainTimeoutMs);
    QVERIFY(waitIdle(*w));

    // Account panel: the platform user with both pictures.
    QCOMPARE(w->stackedWidget_log->currentIndex(), 1);
    // The account panel shows the platform user's nickname, which here is the demo anchor's.
    QCOMPARE(w->label_nickname->text(), QString::fromUtf8(devserver::demo::kAnchorNickname));
    // A non-null pixmap means the head picture was downloaded and applied.
    QVERIFY(!w->label_head_img->pixmap(Qt::ReturnByValue).isNull());
    QVERIFY(w->label_wealth_level->isVisible());
    // The wealth level is shown as a movie, and isValid checks that it could be read.
    QVERIFY(w->label_wealth_level->movie() && w->label_wealth_level->movie()->isValid());

    // Room panel: the bound room, its anchor, pictures and tags in order and
    // in their colours.
    QCOMPARE(w->stackedWidget_2->currentIndex(), 1);
    // The room panel shows the bound room id.
    QCOMPARE(w->label_roomid->text(), QString::fromLatin1(devserver::demo::kRoomId));
    QCOMPARE(w->label_zhubo_nickname->text(),
             QString::fromUtf8(devserver::demo::kAnchorNickname));
    // Both the anchor's head picture and the level picture must have arrived.
    QVERIFY(!w->label_head_img_zb->pixmap(Qt::ReturnByValue).isNull());
    QVERIFY(!w->label_zhubo_level->pixmap(Qt::ReturnByValue).isNull());
    const QList<QLabel *> tags = w->widget_zhubo_tag->tagLabels();
    // The tags keep the platform's order: first the one checked here, then the second.
    QCOMPARE(tags.at(0)->text(), QStringLiteral("好声音"));
    QCOMPARE(tags.at(1)->text(), QStringLiteral("人气王"));
    // Each tag's colour goes into its style sheet for both the text and the border.
    QVERIFY(tags.at(0)->styleSheet().contains(QStringLiteral("color: #ff6a00; border-color: #ff6a00;")));
    QVERIFY(tags.at(1)->styleSheet().contains(QStringLiteral("color: #3cb371; border-color: #3cb371;")));

    // What the pages and the session learned.
    auto *robot = qobject_cast<QRobotWidget *>(w->stackedWidget->widget(QTessivaAssistant::RobotPage));
    // Pages are looked up by their index constants in stackedWidget.
    auto *popular = qobject_cast<QPopularAssistantWidget *>(
            w->stackedWidget->widget(QTessivaAssistant::PopularPage));
    // The robot page gets the cookie with "&amp;" turned back into "&".
    QCOMPARE(robot->rodIvodCookie(), demoCookie());
    QCOMPARE(robot->rodIvodId(), QString::fromLatin1(devserver::demo::kAnchorPlatformId));
    QCOMPARE(robot->roomId(), QString::fromLatin1(devserver::demo::kRoomId));
    QCOMPARE(popular->roomId(), QString::fromLatin1(devserver::demo::kRoomId));
    QCOMPARE(QMiddleDataClass::getInstance()->getLoginInfo().roomid,
             QString::fromLatin1(devserver::demo::kRoomId));
    // The token taken from the cookie replaces the "EARLIER" marker set in init.
    QCOMPARE(QJsonAssist::getInstance()->getRodIvodToken(),
             QString::fromLatin1(devserver::demo::kPlatformToken));
    // The cookie goes back to the account as the platform set it.
    QTRY_COMPARE(account()->cookie, demoCookie());

    // The filled window is saved as an image under this name.
    testkit::saveScreenshot(w.get(), QStringLiteral("main_window_filled"));
}

void TstSessionChain::storedCookieToken_data()
{
    // The cookie as the account stores it, with "&" escaped.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("robotCookie"); // "" when the platform step is skipped

    // After unescaping, the parts are split on "&" and the token is the value of the part "t=XYZ".
    QTest::newRow("escaped parts") << "RodIv=RodIvID=a&amp;t=XYZ&amp;b" << "XYZ"
                                   << "RodIv=RodIvID=a&t=XYZ&b";
    // With two t parts, the first one gives the token: "1", not "2".
    QTest::newRow("first t wins") << "RodIv=RodIvID=a&amp;t=1&amp;t=2" << "1"
                                  << "RodIv=RodIvID=a&t=1&t=2";
    // Empty parts are skipped, and "xt=9" does not count because the part's name must be exactly
    // t, so "Q" is taken.
    QTest::newRow("empty parts, t inside a part")
            << "RodIv=RodIvID=a&amp;&amp;xt=9&amp;&amp;t=Q" << "Q"
            << "RodIv=RodIvID=a&&xt=9&&t=Q";
    // The cookie still reaches the robot page, but with no t part the earlier token stays.
    QTest::newRow("no token keeps the earlier") << "RodIv=RodIvID=a&amp;b" << "EARLIER"
                                                << "RodIv=RodIvID=a&b";
    // The prefix is compared with its letter case, so "rodiv=" is not taken: no cookie and no
    // token.
    QTest::newRow("other letter case") << "rodiv=RodIvID=a&amp;t=Z" << "EARLIER" << "";
    // The expected prefix ends in "RodIvID="; "UserID=" is refused in the same way.
    QTest::newRow("other prefix") << "RodIv=UserID=a&amp;t=Z" << "EARLIER" << "";
    // An empty cookie skips the platform step entirely.
    QTest::newRow("none") << "" << "EARLIER" << "";
}

void TstSessionChain::storedCookieToken()
{
    QFETCH(QString, stored);
    QFETCH(QString, token);
    QFETCH(QString, robotCookie);
    signIn(QString(), stored);
    // The platform server's request count before the window opens, so the check below sees only
    // this row's requests.
    const int userRequests = server()->http(QStringLiteral("PLATFORM_WEB"))->requests().size();
    auto w = openWindow();
    QVERIFY(waitIdle(*w));

    auto *robot = qobject_cast<QRobotWidget *>(w->stackedWidget->widget(QTessivaAssistant::RobotPage));
    QCOMPARE(QJsonAssist::getInstance()->getRodIvodToken(), token);
    QCOMPARE(robot->rodIvodCookie(), robotCookie);
    // The platform user is asked for only with a platform cookie; an unknown
    // user leaves the account panel offering the sign-in.
    QCOMPARE(server()->http(QStringLiteral("PLATFORM_WEB"))->requests().size() > userRequests,
             !robotCookie.isEmpty());
    QCOMPARE(w->stackedWidget_log->currentIndex(), 0);
}

void TstSessionChain::browserCookieIsTakenAsItIs()
{
    signIn(QString(), QString());
    auto w = openWindow();
    QVERIFY(waitIdle(*w));
    // The embedded login reports plain "&"; an "&amp;" there is not undone.
    w->SlotGetBrowserCookie(QStringLiteral("RodIv=RodIvID=a&amp;t=K"));
    auto *robot = qobject_cast<QRobotWidget *>(w->stackedWidget->widget(QTessivaAssistant::RobotPage));
    // Kept exactly as given, "&amp;" included.
    QCOMPARE(robot->rodIvodCookie(), QStringLiteral("RodIv=RodIvID=a&amp;t=K"));
    // The token is not taken from this cookie; the marker from init is still there.
    QCOMPARE(QJsonAssist::getInstance()->getRodIvodToken(), QStringLiteral("EARLIER"));
    // The slot starts the platform user request at once, before any event is processed.
    QCOMPARE(w->requestFlag(), QTessivaAssistant::kRodIvodUserFlag);
    // The chain then runs back to idle on its own.
    QVERIFY(waitIdle(*w));
}

// ----------------------------------------------------------------- settings

void TstSessionChain::storedSettingsAppliedAndSavedOnChange()
{
    // The section as JSON text, holding only the welcome field.
    const QString basic = QStringLiteral("{\"lineEdit_welcome\":\"欢迎光临\"}");
    // Stored on the server in its three-layer form before the window loads it.
    account()->basicConfig = storedForm(robotDocument(basic));
    signIn(QString(), QString());
    auto w = openWindow();
    QTRY_VERIFY_WITH_TIMEOUT(w->isRobotConfigLoaded(), kChainTimeoutMs);
    auto *robot = qobject_cast<QRobotWidget *>(w->stackedWidget->widget(QTessivaAssistant::RobotPage));
    // The basic robot writes its whole section: its template came from there.
    const QString section = QJsonDocument::fromJson(robot->getRobotConfig().toUtf8())
                                    .object()
                                    .value(QStringLiteral("BasicRobot"))
                                    .toString();
    // The welcome field stored on the server reaches the robot page's section unchanged.
    QCOMPARE(QJsonDocument::fromJson(section.toUtf8()).object().value("lineEdit_welcome").toString(),
             QStringLiteral("欢迎光临"));

    // Unchanged settings are not sent back.
    const int before = requests(QStringLiteral("MAKER_WEB"), kUpdateConfig);
    // The save timer's slot is called directly instead of waiting for the timer.
    w->SlotSaveConfigTimerEvent();
    w->SlotSaveConfigTimerEvent();
    // Gives any save time to reach the server before the count is checked.
    QTest::qWait(200);
    QCOMPARE(requests(QStringLiteral("MAKER_WEB"), kUpdateConfig), before);

    // A change is sent once, in the stored form.
    const QString changed = QStringLiteral("{\"lineEdit_welcome\":\"再见\"}");
    // A different welcome now differs from what was loaded, so the next tick has a change to send.
    robot->setRobotConfig(robotDocument(changed));
    w->SlotSaveConfigTimerEvent();
    // Exactly one more save, not one for each tick.
    QTRY_COMPARE(requests(QStringLiteral("MAKER_WEB"), kUpdateConfig), before + 1);
    // The server stored the new welcome, read back through all three layers.
    QTRY_COMPARE(QJsonDocument::fromJson(storedBasic(account()->basicConfig).toUtf8())
                         .object()
                         .value("lineEdit_welcome")
                         .toString(),
                 QStringLiteral("再见"));
    // After a successful save the stored text equals the current one, so this tick sends nothing.
    w->SlotSaveConfigTimerEvent();
    QTest::qWait(200);
    QCOMPARE(requests(QStringLiteral("MAKER_WEB"), kUpdateConfig), before + 1);
}

void TstSessionChain::refusedSaveGoesAgainAtTheNextTick_data()
{
    QTest::addColumn<HttpResponse>("refusal");
    // The refusal is an HTTP error status.
    QTest::newRow("HTTP 500") << HttpResponse::error(500, "busy");
    // The refusal is an answer that is not JSON.
    QTest::newRow("HTML page") << HttpResponse::text("<html><body>维护中</body></html>",
                                                     "text/html; charset=utf-8");
    // The refusal is a JSON answer whose code differs from the success value.
    QTest::newRow("code other than success") << HttpResponse::json(
            QJsonObject {{QStringLiteral("code"), QStringLiteral("0")},
                         {QStringLiteral("msg"), QStringLiteral("保存失败")}});
}

// A save the server refuses stays a change: the next tick sends it again, and
// each failure writes one warn line.
void TstSessionChain::refusedSaveGoesAgainAtTheNextTick()
{
    QFETCH(HttpResponse, refusal);
    // The settings hold the first welcome before the change.
    account()->basicConfig
            = storedForm(robotDocument(QStringLiteral("{\"lineEdit_welcome\":\"欢迎光临\"}")));
    signIn(QString(), QString());
    auto w = openWindow();
    QTRY_VERIFY_WITH_TIMEOUT(w->isRobotConfigLoaded(), kChainTimeoutMs);
    // Loaded and idle, so no request of the chain mixes with the saves counted below.
    QVERIFY(waitIdle(*w));
    auto *robot
            = qobject_cast<QRobotWidget *>(w->stackedWidget->widget(QTessivaAssistant::RobotPage));
    // Reads the stored welcome through all three layers; it hides the member of the same name
    // within this test.
    const auto storedWelcome = [this] {
        return QJsonDocument::fromJson(storedBasic(account()->basicConfig).toUtf8())
                .object()
                .value("lineEdit_welcome")
                .toString();
    };
    const QString warnLog = m_fixture.config->logDir() + QStringLiteral("/warn.log");
    // Only warning bytes written after this point are counted.
    const int warnSize = testkit::readFile(warnLog).size();
    const int before = requests(QStringLiteral("MAKER_WEB"), kUpdateConfig);

    // The next two saves get the refusal and the third gets the route's normal answer.
    server()->http(QStringLiteral("MAKER_WEB"))->overrideNext(kUpdateConfig, refusal, 2);
    robot->setRobotConfig(robotDocument(QStringLiteral("{\"lineEdit_welcome\":\"再见\"}")));
    // Attempts 1 and 2 are refused and attempt 3 is saved; each tick must send the change again.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        w->SlotSaveConfigTimerEvent();
        // Each tick adds exactly one save request.
        QTRY_COMPARE(requests(QStringLiteral("MAKER_WEB"), kUpdateConfig), before + attempt);
        // Waits for GetKVWebRequestRes under kSaveConfigFlag to be non-empty, so the answer has
        // been handled before the stored text is compared.
        QTRY_VERIFY(!Brennick::getInstance()
                             ->GetKVWebRequestRes(QTessivaAssistant::kSaveConfigFlag)
                             .isEmpty());
        // The stored welcome stays the first text after the two refusals and becomes the new one
        // only at attempt 3.
        QCOMPARE(storedWelcome(),
                 attempt < 3 ? QStringLiteral("欢迎光临") : QStringLiteral("再见"));
    }
    // The new tail of the log is decoded from local 8-bit, the form it is written in.
    const QString warnings = tessiva::fromLocal8Bit(testkit::readFile(warnLog).mid(warnSize));
    // Two refusals give exactly two warn lines.
    QCOMPARE(warnings.count(QStringLiteral("robot settings not saved")), 2);

    // Saved: the ticks send nothing more.
    w->SlotSaveConfigTimerEvent();
    w->SlotSaveConfigTimerEvent();
    QTest::qWait(200);
    // Three saves in all: two refused, one accepted.
    QCOMPARE(requests(QStringLiteral("MAKER_WEB"), kUpdateConfig), before + 3);
}

std::unique_ptr<QTessivaAssistant> TstSessionChain::openWithSaveInFlight(const QString &stored,
                                                                         const QString &inFlight)
{
    // Stores a welcome given as text, serialised compactly inside the BasicRobot section.
    account()->basicConfig
            = storedForm(robotDocument(QJsonDocument(QJsonObject {{"lineEdit_welcome", stored}})
                                               .toJson(QJsonDocument::Compact)));
    signIn(QString(), QString());
    auto w = openWindow();
    // QVERIFY returns void and so cannot be used in a function that returns a value; a null
    // pointer reports the failure, and the caller's QVERIFY(w) stops there.
    if (!QTest::qWaitFor([&] { return w->isRobotConfigLoaded(); }, kChainTimeoutMs)
        || !waitIdle(*w))
        return nullptr;
    // With an empty inFlight, no tick's save runs and only the exit will save.
    if (!inFlight.isEmpty()) {
        const int before = requests(QStringLiteral("MAKER_WEB"), kUpdateConfig);
        // The change first, so the tick has something to send.
        setWelcome(*w, inFlight);
        w->SlotSaveConfigTimerEvent();
        // Waits only until the save reaches the server, not for its answer; the caller's override
        // decides whether and when that answer comes.
        if (!QTest::qWaitFor(
                    [&] { return requests(QStringLiteral("MAKER_WEB"), kUpdateConfig) > before; }))
            return nullptr;
    }
    return w;
}

void TstSessionChain::setWelcome(QTessivaAssistant &w, const QString &welcome)
{
    auto *robot
            = qobject_cast<QRobotWidget *>(w.stackedWidget->widget(QTessivaAssistant::RobotPage));
    // The section holds only lineEdit_welcome, so welcomeOf reads back exactly this text.
    robot->setRobotConfig(robotDocument(QJsonDocument(QJsonObject {{"lineEdit_welcome", welcome}})
                                                .toJson(QJsonDocument::Compact)));
}

void TstSessionChain::exitSaveEndsWithTheNewestText_data()
{
    QTest::addColumn<HttpResponse>("inFlightAnswer"); // to the tick's save, if it runs
    QTest::addColumn<QList<HttpResponse>>("exitAnswers"); // the first answers to the exit
    QTest::addColumn<QStringList>("events");

    // A save answered with noReply never gets an answer, so it leaves no "out" event.
    const HttpResponse none = HttpResponse::noReply();
    // The route's normal answer, sent 500 ms late, so it is still pending when the exit starts.
    const HttpResponse slow = HttpResponse::delayed(HttpResponse::byRoute(), 500);
    // A JSON refusal sent with status 200, which is why refused saves appear as "out exit 200" in
    // the rows.
    const HttpResponse refusal
            = HttpResponse::json(QJsonObject {{QStringLiteral("code"), QStringLiteral("0")},
                                              {QStringLiteral("msg"), QStringLiteral("保存失败")}});
    // A row has a tick save in flight exactly when its events start with "in tick"; the test
    // derives that from the first entry.
    QTest::newRow("tick's save answered late")
            << slow << QList<HttpResponse>()
            << QStringList {"in tick", "out tick 200", "in exit", "out exit 200"};
    QTest::newRow("tick's save refused late")
            << HttpResponse::delayed(HttpResponse::error(503), 500) << QList<HttpResponse>()
            << QStringList {"in tick", "out tick 503", "in exit", "out exit 200"};
    // The tick's save is never answered, so only "in tick" appears for it before the exit's save.
    QTest::newRow("tick's save never answered")
            << none << QList<HttpResponse>() << QStringList {"in tick", "in exit", "out exit 200"};
    // The default HttpResponse is not used, since this row runs no tick save.
    QTest::newRow("exit's save answered 503 once")
            << HttpResponse() << QList<HttpResponse> {HttpResponse::error(503)}
            << QStringList {"in exit", "out exit 503", "in exit", "out exit 200"};
    // The JSON refusal (200), then HTTP 500, then the route's normal answer (200): three exit
    // saves and three "out" lines.
    QTest::newRow("exit's save refused twice")
            << HttpResponse() << QList<HttpResponse> {refusal, HttpResponse::error(500)}
            << QStringList {"in exit",      "out exit 200", "in exit",
                            "out exit 500", "in exit",      "out exit 200"};
    // The exit waits for the late tick answer, then its first save is refused and its second
    // succeeds.
    QTest::newRow("tick's save answered late, exit's refused once")
            << slow << QList<HttpResponse> {HttpResponse::error(503)}
            << QStringList {"in tick",      "out tick 200", "in exit",
                            "out exit 503", "in exit",      "out exit 200"};
}

// The exit sends the newest settings after the answer of a save in flight, so
// that the older text can never be applied last, and sends them again when
// they are refused; all within the exit's wait, and without a warn line when
// the last try succeeded.
void TstSessionChain::exitSaveEndsWithTheNewestText()
{
    QFETCH(HttpResponse, inFlightAnswer);
    QFETCH(QList<HttpResponse>, exitAnswers);
    QFETCH(QStringList, events);
    devserver::HttpServer *web = server()->http(QStringLiteral("MAKER_WEB"));
    // "in tick" as the first expected event marks the rows with a save in flight.
    const bool inFlight = events.first() == QLatin1String("in tick");
    // Set before the window opens so that it falls on the tick's save.
    if (inFlight)
        web->overrideNext(kUpdateConfig, inFlightAnswer);
    // Connected before the window opens, so the tick's "in" is recorded.
    SaveEvents seen(web);
    auto w = openWithSaveInFlight(QStringLiteral("stored"),
                                  inFlight ? QStringLiteral("tick") : QString());
    QVERIFY(w);
    // Queued only after the tick's save has reached the server, so these answers fall on the
    // exit's saves in order.
    for (const HttpResponse &answer : exitAnswers)
        web->overrideNext(kUpdateConfig, answer);
    // Only warnings written during the exit are counted.
    const int warnSize = testkit::readFile(warnLog()).size();

    // The anchor changes a field and closes before the save was answered.
    setWelcome(*w, QStringLiteral("exit"));
    // The window is hidden as at closing, before the exit save runs.
    w->hide();
    // Returns after the exit's own waiting; the exit rows measure how long it takes.
    w->saveRobotConfigBeforeExit();

    // Once every answer the server gives has gone out (a late one included),
    // the newest text is stored, and the saves came in this order. (A wait
    // that ends without them shows in the comparisons.)
    const QString out = QStringLiteral("out ");
    // Waits until as many "out" lines have come as the row expects, three in the "refused twice"
    // row; filter counts entries that contain "out ", so "in" lines never match.
    static_cast<void>(QTest::qWaitFor(
            [&] { return seen.events.filter(out).size() >= events.filter(out).size(); }));
    // The text given last wins even when an older save was answered after it.
    QCOMPARE(storedWelcome(), QStringLiteral("exit"));
    QCOMPARE(seen.events, events);
    const QString warnings = tessiva::fromLocal8Bit(testkit::readFile(warnLog()).mid(warnSize));
    // No warning mentions robot settings once the last try has succeeded.
    QVERIFY2(!warnings.contains(QStringLiteral("robot settings")), qPrintable(warnings));
}

void TstSessionChain::exitSaveGivesUpAtItsBound_data()
{
    // Whether a tick's save is left unanswered before the exit.
    QTest::addColumn<bool>("inFlight");
    QTest::addColumn<HttpResponse>("answer"); // to every save
    QTest::addColumn<QString>("warning"); // a pattern

    // The last try may be refused, or still unanswered when the wait ends.
    QTest::newRow("every save refused") << false << HttpResponse::error(503)
                                        << "robot settings (not saved at exit \\(network error\\)"
                                           "|save unanswered after 3000 ms at exit)";
    // With no answer ever, only the unanswered ending can occur.
    QTest::newRow("no save answered") << true << HttpResponse::noReply()
                                      << "robot settings save unanswered after 3000 ms at exit";
}

// A server that refuses or never answers holds the exit no longer than its
// wait; the exit tries as long as the wait lasts and then writes one warn line.
void TstSessionChain::exitSaveGivesUpAtItsBound()
{
    QFETCH(bool, inFlight);
    QFETCH(HttpResponse, answer);
    QFETCH(QString, warning);
    devserver::HttpServer *web = server()->http(QStringLiteral("MAKER_WEB"));
    // The next 1000 saves, more than the exit can send within its wait, all get this answer.
    web->overrideNext(kUpdateConfig, answer, 1000);
    SaveEvents seen(web);
    auto w = openWithSaveInFlight(QStringLiteral("stored"),
                                  inFlight ? QStringLiteral("tick") : QString());
    QVERIFY(w);
    const int warnSize = testkit::readFile(warnLog()).size();

    setWelcome(*w, QStringLiteral("exit"));
    w->hide();
    // Measures only the exit call.
    QElapsedTimer exit;
    exit.start();
    w->saveRobotConfigBeforeExit();
    const qint64 elapsed = exit.elapsed();

    // The bound itself, with a generous margin for a loaded machine.
    QVERIFY2(elapsed < QTessivaAssistant::kExitSaveWaitMs + 2000,
             qPrintable(QString::number(elapsed)));
    // No save succeeded, so the server still holds the first welcome.
    QCOMPARE(storedWelcome(), QStringLiteral("stored"));
    // The newest text went out, and a refused one more than once.
    QVERIFY2(seen.events.count(QStringLiteral("in exit")) >= (inFlight ? 1 : 2),
             qPrintable(seen.events.join(", ")));
    const QString warnings = tessiva::fromLocal8Bit(testkit::readFile(warnLog()).mid(warnSize));
    // Exactly one warn line about the robot settings, however many tries there were.
    QCOMPARE(warnings.count(QStringLiteral("robot settings")), 1);
    // The row's pattern decides which endings are allowed.
    QVERIFY2(warnings.contains(QRegularExpression(warning)), qPrintable(warnings));
}

void TstSessionChain::nothingSavedBeforeUsableLoad()
{
    signIn(QString(), QString());
    // The load is never answered, so it stays pending for the whole test.
    server()->http(QStringLiteral("MAKER_WEB"))
            ->overrideNext(kSelectConfig, HttpResponse::noReply());
    const int selects = requests(QStringLiteral("MAKER_WEB"), kSelectConfig);
    const int updates = requests(QStringLiteral("MAKER_WEB"), kUpdateConfig);
    auto w = openWindow();
    // Waits until the load request has reached the server.
    QTRY_COMPARE(requests(QStringLiteral("MAKER_WEB"), kSelectConfig), selects + 1);

    // The load is pending: the ticks neither save nor ask again.
    w->SlotSaveConfigTimerEvent();
    w->SlotSaveConfigTimerEvent();
    // Gives any request the ticks might start time to arrive.
    QTest::qWait(300);
    QVERIFY(!w->isRobotConfigLoaded());
    // The chain stays on its settings load step.
    QCOMPARE(w->requestFlag(), QTessivaAssistant::kUserConfigFlag);
    QCOMPARE(requests(QStringLiteral("MAKER_WEB"), kUpdateConfig), updates);
    // Still one load: the ticks do not ask again while a load is pending.
    QCOMPARE(requests(QStringLiteral("MAKER_WEB"), kSelectConfig), selects + 1);
}

void TstSessionChain::failedLoadAsksAgain()
{
    // Stored settings that a save of the defaults would overwrite.
    account()->basicConfig = storedForm(robotDocument(QStringLiteral("{\"lineEdit_welcome\":\"kept\"}")));
    signIn(QString(), QString());
    // Only the first load gets HTTP 500; later loads get the route's answer.
    server()->http(QStringLiteral("MAKER_WEB"))
            ->overrideNext(kSelectConfig, HttpResponse::error(500, "busy"));
    const int selects = requests(QStringLiteral("MAKER_WEB"), kSelectConfig);
    const int updates = requests(QStringLiteral("MAKER_WEB"), kUpdateConfig);
    auto w = openWindow();
    // The chain runs to idle even though the load failed.
    QVERIFY(waitIdle(*w));
    QVERIFY(!w->isRobotConfigLoaded());

    // The tick asks again instead of saving the defaults over the stored
    // settings; the chain does not run a second time.
    w->SlotSaveConfigTimerEvent();
    // The flag switches to the load step at once, within the slot.
    QCOMPARE(w->requestFlag(), QTessivaAssistant::kUserConfigFlag);
    QTRY_VERIFY_WITH_TIMEOUT(w->isRobotConfigLoaded(), kChainTimeoutMs);
    // Two loads in all: the failed one and this retry.
    QCOMPARE(requests(QStringLiteral("MAKER_WEB"), kSelectConfig), selects + 2);
    QVERIFY(waitIdle(*w));
    auto *robot = qobject_cast<QRobotWidget *>(w->stackedWidget->widget(QTessivaAssistant::RobotPage));
    // The retried load brought the stored welcome into the robot page.
    QVERIFY(robot->getRobotConfig().contains(QStringLiteral("kept")));
    w->SlotSaveConfigTimerEvent();
    QTest::qWait(200);
    // No save afterwards, since the loaded settings equal the stored ones.
    QCOMPARE(requests(QStringLiteral("MAKER_WEB"), kUpdateConfig), updates);
    // The stored section is unchanged down to its exact text.
    QCOMPARE(storedBasic(account()->basicConfig), QStringLiteral("{\"lineEdit_welcome\":\"kept\"}"));
}

void TstSessionChain::unreadableStoredSettingsAreNeverOverwritten()
{
    // Stored settings that cannot be read back.
    account()->basicConfig = QStringLiteral("**not base64**");
    signIn(QString(), QString());
    const int updates = requests(QStringLiteral("MAKER_WEB"), kUpdateConfig);
    auto w = openWindow();
    QVERIFY(waitIdle(*w));
    // An unreadable load counts as not loaded.
    QVERIFY(!w->isRobotConfigLoaded());
    w->SlotSaveConfigTimerEvent(); // asks again
    QVERIFY(waitIdle(*w));
    // Each tick loads again and none saves.
    w->SlotSaveConfigTimerEvent();
    QVERIFY(waitIdle(*w));
    QCOMPARE(requests(QStringLiteral("MAKER_WEB"), kUpdateConfig), updates);
    // The unreadable text on the server is left as it was.
    QCOMPARE(account()->basicConfig, QStringLiteral("**not base64**"));
}

// --------------------------------------------------------------- room step

void TstSessionChain::anchorReplyThatFailsKeepsTheRoom()
{
    // The demo room, which the platform knows.
    const QString room = QString::fromLatin1(devserver::demo::kRoomId);
    signIn(room, QString());
    auto w = openWindow();
    // The full chain must finish first, so there is a bound room with tags.
    QTRY_COMPARE_WITH_TIMEOUT(w->widget_zhubo_tag->tagLabels().size(), 2, kChainTimeoutMs);
    QVERIFY(waitIdle(*w));
    auto *robot = qobject_cast<QRobotWidget *>(w->stackedWidget->widget(QTessivaAssistant::RobotPage));

    // An unknown room, then a network error: neither erases nor replaces the
    // bound room.
    w->SlotBindRoomOK(QStringLiteral("424242"));
    QVERIFY(waitIdle(*w));
    // Then the known room, answered with HTTP 502 this one time.
    server()->http(QStringLiteral("PLATFORM_SERVICE"))
            ->overrideNext(kRoomInfo + room, HttpResponse::error(502));
    w->SlotBindRoomOK(room);
    QVERIFY(waitIdle(*w));
    // The session, the robot page and the tags all keep the first room.
    QCOMPARE(QMiddleDataClass::getInstance()->getLoginInfo().roomid, room);
    QCOMPARE(robot->roomId(), room);
    QCOMPARE(w->widget_zhubo_tag->tagLabels().size(), 2);
}

void TstSessionChain::anchorWithoutStarIcon()
{
    const QString room = QString::fromLatin1(devserver::demo::kRoomId);
    signIn(QString(), QString());
    auto w = openWindow();
    QVERIFY(waitIdle(*w));

    // A room answer with no user logo and no star icon.
    const QJsonObject data {
            {QStringLiteral("userId"), QString::fromLatin1(devserver::demo::kAnchorUserId)},
            {QStringLiteral("rodivodId"), QString::fromLatin1(devserver::demo::kAnchorPlatformId)},
            {QStringLiteral("nickName"), QStringLiteral("no-star")},
            {QStringLiteral("userLogo"), QString()},
            {QStringLiteral("starIcon"), QString()},
            {QStringLiteral("roomId"), room}};
    // Code 0 under a JSON object; this service's answer is taken as success here.
    server()->http(QStringLiteral("PLATFORM_SERVICE"))
            ->overrideNext(kRoomInfo + room,
                           HttpResponse::json(QJsonObject {{QStringLiteral("code"), 0},
                                                           {QStringLiteral("data"), data}}));
    w->SlotBindRoomOK(room);
    // No picture to wait for: the default avatar, no star icon, and the tags.
    QTRY_COMPARE_WITH_TIMEOUT(w->widget_zhubo_tag->tagLabels().size(), 2, kChainTimeoutMs);
    // The nickname comes from the overridden answer.
    QCOMPARE(w->label_zhubo_nickname->text(), QStringLiteral("no-star"));
    // No star icon means no level picture.
    QVERIFY(w->label_zhubo_level->pixmap(Qt::ReturnByValue).isNull());
    // An empty user logo still leaves a head picture, the default one.
    QVERIFY(!w->label_head_img_zb->pixmap(Qt::ReturnByValue).isNull());
}

void TstSessionChain::pictureThatNeverComesEndsTheWait()
{
    // A room whose star icon the picture host does not have.
    devserver::PlatformRoom room
            = server()->platform()->room(QString::fromLatin1(devserver::demo::kRoomId));
    // A copy of the demo room under new ids, so it is added as another room.
    room.roomId = QStringLiteral("100077");
    room.customId = QStringLiteral("7777");
    // The star icon is named by starLevel, so the picture host is asked for "/starIcon/gone.png",
    // which it does not have.
    room.starLevel = QStringLiteral("gone");
    room.starTags.clear(); // its anchor's tags stay the demo room's
    server()->platform()->addRoom(room);

    signIn(QString(), QString());
    auto w = openWindow();
    QVERIFY(waitIdle(*w));
    w->SlotBindRoomOK(room.roomId);
    // Waits until the picture host has been asked for the missing icon.
    QTRY_VERIFY_WITH_TIMEOUT(
            !server()->pictures()->requestsTo(QStringLiteral("/starIcon/gone.png")).isEmpty(),
            kChainTimeoutMs);
    // Some time passes and the chain is still waiting on the pictures.
    QTest::qWait(300);
    QCOMPARE(w->requestFlag(), QTessivaAssistant::kAnchorImagesFlag);

    // The wait ends after its time-out (its ticks driven here) and goes on.
    for (int i = 0; i < QTessivaAssistant::kPictureWaitTicks
         && w->requestFlag() == QTessivaAssistant::kAnchorImagesFlag;
         ++i)
        w->SlotRequestTimerEvent();
    // After the wait the chain goes on to the star tags step.
    QCOMPARE(w->requestFlag(), QTessivaAssistant::kStarTagsFlag);
    QTRY_COMPARE_WITH_TIMEOUT(w->widget_zhubo_tag->tagLabels().size(), 2, kChainTimeoutMs);
    QVERIFY(!w->label_head_img_zb->pixmap(Qt::ReturnByValue).isNull());
    // The missing icon leaves the level picture empty.
    QVERIFY(w->label_zhubo_level->pixmap(Qt::ReturnByValue).isNull());
    // The new room is bound even though its picture never came.
    QCOMPARE(QMiddleDataClass::getInstance()->getLoginInfo().roomid, room.roomId);
}

void TstSessionChain::noTagsShowsTheNoTagText()
{
    const QString roomId = QString::fromLatin1(devserver::demo::kRoomId);
    // The seeded tags are kept so they can be put back for later tests.
    const QList<devserver::StarTag> seeded = server()->platform()->room(roomId).starTags;
    // The room now has no tags.
    server()->platform()->setStarTags(roomId, {});
    signIn(roomId, QString());
    auto w = openWindow();
    // One label instead of none.
    QTRY_COMPARE_WITH_TIMEOUT(w->widget_zhubo_tag->tagLabels().size(), 1, kChainTimeoutMs);
    // That single label carries the no-tag text.
    QCOMPARE(w->widget_zhubo_tag->tagLabels().first()->text(), QStringLiteral("暂无标签"));
    // Put back before the last check, so a failure in waitIdle cannot leave later tests without
    // the room's tags.
    server()->platform()->setStarTags(roomId, seeded);
    QVERIFY(waitIdle(*w));
}

TESSIVA_GUI_TEST_MAIN(TstSessionChain)
#include "tst_sessionchain.moc"
