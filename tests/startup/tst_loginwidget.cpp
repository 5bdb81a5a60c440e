/*
 * Drives the login window against a DevServer on loopback, run in this process, with a temporary
 * home, a temporary program folder for the remember-me file and a companion double installed under
 * both companion names. Each test builds a fresh TestLoginWidget, types and clicks as a user does,
 * then calls SlotTimerEvent by hand until the widget leaves WaitingForReply. It then checks the
 * boxes the RecordingPrompter caught, the count of requests at the login path, the stored remember
 * info and the new lines of info.log. init and cleanup reset the prompter, the forced-offline
 * switch, the ini file, the companions and Lorquin, so no test sees another's state. The exit
 * tests run the program's quit path through startupkit::runUntilQuit and check that the companions
 * ended and that the last settings change reached the server.
 */
#include "companions.h"
#include "demodata.h"
#include "devserver.h"
#include "guikit.h"
#include "heartbeatservice.h"
#include "lorquin.h"
#include "makerservice.h"
#include "ordwyn.h"
#include "process.h"
#include "qcustomlineedit.h"
#include "qfindpasswordwidget.h"
#include "qloginwidget.h"
#include "qrobotwidget.h"
#include "qmiddledataclass.h"
#include "qregisterwidget.h"
#include "qtessivaassistant.h"
#include "qtinisetclass.h"
#include "startupkit.h"
#include "testkit.h"
#include "textcodec.h"

#include <QCheckBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QGraphicsDropShadowEffect>
#include <QPaintEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {
// The demo account that the dev server's maker service accepts; signIn relies on it to reach
// SignedIn.
const QString kMobile = QString::fromLatin1(devserver::demo::kMobile);
const QString kPassword = QString::fromLatin1(devserver::demo::kPassword);
// Title of every information box that failedAttempts expects.
const QString kReminder = QStringLiteral("提醒");
const QString kOffline = QStringLiteral("您未连接到互联网，请检查网络状态！！");
const QString kIncomplete = QStringLiteral("账号密码输入不完整！！");
const QString kNetworkError = QStringLiteral("网络连接失败，请检查网络后重试！");
const QString kRejected = QStringLiteral("账号或密码错误"); // the stand-in's refusal
// Text the account field shows while its user text is empty; rememberedFields compares text()
// against it and userText() against an empty string.
const QString kHint = QStringLiteral("填写主播个人版APP账户");

// One path serves both for counting login requests and for overriding the next answer, so the two
// always name the same route.
QString loginPath()
{
    return QLatin1String(devserver::MakerService::kRobotPath) + QStringLiteral("login/login");
}

// The login window with the heartbeat's answer in the test's hand.
class TestLoginWidget : public QLoginWidget
{
public:
    // Returned by heartbeatText while realHeartbeat is false; empty until a test sets it.
    QString heartbeat;
    // Counts every call, the widget's own timer ticks included, so tests set it to zero before
    // their own ticks.
    int heartbeatAsked = 0;
    bool realHeartbeat = false; // ask the heartbeat library itself

protected:
    // Every call is counted, whichever source then gives the text.
    QString heartbeatText() override
    {
        ++heartbeatAsked;
        return realHeartbeat ? QLoginWidget::heartbeatText() : heartbeat;
    }
};

// How an attempt is started.
enum class Trigger { Button, ReturnInAccount, ReturnInPassword };
} // namespace

// Lets Trigger serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(Trigger)

// The login window against the maker's stand-in, run in this process on
// loopback; the remember-me file lives in a temporary program folder.
class TstLoginWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void form();
    void shadowDrawnOnce();
    void rememberedFields_data();
    void rememberedFields();
    void loginSucceeds_data();
    void loginSucceeds();
    void failedAttempts_data();
    void failedAttempts();
    void networkErrorAfterARefusal();
    void sessionWatchIgnoresOtherTexts_data();
    void sessionWatchIgnoresOtherTexts();
    void accountDialogsOpenOnceAndStay();
    void exitStopsTheCompanions_data();
    void exitStopsTheCompanions();
    void exitSendsTheLastSettingsChange_data();
    void exitSendsTheLastSettingsChange();

