// The platform login: the sign-in popup, the embedded browser with its cookie
// watch against the real web engine, and the devserver's login pages that it
// signs in on.
#include "demodata.h"
#include "devserver.h"
#include "devserverfixture.h"
#include "guikit.h"
#include "loginpages.h"
#include "platform.h"
#include "qbrowserwidget.h"
#include "qloadallurlclass.h"
#include "qloginchoosewidget.h"
#include "settings.h"
#include "testkit.h"

#include <QDateTime>
#include <QLabel>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QtTest>

#include <memory>

namespace {

// Bound in milliseconds on each wait for the web engine to load, run a script or store a cookie.
const int kEngineTimeoutMs = 30000;

// Every cookie the program's web profile adds, in order.
class CookieLog : public QObject
{
public:
    // Listens to the cookie store of the program's shared web profile, so it sees cookies set by
    // any page on that profile, the browser widget's included.
    CookieLog()
    {
        connect(QLoadAllUrlClass::webProfile()->cookieStore(), &QWebEngineCookieStore::cookieAdded,
                this, [this](const QNetworkCookie &c) {
                    // Stored as "name=value" with both parts decoded as UTF-8, the same text form
                    // the tests compare against.
                    added << QString::fromUtf8(c.name()) + QLatin1Char('=')
                                    + QString::fromUtf8(c.value());
                });
    }

    // Waits until a cookie with exactly this "name=value" text was added.
    bool waitFor(const QString &text)
    {
        // Spins the event loop until the text appears or the engine time-out passes.
        return QTest::qWaitFor([&] { return added.contains(text); }, kEngineTimeoutMs);
    }

    // Keeps every added cookie since construction, duplicates included, in the order the store
    // reported them.
    QStringList added;
};

QString viewerCookie()
{
    // The RodIv cookie text expected after the viewer signs in: its value carries the viewer's
    // platform id, token and user id as query-style pairs.
    return QStringLiteral("RodIv=RodIvID=%1&t=%2&UserID=%3")
            .arg(QLatin1String(devserver::demo::kViewerPlatformId),
                 QLatin1String(devserver::demo::kViewerToken),
                 QLatin1String(devserver::demo::kViewerUserId));
}

} // namespace

class TstPlatformLogin : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void chooserReportsChoice_data();
    void chooserReportsChoice();
    void chooserHidesOnOwnerClick();

    void loginPageAddress_data();
    void loginPageAddress();
    void openingLoadsLoginPage_data();
    void openingLoadsLoginPage();
    void loginPagesCheckQueryAndSignIn();

    void signInOnLoginPageReportsCookie();
    void newOpeningReportsAgain();
    void cookieWatch_data();
    void cookieWatch();
    void browserDragsByTitleBand_data();
    void browserDragsByTitleBand();

private:
    QBrowserWidget *browser();
    bool waitForPage(QBrowserWidget *widget, const QString &path, int requestsBefore);
    QVariant evaluate(QBrowserWidget *widget, const QString &script);
    bool signIn(QBrowserWidget *widget, const char *name, const char *password);
    int requestCount(const QString &path) const;

    devserver::DevServer *server() const { return m_fixture.server.get(); }

    testkit::DevServerFixture m_fixture;
    // Created on first use by browser() and shared by the tests that call it, so a later test
    // starts from the page and watch state an earlier one left.
    std::unique_ptr<QBrowserWidget> m_browser;
};

void TstPlatformLogin::initTestCase()
{
    QString error;
    QVERIFY2(m_fixture.start(&error), qPrintable(error));
}

void TstPlatformLogin::cleanupTestCase()
{
    // Pages go before the profile, which the application object owns.
    m_browser.reset();
    // The server stops only after the browser is gone, so no page is still talking to it.
    m_fixture.server.reset();
}

QBrowserWidget *TstPlatformLogin::browser()
{
    if (!m_browser)
        m_browser = std::make_unique<QBrowserWidget>();
    return m_browser.get();
}

