/*
 * Checks the JSON reply parser table by table with Qt Test, where each *_data slot lists replies
 * and expected results and its partner slot feeds every row to one parser method. The parser and
 * the session store it fills are singletons fetched by getInstance, so state such as the socket
 * host and token and the login, platform-user and anchor records carries from row to row and from
 * slot to slot. Rows that depend on earlier state seed it themselves first. The helpers in the
 * anonymous namespace flatten records and parsed lists into string lists, so one QCOMPARE checks a
 * whole record and its field order.
 */
#include "qjsonassist.h"
#include "qmiddledataclass.h"
#include "testkit.h"

#include <QJsonDocument>
#include <QtTest>

namespace {
// Builds an expected object from literal JSON; text that does not parse to an object gives an
// empty QJsonObject, so a broken literal shows as a mismatch rather than a crash.
QJsonObject objectOf(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// Same as objectOf for arrays; a literal that is not an array gives an empty QJsonArray.
QJsonArray arrayOf(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).array();
}

// Flattens a login record into nine texts in a fixed order; the expected list in sessionRecords is
// written in this same order, so reordering here breaks that comparison.
QStringList fields(const LoginInfo &l)
{
    return {l.code, l.msg, l.id, l.mobile, l.password, l.createtime, l.roomid, l.token, l.cookie};
}

// Four platform-user texts in the order nickName, userLogo, richIcon, rodivodId, matching the
// expected list in sessionRecords.
QStringList fields(const RodIvodUserInfo &u)
{
    return {u.nickName, u.userLogo, u.richIcon, u.rodivodId};
}

// Nine anchor texts; sessionRecords compares the whole list, including a row where every one of
// them is expected empty.
QStringList fields(const AnchorInfo &a)
{
    return {a.userId,   a.rodivodId, a.nickName, a.userLogo, a.starLevel,
            a.starName, a.starIcon,  a.roomId,   a.customId};
}

// Each tag becomes one "|"-joined string and the list keeps the parser's order, so starTags also
// checks element order and the element count.
QStringList fields(const QList<StarTagInfo> &tags)
{
    QStringList out;
    for (const StarTagInfo &t : tags)
        out << QStringList {t.rodivodId, t.tagsId, t.tagsName, t.tagsColor}.join('|');
    return out;
}

// roomId goes through QString::number, so the rows show it as digits, for example 0 for a missing
// id and 100001 for the number 100001.
QStringList fields(const QList<TreasureRankInfo> &rows)
{
    QStringList out;
    for (const TreasureRankInfo &r : rows)
        out << QStringList {r.count, r.totalcoin, QString::number(r.roomId), r.receiverName}.join(
                '|');
    return out;
}

// A socket-address reply that the parser accepts.
const QString kAcceptedSocketReply = QStringLiteral(
        R"({"code":0,"data":{"addrs":[{"host":"earlier:1"}],"soctoken":"earlier-token"}})");
} // namespace

// The reply parsers, table by table from their reading rules. The parser and
// the session store it writes are one object per process; the session parsers
// are checked through the store's records.
class TstJsonAssist : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs initTestCase once before every other slot; m_parser is set there and used by
    // all of them.
    void initTestCase();
    // Each *_data slot builds named rows; Qt Test then calls the partner slot once per row, and
    // QFETCH reads the columns by name and type.
    void unusableTextsGiveTheFixedResults_data();
    void unusableTextsGiveTheFixedResults();
    void texts_data();
    void texts();
    void numbers_data();
    void numbers();
    void codeMsg_data();
    void codeMsg();
    void publicMesg_data();
    void publicMesg();
    void starTags_data();
    void starTags();
    void treasureRank_data();
    void treasureRank();
    void coinTotal_data();
    void coinTotal();
    void socketInfo_data();
    void socketInfo();
    void chatRoomInfo_data();
    void chatRoomInfo();
    void roomMember_data();
    void roomMember();
    void outputsOfObjects();
    void dataContainers();
    void sessionRecords();
    void platformTokenIsKept();

private:
    // The log directory from this configuration is where unusableTextsGiveTheFixedResults measures
    // info.log to show that a rejected text writes nothing.
    testkit::TestConfig m_config;
    // Borrowed singleton pointer; initTestCase checks that it has no QObject parent, and nothing
    // in this class deletes it.
    QJsonAssist *m_parser = nullptr;
};

void TstJsonAssist::initTestCase()
{
    // A failure in initTestCase stops the run before any slot uses the configuration or the
    // parser.
    QVERIFY(m_config.isValid());
    m_parser = QJsonAssist::getInstance();
    QVERIFY(m_parser);
    // A second getInstance must give the same pointer, because the rows rely on state kept inside
    // one object between calls.
    QCOMPARE(QJsonAssist::getInstance(), m_parser);
    QVERIFY(!m_parser->parent());
    // The kept socket host, socket token and platform token start empty; socketInfo and
    // platformTokenIsKept are the slots that set them.
    QCOMPARE(m_parser->getSocketHost(), QString());
    QCOMPARE(m_parser->getSocketToken(), QString());
    QCOMPARE(m_parser->getRodIvodToken(), QString());
}

