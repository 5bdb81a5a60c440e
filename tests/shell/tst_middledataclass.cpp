/*
 * Tests the process-wide QMiddleDataClass store and the requests it sends, against a devserver
 * started in this process on an ephemeral loopback port. initTestCase starts the server, applies
 * it to the environment, fetches the singleton and adds a guest account. The record steps feed
 * JSON objects to the store's setters, then compare the resulting fields and the info-log lines
 * written since a saved file offset. Each gateway row pairs a callable with the server, path,
 * texts, flag and check it must produce. Rows run in order, because the chat-room rows share one
 * room, and ensureSignedIn restores a valid session before each row.
 */
#include "audioroomservice.h"
#include "brennick.h"
#include "chatroomservice.h"
#include "demodata.h"
#include "devserver.h"
#include "hollisfer.h"
#include "makerservice.h"
#include "qjsonassist.h"
#include "qmiddledataclass.h"
#include "testkit.h"
#include "textcodec.h"

#include <QJsonDocument>
#include <QtTest>

#include <functional>
#include <memory>

using devserver::HttpRequest;

namespace {
// Upper bound in milliseconds for every polling wait here (waitForReply, qWaitFor and the QTRY
// macros), so a missing reply fails after ten seconds instead of hanging.
constexpr int kWaitMs = 10000;
const QString kMobile = QString::fromLatin1(devserver::demo::kMobile);
const QString kPassword = QString::fromLatin1(devserver::demo::kPassword);
const QString kRoom = QString::fromLatin1(devserver::demo::kRoomId);
// Room of the guest account added in initTestCase: the kick targets it, and the member-list check
// expects it to be absent.
const QString kGuestRoom = QStringLiteral("200007");
// Flag under which Brennick files the login reply, so that waitForReply can read it back.
constexpr int kLoginFlag = 1;
// Flag handed to save_user_config; the reply is read with GetKVWebRequestRes under the same
// number.
constexpr int kSaveFlag = 11;
// Stands for the login record's token in the texts a request must carry.
const QString kTokenMark = QStringLiteral("<token>");

// Which library files the reply of a gateway operation.
enum class Library { None, Brennick, Hollisfer };

using Call = std::function<void()>;
// Looks at the reply text filed under the flag (empty for requests without
// one) and at the stand-ins' state.
using Check = std::function<bool(const QString &reply)>;

// Invalid JSON or a non-object top level gives an empty QJsonObject here, so the setter sees no
// members at all.
QJsonObject objectOf(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// Flattens the record into nine strings in a fixed order, so that a row compares as one list; the
// expected lists in loginRecord_data must keep this same order.
QStringList fields(const LoginInfo &l)
{
    return {l.code, l.msg, l.id, l.mobile, l.password, l.createtime, l.roomid, l.token, l.cookie};
}
} // namespace

// Needed so that QTest::addColumn and QFETCH can hold std::function values and the enum in the
// data table.
Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(Check)
Q_DECLARE_METATYPE(Library)

// The session store and its gateway against the devserver stand-ins, run in
// this process on loopback. The store is one object per process: the records
// first, then a real login through the parser, then the gateway operations on
// a session. The steps that need a session sign in themselves when the store
// holds none the maker accepts, so each runs alone too.
class TstMiddleDataClass : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void oneStoreHoldsTheLibraries();
    void loginRecord_data();
    void loginRecord();
    void platformUserAndAnchor();
    void loginThroughTheParser();
    void gateway_data();
    void gateway();
    void saveUserConfigRepliesUnderItsFlag();

private:
    // Reads the whole info.log every time; callers keep its size before an action and pass it to
    // infoTextsSince as the start offset.
    QByteArray infoLog() const { return testkit::readFile(m_config.logDir() + "/info.log"); }
    // The info lines written since the log had the given size, as their texts.
    QStringList infoTextsSince(int size) const;
    // Polls every 5 ms until the reply is non-empty or kWaitMs passes, and returns an empty string
    // on timeout.
    QString waitForReply(Library library, int flag) const;
    // Signs the demo account in through the login parser, as the login window
    // does, unless the store holds a session of it that the maker accepts.
    bool ensureSignedIn();

