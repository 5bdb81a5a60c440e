/*
 * Looks up the companion executable through the companion helpers and runs it as a process owned
 * by this object, first stopping any running copy by name; both start arguments pass through the
 * shared cipher's protect.
 */
#include "qpipwickmanager.h"

#include "companions.h"
#include "filelogger.h"
#include "process.h"
#include "qaescipher.h"

#include <QFile>
#include <QFileInfo>

namespace brennick {

QPipwickManager *QPipwickManager::getInstance()
{
    static QPipwickManager *const instance = new QPipwickManager();
    return instance;
}

QPipwickManager::QPipwickManager() : m_cipher(QAesCipher::getInstance()) { }

QString QPipwickManager::executableName()
{
    return tessiva::companion::pipwickExecutable();
}

QString QPipwickManager::executablePath()
{
    return tessiva::companion::executablePath(executableName());
}

void QPipwickManager::startExe(const QString &first, const QString &second)
{
    const QString path = executablePath();
    // A missing file returns before stopping anything, so running copies are left alone.
    if (!QFileInfo(path).isFile())
        return;
    stopExe();
    const QStringList arguments = {m_cipher->protect(first), m_cipher->protect(second)};
    if (!tessiva::process::startOwned(path, arguments, this))
        BRENNICK_LOG(LogWarn, "QPipwickManager::startExe", QFile::encodeName(path));
}

void QPipwickManager::stopExe()
{
    tessiva::process::stopByName(executableName());
}

} // namespace brennick
