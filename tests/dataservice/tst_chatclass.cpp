/*
 * Drives the chat-room calls of the Brennick instance against a local DevServer over loopback
 * HTTP. Each test checks two things: the request each call sends, and the reply text the call
 * leaves under its numeric flag. initTestCase starts the server, puts it into the process
 * environment, fetches the library instance and adds a guest account before any slot runs. Replies
 * are read by polling GetKVWebRequestRes through waitReply, and requests are read back from the
 * MAKER_API log through lastRequest. All slots share one server and one library instance, so
 * server-side room state carries from one slot to the next.
 */
#include "audioroomservice.h"
#include "brennick.h"
#include "chatroomservice.h"
#include "demodata.h"
#include "devserver.h"
#include "makerservice.h"
#include "quinlotoken.h"
#include "testkit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using devserver::ChatRoomService;
using devserver::HttpRequest;
using devserver::HttpResponse;

namespace {
// Path prefix shared by every chat endpoint; path checks append the endpoint name to it, such as
// kChat + "appToken".
const QString kChat = QStringLiteral("/rodivod/public/index.php/robot/chat/");
// The addresses rows spell the demo mobile, token and room id out literally, so those rows must
// stay in step with these values from devserver::demo.
const QString kMobile = QString::fromLatin1(devserver::demo::kMobile);
const QString kToken = QString::fromLatin1(devserver::demo::kMakerToken);
const QString kRoom = QString::fromLatin1(devserver::demo::kRoomId);
// A second account with a room of its own, who joins the demo anchor's room.
const QString kGuestMobile = QStringLiteral("13700000007");
// The guest's token and room id are registered on the maker service in initTestCase; without that,
// calls made as the guest would not match an account.
const QString kGuestToken = QStringLiteral("guest-token");
// Also the member id that kickRoomMember removes and that roomLifeCycle expects in the room's
// member list after the guest joins.
const QString kGuestRoom = QStringLiteral("200007");
// Upper bound for waitReply's polling; a flag still empty after this long makes the caller's check
// fail.
constexpr int kWaitMs = 10000;

// Invalid or non-object JSON yields an empty object, so a later value("code") reads as an empty
// string and the comparison fails rather than crashing.
QJsonObject objectOf(const QString &reply)
{
    return QJsonDocument::fromJson(reply.toUtf8()).object();
}
} // namespace

// The chat-room client through the library facade, against the chat-room
// stand-in over loopback HTTP; also the routing of reply texts by flag.
class TstChatClass : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void addresses_data();
    void addresses();
    void tokenFlagByKind_data();
    void tokenFlagByKind();
    void roomLifeCycle();
    void failuresReadAsErrorResult();
    void deleteDisturbsNoFlag();
    void routingByFlag();

private:
    QString waitReply(int flag);
    HttpRequest lastRequest() const;

    // Holds per-test overrides such as HTTP_TIMEOUT_MS and the log directory whose warn.log
    // failuresReadAsErrorResult reads.
    testkit::TestConfig m_config;
    devserver::DevServer m_server;
    // Null until initTestCase fetches it; every slot uses it.
    Brennick *m_lib = nullptr;
};

void TstChatClass::initTestCase()
{
    QVERIFY(m_config.isValid());
    QVERIFY(m_server.start());
    m_server.applyToEnvironment();
    m_lib = Brennick::getInstance();
    // The guest gets its own token and room so it can look up, join and be kicked from the demo
    // anchor's room.
    devserver::MakerService::Account &guest
            = m_server.maker()->addAccount(kGuestMobile, QStringLiteral("pw"));
    guest.tokens << kGuestToken;
    guest.roomId = kGuestRoom;
}

void TstChatClass::init()
{
    // Runs before each slot so the 300 ms and 30000 ms time-outs set in failuresReadAsErrorResult
    // do not carry into later slots.
    m_config.clearOverride(QStringLiteral("HTTP_TIMEOUT_MS"));
}

// Polls every 5 ms, letting the event loop deliver the reply, until the flag holds text or kWaitMs
// passes. On time-out it returns an empty string.
QString TstChatClass::waitReply(int flag)
{
    QString text;
    QDeadlineTimer deadline(kWaitMs);
    while ((text = m_lib->GetKVWebRequestRes(flag)).isEmpty() && !deadline.hasExpired())
        QTest::qWait(5);
    return text;
}

// Callers use this only after a reply has arrived, so the MAKER_API log holds at least one request
// when last() is taken.
HttpRequest TstChatClass::lastRequest() const
{
    return m_server.http("MAKER_API")->requests().last();
}

