/*
 * Tests QAssistHelperClass's two jobs against a DevServer on ephemeral ports, with a temporary
 * configuration folder for each test. The first job caches avatar, rich-level and star-icon
 * pictures under that folder. downLoadUserInfo fills slots 0 and 1 and downLoadUserInfo_anchor
 * fills slots 2 and 3, all read back with GetRodIvodUserInfo. A file already on disk fills its
 * slot at once; otherwise pictures are fetched one after the other, and a slot stays empty until
 * its file is written. The second job, getAnchorImgByRoomId, requests room information for each id
 * in a comma-separated list and queues each reply body plus a final end marker.
 * GetRodIvodUserImgAndExperience hands the queue out and clears it.
 */
#include "demodata.h"
#include "devserver.h"
#include "devserverkit.h"
#include "platform.h"
#include "qassisthelperclass.h"
#include "sharedtables.h"
#include "testkit.h"
#include "textcodec.h"

#include <QNetworkAccessManager>
#include <QtTest>

#include <memory>

using hollisfer::QAssistHelperClass;

namespace {

// A fresh picture and batch client for each test.
class Helper : public QAssistHelperClass
{
public:
    // Adds nothing to QAssistHelperClass. Each test constructs its own, so no slot, picture queue
    // or batch state carries from one test to the next.
    Helper() = default;
};

// Upper bound in milliseconds for the polled waits on replies from the local servers.
constexpr int kWait = 5000;
// The text a batch queues after its last room's reply. Tests expect it as the final entry of every
// batch that finishes, and it is absent when no room id was given.
const QString kMarker = QStringLiteral("1234098765678090967");

} // namespace

// The picture cache and the room-information batch against the platform
// stand-in's picture and service hosts, with a temporary configuration folder.
class TstAssistHelper : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void picturesOnDiskNeedNoRequest();
    void twoPicturesOneAfterTheOther();
    void failedAvatarThenGoodRichIcon();
    void unwritableFolderLeavesTheSlotEmpty();
    void emptyUrls();
    void refusedFileNames_data();
    void refusedFileNames();
    void resetSlotIgnoresTheEarlierPicture();
    void unboundedRepliesEnd_data();
    void unboundedRepliesEnd();

    void batchCollectsBodiesAndEndMarker();
    void batchTextsStayUntilTaken();
    void newBatchReplacesTheRunningOne();
    void batchWithoutIds_data();
    void batchWithoutIds();
    void batchFailedRoomStillEnds();
    void batchDecodesGbkReplies();

private:
    QString pictureUrl(const QString &path) const { return m_server->platform()->pictureUrl(path); }
    // The parts are concatenated without a separator: the folder constants carry their own
    // slashes, as emptyUrls shows when slot 1 ends with '/'.
    QString cached(const QString &folder, const QString &name) const
    {
        return m_config->configDir() + folder + name;
    }
    // Every request the picture host has recorded since the server started or since its last
    // clearRequests.
    QList<devserver::HttpRequest> pictureRequests() const
    {
        return m_server->pictures()->requests();
    }

    // Held by pointer so that init can build both afresh for every test, including every data row.
    std::unique_ptr<testkit::TestConfig> m_config;
    std::unique_ptr<devserver::DevServer> m_server;
};

void TstAssistHelper::init()
{
    m_config = std::make_unique<testkit::TestConfig>();
    m_server = std::make_unique<devserver::DevServer>();
    QString error;
    // Ephemeral ports let tests run side by side. On failure the server's error text is reported.
    QVERIFY2(m_server->start(devserver::DevServer::Ports::Ephemeral, &error), qPrintable(error));
    m_server->applyToEnvironment();
    // All three cache folders exist at the start of a test. Tests that need a missing or blocked
    // folder remove it themselves.
    for (const QString &folder :
         {tessiva::UserLogoImgDir, tessiva::RichLevelImgDir, tessiva::StarIconImgDir})
        QVERIFY(QDir().mkpath(m_config->configDir() + folder));
}