private:
    // The window is shown at once, so visibility checks and key clicks act on a shown window.
    std::unique_ptr<TestLoginWidget> newWidget();
    // These lookups go by object name and return null when no child of that type has the name.
    QCustomLineEdit *account(QWidget &w)
    {
        return w.findChild<QCustomLineEdit *>("lineEdit_account");
    }
    QLineEdit *password(QWidget &w) { return w.findChild<QLineEdit *>("lineEdit_pwd"); }
    QCheckBox *remember(QWidget &w) { return w.findChild<QCheckBox *>("checkBox_save"); }
    QPushButton *button(QWidget &w, const char *name) { return w.findChild<QPushButton *>(name); }
    // Types into the fields as a user does; a null account leaves the field
    // untouched, hint and all.
    void fill(QWidget &w, const QString &accountText, const QString &passwordText);
    void trigger(QWidget &w, Trigger how);
    // Returns whether the widget left WaitingForReply; callers check state() themselves for the
    // kind of verdict.
    bool waitForVerdict(TestLoginWidget &w);
    // Signs the demo account in.
    bool signIn(TestLoginWidget &w);
    // Counts the requests recorded at loginPath by the MAKER_WEB server; tests take it before and
    // after an attempt to tell whether a request went out.
    int loginRequests() const
    {
        return m_server.http(QStringLiteral("MAKER_WEB"))->requestsTo(loginPath()).size();
    }
    // Reads the whole log; tests note its size first and look only at mid(size), the lines written
    // since.
    QByteArray infoLog() const { return testkit::readFile(m_config.logDir() + "/info.log"); }
    // Starts copies of the companion double under both companion names.
    QList<qint64> startCompanions();

    // The temporary home; testkit::useTemporaryHome points the run at it in initTestCase.
    QTemporaryDir m_home;
    testkit::TestConfig m_config;
    devserver::DevServer m_server;
    // Set as QtIniSetClass's program folder, so the remember-me file lands here and cleanup can
    // remove it.
    QString m_programDir;
    // Holds one copy of the companion double under each name from companionExecutables.
    QString m_companionDir;
    // Recreated in init, so box counts start at zero in each test.
    std::unique_ptr<testkit::RecordingPrompter> m_prompter;
};

void TstLoginWidget::initTestCase()
{
    // The main window's pages hold web views: whatever the web engine keeps
    // lands in temporary folders.
    QVERIFY(m_home.isValid() && testkit::useTemporaryHome(m_home.path()));
    // The config is checked only after the home is moved, so its folders fall under the temporary
    // home.
    QVERIFY(m_config.isValid());
    QString error;
    // Ephemeral ports are chosen at start, so applyToEnvironment must follow start.
    QVERIFY2(m_server.start(devserver::DevServer::Ports::Ephemeral, &error), qPrintable(error));
    m_server.applyToEnvironment();
    m_programDir = m_config.path(QStringLiteral("program"));
    QVERIFY(QDir().mkpath(m_programDir));
    // From here on QtIniSetClass().filePath() names a file in the temporary program folder.
    QtIniSetClass::setProgramFolder(m_programDir);

    m_companionDir = m_config.path(QStringLiteral("companions"));
    QVERIFY(QDir().mkpath(m_companionDir));
    // The double under this run's own names of both companions.
    for (const QString &name : QLoginWidget::companionExecutables())
        QVERIFY(testkit::installProgram(QStringLiteral(PIPWICK_DOUBLE),
                                        m_companionDir + "/" + name));
}

void TstLoginWidget::init()
{
    m_prompter = std::make_unique<testkit::RecordingPrompter>();
    // failedAttempts turns forced offline on for its offline rows; each test starts with it off.
    Ordwyn::getInstance()->setForcedOffline(false);
}

void TstLoginWidget::cleanup()
{
    m_prompter.reset();
    Ordwyn::getInstance()->setForcedOffline(false);
    // Drops the remember-me file so the next test's window starts with no remembered fields.
    QFile::remove(QtIniSetClass().filePath());
    for (const QString &name : QLoginWidget::companionExecutables())
        tessiva::process::stopByName(name);
    // A registration still on its way must not reach the next test.
    Lorquin::getInstance()->reset();
}

std::unique_ptr<TestLoginWidget> TstLoginWidget::newWidget()
{
    auto w = std::make_unique<TestLoginWidget>();
    w->show();
    return w;
}

void TstLoginWidget::fill(QWidget &w, const QString &accountText, const QString &passwordText)
{
    // A null account skips the field so its hint stays; an empty but non-null one, as in the
    // "empty account" row, still clears the field and types nothing.
    if (!accountText.isNull()) {
        account(w)->clear();
        QTest::keyClicks(account(w), accountText);
    }
    // The password field is always cleared first, so a remembered password never mixes with typed
    // text.
    password(w)->clear();
    QTest::keyClicks(password(w), passwordText);
}

