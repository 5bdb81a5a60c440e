/*
 * Exercises QRodIvodClass directly over loopback HTTP. A new DevServer and config are built in
 * init and torn down in cleanup, so request logs, one-shot overrides and settings do not carry
 * over between test functions. Each test builds its own Client with reply slots of its own. A flag
 * method starts its request and returns while it is in flight, with currentFlag naming that flag.
 * The finished reply, or the network's error text, is filed under the flag, and waitFor polls it
 * until it is non-empty.
 */
#include "demodata.h"
#include "devserver.h"
#include "devserverkit.h"
#include "gbkfixtures.h"
#include "platform.h"
#include "qrodivodclass.h"
#include "testkit.h"
#include "textcodec.h"

#include <QtNetwork>
#include <QtTest>

#include <memory>

using hollisfer::QRodIvodClass;

namespace {

// A fresh request client for each test (the library's own is one per process).
class Client : public QRodIvodClass
{
public:
    Client() = default;
};

constexpr int kWait = 5000;
// The cookie handed over through get_info_from_url; every request that carries a cookie must send
// exactly this text.
const QString kCookie = QString::fromUtf8(devserver::demo::kCookie);
const QString kRoom = QString::fromUtf8(devserver::demo::kRoomId);

} // namespace

// The platform web library's flag requests against the platform stand-in,
// over loopback HTTP.
class TstRodIvod : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void requestTargets_data();
    void requestTargets();
    void replyMarks();
    void timeOutGivesTheNetworkErrorText();
    void unboundedRepliesEnd_data();
    void unboundedRepliesEnd();
    void replyIsFiledUnderItsOwnFlag();
    void latestRequestOfAFlagWins();
    void socketAddressReply();
    void idsFromTheAnchorReply();
    void idsThatAreNotTextsReadEmpty();
    void gbkBodyDecoded_data();
    void gbkBodyDecoded();
    void muteArguments_data();
    void muteArguments();
    void kickCarriesCookieAndStamp();
    void roomManageStamp_data();
    void roomManageStamp();
    void cookieHeaderBeforeAnyCookie();
    void serverCookiesChangeNoHeader();
    void redirectIsFiledAsItIs();

private:
    // Looks up one of the dev server's HTTP servers by its role name, such as PLATFORM_SERVICE.
    devserver::HttpServer *http(const char *name) const
    {
        return m_server->http(QString::fromLatin1(name));
    }
    devserver::PlatformStandIn *platform() const { return m_server->platform(); }
    // Polls the client's slot for flag until it is non-empty. The caller chooses the limit, which
    // matters for requests the server holds back. The lambda is needed because
    // QTRY_VERIFY_WITH_TIMEOUT returns from its enclosing function on failure.
    static QString waitFor(const QRodIvodClass &client, int flag, int timeoutMs = kWait)
    {
        QString text;
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(!(text = client.GetWebResultByFlag(flag)).isEmpty(),
                                     timeoutMs);
        }();
        return text;
    }

    // Held by pointer so that init builds both afresh and cleanup destroys them in a chosen order,
    // the server first.
    std::unique_ptr<testkit::TestConfig> m_config;
    std::unique_ptr<devserver::DevServer> m_server;
};

void TstRodIvod::init()
{
    m_config = std::make_unique<testkit::TestConfig>();
    m_server = std::make_unique<devserver::DevServer>();
    QString error;
    QVERIFY2(m_server->start(devserver::DevServer::Ports::Ephemeral, &error), qPrintable(error));
    m_server->applyToEnvironment();
}

void TstRodIvod::cleanup()
{
    m_server.reset();
    m_config.reset();
}

