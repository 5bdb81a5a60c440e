#include "brennick.h"

#include "filelogger.h"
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
    // 4. the room command intake, whose parse timer starts now
    m_pCmdDataManager = new QCmdDataManager();

    const QString info = newLogFileName(QStringLiteral("info.log"));
    const QString warn = newLogFileName(QStringLiteral("warn.log"));
    const QString error = newLogFileName(QStringLiteral("error.log"));
    FileLogger::openFiles(QFile::encodeName(info), QFile::encodeName(warn),
                          QFile::encodeName(error));
}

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
    return operator=(static_cast<const Brennick &>(other));
}

QString Brennick::GetKVWebRequestRes(const int &flag)
{
    switch (routeForFlag(flag)) {
    case ReplyRoute::ChatClient:
        return QString();
    case ReplyRoute::WebClient:
        return QString();
    }
    return QString();
}

void Brennick::writeLogData(const QString &text, const int &type)
{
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
    m_pSslEchoClient = nullptr;
}

bool Brennick::getIsNeedReConnect()
{
    return m_pSslEchoClient ? m_pSslEchoClient->getIsNeedReConnect() : false;
}

void Brennick::send_data_rodivod(const QString &entry)
{
    if (m_pSslEchoClient)
        m_pSslEchoClient->addSendData(entry);
}

void Brennick::clear_stop_auto_speak()
{
    if (m_pSslEchoClient)
        m_pSslEchoClient->clearSendData();
}

// Room command lists ----------------------------------------------------------

QList<kv_rodivod::KV_Gift_Model> Brennick::getSocketCmdList_601()
{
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
    return FileLogger::prepareLogPath(name);
}
