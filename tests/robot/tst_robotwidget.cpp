// The robot page against the devserver in-process: the start checks, the room
// socket's opening at the address the platform gives, stop and sign-out (also
// while an address is still awaited), the reconnect check, the tabs and the
// robot settings document.
#include "brennick.h"
#include "credentials.h"
#include "demodata.h"
#include "devserver.h"
#include "devserverfixture.h"
#include "guikit.h"
#include "hollisfer.h"
#include "pksocketserver.h"
#include "platform.h"
#include "qjsonassist.h"
#include "qrobotwidget.h"
#include "qspraymonitoringwidget.h"
#include "qtanchorsoundeffectwidget.h"
#include "qtbasicrobotwidget.h"
#include "qtrobotautospeakwidget.h"
#include "roommessages.h"
#include "roomsocketserver.h"
#include "socketaddresswait.h"
#include "testkit.h"
#include "textcodec.h"
#include "vantrell.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QtTest>

#include <memory>

// Registering these types lets the data tables carry HttpResponse and StandardButton columns,
// which QFETCH then reads back as values.
Q_DECLARE_METATYPE(devserver::HttpResponse)
Q_DECLARE_METATYPE(QMessageBox::StandardButton)

using devserver::HttpResponse;
using RobotState = QRobotWidget::RobotState;

namespace {

// Every count of address asks filters the scheduler's recorded requests on this path. If the path
// differs from the one the page asks on, every such count stays zero.
const QString kAddressPath = QStringLiteral("/socket_scheduler/pc/v2/address.jsonp");
const QString kRoom = QString::fromLatin1(devserver::demo::kRoomId);
const QString kPlatformId = QString::fromLatin1(devserver::demo::kAnchorPlatformId);
const QString kPlatformToken = QString::fromLatin1(devserver::demo::kPlatformToken);
const QString kCookie = QString::fromLatin1(devserver::demo::kCookie);
// The PK tests use the second entry of the demo PK room list. cleanup resets its socket host
// together with the robot's room.
const QString kPkRoom = QString::fromLatin1(devserver::demo::kPkRoomIds[1]);
// The status label reads this only while the room socket is logged in; otherwise it reads
// kConnecting or is empty.
const QString kWorking = QStringLiteral("工作中");
// The status label shows this while the robot is switched on but its room socket is not logged in,
// for example while a reconnect waits for an address.
const QString kConnecting = QStringLiteral("连接中…");
// The PK that a test follows beside the robot.
constexpr int kPkGroup = 4242;
// This is the upper bound for each polled wait here. A wait that meets its condition returns at
// once, so this only lengthens a failing run.
constexpr int kWaitMs = 10000;
// Long enough for the test to act before the held-back reply comes.
constexpr int kHeldReplyMs = 1500;

// A socket address reply of the platform.
QJsonObject addressReply(const QString &host, const QString &token)
{
    // The data member has the shape the tests hand to parseSocketInfo and to held-back scheduler
    // replies: one host object under "addrs" and the socket token under "soctoken".
    const QJsonObject data {
            {QStringLiteral("addrs"), QJsonArray {QJsonObject {{QStringLiteral("host"), host}}}},
            {QStringLiteral("soctoken"), token}};
    // Code 0 marks success. keepAddress depends on this: its parse must leave the given host in
    // the JSON assist, which it then checks.
    return QJsonObject {{QStringLiteral("code"), 0},
                        {QStringLiteral("msg"), QString()},
                        {QStringLiteral("data"), data}};
}

// Compact JSON text, so that a built reply can go to parseSocketInfo, which takes text, not an
// object.
QString json(const QJsonObject &object)
{
    // QJsonDocument(object) always holds an object here, so the text is never empty.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Each section goes in as a string that holds JSON text, not as a nested object. A reader must
// parse twice: once for the document, then once per section, as sectionField does.
QString document(const QString &basic, const QString &spray, const QString &autoSpeak,
                 const QString &soundEffect)
{
    // toJson without an argument writes the indented form; settingsDocument checks the page's own
    // output against that same form.
    return QString::fromUtf8(
            QJsonDocument(QJsonObject {{QStringLiteral("BasicRobot"), basic},
                                       {QStringLiteral("SprayMonitor"), spray},
                                       {QStringLiteral("AutoSpeak"), autoSpeak},
                                       {QStringLiteral("AnchorSoundEffect"), soundEffect}})
                    .toJson());
}

// A text member of a settings section.
QString sectionField(const QString &section, const char *key)
{
    // Text that does not parse, or a missing key, yields an empty string. Two sections that both
    // lack the key therefore compare equal.
    return QJsonDocument::fromJson(section.toUtf8()).object().value(QLatin1String(key)).toString();
}

} // namespace

// Each test builds its own page through newPage. The devserver, the recording prompter and the
// singletons are shared, so init and cleanup reset them between tests; counts such as logins and
// address requests are compared against zero or against a baseline taken in the test.
class TstRobotWidget : public QObject
{
    Q_OBJECT
private slots:
    // Starts the devserver once for the whole class. A failure stops every test, with the
    // fixture's error text.
    void initTestCase();
    void cleanupTestCase();
    // Runs before each test function and before each data row, so every row starts from cleared
    // records.
    void init();
    void cleanup();

    // Each _data slot fills rows that the slot of the same name reads with QFETCH; the test body
    // runs once per row.
    void startChecks_data();
    void startChecks();
    void startOpensTheRoomSocket();
    void addressReplies_data();
    void addressReplies();
    void stopAsksFirst_data();
    void stopAsksFirst();
    void nothingOpensAfterStopOrSignOut_data();
    void nothingOpensAfterStopOrSignOut();
    void reconnectKeepsTheQueue();
    void reconnectCheckIdle_data();
    void reconnectCheckIdle();
    void statusTellsTheRoomLogin();
    void addressOfAnotherRoomIsNotTaken_data();
    void addressOfAnotherRoomIsNotTaken();
    void failedAskOfAPkRoomReachesOnlyIt_data();
    void failedAskOfAPkRoomReachesOnlyIt();
    void ownAnswerNamingAnotherRoomIsTaken();
    void overtakenAtEveryAskGivesUp();
    void devserverPushesAndDrops();
    void tabs_data();
    void tabs();
    void settingsDocument_data();
    void settingsDocument();
    void settingsDocumentIsStable();

private:
    // The returned page already carries the cookie, the platform id and the room. Because it is a
    // unique_ptr, the page is destroyed when the test returns, and settingsDocumentIsStable relies
    // on that for the monitor's single instance.
    std::unique_ptr<QRobotWidget> newPage();
    // POSTs to a control of the platform service host; the reply body.
    QByteArray postControl(const QString &path, const QByteArray &body);
    // Start clicked and the room socket logged in.
    bool startRunning(QRobotWidget &page);
    // Counts asks for every room since init cleared the scheduler's records, so PK room asks are
    // included.
    int addressRequests() const;
    // Asks for the socket address of one room.
    int addressRequestsFor(const QString &room) const;
    // This is the devserver's room socket. The robot logs in here whenever the platform hands out
    // the default socket host.
    devserver::RoomSocketServer *roomSocket() const { return server()->roomSocket(); }
    devserver::HttpServer *scheduler() const
    {
        // Address asks land on the HTTP server registered under this name, so request counts and
        // overrideNext both go through it.
        return server()->http(QStringLiteral("SOCKET_SCHEDULER"));
    }
    // Forgets the socket address kept from earlier replies: a code-0 reply
    // without addresses leaves no host.
    static void forgetKeptAddress();
    // Parses a code-0 reply with one host and the given token, so the JSON assist holds them as if
    // an earlier ask had succeeded. The check confirms the host was taken.
    static void keepAddress(const QString &host, const QString &token);

