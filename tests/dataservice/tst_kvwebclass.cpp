/*
 * Tests the maker web API calls of the Brennick facade end to end against devserver::DevServer
 * over loopback HTTP. Each request call takes an int flag, and GetKVWebRequestRes(flag) is polled
 * for its text: empty while pending, the reply body when done, "_error_result_" on failure. Tests
 * check what the server received through requestsTo and lastRequest, and the state its
 * MakerService records: captchas, accounts, uploads and deleted files. initTestCase starts the
 * server and applies its origins to the environment before taking the library singleton. init
 * clears a shortened HTTP timeout that an earlier test may have left.
 */
#include "brennick.h"
#include "demodata.h"
#include "devserver.h"
#include "devserverkit.h"
#include "gbkfixtures.h"
#include "makerservice.h"
#include "qaescipher.h"
#include "replybounds.h"
#include "testkit.h"
#include "textcodec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using devserver::HttpRequest;
using devserver::HttpResponse;
using devserver::MakerService;

namespace {
// Route prefixes: kRobot for the MAKER_WEB and MAKER_API servers, kStore for the DATA_STORE
// server.
const QString kRobot = QStringLiteral("/rodivod/public/index.php/robot/");
const QString kStore = QStringLiteral("/public/api/Clientdatastore/");
const QString kMobile = QString::fromLatin1(devserver::demo::kMobile);
const QString kPassword = QString::fromLatin1(devserver::demo::kPassword);
const QString kToken = QString::fromLatin1(devserver::demo::kMakerToken);
// Upper bound in milliseconds for waitReply's polling.
constexpr int kWaitMs = 10000;

// Bytes that are not a JSON object give an empty object, so the value() checks after it fail
// instead of crashing.
QJsonObject objectOf(const QString &reply)
{
    return QJsonDocument::fromJson(reply.toUtf8()).object();
}
} // namespace

// The maker web API client through the library facade, against the maker
// stand-in over loopback HTTP.
class TstKVWebClass : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void loginBodyAndReplyByFlag();
    void loginRefused();
    void bodiesAreGbk();
    void registrationAndPasswordReset();
    void captchaPathByType_data();
    void captchaPathByType();
    void valuesArePercentEncoded_data();
    void valuesArePercentEncoded();
    void failuresReadAsErrorResult_data();
    void failuresReadAsErrorResult();
    void timeOutReadsAsErrorResult();
    void unboundedRepliesEndAsErrors_data();
    void unboundedRepliesEndAsErrors();
    void bodyAtTheLimit_data();
    void bodyAtTheLimit();
    void saveDuringPendingLoginKeepsItsReply();
    void unflaggedRequestsDisturbNothing();
    void latestRequestOfAFlagWins();
    void userConfigRoundTrip_data();
    void userConfigRoundTrip();
    void cookieComesBackWithTheLogin();
    void bindRoomAndPopularity();
    void versionListHoldsOwnVersion();
    void treasureRankings();
    void uploadArrivesDecodable_data();
    void uploadArrivesDecodable();
    void fileDeletion_data();
    void fileDeletion();

private:
    // Blocks until the flag's text is non-empty; returns empty if kWaitMs runs out.
    QString waitReply(int flag);
    HttpRequest lastRequest(const QString &origin, const QString &path);

    // Holds the overrides that point the library at the server and set its timeout.
    testkit::TestConfig m_config;
    devserver::DevServer m_server;
    // The singleton from Brennick::getInstance; the test does not delete it.
    Brennick *m_lib = nullptr;
};

void TstKVWebClass::initTestCase()
{
    QVERIFY(m_config.isValid());
    QVERIFY(m_server.start());
    m_server.applyToEnvironment();
    // Fetched only after the server has started and the environment points at it.
    m_lib = Brennick::getInstance();
}

void TstKVWebClass::init()
{
    // Every test starts with the default timeout again, even after one that shortened it.
    m_config.clearOverride(QStringLiteral("HTTP_TIMEOUT_MS"));
}

QString TstKVWebClass::waitReply(int flag)
{
    QString text;
    QDeadlineTimer deadline(kWaitMs);
    // qWait runs the event loop between reads, so the library's network replies can be delivered
    // while the test waits.
    while ((text = m_lib->GetKVWebRequestRes(flag)).isEmpty() && !deadline.hasExpired())
        QTest::qWait(5);
    return text;
}