// Texts that are not one complete top-level JSON object. Every row must give the same fixed
// results from every parser in the partner slot.
void TstJsonAssist::unusableTextsGiveTheFixedResults_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("library error mark") << "_error_result_";
    QTest::newRow("empty") << "";
    QTest::newRow("network error text") << "Connection refused";
    QTest::newRow("cut short") << R"({"code":"1","data":{"userId":"1")";
    QTest::newRow("garbage after the object") << R"({"code":"1"} trailing)";
    // A valid array whose first element would be a usable reply is still rejected: only a
    // top-level object counts here.
    QTest::newRow("array") << R"([{"code":"1","data":{"userId":"1"}}])";
    // A JSON string that holds object text is not unwrapped and read a second time.
    QTest::newRow("string") << R"("{\"code\":\"1\"}")";
    QTest::newRow("number") << "1";
    QTest::newRow("null") << "null";
    // The object parsers reject a jsonp wrapper. parseCoinTotal does unwrap one (see coinTotal),
    // but this text has no coinTotal, so 0 is still the expected result.
    QTest::newRow("jsonp") << R"(cb({"code":"1","msg":"m"}))";
}

void TstJsonAssist::unusableTextsGiveTheFixedResults()
{
    QFETCH(QString, text);
    // Seeds the store and the kept socket texts with known values before the calls, so the
    // comparisons at the end can prove that nothing was overwritten. Each row seeds again and does
    // not depend on what earlier rows left behind.
    QMiddleDataClass *store = QMiddleDataClass::getInstance();
    store->setLoginInfoFromJson(objectOf(R"({"code":"1","data":{"mobile":"139","token":"tk"}})"));
    store->setRodIvodUserInfoFromJson(objectOf(R"({"nickName":"kept"})"));
    store->setAnchorInfoFromJson(objectOf(R"({"userId":"kept"})"));
    m_parser->parseSocketInfo(kAcceptedSocketReply);
    const QStringList login = fields(store->getLoginInfo());
    const QStringList user = fields(store->getRodIvodUserInfo());
    const QStringList anchor = fields(store->getAnchorInfo());
    // The size of info.log is taken before the calls; an equal size at the end shows that no
    // parser logged anything for this text.
    const int logSize = testkit::readFile(m_config.logDir() + "/info.log").size();

    // -1 marks an unusable text. It differs from the 0 that numbers expects when an object parses
    // but has no usable code.
    QCOMPARE(m_parser->parseCode(text), -1);
    QCOMPARE(m_parser->parseProrotocolCount(text), -1);
    // The answer is true here because only the integer code 10022 gives false, and an unusable
    // text has no code at all.
    QCOMPARE(m_parser->parseAnchorOnline(text), true);
    QCOMPARE(m_parser->parseAnchorInfo(text), false);
    QCOMPARE(m_parser->checkPublicMesg(text, QString()), false);
    QCOMPARE(m_parser->isRoomMember(text, QString()), false);
    QVERIFY(m_parser->parseStarTags(text).isEmpty());
    QCOMPARE(m_parser->parseCodeMsg(text).code, QString());
    QCOMPARE(m_parser->parseCodeMsg(text).msg, QString());
    QCOMPARE(m_parser->parseCoinTotal(text), qint64(0));
    QCOMPARE(m_parser->parseUserConfig(text), QString());
    QCOMPARE(m_parser->parseMsg(text), QString());
    QCOMPARE(m_parser->parseAccountMsg(text), QString());
    QCOMPARE(m_parser->parseVoiceResult(text), QString());
    QCOMPARE(m_parser->parseDataString(text), QString());
    QCOMPARE(m_parser->parseOpt(text), QString());
    QCOMPARE(m_parser->parseDataObject(text), QJsonObject());
    QCOMPARE(m_parser->parseDataArray(text), QJsonArray());

    // Outputs stay as the caller set them.
    QString s1 = "a", s2 = "b", s3 = "c", s4 = "d";
    // These calls write through reference outputs. Each output starts with a distinct letter, so a
    // call that clears or swaps any one of them shows up in the comparison.
    m_parser->parseAppVersion(text, s1);
    m_parser->parseRobotConfig(text, s1, s2, s3, s4);
    m_parser->parseRoomInfo(text, s1, s2, s3, s4);
    // 77 is not a value any parser could produce from these texts, so an untouched output is easy
    // to tell apart from one set to 0.
    int number = 77;
    m_parser->parseChatRoomInfo(text, s1, s2, s3, number);
    m_parser->parseDataInt(text, number);
    QCOMPARE(QStringList({s1, s2, s3, s4}), QStringList({"a", "b", "c", "d"}));
    QCOMPARE(number, 77);
    // A one-element array, so an output reset to an empty array would be detected.
    const QJsonArray kept {1};
    QJsonArray a1 = kept, a2 = kept, a3 = kept;
    m_parser->parseRoomBroadcast(text, a1, a2, a3);
    QVERIFY(a1 == kept && a2 == kept && a3 == kept);

    // The session records and the kept texts too; nothing is logged.
    m_parser->parseLoginInfo(text);
    m_parser->parseRodIvodUserInfo(text);
    m_parser->parseSocketInfo(text);
    QCOMPARE(fields(store->getLoginInfo()), login);
    QCOMPARE(fields(store->getRodIvodUserInfo()), user);
    QCOMPARE(fields(store->getAnchorInfo()), anchor);
    // The host and token still come from kAcceptedSocketReply, seeded above.
    QCOMPARE(m_parser->getSocketHost(), QString("earlier:1"));
    QCOMPARE(m_parser->getSocketToken(), QString("earlier-token"));
    QCOMPARE(testkit::readFile(m_config.logDir() + "/info.log").size(), logSize);
}