// One row per flag: the named server that must receive the GET, its path, the query items it must
// carry, and whether the cookie header must be present.
void TstRodIvod::requestTargets_data()
{
    QTest::addColumn<int>("flag");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("query"); // items that must be there, "&"-joined
    QTest::addColumn<bool>("cookie");

    QTest::newRow("1001 current user")
            << 1001 << "PLATFORM_WEB"
            << "/biz/UserPlat/UserService/UserService/getCurrentUserInfoV2"
            << "" << true;
    QTest::newRow("1003 room check")
            << 1003 << "PLATFORM_SERVICE"
            << "/VServices/RoomService.RoomService.roomInfo/" + kRoom << "" << false;
    // The time stamp item _ changes with each request, so requestTargets checks it separately.
    QTest::newRow("1004 socket address")
            << 1004 << "SOCKET_SCHEDULER"
            << "/socket_scheduler/pc/v2/address.jsonp"
            << "_p=0&_v=7.0.0&pv=20171111&rid=" + kRoom + "&cid=100&at=101" << true;
    QTest::newRow("1005 anchor") << 1005 << "PLATFORM_SERVICE"
                                 << "/VServices/RoomService.RoomService.roomInfo/" + kRoom << ""
                                 << false;
    QTest::newRow("3 announcement")
            << 3 << "PLATFORM_SERVICE"
            << "/VServices/RoomService.RoomService.getInfo/" + kRoom << "" << false;
    QTest::newRow("10000 live check") << 10000 << "PLATFORM_SERVICE"
                                      << "/miclink/isRoomLinkMic.jsonp"
                                      << "roomId=" + kRoom << false;
}

void TstRodIvod::requestTargets()
{
    QFETCH(int, flag);
    QFETCH(QString, server);
    QFETCH(QString, path);
    QFETCH(QString, query);
    QFETCH(bool, cookie);

    Client client;
    // The cookie is handed over once and kept for every later request.
    if (flag != 1001) {
        // Every flag but 1001 hands over the cookie first. A row without the cookie column thus
        // shows that the header is left out even while a cookie is stored.
        client.get_info_from_url(kCookie);
        waitFor(client, 1001);
    }
    devserver::HttpServer *target = m_server->http(server);
    // Cleared after that first request, so exactly one request under test is logged.
    target->clearRequests();

    switch (flag) {
    case 1001:
        client.get_info_from_url(kCookie);
        break;
    case 1003:
        client.check_room_id_exist(kRoom);
        break;
    case 1004:
        client.GetSocketInfo(kRoom);
        break;
    case 1005:
        client.setAnchorInfo(kRoom);
        break;
    case 3:
        client.send_bind_room_request(kRoom);
        break;
    case 10000:
        client.isRoomLinkMic_request(kRoom);
        break;
    }
    // currentFlag names the request in flight and turns back to -1 once its reply is filed.
    QCOMPARE(client.currentFlag(), flag);
    QCOMPARE(client.GetWebResultByFlag(flag), QString()); // pending
    const QString text = waitFor(client, flag);
    QCOMPARE(client.currentFlag(), -1);

    const QList<devserver::HttpRequest> got = target->requests();
    QCOMPARE(got.size(), 1);
    const devserver::HttpRequest &r = got.first();
    QCOMPARE(r.method, QByteArray("GET"));
    QCOMPARE(r.path, path);
    QVERIFY(r.body.isEmpty());
    // Only the listed items are checked, and other items may be present. section('=', 1) keeps the
    // rest of an item, so a value may hold further '=' signs.
    for (const QString &item : query.split('&', Qt::SkipEmptyParts)) {
        const QString key = item.section('=', 0, 0);
        QCOMPARE(r.query.queryItemValue(key), item.section('=', 1));
    }
    // The header carries the cookie in local 8-bit encoding. Rows without the cookie column must
    // carry no such header at all.
    if (cookie)
        QCOMPARE(r.header("cookie"), tessiva::toLocal8Bit(kCookie));
    else
        QVERIFY(!r.headers.contains("cookie"));

    // The stand-in answers a JSON object with an integer code 0.
    const QJsonObject reply = QJsonDocument::fromJson(text.toUtf8()).object();
    QVERIFY2(reply.value("code").isDouble(), qPrintable(text));
    // The live check answers 0 only while the room is live; otherwise only the type of the code is
    // checked.
    if (flag != 10000 || platform()->room(kRoom).live)
        QCOMPARE(reply.value("code").toInt(), 0);

    if (flag == 1004) {
        // The _ item counts seconds since the epoch, so it must lie within a minute of the test's
        // own clock.
        const qint64 stamp = r.query.queryItemValue("_").toLongLong();
        QVERIFY(qAbs(stamp - QDateTime::currentSecsSinceEpoch()) < 60);
    }
}

