// The page loader and the web bridge against the real web engine: a local
// test page connects through the channel object "context", announces itself
// with the ready text and echoes every text the program sends it.
#include "guikit.h"
#include "qloadallurlclass.h"
#include "testkit.h"
#include "tinteractobj.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QNetworkCookie>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// The text the page sends first; the bridge handler in BridgePage sets ready once it arrives, and
// readyTextReachesProgram expects it to be the only text before any test sends anything.
const char kReadyText[] = "1234567890";
// Every wait on the engine is bounded by this: page readiness, script results, echoed messages and
// cookie store signals.
const int kEngineTimeoutMs = 30000;
// initTestCase sets this as the HELP_PAGE override, and the getUrl row for page 6 expects exactly
// this text back, so both uses must stay the same constant.
const char kHelpPage[] = "http://127.0.0.1:18999/rodivod/public/index.php/robot/login/shuoming";

// A page widget wired the way the program's pages do it: prepared view,
// channel, bridge registered as "context", the bridge's signal connected.
struct BridgePage
{
    // The channel is attached to the page before any URL is loaded, because callers load a page
    // only after construction. The object is registered as "context" because that is the name the
    // test page connects through.
    BridgePage()
    {
        widget.resize(600, 540);
        // Zero margins let the view fill the 600×540 widget, so the screenshot shows only the
        // page.
        auto *layout = new QVBoxLayout(&widget);
        layout->setContentsMargins(0, 0, 0, 0);
        view = new QWebEngineView(&widget);
        layout->addWidget(view);

        // This is the same preparation the program gives its views. As
        // initWebViewClearsSharedProfile shows, it also clears the shared profile, so building any
        // BridgePage wipes the cookies that all views share.
        QLoadAllUrlClass::getInstance()->initWebView(view);
        auto *channel = new QWebChannel(&widget);
        bridge = new TInteractObj(&widget);
        channel->registerObject(QStringLiteral("context"), bridge);
        view->page()->setWebChannel(channel);
        // Every text is appended to received in arrival order. ready latches: once the ready text
        // has come, later texts never reset it. The widget is the context, so the connection ends
        // when the widget is destroyed.
        QObject::connect(bridge, &TInteractObj::SigReceivedMessFromJS, &widget,
                         [this](const QString &text) {
                             received << text;
                             ready = ready || text == QLatin1String(kReadyText);
                         });
        widget.show();
    }

    // Returns false after kEngineTimeoutMs if the ready text never came; soundPage ignores this
    // result, so its callers check ready themselves.
    bool waitForReady()
    {
        return QTest::qWaitFor([this] { return ready; }, kEngineTimeoutMs);
    }

    // Runs a script in the page and gives its result.
    QVariant evaluate(const QString &script)
    {
        // runJavaScript answers asynchronously, so the lambda stores the result into these locals
        // while qWaitFor spins the event loop.
        QVariant result;
        bool done = false;
        view->page()->runJavaScript(script, [&](const QVariant &v) {
            result = v;
            done = true;
        });
        // On timeout, the text "<no result>" is returned instead of an empty QVariant, so a
        // failing comparison shows a readable value.
        if (!QTest::qWaitFor([&] { return done; }, kEngineTimeoutMs))
            return QStringLiteral("<no result>");
        return result;
    }

    // The widget is the parent of the layout, view, channel and bridge and destroys them; view and
    // bridge are non-owning pointers into it.
    QWidget widget;
    QWebEngineView *view = nullptr;
    TInteractObj *bridge = nullptr;
    // Tests clear this list before each round trip so they count only the texts that round trip
    // produced.
    QStringList received;
    // The widget is the context, so the connection ends when the widget is destroyed.
    bool ready = false; // the ready text came
};