// Parsers that return one text. In every row here, a member that is missing or of another type
// (number, bool, null, object, array) reads as an empty text and is never converted.
void TstJsonAssist::texts_data()
{
    QTest::addColumn<QString>("parser");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("expected");

    QTest::newRow("msg") << "parseMsg"
                         << R"({"code":"0","msg":"验证码错误"})"
                         << "验证码错误";
    // The number 12 gives an empty text, not "12".
    QTest::newRow("msg number") << "parseMsg"
                                << R"({"msg":12})"
                                << "";
    QTest::newRow("msg missing") << "parseMsg"
                                 << R"({"code":"1"})"
                                 << "";
    QTest::newRow("account msg") << "parseAccountMsg"
                                 << R"({"msg":"注册成功"})"
                                 << "注册成功";
    QTest::newRow("account msg null") << "parseAccountMsg"
                                      << R"({"msg":null})"
                                      << "";
    QTest::newRow("data string") << "parseDataString"
                                 << R"({"code":"1","data":"tok"})"
                                 << "tok";
    QTest::newRow("data object") << "parseDataString"
                                 << R"({"data":{"a":"b"}})"
                                 << "";
    QTest::newRow("opt") << "parseOpt"
                         << R"({"opt":"broadroom","roomid":"1"})"
                         << "broadroom";
    QTest::newRow("opt bool") << "parseOpt"
                              << R"({"opt":true})"
                              << "";
    // basic_config is returned only when code is the text "1" and data is an object. The next
    // three rows break one of those conditions each and expect empty.
    QTest::newRow("config") << "parseUserConfig"
                            << R"({"code":"1","data":{"basic_config":"e30="}})"
                            << "e30=";
    QTest::newRow("config numeric code") << "parseUserConfig"
                                         << R"({"code":1,"data":{"basic_config":"e30="}})"
                                         << "";
    QTest::newRow("config refused") << "parseUserConfig"
                                    << R"({"code":"0","data":{"basic_config":"e30="}})"
                                    << "";
    QTest::newRow("config data not object") << "parseUserConfig"
                                            << R"({"code":"1","data":"e30="})"
                                            << "";
    // msg is returned only when status is exactly "success". The rows show that "fail" and
    // "Success" both give empty, and so does a non-text msg.
    QTest::newRow("voice success") << "parseVoiceResult"
                                   << R"({"status":"success","msg":"http://h/a.mp3"})"
                                   << "http://h/a.mp3";
    QTest::newRow("voice failed") << "parseVoiceResult"
                                  << R"({"status":"fail","msg":"http://h/a.mp3"})"
                                  << "";
    QTest::newRow("voice status case") << "parseVoiceResult"
                                       << R"({"status":"Success","msg":"x"})"
                                       << "";
    QTest::newRow("voice msg number") << "parseVoiceResult"
                                      << R"({"status":"success","msg":5})"
                                      << "";
    // The whole "on" text comes back as it stands; a comma-separated list is not split.
    QTest::newRow("version") << "parseAppVersion"
                             << R"({"code":"1","on":"1.0.0.1,1.0.0.2"})"
                             << "1.0.0.1,1.0.0.2";
    QTest::newRow("version missing") << "parseAppVersion"
                                     << R"({"code":"1"})"
                                     << "";
    QTest::newRow("version array") << "parseAppVersion"
                                   << R"({"on":["1.0.0.1"]})"
                                   << "";
}

// Dispatches on the parser name from the row, so one table can cover several parsers that share a
// signature.
void TstJsonAssist::texts()
{
    QFETCH(QString, parser);
    QFETCH(QString, reply);
    QFETCH(QString, expected);
    QString result;
    if (parser == "parseMsg")
        result = m_parser->parseMsg(reply);
    else if (parser == "parseAccountMsg")
        result = m_parser->parseAccountMsg(reply);
    else if (parser == "parseDataString")
        result = m_parser->parseDataString(reply);
    else if (parser == "parseOpt")
        result = m_parser->parseOpt(reply);
    else if (parser == "parseUserConfig")
        result = m_parser->parseUserConfig(reply);
    else if (parser == "parseVoiceResult")
        result = m_parser->parseVoiceResult(reply);
    else if (parser == "parseAppVersion") {
        // Starts at a marker text because parseAppVersion writes through an output. The "missing"
        // and "array" rows expect "", which shows the output is cleared when the object parses,
        // unlike the unusable texts, which leave it as the caller set it.
        result = QStringLiteral("unchanged");
        m_parser->parseAppVersion(reply, result);
    } else
        QFAIL("unknown parser");
    QCOMPARE(result, expected);
}