// Tells apart the readings of a slot: the error mark for a flag never asked and for the idle mark
// -1, empty while pending or after a reset, and text once a reply is filed.
void TstRodIvod::replyMarks()
{
    Client client;
    QCOMPARE(client.GetWebResultByFlag(1006), QString("_error_result_"));
    QCOMPARE(client.GetWebResultByFlag(-1), QString("_error_result_"));
    client.setWebResultByFlagNull(1006);
    QCOMPARE(client.GetWebResultByFlag(1006), QString());

    // A failure reads as the network layer's words for it.
    http("PLATFORM_SERVICE")
            ->overrideNext("/VServices/RoomService.RoomService.getInfo/" + kRoom,
                           devserver::HttpResponse::error(500));
    // The status 500 set for the next getInfo request makes this bind fail.
    client.send_bind_room_request(kRoom);
    QCOMPARE(client.GetWebResultByFlag(3), QString());
    // The filed text is the network error string, which is not JSON, so a reader that parses
    // replies cannot mistake it for one.
    const QString error = waitFor(client, 3);
    QVERIFY2(error.contains("Internal Server Error"), qPrintable(error));
    QVERIFY(QJsonDocument::fromJson(error.toUtf8()).isNull());

    // Reset after a reply: empty again, not the error mark.
    client.setWebResultByFlagNull(3);
    QCOMPARE(client.GetWebResultByFlag(3), QString());

    // A finished request never reads as pending: an empty body reads as a
    // failure, in words that no reader takes for a reply.
    http("PLATFORM_SERVICE")
            ->overrideNext("/VServices/RoomService.RoomService.roomInfo/" + kRoom,
                           devserver::HttpResponse::text(QByteArray()));
    // An empty body would leave the slot looking pending. Instead kEmptyReplyText is filed, which
    // is neither empty nor JSON.
    client.setAnchorInfo(kRoom);
    const QString empty = waitFor(client, 1005);
    QCOMPARE(empty, QString::fromLatin1(QRodIvodClass::kEmptyReplyText));
    QVERIFY(QJsonDocument::fromJson(empty.toUtf8()).isNull());
    QCOMPARE(client.currentFlag(), -1);
}

void TstRodIvod::timeOutGivesTheNetworkErrorText()
{
    // A 300 ms limit, and the next two roomInfo requests go unanswered: one from the client and
    // one from the plain manager below.
    m_config->setOverride("HTTP_TIMEOUT_MS", "300");
    const QString path = "/VServices/RoomService.RoomService.roomInfo/" + kRoom;
    http("PLATFORM_SERVICE")->overrideNext(path, devserver::HttpResponse::noReply(), 2);

    Client client;
    client.setAnchorInfo(kRoom);

    // What the network layer itself says about a transfer that times out.
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(m_server->origin("PLATFORM_SERVICE") + path));
    // The same 300 ms limit, so its errorString is the exact text the client must file.
    request.setTransferTimeout(300);
    QNetworkReply *plain = manager.get(request);
    QSignalSpy done(plain, &QNetworkReply::finished);
    QVERIFY(done.wait(kWait));
    QVERIFY(plain->error() != QNetworkReply::NoError);

    const QString text = waitFor(client, 1005);
    QCOMPARE(text, plain->errorString());
    QCOMPARE(client.currentFlag(), -1);
    delete plain;
}

void TstRodIvod::unboundedRepliesEnd_data()
{
    // The rows supply trickleMs, timeoutMs and the bound text that must end the warning line.
    testkit::addUnboundedRows(tessiva::ReplyKind::Json);
}