// The names of the cookies a cookie store holds, as its signals tell them:
// the engine reports each addition and removal on its own time.
struct CookieNames
{
    // Signals are connected with context as the receiver, so they are dropped when this object
    // goes and the store may outlive it. Names are kept as a set: two cookies with the same name
    // count once, and removing either one drops the name.
    explicit CookieNames(QWebEngineCookieStore *store)
    {
        QObject::connect(store, &QWebEngineCookieStore::cookieAdded, &context,
                         [this](const QNetworkCookie &c) { names.insert(c.name()); });
        QObject::connect(store, &QWebEngineCookieStore::cookieRemoved, &context,
                         [this](const QNetworkCookie &c) { names.remove(c.name()); });
    }
    // An empty wanted list gives false here, while holdsAll gives true for it, as std::any_of and
    // std::all_of do.
    bool holdsAny(const QList<QByteArray> &wanted) const
    {
        return std::any_of(wanted.cbegin(), wanted.cend(),
                           [this](const QByteArray &n) { return names.contains(n); });
    }
    bool holdsAll(const QList<QByteArray> &wanted) const
    {
        return std::all_of(wanted.cbegin(), wanted.cend(),
                           [this](const QByteArray &n) { return names.contains(n); });
    }

    QObject context;
    QSet<QByteArray> names;
};

// A cookie without an expiration date is a session cookie. With persistent, it expires 30 days
// from now, so the engine treats it as one to keep.
QNetworkCookie loopbackCookie(const QByteArray &name, const QByteArray &value, bool persistent)
{
    QNetworkCookie cookie(name, value);
    cookie.setDomain(QStringLiteral("127.0.0.1"));
    cookie.setPath(QStringLiteral("/"));
    if (persistent)
        cookie.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(30));
    return cookie;
}

// The origin passed with every setCookie call; it matches the cookie domain set in loopbackCookie.
const QUrl kLoopback(QStringLiteral("http://127.0.0.1/"));

} // namespace

// QtTest runs the private slots in declaration order. readyTextReachesProgram is the first slot
// that calls soundPage, so the shared page's received list then holds only the ready text. The
// later page tests reuse that page and its state.
class TestWebBridge : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void getUrl_data();
    void getUrl();
    void javaScriptStringLiteral_data();
    void javaScriptStringLiteral();
    void readyTextReachesProgram();
    void numberWithoutPageKeepsView();
    void textComesBackUnchanged_data();
    void textComesBackUnchanged();
    void historyPageReadsRoom_data();
    void historyPageReadsRoom();
    void initWebViewClearsSharedProfile();
    void profileStaysOutOfHome();
    void cleanupTestCase();

private:
    BridgePage *soundPage();

    // The temporary home holds whatever the engine writes for the whole run; profileStaysOutOfHome
    // walks it to look for engine folders.
    QTemporaryDir m_home;
    std::unique_ptr<testkit::TestConfig> m_config;
    // Built lazily by soundPage and released in cleanupTestCase, ahead of the test object's own
    // destruction.
    std::unique_ptr<BridgePage> m_soundPage;
};

void TestWebBridge::initTestCase()
{
    // Everything the web engine might keep must land in temporary folders.
    QVERIFY(m_home.isValid() && testkit::useTemporaryHome(m_home.path()));

    m_config = std::make_unique<testkit::TestConfig>();
    QVERIFY(m_config->isValid());
    // With this override, getUrl(6) returns kHelpPage instead of the configured help address.
    m_config->setOverride(QStringLiteral("HELP_PAGE"), QLatin1String(kHelpPage));

    const QString fixture = QStringLiteral(TESSIVA_FIXTURES_DIR "/bridge_page.html");
    QVERIFY(QFileInfo::exists(fixture));
    QVERIFY(QDir().mkpath(m_config->path(QStringLiteral("live_control"))));
    // One fixture is copied under both names, so the sound board and the history page load the
    // same test page, which sends the ready text and echoes. QFile::copy fails when the target
    // already exists, so the configuration folder must start without these files.
    for (const char *file : {"live_control/sound.html", "live_control/history.html"})
        QVERIFY(QFile::copy(fixture, m_config->path(QLatin1String(file))));
}

void TestWebBridge::cleanupTestCase()
{
    m_soundPage.reset();
}