void TstLoginWidget::trigger(QWidget &w, Trigger how)
{
    switch (how) {
    case Trigger::Button:
        QTest::mouseClick(button(w, "pushButton_login"), Qt::LeftButton);
        break;
    case Trigger::ReturnInAccount:
        QTest::keyClick(account(w), Qt::Key_Return);
        break;
    case Trigger::ReturnInPassword:
        QTest::keyClick(password(w), Qt::Key_Return);
        break;
    }
}

bool TstLoginWidget::waitForVerdict(TestLoginWidget &w)
{
    // Each poll round calls the widget's timer slot directly rather than waiting for its timer;
    // the poll ends once the state leaves WaitingForReply, and the result is pollUntil's.
    return testkit::pollUntil([&w] { w.SlotTimerEvent(); },
                              [&w] { return w.state() != QLoginWidget::WaitingForReply; });
}

bool TstLoginWidget::signIn(TestLoginWidget &w)
{
    fill(w, kMobile, kPassword);
    trigger(w, Trigger::Button);
    // True only for a verdict of SignedIn; a refusal also ends the wait and gives false.
    return waitForVerdict(w) && w.state() == QLoginWidget::SignedIn;
}

QList<qint64> TstLoginWidget::startCompanions()
{
    QList<qint64> pids;
    for (const QString &name : QLoginWidget::companionExecutables()) {
        // A companion counts only once findByName lists its pid; one that fails to start or never
        // appears is left out, so callers check that two came back.
        const qint64 pid = tessiva::process::startDetached(m_companionDir + "/" + name, {});
        // A pid of zero or less skips the poll entirely.
        const bool running
                = pid > 0
                && testkit::pollUntil(
                          [] {}, [&] { return tessiva::process::findByName(name).contains(pid); });
        if (running)
            pids << pid;
    }
    return pids;
}

void TstLoginWidget::form()
{
    auto w = newWidget();
    // The window is 3 pixels wider and taller than its panel, the same as the 3, 3 offset that
    // shadowDrawnOnce gives its comparison effect.
    QCOMPARE(w->size(), QSize(703, 503));
    QCOMPARE(w->findChild<QWidget *>("widget_main")->size(), QSize(700, 500));
    QVERIFY(w->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(w->testAttribute(Qt::WA_TranslucentBackground));
    QCOMPARE(w->windowTitle(), QStringLiteral("Korvane直播助手"));
    QCOMPARE(password(*w)->echoMode(), QLineEdit::Password);
    QCOMPARE(button(*w, "pushButton_login")->size(), QSize(303, 40));
    QCOMPARE(w->state(), int(QLoginWidget::Idle));
    // An idle window has no timer running; it starts with the sign-in.
    QVERIFY(!w->isTimerActive());
    // The length pins the exact notice text, which sessionWatchIgnoresOtherTexts then varies by
    // one character.
    QCOMPARE(QLoginWidget::logoutNotice().size(), 69);
    QCOMPARE(QLoginWidget::companionExecutables(),
             QStringList({tessiva::companion::pipwickExecutable(),
                          tessiva::companion::pluginExecutable()}));
    testkit::saveScreenshot(w.get(), QStringLiteral("login"));
}

namespace {
// Records the rectangles of a widget's paint events.
class PaintRects : public QObject
{
public:
    QList<QRect> rects;
    // Returns false, so every paint still reaches the panel; the filter only records it.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            rects << static_cast<QPaintEvent *>(event)->rect();
        return false;
    }
};

// The largest difference of a channel between two pictures of one size.
int largestDifference(const QImage &a, const QImage &b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            largest = std::max({largest, qAbs(p.red() - q.red()), qAbs(p.green() - q.green()),
                                qAbs(p.blue() - q.blue()), qAbs(p.alpha() - q.alpha())});
        }
    }
    return largest;
}
} // namespace