void TstRodIvod::unboundedRepliesEnd()
{
    QFETCH(int, trickleMs);
    QFETCH(QString, bound);
    QFETCH(QString, timeoutMs);
    m_config->setOverride(QStringLiteral("HTTP_TIMEOUT_MS"), timeoutMs);
    const QString path = "/VServices/RoomService.RoomService.roomInfo/" + kRoom;
    // The next roomInfo answer comes from testkit::unboundedAnswer, paced by trickleMs. The client
    // ends the transfer itself and files Operation canceled.
    http("PLATFORM_SERVICE")->overrideNext(path, testkit::unboundedAnswer(trickleMs));

    Client client;
    client.setAnchorInfo(kRoom);
    // The flag reads as any failed request does: the network's error text.
    QCOMPARE(waitFor(client, 1005), QStringLiteral("Operation canceled"));
    QCOMPARE(client.currentFlag(), -1);
    // Exactly one warning line mentions the path. It comes from QRodIvodClass::get and ends with
    // the row's bound.
    const QStringList lines = testkit::linesWith(m_config->logDir() + "/warn.log", path);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains("QRodIvodClass::get") && lines.first().endsWith(bound),
             qPrintable(lines.first()));
}

void TstRodIvod::replyIsFiledUnderItsOwnFlag()
{
    // Long enough for the answered requests on a busy machine: the held-back
    // one must still be pending when they are filed.
    m_config->setOverride("HTTP_TIMEOUT_MS", QString::number(testkit::kHeldBackMs));
    Client client;
    client.setAnchorInfo(kRoom);
    waitFor(client, 1005);

    // The room check is held back by the server; the star tags and a kick
    // that start after it answer first.
    http("PLATFORM_SERVICE")
            ->overrideNext("/VServices/RoomService.RoomService.roomInfo/" + kRoom,
                           devserver::HttpResponse::noReply());
    // The room check uses the held-back roomInfo path. The star tags and the kick use other paths
    // and are answered.
    client.check_room_id_exist(kRoom);
    client.SetAnchor_StarsTag();
    client.kickoff_user(QString(), "300002", QStringLiteral("观众"));
    // The kick has reached the server once the platform logs one room-manage request.
    QTRY_COMPARE_WITH_TIMEOUT(platform()->roomManageRequests().size(), 1, kWait);

    const QString tags = waitFor(client, 1006);
    QVERIFY2(tags.contains("tagsName"), qPrintable(tags));
    // The star tag reply did not land under 1003, whose slot still reads empty.
    QCOMPARE(client.GetWebResultByFlag(1003), QString()); // still its own, still pending

    // The kick's reply is filed nowhere, also not under the idle mark: once
    // it has been handled, only the held-back request is left.
    QTRY_COMPARE_WITH_TIMEOUT(testkit::pendingReplies(client), 1, kWait);
    QCOMPARE(client.GetWebResultByFlag(-1), QString("_error_result_"));
    QCOMPARE(client.GetWebResultByFlag(1006), tags);

    // The held-back request times out under its own flag.
    const QString check = waitFor(client, 1003, testkit::kHeldBackMs + kWait);
    QVERIFY(QJsonDocument::fromJson(check.toUtf8()).isNull());
    QCOMPARE(client.GetWebResultByFlag(1006), tags);
}

// Two socket requests share flag 1004. The slot keeps the serial and reply of the latest one, and
// the first one's late time-out must not overwrite them.
void TstRodIvod::latestRequestOfAFlagWins()
{
    // Long enough for the answered requests on a busy machine.
    m_config->setOverride("HTTP_TIMEOUT_MS", QString::number(testkit::kHeldBackMs));
    Client client;
    // Only the next socket request is held back, so the second GetSocketInfo is answered.
    http("SOCKET_SCHEDULER")
            ->overrideNext("/socket_scheduler/pc/v2/address.jsonp",
                           devserver::HttpResponse::noReply());
    QCOMPARE(client.GetWebSerialByFlag(1004), 0); // never requested
    client.GetSocketInfo(kRoom); // held back, times out later
    const qint64 first = client.GetWebSerialByFlag(1004);
    client.setAnchorInfo(kRoom);
    client.GetSocketInfo(kRoom);
    const qint64 second = client.GetWebSerialByFlag(1004);
    // Serials are positive and grow with every request across flags: first, then the serial of
    // 1005, then second.
    QVERIFY(first > 0);
    // Each request its own serial, whatever its flag.
    QVERIFY(client.GetWebSerialByFlag(1005) > first);
    QVERIFY(second > client.GetWebSerialByFlag(1005));
    const QString address = waitFor(client, 1004);
    QVERIFY(address.contains("soctoken"));
    QCOMPARE(client.GetWebSerialByFlag(1004), second);

    // The first request's time-out comes after the answer and changes nothing.
    QTRY_COMPARE_WITH_TIMEOUT(testkit::pendingReplies(client), 0, testkit::kHeldBackMs + kWait);
    QCOMPARE(client.GetWebResultByFlag(1004), address);
    QCOMPARE(client.GetWebSerialByFlag(1004), second);
}