    // Supplies the log directory whose info.log the steps read; initTestCase checks isValid before
    // anything else.
    testkit::TestConfig m_config;
    // Owns the HTTP services that the requests reach, plus the maker, chat-room and audio-room
    // state that the checks inspect.
    devserver::DevServer m_server;
    // Process-wide singleton, only borrowed here: oneStoreHoldsTheLibraries checks that it has no
    // parent, and nothing here deletes it.
    QMiddleDataClass *m_store = nullptr;
};

// The server is started and applied to the environment before the store is first fetched, and the
// guest account exists before any gateway row runs.
void TstMiddleDataClass::initTestCase()
{
    QVERIFY(m_config.isValid());
    QString error;
    // Ephemeral ports avoid clashes with other processes; on failure the error text is filled in
    // and shown by QVERIFY2.
    QVERIFY2(m_server.start(devserver::DevServer::Ports::Ephemeral, &error), qPrintable(error));
    m_server.applyToEnvironment();
    m_store = QMiddleDataClass::getInstance();
    // A guest account with a room of its own, for the kick.
    devserver::MakerService::Account &guest
            = m_server.maker()->addAccount(QStringLiteral("13700000007"), QStringLiteral("pw"));
    // addAccount returns a reference, so this assignment changes the account that the maker itself
    // holds.
    guest.roomId = kGuestRoom;
}

// Decodes the bytes added after the offset, splits them into non-empty lines and keeps only the
// text after the writer's mark; a line without the mark is kept whole. For example, "...\tfunction
// (Brennick::writeLogData)\tline 71\tLogin_Res   1, ***" becomes "Login_Res   1, ***".
QStringList TstMiddleDataClass::infoTextsSince(int size) const
{
    const QString added = tessiva::fromLocal8Bit(infoLog().mid(size));
    QStringList texts;
    for (const QString &line : added.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString mark = QStringLiteral("\tfunction (Brennick::writeLogData)\tline 71\t");
        const int at = line.indexOf(mark);
        texts << (at < 0 ? line : line.mid(at + mark.size()));
    }
    return texts;
}

// Any value other than Brennick reads from Hollisfer; gateway calls this only when the library is
// not None.
QString TstMiddleDataClass::waitForReply(Library library, int flag) const
{
    QString text;
    QDeadlineTimer deadline(kWaitMs);
    do {
        // qWait runs the event loop, so network replies can be delivered between reads; the first
        // read comes after this wait, not before it.
        QTest::qWait(5);
        text = library == Library::Brennick ? Brennick::getInstance()->GetKVWebRequestRes(flag)
                                            : Hollisfer::getInstance()->GetWebResultByFlag(flag);
    } while (text.isEmpty() && !deadline.hasExpired());
    return text;
}

// The session counts only if the code is "1", the mobile and room are the demo ones and the maker
// knows the token. Steps that overwrite the record, such as setRoomId("777"), therefore make the
// next gateway row sign in again.
bool TstMiddleDataClass::ensureSignedIn()
{
    const auto accepted = [this] {
        const LoginInfo login = m_store->getLoginInfo();
        return login.code == QLatin1String("1") && login.mobile == kMobile && login.roomid == kRoom
                && m_server.maker()->accountByToken(kMobile, login.token);
    };
    if (accepted())
        return true;
    Brennick::getInstance()->LoginSystem(kMobile, kPassword, kLoginFlag);
    // On a timeout the parser receives an empty text, the record stays unaccepted and the caller's
    // QVERIFY fails.
    QJsonAssist::getInstance()->parseLoginInfo(waitForReply(Library::Brennick, kLoginFlag));
    return accepted();
}

// QtTest runs the slots in declaration order, so this step sees the store before any record has
// been set.
void TstMiddleDataClass::oneStoreHoldsTheLibraries()
{
    QVERIFY(m_store);
    QCOMPARE(QMiddleDataClass::getInstance(), m_store);
    QVERIFY(!m_store->parent());
    // Nine empty strings: on a fresh store every login field is empty.
    QCOMPARE(fields(m_store->getLoginInfo()), QStringList(QVector<QString>(9).toList()));
    QCOMPARE(m_store->getAnchorInfo().customId, QString());

    const int before = infoLog().size();
    // Level 1 goes to info.log; the non-ASCII text must come back unchanged through the local
    // 8-bit decoding in infoTextsSince.
    m_store->writeLogData(QStringLiteral("日志 through the store"), 1);
    QCOMPARE(infoTextsSince(before), QStringList(QStringLiteral("日志 through the store")));
}