// Parsers that yield an integer or a bool. parseAnchorOnline is mapped to 1 or 0 so that it fits
// the int column.
void TstJsonAssist::numbers_data()
{
    QTest::addColumn<QString>("parser");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("expected");

    // "code" as text, read as a decimal integer.
    QTest::newRow("code text 1") << "parseCode"
                                 << R"({"code":"1"})" << 1;
    QTest::newRow("code text -3") << "parseCode"
                                  << R"({"code":"-3"})" << -3;
    // The number 1 reads as 0, because only a text code is converted.
    QTest::newRow("code number 1") << "parseCode"
                                   << R"({"code":1})" << 0;
    QTest::newRow("code missing") << "parseCode"
                                  << R"({"msg":"m"})" << 0;
    QTest::newRow("code not digits") << "parseCode"
                                     << R"({"code":"ok"})" << 0;
    // Eleven digits overflow int, and the expected 0 shows that an overflowing text gives 0 rather
    // than a wrapped value.
    QTest::newRow("code too big") << "parseCode"
                                  << R"({"code":"99999999999"})" << 0;

    // "data" as int when "code" is the text "1".
    QTest::newRow("count") << "parseProrotocolCount"
                           << R"({"code":"1","data":300})" << 300;
    QTest::newRow("count zero") << "parseProrotocolCount"
                                << R"({"code":"1","data":0})" << 0;
    // data must be a JSON number. The text "300" gives 0, not 300, and 0 is also the result for a
    // fraction or anything past the int range.
    QTest::newRow("count as text") << "parseProrotocolCount"
                                   << R"({"code":"1","data":"300"})" << 0;
    QTest::newRow("count fraction") << "parseProrotocolCount"
                                    << R"({"code":"1","data":2.5})" << 0;
    // 2147483648 is one more than the int maximum in the next row, so these two rows pin the exact
    // upper bound.
    QTest::newRow("count beyond 32 bits") << "parseProrotocolCount"
                                          << R"({"code":"1","data":2147483648})" << 0;
    QTest::newRow("count largest") << "parseProrotocolCount"
                                   << R"({"code":"1","data":2147483647})" << 2147483647;
    // -1 means that code was not the text "1": a numeric 1 or a missing code gives -1 too. A bad
    // data member under a good code gives 0 instead.
    QTest::newRow("count refused") << "parseProrotocolCount"
                                   << R"({"code":"0","data":300})" << -1;
    QTest::newRow("count numeric code") << "parseProrotocolCount"
                                        << R"({"code":1,"data":300})" << -1;
    QTest::newRow("count no code") << "parseProrotocolCount"
                                   << R"({"data":300})" << -1;

    // Relay "quiet": "data" as int, the output starts at 77.
    QTest::newRow("quiet 1") << "parseDataInt"
                             << R"({"opt":"quiet","data":1})" << 1;
    // A float with no fractional part is read as its integer value, 2.
    QTest::newRow("quiet whole float") << "parseDataInt"
                                       << R"({"data":2.0})" << 2;
    // Text, missing and bool data all give 0, overwriting the starting 77, so the output is always
    // written once the object parses.
    QTest::newRow("quiet text") << "parseDataInt"
                                << R"({"data":"1"})" << 0;
    QTest::newRow("quiet missing") << "parseDataInt"
                                   << R"({"opt":"quiet"})" << 0;
    QTest::newRow("quiet true") << "parseDataInt"
                                << R"({"data":true})" << 0;
    QTest::newRow("quiet negative") << "parseDataInt"
                                    << R"({"data":-4})" << -4;

    // Live check: 0 (false) only for the integer code 10022.
    QTest::newRow("online code 0") << "parseAnchorOnline"
                                   << R"({"code":0})" << 1;
    QTest::newRow("offline") << "parseAnchorOnline"
                             << R"({"code":10022,"msg":"m"})" << 0;
    // The text "10022" is not the integer code, so the anchor counts as online.
    QTest::newRow("offline code as text") << "parseAnchorOnline"
                                          << R"({"code":"10022"})" << 1;
    QTest::newRow("online no code") << "parseAnchorOnline"
                                    << R"({"data":{}})" << 1;
    QTest::newRow("online other code") << "parseAnchorOnline"
                                       << R"({"code":10023})" << 1;
}

void TstJsonAssist::numbers()
{
    QFETCH(QString, parser);
    QFETCH(QString, reply);
    QFETCH(int, expected);
    // No row expects 77, so a parseDataInt that left its output untouched would fail every
    // parseDataInt row.
    int result = 77;
    if (parser == "parseCode")
        result = m_parser->parseCode(reply);
    else if (parser == "parseProrotocolCount")
        result = m_parser->parseProrotocolCount(reply);
    else if (parser == "parseDataInt")
        m_parser->parseDataInt(reply, result);
    else if (parser == "parseAnchorOnline")
        result = m_parser->parseAnchorOnline(reply) ? 1 : 0;
    else
        QFAIL("unknown parser");
    QCOMPARE(result, expected);
}

// parseCodeMsg keeps code only as text, and reads msg only when a code member exists.
void TstJsonAssist::codeMsg_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("msg");
    QTest::newRow("bound") << R"({"code":"1","msg":"绑定成功"})"
                           << "1"
                           << "绑定成功";
    // A numeric code gives an empty code text, but msg is still read.
    QTest::newRow("numeric code") << R"({"code":1,"msg":"m"})"
                                  << ""
                                  << "m";
    // Without any code member, msg is dropped too, even though it is a text. Compared with the row
    // above, this shows the check is for the member's presence, not its type.
    QTest::newRow("no code, no msg either") << R"({"msg":"m"})"
                                            << ""
                                            << "";
    QTest::newRow("code without msg") << R"({"code":"0"})"
                                      << "0"
                                      << "";
}

void TstJsonAssist::codeMsg()
{
    QFETCH(QString, reply);
    QFETCH(QString, code);
    QFETCH(QString, msg);
    const ResultInfo result = m_parser->parseCodeMsg(reply);
    QCOMPARE(result.code, code);
    QCOMPARE(result.msg, msg);
}