HttpRequest TstKVWebClass::lastRequest(const QString &origin, const QString &path)
{
    const QList<HttpRequest> list = m_server.http(origin)->requestsTo(path);
    // Gives an empty HttpRequest when nothing reached the path, so the field checks fail rather
    // than read an empty list.
    return list.isEmpty() ? HttpRequest() : list.last();
}

void TstKVWebClass::loginBodyAndReplyByFlag()
{
    m_lib->LoginSystem(kMobile, kPassword, 0);
    // Read at once, the request is still pending, and pending reads as an empty string.
    QCOMPARE(m_lib->GetKVWebRequestRes(0), QString()); // pending
    const QJsonObject reply = objectOf(waitReply(0));
    QCOMPARE(reply.value("code").toString(), QStringLiteral("1"));
    const QJsonObject data = reply.value("data").toObject();
    QCOMPARE(data.value("id").toInt(), 1);
    // The id must be a JSON number, not the string "1".
    QVERIFY(data.value("id").isDouble());
    QCOMPARE(data.value("mobile").toString(), kMobile);
    QCOMPARE(data.value("password").toString(), kPassword);
    QCOMPARE(data.value("roomid").toString(), QString::fromLatin1(devserver::demo::kRoomId));
    QVERIFY(!data.value("token").toString().isEmpty());
    QVERIFY(data.contains("createtime") && data.contains("cookie"));

    const HttpRequest r = lastRequest("MAKER_WEB", kRobot + "login/login");
    QCOMPARE(r.method, QByteArray("POST"));
    QCOMPARE(r.header("Content-Type"), QByteArray("application/json;charset=UTF-8"));
    // The body is indented JSON with four spaces, keys in ascending order, and a closing newline.
    QCOMPARE(r.body,
             QByteArray("{\n    \"mobile\": \"13800000000\",\n"
                        "    \"password\": \"demo1234\"\n}\n"));
    // Reading does not clear the text.
    QCOMPARE(objectOf(m_lib->GetKVWebRequestRes(0)).value("code").toString(), QStringLiteral("1"));
}

void TstKVWebClass::loginRefused()
{
    m_lib->LoginSystem(kMobile, QStringLiteral("wrong"), 0);
    const QJsonObject reply = objectOf(waitReply(0));
    QCOMPARE(reply.value("code").toString(), QStringLiteral("0"));
    QVERIFY(!reply.value("msg").toString().isEmpty());
    // A refusal has code "0", a message and no data member.
    QVERIFY(!reply.contains("data"));
}

void TstKVWebClass::bodiesAreGbk()
{
    // Row 1 pairs a Chinese text with its expected GBK bytes.
    const auto fixture = testkit::gbk::fixtures().at(1); // Chinese
    // The text goes in as the password, so its encoded bytes must show up inside the request body.
    m_lib->send_bindMobileRoom(kMobile, fixture.text, QStringLiteral("1"), 98);
    QVERIFY(!waitReply(98).isEmpty());
    const QByteArray body = lastRequest("MAKER_WEB", kRobot + "register/bindRoomid").body;
    // The hex dump is shown on failure, since the raw bytes may not print readably.
    QVERIFY2(body.contains("\"password\": \"" + fixture.bytes + "\""), body.toHex().constData());
}