void TstAssistHelper::cleanup()
{
    // Reverse of creation order: the server goes before the folder it was configured against.
    m_server.reset();
    m_config.reset();
}

void TstAssistHelper::picturesOnDiskNeedNoRequest()
{
    for (const QString &path :
         {cached(tessiva::UserLogoImgDir, "u.png"), cached(tessiva::RichLevelImgDir, "r.png"),
          cached(tessiva::StarIconImgDir, "s.png")}) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("png");
    }
    // All three files already exist, so each slot must be filled synchronously inside the call, as
    // the immediate comparisons require.
    Helper helper;
    helper.downLoadUserInfo(pictureUrl("/userlogo/u.png"), pictureUrl("/richlevel/r.png"));
    QCOMPARE(helper.GetRodIvodUserInfo(0), cached(tessiva::UserLogoImgDir, "u.png"));
    QCOMPARE(helper.GetRodIvodUserInfo(1), cached(tessiva::RichLevelImgDir, "r.png"));
    helper.downLoadUserInfo_anchor(pictureUrl("/userlogo/u.png"), pictureUrl("/starIcon/s.png"));
    QCOMPARE(helper.GetRodIvodUserInfo(2), cached(tessiva::UserLogoImgDir, "u.png"));
    QCOMPARE(helper.GetRodIvodUserInfo(3), cached(tessiva::StarIconImgDir, "s.png"));
    // Slots above 3 and negative slots return an empty string.
    QCOMPARE(helper.GetRodIvodUserInfo(4), QString());
    QCOMPARE(helper.GetRodIvodUserInfo(-1), QString());
    // Leaves 50 ms for a stray request to reach the host before asserting none was made.
    QTest::qWait(50);
    QVERIFY(pictureRequests().isEmpty());
}

void TstAssistHelper::twoPicturesOneAfterTheOther()
{
    Helper helper;
    // The picture host sets a cookie with the first picture: the second
    // request still goes out without one.
    devserver::HttpResponse first = devserver::HttpResponse::text(
            devserver::PlatformStandIn::makePng(64, 64, 0x336699), "image/png");
    first.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("cdn=1; Path=/")));
    m_server->pictures()->overrideNext("/userlogo/300001.png", first);
    helper.downLoadUserInfo(pictureUrl("/userlogo/300001.png"),
                            pictureUrl("/richlevel/11.png?v=2"));
    // Right after the call nothing is cached yet: both slots are empty and slot 0 is the one being
    // fetched.
    QCOMPARE(helper.GetRodIvodUserInfo(0), QString());
    QCOMPARE(helper.GetRodIvodUserInfo(1), QString());
    QCOMPARE(helper.currentSlot(), 0);

    QTRY_VERIFY_WITH_TIMEOUT(!helper.GetRodIvodUserInfo(0).isEmpty(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!helper.GetRodIvodUserInfo(1).isEmpty(), kWait);
    // -1 once no slot is being fetched.
    QCOMPARE(helper.currentSlot(), -1);

    const QList<devserver::HttpRequest> got = pictureRequests();
    QCOMPARE(got.size(), 2);
    QCOMPARE(got.at(0).path, QString("/userlogo/300001.png"));
    // The host records the path without its query, yet the cached file name keeps "?v=2", as
    // checked below.
    QCOMPARE(got.at(1).path, QString("/richlevel/11.png"));
    // The rich-level request arrives no earlier than the avatar request, matching one fetch after
    // the other.
    QVERIFY(got.at(1).received >= got.at(0).received);
    QVERIFY(!got.at(0).headers.contains("cookie"));
    QVERIFY(!got.at(1).headers.contains("cookie"));

    // The file name keeps the query part; the bytes are the server's.
    const QString rich = cached(tessiva::RichLevelImgDir, "11.png?v=2");
    QCOMPARE(helper.GetRodIvodUserInfo(1), rich);
    QVERIFY(testkit::readFile(rich).startsWith("\x89PNG"));
    QCOMPARE(helper.GetRodIvodUserInfo(0), cached(tessiva::UserLogoImgDir, "300001.png"));
    QVERIFY(QFileInfo(helper.GetRodIvodUserInfo(0)).size() > 0);
    // Nothing but the two pictures in the folders (no temporary files left).
    QCOMPARE(QDir(m_config->configDir() + tessiva::UserLogoImgDir).entryList(QDir::Files),
             QStringList {"300001.png"});
    QCOMPARE(QDir(m_config->configDir() + tessiva::RichLevelImgDir).entryList(QDir::Files),
             QStringList {"11.png?v=2"});
}