void TstJsonAssist::publicMesg_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("found");
    // An announcement under data.publicMesg; the code is searched for as a substring of it.
    const QString room = R"({"code":0,"data":{"roomId":"1","publicMesg":"欢迎 绑定码AB12 来玩"}})";
    QTest::newRow("code in the announcement") << room << "AB12" << true;
    // The comparison is case-sensitive.
    QTest::newRow("case matters") << room << "ab12" << false;
    QTest::newRow("not there") << room << "ZZ99" << false;
    // An empty code is found in any announcement text, as QString::contains does for an empty
    // string.
    QTest::newRow("empty code, announcement present") << room << "" << true;
    // A numeric announcement never matches, even when the code is written with the same digits.
    QTest::newRow("announcement not a text") << R"({"data":{"publicMesg":12}})"
                                             << "12" << false;
    // The announcement must exist as a text before the substring test, so an empty code does not
    // match a missing one.
    QTest::newRow("empty code, announcement missing") << R"({"data":{"roomId":"1"}})"
                                                      << "" << false;
    // Only data.publicMesg is looked at; a top-level publicMesg is ignored.
    QTest::newRow("no data") << R"({"publicMesg":"AB12"})"
                             << "AB12" << false;
}

void TstJsonAssist::publicMesg()
{
    QFETCH(QString, reply);
    QFETCH(QString, code);
    QFETCH(bool, found);
    QCOMPARE(m_parser->checkPublicMesg(reply, code), found);
}

void TstJsonAssist::starTags_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QStringList>("tags"); // rodivodId|tagsId|tagsName|tagsColor
    QTest::newRow("in order") << R"({"code":0,"data":[
                  {"rodivodId":"400001","tagsId":7,"tagsName":"唱歌","tagsColor":"#ff0000"},
                  {"rodivodId":"400001","tagsId":9,"tagsName":"跳舞","tagsColor":"#00ff00"}]})"
                              << QStringList {"400001|7|唱歌|#ff0000", "400001|9|跳舞|#00ff00"};
    // tagsId is read as an integer: the text "7" gives 0, while the number 7 in the row above
    // gives 7.
    QTest::newRow("id as text and missing")
            << R"({"data":[{"tagsId":"7"},{"tagsName":"x"}]})" << QStringList {"|0||", "|0|x|"};
    // A numeric rodivodId reads empty, a fractional tagsId reads 0, and a null colour reads empty.
    QTest::newRow("other types read empty")
            << R"({"data":[{"rodivodId":400001,"tagsId":7.5,"tagsColor":null}]})"
            << QStringList {"|0||"};
    // Each element of data gives one tag, even when it is not an object, so the list length
    // follows the array length.
    QTest::newRow("element not an object") << R"({"data":[3,"x"]})" << QStringList {"|0||", "|0||"};
    // When data is not an array, no tags are produced.
    QTest::newRow("data not an array") << R"({"data":{"tagsId":7}})" << QStringList();
    QTest::newRow("no data") << R"({"code":0})" << QStringList();
}

void TstJsonAssist::starTags()
{
    QFETCH(QString, reply);
    QFETCH(QStringList, tags);
    QCOMPARE(fields(m_parser->parseStarTags(reply)), tags);
}

void TstJsonAssist::treasureRank_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QStringList>("rows"); // count|totalcoin|roomId|receiverName
    // The reply is a top-level array. The receiver's name may be under receivername or
    // receiveName, and both spellings appear in this row.
    QTest::newRow("in order")
            << R"([{"count":"18","totalcoin":"52000","roomId":100001,"receivername":"演示主播"},
                   {"count":"9","totalcoin":"27000","roomId":100002,"receiveName":"夜航船"}])"
            << QStringList {"18|52000|100001|演示主播", "9|27000|100002|夜航船"};
    // An empty receivername counts as absent, so receiveName is used instead.
    QTest::newRow("empty first name falls back")
            << R"([{"receivername":"","receiveName":"b"}])" << QStringList {"||0|b"};
    // When both names are present and non-empty, receivername is used.
    QTest::newRow("first name wins")
            << R"([{"receivername":"a","receiveName":"b"}])" << QStringList {"||0|a"};
    QTest::newRow("both missing") << R"([{"count":"1"}])" << QStringList {"1||0|"};
    // count and totalcoin are read only as texts and roomId only as a number; each other type
    // reads as empty or 0.
    QTest::newRow("other types")
            << R"([{"count":18,"totalcoin":5.5,"roomId":"100001","receivername":7}])"
            << QStringList {"||0|"};
    QTest::newRow("element not an object") << R"([null,"x"])" << QStringList {"||0|", "||0|"};
    QTest::newRow("empty array") << "[]" << QStringList();
    // Unlike the object parsers, this one reads only a top-level array, so an object gives no
    // rows.
    QTest::newRow("top-level object") << R"({"data":[{"count":"1"}]})" << QStringList();
    QTest::newRow("error mark") << "_error_result_" << QStringList();
    QTest::newRow("cut short") << R"([{"count":"1"})" << QStringList();
}

void TstJsonAssist::treasureRank()
{
    QFETCH(QString, reply);
    QFETCH(QStringList, rows);
    QCOMPARE(fields(m_parser->parseTreasureRank(reply)), rows);
    // A default-constructed record holds roomId -1. Yet each parsed row above shows 0 when roomId
    // is missing or not a number, so the parser always writes roomId.
    QCOMPARE(TreasureRankInfo().roomId, -1);
}