void TstKVWebClass::registrationAndPasswordReset()
{
    const QString mobile = QStringLiteral("13900000001");
    // Type 1 asks for the registration captcha.
    m_lib->GetCodeFromKv(mobile, 1, 1);
    QCOMPARE(objectOf(waitReply(1)).value("code").toString(), QStringLiteral("1"));
    // The server keeps the last captcha it issued for each number; the test reads it instead of
    // receiving a message.
    const QString captcha = m_server.maker()->lastCaptcha(mobile);
    QVERIFY(!captcha.isEmpty());

    m_lib->RegisterAccount(mobile, QStringLiteral("pw1"), captcha, 2);
    const QJsonObject registered = objectOf(waitReply(2));
    QCOMPARE(registered.value("code").toString(), QStringLiteral("1"));
    QVERIFY(!registered.value("msg").toString().isEmpty());
    // Members in ascending key order, whatever the order of the arguments.
    QCOMPARE(lastRequest("MAKER_WEB", kRobot + "register/register").body,
             "{\n    \"captcha\": \"" + captcha.toLatin1()
                     + "\",\n    \"mobile\": \"13900000001\",\n    \"password\": \"pw1\"\n}\n");

    // Type 0 asks for the password-reset captcha under the same flag 1.
    m_lib->GetCodeFromKv(mobile, 0, 1);
    // The earlier text of the flag is gone as soon as the new request starts.
    QCOMPARE(m_lib->GetKVWebRequestRes(1), QString());
    QCOMPARE(objectOf(waitReply(1)).value("code").toString(), QStringLiteral("1"));
    const QString resetCaptcha = m_server.maker()->lastCaptcha(mobile);
    m_lib->save_new_account_pwd(mobile, QStringLiteral("pw2"), resetCaptcha, 8);
    QCOMPARE(objectOf(waitReply(8)).value("code").toString(), QStringLiteral("1"));
    QCOMPARE(lastRequest("MAKER_WEB", kRobot + "register/modifypassword").body,
             "{\n    \"captcha\": \"" + resetCaptcha.toLatin1()
                     + "\",\n    \"mobile\": \"13900000001\",\n    \"password\": \"pw2\"\n}\n");

    // Logging in with the new password shows the reset was applied.
    m_lib->LoginSystem(mobile, QStringLiteral("pw2"), 0);
    QCOMPARE(objectOf(waitReply(0)).value("code").toString(), QStringLiteral("1"));

    // A wrong captcha is refused with a message.
    m_lib->RegisterAccount(QStringLiteral("13900000002"), QStringLiteral("x"),
                           QStringLiteral("000"), 2);
    const QJsonObject refused = objectOf(waitReply(2));
    QCOMPARE(refused.value("code").toString(), QStringLiteral("0"));
    QVERIFY(!refused.value("msg").toString().isEmpty());
}

void TstKVWebClass::captchaPathByType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("path");
    // Only type 1 selects the registration route; each other value tried here, 0, 2 and -1,
    // selects the reset route.
    QTest::newRow("1 registration") << 1 << "register/sendCaptcha/mobile/";
    QTest::newRow("0 reset") << 0 << "register/modifyPasswordCaptcha/mobile/";
    QTest::newRow("2 reset") << 2 << "register/modifyPasswordCaptcha/mobile/";
    QTest::newRow("-1 reset") << -1 << "register/modifyPasswordCaptcha/mobile/";
}

void TstKVWebClass::captchaPathByType()
{
    QFETCH(int, type);
    QFETCH(QString, path);
    m_lib->GetCodeFromKv(kMobile, type, 1);
    QVERIFY(!waitReply(1).isEmpty());
    // The route ends with the mobile, so the newest request is taken instead of a lookup by a
    // fixed path.
    const HttpRequest r = m_server.http("MAKER_WEB")->requests().last();
    QCOMPARE(r.method, QByteArray("GET"));
    QCOMPARE(r.path, kRobot + path + kMobile);
}

void TstKVWebClass::valuesArePercentEncoded_data()
{
    QTest::addColumn<QString>("mobile");
    QTest::addColumn<QByteArray>("segment");
    // The mobile is percent-encoded as one path segment. Reserved characters are escaped, so
    // "139#1" becomes "139%231". "%" itself becomes "%25", so "%2F" is not read as a slash.
    // Non-ASCII text is sent as escaped UTF-8 bytes.
    QTest::newRow("ordinary") << "13912345678" << QByteArray("13912345678");
    QTest::newRow("hash") << "139#1" << QByteArray("139%231");
    QTest::newRow("ampersand and query") << "139&x=1?y" << QByteArray("139%26x%3D1%3Fy");
    QTest::newRow("percent") << "139%2F" << QByteArray("139%252F");
    QTest::newRow("space and slash") << "139 1/2" << QByteArray("139%201%2F2");
    QTest::newRow("chinese") << "手机" << QByteArray("%E6%89%8B%E6%9C%BA");
}

void TstKVWebClass::valuesArePercentEncoded()
{
    QFETCH(QString, mobile);
    QFETCH(QByteArray, segment);
    m_lib->GetCodeFromKv(mobile, 1, 1);
    QVERIFY(!waitReply(1).isEmpty());
    const HttpRequest r = m_server.http("MAKER_WEB")->requests().last();
    // target is the request line as sent, before any decoding, unlike path above.
    QCOMPARE(r.target, ("/rodivod/public/index.php/robot/register/sendCaptcha/mobile/" + segment));
    // The server decodes the segment back to the exact mobile and files its captcha under it.
    QVERIFY(!m_server.maker()->lastCaptcha(mobile).isEmpty());
}