// The panel's drop shadow looks as a shadow effect on the panel draws it, but
// a repaint inside the panel (the caret blinking) repaints only that spot, not
// the whole panel through the effect.
void TstLoginWidget::shadowDrawnOnce()
{
    auto w = newWidget();
    w->show();
    // Without exposure the window would not paint, and the recorded rectangles would prove
    // nothing.
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QWidget *panel = w->findChild<QWidget *>("widget_main");
    QVERIFY(panel);
    // The panel itself has no effect; the shadow comes from the widget_shadow backdrop found
    // below.
    QVERIFY(!panel->graphicsEffect());

    PaintRects paints;
    panel->installEventFilter(&paints);
    QLineEdit *field = password(*w);
    field->setFocus();
    // Three updates of the focused field, each processed at once, act as caret blinks.
    for (int blink = 0; blink < 3; ++blink) {
        field->update();
        QApplication::processEvents();
    }
    // The field's rectangle in panel coordinates; any panel paint outside it, such as one of the
    // whole panel through an effect, fails with its size and place in the message.
    const QRect fieldInPanel(field->mapTo(panel, QPoint(0, 0)), field->size());
    for (const QRect &rect : paints.rects)
        QVERIFY2(fieldInPanel.contains(rect),
                 qPrintable(QStringLiteral("the panel repainted %1x%2 at (%3, %4)")
                                    .arg(rect.width())
                                    .arg(rect.height())
                                    .arg(rect.x())
                                    .arg(rect.y())));
    panel->removeEventFilter(&paints);

    // The same look as the effect's.
    const QImage drawnOnce = w->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QWidget *backdrop = w->findChild<QWidget *>("widget_shadow");
    QVERIFY(backdrop);
    backdrop->hide();
    // Ownership of the effect passes to the panel through setGraphicsEffect.
    auto *effect = new QGraphicsDropShadowEffect;
    effect->setOffset(3, 3);
    effect->setColor(QColor(0, 0, 0, 50));
    effect->setBlurRadius(5);
    panel->setGraphicsEffect(effect);
    const QImage withEffect = w->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(drawnOnce.size(), withEffect.size());
    // Up to 8 per channel of difference is allowed between the two pictures.
    QVERIFY2(largestDifference(drawnOnce, withEffect) <= 8,
             qPrintable(QString::number(largestDifference(drawnOnce, withEffect))));
}

void TstLoginWidget::rememberedFields_data()
{
    // "kn1" marks an account as remembered and "kn0" as not.
    QTest::addColumn<QString>("flag"); // "" for no file
    QTest::addColumn<bool>("filled");
    QTest::newRow("no file") << "" << false;
    QTest::newRow("remembered") << "kn1" << true;
    QTest::newRow("not remembered") << "kn0" << false;
}

void TstLoginWidget::rememberedFields()
{
    QFETCH(QString, flag);
    QFETCH(bool, filled);
    // An empty flag writes no file, which gives the "no file" row.
    if (!flag.isEmpty())
        QVERIFY(QtIniSetClass().writeRememberInfo(flag, kMobile, kPassword));

    auto w = newWidget();
    QCOMPARE(remember(*w)->isChecked(), filled);
    if (filled) {
        QCOMPARE(account(*w)->userText(), kMobile);
        QCOMPARE(password(*w)->text(), kPassword);
        // The user text's style, as opposed to the hint's.
        QCOMPARE(account(*w)->styleSheet(),
                 QStringLiteral("QLineEdit{color: #f2f2f2;font-size : 14px;}"));
        testkit::saveScreenshot(w.get(), QStringLiteral("login_remembered"));
    } else {
        QVERIFY(account(*w)->isHintShown());
        QCOMPARE(account(*w)->text(), kHint);
        QCOMPARE(account(*w)->userText(), QString());
        QCOMPARE(password(*w)->text(), QString());
    }
}

void TstLoginWidget::loginSucceeds_data()
{
    QTest::addColumn<bool>("rememberBox");
    QTest::addColumn<Trigger>("how");
    QTest::newRow("remembered, by the button") << true << Trigger::Button;
    QTest::newRow("not remembered, Return in the password field")
            << false << Trigger::ReturnInPassword;
}