int TstPlatformLogin::requestCount(const QString &path) const
{
    // Counts the requests the dev server's login origin received for this path. A count taken
    // before an opening lets waitForPage tell a new load from an old one.
    return server()->http(QStringLiteral("PLATFORM_LOGIN"))->requestsTo(path).size();
}

// Waits for a new request of the page and for the page to show its form.
bool TstPlatformLogin::waitForPage(QBrowserWidget *widget, const QString &path, int requestsBefore)
{
    // First waits for a request newer than the count taken before the opening.
    if (!QTest::qWaitFor([&] { return requestCount(path) > requestsBefore; }, kEngineTimeoutMs))
        return false;
    // The page of that path, not the one before it, shows its form.
    const QString ready = QStringLiteral("location.pathname == '%1' && document.readyState == "
                                         "'complete' && !!document.getElementById('username')")
                                  .arg(path);
    // The script's result converts to false while the page is still loading or the script fails,
    // so the wait keeps polling until the time-out.
    return QTest::qWaitFor([&] { return evaluate(widget, ready).toBool(); }, kEngineTimeoutMs);
}

QVariant TstPlatformLogin::evaluate(QBrowserWidget *widget, const QString &script)
{
    auto *view = widget->findChild<QWebEngineView *>(QStringLiteral("webEngineView"));
    return testkit::runScript(view, script, kEngineTimeoutMs);
}

// Fills the page's form and submits it.
bool TstPlatformLogin::signIn(QBrowserWidget *widget, const char *name, const char *password)
{
    // The script ends with true, so a script that ran to the end reports success to the caller.
    const QString script = QStringLiteral("document.getElementById('username').value = '%1';"
                                          "document.getElementById('password').value = '%2';"
                                          "document.getElementById('submit').click(); true;")
                                   .arg(QLatin1String(name), QLatin1String(password));
    return evaluate(widget, script).toBool();
}

// ---------------------------------------------------------------- chooser

void TstPlatformLogin::chooserReportsChoice_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("type");
    // Each button must report its own login type: 0, 1 or 2.
    QTest::newRow("QQ") << "pushButton_qq" << 0;
    QTest::newRow("WeChat") << "pushButton_wx" << 1;
    QTest::newRow("account") << "pushButton_user_account" << 2;
}

void TstPlatformLogin::chooserReportsChoice()
{
    QFETCH(QString, button);
    QFETCH(int, type);

    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    QLoginChooseWidget chooser(&owner);
    chooser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chooser));
    // Created after the chooser is exposed, so only the clicks below are counted.
    QSignalSpy chosen(&chooser, &QLoginChooseWidget::sigLoginType);

    auto *choice = chooser.findChild<QPushButton *>(button);
    QVERIFY(choice);
    QTest::mouseClick(choice, Qt::LeftButton);
    // One click gives exactly one emission, carrying the type.
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0).at(0).toInt(), type);
    // The popup stays up: the receiver hides it.
    QVERIFY(chooser.isVisible());

    // The popup is still visible, so a second click reports again instead of being lost.
    QTest::mouseClick(choice, Qt::LeftButton);
    QCOMPARE(chosen.count(), 2);
    QCOMPARE(chosen.at(1).at(0).toInt(), type);
}

