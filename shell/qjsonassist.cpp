/*
 * Turns reply texts into values. Each parser parses once through documentOf, then takes the top
 * object with objectOf or topObject and reads members with the four reading rules through the
 * short helpers text, integer, object and array. Session parsers hand their objects to the
 * QMiddleDataClass instance fetched at construction; parseSocketInfo and setRodIvodToken keep
 * texts for the getters; the rest return values or fill output arguments.
 */
#include "qjsonassist.h"

#include "messageview.h"

#include "qmiddledataclass.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QVariant>

#include <cmath>
#include <limits>

namespace {

// Each helper looks a key up and applies one reading rule, so a missing member and one of the
// wrong type give the same result.
QString text(const QJsonObject &object, const char *key)
{
    return QJsonAssist::readText(object.value(QLatin1String(key)));
}

int integer(const QJsonObject &object, const char *key)
{
    return QJsonAssist::readInt(object.value(QLatin1String(key)));
}

QJsonObject object(const QJsonObject &parent, const char *key)
{
    return QJsonAssist::readObject(parent.value(QLatin1String(key)));
}

QJsonArray array(const QJsonObject &parent, const char *key)
{
    return QJsonAssist::readArray(parent.value(QLatin1String(key)));
}

// Presence alone, whatever the type: "data": null counts as present and then reads as an empty
// object.
bool has(const QJsonObject &object, const char *key)
{
    return object.contains(QLatin1String(key));
}

// The top-level object of a text; an empty object for a text that is no JSON
// object, which every member reads as missing.
QJsonObject topObject(const QString &text)
{
    return QJsonAssist::documentOf(text).object();
}

// A JSONP reply is "callback(" + JSON + ")", perhaps followed by ";" or a line
// end: the JSON is what stands between the first "(" and the last ")". A text
// without such a pair is taken as it stands.
QString unwrapJsonp(const QString &reply)
{
    // Example: "cb({\"data\":{\"coinTotal\":5}});" has its first "(" at index 2 and its last ")"
    // just before the ";", so mid gives the object between them.
    const int open = reply.indexOf(QLatin1Char('('));
    const int close = reply.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close <= open)
        return reply;
    return reply.mid(open + 1, close - open - 1);
}

// A coin total as a 64-bit integer: a number rounded to the nearest whole
// one, a text holding a decimal integer, true as 1; 0 for anything else.
qint64 toInt64(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Double: {
        // When the value still carries an exact 64-bit integer it is returned as it is, avoiding
        // the 53-bit rounding of a double; otherwise the double is rounded.
        const QVariant v = value.toVariant();
        if (v.type() == QVariant::LongLong)
            return v.toLongLong();
        const double d = std::round(value.toDouble());
        // 2^63 is exact as a double; d < limit keeps out values that would overflow qint64, so
        // 1e19 gives 0 while -2^63 itself is accepted.
        constexpr double limit = 9223372036854775808.0; // 2^63
        return d >= -limit && d < limit ? qint64(d) : 0;
    }
    case QJsonValue::String:
        // "1200" gives 1200, but "12.5" holds no integer and gives 0.
        return value.toString().toLongLong(); // 0 when it holds no integer
    case QJsonValue::Bool:
        return value.toBool() ? 1 : 0;
    default:
        return 0;
    }
}

} // namespace

QJsonAssist *QJsonAssist::m_pInstance = nullptr;

QJsonAssist *QJsonAssist::getInstance()
{
    if (!m_pInstance)
        m_pInstance = new QJsonAssist;
    return m_pInstance;
}

// The store pointer is taken once; every parser that writes to it checks it for null first.
QJsonAssist::QJsonAssist() : m_pMiddleData(QMiddleDataClass::getInstance()) { }

QString QJsonAssist::readText(const QJsonValue &value)
{
    return value.isString() ? value.toString() : QString();
}