void TstLoginWidget::loginSucceeds()
{
    QFETCH(bool, rememberBox);
    QFETCH(Trigger, how);
    // An earlier remembered account that a save without the box must drop.
    QVERIFY(QtIniSetClass().writeRememberInfo(QStringLiteral("kn1"), QStringLiteral("13900000001"),
                                              QStringLiteral("old")));
    auto w = newWidget();
    fill(*w, kMobile, kPassword);
    remember(*w)->setChecked(rememberBox);
    // Baselines taken just before the attempt, so only this attempt's request and log lines count.
    const int requests = loginRequests();
    const int logSize = infoLog().size();

    trigger(*w, how);
    // Right after the trigger the window waits; the reply is taken only as waitForVerdict ticks.
    QCOMPARE(w->state(), int(QLoginWidget::WaitingForReply));
    QVERIFY(waitForVerdict(*w));

    QCOMPARE(m_prompter->boxes.size(), 0);
    QCOMPARE(loginRequests(), requests + 1);
    QCOMPARE(w->state(), int(QLoginWidget::SignedIn));
    QVERIFY(w->isTimerActive());
    // On success the login window hides and the main window shows.
    QVERIFY(!w->isVisible());
    QVERIFY(w->mainWindow());
    QVERIFY(w->mainWindow()->isVisible());

    const LoginInfo info = QMiddleDataClass::getInstance()->getLoginInfo();
    QCOMPARE(info.code, QStringLiteral("1"));
    QCOMPARE(info.mobile, kMobile);

    QString flag, storedAccount, storedPassword;
    QtIniSetClass().readRememberInfo(flag, storedAccount, storedPassword);
    // Unchecked, the save writes "kn0" with an empty account and password, dropping the earlier
    // 13900000001.
    QCOMPARE(flag, rememberBox ? QStringLiteral("kn1") : QStringLiteral("kn0"));
    QCOMPARE(storedAccount, rememberBox ? kMobile : QString());
    QCOMPARE(storedPassword, rememberBox ? kPassword : QString());

    // The heartbeat line names the account and hides the token.
    const QStringList lines = startupkit::logTexts(infoLog().mid(logSize));
    // The line holds the mobile, then the first four token characters and ***; a token "abcdef12"
    // shows as "abcd***".
    const QString heartbeatLine = QStringLiteral("send_logion_data_HeartbeatWebClient   %1, %2***")
                                          .arg(kMobile, info.token.left(4));
    QVERIFY2(lines.contains(heartbeatLine), qPrintable(lines.join('\n')));
    // A token longer than four characters differs from its shown prefix, so the whole-token check
    // below is not met by the prefix alone.
    QVERIFY(info.token.size() > 4);
    QVERIFY(!lines.join('\n').contains(info.token));
    // The account is registered with the heartbeat service.
    QTRY_VERIFY(m_server.heartbeat()->liveSessions(kMobile) > 0);

    if (rememberBox)
        testkit::saveScreenshot(w->mainWindow(), QStringLiteral("main_after_login"));
}

void TstLoginWidget::failedAttempts_data()
{
    QTest::addColumn<QString>("accountText"); // null: the field untouched, hint shown
    QTest::addColumn<QString>("passwordText");
    QTest::addColumn<bool>("offline");
    QTest::addColumn<int>("errorStatus"); // the stand-in fails with this status
    QTest::addColumn<QByteArray>("body"); // the stand-in answers this instead
    QTest::addColumn<Trigger>("how");
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("requested");

    // A null body together with errorStatus 0 sets no override, so the route gives its own answer.
    const QByteArray own;
    QTest::newRow("refused") << kMobile << "wrong" << false << 0 << own << Trigger::Button
                             << kRejected << true;
    QTest::newRow("refused, Return in the password field")
            << kMobile << "wrong" << false << 0 << own << Trigger::ReturnInPassword << kRejected
            << true;
    QTest::newRow("refused, Return in the account field")
            << kMobile << "wrong" << false << 0 << own << Trigger::ReturnInAccount << kRejected
            << true;
    // A failing HTTP status and a reply that is not JSON both end in kNetworkError.
    QTest::newRow("network error") << kMobile << kPassword << false << 503 << own << Trigger::Button
                                   << kNetworkError << true;
    QTest::newRow("reply that is not JSON")
            << kMobile << kPassword << false << 0 << QByteArray("Bad Gateway") << Trigger::Button
            << kNetworkError << true;
    // Offline rows send no request at all, so their requested column is false.
    QTest::newRow("offline") << kMobile << kPassword << true << 0 << own << Trigger::Button
                             << kOffline << false;
    QTest::newRow("offline, Return in the password field")
            << kMobile << kPassword << true << 0 << own << Trigger::ReturnInPassword << kOffline
            << false;
    QTest::newRow("empty account")
            << "" << kPassword << false << 0 << own << Trigger::Button << kIncomplete << false;
    QTest::newRow("empty password")
            << kMobile << "" << false << 0 << own << Trigger::Button << kIncomplete << false;
    // The hint text stays in the field but counts as an empty account, so no request goes out.
    QTest::newRow("hint is not an account") << QString() << kPassword << false << 0 << own
                                            << Trigger::ReturnInPassword << kIncomplete << false;
}