void TstPlatformLogin::chooserHidesOnOwnerClick()
{
    QWidget owner;
    owner.resize(400, 300);
    QLoginChooseWidget chooser(&owner);
    // Parented to the owner but still a window of its own: a frameless tool popup.
    QVERIFY(chooser.isWindow());
    QCOMPARE(chooser.parentWidget(), &owner);
    QCOMPARE(chooser.windowFlags() & (Qt::FramelessWindowHint | Qt::Tool),
             Qt::FramelessWindowHint | Qt::Tool);
    QCOMPARE(chooser.size(), QSize(133, 84));
    QCOMPARE(chooser.focusPolicy(), Qt::ClickFocus);

    const QList<QPair<QString, QString>> rows
            = {{QStringLiteral("pushButton_qq"), QStringLiteral("    使用QQ登录")},
               {QStringLiteral("pushButton_wx"), QStringLiteral("      使用微信登录")},
               {QStringLiteral("pushButton_user_account"), QStringLiteral("      账号密码登录")}};
    for (int i = 0; i < rows.size(); ++i) {
        auto *button = chooser.findChild<QPushButton *>(rows.at(i).first);
        QVERIFY(button);
        QCOMPARE(button->text(), rows.at(i).second);
        // The rows are stacked 28 px apart at y 0, 28 and 56, and the three of them fill the 84 px
        // height checked above.
        QCOMPARE(button->geometry(), QRect(0, 28 * i, 133, 28));
    }

    // A click on the owner while the popup is hidden changes nothing.
    chooser.SlotParentMouseClick();
    QVERIFY(chooser.isHidden());

    owner.show();
    // Placed over the owner's area in global coordinates, as it would pop up.
    chooser.move(owner.mapToGlobal(QPoint(20, 40)));
    chooser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chooser));
    testkit::saveScreenshot(&chooser, QStringLiteral("qloginchoosewidget"));
    // While the popup is shown, a click on the owner hides it.
    chooser.SlotParentMouseClick();
    QVERIFY(chooser.isHidden());
}

// ---------------------------------------------------------------- addresses

void TstPlatformLogin::loginPageAddress_data()
{
    QTest::addColumn<QStringList>("settings"); // NAME=value pairs
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("address");

    // Every origin is set here, so each part of the address comes from its own setting.
    const QStringList configured
            = {QStringLiteral("PLATFORM_LOGIN=http://login.example.test:8001/"),
               QStringLiteral("PLATFORM_ACCOUNT_LOGIN=http://account.example.test"),
               QStringLiteral("PLATFORM_HOME=http://www.example.test"),
               QStringLiteral("PLATFORM_STATIC=http://static.example.test:8002"),
               QStringLiteral("PLATFORM_DOMAIN=example.test"),
               QStringLiteral("PLATFORM_LOGIN_MID=0123456789abcdef0123456789abcdef")};
    const QString callback = QStringLiteral(
            "&callback=Fx.login.loginSdkrodivodCallback.thirdLoginSuccess&domain=");
    const QString account = QStringLiteral(
            "http://account.example.test/login/?appid=1014&ref=http://www.example.test/reg/web/"
            "&redirect_uri=http://static.example.test:8002/common/html/login/regok.html"
            "&callback=UsLoginCallback");
    // The configured login origin's trailing slash is not doubled: the path begins right after it.
    // The QQ address carries clienttime (the time passed in), the domain setting and then the mid.
    QTest::newRow("QQ") << configured << 0
                        << QStringLiteral("http://login.example.test:8001/qq/?&appid=1010"
                                          "&clienttime=1700000000")
                    + callback
                    + QStringLiteral("example.test&mid="
                                     "0123456789abcdef0123456789abcdef");
    // The WeChat page gets the same callback and domain but no mid.
    QTest::newRow("WeChat") << configured << 1
                            << QStringLiteral("http://login.example.test:8001/weixin/index.php"
                                              "?ktype=0&appid=1010&clienttime=1700000000")
                    + callback + QStringLiteral("example.test");
    // Type 2, any type above it and any type below 0 all give the account page, which has no time
    // in it.
    QTest::newRow("account") << configured << 2 << account;
    QTest::newRow("any other type") << configured << 7 << account;
    QTest::newRow("type below 0") << configured << -1 << account;

    // Unset origins follow the login origin; values that do not fit the query
    // give the defaults.
    const QStringList loginOnly = {QStringLiteral("PLATFORM_LOGIN=http://127.0.0.1:9"),
                                   QStringLiteral("PLATFORM_DOMAIN=bad&domain=x"),
                                   QStringLiteral("PLATFORM_LOGIN_MID=0123456789ABCDEF")};
    QTest::newRow("defaults: QQ")
            << loginOnly << 0
            << QStringLiteral("http://127.0.0.1:9/qq/?&appid=1010&clienttime=1700000000") + callback
                    + QStringLiteral("127.0.0.1&mid=")
                    + tessiva::Settings::defaultValue(QStringLiteral("PLATFORM_LOGIN_MID"));
    QTest::newRow("defaults: account")
            << loginOnly << 2
            << QStringLiteral("http://127.0.0.1:9/login/?appid=1014&ref=http://127.0.0.1:9/reg/"
                              "web/&redirect_uri=http://127.0.0.1:9/common/html/login/regok.html"
                              "&callback=UsLoginCallback");
}