    // The server is only valid between initTestCase and cleanupTestCase, which resets it.
    devserver::DevServer *server() const { return m_fixture.server.get(); }

    // The fixture owns the devserver and the configuration; startOpensTheRoomSocket reads the log
    // directory from that configuration.
    testkit::DevServerFixture m_fixture;
    // Recreated in init and dropped in cleanup, so boxes counts only the current test's prompts.
    // Tests queue replies for question boxes in answers before the click that asks.
    std::unique_ptr<testkit::RecordingPrompter> m_prompter;
};

void TstRobotWidget::initTestCase()
{
    QString error;
    // error is filled by start only when it fails, so that the verify message says why.
    QVERIFY2(m_fixture.start(&error), qPrintable(error));
    // A quiet room: only what the tests push.
    roomSocket()->setDemoRoomEnabled(false);
}

void TstRobotWidget::cleanupTestCase()
{
    // The echo client is closed while the room socket server still exists, before the server is
    // reset on the next line.
    Brennick::getInstance()->closeSslEchoClient();
    m_fixture.server.reset();
}

void TstRobotWidget::init()
{
    // A new prompter per test keeps box counts like boxes.size() == 1 local to the test.
    m_prompter = std::make_unique<testkit::RecordingPrompter>();
    // startChecks clears the token in some rows. Resetting it here keeps later tests from starting
    // without a token.
    QJsonAssist::getInstance()->setRodIvodToken(kPlatformToken);
    // Baselines such as logins().size() == 1 and acceptedCount rely on the records being empty at
    // the start of each test.
    roomSocket()->clearRecords();
    scheduler()->clearRequests();
}

void TstRobotWidget::cleanup()
{
    // Stops the PK client that the PK tests start under kPkGroup; tests that never started it also
    // pass through here.
    Vantrell::getInstance()->stopRodIvodClient(kPkGroup);
    devserver::PlatformStandIn *platform = server()->platform();
    // The default host is restored for both rooms, since statusTellsTheRoomLogin points the
    // robot's room at a refusing port and the PK tests point the PK room at the PK server.
    for (const QString &room : {kRoom, kPkRoom})
        platform->setSocketHostForRoom(room, platform->socketHost());
    // Removes per-room answers such as the 500 set in failedAskOfAPkRoomReachesOnlyIt, so the next
    // test's asks get normal grants.
    platform->clearSocketAddressAnswers();
    Brennick::getInstance()->closeSslEchoClient();
    // The next test counts logins from zero, so this waits until the closed client's login is
    // really gone on the server side, failing after kWaitMs.
    QTRY_COMPARE_WITH_TIMEOUT(roomSocket()->loggedInCount(), 0, kWaitMs);
    m_prompter.reset();
}

std::unique_ptr<QRobotWidget> TstRobotWidget::newPage()
{
    // Every page starts on the demo room; tests that need another room, or none, call setRoomId
    // again afterwards.
    auto page = std::make_unique<QRobotWidget>();
    page->setRodIvodCookie(kCookie);
    page->setRodIvodId(kPlatformId);
    page->setRoomId(kRoom);
    // The page is shown so that the screenshots taken in some tests capture a drawn window.
    page->show();
    return page;
}

bool TstRobotWidget::startRunning(QRobotWidget &page)
{
    // This is the baseline taken before the click. On a fresh test it is 0, so the wait below
    // needs exactly 1 login.
    const int logins = roomSocket()->logins().size();
    QTest::mouseClick(page.pushButton_start_robot, Qt::LeftButton);
    // All three must hold at once: Running state alone can come before the login (see
    // statusTellsTheRoomLogin), and a pending reconnect would mean the socket is not standing.
    const bool running = QTest::qWaitFor(
            [&] {
                return page.robotState() == RobotState::Running
                        && roomSocket()->logins().size() == logins + 1
                        && !Brennick::getInstance()->getIsNeedReConnect();
            },
            kWaitMs);
    // The status timer is run by hand so that label_status already reads kWorking when the caller
    // checks it.
    page.SlotStatusTimerEvent();
    // Returns false on timeout instead of failing here; callers wrap it in QVERIFY.
    return running;
}

int TstRobotWidget::addressRequests() const
{
    // The count includes asks for every room, for example two robot asks plus one PK ask gives 3.
    return scheduler()->requestsTo(kAddressPath).size();
}

// Counts only asks whose rid query item equals room. Asks for kRoom, kRoom and kPkRoom give 2 for
// kRoom and 1 for kPkRoom.
int TstRobotWidget::addressRequestsFor(const QString &room) const
{
    int asks = 0;
    for (const devserver::HttpRequest &request : scheduler()->requestsTo(kAddressPath))
        asks += request.query.queryItemValue(QStringLiteral("rid")) == room ? 1 : 0;
    return asks;
}

void TstRobotWidget::forgetKeptAddress()
{
    // A code-0 reply with an empty addrs list and an empty token. The check below shows it empties
    // the stored host.
    QJsonAssist::getInstance()->parseSocketInfo(QStringLiteral(
            "{\"code\":0,\"data\":{\"addrs\":[],\"soctoken\":\"\"}}"));
    QVERIFY(QJsonAssist::getInstance()->getSocketHost().isEmpty());
}

void TstRobotWidget::keepAddress(const QString &host, const QString &token)
{
    // The reply passes through json because parseSocketInfo takes the reply as text.
    QJsonAssist::getInstance()->parseSocketInfo(json(addressReply(host, token)));
    QCOMPARE(QJsonAssist::getInstance()->getSocketHost(), host);
}

// ----------------------------------------------------------------- start

void TstRobotWidget::startChecks_data()
{
    // In every row the token column is set before the page is built and the room column after it.
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("room");
    // The notice column is empty only for the row that passes both checks.
    QTest::addColumn<QString>("notice"); // "" when the address is asked for

    // The token check comes before the room check: with neither present, the login notice is the
    // one shown.
    QTest::newRow("no token, no room") << "" << "" << "请先登陆场控机器人";
    QTest::newRow("no token, room") << "" << kRoom << "请先登陆场控机器人";
    // With a token but no room, the bind notice shows instead.
    QTest::newRow("token, no room") << kPlatformToken << "" << "请先绑定直播间！！";
    // Passes both checks, so the page asks for the address instead of showing a notice.
    QTest::newRow("token and room") << kPlatformToken << kRoom << "";
}

void TstRobotWidget::startChecks()
{
    QFETCH(QString, token);
    QFETCH(QString, room);
    QFETCH(QString, notice);
    QJsonAssist::getInstance()->setRodIvodToken(token);
    auto page = newPage();
    // Overrides the room that newPage set; an empty string leaves the page without a room.
    page->setRoomId(room);
    // The reply is held back, so the page stays starting.
    if (notice.isEmpty())
        scheduler()->overrideNext(kAddressPath, HttpResponse::noReply(), 2);

    // The next two address replies are held back (the count of 2 covers the second click below).
    // In every row the button therefore still reads start and the status stays empty right after
    // the click.
    QTest::mouseClick(page->pushButton_start_robot, Qt::LeftButton);
    QCOMPARE(page->pushButton_start_robot->text(), QStringLiteral("开始"));
    QCOMPARE(page->label_status->text(), QString());
    if (!notice.isEmpty()) {
        // A failed check shows exactly one information box with the reminder title and the row's
        // notice.
        QCOMPARE(m_prompter->boxes.size(), 1);
        QCOMPARE(m_prompter->boxes.first().kind, QStringLiteral("information"));
        QCOMPARE(m_prompter->boxes.first().title, QStringLiteral("提醒"));
        QCOMPARE(m_prompter->boxes.first().text, notice);
        // After a failed check the page returns to Stopped and no address poll begins.
        QCOMPARE(page->robotState(), RobotState::Stopped);
        QVERIFY(!page->isSocketPolling());
        // An absence cannot be polled for, so a fixed wait gives a request time to arrive before
        // the count is taken.
        QTest::qWait(100); // a request would be on its way by now
        QCOMPARE(addressRequests(), 0);
        return;
    }
    // With both checks passed, no box is shown; the page moves to Starting and polls for the
    // address.
    QVERIFY(m_prompter->boxes.isEmpty());
    QCOMPARE(page->robotState(), RobotState::Starting);
    QVERIFY(page->isSocketPolling());
    // QTRY is needed because the request reaches the scheduler asynchronously after the click.
    QTRY_COMPARE(addressRequests(), 1);
    QCOMPARE(scheduler()->requestsTo(kAddressPath).last().query.queryItemValue(
                     QStringLiteral("rid")),
             kRoom);

    // A second click before the reply asks again; still not running.
    QTest::mouseClick(page->pushButton_start_robot, Qt::LeftButton);
    // A second click while starting sends a second ask, which the second held reply covers. The
    // page still does not run.
    QTRY_COMPARE(addressRequests(), 2);
    QCOMPARE(page->pushButton_start_robot->text(), QStringLiteral("开始"));
    QVERIFY(!page->isRunning());
    // Signing out stops the pending start, so the held asks cannot open a socket after this test.
    page->logoutRodIvodSystem();
}

void TstRobotWidget::startOpensTheRoomSocket()
{
    auto page = newPage();
    // The screenshot captures the page before start, with the button still reading start.
    testkit::saveScreenshot(page.get(), QStringLiteral("robot_page"));
    QVERIFY(startRunning(*page));

    QCOMPARE(page->pushButton_start_robot->text(), QStringLiteral("停止"));
    QCOMPARE(page->label_status->text(), QStringLiteral("工作中"));
    // Once running, the address poll has ended.
    QVERIFY(!page->isSocketPolling());
    // Starting also switches on the basic robot and the automatic speech pages.
    QVERIFY(page->basicRobotWidget()->isRobotRunning());
    QVERIFY(page->autoSpeakWidget()->isSpeaking());
    testkit::saveScreenshot(page.get(), QStringLiteral("robot_page_running"));

    // One login at the address the scheduler gave, with the room, the
    // platform user and both tokens.
    QCOMPARE(addressRequests(), 1);
    // This is the platform's latest grant. Its host must equal the room socket's address, so the
    // robot connected where the scheduler pointed.
    const devserver::SocketGrant grant = server()->platform()->socketGrants().last();
    QCOMPARE(grant.host, roomSocket()->address());
    QCOMPARE(roomSocket()->logins().size(), 1);
    const QJsonObject login = roomSocket()->logins().first().frame;
    // toInt on a JSON string yields 0, so this passes only if the frame carries the room id as a
    // number; the same holds for rodivodid.
    QCOMPARE(login.value(QStringLiteral("roomid")).toInt(), kRoom.toInt());
    QCOMPARE(login.value(QStringLiteral("rodivodid")).toInt(), kPlatformId.toInt());
    QCOMPARE(login.value(QStringLiteral("token")).toString(), kPlatformToken);
    // The login carries both the platform token and the socket token from the grant.
    QCOMPARE(login.value(QStringLiteral("soctoken")).toString(), grant.token);
    QCOMPARE(roomSocket()->loggedInCount(kRoom), 1);

    // The log tells the start, the poll and the reply, the socket token masked.
    const QString log = tessiva::fromLocal8Bit(
            testkit::readFile(m_fixture.config->logDir() + QStringLiteral("/info.log")));
    // These three log lines mark the start, the poll's ask and the reply, which is logged from its
    // opening brace.
    QVERIFY(log.contains(QStringLiteral("\t开启场控， 获取服务器信息 ")));
    QVERIFY(log.contains(QStringLiteral("\t开始 获取服务器信息 ")));
    QVERIFY(log.contains(QStringLiteral("\t结束 获取服务器信息 {")));
    // The socket token may appear only in masked form: the masked text is present and the raw
    // token absent.
    QVERIFY(log.contains(tessiva::maskCredential(grant.token)));
    QVERIFY(!log.contains(grant.token));
}

void TstRobotWidget::addressReplies_data()
{
    // When kept is set, a host and the token KEPT-TOKEN are stored in the JSON assist before the
    // click.
    QTest::addColumn<bool>("kept"); // a host kept from an earlier good reply
    QTest::addColumn<bool>("replaced"); // the reply below instead of the scheduler's
    // The reply column is read only when replaced is true; the good row leaves it default.
    QTest::addColumn<HttpResponse>("reply");
    QTest::addColumn<bool>("opens");
    // For example, "error mark after a good one" expects KEPT-TOKEN, so the kept address is
    // reused.
    QTest::addColumn<QString>("socketToken"); // "" for the token the scheduler grants

    // A plain scheduler grant with nothing kept opens the socket with the granted token.
    QTest::newRow("good") << false << false << HttpResponse() << true << "";
    // An error mark, a failed code and a network error all fall back to the kept host and token
    // when one is stored.
    QTest::newRow("error mark after a good one")
            << true << true << HttpResponse::text("_error_result_") << true << "KEPT-TOKEN";
    QTest::newRow("failed code after a good one")
            << true << true
            << HttpResponse::json(QJsonObject {{QStringLiteral("code"), 100035},
                                               {QStringLiteral("msg"), QStringLiteral("直播间不存在")}})
            << true << "KEPT-TOKEN";
    QTest::newRow("network error after a good one")
            << true << true << HttpResponse::error(502, "bad gateway") << true << "KEPT-TOKEN";
    // With nothing kept, the same failures leave nothing to open.
    QTest::newRow("error mark, none kept")
            << false << true << HttpResponse::text("_error_result_") << false << "";
    QTest::newRow("network error, none kept")
            << false << true << HttpResponse::error(502, "bad gateway") << false << "";
    // Code 0 with an empty address list gives no host, so this also counts as nothing to open.
    QTest::newRow("no addresses, none kept")
            << false << true
            << HttpResponse::json(QJsonObject {
                       {QStringLiteral("code"), 0},
                       {QStringLiteral("data"), QJsonObject {{QStringLiteral("addrs"), QJsonArray()},
                                                             {QStringLiteral("soctoken"), "T"}}}})
            << false << "";
}

void TstRobotWidget::addressReplies()
{
    QFETCH(bool, kept);
    QFETCH(bool, replaced);
    QFETCH(HttpResponse, reply);
    QFETCH(bool, opens);
    QFETCH(QString, socketToken);
    // The kept host is the real room socket's address, so falling back on it actually logs in.
    if (kept)
        keepAddress(roomSocket()->address(), QStringLiteral("KEPT-TOKEN"));
    else
        forgetKeptAddress();
    if (replaced)
        scheduler()->overrideNext(kAddressPath, reply);
    auto page = newPage();
    // The baseline lets the failing branch prove that no connection was accepted at all.
    const int accepted = roomSocket()->acceptedCount();

    QTest::mouseClick(page->pushButton_start_robot, Qt::LeftButton);
    // The poll ends whether the row opens or not, so this one wait serves both branches.
    QTRY_VERIFY_WITH_TIMEOUT(!page->isSocketPolling(), kWaitMs);
    if (!opens) {
        // Nothing to open: back to stopped, with a notice.
        QCOMPARE(page->robotState(), RobotState::Stopped);
        // A failed start also sets the button back to start, clears the status and shows one
        // reminder box.
        QCOMPARE(page->pushButton_start_robot->text(), QStringLiteral("开始"));
        QCOMPARE(page->label_status->text(), QString());
        QCOMPARE(m_prompter->boxes.size(), 1);
        QCOMPARE(m_prompter->boxes.first().title, QStringLiteral("提醒"));
        QVERIFY(!page->basicRobotWidget()->isRobotRunning());
        // A fixed wait again, since a connection's absence cannot be polled for.
        QTest::qWait(200); // a connection would have come by now
        QCOMPARE(roomSocket()->acceptedCount(), accepted);
        QVERIFY(roomSocket()->logins().isEmpty());
        // A failed start does not set the reconnect flag either.
        QVERIFY(!Brennick::getInstance()->getIsNeedReConnect());
        return;
    }
    // A successful reply moves the page to Running without any box.
    QCOMPARE(page->robotState(), RobotState::Running);
    QCOMPARE(page->pushButton_start_robot->text(), QStringLiteral("停止"));
    QVERIFY(m_prompter->boxes.isEmpty());
    // The login follows asynchronously after the state change, so it is polled for.
    QTRY_COMPARE_WITH_TIMEOUT(roomSocket()->logins().size(), 1, kWaitMs);
    // An empty socketToken column means the token the platform just granted; otherwise it is
    // KEPT-TOKEN, proving the kept address was used.
    const QString expected = socketToken.isEmpty()
            ? server()->platform()->socketGrants().last().token
            : socketToken;
    QCOMPARE(roomSocket()->logins().first().frame.value(QStringLiteral("soctoken")).toString(),
             expected);
}

// ------------------------------------------------------------------ stop

void TstRobotWidget::stopAsksFirst_data()
{
    // The row's answer is queued for the stop question; only Yes stops the robot.
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::newRow("No") << QMessageBox::No;
    QTest::newRow("Yes") << QMessageBox::Yes;
}

void TstRobotWidget::stopAsksFirst()
{
    QFETCH(QMessageBox::StandardButton, answer);
    auto page = newPage();
    // The robot must be running first, because only a running robot asks before it stops.
    QVERIFY(startRunning(*page));
    // The answer is queued before the click so the question box can take it.
    m_prompter->answers << answer;

    QTest::mouseClick(page->pushButton_start_robot, Qt::LeftButton);
    QCOMPARE(m_prompter->boxes.size(), 1);
    // Stopping shows exactly one question box with the stop title and text.
    QCOMPARE(m_prompter->boxes.first().kind, QStringLiteral("question"));
    QCOMPARE(m_prompter->boxes.first().title, QStringLiteral("停止提醒"));
    QCOMPARE(m_prompter->boxes.first().text, QStringLiteral("确定停止Korvane直播助手吗??"));

    // With Yes every part stops; with No the button, the status, the basic robot and the speech
    // all keep running.
    const bool yes = answer == QMessageBox::Yes;
    QCOMPARE(page->isRunning(), !yes);
    QCOMPARE(page->pushButton_start_robot->text(), yes ? QStringLiteral("开始") : QStringLiteral("停止"));
    QCOMPARE(page->label_status->text(), yes ? QString() : QStringLiteral("工作中"));
    QCOMPARE(page->basicRobotWidget()->isRobotRunning(), !yes);
    QCOMPARE(page->autoSpeakWidget()->isSpeaking(), !yes);
    // The socket closes asynchronously after Yes, so the count is polled: 0 for Yes, 1 for No.
    QTRY_COMPARE_WITH_TIMEOUT(roomSocket()->loggedInCount(kRoom), yes ? 0 : 1, kWaitMs);
    // The single login from the start remains: No opens no new one, and Yes only closes it.
    QCOMPARE(roomSocket()->logins().size(), 1);
}

void TstRobotWidget::nothingOpensAfterStopOrSignOut_data()
{
    // When fromRunning is true the robot ran and its socket was dropped, so the address ask comes
    // from the reconnect check.
    QTest::addColumn<bool>("fromRunning"); // a reconnect awaits the address, else a start
    // When signOut is false, the stop is a click answered Yes.
    QTest::addColumn<bool>("signOut"); // else a confirmed stop

    QTest::newRow("sign-out while starting") << false << true;
    QTest::newRow("sign-out while reconnecting") << true << true;
    QTest::newRow("stop while reconnecting") << true << false;
}

void TstRobotWidget::nothingOpensAfterStopOrSignOut()
{
    QFETCH(bool, fromRunning);
    QFETCH(bool, signOut);
    auto page = newPage();
    if (fromRunning) {
        QVERIFY(startRunning(*page));
        // The server drops the robot's connection; the flag below shows the robot noticed.
        roomSocket()->dropRoom(kRoom);
        QTRY_VERIFY_WITH_TIMEOUT(Brennick::getInstance()->getIsNeedReConnect(), kWaitMs);
    }
    // Baselines taken before the held-back ask, to prove no login follows it.
    const int logins = roomSocket()->logins().size();
    const int requests = addressRequests();
    // A good address, held back until after the stop or sign-out.
    scheduler()->overrideNext(
            kAddressPath,
            HttpResponse::delayed(
                    HttpResponse::json(addressReply(roomSocket()->address(), "LATE-TOKEN")),
                    kHeldReplyMs));
    // SlotThreadTimerEvent is the reconnect check, run by hand instead of waiting for its timer.
    // The reply to its ask is the one held back for kHeldReplyMs.
    if (fromRunning)
        page->SlotThreadTimerEvent();
    else
        QTest::mouseClick(page->pushButton_start_robot, Qt::LeftButton);
    // Both paths enter their waiting state at once, before any reply.
    QCOMPARE(page->robotState(), fromRunning ? RobotState::Reconnecting : RobotState::Starting);
    // The ask has reached the scheduler; its reply is still held for about 1500 ms, which leaves
    // time to stop.
    QTRY_COMPARE(addressRequests(), requests + 1);

    if (signOut) {
        // Sign-out clears the platform id and the cookie on the page and on the monitor page, but
        // keeps the room id.
        page->logoutRodIvodSystem();
        QVERIFY(page->rodIvodId().isEmpty());
        QVERIFY(page->rodIvodCookie().isEmpty());
        QVERIFY(page->sprayMonitoringWidget()->rodIvodCookie().isEmpty());
        QCOMPARE(page->roomId(), kRoom);
    } else {
        // Yes is queued before the click, so the stop question shown while waiting is answered at
        // once.
        m_prompter->answers << QMessageBox::Yes;
        QTest::mouseClick(page->pushButton_start_robot, Qt::LeftButton);
        QCOMPARE(m_prompter->boxes.size(), 1);
    }
    // Stopped holds right away, before the late reply comes in.
    QCOMPARE(page->robotState(), RobotState::Stopped);
    QVERIFY(!page->isSocketPolling());

    // The reply comes; even a poll tick after it opens nothing.
    QTRY_VERIFY_WITH_TIMEOUT(!Hollisfer::getInstance()->GetWebResultByFlag(1004).isEmpty(),
                             kWaitMs);
    // After the late reply has been filed, a hand-run poll tick still must not open the socket.
    page->SlotSocketTimerEvent();
    // A fixed wait for a connection that must not come.
    QTest::qWait(200); // a connection would have come by now
    QCOMPARE(roomSocket()->logins().size(), logins);
    QCOMPARE(roomSocket()->loggedInCount(), 0);
    QCOMPARE(page->robotState(), RobotState::Stopped);
    QCOMPARE(page->pushButton_start_robot->text(), QStringLiteral("开始"));
    QCOMPARE(page->label_status->text(), QString());
    QVERIFY(!page->basicRobotWidget()->isRobotRunning());
}

// ------------------------------------------------------------- reconnect

void TstRobotWidget::reconnectKeepsTheQueue()
{
    auto page = newPage();
    QVERIFY(startRunning(*page));
    // Baseline for the single extra ask the reconnect should make.
    const int requests = addressRequests();

    roomSocket()->dropRoom(kRoom);
    // The reconnect flag shows the client saw the drop before anything is queued.
    QTRY_VERIFY_WITH_TIMEOUT(Brennick::getInstance()->getIsNeedReConnect(), kWaitMs);
    // A thanks queued while the socket is down waits for the new socket.
    const QString thanks = QStringLiteral("感谢老板送的火箭");
    // A message sent through the client while the socket is down; the end of the test proves it
    // was kept and sent after reconnecting.
    Brennick::getInstance()->send_data_rodivod(thanks + QStringLiteral("@#&0@#&0"));

    page->SlotThreadTimerEvent();
    // The reconnect check puts the page in Reconnecting: the button stays on stop, the status
    // reads kConnecting, and the robot and speech pages pause.
    QCOMPARE(page->robotState(), RobotState::Reconnecting);
    QCOMPARE(page->pushButton_start_robot->text(), QStringLiteral("停止"));
    QCOMPARE(page->label_status->text(), kConnecting);
    QVERIFY(!page->basicRobotWidget()->isRobotRunning());
    QVERIFY(!page->autoSpeakWidget()->isSpeaking());

    // The page returns to Running on its own once the address reply comes, after exactly one more
    // ask.
    QTRY_COMPARE_WITH_TIMEOUT(page->robotState(), RobotState::Running, kWaitMs);
    QCOMPARE(addressRequests(), requests + 1);
    // The second login must use the newest grant's token, not the first one's.
    QTRY_COMPARE_WITH_TIMEOUT(roomSocket()->logins().size(), 2, kWaitMs);
    QCOMPARE(roomSocket()->logins().last().frame.value(QStringLiteral("soctoken")).toString(),
             server()->platform()->socketGrants().last().token);
    // The robot and speech pages resume once the socket is back.
    QVERIFY(page->basicRobotWidget()->isRobotRunning());
    QVERIFY(page->autoSpeakWidget()->isSpeaking());
    page->SlotStatusTimerEvent();
    QCOMPARE(page->label_status->text(), kWorking);
    // The first chat line the server receives is the queued thanks text, without the suffix it was
    // sent with.
    QTRY_VERIFY_WITH_TIMEOUT(!roomSocket()->chatMessages().isEmpty(), kWaitMs);
    QCOMPARE(roomSocket()->chatMessages().first().frame.value(QStringLiteral("chatmsg")).toString(),
             thanks);
}

void TstRobotWidget::reconnectCheckIdle_data()
{
    // Both rows have nothing to reconnect: the robot is stopped, or it is running with its socket
    // standing.
    QTest::addColumn<bool>("running");
    QTest::newRow("stopped") << false;
    QTest::newRow("running, socket standing") << true;
}

void TstRobotWidget::reconnectCheckIdle()
{
    QFETCH(bool, running);
    auto page = newPage();
    if (running)
        QVERIFY(startRunning(*page));
    const int requests = addressRequests();

    // The reconnect check must leave both states unchanged and send no ask.
    page->SlotThreadTimerEvent();
    QCOMPARE(page->robotState(), running ? RobotState::Running : RobotState::Stopped);
    QVERIFY(!page->isSocketPolling());
    QCOMPARE(page->basicRobotWidget()->isRobotRunning(), running);
    // A fixed wait, then a check that the request count is unchanged.
    QTest::qWait(100); // a request would be on its way by now
    QCOMPARE(addressRequests(), requests);
}

// Switched on, the robot reads "停止" on its button while it tries; the status
// says "工作中" only while the room socket has logged in.
void TstRobotWidget::statusTellsTheRoomLogin()
{
    // A port where nothing listens: the room socket is refused.
    QTcpServer vacant;
    // Listening on an ephemeral port and then closing it leaves a port number with nothing behind
    // it.
    QVERIFY(vacant.listen(QHostAddress::LocalHost));
    const QString refusing = QStringLiteral("127.0.0.1:%1").arg(vacant.serverPort());
    vacant.close();
    devserver::PlatformStandIn *platform = server()->platform();
    // The platform now hands this refusing host to the robot's room only.
    platform->setSocketHostForRoom(kRoom, refusing);
    auto page = newPage();

    QTest::mouseClick(page->pushButton_start_robot, Qt::LeftButton);
    // The address reply alone moves the page to Running, even though the connection is refused;
    // the reconnect flag then rises.
    QTRY_COMPARE_WITH_TIMEOUT(page->robotState(), RobotState::Running, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(Brennick::getInstance()->getIsNeedReConnect(), kWaitMs);
    // The status is checked by hand: the button reads stop while the label shows kConnecting.
    page->SlotStatusTimerEvent();
    QCOMPARE(page->pushButton_start_robot->text(), QStringLiteral("停止"));
    QCOMPARE(page->label_status->text(), kConnecting);
    testkit::saveScreenshot(page.get(), QStringLiteral("robot_page_connecting"));

    // The socket answers again: the reconnect check opens it, and the status
    // follows the login.
    platform->setSocketHostForRoom(kRoom, platform->socketHost());
    page->SlotThreadTimerEvent();
    // Right after the check the login has not happened yet, so the status still reads kConnecting.
    QCOMPARE(page->label_status->text(), kConnecting);
    // The status turns to kWorking only after the server counts the login.
    QTRY_COMPARE_WITH_TIMEOUT(roomSocket()->loggedInCount(kRoom), 1, kWaitMs);
    page->SlotStatusTimerEvent();
    QCOMPARE(page->label_status->text(), kWorking);

    // A loss shows at the next check, before the reconnect check comes.
    roomSocket()->dropRoom(kRoom);
    // After the drop, the reconnect flag alone is enough for the status check to show kConnecting
    // again.
    QTRY_VERIFY_WITH_TIMEOUT(Brennick::getInstance()->getIsNeedReConnect(), kWaitMs);
    page->SlotStatusTimerEvent();
    QCOMPARE(page->label_status->text(), kConnecting);
    QCOMPARE(page->pushButton_start_robot->text(), QStringLiteral("停止"));
}

void TstRobotWidget::addressOfAnotherRoomIsNotTaken_data()
{
    // The order of the two asks is switched by row, so neither order may make one take the other's
    // reply.
    QTest::addColumn<bool>("robotFirst");
    QTest::newRow("robot asks first") << true;
    QTest::newRow("PK room asks first") << false;
}

// The robot and a PK room ask for their socket addresses in one turn of the
// event loop; the platform library files only the newest request's reply, and
// the PK room's socket is on another host. Each opens its own room's socket.
void TstRobotWidget::addressOfAnotherRoomIsNotTaken()
{
    QFETCH(bool, robotFirst);
    devserver::PlatformStandIn *platform = server()->platform();
    devserver::PkSocketServer *pk = server()->pkSockets();
    // The PK room's address points at the PK socket server, a different host from the robot's room
    // socket.
    platform->setSocketHostForRoom(kPkRoom, pk->address());
    pk->clearRecords();
    // Baselines; both counts must be unchanged after the run.
    const int roomTakenOver = roomSocket()->takenOverCount();
    const int pkTakenOver = pk->takenOverCount();
    auto page = newPage();

    // Starts the PK client for kPkGroup with the one PK room; cleanup stops it.
    const auto startPk = [] {
        Vantrell::getInstance()->createRodIvodClient(PkGroupMap {{kPkGroup, {kPkRoom}}});
    };
    // In the PK-first row the PK ask is made before the click; otherwise right after it, within
    // the same event loop turn.
    if (!robotFirst)
        startPk();
    QTest::mouseClick(page->pushButton_start_robot, Qt::LeftButton);
    if (robotFirst)
        startPk();

    // Each side must reach its own server: the robot logs into the room socket and the PK client
    // joins the PK server.
    QTRY_COMPARE_WITH_TIMEOUT(roomSocket()->loggedInCount(kRoom), 1, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(pk->joinedCount(kPkRoom), 1, kWaitMs);
    QCOMPARE(page->robotState(), RobotState::Running);
    // Each reached its own room's host with its own room's token.
    QCOMPARE(roomSocket()->takenOverCount(), roomTakenOver);
    QCOMPARE(pk->takenOverCount(), pkTakenOver);
    const QString token
            = roomSocket()->logins().last().frame.value(QStringLiteral("soctoken")).toString();
    // The token of the robot's latest login must be one the platform granted for kRoom.
    QVERIFY(platform->isSocketToken(kRoom, token));
    // The PK server saw only the PK room join, nothing of the robot's room.
    QCOMPARE(pk->joinedRooms(), QStringList {kPkRoom});
    page->SlotStatusTimerEvent();
    QCOMPARE(page->label_status->text(), kWorking);
}

void TstRobotWidget::failedAskOfAPkRoomReachesOnlyIt_data()
{
    QTest::addColumn<bool>("robotFirst");
    QTest::newRow("robot asks first") << true;
    QTest::newRow("PK room asks first") << false;
}

// The robot and a PK room ask in one turn of the event loop, and only the PK
// room's ask fails. The error is the PK room's alone: the robot starts with
// its own room's address, after asking once more at most.
void TstRobotWidget::failedAskOfAPkRoomReachesOnlyIt()
{
    QFETCH(bool, robotFirst);
    // No kept host, so the robot cannot fall back on an old address and must get its own reply.
    forgetKeptAddress();
    devserver::PlatformStandIn *platform = server()->platform();
    // Only the PK room's asks get a 500; cleanup clears this answer.
    platform->setSocketAddressAnswer(kPkRoom, HttpResponse::error(500, "busy"));
    devserver::PkSocketServer *pk = server()->pkSockets();
    // The PK room's address points at the PK server, as in addressOfAnotherRoomIsNotTaken.
    platform->setSocketHostForRoom(kPkRoom, pk->address());
    pk->clearRecords();
    auto page = newPage();

    const auto startPk = [] {
        Vantrell::getInstance()->createRodIvodClient(PkGroupMap {{kPkGroup, {kPkRoom}}});
    };
    if (!robotFirst)
        startPk();
    QTest::mouseClick(page->pushButton_start_robot, Qt::LeftButton);
    if (robotFirst)
        startPk();

    // The robot still logs in and runs, with no box shown for the PK room's failure.
    QTRY_COMPARE_WITH_TIMEOUT(roomSocket()->loggedInCount(kRoom), 1, kWaitMs);
    QCOMPARE(page->robotState(), RobotState::Running);
    QVERIFY(m_prompter->boxes.isEmpty());
    const QString token
            = roomSocket()->logins().last().frame.value(QStringLiteral("soctoken")).toString();
    // The token must belong to kRoom, so the robot did not take the PK room's error or its
    // address.
    QVERIFY(platform->isSocketToken(kRoom, token));
    // At most one more ask than the first: 1 or 2 asks for kRoom.
    QVERIFY(addressRequestsFor(kRoom) <= 2);
    // The PK room was answered its error and waits to ask again.
    QTRY_VERIFY_WITH_TIMEOUT(addressRequestsFor(kPkRoom) >= 1, kWaitMs);
    // The PK room's failed ask leaves it unjoined.
    QCOMPARE(pk->joinedCount(kPkRoom), 0);
}

// The platform may answer a room's short number with its room id: the answer
// to the robot's own ask is taken all the same, and asked for once.
void TstRobotWidget::ownAnswerNamingAnotherRoomIsTaken()
{
    // The demo room's short number; the platform answers it with the room id, kRoom.
    const QString shortNumber = QString::fromLatin1(devserver::demo::kRoomCustomId);
    auto page = newPage();
    // The page asks with the short number instead of the room id that newPage set.
    page->setRoomId(shortNumber);

    QTest::mouseClick(page->pushButton_start_robot, Qt::LeftButton);
    // The login is counted under the short number the page asked with.
    QTRY_COMPARE_WITH_TIMEOUT(roomSocket()->loggedInCount(shortNumber), 1, kWaitMs);
    QCOMPARE(page->robotState(), RobotState::Running);
    QVERIFY(!page->isSocketPolling());
    // The filed answer names kRoom, yet the robot took it after a single ask.
    QCOMPARE(tessiva::socketAddressRoom(Hollisfer::getInstance()->GetWebResultByFlag(1004)), kRoom);
    QCOMPARE(addressRequests(), 1);
    page->SlotStatusTimerEvent();
    QCOMPARE(page->pushButton_start_robot->text(), QStringLiteral("停止"));
    QCOMPARE(page->label_status->text(), kWorking);
}

// Another ask overtakes each of the robot's asks before its answer is filed:
// the robot asks a few times, then gives up the start with its notice.
void TstRobotWidget::overtakenAtEveryAskGivesUp()
{
    forgetKeptAddress();
    auto page = newPage();
    // Every scheduler request for kRoom starts a PK room ask at once, so a newer ask always
    // overtakes the robot's. The connection has this object as context and is removed at the
    // disconnect below.
    const QMetaObject::Connection overtake
            = connect(scheduler(), &devserver::HttpServer::requestReceived, this,
                      [](const devserver::HttpRequest &request) {
                          if (request.query.queryItemValue(QStringLiteral("rid")) == kRoom)
                              Hollisfer::getInstance()->GetSocketInfo(kPkRoom);
                      });

    QTest::mouseClick(page->pushButton_start_robot, Qt::LeftButton);
    // The page gives up on its own and returns to Stopped.
    QTRY_COMPARE_WITH_TIMEOUT(page->robotState(), RobotState::Stopped, kWaitMs);
    // Disconnected so that later scheduler requests do not start more PK asks.
    disconnect(overtake);
    // The robot asks exactly kMaxAsks times before it gives up.
    QCOMPARE(addressRequestsFor(kRoom), tessiva::SocketAddressWait::kMaxAsks);
    QVERIFY(!page->isSocketPolling());
    // Giving up shows one box with the no-address notice and leaves the room socket without a
    // login.
    QCOMPARE(m_prompter->boxes.size(), 1);
    QCOMPARE(m_prompter->boxes.first().text,
             QStringLiteral("未能取得直播间的消息服务器地址，场控机器人没有启动，请稍后再试。"));
    QCOMPARE(page->pushButton_start_robot->text(), QStringLiteral("开始"));
    QVERIFY(roomSocket()->logins().isEmpty());
}

QByteArray TstRobotWidget::postControl(const QString &path, const QByteArray &body)
{
    // The manager is declared before the reply, so the reply is destroyed first when the function
    // returns.
    QNetworkAccessManager manager;
    // The control path goes after the origin of the server registered as "PLATFORM_SERVICE".
    QNetworkRequest request(QUrl(server()->origin(QStringLiteral("PLATFORM_SERVICE")) + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    std::unique_ptr<QNetworkReply> reply(manager.post(request, body));
    // On timeout the empty result makes the caller's QCOMPARE against the expected text fail.
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, kWaitMs))
        return QByteArray();
    return reply->readAll();
}

void TstRobotWidget::devserverPushesAndDrops()
{
    auto page = newPage();
    QVERIFY(startRunning(*page));
    // Prefix of the devserver's room controls; the room id and then push or drop follow it.
    const QString rooms = QStringLiteral("/_devserver/rooms/");

    // A chat line pushed into the room reaches the robot's intake.
    devserver::RoomMessageGenerator messages(kRoom);
    // The generated chat message is posted as UTF-8 text.
    const QByteArray chat = messages.make(devserver::RoomMessageGenerator::Chat).toUtf8();
    // The reply reports how many clients the push reached; 1 here is the robot's socket.
    QCOMPARE(postControl(rooms + kRoom + QStringLiteral("/push"), chat),
             QByteArray("pushed to 1 client(s)\n"));
    // Collects whatever each call returns until at least one line has come through the intake.
    QList<QString> lines;
    QVERIFY(QTest::qWaitFor(
            [&] {
                lines += Brennick::getInstance()->getSocketCmdList_501();
                return !lines.isEmpty();
            },
            kWaitMs));
    // Room 999999 has no client, so the push reaches 0 clients.
    QCOMPARE(postControl(rooms + QStringLiteral("999999/push"), chat),
             QByteArray("pushed to 0 client(s)\n"));

    // Another room's drop cuts nothing; the room's own cuts the robot's
    // socket, which the reconnect check then opens again.
    QCOMPARE(postControl(rooms + QStringLiteral("999999/drop"), QByteArray()),
             QByteArray("dropped 0 client(s)\n"));
    // Dropping the robot's own room cuts exactly its one client.
    QCOMPARE(postControl(rooms + kRoom + QStringLiteral("/drop"), QByteArray()),
             QByteArray("dropped 1 client(s)\n"));
    QTRY_VERIFY_WITH_TIMEOUT(Brennick::getInstance()->getIsNeedReConnect(), kWaitMs);
    // The reconnect check is run by hand after the flag rises. The second login proves the socket
    // was opened again.
    page->SlotThreadTimerEvent();
    QTRY_COMPARE_WITH_TIMEOUT(roomSocket()->loggedInCount(kRoom), 1, kWaitMs);
    QCOMPARE(roomSocket()->logins().size(), 2);
}

// ------------------------------------------------------------------ tabs

void TstRobotWidget::tabs_data()
{
    // A from other than 0 means the test first switches to that tab and unlocks the buttons.
    QTest::addColumn<int>("from"); // the tab shown before
    QTest::addColumn<int>("click");
    // changes is false only when the click hits the tab already shown.
    QTest::addColumn<bool>("changes");

    // Clicking the shown tab changes nothing and locks nothing.
    QTest::newRow("shown tab 0") << 0 << 0 << false;
    QTest::newRow("0 to monitor") << 0 << 1 << true;
    QTest::newRow("0 to automatic speech") << 0 << 2 << true;
    QTest::newRow("0 to sound board") << 0 << 3 << true;
    QTest::newRow("shown tab 2") << 2 << 2 << false;
    // Switching back to the first tab also locks the buttons.
    QTest::newRow("3 back to 0") << 3 << 0 << true;
}

void TstRobotWidget::tabs()
{
    QFETCH(int, from);
    QFETCH(int, click);
    QFETCH(bool, changes);
    auto page = newPage();
    // The button order matches the stacked widget's page order, which the loop below checks.
    const QList<QPushButton *> buttons {page->pushButton, page->pushButton_2, page->pushButton_3,
                                        page->pushButton_4};
    const QList<QWidget *> pages {page->basicRobotWidget(), page->sprayMonitoringWidget(),
                                  page->autoSpeakWidget(), page->soundEffectWidget()};
    for (int i = 0; i < pages.size(); ++i)
        QCOMPARE(page->stackedWidget->widget(i), pages.at(i));
    // Switching to the starting tab locks the buttons, so the button timer slot runs by hand to
    // unlock them before the click under test.
    if (from != 0) {
        QTest::mouseClick(buttons.at(from), Qt::LeftButton);
        page->SlotButtonTimerEvent();
    }

    // The clicked tab becomes current and is the only checked button in every row.
    QTest::mouseClick(buttons.at(click), Qt::LeftButton);
    QCOMPARE(page->currentTab(), click);
    QCOMPARE(page->stackedWidget->currentIndex(), click);
    for (int i = 0; i < buttons.size(); ++i) {
        QCOMPARE(buttons.at(i)->isChecked(), i == click);
        // A real change disables every button and sets the tab lock; clicking the shown tab leaves
        // them enabled.
        QCOMPARE(buttons.at(i)->isEnabled(), !changes);
    }
    QCOMPARE(page->isTabLocked(), changes);

    // The button timer slot releases the lock and enables every button again.
    page->SlotButtonTimerEvent();
    QVERIFY(!page->isTabLocked());
    for (QPushButton *button : buttons)
        QVERIFY(button->isEnabled());
    // The sound board tab is the only one saved as a screenshot.
    if (click == 3)
        testkit::saveScreenshot(page.get(), QStringLiteral("robot_page_sound_board_tab"));
}

// -------------------------------------------------------- settings document

void TstRobotWidget::settingsDocument_data()
{
    QTest::addColumn<QString>("update");
    QTest::addColumn<QStringList>("sections"); // basic, monitor, speech, sound board

    // These are the sections set by the baseline document in settingsDocument; rows that must
    // change nothing expect these.
    const QStringList before {"{\"lineEdit_welcome\":\"0\"}", "{\"lineEdit_banchat\":\"0\"}", "{\"lineEdit_time\":\"0\"}", "{\"common\":[\"e0\"]}"};
    // Every section of the update is a JSON object, so each page takes its own.
    QTest::newRow("all replaced")
            << document("{\"lineEdit_welcome\":\"1\"}", "{\"lineEdit_banchat\":\"1\"}", "{\"lineEdit_time\":\"1\"}", "{\"common\":[\"e1\"]}")
            << QStringList {"{\"lineEdit_welcome\":\"1\"}", "{\"lineEdit_banchat\":\"1\"}", "{\"lineEdit_time\":\"1\"}", "{\"common\":[\"e1\"]}"};
    // An empty monitor string keeps the monitor's earlier section while the others are replaced.
    QTest::newRow("empty monitor section kept")
            << document("{\"lineEdit_welcome\":\"1\"}", "", "{\"lineEdit_time\":\"1\"}", "{\"common\":[\"e1\"]}")
            << QStringList {"{\"lineEdit_welcome\":\"1\"}", "{\"lineEdit_banchat\":\"0\"}", "{\"lineEdit_time\":\"1\"}", "{\"common\":[\"e1\"]}"};
    // A document with only the AutoSpeak member replaces that section alone; the other pages keep
    // theirs.
    QTest::newRow("missing members kept")
            << QStringLiteral("{\"AutoSpeak\":\"{\\\"lineEdit_time\\\":\\\"2\\\"}\"}")
            << QStringList {"{\"lineEdit_welcome\":\"0\"}", "{\"lineEdit_banchat\":\"0\"}", "{\"lineEdit_time\":\"2\"}", "{\"common\":[\"e0\"]}"};
    // A section that is an array or not JSON at all is ignored, while the well-formed sections are
    // taken.
    QTest::newRow("section that is no object ignored")
            << document("[1,2]", "not json", "{\"lineEdit_time\":\"1\"}", "{\"common\":[\"e1\"]}")
            << QStringList {"{\"lineEdit_welcome\":\"0\"}", "{\"lineEdit_banchat\":\"0\"}", "{\"lineEdit_time\":\"1\"}", "{\"common\":[\"e1\"]}"};
    // An update that is not JSON, or is empty, leaves every section as the baseline set it.
    QTest::newRow("no JSON") << "RobotWidget" << before;
    QTest::newRow("empty text") << "" << before;
}

void TstRobotWidget::settingsDocument()
{
    QFETCH(QString, update);
    QFETCH(QStringList, sections);
    auto page = newPage();
    // The baseline document matches the rows' before list.
    page->setRobotConfig(document("{\"lineEdit_welcome\":\"0\"}", "{\"lineEdit_banchat\":\"0\"}", "{\"lineEdit_time\":\"0\"}", "{\"common\":[\"e0\"]}"));
    // The row's update is applied on top of the baseline.
    page->setRobotConfig(update);

    const QString text = page->getRobotConfig();
    const QJsonDocument parsed = QJsonDocument::fromJson(text.toUtf8());
    // The text must equal its own indented reformat, so the page writes it in the indented form.
    QCOMPARE(text, QString::fromUtf8(parsed.toJson(QJsonDocument::Indented)));
    const QJsonObject o = parsed.object();
    // QJsonObject keeps its keys sorted, so this also proves there are exactly these four
    // sections.
    QCOMPARE(o.keys(), (QStringList {"AnchorSoundEffect", "AutoSpeak", "BasicRobot", "SprayMonitor"}));
    // Every page writes a whole section of its own: the field each test
    // section sets tells which one it took.
    QCOMPARE(sectionField(o.value("BasicRobot").toString(), "lineEdit_welcome"),
             sectionField(sections.at(0), "lineEdit_welcome"));
    // The monitor and the speech page write whole sections of their own: the
    // field each test section sets tells which one they took.
    QCOMPARE(sectionField(o.value("SprayMonitor").toString(), "lineEdit_banchat"),
             sectionField(sections.at(1), "lineEdit_banchat"));
    // The speech page's section is checked by its lineEdit_time field.
    QCOMPARE(sectionField(o.value("AutoSpeak").toString(), "lineEdit_time"),
             sectionField(sections.at(2), "lineEdit_time"));
    // The sound board writes its section in its own form: compare its lists.
    const auto soundLists = [](const QString &section) {
        // A missing "common" member gives an undefined value on both sides, which would compare
        // equal.
        return QJsonDocument::fromJson(section.toUtf8()).object().value("common");
    };
    QCOMPARE(soundLists(o.value("AnchorSoundEffect").toString()), soundLists(sections.at(3)));
    // The monitor's own getter returns exactly the text stored under SprayMonitor.
    QCOMPARE(page->sprayMonitoringWidget()->getSprayMonitorConfig(),
             o.value("SprayMonitor").toString());
}

void TstRobotWidget::settingsDocumentIsStable()
{
    // Untouched pages give their own sections, the same text every time.
    auto page = newPage();
    // Two reads without any change in between must give identical text.
    const QString fresh = page->getRobotConfig();
    QCOMPARE(page->getRobotConfig(), fresh);
    const QJsonObject o = QJsonDocument::fromJson(fresh.toUtf8()).object();
    // Every section of a fresh page must parse as a JSON object; a failure names the section's
    // key.
    for (const QString &key : o.keys())
        QVERIFY2(QJsonAssist::isJsonObject(o.value(key).toString()), qPrintable(key));

    // A document read back in gives the same text again.
    const QString stored = document("{\"welcome\":\"欢迎光临\"}", "{\"keywords\":[\"滚\"]}",
                                    "{\"interval\":\"5\"}", "{\"volume\":80}");
    // The stored sections use keys the pages may not know. The check therefore compares later
    // reads with the first read back, not with stored.
    page->setRobotConfig(stored);
    const QString once = page->getRobotConfig();
    // Feeding the page its own output must not change it: a second round trip gives the same text.
    page->setRobotConfig(once);
    QCOMPARE(page->getRobotConfig(), once);

    // The monitor is the process's one instance and went with its page: the
    // next page gets a new, live one.
    page.reset();
    // The new page's monitor must be the current process-wide instance and already carry the
    // cookie that newPage set.
    auto next = newPage();
    QVERIFY(next->sprayMonitoringWidget());
    QCOMPARE(next->sprayMonitoringWidget(), QSprayMonitoringWidget::getInstance());
    QCOMPARE(next->sprayMonitoringWidget()->rodIvodCookie(), kCookie);
}

// The moc include below is needed because the Q_OBJECT test class is declared in this .cpp file.
TESSIVA_GUI_TEST_MAIN(TstRobotWidget)
#include "tst_robotwidget.moc"