int QJsonAssist::readInt(const QJsonValue &value)
{
    // Examples: 7 gives 7, 3.5 gives 0, 3e9 gives 0 (above int), the string "7" gives 0.
    if (!value.isDouble())
        return 0;
    const double d = value.toDouble();
    if (d != std::floor(d) || d < std::numeric_limits<int>::min()
        || d > std::numeric_limits<int>::max())
        return 0;
    return int(d);
}

QJsonObject QJsonAssist::readObject(const QJsonValue &value)
{
    return value.isObject() ? value.toObject() : QJsonObject();
}

QJsonArray QJsonAssist::readArray(const QJsonValue &value)
{
    return value.isArray() ? value.toArray() : QJsonArray();
}

// Session and account replies --------------------------------------------------

void QJsonAssist::parseAppVersion(const QString &reply, QString &on) const
{
    QJsonObject o;
    // A reply that is no object leaves on untouched; an object without a string "on" sets it to
    // "".
    if (objectOf(reply, o))
        on = text(o, "on");
}

void QJsonAssist::parseLoginInfo(const QString &reply)
{
    QJsonObject o;
    if (m_pMiddleData && objectOf(reply, o))
        m_pMiddleData->setLoginInfoFromJson(o);
}

void QJsonAssist::parseRodIvodUserInfo(const QString &reply)
{
    QJsonObject o;
    // A "data" of another type reads as an empty object, so the fxUserInfo check then fails and
    // nothing is stored.
    if (!m_pMiddleData || !objectOf(reply, o) || !has(o, "data"))
        return;
    const QJsonObject data = object(o, "data");
    if (has(data, "fxUserInfo"))
        m_pMiddleData->setRodIvodUserInfoFromJson(object(data, "fxUserInfo"));
}

bool QJsonAssist::parseAnchorInfo(const QString &reply)
{
    AnchorInfo anchor;
    // The store is written only after readAnchorInfo found data.userId, so a failed reply keeps
    // the stored anchor.
    if (!readAnchorInfo(reply, anchor))
        return false;
    if (m_pMiddleData)
        m_pMiddleData->setAnchorInfo(anchor);
    return true;
}

bool QJsonAssist::readAnchorInfo(const QString &reply, AnchorInfo &anchor) const
{
    QJsonObject o;
    if (!objectOf(reply, o) || !has(o, "data"))
        return false;
    const QJsonObject data = object(o, "data");
    if (!has(data, "userId"))
        return false;
    anchor = QMiddleDataClass::anchorInfoFromJson(data);
    return true;
}

ResultInfo QJsonAssist::parseCodeMsg(const QString &reply) const
{
    ResultInfo result;
    QJsonObject o;
    // code and msg follow the text rule: "code": 1 as a number leaves code "", the same as a
    // missing one.
    if (objectOf(reply, o) && has(o, "code")) {
        result.code = text(o, "code");
        result.msg = text(o, "msg");
    }
    return result;
}

bool QJsonAssist::checkPublicMesg(const QString &reply, const QString &code) const
{
    QJsonObject o;
    if (!objectOf(reply, o) || !has(o, "data"))
        return false;
    const QJsonObject data = object(o, "data");
    return has(data, "publicMesg") && text(data, "publicMesg").contains(code, Qt::CaseSensitive);
}

QString QJsonAssist::parseUserConfig(const QString &reply) const
{
    const QJsonObject o = topObject(reply);
    // Only the string "1" passes; a numeric 1 reads as "" and gives "".
    if (text(o, "code") != QLatin1String("1"))
        return QString();
    return text(object(o, "data"), "basic_config");
}

QList<StarTagInfo> QJsonAssist::parseStarTags(const QString &reply) const
{
    QList<StarTagInfo> tags;
    QJsonObject o;
    if (!objectOf(reply, o) || !has(o, "data"))
        return tags;
    // Every element gives a row, even a non-object one, which reads as empty fields and tagsId
    // "0".
    for (const QJsonValue &element : array(o, "data")) {
        const QJsonObject e = readObject(element);
        StarTagInfo tag;
        tag.rodivodId = text(e, "rodivodId");
        tag.tagsId = QString::number(integer(e, "tagsId"));
        tag.tagsName = text(e, "tagsName");
        tag.tagsColor = text(e, "tagsColor");
        tags.append(tag);
    }
    return tags;
}