// The token must be one the platform issued for this room and granted to the user from the cookie,
// so the cookie is handed over first.
void TstRodIvod::socketAddressReply()
{
    platform()->setSocketHost("127.0.0.1:45678");
    Client client;
    client.get_info_from_url(kCookie);
    waitFor(client, 1001);
    client.GetSocketInfo(kRoom);
    const QJsonObject reply = QJsonDocument::fromJson(waitFor(client, 1004).toUtf8()).object();
    QCOMPARE(reply.value("code").toInt(-1), 0);
    const QJsonObject data = reply.value("data").toObject();
    QCOMPARE(data.value("addrs").toArray().at(0).toObject().value("host").toString(),
             QString("127.0.0.1:45678"));
    const QString token = data.value("soctoken").toString();
    QVERIFY(!token.isEmpty());
    QVERIFY(platform()->isSocketToken(kRoom, token));
    QCOMPARE(platform()->socketGrants().last().userId,
             QString::fromUtf8(devserver::demo::kPlatformUserId));

    // A room of its own address (a PK opponent's, say).
    platform()->setSocketHostForRoom("100777", "127.0.0.1:45679");
    client.GetSocketInfo("100777");
    QVERIFY(waitFor(client, 1004).contains("127.0.0.1:45679"));

    // Asked by its short number, the room is named by its id.
    client.GetSocketInfo(QString::fromUtf8(devserver::demo::kRoomCustomId));
    const QJsonObject named = QJsonDocument::fromJson(waitFor(client, 1004).toUtf8()).object();
    QCOMPARE(named.value("data").toObject().value("roomId").toString(), kRoom);
}