void TstJsonAssist::coinTotal_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<qint64>("coins");
    // A jsonp wrapper such as cb(...) is unwrapped before data.coinTotal is read.
    QTest::newRow("jsonp") << R"(cb({"code":0,"data":{"coinTotal":12}}))" << qint64(12);
    // A trailing semicolon and line end after the closing parenthesis are accepted.
    QTest::newRow("jsonp with semicolon and line end")
            << "jsonpcallback({\"data\":{\"coinTotal\":12}});\r\n"
            << qint64(12);
    // Parentheses inside a string value do not disturb the unwrapping.
    QTest::newRow("parenthesis inside a text")
            << R"(cb({"msg":"a (b) c","data":{"coinTotal":5}}))" << qint64(5);
    QTest::newRow("plain object") << R"({"data":{"coinTotal":12}})" << qint64(12);
    // A 64-bit total is kept whole, whether it arrives as text or as a number.
    QTest::newRow("text beyond 32 bits")
            << R"(cb({"data":{"coinTotal":"4294967296"}}))" << qint64(4294967296LL);
    QTest::newRow("number beyond 32 bits")
            << R"(cb({"data":{"coinTotal":4294967296}}))" << qint64(4294967296LL);
    // Fractions round to the nearest integer: 2.5 gives 3 and -2.4 gives -2.
    QTest::newRow("fraction rounds") << R"(cb({"data":{"coinTotal":2.5}}))" << qint64(3);
    QTest::newRow("negative fraction rounds") << R"(cb({"data":{"coinTotal":-2.4}}))" << qint64(-2);
    // Bools count as 1 and 0.
    QTest::newRow("true") << R"(cb({"data":{"coinTotal":true}}))" << qint64(1);
    QTest::newRow("false") << R"(cb({"data":{"coinTotal":false}}))" << qint64(0);
    // A text with non-digit characters gives 0, not the leading 12.
    QTest::newRow("text not a number") << R"(cb({"data":{"coinTotal":"12a"}}))" << qint64(0);
    QTest::newRow("null") << R"(cb({"data":{"coinTotal":null}}))" << qint64(0);
    // A number outside the qint64 range gives 0.
    QTest::newRow("out of 64-bit range") << R"(cb({"data":{"coinTotal":1e30}}))" << qint64(0);
    QTest::newRow("missing") << R"(cb({"data":{}}))" << qint64(0);
    QTest::newRow("no data") << R"(cb({"coinTotal":12}))" << qint64(0);
    QTest::newRow("data not an object") << R"(cb({"data":12}))" << qint64(0);
    // Without the closing parenthesis the wrapper is rejected and the result is 0.
    QTest::newRow("no closing parenthesis") << R"(cb({"data":{"coinTotal":12}})" << qint64(0);
    QTest::newRow("error mark") << "_error_result_" << qint64(0);
    QTest::newRow("empty") << "" << qint64(0);
    // An empty call holds no object, so the result is 0.
    QTest::newRow("empty call") << "cb()" << qint64(0);
}

void TstJsonAssist::coinTotal()
{
    QFETCH(QString, reply);
    QFETCH(qint64, coins);
    QCOMPARE(m_parser->parseCoinTotal(reply), coins);
}

void TstJsonAssist::socketInfo_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("token");
    // The host comes from the first element of addrs only, so h2 is ignored; the token comes from
    // soctoken.
    QTest::newRow("accepted") << R"({"code":0,"data":{"addrs":[{"host":"h1:443"},{"host":"h2"}],
                                   "soctoken":"t1","roomId":"100001"}})"
                              << "h1:443"
                              << "t1";
    // Once a reply is accepted, the host is overwritten even when none can be read. This row
    // expects "" rather than the earlier "earlier:1", while the token is still taken.
    QTest::newRow("empty addrs: no host, token taken")
            << R"({"code":0,"data":{"addrs":[],"soctoken":"t2"}})"
            << ""
            << "t2";
    QTest::newRow("addrs not an array") << R"({"code":0,"data":{"addrs":"h3","soctoken":"t3"}})"
                                        << ""
                                        << "t3";
    QTest::newRow("first address not an object")
            << R"({"code":0,"data":{"addrs":["h4"],"soctoken":"t4"}})"
            << ""
            << "t4";
    QTest::newRow("no token") << R"({"code":0,"data":{"addrs":[{"host":"h5"}]}})"
                              << "h5"
                              << "";
    // A text code reads as 0, which counts as accepted.
    QTest::newRow("code as text reads 0")
            << R"({"code":"7","data":{"addrs":[{"host":"h6"}],"soctoken":"t6"}})"
            << "h6"
            << "t6";
    // A nonzero numeric code rejects the reply, and both kept texts stay as they were.
    QTest::newRow("refused keeps both")
            << R"({"code":1,"data":{"addrs":[{"host":"h7"}],"soctoken":"t7"}})"
            << "earlier:1"
            << "earlier-token";
    // A missing code is not read as 0, unlike the text code above; the reply is rejected.
    QTest::newRow("no code keeps both") << R"({"data":{"addrs":[{"host":"h8"}],"soctoken":"t8"}})"
                                        << "earlier:1"
                                        << "earlier-token";
    // Without addrs the whole reply is rejected, even though soctoken is present.
    QTest::newRow("no addrs keeps both") << R"({"code":0,"data":{"soctoken":"t9"}})"
                                         << "earlier:1"
                                         << "earlier-token";
    QTest::newRow("data not an object keeps both") << R"({"code":0,"data":[1]})"
                                                   << "earlier:1"
                                                   << "earlier-token";
    QTest::newRow("error mark keeps both") << "_error_result_"
                                           << "earlier:1"
                                           << "earlier-token";
}

void TstJsonAssist::socketInfo()
{
    QFETCH(QString, reply);
    QFETCH(QString, host);
    QFETCH(QString, token);
    // Reseeding before each row makes the "keeps both" rows expect the earlier values whatever row
    // ran before.
    m_parser->parseSocketInfo(kAcceptedSocketReply);
    m_parser->parseSocketInfo(reply);
    QCOMPARE(m_parser->getSocketHost(), host);
    QCOMPARE(m_parser->getSocketToken(), token);
}