void TstAssistHelper::failedAvatarThenGoodRichIcon()
{
    Helper helper;
    // The avatar is not on the picture host: 404.
    helper.downLoadUserInfo(pictureUrl("/userlogo/missing.png"), pictureUrl("/richlevel/3.png"));
    QTRY_VERIFY_WITH_TIMEOUT(!helper.GetRodIvodUserInfo(1).isEmpty(), kWait);
    QCOMPARE(helper.GetRodIvodUserInfo(0), QString());
    QVERIFY(!QFile::exists(cached(tessiva::UserLogoImgDir, "missing.png")));
    QCOMPARE(helper.currentSlot(), -1);

    // Asking again fetches the avatar again; the rich icon now comes from disk.
    m_server->platform()->addPicture("/userlogo/missing.png",
                                     devserver::PlatformStandIn::makePng(8, 8, 0xff0000));
    m_server->pictures()->clearRequests();
    // Now slot 1 is filled from disk during the call, and the only request made is the avatar's
    // retry.
    helper.downLoadUserInfo(pictureUrl("/userlogo/missing.png"), pictureUrl("/richlevel/3.png"));
    QCOMPARE(helper.GetRodIvodUserInfo(1), cached(tessiva::RichLevelImgDir, "3.png"));
    QTRY_VERIFY_WITH_TIMEOUT(!helper.GetRodIvodUserInfo(0).isEmpty(), kWait);
    QCOMPARE(pictureRequests().size(), 1);

    // A picture that never comes ends with the transfer time-out; the next
    // slot is fetched all the same.
    m_config->setOverride("HTTP_TIMEOUT_MS", QString::number(testkit::kHeldBackMs));
    m_server->pictures()->overrideNext("/userlogo/slow.png", devserver::HttpResponse::noReply());
    helper.downLoadUserInfo_anchor(pictureUrl("/userlogo/slow.png"), pictureUrl("/starIcon/5.png"));
    QTRY_VERIFY_WITH_TIMEOUT(!helper.GetRodIvodUserInfo(3).isEmpty(), testkit::kHeldBackMs + kWait);
    QCOMPARE(helper.GetRodIvodUserInfo(2), QString());
}

void TstAssistHelper::unwritableFolderLeavesTheSlotEmpty()
{
    // The avatar folder is a file, so nothing can be written under it.
    const QString folder = m_config->configDir() + tessiva::UserLogoImgDir;
    QVERIFY(QDir(folder).removeRecursively());
    // chopped(1) drops the folder's trailing slash, so a plain file now takes the folder's name.
    QFile blocker(folder.chopped(1));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    Helper helper;
    helper.downLoadUserInfo(pictureUrl("/userlogo/300001.png"), pictureUrl("/richlevel/2.png"));
    QTRY_VERIFY_WITH_TIMEOUT(!helper.GetRodIvodUserInfo(1).isEmpty(), kWait);
    QCOMPARE(helper.GetRodIvodUserInfo(0), QString());
    // Both pictures are still requested. Only writing the avatar fails, which leaves slot 0 empty
    // while slot 1 is filled.
    QCOMPARE(pictureRequests().size(), 2);

    // A missing folder is made.
    QVERIFY(QDir(m_config->configDir() + tessiva::StarIconImgDir).removeRecursively());
    // An empty avatar URL is passed, so the only fetch is the star icon, into a folder that must
    // be recreated first.
    helper.downLoadUserInfo_anchor(QString(), pictureUrl("/starIcon/4.png"));
    QTRY_COMPARE_WITH_TIMEOUT(helper.GetRodIvodUserInfo(3),
                              cached(tessiva::StarIconImgDir, "4.png"), kWait);
    QVERIFY(QFileInfo(helper.GetRodIvodUserInfo(3)).isFile());
}

