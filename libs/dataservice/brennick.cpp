/*
 * Brennick is one process-wide front over the web client, the chat-room client, the
 * companion-program manager, the room command intake and the room socket. getInstance creates it
 * on the first call and returns the same object afterwards. Its constructor fetches the three
 * shared clients, makes its own command intake, and only then prepares and opens the three log
 * files, so any line logged before that goes to the console. Nearly every method forwards to one
 * of these objects and does nothing, or returns an empty or false result, while that pointer is
 * null. The socket client is fetched by CreateSslEchoClient and forgotten by closeSslEchoClient.
 */
#include "brennick.h"

#include "filelogger.h"
#include "qchatclass.h"
#include "qkvwebclass.h"
#include "qpipwickmanager.h"
#include "qcmddatamanager.h"
#include "replyrouting.h"
#include "sslechoclient.h"
#include "textcodec.h"

#include <QFile>

using namespace brennick;

namespace {
// Source lines that every line of writeLogData carries, by level.
constexpr int kWarnLine = 67;
constexpr int kInfoLine = 71;
constexpr int kErrorLine = 75;
constexpr char kWriteLogFunction[] = "Brennick::writeLogData";
} // namespace

// The single instance; it stays null until the first getInstance call.
Brennick *Brennick::m_pBrennick = nullptr;

Brennick *Brennick::getInstance()
{
    if (!m_pBrennick)
        m_pBrennick = new Brennick();
    return m_pBrennick;
}

Brennick::Brennick()
    : m_pSslEchoClient(nullptr),
      m_pKVWebClass(nullptr),
      m_pChatClass(nullptr),
      m_pPipwickManager(nullptr),
      m_pCmdDataManager(nullptr)
{
    // The three clients are shared instances, fetched here; only the command intake is made with
    // new by this constructor.
    m_pKVWebClass = QKVWebClass::getInstance();
    m_pPipwickManager = QPipwickManager::getInstance();
    // The room command intake, whose parse timer starts now.
    m_pCmdDataManager = new QCmdDataManager();
    m_pChatClass = QChatClass::getInstance();

    // Preparing each path first renames a log of kLogRotateBytes or more aside under a dated name,
    // so the appending that openFiles starts then begins a fresh file.
    const QString info = newLogFileName(QStringLiteral("info.log"));
    const QString warn = newLogFileName(QStringLiteral("warn.log"));
    const QString error = newLogFileName(QStringLiteral("error.log"));
    // encodeName turns each path into the file system's 8-bit form for std::ofstream; a file that
    // fails to open leaves its level on the console.
    FileLogger::openFiles(QFile::encodeName(info), QFile::encodeName(warn),
                          QFile::encodeName(error));
}

// Only the five pointers are copied, so both objects then use the same clients, socket and command
// intake; nothing is created or released here.
Brennick &Brennick::operator=(const Brennick &other)
{
    m_pSslEchoClient = other.m_pSslEchoClient;
    m_pKVWebClass = other.m_pKVWebClass;
    m_pChatClass = other.m_pChatClass;
    m_pPipwickManager = other.m_pPipwickManager;
    m_pCmdDataManager = other.m_pCmdDataManager;
    return *this;
}

Brennick &Brennick::operator=(Brennick &&other)
{
    // Moving is the same pointer copy, and other keeps its pointers.
    return operator=(static_cast<const Brennick &>(other));
}

QString Brennick::GetKVWebRequestRes(const int &flag)
{
    // routeForFlag picks, from the flag alone, the client that holds that request's text; a
    // missing client, or a route outside these two cases, gives empty text.
    switch (routeForFlag(flag)) {
    case ReplyRoute::ChatClient:
        return m_pChatClass ? m_pChatClass->getChatResult(flag) : QString();
    case ReplyRoute::WebClient:
        return m_pKVWebClass ? m_pKVWebClass->getWebResult(flag) : QString();
    }
    return QString();
}

void Brennick::writeLogData(const QString &text, const int &type)
{
    // The text goes out in the GB18030 local form of textcodec.h: GBK text keeps its bytes and
    // emoji are not turned into "?". writeLine then writes it up to its first zero byte.
    const QByteArray bytes = tessiva::toLocal8Bit(text);
    switch (type) {
    case 0:
        FileLogger::writeLine(LogWarn, kWriteLogFunction, kWarnLine, bytes);
        break;
    case 1:
        FileLogger::writeLine(LogInfo, kWriteLogFunction, kInfoLine, bytes);
        break;
    default:
        FileLogger::writeLine(LogError, kWriteLogFunction, kErrorLine, bytes);
        break;
    }
}