void TstJsonAssist::chatRoomInfo_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QStringList>("texts"); // code, msg, creator afterwards
    QTest::addColumn<int>("needPassword");
    // The outputs start as "c", "m", "u" and 5.
    QTest::newRow("found")
            << R"({"code":"1","msg":"ok","data":{"createuser":"100001","need_password":1}})"
            << QStringList {"1", "ok", "100001"} << 1;
    // need_password is copied as given, so 2 stays 2 and is not folded into a bool.
    QTest::newRow("found without password")
            << R"({"code":"1","msg":"ok","data":{"createuser":"100001","need_password":2}})"
            << QStringList {"1", "ok", "100001"} << 2;
    // A code other than the text "1" still sets code and msg, but data is not read, so creator and
    // mode keep their starting values.
    QTest::newRow("refused: data not read")
            << R"({"code":"2","msg":"房间密码错误","data":{"createuser":"x","need_password":1}})"
            << QStringList {"2", "房间密码错误", "u"} << 5;
    // A numeric code clears the code output to "" and data is skipped.
    QTest::newRow("numeric code reads empty")
            << R"({"code":1,"msg":"ok","data":{"createuser":"x","need_password":1}})"
            << QStringList {"", "ok", "u"} << 5;
    // When the code is accepted, data members of other types still overwrite the outputs, giving
    // creator "" and mode 0.
    QTest::newRow("found, members of other types")
            << R"({"code":"1","data":{"createuser":100001,"need_password":"1"}})"
            << QStringList {"1", "", ""} << 0;
    QTest::newRow("found, no data")
            << R"({"code":"1","msg":"ok"})" << QStringList {"1", "ok", ""} << 0;
    // With no members at all, code and msg are cleared, while creator and mode are untouched
    // because the code was not "1".
    QTest::newRow("no members at all") << "{}" << QStringList {"", "", "u"} << 5;
}

void TstJsonAssist::chatRoomInfo()
{
    QFETCH(QString, reply);
    QFETCH(QStringList, texts);
    QFETCH(int, needPassword);
    QString code = "c", msg = "m", creator = "u";
    int mode = 5;
    m_parser->parseChatRoomInfo(reply, code, msg, creator, mode);
    QCOMPARE(QStringList({code, msg, creator}), texts);
    QCOMPARE(mode, needPassword);
}

void TstJsonAssist::roomMember_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("userId");
    QTest::addColumn<bool>("member");
    // Two rooms; only the users of the first element of data are searched.
    const QString members = R"({"code":"1","data":[
            {"roomname":"100001","users":[{"userId":"200007"},{"userId":"100001"}]},
            {"roomname":"x","users":[{"userId":"300000"}]}]})";
    QTest::newRow("member") << members << "100001" << true;
    // The match is on the whole id, so a prefix does not count.
    QTest::newRow("exact comparison") << members << "10000" << false;
    QTest::newRow("only the first element counts") << members << "300000" << false;
    QTest::newRow("empty data") << R"({"code":"1","data":[]})"
                                << "100001" << false;
    QTest::newRow("data not an array") << R"({"data":{"users":[{"userId":"1"}]}})"
                                       << "1" << false;
    // A numeric userId does not equal the text id, even when it has the same digits.
    QTest::newRow("numeric user id") << R"({"data":[{"users":[{"userId":100001}]}]})"
                                     << "100001" << false;
    // A non-text userId reads as an empty text, so it equals an empty id.
    QTest::newRow("empty id matches a user without a text id")
            << R"({"data":[{"users":[{"userId":100001}]}]})"
            << "" << true;
    QTest::newRow("empty id, no users") << R"({"data":[{"users":[]}]})"
                                        << "" << false;
    QTest::newRow("user not an object") << R"({"data":[{"users":["100001"]}]})"
                                        << "100001" << false;
}

void TstJsonAssist::roomMember()
{
    QFETCH(QString, reply);
    QFETCH(QString, userId);
    QFETCH(bool, member);
    QCOMPARE(m_parser->isRoomMember(reply, userId), member);
}

// Parsers that fill several outputs from one reply. Each output starts non-empty, so clearing is
// visible in the comparisons.
void TstJsonAssist::outputsOfObjects()
{
    // Robot settings: the four sections as texts.
    QString basic = "a", spray = "b", speak = "c", sound = "d";
    // Each section is read only as text: the object under SprayMonitor and the absent fourth
    // section both give "".
    m_parser->parseRobotConfig(
            R"({"BasicRobot":"{\"x\":1}","SprayMonitor":{"x":1},"AutoSpeak":"s"})", basic, spray,
            speak, sound);
    QCOMPARE(QStringList({basic, spray, speak, sound}), QStringList({"{\"x\":1}", "", "s", ""}));

    // Seat's room information: the four texts when "data" is present.
    QString userId = "a", logo = "b", star = "c", nick = "d";
    // The numeric starIcon reads as "", while the other three texts are copied.
    m_parser->parseRoomInfo(R"({"data":{"userId":"300001","userLogo":"u","starIcon":5,
                                "nickName":"演示主播"}})",
                            userId, logo, star, nick);
    QCOMPARE(QStringList({userId, logo, star, nick}), QStringList({"300001", "u", "", "演示主播"}));
    // With no data member the outputs are left as the previous call set them.
    m_parser->parseRoomInfo(R"({"code":0})", userId, logo, star, nick);
    QCOMPARE(userId, QString("300001"));
    // A present data member that is null clears all four outputs, so "present" here means the
    // member exists, whatever its type.
    m_parser->parseRoomInfo(R"({"data":null})", userId, logo, star, nick);
    QCOMPARE(QStringList({userId, logo, star, nick}), QStringList({"", "", "", ""}));

    // Relay broadcast: three arrays, empty for a member of another type.
    QJsonArray time {9}, experience {9}, quite {9};
    // The time array is copied; experience, which is a text, and the missing third array both
    // reset their outputs to empty from the starting {9}.
    m_parser->parseRoomBroadcast(
            R"({"opt":"broadroom","time":[{"roomid":"1","time":30}],"experience":"x"})", time,
            experience, quite);
    QCOMPARE(time, arrayOf(R"([{"roomid":"1","time":30}])"));
    QCOMPARE(experience, QJsonArray());
    QCOMPARE(quite, QJsonArray());
}