// The ids used for star tags and mutes come from the last anchor reply that could be read. They
// are empty before such a reply and are kept when a later reply names an unknown room or cannot be
// read.
void TstRodIvod::idsFromTheAnchorReply()
{
    Client client;
    client.get_info_from_url(kCookie);
    waitFor(client, 1001);

    // Before any anchor reply the ids are empty.
    client.SetAnchor_StarsTag();
    waitFor(client, 1006);
    // With no anchor id yet, the star tags path ends in an empty segment.
    QCOMPARE(http("PLATFORM_SERVICE")->requests().last().path,
             QString("/VServices/StarTagsService.StarTagsService.getStarUserTagsList/"));
    client.banChat_user("x", "300002", "a");
    QTRY_COMPARE_WITH_TIMEOUT(platform()->roomManageRequests().size(), 1, kWait);
    // The operator user and the room are empty in the mute arguments before any anchor reply.
    QCOMPARE(platform()->roomManageRequests().last().argsText,
             QString(R"(["","300002","",300,"a"])"));

    client.setAnchorInfo(kRoom);
    const QString text = waitFor(client, 1005);
    QVERIFY(text.contains(QString::fromUtf8(devserver::demo::kAnchorNickname)));
    QCOMPARE(client.userId(), QString::fromUtf8(devserver::demo::kAnchorUserId));
    QCOMPARE(client.rodivodId(), QString::fromUtf8(devserver::demo::kAnchorPlatformId));
    QCOMPARE(client.roomId(), kRoom);

    client.SetAnchor_StarsTag();
    const QJsonArray tags = QJsonDocument::fromJson(waitFor(client, 1006).toUtf8())
                                    .object()
                                    .value("data")
                                    .toArray();
    QCOMPARE(http("PLATFORM_SERVICE")->requests().last().path,
             "/VServices/StarTagsService.StarTagsService.getStarUserTagsList/"
                     + QString::fromUtf8(devserver::demo::kAnchorPlatformId));
    QCOMPARE(tags.size(), platform()->room(kRoom).starTags.size());

    client.banChat_user("x", "300002", "a");
    QTRY_COMPARE_WITH_TIMEOUT(platform()->roomManageRequests().size(), 2, kWait);
    const devserver::RoomManageRequest mute = platform()->roomManageRequests().last();
    QCOMPARE(mute.operatorUserId, QString::fromUtf8(devserver::demo::kAnchorUserId));
    QCOMPARE(mute.roomId, kRoom);

    // An unknown room leaves the ids as they were.
    client.setAnchorInfo("999999");
    waitFor(client, 1005);
    QCOMPARE(client.rodivodId(), QString::fromUtf8(devserver::demo::kAnchorPlatformId));

    // So does a reply that repeats a key: it is filed, but no document reads
    // it (one would lose memory on it), and the warn log says so.
    http("PLATFORM_SERVICE")
            ->overrideNext("/VServices/RoomService.RoomService.roomInfo/" + kRoom,
                           devserver::HttpResponse::text(
                                   R"({"data":{"userId":"u","rodivodId":"r","roomId":"1"},)"
                                   R"("data":{"userId":"v"}})"));
    client.setAnchorInfo(kRoom);
    QVERIFY(waitFor(client, 1005).startsWith(R"({"data")"));
    QCOMPARE(client.rodivodId(), QString::fromUtf8(devserver::demo::kAnchorPlatformId));
    // The warning line is tab-separated and names the function that rejected the reply.
    QVERIFY(testkit::readFile(m_config->logDir() + "/warn.log")
                    .contains("\tfunction (QRodIvodClass::readAnchorIds)\tline "));
}

// Ids given as JSON numbers are not taken as text. Each one reads empty, replacing the earlier
// values instead of keeping them, as an unknown room does.
void TstRodIvod::idsThatAreNotTextsReadEmpty()
{
    Client client;
    client.setAnchorInfo(kRoom);
    waitFor(client, 1005);
    QVERIFY(!client.rodivodId().isEmpty());

    http("PLATFORM_SERVICE")
            ->overrideNext("/VServices/RoomService.RoomService.roomInfo/" + kRoom,
                           devserver::HttpResponse::text(
                                   R"({"code":0,"data":{"userId":1,"rodivodId":2,"roomId":3}})"));
    client.setAnchorInfo(kRoom);
    waitFor(client, 1005);
    QCOMPARE(client.userId(), QString());
    QCOMPARE(client.rodivodId(), QString());
    QCOMPARE(client.roomId(), QString());
}

// Each fixture pairs a text with its GBK bytes and names its row.
void TstRodIvod::gbkBodyDecoded_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    for (const testkit::gbk::Fixture &f : testkit::gbk::fixtures())
        QTest::newRow(f.name) << f.text << f.bytes;
}

void TstRodIvod::gbkBodyDecoded()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    Client client;
    // The raw GBK bytes go inside a JSON string, with the charset named in the content type. The
    // client must decode them so the filed text parses back to the original.
    http("PLATFORM_SERVICE")
            ->overrideNext("/VServices/RoomService.RoomService.getInfo/" + kRoom,
                           devserver::HttpResponse::text(R"({"code":0,"data":{"publicMesg":")"
                                                                 + bytes + "\"}}",
                                                         "application/json; charset=GBK"));
    client.send_bind_room_request(kRoom);
    const QString reply = waitFor(client, 3);
    QCOMPARE(QJsonDocument::fromJson(reply.toUtf8())
                     .object()
                     .value("data")
                     .toObject()
                     .value("publicMesg")
                     .toString(),
             text);
}

