// The web-view holders (contact, idiom game, history, real time) and the
// auxiliary-tools page with the CPU plug-in double, against the devserver's
// instructions page and extension download.
#include "devserver.h"
#include "guikit.h"
#include "helppage.h"
#include "process.h"
#include "qcontactuswidget.h"
#include "qcyjlwidget.h"
#include "qhistroydatawidget.h"
#include "qmiddledataclass.h"
#include "qrealtimewidget.h"
#include "qrodivodassistantwidget.h"
#include "settings.h"
#include "testkit.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include <memory>

namespace {

// Bound for every web-engine wait in this file: page loads, script runs and the QTRY comparisons.
const int kEngineTimeoutMs = 30000;
// mark treats this URL as "nothing requested", so a cleared view and a view that was never asked
// to load both read as the empty string.
const QString kBlank = QStringLiteral("about:blank");

QWebEngineView *viewOf(QWidget *w)
{
    // Finds the view by object name. A missing child gives null, and the callers dereference it
    // without a check, so every holder tested here must have a child named "webEngineView".
    return w->findChild<QWebEngineView *>(QStringLiteral("webEngineView"));
}

// The file and query of what the view was last asked to show; "" for none.
QString mark(QWidget *w)
{
    // requestedUrl reflects what the page was asked to load even before loading ends, so checks
    // made right after a load call need no wait.
    const QUrl url = viewOf(w)->page()->requestedUrl();
    if (url.isEmpty() || url.toString() == kBlank)
        return QString();
    // For example, ".../live_control/history.html?roomid=8888" gives "history.html?roomid=8888",
    // and a URL with no query gives just its file name.
    return url.fileName() + (url.hasQuery() ? QLatin1Char('?') + url.query() : QString());
}

void clearMark(QWidget *w)
{
    // Resetting to blank lets a later check tell whether a new load call requested anything: if
    // the call loads nothing, mark stays empty instead of showing the earlier page.
    viewOf(w)->setUrl(QUrl(kBlank));
}

// Runs a script in the view's page and gives its result as text.
QString evaluateText(QWebEngineView *view, const QString &script)
{
    return testkit::runScript(view, script, kEngineTimeoutMs).toString();
}

void setAnchorRoom(const QString &roomId)
{
    // Writes to the shared QMiddleDataClass instance, so the room outlives the test that set it;
    // historyOnEveryEntry puts back an empty room when it ends.
    QMiddleDataClass::getInstance()->setAnchorInfoFromJson(
            QJsonObject {{QStringLiteral("roomId"), roomId}});
}

} // namespace

// Catches what the page hands to the system's default handler.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Every URL passed to open, in call order; extensionDownload expects exactly one.
    QList<QUrl> urls;
public slots:
    // Reached by name: the string "open" given to QDesktopServices::setUrlHandler must match this
    // slot and its const QUrl & parameter.
    void open(const QUrl &url) { urls << url; }
};

class TstToolPages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void loadOncePages();
    void historyOnEveryEntry();
    void realTimeReloadsOnlyItself();
    void pluginStartAndStop();
    void pluginMissing();
    void extensionDownload();
    void instructionsPage();

private:
    QLabel *running(QRodIvodAssistantWidget &w)
    {
        return w.findChild<QLabel *>(QStringLiteral("label_4"));
    }
    QPushButton *toggle(QRodIvodAssistantWidget &w)
    {
        return w.findChild<QPushButton *>(QStringLiteral("pushButton_plugin"));
    }
    // Text, style property and visibility of the running mark.
    void checkState(QRodIvodAssistantWidget &w, bool runs);

    QTemporaryDir m_home;
    std::unique_ptr<testkit::TestConfig> m_config;
    std::unique_ptr<devserver::DevServer> m_server;
    std::unique_ptr<testkit::RecordingPrompter> m_prompter;
    QString m_companions; // a folder with a space in its name
    QString m_record;
};