void TstPlatformLogin::loginPageAddress()
{
    QFETCH(QStringList, settings);
    QFETCH(int, type);
    QFETCH(QString, address);

    testkit::TestConfig config;
    // Each setting is split at its first "=", so a value may itself contain "=".
    for (const QString &s : settings) {
        const int eq = s.indexOf(QLatin1Char('='));
        config.setOverride(s.left(eq), s.mid(eq + 1));
    }
    QBrowserWidget widget;
    // A fixed time keeps the expected address exact.
    QCOMPARE(widget.loginPageAddress(type, 1700000000u), address);
}

void TstPlatformLogin::openingLoadsLoginPage_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("withTime");
    QTest::addColumn<int>("watch"); // login type afterwards
    QTest::addColumn<QString>("screenshot");
    QTest::newRow("QQ") << 0 << "/qq/" << true << 0 << "qbrowserwidget_qq";
    QTest::newRow("WeChat") << 1 << "/weixin/index.php" << true << 1 << "qbrowserwidget_weixin";
    QTest::newRow("account") << 2 << "/login/" << false << 2 << "qbrowserwidget_account";
    // A type below 0 loads the account page like type 2, but the watch stays off at -1.
    QTest::newRow("type below 0: account, watch off") << -1 << "/login/" << false << -1 << "";
}

void TstPlatformLogin::openingLoadsLoginPage()
{
    QFETCH(int, type);
    QFETCH(QString, path);
    QFETCH(bool, withTime);
    QFETCH(int, watch);
    QFETCH(QString, screenshot);

    QBrowserWidget *widget = browser();
    // Taken before the opening, so the new page load can be found by its index.
    const int before = requestCount(path);
    const qint64 earliest = QDateTime::currentSecsSinceEpoch();
    widget->openLoginPage(type);
    // The clienttime written by openLoginPage must lie between these two readings.
    const qint64 latest = QDateTime::currentSecsSinceEpoch();
    // The login type is set as soon as the page is opened, before the page has loaded.
    QCOMPARE(widget->loginType(), watch);
    QVERIFY(waitForPage(widget, path, before));
    if (!screenshot.isEmpty())
        testkit::saveScreenshot(widget, screenshot);

    // The page got the address as written, with the time of the opening.
    const devserver::HttpRequest request
            = server()->http(QStringLiteral("PLATFORM_LOGIN"))->requestsTo(path).at(before);
    const QString clientTime = request.query.queryItemValue(QStringLiteral("clienttime"));
    quint64 time = 0;
    if (withTime) {
        // A leading zero would mean the time was padded; it must be plain decimal.
        QVERIFY(!clientTime.startsWith(QLatin1Char('0')));
        bool ok = false;
        time = clientTime.toULongLong(&ok);
        QVERIFY(ok);
        QVERIFY(qint64(time) >= earliest && qint64(time) <= latest);
    } else {
        // The account page carries no clienttime at all.
        QVERIFY(clientTime.isEmpty());
    }
    const QString origin = server()->origin(QStringLiteral("PLATFORM_LOGIN"));
    // The target of the received request, joined to the origin, must equal the address for the
    // same time. For the account page the time stays 0.
    QCOMPARE(origin + QString::fromLatin1(request.target), widget->loginPageAddress(type, time));
}

// ---------------------------------------------------------------- login pages