// The data member is returned only when its type matches the method; any other type, or a missing
// member, gives an empty container.
void TstJsonAssist::dataContainers()
{
    QCOMPARE(m_parser->parseDataObject(R"({"code":0,"data":{"roomId":"1"}})"),
             objectOf(R"({"roomId":"1"})"));
    QCOMPARE(m_parser->parseDataObject(R"({"data":[1]})"), QJsonObject());
    QCOMPARE(m_parser->parseDataObject(R"({"code":0})"), QJsonObject());
    QCOMPARE(m_parser->parseDataArray(R"({"data":[{"coin":1},2]})"), arrayOf(R"([{"coin":1},2])"));
    QCOMPARE(m_parser->parseDataArray(R"({"data":{"a":1}})"), QJsonArray());
    QCOMPARE(m_parser->parseDataArray(R"({"code":0})"), QJsonArray());
}

void TstJsonAssist::sessionRecords()
{
    // The same store singleton that the parsers write into, read back through its getters.
    QMiddleDataClass *store = QMiddleDataClass::getInstance();

    // Login: the whole reply goes to the store.
    m_parser->parseLoginInfo(R"({"code":"1","msg":"登录成功","data":{"id":5,"mobile":"138",
                                 "password":"p","createtime":"t","roomid":"100001",
                                 "token":"tok","cookie":"c"}})");
    // The numeric id 5 arrives as the text "5"; code and msg come from the top level, the other
    // fields from data.
    QCOMPARE(fields(store->getLoginInfo()),
             QStringList({"1", "登录成功", "5", "138", "p", "t", "100001", "tok", "c"}));

    // Platform user: data.fxUserInfo, when present.
    m_parser->parseRodIvodUserInfo(R"({"code":0,"data":{"fxUserInfo":{"nickName":"昵称",
                                       "userLogo":"u","richIcon":"r","rodivodId":"400001"}}})");
    QCOMPARE(fields(store->getRodIvodUserInfo()), QStringList({"昵称", "u", "r", "400001"}));
    // Without fxUserInfo the platform-user record keeps the values from the call above.
    m_parser->parseRodIvodUserInfo(R"({"code":10001,"data":{}})");
    QCOMPARE(store->getRodIvodUserInfo().nickName, QString("昵称"));
    // A present but null fxUserInfo clears every field of the record.
    m_parser->parseRodIvodUserInfo(R"({"data":{"fxUserInfo":null}})");
    QCOMPARE(fields(store->getRodIvodUserInfo()), QStringList({"", "", "", ""}));

    // Anchor: the data object, when it holds "userId" (of any type).
    QVERIFY(m_parser->parseAnchorInfo(
            R"({"code":0,"data":{"userId":"300001","nickName":"演示主播","roomId":"100001"}})"));
    QCOMPARE(store->getAnchorInfo().nickName, QString("演示主播"));
    // false is returned and the record is kept when data lacks userId, or, in the next call, when
    // userId sits at the top level and not under data.
    QVERIFY(!m_parser->parseAnchorInfo(R"({"code":10002,"data":{}})"));
    QVERIFY(!m_parser->parseAnchorInfo(R"({"userId":"1"})"));
    QCOMPARE(store->getAnchorInfo().nickName, QString("演示主播"));
    // userId of any type is enough to accept the object. The numeric id then reads empty like
    // every other field, so all nine texts compare equal to nine null QStrings.
    QVERIFY(m_parser->parseAnchorInfo(R"({"data":{"userId":300001}})"));
    QCOMPARE(fields(store->getAnchorInfo()), QStringList(QVector<QString>(9).toList()));
}

void TstJsonAssist::platformTokenIsKept()
{
    // The platform token is set only through setRodIvodToken.
    m_parser->setRodIvodToken(QStringLiteral("demo-platform-token-0001"));
    QCOMPARE(m_parser->getRodIvodToken(), QString("demo-platform-token-0001"));
    // Parsing changes it never; only the next set does.
    m_parser->parseSocketInfo(kAcceptedSocketReply);
    // The login reply carries its own token, but it goes to the login record and leaves the
    // platform token unchanged.
    m_parser->parseLoginInfo(R"({"code":"1","data":{"token":"other"}})");
    QCOMPARE(m_parser->getRodIvodToken(), QString("demo-platform-token-0001"));
    // Setting an empty text clears the token and returns the singleton to the state that
    // initTestCase expects.
    m_parser->setRodIvodToken(QString());
    QCOMPARE(m_parser->getRodIvodToken(), QString());
}

QTEST_GUILESS_MAIN(TstJsonAssist)
#include "tst_jsonassist.moc"
