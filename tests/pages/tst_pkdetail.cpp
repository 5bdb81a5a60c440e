// The PK page against the real web engine and the devserver: the message
// protocol driven through OnReceiveMessageFromJS with a recording page in the
// view, the gift conversion, and our own pk_list.html following the demo PK.
#include "demodata.h"
#include "devserver.h"
#include "guikit.h"
#include "pksocketserver.h"
#include "platform.h"
#include "qmiddledataclass.h"
#include "qtpkdetailwidget.h"
#include "testkit.h"
#include "textcodec.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include <memory>

namespace {

const int kEngineTimeoutMs = 30000;
const int kSocketTimeoutMs = 10000;
const QString kMobile = QStringLiteral("13800000000");
// A token with every character a hand-made script literal would break on.
const QString kToken = QStringLiteral("tok'en\\x\n\"y\u2028z");
const QString kRoomA = QStringLiteral("100101");
const QString kRoomB = QStringLiteral("100102");

// Records every text handed to recvMessage.
const char kRecorderPage[] = R"html(<!DOCTYPE html><html><head><meta charset="utf-8"><script>
window.got = [];
function recvMessage(text) { window.got.push(text); }
</script></head><body>recorder</body></html>)html";

QString compact(const QJsonObject &o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QString message(const QString &action, const QJsonValue &data)
{
    return compact(QJsonObject {{QStringLiteral("action"), action}, {QStringLiteral("data"), data}});
}

QString userInfo()
{
    return compact(QJsonObject {{QStringLiteral("action"), QStringLiteral("userinfo")},
                                {QStringLiteral("mobile"), kMobile},
                                {QStringLiteral("token"), kToken}});
}

} // namespace

class TstPkDetail : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void protocol_data();
    void protocol();
    void pkGroups_data();
    void pkGroups();
    void stopWithTextIdStopsPkZero();
    void roomListWithEmptyPart();
    void giftObjectMembers();
    void realPageFollowsDemoPk();
    void giftCountsForItsReceiver();

private:
    QWebEngineView *viewOf(QtPKDetailWidget &w) const
    {
        return w.findChild<QWebEngineView *>(QStringLiteral("webEngineView"));
    }
    QVariant evaluate(QWebEngineView *view, const QString &script);
    // Puts the recording page into the widget's view.
    bool loadRecorder(QtPKDetailWidget &w);
    // The texts the page received since the last call.
    QStringList drain(QtPKDetailWidget &w);
    QByteArray infoLog() const { return testkit::readFile(m_config->logDir() + "/info.log"); }
    // The PK lines of the info log written since it had the given size.
    QStringList pkLogSince(int size) const;
    bool openRoomsAre(const QStringList &rooms);
    // Loads our pk_list.html into the widget and waits until it follows the
    // demo PK with both anchors known.
    bool openDemoPk(QtPKDetailWidget &w);
    QJsonObject snapshot(QtPKDetailWidget &w)
    {
        return QJsonDocument::fromJson(
                       evaluate(viewOf(w), QStringLiteral("JSON.stringify(snapshot())"))
                               .toString()
                               .toUtf8())
                .object();
    }

    QTemporaryDir m_home;
    std::unique_ptr<testkit::TestConfig> m_config;
    std::unique_ptr<devserver::DevServer> m_server;
    std::unique_ptr<QtPKDetailWidget> m_recorded; // the widget of the protocol table
};

void TstPkDetail::initTestCase()
{
    QVERIFY(m_home.isValid() && testkit::useTemporaryHome(m_home.path()));
    m_config = std::make_unique<testkit::TestConfig>();
    QVERIFY(m_config->isValid());
    QVERIFY(QDir().mkpath(m_config->path(QStringLiteral("live_control"))));
    QVERIFY(QFile::copy(QStringLiteral(TESSIVA_PAGES_DIR "/pk_list.html"),
                        m_config->path(QStringLiteral("live_control/pk_list.html"))));

    m_server = std::make_unique<devserver::DevServer>();
    QString error;
    QVERIFY2(m_server->start(devserver::DevServer::Ports::Ephemeral, &error), qPrintable(error));
    m_server->applyToEnvironment();
    m_server->platform()->setSocketHost(m_server->pkSockets()->address());

    QMiddleDataClass::getInstance()->setLoginInfoFromJson(QJsonObject {
            {QStringLiteral("code"), QStringLiteral("1")},
            {QStringLiteral("data"),
             QJsonObject {{QStringLiteral("mobile"), kMobile}, {QStringLiteral("token"), kToken}}}});
}