void TstPlatformLogin::loginPagesCheckQueryAndSignIn()
{
    QNetworkAccessManager network;
    const QString origin = server()->origin(QStringLiteral("PLATFORM_LOGIN"));
    const auto fetch = [&](const QString &target, const QByteArray &form, int *status,
                           QList<QNetworkCookie> *cookies = nullptr) {
        QNetworkRequest request(QUrl(origin + target, QUrl::TolerantMode));
        QNetworkReply *reply;
        if (form.isNull()) {
            reply = network.get(request);
        } else {
            request.setHeader(QNetworkRequest::ContentTypeHeader,
                              "application/x-www-form-urlencoded");
            reply = network.post(request, form);
        }
        QSignalSpy finished(reply, &QNetworkReply::finished);
        // Waits up to the time-out. A reply that never finished gives status 0, which fails the
        // comparisons.
        finished.wait(kEngineTimeoutMs);
        *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (cookies)
            *cookies = reply->header(QNetworkRequest::SetCookieHeader)
                               .value<QList<QNetworkCookie>>();
        const QString body = QString::fromUtf8(reply->readAll());
        reply->deleteLater();
        return body;
    };

    const QString qq = QStringLiteral("/qq/?&appid=1010&clienttime=1700000000&domain=x");
    int status = 0;
    // A complete QQ query gets the sign-in form.
    QVERIFY(fetch(qq, QByteArray(), &status).contains(QStringLiteral("id=\"username\"")));
    QCOMPARE(status, 200);

    // Queries the platform would refuse.
    const QStringList refused = {QStringLiteral("/qq/?&appid=1010&domain=x"),
                                 QStringLiteral("/weixin/index.php?ktype=0&appid=1010"
                                                "&clienttime=-5"),
                                 QStringLiteral("/login/?appid=1010"),
                                 QStringLiteral("/weixin/index.php?appid=1014&clienttime=1")};
    for (const QString &target : refused) {
        const QString body = fetch(target, QByteArray(), &status);
        QCOMPARE(status, 400);
        QVERIFY2(body.contains(QStringLiteral("登录参数错误")), qPrintable(target));
    }

    // A wrong password shows the form again with the error and sets nothing;
    // the name typed stays, escaped.
    server()->loginPages()->clearSignIns();
    QList<QNetworkCookie> cookies;
    // The encoded name decodes to start with "<b>". The page must echo it back escaped in the
    // input's value, not as markup.
    QString body = fetch(qq, "username=%3Cb%3Edemoanchor&password=wrong", &status, &cookies);
    QCOMPARE(status, 200);
    QVERIFY(body.contains(QStringLiteral("帐号或密码错误，请重新输入")));
    QVERIFY(body.contains(QStringLiteral("value=\"&lt;b&gt;demoanchor\"")));
    QVERIFY(cookies.isEmpty());
    // Empty fields count as an attempt too and give their own message; no cookie is set.
    body = fetch(qq, "username=&password=", &status, &cookies);
    QVERIFY(body.contains(QStringLiteral("请输入帐号和密码")));
    QVERIFY(cookies.isEmpty());

    // The anchor by platform id: the cookie text the platform stand-in reads.
    body = fetch(QStringLiteral("/login/?appid=1014&ref=x"), "username=400001&password=anchor1234",
                 &status, &cookies);
    QCOMPARE(status, 200);
    QVERIFY(body.contains(QStringLiteral("登录成功")));
    QNetworkCookie rodIv;
    // The reply can set several cookies; only RodIv is checked, and a later RodIv replaces an
    // earlier one.
    for (const QNetworkCookie &c : qAsConst(cookies)) {
        if (c.name() == "RodIv")
            rodIv = c;
    }
    QCOMPARE(QString::fromLatin1(rodIv.name() + '=' + rodIv.value()),
             QLatin1String(devserver::demo::kCookie));
    bool found = false;
    const devserver::PlatformUser user
            = server()->platform()->userOfCookie("RodIv=" + rodIv.value(), &found);
    QVERIFY(found);
    QCOMPARE(user.userId, QLatin1String(devserver::demo::kAnchorUserId));

    const QList<devserver::PlatformSignIn> attempts = server()->loginPages()->signIns();
    // Three attempts: the wrong password, the empty fields and the account sign-in.
    QCOMPARE(attempts.size(), 3);
    QCOMPARE(attempts.at(0).page, QStringLiteral("qq"));
    QCOMPARE(attempts.at(0).clientTime, QStringLiteral("1700000000"));
    QVERIFY(!attempts.at(0).succeeded);
    QCOMPARE(attempts.at(2).page, QStringLiteral("account"));
    QVERIFY(attempts.at(2).succeeded);
    QCOMPARE(attempts.at(2).userId, QLatin1String(devserver::demo::kAnchorUserId));
}

