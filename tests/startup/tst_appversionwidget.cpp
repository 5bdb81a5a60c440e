/*
 * These tests cover the window that checks whether the build's version is listed as released,
 * against an HTTP server run in this process. initTestCase starts the server on free ports,
 * publishes it through the environment and routes opening of http URLs to openUrl, so the download
 * button's page is recorded and no browser opens. init restores the version list to the build's
 * own version before each test. Each test builds a QAppVersionWidget, which starts in Checking,
 * and drives its timer slot by hand through waitDecided until it leaves that mode. versionRequests
 * counts the requests the server has seen, so tests check exactly how many checks each window
 * made.
 */
#include "devserver.h"
#include "guikit.h"
#include "makerservice.h"
#include "qappversionwidget.h"
#include "qloginwidget.h"
#include "qtinisetclass.h"
#include "settings.h"
#include "startupkit.h"
#include "testkit.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {
using Mode = QAppVersionWidget::Mode;

// Because init lists this version, a window built with no other setup finds the program current.
const QString kVersion = QStringLiteral(TESSIVA_VERSION);
// These texts are compared exactly with what the window's label and button show.
const QString kChecking = QStringLiteral("正在检测是否有新版本……");
const QString kUpdateNotice = QStringLiteral("有新版本更新，请至官网进行下载最新版本！！");
const QString kNetworkError = QStringLiteral("网络连接失败，无法检测新版本，请检查网络后重试！");
const QString kDownload = QStringLiteral("下载新版本");
const QString kRetry = QStringLiteral("重新检测");

// The version request's path on the MAKER_WEB server; it is used both to override the next replies
// and to count requests.
QString versionPath()
{
    return QLatin1String(devserver::MakerService::kRobotPath) + QStringLiteral("login/version");
}
} // namespace

// The version window against the maker's stand-in, run in this process on
// loopback. The program's own version is the build's (TESSIVA_VERSION).
class TstAppVersionWidget : public QObject
{
    Q_OBJECT
public slots:
    // Stands for the desktop's browser.
    void openUrl(const QUrl &url) { m_opened << url; }

private slots:
    void initTestCase();
    void init();
    void versionTokens_data();
    void versionTokens();
    void check_data();
    void check();
    void retryAfterNetworkError();
    void downloadButtonOpensThePage();
    void closeQuits_data();
    void closeQuits();
    void dragging_data();
    void dragging();

private:
    // Polls until the window has decided.
    bool waitDecided(QAppVersionWidget &w);
    // The label and buttons are looked up by object name, so renaming them in the window's form
    // breaks these helpers.
    QLabel *tip(QAppVersionWidget &w) { return w.findChild<QLabel *>("label_tip"); }
    QPushButton *urlButton(QAppVersionWidget &w)
    {
        return w.findChild<QPushButton *>("pushButton_url");
    }
    // A running total for the whole run, since the server lives across all tests; tests compare
    // the count before and after.
    int versionRequests() const
    {
        return m_server.http(QStringLiteral("MAKER_WEB"))->requestsTo(versionPath()).size();
    }

    testkit::TestConfig m_config;
    devserver::DevServer m_server;
    // The URLs the desktop handler was asked to open; init clears it before each test.
    QList<QUrl> m_opened;
};

void TstAppVersionWidget::initTestCase()
{
    QVERIFY(m_config.isValid());
    QString error;
    // Free ports avoid clashing with anything already listening. On failure, error holds the
    // reason and is printed.
    QVERIFY2(m_server.start(devserver::DevServer::Ports::Ephemeral, &error), qPrintable(error));
    // This runs once, before any window is created; every window's version request then goes to
    // this server, as versionRequests confirms.
    m_server.applyToEnvironment();
    const QString program = m_config.path(QStringLiteral("program"));
    QVERIFY(QDir().mkpath(program));
    QtIniSetClass::setProgramFolder(program);
    // QDesktopServices::openUrl for any http URL now calls this object's openUrl slot instead of
    // the desktop's handler.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openUrl");
}

void TstAppVersionWidget::init()
{
    // check, downloadButtonOpensThePage, closeQuits and dragging change the list, so each test
    // starts again from the build's own version.
    m_server.maker()->setVersions({kVersion});
    m_opened.clear();
}