void TstPkDetail::cleanup()
{
    // Every PK page polls the one PK service: only one may poll at a time.
    if (QLatin1String(QTest::currentTestFunction()) != QLatin1String("protocol"))
        m_recorded.reset();
    for (int id = 0; id < 10; ++id)
        Vantrell::getInstance()->stopRodIvodClient(id);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->pkSockets()->connectionCount(), 0, kSocketTimeoutMs);
    m_server->pkSockets()->clearRecords();
    Vantrell::getInstance()->GetRodIvodCmdData();
}

void TstPkDetail::cleanupTestCase()
{
    m_recorded.reset();
}

QVariant TstPkDetail::evaluate(QWebEngineView *view, const QString &script)
{
    return testkit::runScript(view, script, kEngineTimeoutMs);
}

bool TstPkDetail::loadRecorder(QtPKDetailWidget &w)
{
    QWebEngineView *view = viewOf(w);
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    view->setHtml(QString::fromUtf8(kRecorderPage));
    return loaded.wait(kEngineTimeoutMs) && loaded.first().first().toBool();
}

QStringList TstPkDetail::drain(QtPKDetailWidget &w)
{
    // Scripts run in the order they were handed over: this one runs after
    // every recvMessage that came before it.
    return evaluate(viewOf(w), QStringLiteral("window.got.splice(0, window.got.length)"))
            .toStringList();
}

QStringList TstPkDetail::pkLogSince(int size) const
{
    QStringList lines;
    const QString added = tessiva::fromLocal8Bit(infoLog().mid(size));
    for (const QString &line : added.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const int at = line.indexOf(QLatin1String("\tpk\t"));
        if (at >= 0)
            lines << line.mid(at);
    }
    return lines;
}

bool TstPkDetail::openRoomsAre(const QStringList &rooms)
{
    devserver::PkSocketServer *pk = m_server->pkSockets();
    auto matches = [&] {
        return pk->joinedRooms() == rooms && pk->connectionCount() == rooms.size();
    };
    if (!QTest::qWaitFor(matches, kSocketTimeoutMs)) {
        qWarning() << "open rooms" << pk->joinedRooms() << "connections" << pk->connectionCount();
        return false;
    }
    QTest::qWait(200); // nothing else opens or closes late
    return matches();
}

void TstPkDetail::protocol_data()
{
    QTest::addColumn<QStringList>("fromPage");
    QTest::addColumn<QStringList>("toPage");
    QTest::addColumn<QStringList>("logged");

    QTest::newRow("ready twice, two answers, no escaping of our own")
            << QStringList {"1234567890", "1234567890"} << QStringList {userInfo(), userInfo()}
            << QStringList();
    QTest::newRow("ready text with a space") << QStringList {" 1234567890"} << QStringList()
                                             << QStringList();
    QTest::newRow("ready text as a JSON string")
            << QStringList {"\"1234567890\""} << QStringList() << QStringList();
    QTest::newRow("ready text as a JSON number")
            << QStringList {"1234567890.0"} << QStringList() << QStringList();
    QTest::newRow("other action") << QStringList {message("get_gift_list", 1)} << QStringList()
                                  << QStringList();
    QTest::newRow("action differs in case")
            << QStringList {message("Stop_pk_socket", 1)} << QStringList() << QStringList();
    QTest::newRow("action not a text")
            << QStringList {R"({"action":["stop_pk_socket"],"data":1})"} << QStringList()
            << QStringList();
    QTest::newRow("no JSON") << QStringList {"{\"action\":\"stop_pk_socket\"", "hello"}
                             << QStringList() << QStringList();
    QTest::newRow("JSON array") << QStringList {R"([{"action":"stop_pk_socket"}])"}
                                << QStringList() << QStringList();
    QTest::newRow("stop: logged, nothing to the page")
            << QStringList {message("stop_pk_socket", 9)} << QStringList()
            << QStringList {"\tpk\tstop_pk_socket"};
    QTest::newRow("create with nothing: logged once, timer runs")
            << QStringList {message("create_pk_socket", "none")} << QStringList()
            << QStringList {"\tpk\tcreate_pk_socket"};
}