QString QJsonAssist::parseMsg(const QString &reply) const
{
    return text(topObject(reply), "msg");
}

QString QJsonAssist::parseAccountMsg(const QString &reply) const
{
    return parseMsg(reply);
}

int QJsonAssist::parseCode(const QString &reply) const
{
    QJsonObject o;
    // A missing, numeric or non-numeric "code" all give 0, so only -1 separates a reply that is no
    // object.
    if (!objectOf(reply, o))
        return -1;
    return text(o, "code").toInt(); // 0 when it holds no integer
}

// Room robot, tool and data pages --------------------------------------------------

void QJsonAssist::parseSocketInfo(const QString &reply)
{
    QJsonObject o;
    // Here "code" uses the integer rule: 0 is accepted but "0" as a string is not.
    if (!objectOf(reply, o) || !has(o, "code") || integer(o, "code") != 0 || !has(o, "data"))
        return;
    const QJsonObject data = object(o, "data");
    if (!has(data, "addrs"))
        return;
    const QJsonArray addrs = array(data, "addrs");
    // An empty addrs reads a null value as an empty object, so the host becomes "" while the token
    // is still replaced.
    m_socketHost = text(readObject(addrs.isEmpty() ? QJsonValue() : addrs.at(0)), "host");
    m_socketToken = text(data, "soctoken");
}

void QJsonAssist::parseRobotConfig(const QString &config, QString &basic, QString &spray,
                                   QString &autoSpeak, QString &soundEffect) const
{
    QJsonObject o;
    if (!objectOf(config, o))
        return;
    // All four are overwritten; a missing key sets its argument to "".
    basic = text(o, "BasicRobot");
    spray = text(o, "SprayMonitor");
    autoSpeak = text(o, "AutoSpeak");
    soundEffect = text(o, "AnchorSoundEffect");
}

QString QJsonAssist::parseVoiceResult(const QString &item) const
{
    const QJsonObject o = topObject(item);
    if (text(o, "status") != QLatin1String("success"))
        return QString();
    return text(o, "msg");
}

bool QJsonAssist::parseAnchorOnline(const QString &reply) const
{
    constexpr int kNotLive = 10022;
    // The integer rule makes "code": "10022" as a string read 0, so such a reply counts as online,
    // as does a reply that is no object.
    return integer(topObject(reply), "code") != kNotLive;
}

int QJsonAssist::parseProrotocolCount(const QString &reply) const
{
    const QJsonObject o = topObject(reply);
    if (text(o, "code") != QLatin1String("1"))
        return -1;
    // A "data" that is no whole int reads 0, which cannot be told from a count of 0.
    return integer(o, "data");
}

QList<TreasureRankInfo> QJsonAssist::parseTreasureRank(const QString &reply) const
{
    QList<TreasureRankInfo> rows;
    const QJsonDocument doc = documentOf(reply);
    if (doc.isNull() || !doc.isArray())
        return rows;
    const QJsonArray elements = doc.array();
    for (const QJsonValue &element : elements) {
        const QJsonObject e = readObject(element);
        TreasureRankInfo row;
        row.count = text(e, "count");
        row.totalcoin = text(e, "totalcoin");
        row.roomId = integer(e, "roomId");
        row.receiverName = text(e, "receivername");
        // The second spelling is tried when the first is missing, not a string, or empty.
        if (row.receiverName.isEmpty())
            row.receiverName = text(e, "receiveName");
        rows.append(row);
    }
    return rows;
}

QJsonObject QJsonAssist::parseDataObject(const QString &reply) const
{
    return object(topObject(reply), "data");
}

// Voice chat rooms -------------------------------------------------------------------