void TstAssistHelper::emptyUrls()
{
    Helper helper;
    // No rich-level picture: the slot names the cache folder at once.
    helper.downLoadUserInfo(pictureUrl("/userlogo/300001.png"), QString());
    // An empty rich-level URL requests nothing and sets slot 1 to the bare folder path at once.
    QCOMPARE(helper.GetRodIvodUserInfo(1), m_config->configDir() + tessiva::RichLevelImgDir);
    QVERIFY(helper.GetRodIvodUserInfo(1).endsWith('/'));
    QTRY_VERIFY_WITH_TIMEOUT(!helper.GetRodIvodUserInfo(0).isEmpty(), kWait);

    // No star icon: slot 3 stays empty, slot 2 as usual.
    helper.downLoadUserInfo_anchor(pictureUrl("/userlogo/300001.png"), QString());
    // Filled during the call from the file that slot 0's fetch just cached.
    QCOMPARE(helper.GetRodIvodUserInfo(2), cached(tessiva::UserLogoImgDir, "300001.png"));
    QCOMPARE(helper.GetRodIvodUserInfo(3), QString());
    QTest::qWait(50);
    // The whole test makes one request, the first avatar fetch.
    QCOMPARE(pictureRequests().size(), 1);
}

void TstAssistHelper::refusedFileNames_data()
{
    QTest::addColumn<QString>("path");
    // Each path's last segment is empty, ".", "..", or contains backslashes. The helper requests
    // none of them and leaves slot 0 empty.
    QTest::newRow("ends with slash") << "/userlogo/";
    QTest::newRow("dot") << "/userlogo/.";
    QTest::newRow("dot dot") << "/userlogo/..";
    QTest::newRow("backslash") << "/userlogo/..\\..\\evil.png";
}

void TstAssistHelper::refusedFileNames()
{
    QFETCH(QString, path);
    Helper helper;
    helper.downLoadUserInfo(pictureUrl(path), pictureUrl("/richlevel/1.png"));
    QCOMPARE(helper.GetRodIvodUserInfo(0), QString());
    QTRY_VERIFY_WITH_TIMEOUT(!helper.GetRodIvodUserInfo(1).isEmpty(), kWait);
    QCOMPARE(helper.GetRodIvodUserInfo(0), QString());
    QCOMPARE(pictureRequests().size(), 1); // only the rich icon
    QVERIFY(QDir(m_config->configDir() + tessiva::UserLogoImgDir).isEmpty());
    // No file appears at the place the backslashed segments would climb to.
    QVERIFY(!QFile::exists(m_config->configDir() + "/live_control/evil.png"));
}