// ---------------------------------------------------------------- cookie watch

void TstPlatformLogin::signInOnLoginPageReportsCookie()
{
    QBrowserWidget *widget = browser();
    QSignalSpy reported(widget, &QBrowserWidget::sigBrowserCookie);
    // Created before the opening, so every cookie of the sign-ins below is logged.
    CookieLog log;

    // A frameless tool window of its own on the program's web profile.
    QVERIFY(widget->isWindow());
    QCOMPARE(widget->windowFlags() & (Qt::FramelessWindowHint | Qt::Tool),
             Qt::FramelessWindowHint | Qt::Tool);
    QCOMPARE(widget->size(), QSize(704, 467));
    auto *view = widget->findChild<QWebEngineView *>(QStringLiteral("webEngineView"));
    QVERIFY(view);
    // The same profile CookieLog listens to, so both see the same cookies.
    QCOMPARE(view->page()->profile(), QLoadAllUrlClass::webProfile());
    QCOMPARE(view->contextMenuPolicy(), Qt::NoContextMenu);
    auto *title = widget->findChild<QLabel *>(QStringLiteral("label_title"));
    QVERIFY(title);
    QCOMPARE(title->text(), QStringLiteral(" 登录机器人"));

    const int before = requestCount(QStringLiteral("/qq/"));
    widget->openLoginPage(0);
    widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(widget));
    QVERIFY(waitForPage(widget, QStringLiteral("/qq/"), before));
    testkit::saveScreenshot(widget, QStringLiteral("qbrowserwidget"));

    // A wrong password: the page says so, nothing is reported, the watch
    // stays on.
    QVERIFY(signIn(widget, devserver::demo::kPlatformLoginName, "wrong-password"));
    QTRY_COMPARE_WITH_TIMEOUT(
            evaluate(widget, QStringLiteral("(document.getElementById('error') || {}).textContent"))
                    .toString(),
            QStringLiteral("帐号或密码错误，请重新输入"), kEngineTimeoutMs);
    testkit::saveScreenshot(widget, QStringLiteral("qbrowserwidget_wrong_password"));
    QCOMPARE(reported.count(), 0);
    // A failed sign-in leaves the watch on with type 0.
    QCOMPARE(widget->loginType(), 0);

    // The right one: the visitor cookie comes first and is passed over, the
    // login cookie is reported as it was set.
    QVERIFY(signIn(widget, devserver::demo::kPlatformLoginName,
                   devserver::demo::kPlatformLoginPassword));
    QTRY_COMPARE_WITH_TIMEOUT(reported.count(), 1, kEngineTimeoutMs);
    QCOMPARE(reported.at(0).at(0).toString(), QLatin1String(devserver::demo::kCookie));
    // The first RodIv report switches the watch off, to -1.
    QCOMPARE(widget->loginType(), -1);
    QVERIFY(log.added.size() >= 2);
    // The second-to-last cookie added is the visitor one, so the reported RodIv was the last
    // cookie set.
    QVERIFY(log.added.at(log.added.size() - 2).startsWith(QLatin1String("RodIvVisit=")));

    // Signing in again in the same opening sets another "RodIv": not
    // reported.
    QTRY_VERIFY_WITH_TIMEOUT(
            evaluate(widget, QStringLiteral("!!document.getElementById('signed-in')")).toBool(),
            kEngineTimeoutMs);
    testkit::saveScreenshot(widget, QStringLiteral("qbrowserwidget_signed_in"));
    // Reloads the page in the same opening to get the form back.
    QVERIFY(evaluate(widget, QStringLiteral("location.assign(location.href); true;")).toBool());
    QVERIFY(QTest::qWaitFor(
            [&] {
                return evaluate(widget, QStringLiteral("!!document.getElementById('username')"))
                        .toBool();
            },
            kEngineTimeoutMs));
    QVERIFY(signIn(widget, devserver::demo::kViewerLoginName,
                   devserver::demo::kViewerLoginPassword));
    // Waits until the store actually holds the viewer's cookie. The count is still 1, because the
    // watch is off.
    QVERIFY(log.waitFor(viewerCookie()));
    QCOMPARE(reported.count(), 1);
}