BridgePage *TestWebBridge::soundPage()
{
    // The first call builds the page, loads the sound board (page 5) and waits for the ready text.
    // Later calls return the same page with whatever received and ready have gathered.
    if (!m_soundPage) {
        m_soundPage = std::make_unique<BridgePage>();
        QLoadAllUrlClass::getInstance()->loadUrl(m_soundPage->view,
                                                 QLoadAllUrlClass::SoundBoardPage);
        m_soundPage->waitForReady();
    }
    return m_soundPage.get();
}

void TestWebBridge::getUrl_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("file"); // below the configuration location
    QTest::addColumn<QString>("address"); // when not a local page

    QTest::newRow("0 contact") << 0 << "/live_control/contact.html" << QString();
    QTest::newRow("1 idiom game") << 1 << "/live_control/chengyu.html" << QString();
    QTest::newRow("2 history") << 2 << "/live_control/history.html" << QString();
    QTest::newRow("3 real-time") << 3 << "/live_control/current.html" << QString();
    QTest::newRow("4 pk list") << 4 << "/live_control/pk_list.html" << QString();
    QTest::newRow("5 sound board") << 5 << "/live_control/sound.html" << QString();
    QTest::newRow("6 instructions (setting)") << 6 << QString() << QString(kHelpPage);
    // Numbers outside 0 to 6 give an empty string.
    QTest::newRow("7") << 7 << QString() << QString();
    QTest::newRow("-1") << -1 << QString() << QString();
}

void TestWebBridge::getUrl()
{
    QFETCH(int, page);
    QFETCH(QString, file);
    QFETCH(QString, address);
    // A local page is expected under the configuration folder. For example, page 2 gives
    // configDir() + "/live_control/history.html". Other rows expect the address column: kHelpPage
    // for 6, and empty for 7 and -1.
    const QString expected = file.isEmpty() ? address : m_config->configDir() + file;
    QCOMPARE(QLoadAllUrlClass::getInstance()->getUrl(page), expected);
}

void TestWebBridge::javaScriptStringLiteral_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("literal");

    QTest::newRow("empty") << QString() << "''";
    QTest::newRow("compact JSON")
            << R"({"action":"play","id":3})" << R"('{\"action\":\"play\",\"id\":3}')";
    QTest::newRow("quotes") << "it's" << R"('it\'s')";
    QTest::newRow("backslash") << R"(a\b)" << R"('a\\b')";
    QTest::newRow("line breaks") << "a\nb\r\nc\td" << R"('a\nb\r\nc\td')";
    QTest::newRow("U+2028 U+2029") << QString::fromUtf16(u"a\u2028b\u2029c")
                                   << R"('a\u2028b\u2029c')";
    QTest::newRow("controls") << QString(QChar(0)) + QString::fromLatin1("\x01\x1f\x7f")
                              << R"('\u0000\u0001\u001F\u007F')";
    QTest::newRow("script end") << "</script>" << R"('\u003C/script>')";
    QTest::newRow("chinese and emoji") << QString::fromUtf16(u"谢谢礼物🎁")
                                       << QString::fromUtf16(u"'谢谢礼物🎁'");
    QTest::newRow("unpaired surrogate") << QString(QChar(0xD83C)) + QLatin1Char('x')
                                        << R"('\uD83Cx')";
}

void TestWebBridge::javaScriptStringLiteral()
{
    QFETCH(QString, text);
    QFETCH(QString, literal);
    QCOMPARE(tessiva::javaScriptStringLiteral(text), literal);
}

void TestWebBridge::readyTextReachesProgram()
{
    BridgePage *page = soundPage();
    // Exactly one text so far: the ready text, and nothing more.
    QCOMPARE(page->received, QStringList{QLatin1String(kReadyText)});
    QCOMPARE(page->view->url(),
             QUrl::fromLocalFile(m_config->path(QStringLiteral("live_control/sound.html"))));
    QCOMPARE(page->view->contextMenuPolicy(), Qt::NoContextMenu);
}