void TstKVWebClass::failuresReadAsErrorResult_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // Error statuses end as "_error_result_" whatever their body.
    QTest::newRow("404") << 404 << QByteArray("Not Found");
    QTest::newRow("500") << 500 << QByteArray("Internal Server Error");
    QTest::newRow("503") << 503 << QByteArray("Service Unavailable");
    // A finished request never reads as pending.
    QTest::newRow("200 without a body") << 200 << QByteArray();
    // The explicit length of 11 keeps the leading zero byte, which a plain string literal would
    // end on.
    QTest::newRow("200 with a zero byte first") << 200 << QByteArray("\0{\"on\":\"1\"}", 11);
}

void TstKVWebClass::failuresReadAsErrorResult()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    HttpResponse failure = HttpResponse::text(body);
    failure.status = status;
    // overrideNext changes only the next request to that path; the second call below gets the
    // normal answer.
    m_server.http("MAKER_WEB")->overrideNext(kRobot + "login/version", failure);
    m_lib->CheckAppVersionSystem(12);
    QCOMPARE(waitReply(12), QStringLiteral("_error_result_"));

    // The next request of the flag starts from empty and files its own reply.
    m_lib->CheckAppVersionSystem(12);
    // Starting the new request clears the flag's error text before the answer comes.
    QCOMPARE(m_lib->GetKVWebRequestRes(12), QString());
    QVERIFY(objectOf(waitReply(12)).contains("on"));
}

void TstKVWebClass::timeOutReadsAsErrorResult()
{
    m_config.setOverride(QStringLiteral("HTTP_TIMEOUT_MS"), QStringLiteral("300"));
    // noReply accepts the request and never answers, so only the 300 ms timeout ends it.
    m_server.http("DATA_STORE")->overrideNext(kStore + "getgiftshint", HttpResponse::noReply());
    m_lib->getGiftShint(13);
    QCOMPARE(waitReply(13), QStringLiteral("_error_result_"));

    // A host that does not answer at all.
    m_config.setOverride(QStringLiteral("MAKER_WEB"), QStringLiteral("http://127.0.0.1:9"));
    m_lib->LoginSystem(kMobile, kPassword, 0);
    QCOMPARE(waitReply(0), QStringLiteral("_error_result_"));
    m_config.setOverride(QStringLiteral("MAKER_WEB"), m_server.origin("MAKER_WEB"));
}

void TstKVWebClass::unboundedRepliesEndAsErrors_data()
{
    // Adds the trickleMs, bound and timeoutMs columns and their rows for JSON replies.
    testkit::addUnboundedRows(tessiva::ReplyKind::Json);
}

void TstKVWebClass::unboundedRepliesEndAsErrors()
{
    QFETCH(int, trickleMs);
    QFETCH(QString, bound);
    QFETCH(QString, timeoutMs);
    m_config.setOverride(QStringLiteral("HTTP_TIMEOUT_MS"), timeoutMs);
    const QString warnLog = m_config.logDir() + QStringLiteral("/warn.log");
    // The log's size before the request, so only lines written after it are searched.
    const qint64 logged = QFileInfo(warnLog).size();

    m_server.http("DATA_STORE")
            ->overrideNext(kStore + "getgiftshint", testkit::unboundedAnswer(trickleMs));
    m_lib->getGiftShint(13);
    QCOMPARE(waitReply(13), QStringLiteral("_error_result_"));
    // One warn line tells which request ended and why; the query never shows.
    const QStringList lines = testkit::linesWith(warnLog, kStore + "getgiftshint", logged);
    QCOMPARE(lines.size(), 1);
    // The line's ending names which bound stopped the reply.
    QVERIFY2(lines.first().endsWith(bound), qPrintable(lines.first()));
}

void TstKVWebClass::bodyAtTheLimit_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("read");
    // The size limit is inclusive.
    QTest::newRow("at the limit") << int(tessiva::kJsonReplyMaxBytes) << true;
    // Its length says so before the body comes.
    QTest::newRow("one byte over") << int(tessiva::kJsonReplyMaxBytes) + 1 << false;
}