void TstPkDetail::protocol()
{
    QFETCH(QStringList, fromPage);
    QFETCH(QStringList, toPage);
    QFETCH(QStringList, logged);

    if (!m_recorded) {
        m_recorded = std::make_unique<QtPKDetailWidget>();
        m_recorded->resize(626, 527);
        m_recorded->show();
        QVERIFY(loadRecorder(*m_recorded));
    }
    drain(*m_recorded);
    const int logSize = infoLog().size();
    for (const QString &text : fromPage)
        m_recorded->OnReceiveMessageFromJS(text);
    QCOMPARE(drain(*m_recorded), toPage);
    QCOMPARE(pkLogSince(logSize), logged);
    QCOMPARE(m_recorded->roomInfoTimer()->isActive(), false);
    if (QTest::currentDataTag() == QLatin1String("create with nothing: logged once, timer runs")) {
        QVERIFY(m_recorded->pkGiftTimer()->isActive());
        QCOMPARE(m_recorded->pkGiftTimer()->interval(), QtPKDetailWidget::kPkGiftPollMs);
        // Polling with nothing followed sends nothing.
        m_recorded->SlotPkTimerEvent();
        QCOMPARE(drain(*m_recorded), QStringList());
    }
}

void TstPkDetail::pkGroups_data()
{
    QTest::addColumn<QString>("data"); // the "data" member as JSON text
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QList<QStringList>>("rooms");

    QTest::newRow("two PKs") << R"([{"pkid":1,"pklist":["100101","100102"]},{"pkid":2,"pklist":["7"]}])"
                             << QList<int> {1, 2}
                             << QList<QStringList> {{"100101", "100102"}, {"7"}};
    QTest::newRow("PK id twice: the last list wins")
            << R"([{"pkid":4,"pklist":["100101","100102"]},{"pkid":4,"pklist":["100101"]}])"
            << QList<int> {4} << QList<QStringList> {{"100101"}};
    QTest::newRow("numbers as room ids are empty") << R"([{"pkid":3,"pklist":[100101,"100102"]}])"
                                                   << QList<int> {3}
                                                   << QList<QStringList> {{"", "100102"}};
    QTest::newRow("id as text and missing list") << R"([{"pkid":"5"}])" << QList<int> {0}
                                                  << QList<QStringList> {{}};
    QTest::newRow("element no object") << R"([7])" << QList<int> {0} << QList<QStringList> {{}};
    QTest::newRow("data no array") << R"({"pkid":1})" << QList<int>() << QList<QStringList>();
}

void TstPkDetail::pkGroups()
{
    QFETCH(QString, data);
    QFETCH(QList<int>, ids);
    QFETCH(QList<QStringList>, rooms);

    const QJsonObject wrapped = QJsonDocument::fromJson(
                                        QStringLiteral("{\"action\":\"create_pk_socket\",\"data\":%1}")
                                                .arg(data)
                                                .toUtf8())
                                        .object();
    QVERIFY(!wrapped.isEmpty());
    const PkGroupMap groups = QtPKDetailWidget::pkGroupsOf(wrapped);
    QCOMPARE(groups.keys(), ids);
    for (int i = 0; i < ids.size(); ++i)
        QCOMPARE(QStringList(groups.value(ids.at(i))), rooms.at(i));
}