// The rows cover successful, malformed and refused login replies, each applied on top of the same
// earlier successful record.
void TstMiddleDataClass::loginRecord_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QStringList>("expected"); // the record afterwards
    QTest::addColumn<QString>("logged"); // "" when no line is written

    // Every row starts from this earlier successful login.
    const QStringList earlier
            = {"1",        "ok", "7", "13900000009", "old-pw", "2025-01-01", "555", "earlier-token",
               "RodIv=old"};
    // The token is logged as its first four characters plus "***", so "secret-token-123" shows up
    // as "secr***".
    QTest::newRow("success replaces all")
            << R"({"code":"1","msg":"登录成功","data":{"id":12345,"mobile":"13800000000",
                  "password":"pw1","createtime":"2026-02-03 04:05:06","roomid":"100001",
                  "token":"secret-token-123","cookie":"RodIv=t=abc"}})"
            << QStringList {"1",          "登录成功",
                            "12345",      "13800000000",
                            "pw1",        "2026-02-03 04:05:06",
                            "100001",     "secret-token-123",
                            "RodIv=t=abc"}
            << "Login_Res   13800000000, secr***";
    // An id given as text reads "0", so the id is taken only from a JSON number. The token "tk"
    // has four characters or fewer and is logged as "***" alone.
    QTest::newRow("id as text reads 0")
            << R"({"code":"1","msg":"m","data":{"id":"12345","mobile":"1","token":"tk"}})"
            << QStringList {"1", "m", "0", "1", "", "", "", "tk", ""} << "Login_Res   1, ***";
    // A fractional id also reads "0". The empty mobile and token leave just ", " in the log line.
    QTest::newRow("id fraction reads 0")
            << R"({"code":"1","msg":"m","data":{"id":1.5}})"
            << QStringList {"1", "m", "0", "", "", "", "", "", ""} << "Login_Res   , ";
    // Without a data object every account field is emptied and the id reads "0", while code and
    // msg still come from the top level.
    QTest::newRow("no data empties the account")
            << R"({"code":"1","msg":"m"})" << QStringList {"1", "m", "0", "", "", "", "", "", ""}
            << "Login_Res   , ";
    // Only JSON strings fill the text fields: a number, null or an object reads as empty, while an
    // integral id still reads "3".
    QTest::newRow("members of other types read empty")
            << R"({"code":"1","msg":"m","data":{"id":3,"mobile":13800000000,"roomid":100001,
                  "token":null,"cookie":{"t":"x"}}})"
            << QStringList {"1", "m", "3", "", "", "", "", "", ""} << "Login_Res   , ";
    QStringList refused = earlier;
    refused[0] = "0";
    refused[1] = "账号或密码错误";
    // A refusal replaces only code and msg, keeps the earlier account and writes no log line.
    QTest::newRow("refusal keeps the account")
            << R"({"code":"0","msg":"账号或密码错误","data":{"mobile":"x","token":"y"}})" << refused
            << "";
    refused[0] = "";
    refused[1] = "";
    // A numeric code 1 is not the string "1", so the record is treated like a refusal; code and
    // msg read empty because msg is absent.
    QTest::newRow("numeric code is no success")
            << R"({"code":1,"data":{"mobile":"x","token":"y"}})" << refused << "";
}

// Sets the earlier record first, so each row starts from the same state whatever ran before it.
void TstMiddleDataClass::loginRecord()
{
    QFETCH(QString, reply);
    QFETCH(QStringList, expected);
    QFETCH(QString, logged);

    m_store->setLoginInfoFromJson(objectOf(
            R"({"code":"1","msg":"ok","data":{"id":7,"mobile":"13900000009","password":"old-pw",
                "createtime":"2025-01-01","roomid":"555","token":"earlier-token",
                "cookie":"RodIv=old"}})"));
    // The offset is taken after the earlier setup, whose own Login_Res line must not count.
    const int before = infoLog().size();

    m_store->setLoginInfoFromJson(objectOf(reply));
    QCOMPARE(fields(m_store->getLoginInfo()), expected);

    const QStringList lines = infoTextsSince(before);
    QCOMPARE(lines, logged.isEmpty() ? QStringList() : QStringList(logged));
    const QString token = m_store->getLoginInfo().token;
    // The full token must never reach the log. Short tokens are skipped because a substring that
    // short could match unrelated text.
    if (token.size() > 4)
        QVERIFY(!lines.join('\n').contains(token));
}

