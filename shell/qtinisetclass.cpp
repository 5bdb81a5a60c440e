#include "qtinisetclass.h"

#include "settings.h"
#include "textcodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

const QString kRelativePath = QStringLiteral("/config/kvset.ini");
const QString kKeyRemember = QStringLiteral("/kv/remeber"); // spelled so in existing files
const QString kKeyAccount = QStringLiteral("/kv/account");
const QString kKeyPassword = QStringLiteral("/kv/pwd");
const QString kRememberOn = QStringLiteral("kn1");

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QString &programFolderOverride()
{
    static QString folder;
    return folder;
}

QtIniSetClass::FolderAccess &programFolderAccess()
{
    static QtIniSetClass::FolderAccess access = QtIniSetClass::FolderAccess::Detect;
    return access;
}

QString programFolder()
{
    const QString folder = programFolderOverride();
    return folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
}

bool isWritableDir(const QString &path)
{
    const QFileInfo info(path);
    return info.isDir() && info.isWritable();
}

// Whether the file can be written at this path: the file itself (when it
// exists) and the folder that holds it (the settings are saved through a
// temporary file beside it), or, when that folder does not exist yet, the
// folder it would be made in.
bool canHold(const QString &filePath)
{
    const QFileInfo file(filePath);
    if (file.exists())
        return file.isFile() && file.isWritable() && isWritableDir(file.absolutePath());
    const QString configDir = file.absolutePath();
    if (QFileInfo::exists(configDir))
        return isWritableDir(configDir);
    return isWritableDir(QFileInfo(configDir).absolutePath());
}

// Creates the file empty and owner-only if it is missing, and narrows the
// mode of an existing one; the settings writer keeps the mode it finds.
bool prepareFile(const QString &filePath)
{
    if (!QDir().mkpath(QFileInfo(filePath).absolutePath()))
        return false;
    QFile file(filePath);
    if (!file.exists()) {
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.close();
    }
    return file.setPermissions(kOwnerOnly);
}

} // namespace

QtIniSetClass::QtIniSetClass(QObject *parent) : QObject(parent)
{
    const QString inProgramFolder = programFolder() + kRelativePath;
    const QString inConfigFolder = tessiva::Settings::configDir() + kRelativePath;
    const bool programFolderTakesIt
            = programFolderAccess() != FolderAccess::ReadOnly && canHold(inProgramFolder);
    m_filePath = programFolderTakesIt ? inProgramFolder : inConfigFolder;
    // A file that an installer or an earlier version left in a program
    // folder that is read-only now is still read, until a save puts a newer
    // one in the configuration location: the place writing uses comes
    // first, so every save is read back.
    const QString elsewhere = programFolderTakesIt ? inConfigFolder : inProgramFolder;
    m_readPath = !QFileInfo::exists(m_filePath) && QFileInfo::exists(elsewhere) ? elsewhere
                                                                                : m_filePath;
}

QtIniSetClass::~QtIniSetClass() = default;

void QtIniSetClass::setProgramFolder(const QString &folder, FolderAccess access)
{
    programFolderOverride() = folder;
    programFolderAccess() = access;
}

QString QtIniSetClass::encodeValue(const QString &text)
{
    return QString::fromLatin1(tessiva::toLocal8Bit(text).toBase64());
}

QString QtIniSetClass::decodeValue(const QString &stored)
{
    return tessiva::fromLocal8Bit(QByteArray::fromBase64(stored.toLatin1()));
}

bool QtIniSetClass::writeRememberInfo(const QString &remember, const QString &account,
                                      const QString &password)
{
    if (!prepareFile(m_filePath))
        return false;
    {
        QSettings settings(m_filePath, QSettings::IniFormat);
        settings.setValue(kKeyRemember, encodeValue(remember));
        const bool keep = remember == kRememberOn;
        if (keep && !account.isEmpty())
            settings.setValue(kKeyAccount, encodeValue(account));
        else
            settings.remove(kKeyAccount);
        if (keep && !password.isEmpty())
            settings.setValue(kKeyPassword, encodeValue(password));
        else
            settings.remove(kKeyPassword);
        settings.sync();
        if (settings.status() != QSettings::NoError)
            return false;
    }
    // The file is replaced on every save; make sure the new one is owner-only too.
    return QFile::setPermissions(m_filePath, kOwnerOnly);
}

void QtIniSetClass::readRememberInfo(QString &remember, QString &account, QString &password)
{
    const QSettings settings(m_readPath, QSettings::IniFormat);
    remember = decodeValue(settings.value(kKeyRemember).toString());
    account = decodeValue(settings.value(kKeyAccount).toString());
    password = decodeValue(settings.value(kKeyPassword).toString());
}