void TstPkDetail::stopWithTextIdStopsPkZero()
{
    QtPKDetailWidget w;
    const int logSize = infoLog().size();
    w.OnReceiveMessageFromJS(message(
            "create_pk_socket",
            QJsonArray {QJsonObject {{"pkid", 0}, {"pklist", QJsonArray {kRoomA}}},
                        QJsonObject {{"pkid", 5}, {"pklist", QJsonArray {kRoomB, kRoomB}}},
                        QJsonObject {{"pkid", 5}, {"pklist", QJsonArray {kRoomB}}}}));
    QVERIFY(openRoomsAre({kRoomA, kRoomB}));

    // "5" as a text is PK 0: room A closes, PK 5 keeps room B.
    w.OnReceiveMessageFromJS(message("stop_pk_socket", "5"));
    QVERIFY(openRoomsAre({kRoomB}));
    QCOMPARE(pkLogSince(logSize),
             QStringList({"\tpk\tcreate_pk_socket", "\tpk\tstop_pk_socket"}));
    // PK 5 was handed over with its last list: one stop closes its room.
    w.OnReceiveMessageFromJS(message("stop_pk_socket", 5));
    QVERIFY(openRoomsAre({}));
    // The gift poll goes on.
    QVERIFY(w.pkGiftTimer()->isActive());
}

void TstPkDetail::roomListWithEmptyPart()
{
    QtPKDetailWidget w;
    w.show();
    QVERIFY(loadRecorder(w));
    const int logSize = infoLog().size();
    w.OnReceiveMessageFromJS(message("get_pk_anchor_info", kRoomA + ",," + kRoomB));
    QVERIFY(w.roomInfoTimer()->isActive());
    QCOMPARE(w.roomInfoTimer()->interval(), QtPKDetailWidget::kRoomInfoPollMs);
    QTRY_VERIFY_WITH_TIMEOUT(!w.roomInfoTimer()->isActive(), kSocketTimeoutMs);

    const QStringList got = drain(w);
    QVERIFY2(!got.isEmpty() && got.size() <= 2, qPrintable(got.join('\n')));
    QStringList rooms;
    for (const QString &text : got) {
        const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
        QCOMPARE(o.value("action").toString(), QStringLiteral("pk_anchor_info"));
        rooms << o.value("data").toObject().value("roomId").toString();
    }
    QCOMPARE(rooms, QStringList({kRoomA, kRoomB}));
    const QStringList log = pkLogSince(logSize);
    QCOMPARE(log, QStringList({"\tpk\tget_pk_anchor_info"}));
    QVERIFY(tessiva::fromLocal8Bit(infoLog().mid(logSize)).contains("api\tgetAnchorImgByRoomId"));

    // A reply that is no JSON object still gives a message, with {}.
    w.OnReceiveMessageFromJS(message("get_pk_anchor_info", "999999"));
    QTRY_VERIFY_WITH_TIMEOUT(!w.roomInfoTimer()->isActive(), kSocketTimeoutMs);
    const QStringList unknown = drain(w);
    QCOMPARE(unknown.size(), 1);
    QCOMPARE(QJsonDocument::fromJson(unknown.first().toUtf8()).object().value("data"),
             QJsonValue(QJsonObject()));
}