// String members come only from JSON strings: the numeric rodivodId and starLevel both read empty.
void TstMiddleDataClass::platformUserAndAnchor()
{
    m_store->setRodIvodUserInfoFromJson(objectOf(
            R"({"nickName":"昵称","userLogo":"http://p/u.png","richIcon":"http://p/r.png",
                "rodivodId":400001})"));
    const RodIvodUserInfo user = m_store->getRodIvodUserInfo();
    QCOMPARE(QStringList({user.nickName, user.userLogo, user.richIcon, user.rodivodId}),
             QStringList({"昵称", "http://p/u.png", "http://p/r.png", ""}));

    m_store->setAnchorInfoFromJson(objectOf(
            R"({"userId":"300001","rodivodId":"400001","nickName":"演示主播","userLogo":"u",
                "starLevel":5,"starName":"五星","starIcon":"s","roomId":"100001",
                "customId":"8888"})"));
    const AnchorInfo anchor = m_store->getAnchorInfo();
    QCOMPARE(QStringList({anchor.userId, anchor.rodivodId, anchor.nickName, anchor.userLogo,
                          anchor.starLevel, anchor.starName, anchor.starIcon, anchor.roomId,
                          anchor.customId}),
             QStringList({"300001", "400001", "演示主播", "u", "", "五星", "s", "100001", "8888"}));

    // A later object replaces every member, missing ones with "".
    m_store->setAnchorInfoFromJson(objectOf(R"({"userId":"9"})"));
    QCOMPARE(m_store->getAnchorInfo().userId, QString("9"));
    QCOMPARE(m_store->getAnchorInfo().customId, QString());

    // Changes the login record's roomid, so ensureSignedIn later rejects the session and signs in
    // again.
    m_store->setRoomId(QStringLiteral("777"));
    QCOMPARE(m_store->getLoginInfo().roomid, QString("777"));
}

// Performs a real login through Brennick and the parser. The offset is taken after the reply
// arrives, so only the parser's log line counts.
void TstMiddleDataClass::loginThroughTheParser()
{
    Brennick::getInstance()->LoginSystem(kMobile, kPassword, kLoginFlag);
    const QString reply = waitForReply(Library::Brennick, kLoginFlag);
    const int before = infoLog().size();
    QJsonAssist::getInstance()->parseLoginInfo(reply);

    const LoginInfo login = m_store->getLoginInfo();
    QCOMPARE(login.code, QString("1"));
    QCOMPARE(login.mobile, kMobile);
    QCOMPARE(login.password, kPassword);
    QCOMPARE(login.roomid, kRoom);
    QCOMPARE(login.id, QString::fromLatin1(devserver::demo::kAccountId));
    QVERIFY(m_server.maker()->accountByToken(kMobile, login.token));
    QCOMPARE(infoTextsSince(before),
             QStringList(QStringLiteral("Login_Res   %1, %2")
                                 .arg(kMobile, login.token.left(4) + QStringLiteral("***"))));
}