void TestWebBridge::numberWithoutPageKeepsView()
{
    BridgePage *page = soundPage();
    const QUrl before = page->view->url();
    QSignalSpy started(page->view, &QWebEngineView::loadStarted);
    // Both numbers map to an empty URL in getUrl, and loading them must start no load at all.
    QLoadAllUrlClass::getInstance()->loadUrl(page->view, 7);
    QLoadAllUrlClass::getInstance()->loadUrl(page->view, -1);
    // The page still answers, so it was not replaced meanwhile.
    QCOMPARE(page->evaluate(QStringLiteral("document.title")).toString(),
             QStringLiteral("网页桥接测试页"));
    QCOMPARE(started.count(), 0);
    QCOMPARE(page->view->url(), before);
}

void TestWebBridge::textComesBackUnchanged_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("quote, backslash, line break, U+2028, U+2029")
            << QString::fromUtf16(u"O'Neil \"说\" C:\\temp\\n\nnext\u2028sep\u2029end");
    QTest::newRow("chinese nickname and gift")
            << QString::fromUtf16(u"{\"action\":\"gift\",\"name\":\"小鱼儿'\",\"gift\":\"火箭\"}");
    QTest::newRow("emoji") << QString::fromUtf16(u"🎁🐟 x");
    // If this text were pasted into the script unescaped, it would end the string and make a
    // second bridge call. That would show up as an extra message in the count checked below.
    QTest::newRow("script injection attempt")
            << QStringLiteral("'); context.onReceiveWebMsg('injected'); ('");
    QTest::newRow("control characters")
            << QString(QChar(0)) + QString::fromLatin1("a\x01\x1f\x7f\r\n\tb");
    QTest::newRow("script end tag") << QStringLiteral("</script><script>x()</script>");
    QTest::newRow("empty") << QString();
}

void TestWebBridge::textComesBackUnchanged()
{
    QFETCH(QString, text);
    BridgePage *page = soundPage();
    QVERIFY2(page->ready, "the page never got ready");
    // Texts left over from earlier rows would otherwise be counted in this round.
    page->received.clear();

    TInteractObj::sendMessageToJS(page->view->page(), text);
    // The echo arrives through the bridge signal on the engine's own time, so the size is polled.
    QTRY_COMPARE_WITH_TIMEOUT(page->received.size(), 1, kEngineTimeoutMs);
    QCOMPARE(page->received.first(), text);
    // Nothing else came from the page (no injected call): one more round
    // trip through the page before counting.
    QVERIFY(page->evaluate(QStringLiteral("received")).toInt() > 0);
    QCOMPARE(page->received.size(), 1);

    // Only the chinese row also checks the text the page displays in its "last" element, and saves
    // the page as a screenshot.
    if (QByteArray(QTest::currentDataTag()).startsWith("chinese")) {
        QCOMPARE(page->evaluate(QStringLiteral("document.getElementById('last').textContent"))
                         .toString(),
                 text);
        testkit::saveScreenshot(&page->widget, QStringLiteral("webbridge_page"));
    }
}

void TestWebBridge::historyPageReadsRoom_data()
{
    QTest::addColumn<QString>("roomId");
    QTest::addColumn<QString>("query");

    QTest::newRow("room 123") << "123" << "?roomid=123";
    QTest::newRow("empty room") << QString() << "?roomid=";
    // &, = and # are percent-encoded (%26, %3D, %23), so the room id stays one query value.
    // URLSearchParams then decodes it back whole.
    QTest::newRow("room with query characters") << "12&x=1#top" << "?roomid=12%26x%3D1%23top";
}

void TestWebBridge::historyPageReadsRoom()
{
    QFETCH(QString, roomId);
    QFETCH(QString, query);

    // Each row builds its own page instead of using the shared sound page. Constructing it runs
    // initWebView again.
    BridgePage page;
    QLoadAllUrlClass::getInstance()->loadHistoryUrl(page.view, roomId);
    QVERIFY(page.waitForReady());
    // Comparing only the path shows that the room id went into the query and not into the file
    // name.
    QCOMPARE(page.evaluate(QStringLiteral("location.pathname")).toString(),
             QUrl::fromLocalFile(m_config->path(QStringLiteral("live_control/history.html")))
                     .path());
    // For the empty room, get('roomid') returns an empty string, which compares equal to the null
    // QString in that row.
    QCOMPARE(page.evaluate(QStringLiteral("location.search")).toString(), query);
    QCOMPARE(page.evaluate(QStringLiteral("new URLSearchParams(location.search).get('roomid')"))
                     .toString(),
             roomId);
}

