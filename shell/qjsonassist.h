#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

class QJsonValue;
class QMiddleDataClass;
struct AnchorInfo;

// "code" and "msg" of a maker reply.
struct ResultInfo
{
    QString code;
    QString msg;
};

// One star tag of the anchor.
struct StarTagInfo
{
    QString rodivodId;
    QString tagsId; // the tag's integer id in decimal
    QString tagsName;
    QString tagsColor;
};

// One row of a treasure-dig ranking.
struct TreasureRankInfo
{
    QString count;
    QString totalcoin;
    int roomId = -1;
    QString receiverName;
};

// The program's one parser of reply texts (maker and platform replies, relay
// messages, speech results). Every parser reads the text's UTF-8 bytes as one
// JSON document; a text that is not a JSON object (an array for
// parseTreasureRank), such as a library's error mark, gives the parser's fixed
// result and leaves its output arguments as the caller set them. Nothing is
// logged or shown.
//
// Reading rules: a member read as text is its string value, "" for any other
// type or when missing; read as int it is a whole JSON number within 32 bits,
// 0 otherwise (strings such as "0" too); read as object or array it is that
// value, empty for any other type.
//
// It also keeps the room socket's host and token from the last accepted
// socket-address reply and the platform token of the platform cookie.
//
// One object per process, created on first use and never freed; GUI thread
// only.
class QJsonAssist : public QObject
{
    Q_OBJECT
public:
    static QJsonAssist *getInstance();

    // The reading rules, for the session store and the parsers alike.
    static QString readText(const QJsonValue &value);
    static int readInt(const QJsonValue &value);
    static QJsonObject readObject(const QJsonValue &value);
    static QJsonArray readArray(const QJsonValue &value);

    // A reply text as a JSON document: null for a text that is no JSON, and
    // for one that repeats a key (such a text never reaches Qt's parser).
    static QJsonDocument documentOf(const QString &text);
    // Whether a reply text is a JSON object.
    static bool isJsonObject(const QString &text);
    // The top-level object of a text; false (object untouched) when the text
    // is no JSON object.
    static bool objectOf(const QString &text, QJsonObject &object);

    // Session and account replies --------------------------------------------
    // on := "on" (the released versions).
    void parseAppVersion(const QString &reply, QString &on) const;
    // The whole reply goes to the session store's login record.
    void parseLoginInfo(const QString &reply);
    // data.fxUserInfo goes to the session store's platform user.
    void parseRodIvodUserInfo(const QString &reply);
    // True, and data goes to the session store's anchor, when data.userId is
    // present.
    bool parseAnchorInfo(const QString &reply);
    // The same reading into the caller's record; the session store is left
    // alone (anchor untouched when false).
    bool readAnchorInfo(const QString &reply, AnchorInfo &anchor) const;
    ResultInfo parseCodeMsg(const QString &reply) const;
    // True when data.publicMesg contains the code.
    bool checkPublicMesg(const QString &reply, const QString &code) const;
    // data.basic_config when "code" is the text "1"; "" otherwise.
    QString parseUserConfig(const QString &reply) const;
    QList<StarTagInfo> parseStarTags(const QString &reply) const;
    QString parseMsg(const QString &reply) const;
    QString parseAccountMsg(const QString &reply) const;
    // The "code" text as a decimal integer (0 when it holds none); -1 for an
    // unusable reply.
    int parseCode(const QString &reply) const;

    // Room robot, tool and data pages -------------------------------------------
    // Keeps data.addrs[0].host and data.soctoken when the integer "code" is 0
    // and data.addrs is present; otherwise the kept texts stay.
    void parseSocketInfo(const QString &reply);
    void parseRobotConfig(const QString &text, QString &basic, QString &spray, QString &autoSpeak,
                          QString &soundEffect) const;
    // "msg" of an item whose "status" is "success"; "" otherwise.
    QString parseVoiceResult(const QString &item) const;
    // False only for a JSON object whose integer "code" is 10022.
    bool parseAnchorOnline(const QString &reply) const;
    // "data" as int when "code" is the text "1"; -1 otherwise.
    int parseProrotocolCount(const QString &reply) const;
    // One record per element of a top-level array.
    QList<TreasureRankInfo> parseTreasureRank(const QString &reply) const;
    QJsonObject parseDataObject(const QString &reply) const;

    // Voice chat rooms -------------------------------------------------------------
    void parseRoomInfo(const QString &reply, QString &userId, QString &userLogo, QString &starIcon,
                       QString &nickName) const;
    // data.coinTotal of a JSONP reply ("callback({...})"); 0 when missing.
    qint64 parseCoinTotal(const QString &reply) const;
    // True when a user of data[0].users has the userId.
    bool isRoomMember(const QString &reply, const QString &userId) const;
    // code and msg always; createuser and needPassword from "data" only when
    // code is "1".
    void parseChatRoomInfo(const QString &reply, QString &code, QString &msg, QString &createuser,
                           int &needPassword) const;
    QString parseDataString(const QString &reply) const;
    QJsonArray parseDataArray(const QString &reply) const;
    QString parseOpt(const QString &text) const;
    void parseDataInt(const QString &text, int &value) const;
    void parseRoomBroadcast(const QString &text, QJsonArray &time, QJsonArray &experience,
                            QJsonArray &quite) const;

    // Kept texts -----------------------------------------------------------------
    void setRodIvodToken(const QString &token);
    QString getRodIvodToken() const;
    QString getSocketHost() const;
    QString getSocketToken() const;

private:
    QJsonAssist();

    QMiddleDataClass *m_pMiddleData = nullptr;
    QString m_socketHost;
    QString m_socketToken;
    QString m_rodIvodToken;

    static QJsonAssist *m_pInstance;
};