void TstKVWebClass::bodyAtTheLimit()
{
    QFETCH(int, size);
    QFETCH(bool, read);
    // A quoted JSON string of exactly size bytes: two quotes around size - 2 'x' characters.
    const QByteArray body = '"' + QByteArray(size - 2, 'x') + '"';
    m_server.http("DATA_STORE")->overrideNext(kStore + "getgiftshint", HttpResponse::text(body));
    m_lib->getGiftShint(13);
    const QString text = waitReply(13);
    if (read)
        QCOMPARE(text.size(), body.size());
    else
        QCOMPARE(text, QStringLiteral("_error_result_"));
}

void TstKVWebClass::saveDuringPendingLoginKeepsItsReply()
{
    // The login's answer comes after the save's.
    m_server.http("MAKER_WEB")
            ->overrideNext(kRobot + "login/login",
                           HttpResponse::delayed(devserver::maker::reply("1", "late login"), 300));
    m_lib->LoginSystem(kMobile, kPassword, 0);
    // save_user_config takes no flag, so its answer must not be filed under flag 0.
    m_lib->save_user_config(kMobile, kToken, QStringLiteral("{\"RobotWidget\":\"x\"}"));
    QCOMPARE(objectOf(waitReply(0)).value("msg").toString(), QStringLiteral("late login"));
    // QTRY_VERIFY retries until the server has recorded the save.
    QTRY_VERIFY(!m_server.http("MAKER_WEB")
                         ->requestsTo(kRobot + "userinfo/updateuserconfig")
                         .isEmpty());
}

void TstKVWebClass::unflaggedRequestsDisturbNothing()
{
    m_lib->getNewGameHunt(14);
    QVERIFY(!waitReply(14).isEmpty());
    // The baseline to show later that the unflagged calls left flag 14 alone.
    const QString before14 = m_lib->GetKVWebRequestRes(14);

    m_server.http("MAKER_WEB")
            ->overrideNext(kRobot + "userinfo/selectUserConfig",
                           HttpResponse::delayed(devserver::maker::reply("1", "config"), 300));
    m_lib->get_user_config_request(kMobile, kToken, 10);
    // Each of these fails or answers while flag 10 is awaited.
    m_server.http("MAKER_API")
            ->overrideNext(kRobot + "oss/del_oss_object/object/gone.mp3", HttpResponse::error(500));
    m_lib->del_oss_object_file(QStringLiteral("gone.mp3"));
    m_lib->save_rodivod_user_cookie(kMobile, kToken, QStringLiteral("RodIv=RodIvID=1"));
    m_lib->send_data_local_server(QStringLiteral("k"), QStringLiteral("v"));
    m_lib->save_user_config(kMobile, kToken, QString());
    QCOMPARE(objectOf(waitReply(10)).value("msg").toString(), QStringLiteral("config"));
    // The upload from send_data_local_server has reached the server.
    QTRY_COMPARE(m_server.maker()->uploads().size() > 0, true);
    QCOMPARE(m_lib->GetKVWebRequestRes(14), before14);
    // A flag that was never used reads as empty.
    QCOMPARE(m_lib->GetKVWebRequestRes(99999), QString());
}

void TstKVWebClass::latestRequestOfAFlagWins()
{
    // The first request's answer arrives last and must not replace the
    // answer of the newer request under the same flag.
    devserver::HttpServer *web = m_server.http("MAKER_WEB");
    // The server keeps requests from earlier tests, so counts are taken relative to this value.
    const int before = web->requestsTo(kRobot + "login/login").size();
    web->overrideNext(kRobot + "login/login",
                      HttpResponse::delayed(devserver::maker::reply("0", "stale"), 300));
    m_lib->LoginSystem(kMobile, QStringLiteral("old"), 0);
    // The newer request goes out once the older one has arrived: each may
    // take a connection of its own, and the late answer must be the older's.
    QTRY_COMPARE(web->requestsTo(kRobot + "login/login").size(), before + 1);
    m_lib->LoginSystem(kMobile, kPassword, 0);
    QCOMPARE(objectOf(waitReply(0)).value("code").toString(), QStringLiteral("1"));
    QTRY_COMPARE(web->requestsTo(kRobot + "login/login").size(), before + 2);
    // Waits past the 300 ms delay, so the stale answer has surely come before the flag is read
    // again.
    QTest::qWait(500);
    QCOMPARE(objectOf(m_lib->GetKVWebRequestRes(0)).value("code").toString(), QStringLiteral("1"));
}