void TestWebBridge::initWebViewClearsSharedProfile()
{
    QWebEngineProfile *profile = QLoadAllUrlClass::webProfile();
    QVERIFY(profile);
    QCOMPARE(soundPage()->view->page()->profile(), profile);

    QWebEngineCookieStore *store = profile->cookieStore();
    // held is connected before the cookies are set, so their additions are reported to it.
    CookieNames held(store);
    const QList<QByteArray> set = {QByteArrayLiteral("RodIv"), QByteArrayLiteral("sid")};
    // One persistent and one session cookie, so the clearing below is shown to remove both kinds.
    store->setCookie(loopbackCookie(set.at(0), QByteArrayLiteral("t=abcd1234"), true), kLoopback);
    store->setCookie(loopbackCookie(set.at(1), QByteArrayLiteral("42"), false), kLoopback);
    QTRY_VERIFY_WITH_TIMEOUT(held.holdsAll(set), kEngineTimeoutMs);

    // Preparing another view clears the one profile that all views share:
    // the persistent cookie and the session cookie go.
    QWebEngineView other;
    // Preparing this unrelated view is what clears the store; the shared sound page is not
    // touched.
    QLoadAllUrlClass::getInstance()->initWebView(&other);
    QCOMPARE(other.page()->profile(), profile);
    QTRY_VERIFY_WITH_TIMEOUT(!held.holdsAny(set), kEngineTimeoutMs);

    // What the store holds now: every stored cookie is told again, then a
    // probe set after them comes back alone.
    store->loadAllCookies();
    const QByteArray probe = QByteArrayLiteral("probe");
    store->setCookie(loopbackCookie(probe, QByteArrayLiteral("1"), false), kLoopback);
    QTRY_VERIFY_WITH_TIMEOUT(held.names.contains(probe), kEngineTimeoutMs);
    QVERIFY(!held.holdsAny(set));
}

void TestWebBridge::profileStaysOutOfHome()
{
    // A page is loaded and a cookie kept, so the engine has something to store.
    QVERIFY(soundPage()->ready);
    QWebEngineProfile *profile = QLoadAllUrlClass::webProfile();
    CookieNames held(profile->cookieStore());
    const QByteArray kept = QByteArrayLiteral("kept");
    profile->cookieStore()->setCookie(loopbackCookie(kept, QByteArrayLiteral("1"), true),
                                      kLoopback);
    QTRY_VERIFY_WITH_TIMEOUT(held.names.contains(kept), kEngineTimeoutMs);
    QVERIFY(!profile->isOffTheRecord());
    // The profile keeps its data below the configuration folder: storage in "webengine" and the
    // cache path in "webengine/cache".
    QCOMPARE(profile->persistentStoragePath(), m_config->path(QStringLiteral("webengine")));
    QCOMPARE(profile->cachePath(), m_config->path(QStringLiteral("webengine/cache")));
    // The HTTP cache is kept in memory: nothing of it lands on disk at all.
    QCOMPARE(profile->httpCacheType(), QWebEngineProfile::MemoryHttpCache);
    // With a memory cache, the cache folder is never created, while the storage folder must exist.
    QVERIFY(!QFileInfo::exists(profile->cachePath()));
    QVERIFY(QFileInfo(profile->persistentStoragePath()).isDir());

    // Pages were loaded and cookies set: none of it may be kept in the
    // engine's default folders of the user's home.
    QStringList engineFolders;
    // Walks every folder, hidden ones included, at any depth below the temporary home. Any name
    // containing "WebEngine" in any letter case counts. Comparing with an empty list prints the
    // offending folders when the test fails.
    QDirIterator it(m_home.path(), QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString dir = it.next();
        if (it.fileName().contains(QLatin1String("WebEngine"), Qt::CaseInsensitive))
            engineFolders << dir;
    }
    QCOMPARE(engineFolders, QStringList());
}

TESSIVA_GUI_TEST_MAIN(TestWebBridge)

#include "tst_webbridge.moc"