void TstToolPages::initTestCase()
{
    // Moves the home folder to a temporary one before any config is read, and keeps it for the
    // whole run.
    QVERIFY(m_home.isValid() && testkit::useTemporaryHome(m_home.path()));
    m_config = std::make_unique<testkit::TestConfig>();
    QVERIFY(m_config->isValid());

    // Our own local pages, as the run script installs them.
    const QString pages = m_config->path(QStringLiteral("live_control"));
    QVERIFY(QDir().mkpath(pages));
    // The four pages the holders request. loadOncePages compares the contact view's local file
    // with this folder, so the copies must land under live_control.
    for (const char *file : {"contact.html", "chengyu.html", "history.html", "current.html"})
        QVERIFY(QFile::copy(QStringLiteral(TESSIVA_PAGES_DIR "/") + QLatin1String(file),
                            pages + QLatin1Char('/') + QLatin1String(file)));

    m_server = std::make_unique<devserver::DevServer>();
    QString error;
    // An ephemeral port keeps parallel runs apart. applyToEnvironment is what makes the settings
    // read by the code under test point at this server, which instructionsPage and
    // extensionDownload check.
    QVERIFY2(m_server->start(devserver::DevServer::Ports::Ephemeral, &error), qPrintable(error));
    m_server->applyToEnvironment();

    m_companions = m_config->path(QStringLiteral("plug in folder"));
    QVERIFY(QDir().mkpath(m_companions));
    // The plug-in's folder comes from this override; pluginStartAndStop checks that pluginPath
    // lies inside it.
    m_config->setOverride(QStringLiteral("COMPANION_DIR"), m_companions);
    m_record = m_config->path(QStringLiteral("plugin-starts.txt"));
    // The plug-in double writes one line to this file for each start, and the first tab-separated
    // field of that line is its pid.
    qputenv("TESSIVA_PIPWICK_RECORD", m_record.toUtf8());
}

void TstToolPages::init()
{
    // A new prompter for each test, so box counts start at zero.
    m_prompter = std::make_unique<testkit::RecordingPrompter>();
    // Start counts begin at zero, and pluginMissing can check that no record file exists.
    QFile::remove(m_record);
}

void TstToolPages::cleanup()
{
    m_prompter.reset();
    // Ends any plug-in a failed test left running, and deletes the installed double, so
    // pluginMissing starts with no program on disk.
    tessiva::process::stopByName(QRodIvodAssistantWidget::pluginName());
    QFile::remove(QRodIvodAssistantWidget::pluginPath());
}

void TstToolPages::cleanupTestCase()
{
    qunsetenv("TESSIVA_PIPWICK_RECORD");
}