void TstLoginWidget::failedAttempts()
{
    QFETCH(QString, accountText);
    QFETCH(QString, passwordText);
    QFETCH(bool, offline);
    QFETCH(int, errorStatus);
    QFETCH(QByteArray, body);
    QFETCH(Trigger, how);
    QFETCH(QString, box);
    QFETCH(bool, requested);

    devserver::HttpServer *web = m_server.http(QStringLiteral("MAKER_WEB"));
    // Only the next request at loginPath gets the override; later ones get the route's own answer.
    if (errorStatus)
        web->overrideNext(loginPath(), devserver::HttpResponse::error(errorStatus));
    else if (!body.isNull())
        web->overrideNext(loginPath(), devserver::HttpResponse::text(body));
    Ordwyn::getInstance()->setForcedOffline(offline);

    auto w = newWidget();
    fill(*w, accountText, passwordText);
    if (accountText.isNull())
        QVERIFY(account(*w)->isHintShown());
    // The box is checked, yet the file must not exist afterwards: a failed attempt saves nothing.
    remember(*w)->setChecked(true);
    const int requests = loginRequests();

    trigger(*w, how);
    QVERIFY(waitForVerdict(*w));

    QCOMPARE(m_prompter->boxes.size(), 1);
    QCOMPARE(m_prompter->boxes.first().kind, QStringLiteral("information"));
    QCOMPARE(m_prompter->boxes.first().title, kReminder);
    QCOMPARE(m_prompter->boxes.first().text, box);
    QCOMPARE(loginRequests(), requests + (requested ? 1 : 0));
    QCOMPARE(w->state(), int(QLoginWidget::Idle));
    QVERIFY(!w->isTimerActive());
    QVERIFY(w->isVisible());
    QVERIFY(!w->mainWindow());
    QVERIFY(!QFile::exists(QtIniSetClass().filePath()));
    // The request carried the account as typed.
    if (requested && !accountText.isNull()) {
        const QJsonObject sent = devserver::maker::bodyObject(web->requestsTo(loginPath()).last());
        QCOMPARE(sent.value(QStringLiteral("mobile")).toString(), accountText);
    }
}

void TstLoginWidget::networkErrorAfterARefusal()
{
    auto w = newWidget();
    fill(*w, kMobile, QStringLiteral("wrong"));
    trigger(*w, Trigger::Button);
    QVERIFY(waitForVerdict(*w));

    m_server.http(QStringLiteral("MAKER_WEB"))
            ->overrideNext(loginPath(), devserver::HttpResponse::error(500));
    trigger(*w, Trigger::Button);
    QVERIFY(waitForVerdict(*w));

    // The second attempt reports its own failure, not the earlier refusal.
    QCOMPARE(m_prompter->texts(), QStringList({kRejected, kNetworkError}));
    // The refusal's message does not stay in the login info after the second attempt.
    QCOMPARE(QMiddleDataClass::getInstance()->getLoginInfo().msg, QString());
    QCOMPARE(w->state(), int(QLoginWidget::Idle));
}

void TstLoginWidget::sessionWatchIgnoresOtherTexts_data()
{
    QTest::addColumn<QString>("text");
    const QString notice = QLoginWidget::logoutNotice();
    QTest::newRow("empty") << "";
    QTest::newRow("other status") << R"({"status":"online","data":""})";
    // Differences of case, of one extra character and of one missing character must all be
    // ignored; only the exact notice ends the session.
    QTest::newRow("letter case") << notice.toUpper();
    QTest::newRow("one more character") << notice + " ";
    QTest::newRow("one character less") << notice.left(notice.size() - 1);
}

void TstLoginWidget::sessionWatchIgnoresOtherTexts()
{
    QFETCH(QString, text);
    auto w = newWidget();
    QVERIFY(signIn(*w));
    // The watch's own timer runs from the sign-in on: a slow sign-in lets a
    // real tick in before the test's. Only the test's own ticks count.
    w->heartbeatAsked = 0;
    w->heartbeat = text;
    for (int tick = 0; tick < 3; ++tick)
        w->SlotTimerEvent();
    // Each direct tick asked for the heartbeat exactly once.
    QCOMPARE(w->heartbeatAsked, 3);
    QCOMPARE(m_prompter->boxes.size(), 0);
    QCOMPARE(w->state(), int(QLoginWidget::SignedIn));
    QVERIFY(w->isTimerActive());
}