void TstPkDetail::giftObjectMembers()
{
    kv_rodivod::KV_PK_GiftModel gift(kRoomA);
    gift.msgKey = "m-1" "17";
    gift.receivername = QStringLiteral("对面的主播");
    gift.giftid = 103;
    gift.image = "http://pic/103.png";
    gift.giftname = QStringLiteral("火箭");
    gift.num = 2;
    gift.pvalue = 1000;
    gift.sendername = QStringLiteral("阿乐");
    gift.receiverid = "300101";
    gift.receiverkgid = "400101";
    gift.time = "20:15";

    const QJsonObject o = QtPKDetailWidget::pkGiftModelToJson(gift);
    const QJsonObject expected {
            {"offsetMsgId", "m-117"},  {"anchorname", QStringLiteral("对面的主播")},
            {"cmd", 601},              {"gift_id", 103},
            {"giftimg", "http://pic/103.png"}, {"giftname", QStringLiteral("火箭")},
            {"num", 2},                {"pvalue", 1000},
            {"roomid", kRoomA},        {"senderName", QStringLiteral("阿乐")},
            {"receiverid", "300101"},  {"receiverkgid", "400101"},
            {"time", "20:15"}};
    QCOMPARE(o, expected);
    QCOMPARE(o.size(), 13);
    int numbers = 0;
    for (auto it = o.begin(); it != o.end(); ++it) {
        const bool number = QStringList {"cmd", "gift_id", "num", "pvalue"}.contains(it.key());
        QVERIFY2(number ? it.value().isDouble() : it.value().isString(), qPrintable(it.key()));
        numbers += number;
    }
    QCOMPARE(numbers, 4);
}

bool TstPkDetail::openDemoPk(QtPKDetailWidget &w)
{
    w.resize(760, 560);
    w.show();
    w.loadPage();
    if (!QTest::qWaitFor([&] { return viewOf(w)->url().fileName() == "pk_list.html"; },
                         kEngineTimeoutMs))
        return false;
    // The page is ready, has the account and follows both rooms.
    if (!QTest::qWaitFor(
                [&] {
                    return snapshot(w).value("account").toObject().value("token").toString()
                            == kToken;
                },
                kEngineTimeoutMs))
        return false;
    return openRoomsAre({kRoomA, kRoomB})
            && QTest::qWaitFor([&] { return snapshot(w).value("anchors").toObject().size() == 2; },
                               kSocketTimeoutMs);
}

void TstPkDetail::realPageFollowsDemoPk()
{
    QtPKDetailWidget w;
    QVERIFY(openDemoPk(w));
    QWebEngineView *view = viewOf(w);
    const auto snapshot = [&] { return this->snapshot(w); };
    QCOMPARE(snapshot().value("account").toObject().value("mobile").toString(), kMobile);
    const QJsonObject anchors = snapshot().value("anchors").toObject();
    QCOMPARE(anchors.value(kRoomA).toObject().value("nickName").toString(),
             QStringLiteral("对面的主播"));
    QCOMPARE(anchors.value(kRoomB).toObject().value("nickName").toString(),
             QStringLiteral("隔壁的主播"));

    // Gifts in both rooms add up per room; the sender's name arrives as sent.
    const QString awkward = QStringLiteral("O'Brien \\ 夜猫子\n第二行 \"引号\" </script>");
    devserver::PkGift gift;
    gift.msgId = "e2e-1";
    gift.offset = "1";
    gift.giftName = QStringLiteral("火箭");
    gift.pvalue = 500;
    gift.senderName = awkward;
    gift.receiverName = QStringLiteral("对面的主播");
    gift.time = QDateTime::currentSecsSinceEpoch();
    QCOMPARE(m_server->pkSockets()->pushGift(kRoomA, gift), 1);
    gift.msgId = "e2e-2";
    gift.pvalue = 10;
    gift.senderName = QStringLiteral("阿乐");
    gift.receiverName = QStringLiteral("隔壁的主播");
    QCOMPARE(m_server->pkSockets()->pushGift(kRoomB, gift), 1);
    gift.msgId = "e2e-3";
    gift.pvalue = 5;
    QCOMPARE(m_server->pkSockets()->pushGift(kRoomB, gift), 1);

    QTRY_COMPARE_WITH_TIMEOUT(snapshot().value("gifts").toArray().size(), 3, kSocketTimeoutMs);
    const QJsonObject totals = snapshot().value("totals").toObject();
    QCOMPARE(totals.value(kRoomA).toInt(), 500);
    QCOMPARE(totals.value(kRoomB).toInt(), 15);
    const QJsonObject first = snapshot().value("gifts").toArray().first().toObject();
    QCOMPARE(first.value("senderName").toString(), awkward);
    testkit::saveScreenshot(&w, QStringLiteral("pk_page"));

    // The page's stop button ends the PK: both rooms close.
    evaluate(view, QStringLiteral("document.getElementById('stop-1').click()"));
    QVERIFY(openRoomsAre({}));
    QCOMPARE(snapshot().value("pks").toObject().value("1").toObject().value("stopped").toBool(),
             true);

    // The page loads once.
    view->setUrl(QUrl(QStringLiteral("about:blank")));
    w.loadPage();
    QCOMPARE(view->page()->requestedUrl().toString(), QStringLiteral("about:blank"));
}