bool TstAppVersionWidget::waitDecided(QAppVersionWidget &w)
{
    // Each poll step calls SlotTimerEvent directly instead of waiting for the window's timer,
    // until the mode is no longer Checking. pollUntil's result is returned unchanged.
    return testkit::pollUntil([&w] { w.SlotTimerEvent(); },
                              [&w] { return w.mode() != Mode::Checking; });
}

void TstAppVersionWidget::versionTokens_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("released");
    QTest::addColumn<bool>("listed");

    QTest::newRow("alone") << "2.0.1.0"
                           << "2.0.1.0" << true;
    QTest::newRow("among others") << "2.0.1.0"
                                  << "1.9.0.0,2.0.1.0,2.1.0.0" << true;
    QTest::newRow("blanks and line breaks") << "2.0.1.0"
                                            << " 1.9.0.0 ,\t2.0.1.0\n"
                                            << true;
    QTest::newRow("inside a longer version") << "2.0.1.0"
                                             << "12.0.1.0" << false;
    QTest::newRow("prefix of a longer version") << "2.0.1.0"
                                                << "2.0.1.01,2.0.1.0b,2.0.1.0.1" << false;
    QTest::newRow("semicolons") << "2.0.1.0"
                                << "1.9.0.0;2.0.1.0;2.1.0.0" << true;
    QTest::newRow("bars") << "2.0.1.0"
                          << "1.9.0.0|2.0.1.0" << true;
    QTest::newRow("JSON array text") << "2.0.1.0"
                                     << R"(["1.9.0.0", "2.0.1.0"])" << true;
    QTest::newRow("JSON array text, prefix only") << "2.0.1.0"
                                                  << R"(["2.0.1.01","12.0.1.0"])" << false;
    QTest::newRow("dash splits a suffix off") << "2.0.1.0"
                                              << "2.0.1.0-beta" << true;
    QTest::newRow("letters belong to the version") << "2.0.1.0"
                                                   << "v2.0.1.0;2.0.1.0rc" << false;
    QTest::newRow("letter case counts") << "v2.0"
                                        << "V2.0" << false;
    QTest::newRow("empty list") << "2.0.1.0"
                                << "" << false;
    QTest::newRow("unknown own version passes") << ""
                                                << "2.0.1.0" << true;
}

void TstAppVersionWidget::versionTokens()
{
    QFETCH(QString, version);
    QFETCH(QString, released);
    QFETCH(bool, listed);
    QCOMPARE(QAppVersionWidget::isVersionListed(version, released), listed);
}

void TstAppVersionWidget::check_data()
{
    QTest::addColumn<QStringList>("versions");
    QTest::addColumn<int>("errorStatus"); // 0: the stand-in answers
    QTest::addColumn<QByteArray>("body"); // replaces the stand-in's answer when set
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("shot"); // screenshot name, "" for none

    const int ok = 0;
    const QByteArray own;
    // own is a null array, so no reply override is set and the server answers from its version
    // list.
    QTest::newRow("listed") << QStringList {kVersion} << ok << own << int(Mode::Current) << "";
    QTest::newRow("listed among others with blanks")
            << QStringList {"0.9.0.0", " " + kVersion + " "} << ok << own << int(Mode::Current)
            << "";
    // Here the list arrives as a JSON array written as text inside the "on" string field.
    QTest::newRow("listed in a JSON array text")
            << QStringList() << ok
            << QByteArray(R"({"code":"1","on":"[\"0.9.0.0\",\")" + kVersion.toLatin1() + R"(\"]"})")
            << int(Mode::Current) << "";
    QTest::newRow("not listed") << QStringList {"9.9.9.9"} << ok << own << int(Mode::UpdateNeeded)
                                << "version_update";
    QTest::newRow("a longer version containing ours")
            << QStringList {"1" + kVersion, kVersion + "1"} << ok << own << int(Mode::UpdateNeeded)
            << "";
    QTest::newRow("no versions") << QStringList() << ok << own << int(Mode::UpdateNeeded) << "";
    // A readable reply without a list counts as needing an update. Only HTTP errors and replies
    // that are not a JSON object lead to NetworkError.
    QTest::newRow("reply without a list")
            << QStringList {kVersion} << ok << QByteArray(R"({"code":"0","msg":"维护中"})")
            << int(Mode::UpdateNeeded) << "";
    QTest::newRow("network error") << QStringList {kVersion} << 502 << own
                                   << int(Mode::NetworkError) << "version_network_error";
    QTest::newRow("reply that is not JSON")
            << QStringList {kVersion} << ok << QByteArray("<html>proxy login</html>")
            << int(Mode::NetworkError) << "";
    QTest::newRow("JSON that is not an object")
            << QStringList {kVersion} << ok << QByteArray(R"(["1.0.0.1"])")
            << int(Mode::NetworkError) << "";
}

