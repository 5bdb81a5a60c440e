#pragma once

#include "brennick_global.h"
#include "kv_rodivod.h"

#include <QList>
#include <QString>

namespace brennick {
class SslEchoClient;
class QKVWebClass;
class QChatClass;
class QPipwickManager;
class QCmdDataManager;
} // namespace brennick

// The data-service library as the program sees it: one process-wide object,
// reached through getInstance() and never freed. Each operation forwards to the
// member object of its family.
class BRENNICK_EXPORT Brennick
{
public:
    static Brennick *getInstance();

    Brennick &operator=(const Brennick &other);
    Brennick &operator=(Brennick &&other);

    // Reply text of a request flag: flags of 100 and above belong to the
    // chat-room client, every other flag to the web client; "" while the
    // client is missing.
    QString GetKVWebRequestRes(const int &flag);

    // Log line of the program: type 0 to warn.log, 1 to info.log, any other
    // value to error.log.
    void writeLogData(const QString &text, const int &type);

    // Maker web API: replies filed under the caller's flag (choose flags
    // below 100); the configuration save, cookie, upload and file deletion
    // carry no flag.
    void CheckAppVersionSystem(const int &flag);
    void LoginSystem(const QString &mobile, const QString &password, const int &flag);
    void GetCodeFromKv(const QString &mobile, const int &type, const int &flag);
    void RegisterAccount(const QString &mobile, const QString &password, const QString &captcha,
                         const int &flag);
    void save_new_account_pwd(const QString &mobile, const QString &password,
                              const QString &captcha, const int &flag);
    void send_bindMobileRoom(const QString &mobile, const QString &password, const QString &roomId,
                             const int &flag);
    void get_user_config_request(const QString &mobile, const QString &token, const int &flag);
    void save_user_config(const QString &mobile, const QString &token, const QString &config);
    // The same save with its reply filed under the caller's flag, for a
    // caller that needs to know whether the server kept the settings.
    void save_user_config(const QString &mobile, const QString &token, const QString &config,
                          const int &flag);
    void save_rodivod_user_cookie(const QString &mobile, const QString &token,
                                  const QString &cookie);
    void get_popularProrotocolAssistantFromServer(const QString &mobile, const QString &token,
                                                  const int &flag);
    void getGiftShint(const int &flag);
    void getNewGameHunt(const int &flag);
    void send_data_local_server(const QString &key, const QString &value);
    void del_oss_object_file(const QString &filePath);

    // Chat-room API: replies under the fixed flags 100 to 106.
    void chat_createRoom(const QString &mobile, const QString &token, const int &needPassword,
                         const QString &roomPassword);
    void getRoomTooken_quinlo(const QString &mobile, const QString &token, const QString &roomName,
                              const int &kind);
    void updateRoomPassword(const QString &mobile, const QString &token, const int &needPassword,
                            const QString &roomPassword);
    void chat_getRoomMemers(const QString &mobile, const QString &token, const QString &roomName);
    void chat_getRoomInfo(const QString &mobile, const QString &token, const QString &roomId,
                          const QString &roomPassword);
    void kickRoomMember(const QString &mobile, const QString &token, const QString &memberRoomId);
    void deleteChatRoom(const QString &mobile, const QString &token);

    // Popularity companion.
    void send_start_Pipwick_exe(const QString &first, const QString &second);
    void send_stop_Pipwick_exe();

    // Room socket. The address comes without a scheme ("host:port"). A lost
    // connection only raises getIsNeedReConnect(); the caller opens again
    // with CreateSslEchoClient, which reuses the client and its queue.
    void CreateSslEchoClient(const QString &socketAddress, const QString &roomId,
                             const QString &platformUserId, const QString &platformToken,
                             const QString &socketToken);
    void closeSslEchoClient();
    bool getIsNeedReConnect();
    // True while the room socket stands and has sent its room login; false
    // while it opens, after a loss and while no room socket is held.
    bool getIsRoomLoggedIn();
    // Queues "text@#&target@#&flag" for the room (one sent every 3 s);
    // dropped while no room socket is held.
    void send_data_rodivod(const QString &entry);
    // Empties the queue of chat not yet sent.
    void clear_stop_auto_speak();

    // Room events, each list taken whole and emptied.
    QList<kv_rodivod::KV_Gift_Model> getSocketCmdList_601();
    QList<kv_rodivod::KV_RoomIn_Model> getSocketCmdList_201();
    QList<QString> getSocketCmdList_321();
    QList<QString> getSocketCmdList_332();
    QList<QString> getSocketCmdList_333();
    QList<QString> getSocketCmdList_300103();
    QList<QString> getSocketCmdList_501();
    QList<kv_rodivod::KV_Sing_Model> getSocketCmdList_1901();

private:
    Brennick();

    QString newLogFileName(const QString &name);

    brennick::SslEchoClient *m_pSslEchoClient;
    brennick::QKVWebClass *m_pKVWebClass;
    brennick::QChatClass *m_pChatClass;
    brennick::QPipwickManager *m_pPipwickManager;
    brennick::QCmdDataManager *m_pCmdDataManager;

    static Brennick *m_pBrennick;
};