void TstKVWebClass::userConfigRoundTrip_data()
{
    QTest::addColumn<QString>("config");
    QTest::newRow("chinese") << QStringLiteral("{\"RobotWidget\":\"欢迎 abc 进入直播间\"}");
    QTest::newRow("empty") << QString();
}

void TstKVWebClass::userConfigRoundTrip()
{
    QFETCH(QString, config);
    // Base64 of the GBK bytes; an empty text stays empty.
    const QString expected = QString::fromLatin1(tessiva::toLocal8Bit(config).toBase64());
    m_lib->save_user_config(kMobile, kToken, config);
    QTRY_COMPARE(m_server.maker()->account(kMobile)->basicConfig, expected);
    const QJsonObject sent
            = lastRequest("MAKER_WEB", kRobot + "userinfo/updateuserconfig").json().object();
    QCOMPARE(sent.value("basic_config").toString(), expected);
    // Sent as a JSON string even when it is empty.
    QVERIFY(sent.value("basic_config").isString());
    // keys() comes back sorted, so this checks the members themselves: exactly these three.
    QCOMPARE(sent.keys(), QStringList({"basic_config", "mobile", "token"}));

    m_lib->get_user_config_request(kMobile, kToken, 10);
    const QJsonObject reply = objectOf(waitReply(10));
    QCOMPARE(reply.value("code").toString(), QStringLiteral("1"));
    QCOMPARE(reply.value("data").toObject().value("basic_config").toString(), expected);
}

void TstKVWebClass::cookieComesBackWithTheLogin()
{
    // The cookie keeps "&amp;" literally; it must come back byte for byte.
    const QString cookie = QStringLiteral("RodIv=RodIvID=300001&amp;t=abc");
    m_lib->save_rodivod_user_cookie(kMobile, kToken, cookie);
    QTRY_COMPARE(m_server.maker()->account(kMobile)->cookie, cookie);
    const HttpRequest r = lastRequest("MAKER_WEB", kRobot + "userinfo/updateCookie");
    // The update is sent without the JSON content type the login uses, although its body is JSON
    // text.
    QVERIFY(r.header("Content-Type") != "application/json;charset=UTF-8");
    QVERIFY(r.body.startsWith("{\n    \"mobile\""));

    m_lib->LoginSystem(kMobile, kPassword, 0);
    // The cookie saved above comes back in the login's data.
    QCOMPARE(objectOf(waitReply(0)).value("data").toObject().value("cookie").toString(), cookie);
}

void TstKVWebClass::bindRoomAndPopularity()
{
    m_lib->send_bindMobileRoom(kMobile, kPassword, QString::fromLatin1(devserver::demo::kRoomId),
                               99);
    const QJsonObject bound = objectOf(waitReply(99));
    QCOMPARE(bound.value("code").toString(), QStringLiteral("1"));
    QVERIFY(!bound.value("msg").toString().isEmpty());
    // The bind request carries exactly these three members.
    QCOMPARE(lastRequest("MAKER_WEB", kRobot + "register/bindRoomid").json().object().keys(),
             QStringList({"mobile", "password", "roomid"}));

    m_lib->get_popularProrotocolAssistantFromServer(kMobile, kToken, 5);
    const QJsonObject quota = objectOf(waitReply(5));
    QCOMPARE(quota.value("code").toString(), QStringLiteral("1"));
    // The -1 default makes a missing or non-number data member fail the comparison.
    QCOMPARE(quota.value("data").toInt(-1), devserver::demo::kPopularityQuota);

    // A bad token is refused with code "0".
    m_lib->get_popularProrotocolAssistantFromServer(kMobile, QStringLiteral("bad"), 5);
    QCOMPARE(objectOf(waitReply(5)).value("code").toString(), QStringLiteral("0"));
}

void TstKVWebClass::versionListHoldsOwnVersion()
{
    m_lib->CheckAppVersionSystem(12);
    const QJsonObject reply = objectOf(waitReply(12));
    // TESSIVA_VERSION is the library's version; the list the server returns must contain it.
    QVERIFY(reply.value("on").toString().contains(QStringLiteral(TESSIVA_VERSION)));
    QCOMPARE(lastRequest("MAKER_WEB", kRobot + "login/version").method, QByteArray("GET"));
}