// Each Call and Check captures the singletons and the server by pointer and runs later inside
// gateway(). kTokenMark stands in the carried texts because the token only exists after sign-in.
void TstMiddleDataClass::gateway_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("server"); // setting name of the stand-in
    QTest::addColumn<QString>("path"); // start of the request path
    QTest::addColumn<QStringList>("carried"); // texts the requests carry
    QTest::addColumn<Library>("library");
    QTest::addColumn<int>("flag");
    QTest::addColumn<QString>("logged"); // "" when no line is written
    QTest::addColumn<Check>("check");

    QMiddleDataClass *g = QMiddleDataClass::getInstance();
    QJsonAssist *p = QJsonAssist::getInstance();
    devserver::DevServer *s = &m_server;
    const QString robot = QString::fromLatin1(devserver::MakerService::kRobotPath);
    const QString store = QString::fromLatin1(devserver::MakerService::kDataStorePath);
    // The session of the login step, which the requests carry: in the JSON
    // body of a maker request, in the query of a chat-room request.
    const QStringList session = {kMobile, kTokenMark};
    const QStringList bySession = {"mobile=" + kMobile, "token=" + kTokenMark};

    // Maker web API, flags of the caller.
    QTest::newRow("CheckAppVersionSystem")
            << Call([g] { g->CheckAppVersionSystem(12); }) << "MAKER_WEB" << robot + "login/version"
            << QStringList() << Library::Brennick << 12 << "api\tCheckAppVersionSystem"
            << Check([p](const QString &r) {
                   QString on = QStringLiteral("unchanged");
                   p->parseAppVersion(r, on);
                   return on == QLatin1String(TESSIVA_VERSION);
               });
    QTest::newRow("post_robot_basic_info")
            << Call([g] { g->post_robot_basic_info(10); }) << "MAKER_WEB"
            << robot + "userinfo/selectUserConfig" << session << Library::Brennick << 10
            << "api\tpost_robot_basic_info"
            << Check([p](const QString &r) { return p->parseCode(r) == 1; });
    QTest::newRow("send_bindMobileRoom")
            << Call([g] { g->send_bindMobileRoom(QStringLiteral("100001"), 99); }) << "MAKER_WEB"
            << robot + "register/bindRoomid" << QStringList {kMobile, kPassword, "100001"}
            << Library::Brennick << 99 << "api\tsend_bindMobileRoom\t100001"
            << Check([p](const QString &r) {
                   const ResultInfo result = p->parseCodeMsg(r);
                   return result.code == "1" && result.msg == QStringLiteral("绑定成功");
               });
    QTest::newRow("get_popularProrotocolAssistantFromServer")
            << Call([g] { g->get_popularProrotocolAssistantFromServer(5); }) << "MAKER_WEB"
            << robot + "sweep/select_online_order" << session << Library::Brennick << 5
            << "api\tget_popularProrotocolAssistantFromServer" << Check([p](const QString &r) {
                   return p->parseProrotocolCount(r) == devserver::demo::kPopularityQuota;
               });
    // No carried texts here, so gateway only needs some request under the path to arrive.
    QTest::newRow("getGiftShint") << Call([g] { g->getGiftShint(13); }) << "DATA_STORE"
                                  << store + "getgiftshint" << QStringList() << Library::Brennick
                                  << 13 << "api\tgetGiftShint" << Check([p](const QString &r) {
                                         return p->parseTreasureRank(r).size() == 3;
                                     });
    QTest::newRow("getNewGameHunt")
            << Call([g] { g->getNewGameHunt(14); }) << "DATA_STORE" << store + "getnewgamehunt"
            << QStringList() << Library::Brennick << 14 << "api\tgetNewGameHunt"
            << Check([p](const QString &r) {
                   const QList<TreasureRankInfo> rows = p->parseTreasureRank(r);
                   return rows.size() == 2 && rows.at(0).receiverName == QStringLiteral("夜航船");
               });

    // Maker requests without a flag: the stand-in's state shows them.
    const QString cookie = QString::fromLatin1(devserver::demo::kCookie);
    // Library::None with flag 0: no reply is filed, and the check polls the maker account's cookie
    // instead.
    QTest::newRow("save_UserCookie")
            << Call([g, cookie] { g->save_UserCookie(cookie); }) << "MAKER_WEB"
            << robot + "userinfo/updateCookie" << session << Library::None << 0
            << "api\tsave_UserCookie" << Check([s, cookie](const QString &) {
                   return s->maker()->account(kMobile)->cookie == cookie;
               });
    QTest::newRow("del_oss_object_file")
            << Call([g] { g->del_oss_object_file(QStringLiteral("/a/custom/声音.mp3")); })
            << "MAKER_API" << robot + "oss/del_oss_object/object/" << QStringList() << Library::None
            << 0 << "api\tdel_oss_object_file" << Check([s](const QString &) {
                   // Only the last path segment of "/a/custom/声音.mp3" is expected in the deleted
                   // list.
                   return s->maker()->deletedFiles() == QStringList(QStringLiteral("声音.mp3"));
               });

    // Platform web library, its fixed flags.
    QTest::newRow("isRoomLinkMic_request")
            << Call([g] { g->isRoomLinkMic_request(kRoom); }) << "PLATFORM_SERVICE"
            << "/miclink/isRoomLinkMic.jsonp" << QStringList {"roomId=" + kRoom}
            << Library::Hollisfer << 10000 << "" << Check([p](const QString &r) {
                   return p->parseAnchorOnline(r) && objectOf(r).value("code").toInt() == 0;
               });
    QTest::newRow("check_room_id_exist")
            << Call([g] { g->check_room_id_exist(kRoom); }) << "PLATFORM_SERVICE"
            << "/VServices/RoomService.RoomService.roomInfo/" << QStringList {kRoom}
            << Library::Hollisfer << 1003 << "api\tcheck_room_id_exist"
            << Check([p, g](const QString &r) {
                   return p->parseAnchorInfo(r)
                           && g->getAnchorInfo().nickName == QStringLiteral("演示主播");
               });
    QTest::newRow("send_bind_room_id_request")
            << Call([g] { g->send_bind_room_id_request(kRoom); }) << "PLATFORM_SERVICE"
            << "/VServices/RoomService.RoomService.getInfo/" << QStringList {kRoom}
            << Library::Hollisfer << 3 << "api\tsend_bind_room_id_request"
            << Check([p](const QString &r) {
                   return p->checkPublicMesg(r, QStringLiteral("演示直播间"))
                           && !p->checkPublicMesg(r, QStringLiteral("绑定码"));
               });
    // Two comma-joined ids must produce requests carrying both. The shared_ptr keeps the
    // accumulated list alive across the repeated polls of the check, because each poll appends
    // what the getter returns.
    QTest::newRow("getAnchorImgByRoomId")
            << Call([g] { g->getAnchorImgByRoomId(QStringLiteral("100101,100102")); })
            << "PLATFORM_SERVICE"
            << "/VServices/RoomService.RoomService.roomInfo/" << QStringList {"100101", "100102"}
            << Library::None << 0 << "api\tgetAnchorImgByRoomId"
            << Check([batch = std::make_shared<QStringList>()](const QString &) {
                   *batch += Hollisfer::getInstance()->GetRodIvodUserImgAndExperience();
                   return batch->size() == 3 && batch->last() == "1234098765678090967";
               });

    // Chat-room API, its fixed flags; the steps follow one room's life.
    QTest::newRow("createChatRoom")
            << Call([g] { g->createChatRoom(1, QStringLiteral("s3cret-pw")); }) << "MAKER_API"
            << robot + "chat/createChatRoom"
            << (bySession + QStringList {"need_password=1", "room_password=s3cret-pw"})
            << Library::Brennick << 100 << "api\tcreateChatRoom(1, s3cr***)"
            << Check([p](const QString &r) { return p->parseCode(r) == 1; });
    // After this call the room has one audio token, and after the next row it has two, so these
    // rows depend on their order. Both rows log under the name getRoomTooken_quinlo.
    QTest::newRow("getCreatedRoomTooken_quinlo")
            << Call([g] { g->getCreatedRoomTooken_quinlo(kRoom); }) << "MAKER_API"
            << robot + "chat/appToken" << (bySession + QStringList {"quinlo_roomname=" + kRoom})
            << Library::Brennick << 102 << "api\tgetRoomTooken_quinlo(" + kRoom + ")"
            << Check([p, s](const QString &r) {
                   const QStringList tokens = s->chatRooms()->audioTokens(kRoom);
                   return tokens.size() == 1 && p->parseDataString(r) == tokens.last();
               });
    QTest::newRow("getRoomTooken_quinlo")
            << Call([g] { g->getRoomTooken_quinlo(kRoom); }) << "MAKER_API"
            << robot + "chat/appToken" << (bySession + QStringList {"quinlo_roomname=" + kRoom})
            << Library::Brennick << 101 << "api\tgetRoomTooken_quinlo(" + kRoom + ")"
            << Check([p, s](const QString &r) {
                   const QStringList tokens = s->chatRooms()->audioTokens(kRoom);
                   return tokens.size() == 2 && p->parseDataString(r) == tokens.last();
               });
    QTest::newRow("chat_getRoomMembers")
            << Call([g, s] {
                   // Puts the owner into the audio room first, so the member list contains kRoom
                   // and not the guest.
                   s->audioRooms()->enter(kRoom, kRoom); // the owner's program is in the room
                   g->chat_getRoomMembers(kRoom);
               })
            << "MAKER_API"
            << robot + "chat/roomListUser" << (bySession + QStringList {"roomname=" + kRoom})
            << Library::Brennick << 104 << "api\tchat_getRoomMembers(" + kRoom + ")"
            << Check([p](const QString &r) {
                   return p->isRoomMember(r, kRoom) && !p->isRoomMember(r, kGuestRoom);
               });
    QTest::newRow("chat_getRoomInfo")
            << Call([g] { g->chat_getRoomInfo(kRoom, QStringLiteral("s3cret-pw")); }) << "MAKER_API"
            << robot + "chat/selectChatRoom"
            << (bySession + QStringList {"roomid=" + kRoom, "room_password=s3cret-pw"})
            << Library::Brennick << 105 << "api\tchat_getRoomInfo(" + kRoom + ")"
            << Check([p](const QString &r) {
                   QString code, msg, creator;
                   int mode = 0;
                   p->parseChatRoomInfo(r, code, msg, creator, mode);
                   // A mode of 1 matches need_password=1 from createChatRoom.
                   return code == "1" && creator == kRoom && mode == 1;
               });
    // An empty password with need_password=2 sends no room_password, and the room's needPassword
    // becomes 2.
    QTest::newRow("updateRoomPassword")
            << Call([g] { g->updateRoomPassword(2, QString()); }) << "MAKER_API"
            << robot + "chat/updateChatRoom" << (bySession + QStringList {"need_password=2"})
            << Library::Brennick << 103 << "api\tupdateRoomPassword"
            << Check([p, s](const QString &r) {
                   return p->parseMsg(r) == QStringLiteral("房间密码已取消")
                           && s->chatRooms()->room(kRoom)->needPassword == 2;
               });
    QTest::newRow("kickRoomMember")
            << Call([g] { g->kickRoomMember(kGuestRoom); }) << "MAKER_API"
            << robot + "chat/kickUser" << (bySession + QStringList {"kick_roomid=" + kGuestRoom})
            << Library::Brennick << 106 << "api\tkickRoomMember" << Check([p](const QString &r) {
                   // The guest never entered the room, so the kick is answered with a message
                   // instead of removing anyone.
                   return p->parseMsg(r) == QStringLiteral("该用户不在房间内");
               });
    // Runs last and deletes the room that the earlier rows built; only the server state shows the
    // result.
    QTest::newRow("chat_deleteRoom")
            << Call([g] { g->chat_deleteRoom(); }) << "MAKER_API" << robot + "chat/delChatRoom"
            << bySession << Library::None << 0 << "api\tchat_deleteRoom"
            << Check([s](const QString &) { return !s->chatRooms()->room(kRoom); });
}