// Room socket -----------------------------------------------------------------

void Brennick::CreateSslEchoClient(const QString &socketAddress, const QString &roomId,
                                   const QString &platformUserId, const QString &platformToken,
                                   const QString &socketToken)
{
    // The socket client is fetched once and handed the command intake that the getSocketCmdList
    // calls read from; later calls reuse it and pass only the new room details.
    if (!m_pSslEchoClient)
        m_pSslEchoClient = SslEchoClient::getInstance(m_pCmdDataManager);
    m_pSslEchoClient->setZBJRoomID(socketAddress, roomId, platformUserId, platformToken,
                                   socketToken);
}

void Brennick::closeSslEchoClient()
{
    if (!m_pSslEchoClient)
        return;
    m_pSslEchoClient->closeSocket();
    // After closing, only the pointer is dropped; the next CreateSslEchoClient fetches the client
    // again and sets the room anew.
    m_pSslEchoClient = nullptr;
}

bool Brennick::getIsNeedReConnect()
{
    return m_pSslEchoClient ? m_pSslEchoClient->getIsNeedReConnect() : false;
}

bool Brennick::getIsRoomLoggedIn()
{
    // False before CreateSslEchoClient or after closeSslEchoClient, because there is no socket
    // client to ask.
    return m_pSslEchoClient ? m_pSslEchoClient->isConnected() : false;
}

void Brennick::send_data_rodivod(const QString &entry)
{
    // With no socket client the entry is dropped rather than kept for a later socket.
    if (m_pSslEchoClient)
        m_pSslEchoClient->addSendData(entry);
}

void Brennick::clear_stop_auto_speak()
{
    // Empties the socket client's queue of entries added by send_data_rodivod.
    if (m_pSslEchoClient)
        m_pSslEchoClient->clearSendData();
}

// Room command lists ----------------------------------------------------------

QList<kv_rodivod::KV_Gift_Model> Brennick::getSocketCmdList_601()
{
    // These getters use the command intake without a null check; they rely on the constructor
    // having created it.
    return m_pCmdDataManager->getSocketCmdList_601();
}

QList<kv_rodivod::KV_RoomIn_Model> Brennick::getSocketCmdList_201()
{
    return m_pCmdDataManager->getSocketCmdList_201();
}

QList<QString> Brennick::getSocketCmdList_321()
{
    return m_pCmdDataManager->getSocketCmdList_321();
}

QList<QString> Brennick::getSocketCmdList_332()
{
    return m_pCmdDataManager->getSocketCmdList_332();
}

QList<QString> Brennick::getSocketCmdList_333()
{
    return m_pCmdDataManager->getSocketCmdList_333();
}

QList<QString> Brennick::getSocketCmdList_300103()
{
    return m_pCmdDataManager->getSocketCmdList_300103();
}

QList<QString> Brennick::getSocketCmdList_501()
{
    return m_pCmdDataManager->getSocketCmdList_501();
}

QList<kv_rodivod::KV_Sing_Model> Brennick::getSocketCmdList_1901()
{
    return m_pCmdDataManager->getSocketCmdList_1901();
}

QString Brennick::newLogFileName(const QString &name)
{
    // The log folder is made if it is missing, and an oversized file is renamed aside; see
    // prepareLogPath.
    return FileLogger::prepareLogPath(name);
}

// Maker web API ------------------------------------------------------------

void Brennick::CheckAppVersionSystem(const int &flag)
{
    // Each web call is dropped while the web client is missing; the flag passed here is the one
    // GetKVWebRequestRes later routes and looks up.
    if (m_pKVWebClass)
        m_pKVWebClass->CheckAppVersionSystem(flag);
}

void Brennick::LoginSystem(const QString &mobile, const QString &password, const int &flag)
{
    if (m_pKVWebClass)
        m_pKVWebClass->LoginSystem(mobile, password, flag);
}

void Brennick::GetCodeFromKv(const QString &mobile, const int &type, const int &flag)
{
    if (m_pKVWebClass)
        m_pKVWebClass->GetCodeFromKv(mobile, type, flag);
}

void Brennick::RegisterAccount(const QString &mobile, const QString &password,
                               const QString &captcha, const int &flag)
{
    if (m_pKVWebClass)
        m_pKVWebClass->RegisterAccount(mobile, password, captcha, flag);
}

