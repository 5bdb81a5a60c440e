/*
 * Holds the signed-in user's three records: maker login, platform user and bound-room anchor. It
 * also wraps each credentialed web request. Reply parsers write the records through the set
 * methods, and the getters hand out copies. Each request method logs an "api" line, adds the
 * mobile number and the token or password from m_loginInfo, and starts a Brennick or Hollisfer
 * request whose reply the caller polls. Until setLoginInfoFromJson has seen a code "1" reply,
 * those credentials are empty strings.
 */
#include "qmiddledataclass.h"

#include "brennick.h"
#include "credentials.h"
#include "hollisfer.h"
#include "qjsonassist.h"

#include <QJsonObject>

namespace {
constexpr int kInfoLog = 1;
// Kinds of audio-room token the chat-room API hands out.
constexpr int kTokenToJoin = 0;
constexpr int kTokenOfCreatedRoom = 1;

// Every record field is read through QJsonAssist::readText, so missing keys and keys of other
// types are handled the same way.
QString text(const QJsonObject &object, const char *key)
{
    return QJsonAssist::readText(object.value(QLatin1String(key)));
}
} // namespace

QMiddleDataClass *QMiddleDataClass::m_pInstance = nullptr;

// Created on the first call; the pointer then stays valid for the rest of the process.
QMiddleDataClass *QMiddleDataClass::getInstance()
{
    if (!m_pInstance)
        m_pInstance = new QMiddleDataClass;
    return m_pInstance;
}

// Both library singletons are taken once here. Each request method still checks its pointer and
// does nothing when it is null.
QMiddleDataClass::QMiddleDataClass()
    : m_pBrennick(Brennick::getInstance()), m_pHollisfer(Hollisfer::getInstance())
{ }

// Returns a copy, so a caller's record does not change when a later reply is parsed.
LoginInfo QMiddleDataClass::getLoginInfo() const
{
    return m_loginInfo;
}

RodIvodUserInfo QMiddleDataClass::getRodIvodUserInfo() const
{
    return m_rodIvodUserInfo;
}

AnchorInfo QMiddleDataClass::getAnchorInfo() const
{
    return m_anchorInfo;
}

void QMiddleDataClass::setLoginInfoFromJson(const QJsonObject &reply)
{
    // code and msg are replaced on every call, even for an empty object. QLoginWidget relies on
    // this to clear the previous verdict.
    m_loginInfo.code = text(reply, "code");
    m_loginInfo.msg = text(reply, "msg");
    // Any code other than "1", such as "0" or "", stops here. The account members of an earlier
    // successful login then stay in place.
    if (m_loginInfo.code != QLatin1String("1"))
        return;

    const QJsonObject data = QJsonAssist::readObject(reply.value(QLatin1String("data")));
    // The id arrives as a number and is kept as decimal text, so 1234 becomes "1234".
    m_loginInfo.id = QString::number(QJsonAssist::readInt(data.value(QLatin1String("id"))));
    m_loginInfo.mobile = text(data, "mobile");
    m_loginInfo.password = text(data, "password");
    m_loginInfo.createtime = text(data, "createtime");
    m_loginInfo.roomid = text(data, "roomid");
    m_loginInfo.token = text(data, "token");
    m_loginInfo.cookie = text(data, "cookie");
    // This line logs the mobile number and the masked token; the password never appears in it.
    writeLogData(QStringLiteral("Login_Res   %1, %2")
                         .arg(m_loginInfo.mobile, tessiva::maskCredential(m_loginInfo.token)),
                 kInfoLog);
}

// Each call overwrites all four fields, so a missing key replaces the old value with whatever
// readText returns.
void QMiddleDataClass::setRodIvodUserInfoFromJson(const QJsonObject &user)
{
    m_rodIvodUserInfo.nickName = text(user, "nickName");
    m_rodIvodUserInfo.userLogo = text(user, "userLogo");
    m_rodIvodUserInfo.richIcon = text(user, "richIcon");
    m_rodIvodUserInfo.rodivodId = text(user, "rodivodId");
}