// Each row gives the call to make, the password, the flag the reply lands under, the raw target
// after kChat, and the password as the server decodes it. For example, "p&q #%2" goes out as
// p%26q%20%23%252: the % itself becomes %25, so "%2" is not read as an escape, and & or # cannot
// split or cut the query.
void TstChatClass::addresses_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("flag");
    QTest::addColumn<QByteArray>("target"); // after the chat path
    QTest::addColumn<QString>("decoded"); // the password as the server reads it

    const QByteArray auth = "mobile=13800000000&token=demo-maker-token-0001";
    QTest::newRow("create with password")
            << "create"
            << "a&b=c" << 100
            << "createChatRoom?" + auth + "&need_password=1&room_password=a%26b%3Dc"
            << "a&b=c";
    // An empty password still sends room_password with no value, and need_password=2.
    QTest::newRow("create without password")
            << "create"
            << "" << 100 << "createChatRoom?" + auth + "&need_password=2&room_password="
            << "";
    // Unlike create, info leaves room_password out entirely when there is none.
    QTest::newRow("info without password")
            << "info"
            << "" << 105 << "selectChatRoom?" + auth + "&roomid=100001"
            << "";
    QTest::newRow("info with password")
            << "info"
            << "p&q #%2" << 105
            << "selectChatRoom?" + auth + "&roomid=100001&room_password=p%26q%20%23%252"
            << "p&q #%2";
    QTest::newRow("update") << "update"
                            << "new+pw" << 103
                            << "updateChatRoom?" + auth + "&need_password=1&room_password=new%2Bpw"
                            << "new+pw";
    // The member list names the room with key roomname, and kick names the guest's room with
    // kick_roomid.
    QTest::newRow("members") << "members"
                             << "" << 104 << "roomListUser?" + auth + "&roomname=100001"
                             << "";
    QTest::newRow("kick") << "kick"
                          << "" << 106 << "kickUser?" + auth + "&kick_roomid=200007"
                          << "";
}

void TstChatClass::addresses()
{
    QFETCH(QString, operation);
    QFETCH(QString, password);
    QFETCH(int, flag);
    QFETCH(QByteArray, target);
    QFETCH(QString, decoded);
    // Mirrors the rows: need_password is 1 with a password and 2 without.
    const int mode = password.isEmpty() ? 2 : 1;
    if (operation == "create")
        m_lib->chat_createRoom(kMobile, kToken, mode, password);
    else if (operation == "info")
        m_lib->chat_getRoomInfo(kMobile, kToken, kRoom, password);
    else if (operation == "update")
        m_lib->updateRoomPassword(kMobile, kToken, mode, password);
    else if (operation == "members")
        m_lib->chat_getRoomMemers(kMobile, kToken, kRoom);
    else if (operation == "kick")
        m_lib->kickRoomMember(kMobile, kToken, kGuestRoom);
    // Right after the call the flag must read empty, which shows the reply arrives only later
    // through the event loop.
    QCOMPARE(m_lib->GetKVWebRequestRes(flag), QString());
    QVERIFY(!waitReply(flag).isEmpty());
    const HttpRequest r = lastRequest();
    QCOMPARE(r.method, QByteArray("GET"));
    // Comparing the raw target pins the percent-encoding and the order of the query items, not
    // just their values.
    QCOMPARE(r.target, "/rodivod/public/index.php/robot/chat/" + target);
    // Only rows with a password check the decoded value.
    if (!decoded.isEmpty())
        QCOMPARE(r.query.queryItemValue("room_password", QUrl::FullyDecoded), decoded);
}

// Kind 0 (join) answers on flag 101; both 1 and -1 answer on 102.
void TstChatClass::tokenFlagByKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("flag");
    QTest::newRow("0 join") << 0 << 101;
    QTest::newRow("1 own") << 1 << 102;
    QTest::newRow("-1 own") << -1 << 102;
}

void TstChatClass::tokenFlagByKind()
{
    QFETCH(int, kind);
    QFETCH(int, flag);
    // The room must exist before a token can be issued for it, so it is created and its reply on
    // flag 100 awaited first.
    m_lib->chat_createRoom(kMobile, kToken, 2, QString());
    QVERIFY(!waitReply(100).isEmpty());
    const int other = flag == 101 ? 102 : 101;
    // Snapshot of the flag this kind must not use; it has to be unchanged after the token reply.
    const QString otherBefore = m_lib->GetKVWebRequestRes(other);
    m_lib->getRoomTooken_quinlo(kMobile, kToken, kRoom, kind);
    const QJsonObject reply = objectOf(waitReply(flag));
    QCOMPARE(reply.value("code").toString(), QStringLiteral("1"));
    QString tokenRoom, tokenMember;
    // The data field must parse as a token, and the token must name room 100001.
    QVERIFY(quinlo_token::parse(reply.value("data").toString(), tokenRoom, tokenMember));
    QCOMPARE(tokenRoom, QStringLiteral("100001"));
    QCOMPARE(m_lib->GetKVWebRequestRes(other), otherBefore);
    QCOMPARE(lastRequest().path, kChat + "appToken");
    // The room is sent under the key quinlo_roomname, on the appToken endpoint.
    QCOMPARE(lastRequest().query.queryItemValue("quinlo_roomname"), kRoom);
}