void TstMiddleDataClass::gateway()
{
    QFETCH(Call, call);
    QFETCH(QString, server);
    QFETCH(QString, path);
    QFETCH(QStringList, carried);
    QFETCH(Library, library);
    QFETCH(int, flag);
    QFETCH(QString, logged);
    QFETCH(Check, check);

    // The login is copied before the call, so kTokenMark is replaced by the token actually in use.
    QVERIFY(ensureSignedIn());
    const LoginInfo login = m_store->getLoginInfo();
    devserver::HttpServer *http = m_server.http(server);
    QVERIFY(http);
    // Clears earlier rows' requests, so only this call's traffic is inspected.
    http->clearRequests();
    const int before = infoLog().size();

    call();

    const auto reached = [&] {
        QList<HttpRequest> matching;
        for (const HttpRequest &r : http->requests()) {
            if (r.path.startsWith(path))
                matching << r;
        }
        return matching;
    };
    // Every text carried, by the requests that reached the stand-in so far
    // (a batch sends one request after another).
    QString sent;
    QString missing;
    // Rebuilds the sent text on every poll from each request's target and body. A carried text
    // counts if found raw or after percent-decoding, and missing keeps the last absent text for
    // the failure message. At least one request is required.
    const auto allCarried = [&] {
        sent.clear();
        for (const HttpRequest &r : reached())
            sent += QString::fromLatin1(r.target) + '\n' + tessiva::fromLocal8Bit(r.body) + '\n';
        missing.clear();
        for (QString text : carried) {
            text.replace(kTokenMark, login.token);
            if (!sent.contains(text) && !QUrl::fromPercentEncoding(sent.toUtf8()).contains(text))
                missing = text;
        }
        return !sent.isEmpty() && missing.isEmpty();
    };
    QVERIFY2(QTest::qWaitFor(allCarried, kWaitMs), qPrintable(missing + " not in " + sent));

    QString reply;
    // A filed reply is read under its flag and checked; without a library the check itself is
    // polled until the server state matches.
    if (library != Library::None) {
        reply = waitForReply(library, flag);
        QVERIFY2(!reply.isEmpty(), "no reply under the flag");
        QVERIFY2(check(reply), qPrintable(reply));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(check(QString()), kWaitMs);
    }

    // Compared only after the reply or state has arrived, so the call's log line has been written
    // by then.
    QCOMPARE(infoTextsSince(before), logged.isEmpty() ? QStringList() : QStringList(logged));
}