void TstToolPages::loadOncePages()
{
    QContactUsWidget contact;
    QCyjlWidget idioms;
    // Before any load call, a newly built holder has requested nothing.
    QCOMPARE(mark(&contact), QString());
    QCOMPARE(mark(&idioms), QString());

    contact.loadContactPage();
    idioms.loadCyjlPage();
    QCOMPARE(mark(&contact), QStringLiteral("contact.html"));
    QCOMPARE(mark(&idioms), QStringLiteral("chengyu.html"));
    // The mark checks above hold at once. This wait checks that the load also completes, from the
    // copied local file.
    QTRY_COMPARE_WITH_TIMEOUT(viewOf(&contact)->url().toLocalFile(),
                              m_config->path(QStringLiteral("live_control/contact.html")),
                              kEngineTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(viewOf(&idioms)->url().fileName(), QStringLiteral("chengyu.html"),
                              kEngineTimeoutMs);

    // Away and back: nothing loads again.
    clearMark(&contact);
    clearMark(&idioms);
    contact.loadContactPage();
    idioms.loadCyjlPage();
    // A second load call after clearing requests nothing, so both holders load their page only
    // once.
    QCOMPARE(mark(&contact), QString());
    QCOMPARE(mark(&idioms), QString());
}

void TstToolPages::historyOnEveryEntry()
{
    QHistroyDataWidget history;
    history.resize(700, 480);
    history.show();

    // No anchor record yet: the view keeps what it shows.
    setAnchorRoom(QString());
    history.loadHistoryPage();
    // With no room the load call does nothing, and the view keeps its current page.
    QCOMPARE(mark(&history), QString());

    setAnchorRoom(QStringLiteral("100001"));
    history.loadHistoryPage();
    // The room id becomes the roomid query: room "100001" gives "history.html?roomid=100001".
    QCOMPARE(mark(&history), QStringLiteral("history.html?roomid=100001"));
    clearMark(&history);
    setAnchorRoom(QStringLiteral("8888"));
    // The spy must exist before the load call, or the finish of this load could be missed.
    QSignalSpy loaded(viewOf(&history), &QWebEngineView::loadFinished);
    history.loadHistoryPage();
    // Unlike contact and idioms, history loads again on every call that has a room, even after an
    // earlier load.
    QCOMPARE(mark(&history), QStringLiteral("history.html?roomid=8888"));

    // Our page shows the room it was given.
    QVERIFY(loaded.wait(kEngineTimeoutMs));
    // Retried because the page's script may fill the element only after loadFinished.
    QTRY_COMPARE_WITH_TIMEOUT(
            evaluateText(viewOf(&history),
                         QStringLiteral("document.getElementById('room').textContent")),
            QStringLiteral("8888"), kEngineTimeoutMs);
    testkit::saveScreenshot(&history, QStringLiteral("history_page"));
    // Leaves the shared instance with no room for tests that run later.
    setAnchorRoom(QString());
}

void TstToolPages::realTimeReloadsOnlyItself()
{
    QContactUsWidget contact;
    QCyjlWidget idioms;
    QRealTimeWidget realTime;
    // The real-time holder requests its page when it is built, with no load call.
    QCOMPARE(mark(&realTime), QStringLiteral("current.html"));

    contact.loadContactPage();
    idioms.loadCyjlPage();
    clearMark(&realTime);
    clearMark(&contact);
    clearMark(&idioms);
    // After refreshing, only the real-time view has a new mark; the other holders stay cleared.
    realTime.refreshRealTime();
    QCOMPARE(mark(&realTime), QStringLiteral("current.html"));
    QCOMPARE(mark(&contact), QString());
    QCOMPARE(mark(&idioms), QString());
}

void TstToolPages::checkState(QRodIvodAssistantWidget &w, bool runs)
{
    // The button shows the next action, "停止" while running and "启动" while stopped, and its "style"
    // property flips the same way.
    QCOMPARE(toggle(w)->text(), runs ? QStringLiteral("停止") : QStringLiteral("启动"));
    QCOMPARE(toggle(w)->property("style").toString(),
             runs ? QStringLiteral("off") : QStringLiteral("on"));
    // isVisibleTo(&w) gives the same answer whether or not w is shown; pluginMissing never shows
    // its widget.
    QCOMPARE(running(w)->isVisibleTo(&w), runs);
    // The label text never changes; only its visibility follows the state.
    QCOMPARE(running(w)->text(), QStringLiteral("运行中..."));
    QCOMPARE(w.isStopped(), !runs);
}

void TstToolPages::pluginStartAndStop()
{
    // The double under this run's own plug-in name.
    const QString name = QRodIvodAssistantWidget::pluginName();
    QVERIFY(name.startsWith(QLatin1String("plugin_kv-")));
    QVERIFY(testkit::installProgram(QStringLiteral(PLUGIN_DOUBLE), m_companions + "/" + name));
    QCOMPARE(QRodIvodAssistantWidget::pluginPath(), m_companions + "/" + name);
    QRodIvodAssistantWidget w;
    w.resize(1132, 499);
    w.show();
    checkState(w, false);

    // Start: one plug-in, a child of the page, from a folder with a space.
    QTest::mouseClick(toggle(w), Qt::LeftButton);
    checkState(w, true);
    const QStringList starts = testkit::waitForLines(m_record, 1);
    QCOMPARE(starts.size(), 1);
    // The pid the double wrote for its first start, from the first tab-separated field.
    const qint64 pid = starts.first().section('\t', 0, 0).toLongLong();
    // Exactly one process has the plug-in's name, and it is the one that wrote the record.
    QCOMPARE(tessiva::process::findByName(name), QList<qint64> {pid});
    // A successful start shows no box.
    QCOMPARE(m_prompter->boxes.size(), 0);
    testkit::saveScreenshot(&w, QStringLiteral("tools_page_running"));

    // Stop: the plug-in ends.
    QTest::mouseClick(toggle(w), Qt::LeftButton);
    checkState(w, false);
    // Checked with no wait, so by the time the stop click returns, the process has ended.
    QVERIFY(!tessiva::process::isRunning(pid));
    QVERIFY(tessiva::process::findByName(name).isEmpty());

    // And again.
    QTest::mouseClick(toggle(w), Qt::LeftButton);
    checkState(w, true);
    // The second start adds a second line to the same record.
    QCOMPARE(testkit::waitForLines(m_record, 2).size(), 2);
    QCOMPARE(tessiva::process::findByName(name).size(), 1);
    QTest::mouseClick(toggle(w), Qt::LeftButton);
    checkState(w, false);
    QVERIFY(tessiva::process::findByName(name).isEmpty());
    // Two lines in total: the stop clicks start nothing.
    QCOMPARE(testkit::readFile(m_record).count('\n'), 2);
}

void TstToolPages::pluginMissing()
{
    QRodIvodAssistantWidget w;
    // The widget is never shown, and cleanup has deleted the program, so the click finds no
    // plug-in.
    QTest::mouseClick(toggle(w), Qt::LeftButton);
    checkState(w, false);
    QCOMPARE(m_prompter->boxes.size(), 1);
    QCOMPARE(m_prompter->boxes.first().kind, QStringLiteral("information"));
    QCOMPARE(m_prompter->boxes.first().title, QStringLiteral("提醒"));
    QCOMPARE(m_prompter->boxes.first().text, QStringLiteral("未找到CPU优化插件程序！"));
    // No record file means nothing was started.
    QVERIFY(!QFile::exists(m_record));

    // Once the file is there, the next click starts it.
    QVERIFY(testkit::installProgram(QStringLiteral(PLUGIN_DOUBLE),
                                    QRodIvodAssistantWidget::pluginPath()));
    QTest::mouseClick(toggle(w), Qt::LeftButton);
    checkState(w, true);
    QCOMPARE(testkit::waitForLines(m_record, 1).size(), 1);
    // Still one box: the successful start added none.
    QCOMPARE(m_prompter->boxes.size(), 1);
}

void TstToolPages::extensionDownload()
{
    UrlCatcher catcher;
    // Sends http URLs to the catcher instead of the system browser. The handler is removed right
    // after the click, before any check can fail, so it never carries over to a later test.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
    QRodIvodAssistantWidget w;
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("pushButton_url")), Qt::LeftButton);
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));

    const QUrl expected(m_server->origin(QStringLiteral("MAKER_WEB"))
                        + QLatin1String(devserver::kExtensionPath));
    // One URL only: the MAKER_WEB origin followed by the extension path, the same as the settings
    // value.
    QCOMPARE(catcher.urls, QList<QUrl> {expected});
    QCOMPARE(QUrl(tessiva::Settings::extensionUrl()), expected);

    // The stand-in serves a small file there.
    QNetworkAccessManager network;
    // The reply is owned here and deleted when the test ends.
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(expected)));
    QSignalSpy done(reply.get(), &QNetworkReply::finished);
    QVERIFY(done.wait(10000));
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(reply->readAll(), devserver::extensionFile());
    // Makes sure the content check above did not just match two empty files.
    QVERIFY(!devserver::extensionFile().isEmpty());
}

void TstToolPages::instructionsPage()
{
    QRodIvodAssistantWidget w;
    w.resize(1132, 499);
    QWebEngineView *view = viewOf(&w);
    // Set before show, because showing the widget is what starts the help page load.
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    w.show();
    QVERIFY(loaded.wait(kEngineTimeoutMs));
    // loadFinished's argument is true only for a successful load.
    QVERIFY(loaded.first().first().toBool());
    QCOMPARE(view->url(), QUrl(tessiva::Settings::helpPage()));
    QCOMPARE(view->url().path(), QLatin1String(devserver::kHelpPagePath));
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("使用说明"), kEngineTimeoutMs);
    QTest::qWait(300); // let the page paint for the picture
    testkit::saveScreenshot(&w, QStringLiteral("tools_page"));
}

TESSIVA_GUI_TEST_MAIN(TstToolPages)
#include "tst_toolpages.moc"