void TstChatClass::roomLifeCycle()
{
    // The anchor opens his room with a password and enters it.
    m_lib->chat_createRoom(kMobile, kToken, 1, QStringLiteral("s3&cret"));
    QCOMPARE(objectOf(waitReply(100)).value("code").toString(), QStringLiteral("1"));
    m_lib->getRoomTooken_quinlo(kMobile, kToken, kRoom, 1);
    QVERIFY(!objectOf(waitReply(102)).value("data").toString().isEmpty());
    // Server-side check that the password is stored exactly as it was given, with need_password
    // set to 1.
    const ChatRoomService::Room *room = m_server.chatRooms()->room(kRoom);
    QVERIFY(room);
    QCOMPARE(room->needPassword, 1);
    QCOMPARE(room->password, QStringLiteral("s3&cret"));

    // A guest looks the room up, sees the owner in it, and gets in with the
    // password.
    m_lib->chat_getRoomInfo(kGuestMobile, kGuestToken, kRoom, QString());
    // Without a password the guest still gets code 1 and sees need_password 1: the room's details
    // are not refused.
    QJsonObject info = objectOf(waitReply(105));
    QCOMPARE(info.value("code").toString(), QStringLiteral("1"));
    QCOMPARE(info.value("data").toObject().value("need_password").toInt(), 1);
    QVERIFY(info.value("data").toObject().value("createuser").isString());

    m_server.audioRooms()->enter(kRoom, kRoom); // the owner's program is in the audio room
    m_lib->chat_getRoomMemers(kGuestMobile, kGuestToken, kRoom);
    const QJsonObject members = objectOf(waitReply(104));
    // The data field is an array, and the first entry carries the users; only the owner, entered
    // in the audio room above, is listed.
    const QJsonArray users
            = members.value("data").toArray().first().toObject().value("users").toArray();
    QCOMPARE(users.size(), 1);
    QCOMPARE(users.first().toObject().value("userId").toString(), kRoom);

    // "s3" is only a prefix of the real password and gets code 2 with a message.
    m_lib->chat_getRoomInfo(kGuestMobile, kGuestToken, kRoom, QStringLiteral("s3"));
    info = objectOf(waitReply(105));
    QCOMPARE(info.value("code").toString(), QStringLiteral("2"));
    QVERIFY(!info.value("msg").toString().isEmpty());
    m_lib->chat_getRoomInfo(kGuestMobile, kGuestToken, kRoom, QStringLiteral("s3&cret"));
    QCOMPARE(objectOf(waitReply(105)).value("code").toString(), QStringLiteral("1"));

    // Kind 0 joins as a member, and the list keeps the owner first, then the guest.
    m_lib->getRoomTooken_quinlo(kGuestMobile, kGuestToken, kRoom, 0);
    QVERIFY(!objectOf(waitReply(101)).value("data").toString().isEmpty());
    QCOMPARE(m_server.chatRooms()->room(kRoom)->members, QStringList({kRoom, kGuestRoom}));

    // The owner drops the password, removes the guest and closes the room.
    m_lib->updateRoomPassword(kMobile, kToken, 2, QString());
    QVERIFY(!objectOf(waitReply(103)).value("msg").toString().isEmpty());
    QCOMPARE(m_server.chatRooms()->room(kRoom)->needPassword, 2);
    m_lib->kickRoomMember(kMobile, kToken, kGuestRoom);
    QCOMPARE(objectOf(waitReply(106)).value("code").toString(), QStringLiteral("1"));
    QCOMPARE(m_server.chatRooms()->room(kRoom)->members, QStringList({kRoom}));
    m_lib->deleteChatRoom(kMobile, kToken);
    // No flag is awaited for the delete, so the test polls server state until the room is gone.
    QTRY_VERIFY(!m_server.chatRooms()->room(kRoom));

    m_lib->chat_getRoomInfo(kGuestMobile, kGuestToken, kRoom, QString());
    // Once the room is deleted, a lookup gets code 2.
    QCOMPARE(objectOf(waitReply(105)).value("code").toString(), QStringLiteral("2"));

    // A token that is not the account's is refused.
    m_lib->chat_createRoom(kMobile, QStringLiteral("forged"), 2, QString());
    // A wrong token gets code 0, distinct from the 2 of a refused lookup.
    QCOMPARE(objectOf(waitReply(100)).value("code").toString(), QStringLiteral("0"));
}

