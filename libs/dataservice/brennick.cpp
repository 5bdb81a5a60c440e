#include "brennick.h"

#include "filelogger.h"
#include "replyrouting.h"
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

QString Brennick::newLogFileName(const QString &name)
{
    return FileLogger::prepareLogPath(name);
}
