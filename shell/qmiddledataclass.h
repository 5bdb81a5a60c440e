#pragma once

#include <QObject>
#include <QString>

class Brennick;
class Hollisfer;
class QJsonObject;

// The maker-account login of this process, from the maker's login reply.
struct LoginInfo
{
    QString code;
    QString msg;
    QString id; // the account id in decimal; "0" when the reply carried no number
    QString mobile;
    QString password;
    QString createtime;
    QString roomid; // the bound platform room; "" while none is bound
    QString token; // the maker session token
    QString cookie; // the platform cookie kept with the account on the maker's server
};

// The platform user signed in through the embedded platform login.
struct RodIvodUserInfo
{
    QString nickName;
    QString userLogo;
    QString richIcon;
    QString rodivodId;
};

// The anchor of the bound room, from the platform's room information.
struct AnchorInfo
{
    QString userId;
    QString rodivodId;
    QString nickName;
    QString userLogo;
    QString starLevel;
    QString starName;
    QString starIcon;
    QString roomId;
    QString customId;
};

// The program's one store of the signed-in user's data, and its gateway to the
// data-service and platform web libraries for every request made with the
// user's credentials. Each gateway operation writes its "api" line to the info
// log (credentials masked), puts the login record's mobile number and token
// (or password) in front of its own arguments and starts the library request;
// the caller polls the library for the reply under the request's flag.
//
// One object per process, created on first use and never freed; GUI thread
// only.
class QMiddleDataClass : public QObject
{
    Q_OBJECT
public:
    static QMiddleDataClass *getInstance();

    // Records, copied out whole.
    LoginInfo getLoginInfo() const;
    RodIvodUserInfo getRodIvodUserInfo() const;
    AnchorInfo getAnchorInfo() const;

    // Filled by the reply parsers (QJsonAssist).
    // The whole login reply: code and msg always; the account members only
    // when "code" is the text "1" (a refused login keeps the earlier ones).
    void setLoginInfoFromJson(const QJsonObject &reply);
    // The platform user object ("data"."fxUserInfo" of the current-user reply).
    void setRodIvodUserInfoFromJson(const QJsonObject &user);
    // The "data" object of the platform's room information.
    void setAnchorInfoFromJson(const QJsonObject &data);
    void setAnchorInfo(const AnchorInfo &anchor);
    // The anchor record that a "data" object of the room information holds.
    static AnchorInfo anchorInfoFromJson(const QJsonObject &data);
    void setRoomId(const QString &roomId);

    // A line of the data-service library's log: 0 warn, 1 info, other error.
    void writeLogData(const QString &text, const int &type);

    // Maker web API (replies under the caller's flag).
    void CheckAppVersionSystem(const int &flag);
    void post_robot_basic_info(const int &flag);
    void send_bindMobileRoom(const QString &roomId, const int &flag);
    void get_popularProrotocolAssistantFromServer(const int &flag);
    void getGiftShint(const int &flag);
    void getNewGameHunt(const int &flag);
    // Sends the robot configuration; its reply is filed under the flag. An
    // empty text is never sent. No line is logged.
    void save_user_config(const QString &text, const int &flag);
    // Requests without a flag.
    void save_UserCookie(const QString &cookie);
    void del_oss_object_file(const QString &filePath);

    // Platform web library (replies under its fixed flags).
    void isRoomLinkMic_request(const QString &roomId); // 10000, not logged
    void check_room_id_exist(const QString &roomId); // 1003
    void send_bind_room_id_request(const QString &roomId); // 3
    void getAnchorImgByRoomId(const QString &roomIds); // a batch, ids joined by ","

    // Chat-room API (replies under the fixed flags 100 to 106).
    void createChatRoom(const int &needPassword, const QString &password); // 100
    void getRoomTooken_quinlo(const QString &room); // 101
    void getCreatedRoomTooken_quinlo(const QString &room); // 102
    void updateRoomPassword(const int &needPassword, const QString &password); // 103
    void chat_getRoomMembers(const QString &room); // 104
    void chat_getRoomInfo(const QString &room, const QString &password); // 105
    void kickRoomMember(const QString &memberRoomId); // 106
    void chat_deleteRoom(); // no reply

private:
    QMiddleDataClass();
    void logApi(const QString &text);

    LoginInfo m_loginInfo;
    RodIvodUserInfo m_rodIvodUserInfo;
    AnchorInfo m_anchorInfo;
    Brennick *m_pBrennick = nullptr;
    Hollisfer *m_pHollisfer = nullptr;

    static QMiddleDataClass *m_pInstance;
};