void TstPlatformLogin::newOpeningReportsAgain()
{
    QBrowserWidget *widget = browser();
    QSignalSpy reported(widget, &QBrowserWidget::sigBrowserCookie);
    widget->show();

    const int before = requestCount(QStringLiteral("/weixin/index.php"));
    widget->openLoginPage(1);
    // A new opening switches the watch back on, with type 1.
    QCOMPARE(widget->loginType(), 1);
    QVERIFY(waitForPage(widget, QStringLiteral("/weixin/index.php"), before));
    // The store was emptied first: the page got no cookie of the sign-in
    // before.
    const devserver::HttpRequest page = server()->http(QStringLiteral("PLATFORM_LOGIN"))
                                                ->requestsTo(QStringLiteral("/weixin/index.php"))
                                                .at(before);
    QVERIFY2(!page.header("cookie").contains("RodIv="), page.header("cookie").constData());

    // Closing only hides: a sign-in finished in the hidden page still counts.
    auto *close = widget->findChild<QPushButton *>(QStringLiteral("pushButton_close"));
    QVERIFY(close);
    // The close button only hides the widget; the page and its watch stay alive.
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(widget->isHidden());
    QCOMPARE(widget->loginType(), 1);

    // The script runs in the hidden page, and the sign-in is reported just as if it were visible.
    QVERIFY(signIn(widget, devserver::demo::kViewerLoginName,
                   devserver::demo::kViewerLoginPassword));
    QTRY_COMPARE_WITH_TIMEOUT(reported.count(), 1, kEngineTimeoutMs);
    QCOMPARE(reported.at(0).at(0).toString(), viewerCookie());
    // The dev server recorded this sign-in on the WeChat page, for the viewer.
    const devserver::PlatformSignIn last = server()->loginPages()->signIns().constLast();
    QCOMPARE(last.page, QStringLiteral("weixin"));
    QCOMPARE(last.userId, QLatin1String(devserver::demo::kViewerUserId));
}

void TstPlatformLogin::cookieWatch_data()
{
    QTest::addColumn<int>("opening"); // type given to openLoginPage; none when below -1
    QTest::addColumn<QStringList>("cookies"); // name=value, added in order
    QTest::addColumn<QStringList>("reports");
    QTest::addColumn<int>("watch"); // login type afterwards

    // -2 skips openLoginPage. The watch starts off, so the RodIv cookie is ignored.
    QTest::newRow("before the first opening")
            << -2 << QStringList {"RodIv=early"} << QStringList() << -1;
    // The name must be exactly "RodIv": other case, a prefix, a suffix or a leading space are all
    // passed over. The value "t=e&f=g" is kept whole, because the split is at the first "=".
    QTest::newRow("other names pass, then RodIv")
            << 2 << QStringList {"rodiv=a",  "RODIV=b",  "RodIv2=c",
                                 "XRodIv=d", " RodIv=e", "RodIv=t=e&f=g"}
            << QStringList {"RodIv=t=e&f=g"} << -1;
    // Cookies with other names leave the watch on, with the opening's type 0.
    QTest::newRow("other names only: watch goes on")
            << 0 << QStringList {"RodIvVisit=1", "sid=2"} << QStringList() << 0;
    // Only the first RodIv of an opening is reported; the watch is off after it.
    QTest::newRow("second RodIv of an opening") << 0 << QStringList {"RodIv=first", "RodIv=second"}
                                                << QStringList {"RodIv=first"} << -1;
    // An empty value is still reported.
    QTest::newRow("empty value") << 1 << QStringList {"RodIv="} << QStringList {"RodIv="} << -1;
    // Percent escapes and spaces are reported as given, not decoded.
    QTest::newRow("value kept raw")
            << 2 << QStringList {"RodIv=%41%20x y"} << QStringList {"RodIv=%41%20x y"} << -1;
    QTest::newRow("UTF-8 value") << 2 << QStringList {QStringLiteral("RodIv=主播")}
                                 << QStringList {QStringLiteral("RodIv=主播")} << -1;
    // Opening with -1 loads a page but never starts the watch.
    QTest::newRow("type below 0: no watch") << -1 << QStringList {"RodIv=z"} << QStringList() << -1;
}