void TstAssistHelper::resetSlotIgnoresTheEarlierPicture()
{
    Helper helper;
    // The first avatar comes late, but whole; the second call, for another
    // avatar, is made while it is on its way, and its own avatar comes later
    // still.
    const QByteArray late = devserver::PlatformStandIn::makePng(64, 64, 0xff0000);
    // The first avatar is answered after 300 ms, and the second after 1500 ms.
    m_server->pictures()->overrideNext(
            "/userlogo/300001.png",
            devserver::HttpResponse::delayed(devserver::HttpResponse::text(late, "image/png"),
                                             300));
    m_server->pictures()->overrideNext(
            "/userlogo/300002.png",
            devserver::HttpResponse::delayed(
                    devserver::HttpResponse::text(
                            devserver::PlatformStandIn::makePng(64, 64, 0x00ff00), "image/png"),
                    1500));
    helper.downLoadUserInfo(pictureUrl("/userlogo/300001.png"), pictureUrl("/richlevel/1.png"));
    // This call is made while the first avatar is still on its way, and it resets slots 0 and 1 to
    // the new URLs.
    helper.downLoadUserInfo(pictureUrl("/userlogo/300002.png"), pictureUrl("/richlevel/2.png"));

    // The late picture arrives and is cached, and the next one is asked for
    // at once: the slot, which now waits for another picture, stays empty.
    QTRY_COMPARE_WITH_TIMEOUT(pictureRequests().size(), 2, kWait);
    QCOMPARE(pictureRequests().last().path, QStringLiteral("/userlogo/300002.png"));
    QCOMPARE(testkit::readFile(cached(tessiva::UserLogoImgDir, "300001.png")), late);
    QCOMPARE(helper.GetRodIvodUserInfo(0), QString());

    QTRY_VERIFY_WITH_TIMEOUT(!helper.GetRodIvodUserInfo(0).isEmpty()
                                     && !helper.GetRodIvodUserInfo(1).isEmpty(),
                             kWait);
    QCOMPARE(helper.GetRodIvodUserInfo(0), cached(tessiva::UserLogoImgDir, "300002.png"));
    QCOMPARE(helper.GetRodIvodUserInfo(1), cached(tessiva::RichLevelImgDir, "2.png"));
    QTRY_COMPARE_WITH_TIMEOUT(helper.currentSlot(), -1, kWait);
    // Three requests in all: 300001.png, 300002.png and richlevel/2.png. The call that replaced it
    // dropped richlevel/1.png before it was fetched.
    QCOMPARE(pictureRequests().size(), 3); // the first rich-level icon was never fetched
}

void TstAssistHelper::unboundedRepliesEnd_data()
{
    // The picture host's own trickle: a byte every 100 ms.
    testkit::addUnboundedRows(tessiva::ReplyKind::Picture,
                              devserver::DevServer::kTrickleIntervalMs);
}

void TstAssistHelper::unboundedRepliesEnd()
{
    QFETCH(int, trickleMs);
    QFETCH(QString, bound);
    QFETCH(QString, timeoutMs);
    // Each row's time-out override is the bound that must end the never-ending reply.
    m_config->setOverride(QStringLiteral("HTTP_TIMEOUT_MS"), timeoutMs);
    const QString warnLog = m_config->logDir() + "/warn.log";
    const QString picturePath
            = QString::fromLatin1(trickleMs > 0 ? devserver::DevServer::kTricklePicturePath
                                                : devserver::DevServer::kEndlessPicturePath);
    const devserver::HttpResponse roomAnswer = testkit::unboundedAnswer(trickleMs);

    // A picture without end leaves its slot empty and writes no file; the
    // next slot is fetched all the same.
    Helper helper;
    const QString avatar = m_server->pictures()->origin() + picturePath + "300009.png";
    helper.downLoadUserInfo(avatar, pictureUrl("/richlevel/6.png"));
    QTRY_VERIFY_WITH_TIMEOUT(!helper.GetRodIvodUserInfo(1).isEmpty(), kWait);
    QCOMPARE(helper.GetRodIvodUserInfo(0), QString());
    QVERIFY(!QFileInfo::exists(cached(tessiva::UserLogoImgDir, "300009.png")));
    QStringList lines = testkit::linesWith(warnLog, picturePath + "300009.png");
    // Exactly one warning names the picture. It comes from QAssistHelperClass::get and ends with
    // the row's bound text.
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains("QAssistHelperClass::get") && lines.first().endsWith(bound),
             qPrintable(lines.first()));

    // A room whose information never ends adds nothing to the batch, which
    // goes on and ends.
    m_server->http("PLATFORM_SERVICE")
            ->overrideNext("/VServices/RoomService.RoomService.roomInfo/endless", roomAnswer);
    m_server->http("PLATFORM_SERVICE")
            ->overrideNext("/VServices/RoomService.RoomService.roomInfo/b",
                           devserver::HttpResponse::text("B"));
    // Room "endless" gets the never-ending answer and "b" answers "B". Only "B" and the marker are
    // queued, so the batch still moves on and ends.
    helper.getAnchorImgByRoomId("endless,b");
    QList<QString> got;
    // Each call takes and clears the queue, so results are accumulated with += across the polled
    // retries.
    QTRY_COMPARE_WITH_TIMEOUT(got += helper.GetRodIvodUserImgAndExperience(),
                              (QList<QString> {"B", kMarker}), kWait);
    lines = testkit::linesWith(warnLog, "roomInfo/endless");
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().endsWith(bound), qPrintable(lines.first()));
}