// Both rooms' sockets see every gift of the PK, and the program passes each
// gift on once, for the socket that brought it first: the page credits the
// gift to the anchor who received it, not to that socket's room.
void TstPkDetail::giftCountsForItsReceiver()
{
    QtPKDetailWidget w;
    QVERIFY(openDemoPk(w));
    devserver::PkSocketServer *pk = m_server->pkSockets();

    devserver::PkGift toB;
    toB.msgId = "both-1";
    toB.offset = "1";
    toB.giftName = QStringLiteral("火箭");
    toB.num = 1;
    toB.pvalue = 500;
    toB.senderName = QStringLiteral("阿乐");
    toB.receiverName = QString::fromUtf8(devserver::demo::kPkAnchorNicknames[1]);
    toB.receiverId = QByteArray(devserver::demo::kPkAnchorUserIds[1]).toLongLong();
    toB.receiverKgId = QByteArray(devserver::demo::kPkAnchorPlatformIds[1]).toLongLong();
    toB.time = QDateTime::currentSecsSinceEpoch();
    // Room A's socket first; the page has it before room B's copy comes.
    QCOMPARE(pk->pushGift(kRoomA, toB), 1);
    QTRY_COMPARE_WITH_TIMEOUT(snapshot(w).value("gifts").toArray().size(), 1, kSocketTimeoutMs);
    QCOMPARE(pk->pushGift(kRoomB, toB, devserver::PkSocketServer::GiftForm::Nested), 1);

    // A gift to A's anchor on both sockets, room B's first; then one that
    // only B's socket sees, behind the copies.
    devserver::PkGift toA = toB;
    toA.msgId = "both-2";
    toA.pvalue = 30;
    toA.receiverName = QString::fromUtf8(devserver::demo::kPkAnchorNicknames[0]);
    toA.receiverId = QByteArray(devserver::demo::kPkAnchorUserIds[0]).toLongLong();
    toA.receiverKgId = QByteArray(devserver::demo::kPkAnchorPlatformIds[0]).toLongLong();
    QCOMPARE(pk->pushGift(kRoomB, toA), 1);
    QTRY_COMPARE_WITH_TIMEOUT(snapshot(w).value("gifts").toArray().size(), 2, kSocketTimeoutMs);
    QCOMPARE(pk->pushGift(kRoomA, toA), 1);
    devserver::PkGift last = toB;
    last.msgId = "only-b";
    last.pvalue = 7;
    QCOMPARE(pk->pushGift(kRoomB, last), 1);
    QTRY_COMPARE_WITH_TIMEOUT(snapshot(w).value("gifts").toArray().size(), 3, kSocketTimeoutMs);

    const QJsonObject totals = snapshot(w).value("totals").toObject();
    QCOMPARE(totals.value(kRoomA).toInt(), 30);
    QCOMPARE(totals.value(kRoomB).toInt(), 507);
    // What the page shows agrees.
    QCOMPARE(evaluate(viewOf(w),
                      QStringLiteral("Array.from(document.querySelectorAll("
                                     "'#pk-1 .value')).map(e => e.textContent)"))
                     .toStringList(),
             QStringList({"30", "507"}));
    testkit::saveScreenshot(&w, QStringLiteral("pk_page_by_receiver"));
}

TESSIVA_GUI_TEST_MAIN(TstPkDetail)
#include "tst_pkdetail.moc"