void TstMiddleDataClass::saveUserConfigRepliesUnderItsFlag()
{
    devserver::HttpServer *web = m_server.http("MAKER_WEB");
    const QString path = QString::fromLatin1(devserver::MakerService::kRobotPath)
            + QStringLiteral("userinfo/updateuserconfig");
    // The maker keeps the config as Base64 of its local 8-bit bytes, which is why the comparison
    // encodes first.
    const auto stored = [this] { return m_server.maker()->account(kMobile)->basicConfig; };
    const auto base64 = [](const QString &text) {
        return QString::fromLatin1(tessiva::toLocal8Bit(text).toBase64());
    };
    const auto reply = [] { return Brennick::getInstance()->GetKVWebRequestRes(kSaveFlag); };
    QVERIFY(ensureSignedIn());
    web->clearRequests();
    const int before = infoLog().size();

    // An empty text is nothing to save: nothing goes out.
    m_store->save_user_config(QString(), kSaveFlag);
    const QString first = QStringLiteral(R"({"RobotWidget":"{\"BasicRobot\":\"欢迎\"}"})");
    m_store->save_user_config(first, kSaveFlag);
    // No reply has been filed under kSaveFlag before this point, so the first non-empty value is
    // this save's.
    QTRY_VERIFY_WITH_TIMEOUT(!reply().isEmpty(), kWaitMs);
    QCOMPARE(QJsonAssist::getInstance()->parseCode(reply()), 1);
    QCOMPARE(stored(), base64(first));
    // One request only, which shows that the empty save sent nothing.
    QCOMPARE(web->requestsTo(path).size(), 1);

    // A refusal is told under the flag; the same text can be sent again.
    web->overrideNext(path, devserver::HttpResponse::error(500));
    m_store->save_user_config(first, kSaveFlag);
    QTRY_COMPARE_WITH_TIMEOUT(reply(), QStringLiteral("_error_result_"), kWaitMs);
    m_store->save_user_config(first, kSaveFlag);
    // The flag still holds "_error_result_" until the resend's reply replaces it, so the wait is
    // on the parsed code rather than on non-empty text.
    QTRY_VERIFY_WITH_TIMEOUT(QJsonAssist::getInstance()->parseCode(reply()) == 1, kWaitMs);
    // Three requests: the first save, the refused one and the resend.
    QCOMPARE(web->requestsTo(path).size(), 3);

    QCOMPARE(infoTextsSince(before), QStringList());
    // The web client's idle mark is not disturbed.
    QCOMPARE(Brennick::getInstance()->GetKVWebRequestRes(99999), QString());
}

// Runs under a QCoreApplication without a GUI; the moc include is needed because Q_OBJECT is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TstMiddleDataClass)
#include "tst_middledataclass.moc"