void TstAssistHelper::batchCollectsBodiesAndEndMarker()
{
    Helper helper;
    devserver::HttpServer *service = m_server->http("PLATFORM_SERVICE");
    devserver::HttpResponse r1 = devserver::HttpResponse::text(R"({"room":"r1"})");
    r1.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("track=abc; Path=/")));
    service->overrideNext("/VServices/RoomService.RoomService.roomInfo/r1", r1);
    service->overrideNext(
            "/VServices/RoomService.RoomService.roomInfo/r2",
            devserver::HttpResponse::text(QByteArray(R"({"room":"r2"})") + '\0' + "tail"));
    // The empty id between the commas is skipped: two requests go out, in list order.
    helper.getAnchorImgByRoomId("r1,,r2");
    QList<QString> got;
    QTRY_COMPARE_WITH_TIMEOUT(got += helper.GetRodIvodUserImgAndExperience(),
                              (QList<QString> {R"({"room":"r1"})", R"({"room":"r2"})", kMarker}),
                              kWait);
    const QList<devserver::HttpRequest> sent = service->requests();
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.at(0).path, QString("/VServices/RoomService.RoomService.roomInfo/r1"));
    QCOMPARE(sent.at(1).path, QString("/VServices/RoomService.RoomService.roomInfo/r2"));
    QVERIFY(sent.at(1).received >= sent.at(0).received);
    QVERIFY(!sent.at(0).headers.contains("cookie"));
    // The cookie set with r1's reply is not sent with r2's request.
    QVERIFY(!sent.at(1).headers.contains("cookie")); // not even one the server set
    // Once taken, the queue stays empty.
    QVERIFY(helper.GetRodIvodUserImgAndExperience().isEmpty());
}

void TstAssistHelper::batchTextsStayUntilTaken()
{
    Helper helper;
    devserver::HttpServer *service = m_server->http("PLATFORM_SERVICE");
    service->overrideNext("/VServices/RoomService.RoomService.roomInfo/a",
                          devserver::HttpResponse::text("A"));
    service->overrideNext("/VServices/RoomService.RoomService.roomInfo/b",
                          devserver::HttpResponse::text("B"));
    // The first batch has ended (its reply handled) before the next starts.
    auto *network = helper.findChild<QNetworkAccessManager *>();
    QVERIFY(network);
    QSignalSpy replies(network, &QNetworkAccessManager::finished);
    helper.getAnchorImgByRoomId("a");
    QTRY_COMPARE_WITH_TIMEOUT(replies.count(), 1, kWait);
    QCOMPARE(service->requests().size(), 1);
    helper.getAnchorImgByRoomId("b");
    QList<QString> got;
    // Texts from both batches wait in order, each followed by its marker, until taken.
    QTRY_COMPARE_WITH_TIMEOUT(got += helper.GetRodIvodUserImgAndExperience(),
                              (QList<QString> {"A", kMarker, "B", kMarker}), kWait);
}