// Static and free of side effects, so a record can be built from room data without touching
// m_anchorInfo.
AnchorInfo QMiddleDataClass::anchorInfoFromJson(const QJsonObject &data)
{
    AnchorInfo anchor;
    anchor.userId = text(data, "userId");
    anchor.rodivodId = text(data, "rodivodId");
    anchor.nickName = text(data, "nickName");
    anchor.userLogo = text(data, "userLogo");
    anchor.starLevel = text(data, "starLevel");
    anchor.starName = text(data, "starName");
    anchor.starIcon = text(data, "starIcon");
    anchor.roomId = text(data, "roomId");
    anchor.customId = text(data, "customId");
    return anchor;
}

void QMiddleDataClass::setAnchorInfoFromJson(const QJsonObject &data)
{
    m_anchorInfo = anchorInfoFromJson(data);
}

void QMiddleDataClass::setAnchorInfo(const AnchorInfo &anchor)
{
    m_anchorInfo = anchor;
}

// Changes only roomid; the rest of the login record stays as the last login left it.
void QMiddleDataClass::setRoomId(const QString &roomId)
{
    m_loginInfo.roomid = roomId;
}

// The line is dropped silently when Brennick is missing.
void QMiddleDataClass::writeLogData(const QString &text, const int &type)
{
    if (m_pBrennick)
        m_pBrennick->writeLogData(text, type);
}

// Each gateway's log line starts with "api" and a tab, at info level.
void QMiddleDataClass::logApi(const QString &text)
{
    writeLogData(QStringLiteral("api\t") + text, kInfoLog);
}

// Maker web API ---------------------------------------------------------------

void QMiddleDataClass::CheckAppVersionSystem(const int &flag)
{
    if (!m_pBrennick)
        return;
    logApi(QStringLiteral("CheckAppVersionSystem"));
    m_pBrennick->CheckAppVersionSystem(flag);
}

void QMiddleDataClass::post_robot_basic_info(const int &flag)
{
    if (!m_pBrennick)
        return;
    logApi(QStringLiteral("post_robot_basic_info"));
    // Starts the user-configuration request with the login's mobile number and token.
    m_pBrennick->get_user_config_request(m_loginInfo.mobile, m_loginInfo.token, flag);
}

void QMiddleDataClass::send_bindMobileRoom(const QString &roomId, const int &flag)
{
    if (!m_pBrennick)
        return;
    logApi(QStringLiteral("send_bindMobileRoom\t%1").arg(roomId));
    // This request sends the stored password instead of the token.
    m_pBrennick->send_bindMobileRoom(m_loginInfo.mobile, m_loginInfo.password, roomId, flag);
}

void QMiddleDataClass::get_popularProrotocolAssistantFromServer(const int &flag)
{
    if (!m_pBrennick)
        return;
    logApi(QStringLiteral("get_popularProrotocolAssistantFromServer"));
    m_pBrennick->get_popularProrotocolAssistantFromServer(m_loginInfo.mobile, m_loginInfo.token,
                                                          flag);
}

void QMiddleDataClass::getGiftShint(const int &flag)
{
    if (!m_pBrennick)
        return;
    logApi(QStringLiteral("getGiftShint"));
    m_pBrennick->getGiftShint(flag);
}

void QMiddleDataClass::getNewGameHunt(const int &flag)
{
    if (!m_pBrennick)
        return;
    logApi(QStringLiteral("getNewGameHunt"));
    m_pBrennick->getNewGameHunt(flag);
}

void QMiddleDataClass::save_UserCookie(const QString &cookie)
{
    if (!m_pBrennick)
        return;
    logApi(QStringLiteral("save_UserCookie"));
    m_pBrennick->save_rodivod_user_cookie(m_loginInfo.mobile, m_loginInfo.token, cookie);
}

void QMiddleDataClass::del_oss_object_file(const QString &filePath)
{
    if (!m_pBrennick)
        return;
    logApi(QStringLiteral("del_oss_object_file"));
    m_pBrennick->del_oss_object_file(filePath);
}

void QMiddleDataClass::save_user_config(const QString &config, const int &flag)
{
    if (config.isEmpty() || !m_pBrennick)
        return;
    m_pBrennick->save_user_config(m_loginInfo.mobile, m_loginInfo.token, config, flag);
}