void TstAppVersionWidget::check()
{
    QFETCH(QStringList, versions);
    QFETCH(int, errorStatus);
    QFETCH(QByteArray, body);
    QFETCH(int, mode);
    QFETCH(QString, shot);

    m_server.maker()->setVersions(versions);
    devserver::HttpServer *web = m_server.http(QStringLiteral("MAKER_WEB"));
    // The override applies to the next request to the path only. An error status takes precedence
    // over a replacement body.
    if (errorStatus)
        web->overrideNext(versionPath(), devserver::HttpResponse::error(errorStatus));
    else if (!body.isNull())
        web->overrideNext(versionPath(), devserver::HttpResponse::text(body));

    // The count is taken before the window exists, so the difference covers every request it
    // makes.
    const int before = versionRequests();
    QAppVersionWidget w;
    w.show();
    QCOMPARE(w.mode(), Mode::Checking);
    QCOMPARE(tip(w)->text(), kChecking);
    QVERIFY(!urlButton(w)->isEnabled());
    QCOMPARE(w.size(), QSize(400, 233));
    QVERIFY(w.windowFlags().testFlag(Qt::FramelessWindowHint));
    if (!shot.isEmpty())
        testkit::saveScreenshot(&w, QStringLiteral("version_checking"));

    QVERIFY(waitDecided(w));
    QCOMPARE(int(w.mode()), mode);
    // Each check sends exactly one request.
    QCOMPARE(versionRequests(), before + 1);
    switch (Mode(mode)) {
    case Mode::Current:
        // A current version hides this window and opens the login window it owns.
        QVERIFY(!w.isVisible());
        QVERIFY(w.loginWidget());
        QVERIFY(w.loginWidget()->isVisible());
        break;
    case Mode::UpdateNeeded:
        QVERIFY(w.isVisible());
        QVERIFY(!w.loginWidget());
        QCOMPARE(tip(w)->text(), kUpdateNotice);
        QCOMPARE(urlButton(w)->text(), kDownload);
        QVERIFY(urlButton(w)->isEnabled());
        break;
    case Mode::NetworkError:
        QVERIFY(w.isVisible());
        QVERIFY(!w.loginWidget());
        QCOMPARE(tip(w)->text(), kNetworkError);
        QCOMPARE(urlButton(w)->text(), kRetry);
        QVERIFY(urlButton(w)->isEnabled());
        break;
    case Mode::Checking:
        break;
    }
    // The poll has ended; later ticks change nothing.
    w.SlotTimerEvent();
    QCOMPARE(int(w.mode()), mode);
    QCOMPARE(versionRequests(), before + 1);
    if (!shot.isEmpty())
        testkit::saveScreenshot(&w, shot);
}

void TstAppVersionWidget::retryAfterNetworkError()
{
    // The count 2 makes the first two requests fail. The third gets the server's normal answer,
    // which lists the build's version since init.
    m_server.http(QStringLiteral("MAKER_WEB"))
            ->overrideNext(versionPath(), devserver::HttpResponse::error(500), 2);
    const int before = versionRequests();
    QAppVersionWidget w;
    w.show();
    QVERIFY(waitDecided(w));
    QCOMPARE(w.mode(), Mode::NetworkError);

    // Still no answer: the error again, and again a way to retry.
    QTest::mouseClick(urlButton(w), Qt::LeftButton);
    QCOMPARE(w.mode(), Mode::Checking);
    QCOMPARE(tip(w)->text(), kChecking);
    QVERIFY(!urlButton(w)->isEnabled());
    QCOMPARE(urlButton(w)->text(), kDownload);
    QVERIFY(waitDecided(w));
    QCOMPARE(w.mode(), Mode::NetworkError);

    // The server is back: the version is listed and the login opens.
    QTest::mouseClick(urlButton(w), Qt::LeftButton);
    QVERIFY(waitDecided(w));
    QCOMPARE(w.mode(), Mode::Current);
    QVERIFY(!w.isVisible());
    QVERIFY(w.loginWidget() && w.loginWidget()->isVisible());
    // One initial check plus two retries. The empty m_opened list shows the retry button never
    // opened a page.
    QCOMPARE(versionRequests(), before + 3);
    QVERIFY(m_opened.isEmpty());
}