void TstAssistHelper::newBatchReplacesTheRunningOne()
{
    m_config->setOverride("HTTP_TIMEOUT_MS", QString::number(testkit::kHeldBackMs));
    Helper helper;
    devserver::HttpServer *service = m_server->http("PLATFORM_SERVICE");
    service->overrideNext("/VServices/RoomService.RoomService.roomInfo/slow",
                          devserver::HttpResponse::noReply());
    service->overrideNext("/VServices/RoomService.RoomService.roomInfo/b",
                          devserver::HttpResponse::text("B"));
    // Room "slow" never answers, and "b" is requested before that reply ends. The running batch is
    // replaced, so "x" is never asked for.
    helper.getAnchorImgByRoomId("slow,x");
    helper.getAnchorImgByRoomId("b");
    QList<QString> got;
    QTRY_COMPARE_WITH_TIMEOUT(got += helper.GetRodIvodUserImgAndExperience(),
                              (QList<QString> {"B", kMarker}), kWait);
    // The replaced batch's time-out adds nothing and fetches nothing more.
    QTRY_COMPARE_WITH_TIMEOUT(testkit::pendingReplies(helper), 0, testkit::kHeldBackMs + kWait);
    QVERIFY(helper.GetRodIvodUserImgAndExperience().isEmpty());
    // Two requests: "slow" and "b".
    QCOMPARE(service->requests().size(), 2);
}

void TstAssistHelper::batchWithoutIds_data()
{
    // Lists with no non-empty id make no request and queue nothing, not even the marker.
    QTest::addColumn<QString>("ids");
    QTest::newRow("empty") << "";
    QTest::newRow("comma") << ",";
    QTest::newRow("commas") << ",,,";
}

void TstAssistHelper::batchWithoutIds()
{
    QFETCH(QString, ids);
    Helper helper;
    helper.getAnchorImgByRoomId(ids);
    QTest::qWait(50);
    QVERIFY(helper.GetRodIvodUserImgAndExperience().isEmpty());
    QVERIFY(m_server->http("PLATFORM_SERVICE")->requests().isEmpty());
}

void TstAssistHelper::batchFailedRoomStillEnds()
{
    Helper helper;
    devserver::HttpServer *service = m_server->http("PLATFORM_SERVICE");
    service->overrideNext("/VServices/RoomService.RoomService.roomInfo/1",
                          devserver::HttpResponse::error(500));
    helper.getAnchorImgByRoomId(QStringLiteral("1,%1").arg(devserver::demo::kRoomId));
    QList<QString> got;
    QTRY_VERIFY_WITH_TIMEOUT((got += helper.GetRodIvodUserImgAndExperience()).contains(kMarker),
                             kWait);
    QCOMPARE(got.size(), 2);
    QCOMPARE(QJsonDocument::fromJson(got.first().toUtf8())
                     .object()
                     .value("data")
                     .toObject()
                     .value("roomId")
                     .toString(),
             QString::fromUtf8(devserver::demo::kRoomId));
}

void TstAssistHelper::batchDecodesGbkReplies()
{
    // The platform answers in GBK and says so; a reply without a charset is
    // read as UTF-8.
    Helper helper;
    devserver::HttpServer *service = m_server->http("PLATFORM_SERVICE");
    service->overrideNext(
            "/VServices/RoomService.RoomService.roomInfo/u8",
            devserver::HttpResponse::text(QStringLiteral("演示").toUtf8(), "application/json"));
    helper.getAnchorImgByRoomId(QStringLiteral("%1,u8").arg(devserver::demo::kRoomId));
    QList<QString> got;
    QTRY_VERIFY_WITH_TIMEOUT((got += helper.GetRodIvodUserImgAndExperience()).contains(kMarker),
                             kWait);
    // The demo room's body, the UTF-8 body and the marker. The demo body must decode to the demo
    // nickname.
    QCOMPARE(got.size(), 3);
    QCOMPARE(QJsonDocument::fromJson(got.at(0).toUtf8())
                     .object()
                     .value("data")
                     .toObject()
                     .value("nickName")
                     .toString(),
             QString::fromUtf8(devserver::demo::kAnchorNickname));
    QCOMPARE(got.at(1), QStringLiteral("演示"));
}

QTEST_GUILESS_MAIN(TstAssistHelper)
#include "tst_assisthelper.moc"