void TstLoginWidget::accountDialogsOpenOnceAndStay()
{
    auto w = newWidget();
    QVERIFY(!w->registerWidget());
    QVERIFY(!w->findPasswordWidget());
    for (int round = 0; round < 2; ++round) {
        // Clicking twice per round must reuse the dialogs, not open new ones; hiding the register
        // dialog checks that a second click shows it again.
        QTest::mouseClick(button(*w, "pushButton_register"), Qt::LeftButton);
        QTest::mouseClick(button(*w, "pushButton_find_pwd"), Qt::LeftButton);
        QVERIFY(w->registerWidget() && w->registerWidget()->isVisible());
        QVERIFY(w->findPasswordWidget() && w->findPasswordWidget()->isVisible());
        QVERIFY(w->isVisible());
        w->registerWidget()->hide();
    }
    QPointer<QWidget> reg = w->registerWidget();
    QPointer<QWidget> pwd = w->findPasswordWidget();
    // QPointer turns null when its widget is deleted, so both being null shows they were deleted
    // with the login window.
    w.reset(); // the login window owns them
    QVERIFY(reg.isNull());
    QVERIFY(pwd.isNull());
}

void TstLoginWidget::exitStopsTheCompanions_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("close button") << "close";
    QTest::newRow("main window's exit confirmed") << "main window";
    QTest::newRow("signed in elsewhere") << "notice";
    QTest::newRow("signed in elsewhere, told by the heartbeat service") << "service";
}

void TstLoginWidget::exitStopsTheCompanions()
{
    QFETCH(QString, how);
    auto w = newWidget();
    // Connected before sign-in, so the registration that sign-in makes is caught.
    QSignalSpy registered(m_server.heartbeat(), &devserver::HeartbeatService::sessionRegistered);
    if (how != QLatin1String("close"))
        QVERIFY(signIn(*w));
    const QList<qint64> companions = startCompanions();
    QCOMPARE(companions.size(), 2);
    const int logSize = infoLog().size();

    // While the warning is open: is the watch still running, and would a
    // tick that comes now stack a second box?
    bool watchRunningAtBox = true;
    bool ticked = false;
    // Reacts to the first box only; the tick made while it is open must neither ask again nor add
    // a second box, which the later count of one box and heartbeatAsked of 1 confirm.
    connect(m_prompter.get(), &testkit::RecordingPrompter::shown, this, [&] {
        if (ticked)
            return;
        ticked = true;
        watchRunningAtBox = w->isTimerActive();
        w->SlotTimerEvent();
    });

    // Runs the action and returns the program's exit code once quit is reached; a clean exit gives
    // 0.
    const int result = startupkit::runUntilQuit([&] {
        if (how == QLatin1String("close")) {
            QTest::mouseClick(button(*w, "pushButton_close"), Qt::LeftButton);
        } else if (how == QLatin1String("main window")) {
            // Its close button asks first; the recording prompter says Yes.
            QTest::mouseClick(w->mainWindow()->findChild<QPushButton *>("pushButton_close"),
                              Qt::LeftButton);
        } else if (how == QLatin1String("notice")) {
            // Asks of the watch's own timer before the notice do not count.
            w->heartbeatAsked = 0;
            w->heartbeat = QLoginWidget::logoutNotice();
            w->SlotTimerEvent();
        } else {
            // The account was registered with the heartbeat service at
            // sign-in; the service now says it signed in elsewhere, and the
            // session watch's own timer learns it.
            w->realHeartbeat = true;
            QTRY_VERIFY(!registered.isEmpty());
            // The watch must then read the real heartbeat to learn of it, which realHeartbeat
            // switches on.
            QVERIFY(m_server.heartbeat()->signInElsewhere(kMobile) > 0);
        }
    });
    QCOMPARE(result, 0);
    for (qint64 pid : companions)
        QVERIFY(!tessiva::process::isRunning(pid));
    for (const QString &name : QLoginWidget::companionExecutables())
        QVERIFY(tessiva::process::findByName(name).isEmpty());

    if (how == QLatin1String("notice") || how == QLatin1String("service")) {
        QCOMPARE(m_prompter->boxes.size(), 1);
        QCOMPARE(m_prompter->boxes.first().kind, QStringLiteral("warning"));
        QCOMPARE(m_prompter->boxes.first().title, QStringLiteral("异地登录提醒"));
        QCOMPARE(m_prompter->boxes.first().text,
                 QStringLiteral("您的账号在异地登录，您即将退出！"));
        QVERIFY(!watchRunningAtBox);
        if (how == QLatin1String("notice"))
            QCOMPARE(w->heartbeatAsked, 1);
        QVERIFY(startupkit::logTexts(infoLog().mid(logSize))
                        .contains(QStringLiteral("收到退出系统心跳数据，退出系统！")));
    } else if (how == QLatin1String("main window")) {
        QCOMPARE(m_prompter->boxes.size(), 1);
        QCOMPARE(m_prompter->boxes.first().title, QStringLiteral("关闭提醒"));
    } else {
        QCOMPARE(m_prompter->boxes.size(), 0);
    }
}