// The watch itself, cookie by cookie as the store delivers them (the real
// store is exercised by the sign-ins above).
void TstPlatformLogin::cookieWatch()
{
    QFETCH(int, opening);
    QFETCH(QStringList, cookies);
    QFETCH(QStringList, reports);
    QFETCH(int, watch);

    QBrowserWidget widget; // a window of its own: the watch starts off
    QCOMPARE(widget.loginType(), -1);
    QSignalSpy reported(&widget, &QBrowserWidget::sigBrowserCookie);
    // Values below -1 mean no opening at all.
    if (opening >= -1)
        widget.openLoginPage(opening);
    for (const QString &text : qAsConst(cookies)) {
        const int eq = text.indexOf(QLatin1Char('='));
        // Calls the slot directly, as the store would, one cookie at a time in order.
        widget.SlotCookieAdded(QNetworkCookie(text.left(eq).toUtf8(), text.mid(eq + 1).toUtf8()));
    }

    QStringList got;
    for (const QList<QVariant> &args : qAsConst(reported))
        got << args.at(0).toString();
    QCOMPARE(got, reports);
    QCOMPARE(widget.loginType(), watch);
}

void TstPlatformLogin::browserDragsByTitleBand_data()
{
    QTest::addColumn<int>("pressY");
    QTest::addColumn<bool>("drags");
    // A press at y 29 drags and one at y 30 does not, so the band ends between those rows.
    QTest::newRow("title band") << 29 << true;
    QTest::newRow("below it") << 30 << false;
}

void TstPlatformLogin::browserDragsByTitleBand()
{
    QFETCH(int, pressY);
    QFETCH(bool, drags);

    QBrowserWidget widget;
    widget.move(100, 100);
    const QPoint start = widget.pos();
    const QPoint press(200, pressY);
    // Builds each event with its local position mapped from the global one. A move reports no
    // button of its own but passes on the buttons held.
    const auto send = [&](QEvent::Type type, const QPoint &global, Qt::MouseButtons buttons) {
        QMouseEvent event(type, widget.mapFromGlobal(global), global,
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(&widget, &event);
    };
    const QPoint pressGlobal = widget.mapToGlobal(press);
    send(QEvent::MouseButtonPress, pressGlobal, Qt::LeftButton);
    send(QEvent::MouseMove, pressGlobal + QPoint(40, 25), Qt::LeftButton);
    // A drag keeps the press point under the cursor: the new position is the cursor minus the
    // press offset. With pressGlobal at start plus (200, 29), a move of (40, 25) gives start plus
    // (40, 25).
    QCOMPARE(widget.pos(), drags ? pressGlobal + QPoint(40, 25) - press : start);

    // The release ends the drag.
    const QPoint afterDrag = widget.pos();
    send(QEvent::MouseButtonRelease, pressGlobal + QPoint(40, 25), Qt::NoButton);
    // After the release, a move with no button held leaves the window where it is.
    send(QEvent::MouseMove, pressGlobal + QPoint(90, 90), Qt::NoButton);
    QCOMPARE(widget.pos(), afterDrag);
}

TESSIVA_GUI_TEST_MAIN(TstPlatformLogin)

#include "tst_platformlogin.moc"