// Platform web library ----------------------------------------------------------

void QMiddleDataClass::isRoomLinkMic_request(const QString &roomId)
{
    if (m_pHollisfer)
        m_pHollisfer->isRoomLinkMic_request(roomId);
}

void QMiddleDataClass::check_room_id_exist(const QString &roomId)
{
    if (!m_pHollisfer)
        return;
    logApi(QStringLiteral("check_room_id_exist"));
    m_pHollisfer->check_room_id_exist(roomId);
}

void QMiddleDataClass::send_bind_room_id_request(const QString &roomId)
{
    if (!m_pHollisfer)
        return;
    logApi(QStringLiteral("send_bind_room_id_request"));
    m_pHollisfer->send_bind_room_request(roomId);
}

void QMiddleDataClass::getAnchorImgByRoomId(const QString &roomIds)
{
    if (!m_pHollisfer)
        return;
    logApi(QStringLiteral("getAnchorImgByRoomId"));
    m_pHollisfer->getAnchorImgByRoomId(roomIds);
}

// Chat-room API -------------------------------------------------------------------

void QMiddleDataClass::createChatRoom(const int &needPassword, const QString &password)
{
    if (!m_pBrennick)
        return;
    // The room password goes through maskCredential before logging; needPassword is logged as a
    // number.
    logApi(QStringLiteral("createChatRoom(%1, %2)")
                   .arg(needPassword)
                   .arg(tessiva::maskCredential(password)));
    m_pBrennick->chat_createRoom(m_loginInfo.mobile, m_loginInfo.token, needPassword, password);
}

void QMiddleDataClass::getRoomTooken_quinlo(const QString &room)
{
    if (!m_pBrennick)
        return;
    logApi(QStringLiteral("getRoomTooken_quinlo(%1)").arg(room));
    // The token kind is the only difference between this request and the one below; both log the
    // same method name.
    m_pBrennick->getRoomTooken_quinlo(m_loginInfo.mobile, m_loginInfo.token, room, kTokenToJoin);
}

void QMiddleDataClass::getCreatedRoomTooken_quinlo(const QString &room)
{
    if (!m_pBrennick)
        return;
    logApi(QStringLiteral("getRoomTooken_quinlo(%1)").arg(room));
    m_pBrennick->getRoomTooken_quinlo(m_loginInfo.mobile, m_loginInfo.token, room,
                                      kTokenOfCreatedRoom);
}

void QMiddleDataClass::updateRoomPassword(const int &needPassword, const QString &password)
{
    if (!m_pBrennick)
        return;
    logApi(QStringLiteral("updateRoomPassword"));
    m_pBrennick->updateRoomPassword(m_loginInfo.mobile, m_loginInfo.token, needPassword, password);
}

void QMiddleDataClass::chat_getRoomMembers(const QString &room)
{
    if (!m_pBrennick)
        return;
    logApi(QStringLiteral("chat_getRoomMembers(%1)").arg(room));
    m_pBrennick->chat_getRoomMemers(m_loginInfo.mobile, m_loginInfo.token, room);
}

void QMiddleDataClass::chat_getRoomInfo(const QString &room, const QString &password)
{
    if (!m_pBrennick)
        return;
    logApi(QStringLiteral("chat_getRoomInfo(%1)").arg(room));
    // The room password goes to the request but not into the log line.
    m_pBrennick->chat_getRoomInfo(m_loginInfo.mobile, m_loginInfo.token, room, password);
}

void QMiddleDataClass::kickRoomMember(const QString &memberRoomId)
{
    if (!m_pBrennick)
        return;
    logApi(QStringLiteral("kickRoomMember"));
    m_pBrennick->kickRoomMember(m_loginInfo.mobile, m_loginInfo.token, memberRoomId);
}

void QMiddleDataClass::chat_deleteRoom()
{
    if (!m_pBrennick)
        return;
    logApi(QStringLiteral("chat_deleteRoom"));
    // Takes no room argument: only the login's mobile number and token are sent.
    m_pBrennick->deleteChatRoom(m_loginInfo.mobile, m_loginInfo.token);
}