// Rows with a legacy text pin the exact arguments. Rows with quotes, query characters or a
// backslash are checked field by field only.
void TstRodIvod::muteArguments_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("nickname");
    QTest::addColumn<QString>("legacy"); // the text the arguments always had; "" when unsafe

    QTest::newRow("ordinary") << "300002"
                              << "viewer01"
                              << R"(["300001","300002","100001",300,"viewer01"])";
    QTest::newRow("chinese") << "300002" << QStringLiteral("路过的观众")
                             << QStringLiteral(R"(["300001","300002","100001",300,"路过的观众"])");
    QTest::newRow("quotes retarget") << "300002"
                                     << R"(x","1","9)"
                                     << "";
    QTest::newRow("query characters") << "300002"
                                      << "a&args=[]#b+c %20"
                                      << "";
    QTest::newRow("backslash") << "300002"
                               << R"(a\"b)"
                               << "";
}

void TstRodIvod::muteArguments()
{
    QFETCH(QString, target);
    QFETCH(QString, nickname);
    QFETCH(QString, legacy);

    Client client;
    // Cookie and anchor come first because they supply byUserId, the operator and the room.
    client.get_info_from_url(kCookie);
    waitFor(client, 1001);
    client.setAnchorInfo(kRoom);
    waitFor(client, 1005);

    client.banChat_user(QString(), target, nickname);
    QTRY_COMPARE_WITH_TIMEOUT(platform()->roomManageRequests().size(), 1, kWait);
    const devserver::RoomManageRequest r = platform()->roomManageRequests().first();
    QCOMPARE(r.action, QString("banChat"));
    // The server must find the arguments well formed before the fields below can be compared.
    QVERIFY2(r.wellFormed, qPrintable(r.argsText));
    QCOMPARE(r.nickname, nickname);
    QCOMPARE(r.targetUserId, target);
    QCOMPARE(r.operatorUserId, QString::fromUtf8(devserver::demo::kAnchorUserId));
    QCOMPARE(r.roomId, kRoom);
    // The mute length is 300 seconds in every row.
    QCOMPARE(r.seconds, 300);
    QCOMPARE(r.byUserId, QString::fromUtf8(devserver::demo::kPlatformUserId));
    if (!legacy.isEmpty())
        QCOMPARE(r.argsText, legacy);
    // Only "args" and "_" travel.
    const devserver::HttpRequest sent = http("PLATFORM_SERVICE")->requests().last();
    // Exactly two query items, so nothing in the nickname spilled into a query item of its own.
    QCOMPARE(sent.query.queryItems().size(), 2);
}

void TstRodIvod::kickCarriesCookieAndStamp()
{
    Client client;
    client.get_info_from_url(kCookie);
    waitFor(client, 1001);

    // The low 32 bits of the millisecond clock, read as signed: the same cut the request's stamp
    // uses.
    const qint32 before = qint32(quint32(quint64(QDateTime::currentMSecsSinceEpoch())));
    client.kickoff_user(QString(), "300002", "n");
    QTRY_COMPARE_WITH_TIMEOUT(platform()->roomManageRequests().size(), 1, kWait);
    const devserver::RoomManageRequest r = platform()->roomManageRequests().first();
    QCOMPARE(r.action, QString("kickOut"));
    QCOMPARE(r.cookie, kCookie);
    bool ok = false;
    const qint32 stamp = r.stamp.toInt(&ok);
    QVERIFY2(ok, qPrintable(r.stamp));
    // The millisecond clock cut to a signed 32-bit number (wrapping allowed).
    QVERIFY(quint32(stamp) - quint32(before) < 5000u);
    QCOMPARE(client.currentFlag(), -1);
}

void TstRodIvod::roomManageStamp_data()
{
    // Worked cuts: 0x80000000 turns negative as -2147483648, and 0xffffffff is -1. 0x100000001
    // keeps only 1. 1700000000000 minus 395 times 2^32 is 3487918080, and subtracting 2^32 gives
    // -807049216.
    QTest::addColumn<qint64>("msecs");
    QTest::addColumn<QString>("text");
    QTest::newRow("small") << qint64(1234) << "1234";
    QTest::newRow("largest positive") << qint64(0x7fffffff) << "2147483647";
    QTest::newRow("low bits pass 2^31") << qint64(0x80000000LL) << "-2147483648";
    QTest::newRow("one below 2^32") << qint64(0xffffffffLL) << "-1";
    QTest::newRow("wraps at 2^32") << qint64(0x100000001LL) << "1";
    // 2023-11-14 22:13:20 UTC.
    QTest::newRow("a real clock") << qint64(1700000000000LL) << "-807049216";
}