void Brennick::save_new_account_pwd(const QString &mobile, const QString &password,
                                    const QString &captcha, const int &flag)
{
    if (m_pKVWebClass)
        m_pKVWebClass->save_new_account_pwd(mobile, password, captcha, flag);
}

void Brennick::send_bindMobileRoom(const QString &mobile, const QString &password,
                                   const QString &roomId, const int &flag)
{
    if (m_pKVWebClass)
        m_pKVWebClass->send_bindMobileRoom(mobile, password, roomId, flag);
}

void Brennick::get_user_config_request(const QString &mobile, const QString &token, const int &flag)
{
    if (m_pKVWebClass)
        m_pKVWebClass->get_user_config_request(mobile, token, flag);
}

void Brennick::save_user_config(const QString &mobile, const QString &token, const QString &config)
{
    if (m_pKVWebClass)
        m_pKVWebClass->save_user_config(mobile, token, config);
}

void Brennick::save_user_config(const QString &mobile, const QString &token, const QString &config,
                                const int &flag)
{
    if (m_pKVWebClass)
        m_pKVWebClass->save_user_config(mobile, token, config, flag);
}

void Brennick::save_rodivod_user_cookie(const QString &mobile, const QString &token,
                                        const QString &cookie)
{
    if (m_pKVWebClass)
        m_pKVWebClass->save_rodivod_user_cookie(mobile, token, cookie);
}

void Brennick::get_popularProrotocolAssistantFromServer(const QString &mobile, const QString &token,
                                                        const int &flag)
{
    if (m_pKVWebClass)
        m_pKVWebClass->get_popularProrotocolAssistantFromServer(mobile, token, flag);
}

void Brennick::getGiftShint(const int &flag)
{
    if (m_pKVWebClass)
        m_pKVWebClass->getGiftShint(flag);
}

void Brennick::getNewGameHunt(const int &flag)
{
    if (m_pKVWebClass)
        m_pKVWebClass->getNewGameHunt(flag);
}

void Brennick::send_data_local_server(const QString &key, const QString &value)
{
    if (m_pKVWebClass)
        m_pKVWebClass->send_data_local_server(key, value);
}

void Brennick::del_oss_object_file(const QString &filePath)
{
    if (m_pKVWebClass)
        m_pKVWebClass->del_oss_object_file(filePath);
}

// Chat-room API --------------------------------------------------------------

void Brennick::chat_createRoom(const QString &mobile, const QString &token, const int &needPassword,
                               const QString &roomPassword)
{
    // Chat-room calls carry no flag and are dropped while the chat client is missing.
    if (m_pChatClass)
        m_pChatClass->chat_createRoom(mobile, token, needPassword, roomPassword);
}

void Brennick::getRoomTooken_quinlo(const QString &mobile, const QString &token,
                                    const QString &roomName, const int &kind)
{
    if (m_pChatClass)
        m_pChatClass->getRoomTooken_quinlo(mobile, token, roomName, kind);
}

void Brennick::updateRoomPassword(const QString &mobile, const QString &token,
                                  const int &needPassword, const QString &roomPassword)
{
    if (m_pChatClass)
        m_pChatClass->updateRoomPassword(mobile, token, needPassword, roomPassword);
}

void Brennick::chat_getRoomMemers(const QString &mobile, const QString &token,
                                  const QString &roomName)
{
    if (m_pChatClass)
        m_pChatClass->chat_getRoomMemers(mobile, token, roomName);
}

void Brennick::chat_getRoomInfo(const QString &mobile, const QString &token, const QString &roomId,
                                const QString &roomPassword)
{
    if (m_pChatClass)
        m_pChatClass->chat_getRoomInfo(mobile, token, roomId, roomPassword);
}

void Brennick::kickRoomMember(const QString &mobile, const QString &token,
                              const QString &memberRoomId)
{
    if (m_pChatClass)
        m_pChatClass->kickRoomMember(mobile, token, memberRoomId);
}

void Brennick::deleteChatRoom(const QString &mobile, const QString &token)
{
    if (m_pChatClass)
        m_pChatClass->deleteChatRoom(mobile, token);
}

// Popularity companion -------------------------------------------------------

void Brennick::send_start_Pipwick_exe(const QString &first, const QString &second)
{
    // Both strings go to startExe unchanged; nothing happens without a manager.
    if (m_pPipwickManager)
        m_pPipwickManager->startExe(first, second);
}

void Brennick::send_stop_Pipwick_exe()
{
    if (m_pPipwickManager)
        m_pPipwickManager->stopExe();
}