void TstKVWebClass::treasureRankings()
{
    m_lib->getGiftShint(13);
    const QJsonArray shint = QJsonDocument::fromJson(waitReply(13).toUtf8()).array();
    QVERIFY(!shint.isEmpty());
    for (const QJsonValue &v : shint) {
        const QJsonObject row = v.toObject();
        // Counts and coin totals come as strings, while the room id comes as a number.
        QVERIFY(row.value("count").isString());
        QVERIFY(row.value("totalcoin").isString());
        QVERIFY(row.value("roomId").isDouble());
        QVERIFY(!row.value("receivername").toString().isEmpty());
    }
    m_lib->getNewGameHunt(14);
    const QJsonArray hunt = QJsonDocument::fromJson(waitReply(14).toUtf8()).array();
    QVERIFY(!hunt.isEmpty());
    QVERIFY(!hunt.first().toObject().value("receiveName").toString().isEmpty());
}

void TstKVWebClass::uploadArrivesDecodable_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("gift event") << QStringLiteral("gift")
                                << QStringLiteral("{\"senderName\":\"中文主播\",\"count\":\"3\"}");
    QTest::newRow("whole block") << testkit::gbk::sixteenByteText() << QStringLiteral("x");
    QTest::newRow("empty value") << QStringLiteral("enter") << QString();
}

void TstKVWebClass::uploadArrivesDecodable()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    // The upload count before the call, so exactly one new upload is awaited.
    const int before = m_server.maker()->uploads().size();
    m_lib->send_data_local_server(key, value);
    QTRY_COMPARE(m_server.maker()->uploads().size(), before + 1);
    const MakerService::Upload u = m_server.maker()->uploads().last();
    QCOMPARE(u.key, key);
    QCOMPARE(u.value, value);
    // The server records both the plain and the protected forms; the protected ones must equal
    // what the library's QAesCipher makes of the same texts.
    QCOMPARE(u.protectedKey, brennick::QAesCipher::getInstance()->protect(key));
    QCOMPARE(u.protectedValue, brennick::QAesCipher::getInstance()->protect(value));
    const HttpRequest r = lastRequest("DATA_STORE", kStore + "uploaddata");
    QCOMPARE(r.method, QByteArray("POST"));
    // The posted body holds only kv_key and kv_value.
    QCOMPARE(r.json().object().keys(), QStringList({"kv_key", "kv_value"}));
}

void TstKVWebClass::fileDeletion_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("deleted"); // empty: nothing sent
    QTest::addColumn<QByteArray>("targetEnd");
    // Only the part after the last "/" is sent as the object name, percent-encoded. A path that
    // ends in a separator, or an empty path, has no name, and no request is sent.
    QTest::newRow("plain") << "C:/sounds/a.mp3"
                           << "a.mp3" << QByteArray("/object/a.mp3");
    QTest::newRow("relative") << "a.mp3"
                              << "a.mp3" << QByteArray("/object/a.mp3");
    QTest::newRow("blank and hash")
            << "/x/声音 #1.mp3"
            << "声音 #1.mp3" << QByteArray("/object/%E5%A3%B0%E9%9F%B3%20%231.mp3");
    QTest::newRow("trailing separator") << "/x/sounds/"
                                        << "" << QByteArray();
    QTest::newRow("empty") << ""
                           << "" << QByteArray();
}

void TstKVWebClass::fileDeletion()
{
    QFETCH(QString, path);
    QFETCH(QString, deleted);
    QFETCH(QByteArray, targetEnd);
    devserver::HttpServer *api = m_server.http("MAKER_API");
    // Clears the server's list, so requests() holds only what this call sends.
    api->clearRequests();
    m_lib->del_oss_object_file(path);
    if (deleted.isEmpty()) {
        // Gives a stray request 100 ms to arrive before the test checks that none came.
        QTest::qWait(100);
        QVERIFY(api->requests().isEmpty());
        return;
    }
    QTRY_COMPARE(api->requests().size(), 1);
    QVERIFY(api->requests().first().target.endsWith(
            "/rodivod/public/index.php/robot/oss/del_oss_object" + targetEnd));
    // The server decodes the segment back to the plain file name.
    QCOMPARE(m_server.maker()->deletedFiles().last(), deleted);
}

// Runs the tests under a QCoreApplication, so the network replies and timers are served without a
// GUI.
QTEST_GUILESS_MAIN(TstKVWebClass)
#include "tst_kvwebclass.moc"