void TstAppVersionWidget::downloadButtonOpensThePage()
{
    m_server.maker()->setVersions({QStringLiteral("9.9.9.9")});
    QAppVersionWidget w;
    w.show();
    QVERIFY(waitDecided(w));
    QCOMPARE(w.mode(), Mode::UpdateNeeded);
    const int requests = versionRequests();

    // In UpdateNeeded mode the button opens the download page through QDesktopServices, which
    // lands in openUrl. It sends no new request and leaves the window as it was.
    QTest::mouseClick(urlButton(w), Qt::LeftButton);
    QCOMPARE(m_opened, QList<QUrl> {QUrl(tessiva::Settings::downloadPage())});
    QVERIFY(w.isVisible());
    QCOMPARE(w.mode(), Mode::UpdateNeeded);
    QCOMPARE(tip(w)->text(), kUpdateNotice);
    QCOMPARE(versionRequests(), requests);
}

void TstAppVersionWidget::closeQuits_data()
{
    QTest::addColumn<QStringList>("versions");
    QTest::newRow("while checking") << QStringList {kVersion};
    QTest::newRow("after the update notice") << QStringList {QStringLiteral("9.9.9.9")};
}

void TstAppVersionWidget::closeQuits()
{
    QFETCH(QStringList, versions);
    m_server.maker()->setVersions(versions);
    QAppVersionWidget w;
    w.show();
    // For the own-version row, close is clicked without waiting for a decision, so the window is
    // still checking.
    if (versions.first() != kVersion) {
        QVERIFY(waitDecided(w));
        QCOMPARE(w.mode(), Mode::UpdateNeeded);
    }
    auto *close = w.findChild<QPushButton *>("pushButton_close");
    QVERIFY(close);
    // The click runs as the event loop's first event. 0 means closing quit the application; the
    // guard would end the loop with 1 instead.
    QCOMPARE(startupkit::runUntilQuit([close] { QTest::mouseClick(close, Qt::LeftButton); }), 0);
}

void TstAppVersionWidget::dragging_data()
{
    QTest::addColumn<int>("pressY");
    QTest::addColumn<bool>("moves");
    // The rows set the drag limit at y = 120: presses above it move the window, and presses at or
    // below it do not.
    QTest::newRow("on the title band") << 10 << true;
    QTest::newRow("just above the limit") << 119 << true;
    QTest::newRow("at the limit") << 120 << false;
    QTest::newRow("lower down") << 200 << false;
}

void TstAppVersionWidget::dragging()
{
    QFETCH(int, pressY);
    QFETCH(bool, moves);
    m_server.maker()->setVersions({QStringLiteral("9.9.9.9")});
    QAppVersionWidget w;
    w.move(100, 100);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QPoint start = w.pos();

    // Events straight to the window, as if pressed on a part without a
    // handler of its own.
    const QPoint press(150, pressY);
    // Events go straight to the window through sendEvent, bypassing child widgets.
    QMouseEvent down(QEvent::MouseButtonPress, press, w.mapToGlobal(press), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &down);
    // The mouse moves 40 right and 25 down in global coordinates, so a drag must move the window
    // by exactly that offset.
    const QPoint to = w.mapToGlobal(press) + QPoint(40, 25);
    QMouseEvent move(QEvent::MouseMove, w.mapFromGlobal(to), to, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&w, &move);
    QMouseEvent up(QEvent::MouseButtonRelease, w.mapFromGlobal(to), to, Qt::LeftButton,
                   Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &up);

    QCOMPARE(w.pos(), moves ? start + QPoint(40, 25) : start);

    // After the release the window no longer follows the mouse.
    const QPoint later = to + QPoint(30, 30);
    // A move with no button held after the release must leave the window where it is.
    QMouseEvent after(QEvent::MouseMove, w.mapFromGlobal(later), later, Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    const QPoint settled = w.pos();
    QApplication::sendEvent(&w, &after);
    QCOMPARE(w.pos(), settled);
}

TESSIVA_GUI_TEST_MAIN(TstAppVersionWidget)
#include "tst_appversionwidget.moc"