void TstRodIvod::roomManageStamp()
{
    QFETCH(qint64, msecs);
    QFETCH(QString, text);
    // roomManageStamp is static, so it is checked without any request.
    QCOMPARE(QString::number(QRodIvodClass::roomManageStamp(msecs)), text);
    // 1 ms later, one more (modulo 2^32).
    QCOMPARE(quint32(QRodIvodClass::roomManageStamp(msecs + 1))
                     - quint32(QRodIvodClass::roomManageStamp(msecs)),
             1u);
}

void TstRodIvod::cookieHeaderBeforeAnyCookie()
{
    // Before the cookie is handed over, the requests that carry it send the
    // header with an empty value.
    Client client;
    client.GetSocketInfo(kRoom);
    waitFor(client, 1004);
    const devserver::HttpRequest r = http("SOCKET_SCHEDULER")->requests().last();
    // The cookie header is present with an empty value, not left out.
    QVERIFY(r.headers.contains("cookie"));
    QCOMPARE(r.header("cookie"), QByteArray());
}

void TstRodIvod::serverCookiesChangeNoHeader()
{
    // The platform sets a cookie of its own; requests still carry exactly the
    // cookie handed over, or none.
    Client client;
    client.get_info_from_url(kCookie);
    waitFor(client, 1001);
    // Both replies below set a cookie of their own, and later requests must not pick it up.
    devserver::HttpResponse setsCookie
            = devserver::HttpResponse::text(R"({"code":0,"data":{}})", "application/json");
    setsCookie.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("track=abc; Path=/")));
    http("PLATFORM_SERVICE")
            ->overrideNext("/VServices/RoomService.RoomService.roomInfo/" + kRoom, setsCookie);
    http("PLATFORM_WEB")
            ->overrideNext("/biz/UserPlat/UserService/UserService/getCurrentUserInfoV2",
                           setsCookie);
    client.setAnchorInfo(kRoom);
    waitFor(client, 1005);
    // The user request is also answered with the reply that sets a cookie.
    client.get_info_from_url(kCookie);
    waitFor(client, 1001);

    client.check_room_id_exist(kRoom);
    waitFor(client, 1003);
    // The room check still sends no cookie header.
    QVERIFY(!http("PLATFORM_SERVICE")->requests().last().headers.contains("cookie"));
    client.get_info_from_url(kCookie);
    waitFor(client, 1001);
    QCOMPARE(http("PLATFORM_WEB")->requests().last().header("cookie"),
             tessiva::toLocal8Bit(kCookie));
    client.banChat_user(QString(), "300002", "n");
    QTRY_COMPARE_WITH_TIMEOUT(platform()->roomManageRequests().size(), 1, kWait);
    // The ban carries the handed-over cookie, not the one the platform set.
    QCOMPARE(platform()->roomManageRequests().first().cookie, kCookie);
}

// A 302 is not followed: its body is filed under 3, and the server logs just the one request.
void TstRodIvod::redirectIsFiledAsItIs()
{
    devserver::HttpResponse moved = devserver::HttpResponse::text("moved", "text/plain");
    moved.status = 302;
    moved.headers.append(
            qMakePair(QByteArray("Location"),
                      (m_server->origin("PLATFORM_SERVICE") + "/elsewhere").toLatin1()));
    http("PLATFORM_SERVICE")
            ->overrideNext("/VServices/RoomService.RoomService.getInfo/" + kRoom, moved);
    Client client;
    client.send_bind_room_request(kRoom);
    QCOMPARE(waitFor(client, 3), QString("moved"));
    QCOMPARE(http("PLATFORM_SERVICE")->requests().size(), 1);
}

QTEST_GUILESS_MAIN(TstRodIvod)
#include "tst_rodivod.moc"