void TstLoginWidget::exitSendsTheLastSettingsChange_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("saveInFlight"); // an earlier save answered late
    QTest::newRow("main window's exit confirmed") << "main window" << false;
    QTest::newRow("signed in elsewhere") << "notice" << false;
    QTest::newRow("main window's exit, an earlier save answered late") << "main window" << true;
}

// A change made less than a save interval before the exit reaches the server
// before the program ends, and is not overwritten by an earlier save that a
// slow server answers later.
void TstLoginWidget::exitSendsTheLastSettingsChange()
{
    QFETCH(QString, how);
    QFETCH(bool, saveInFlight);
    // Cleared, so anything found in basicConfig afterwards was saved during this test.
    devserver::MakerService::Account *account = m_server.maker()->account(kMobile);
    account->basicConfig.clear();
    auto w = newWidget();
    QVERIFY(signIn(*w));
    QTessivaAssistant *main = w->mainWindow();
    // Changes made before the robot config has loaded would not be the ones under test, so this
    // waits up to 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(main->isRobotConfigLoaded(), 20000);
    // The robot config nests JSON: BasicRobot holds a JSON string whose lineEdit_welcome is the
    // welcome text.
    const auto setWelcome = [main](const QString &welcome) {
        const QString basic = QString::fromUtf8(
                QJsonDocument(QJsonObject {{QStringLiteral("lineEdit_welcome"), welcome}})
                        .toJson());
        main->findChild<QRobotWidget *>()->setRobotConfig(QString::fromUtf8(
                QJsonDocument(QJsonObject {{QStringLiteral("BasicRobot"), basic}}).toJson()));
    };
    // The saves that reached the server, and their answers that went out.
    devserver::HttpServer *web = m_server.http(QStringLiteral("MAKER_WEB"));
    const QString savePath
            = QStringLiteral("/rodivod/public/index.php/robot/userinfo/updateuserconfig");
    // Saves made during sign-in are taken off, so saves() counts only this test's.
    const int earlierSaves = web->requestsTo(savePath).size();
    const auto saves = [&] { return web->requestsTo(savePath).size() - earlierSaves; };
    int saveAnswers = 0;
    QObject watch;
    // Adds one for each answered request at savePath, since a bool adds 0 or 1.
    connect(web, &devserver::HttpServer::answered, &watch,
            [&](const devserver::HttpRequest &r) { saveAnswers += r.path == savePath; });
    if (saveInFlight) {
        // A minute's save that the server applies only as it answers, half
        // a second later.
        web->overrideNext(
                savePath,
                devserver::HttpResponse::delayed(devserver::HttpResponse::byRoute(), 500));
        setWelcome(QStringLiteral("saved-a-minute-before"));
        // Calls the periodic save handler directly rather than waiting for its interval.
        main->SlotSaveConfigTimerEvent();
        QTRY_COMPARE(saves(), 1);
    }
    // The data tag makes each row's marker its own.
    const QString marker = QStringLiteral("changed-before-exit-") + QTest::currentDataTag();
    setWelcome(marker);
    // Setting the welcome sends nothing yet, and a delayed save has not been applied.
    QVERIFY(account->basicConfig.isEmpty());

    const int result = startupkit::runUntilQuit([&] {
        if (how == QLatin1String("main window")) {
            QTest::mouseClick(main->findChild<QPushButton *>("pushButton_close"), Qt::LeftButton);
        } else {
            w->heartbeat = QLoginWidget::logoutNotice();
            w->SlotTimerEvent();
        }
    });
    QCOMPARE(result, 0);
    QVERIFY(!main->isVisible());
    // Every save was answered, the late one included.
    QTRY_COMPARE(saveAnswers, saves());
    const QString stored
            = tessiva::fromLocal8Bit(QByteArray::fromBase64(account->basicConfig.toLatin1()));
    QVERIFY2(stored.contains(marker), qPrintable(stored));
    // Leaves the account's config empty for the next row.
    account->basicConfig.clear();
}

TESSIVA_GUI_TEST_MAIN(TstLoginWidget)
#include "tst_loginwidget.moc"