void QJsonAssist::parseRoomInfo(const QString &reply, QString &userId, QString &userLogo,
                                QString &starIcon, QString &nickName) const
{
    QJsonObject o;
    if (!objectOf(reply, o) || !has(o, "data"))
        return;
    const QJsonObject data = object(o, "data");
    userId = text(data, "userId");
    userLogo = text(data, "userLogo");
    starIcon = text(data, "starIcon");
    nickName = text(data, "nickName");
}

qint64 QJsonAssist::parseCoinTotal(const QString &reply) const
{
    QJsonObject o;
    if (!objectOf(unwrapJsonp(reply), o) || !has(o, "data"))
        return 0;
    // Examples: "coinTotal": 12.6 gives 13, "1200" gives 1200, a missing data.coinTotal gives 0.
    return toInt64(object(o, "data").value(QLatin1String("coinTotal")));
}

bool QJsonAssist::isRoomMember(const QString &reply, const QString &userId) const
{
    // Only the first element of data is searched; later elements are ignored.
    const QJsonArray data = array(topObject(reply), "data");
    if (data.isEmpty())
        return false;
    const QJsonArray users = array(readObject(data.at(0)), "users");
    for (const QJsonValue &user : users) {
        // userIds are compared as text, so a numeric userId in the reply reads as "" and does not
        // match a non-empty argument.
        if (text(readObject(user), "userId") == userId)
            return true;
    }
    return false;
}

void QJsonAssist::parseChatRoomInfo(const QString &reply, QString &code, QString &msg,
                                    QString &createuser, int &needPassword) const
{
    QJsonObject o;
    if (!objectOf(reply, o))
        return;
    // code and msg are overwritten before the check, so a reply with another code still replaces
    // them while createuser and needPassword keep their values.
    code = text(o, "code");
    msg = text(o, "msg");
    if (code != QLatin1String("1"))
        return;
    const QJsonObject data = object(o, "data");
    createuser = text(data, "createuser");
    needPassword = integer(data, "need_password");
}

QString QJsonAssist::parseDataString(const QString &reply) const
{
    return text(topObject(reply), "data");
}

QJsonArray QJsonAssist::parseDataArray(const QString &reply) const
{
    return array(topObject(reply), "data");
}

QString QJsonAssist::parseOpt(const QString &message) const
{
    return text(topObject(message), "opt");
}

void QJsonAssist::parseDataInt(const QString &message, int &value) const
{
    QJsonObject o;
    // value keeps its value for a text that is no object; an object whose "data" is no whole int
    // sets it to 0.
    if (objectOf(message, o))
        value = integer(o, "data");
}

void QJsonAssist::parseRoomBroadcast(const QString &message, QJsonArray &time,
                                     QJsonArray &experience, QJsonArray &quite) const
{
    QJsonObject o;
    if (!objectOf(message, o))
        return;
    // All three are replaced; a missing or non-array member sets its argument to an empty array.
    time = array(o, "time");
    experience = array(o, "experience");
    quite = array(o, "quite");
}

// Kept texts ---------------------------------------------------------------------------

void QJsonAssist::setRodIvodToken(const QString &token)
{
    m_rodIvodToken = token;
}

QString QJsonAssist::getRodIvodToken() const
{
    return m_rodIvodToken;
}

QString QJsonAssist::getSocketHost() const
{
    return m_socketHost;
}

QString QJsonAssist::getSocketToken() const
{
    return m_socketToken;
}

QJsonDocument QJsonAssist::documentOf(const QString &text)
{
    // The text goes to the parser as UTF-8 bytes, so non-ASCII members keep their characters.
    return tessiva::jsonFromNetwork(text.toUtf8());
}

bool QJsonAssist::isJsonObject(const QString &text)
{
    return documentOf(text).isObject();
}

bool QJsonAssist::objectOf(const QString &text, QJsonObject &object)
{
    const QJsonDocument doc = documentOf(text);
    if (!doc.isObject())
        return false;
    object = doc.object();
    return true;
}