// Four kinds of failure must each leave the literal "_error_result_" under the flag: HTTP 404, no
// reply, an empty body and a body without end.
void TstChatClass::failuresReadAsErrorResult()
{
    m_server.http("MAKER_API")->overrideNext(kChat + "selectChatRoom", HttpResponse::error(404));
    m_lib->chat_getRoomInfo(kMobile, kToken, kRoom, QString());
    QCOMPARE(waitReply(105), QStringLiteral("_error_result_"));

    // 300 ms lets the unanswered request time out well inside waitReply's 10 s.
    m_config.setOverride(QStringLiteral("HTTP_TIMEOUT_MS"), QStringLiteral("300"));
    m_server.http("MAKER_API")->overrideNext(kChat + "roomListUser", HttpResponse::noReply());
    m_lib->chat_getRoomMemers(kMobile, kToken, kRoom);
    QCOMPARE(waitReply(104), QStringLiteral("_error_result_"));

    // An empty body is no pending request either.
    m_server.http("MAKER_API")->overrideNext(kChat + "selectChatRoom", HttpResponse::text(""));
    m_lib->chat_getRoomInfo(kMobile, kToken, kRoom, QString());
    QCOMPARE(waitReply(105), QStringLiteral("_error_result_"));

    // A reply without end is cut at its bound, with one warn line that shows
    // no query (it holds the token). The time-out is long again, so that the
    // size ends the reply however slowly this process is given the bytes.
    m_config.setOverride(QStringLiteral("HTTP_TIMEOUT_MS"), QStringLiteral("30000"));
    const QString warnLog = m_config.logDir() + QStringLiteral("/warn.log");
    // Size of warn.log before the call, so that only lines written after this offset are searched.
    const qint64 logged = QFileInfo(warnLog).size();
    m_server.http("MAKER_API")->overrideNext(kChat + "selectChatRoom", HttpResponse::endlessBody());
    m_lib->chat_getRoomInfo(kMobile, kToken, kRoom, QString());
    QCOMPARE(waitReply(105), QStringLiteral("_error_result_"));
    const QStringList lines = testkit::linesWith(warnLog, kChat + "selectChatRoom", logged);
    // Exactly one line is written for the endpoint. It must mention "body over" and must not
    // contain the token.
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains("body over") && !lines.first().contains(kToken),
             qPrintable(lines.first()));
}

void TstChatClass::deleteDisturbsNoFlag()
{
    // The info reply is held back 300 ms, so the failing delete below completes while flag 105 is
    // still pending.
    m_server.http("MAKER_API")
            ->overrideNext(kChat + "selectChatRoom",
                           HttpResponse::delayed(devserver::maker::reply("2", "late"), 300));
    m_lib->chat_getRoomInfo(kMobile, kToken, kRoom, QString());
    // Fails while flag 105 is awaited.
    m_server.http("MAKER_API")->overrideNext(kChat + "delChatRoom", HttpResponse::error(500));
    m_lib->deleteChatRoom(kMobile, kToken);
    // The delayed info reply still arrives intact under 105 despite the failed delete.
    QCOMPARE(objectOf(waitReply(105)).value("msg").toString(), QStringLiteral("late"));
    QTRY_COMPARE(m_server.http("MAKER_API")->requestsTo(kChat + "delChatRoom").isEmpty(), false);
    // Once the delete request has reached the server, 50 ms more lets its failed reply be handled
    // before idle mark 99999 is checked.
    QTest::qWait(50);
    QCOMPARE(m_lib->GetKVWebRequestRes(99999), QString());
}

void TstChatClass::routingByFlag()
{
    // 99 is the web client's, 100 and the idle mark 99999 the chat client's.
    m_lib->send_bindMobileRoom(kMobile, QString::fromLatin1(devserver::demo::kPassword), kRoom, 99);
    m_lib->chat_createRoom(kMobile, kToken, 2, QString());
    const QJsonObject bound = objectOf(waitReply(99));
    const QJsonObject created = objectOf(waitReply(100));
    QCOMPARE(bound.value("msg").toString(), QStringLiteral("绑定成功"));
    QCOMPARE(created.value("msg").toString(), QStringLiteral("创建成功"));
    // Neither reply leaks to the idle mark, a negative flag or an unused flag.
    QCOMPARE(m_lib->GetKVWebRequestRes(99999), QString());
    QCOMPARE(m_lib->GetKVWebRequestRes(-1), QString());
    QCOMPARE(m_lib->GetKVWebRequestRes(107), QString());
}

QTEST_GUILESS_MAIN(TstChatClass)
#include "tst_chatclass.moc"
