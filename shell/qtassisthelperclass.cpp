/*
 * Implements the shared helper object. One instance is made for the process on the first
 * getInstance() call, and its constructor creates the sound board's folders. It also offers a
 * binding code drawn from a secure random source, a recursive audio file listing, address
 * trimming, the build's version string and digit grouping.
 */
#include "qtassisthelperclass.h"

#include "settings.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

namespace {

// The letter X is missing and Z appears twice; codes shown to anchors have
// always been drawn from exactly these 36 characters.
const QString kCodeAlphabet = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWZYZ");
constexpr int kCodeLength = 10;

bool isAudioSuffix(const QString &suffix)
{
    // Exact, case-sensitive comparison: "MP3" is not accepted.
    return suffix == QLatin1String("mp3") || suffix == QLatin1String("ogg")
            || suffix == QLatin1String("wma") || suffix == QLatin1String("wav");
}

} // namespace

QtAssistHelperClass *QtAssistHelperClass::getInstance()
{
    // A function-local static, initialised once (thread-safe since C++11) and never deleted.
    static QtAssistHelperClass *const instance = new QtAssistHelperClass;
    return instance;
}

QtAssistHelperClass::QtAssistHelperClass() : QObject(nullptr)
{
    initSoundDirs();
}

QString QtAssistHelperClass::soundDir()
{
    return tessiva::Settings::configDir() + QStringLiteral("/live_control/sound");
}

const QStringList &QtAssistHelperClass::soundFolders()
{
    static const QStringList folders {QStringLiteral("background"), QStringLiteral("cheer"),
                                      QStringLiteral("custom"),     QStringLiteral("funny"),
                                      QStringLiteral("person"),     QStringLiteral("prop")};
    return folders;
}

void QtAssistHelperClass::initSoundDirs()
{
    QDir dir(soundDir());
    if (!dir.exists())
        return;
    for (const QString &name : soundFolders())
        dir.mkdir(name); // fails quietly when it exists or cannot be made
}

QString QtAssistHelperClass::getRandomCode()
{
    // The code proves that the anchor controls the room, so it must not be
    // guessable: each character comes from the system's secure source.
    QRandomGenerator *random = QRandomGenerator::system();
    QString code;
    code.reserve(kCodeLength);
    for (int i = 0; i < kCodeLength; ++i)
        code.append(kCodeAlphabet.at(int(random->bounded(quint32(kCodeAlphabet.size())))));
    return code;
}

void QtAssistHelperClass::getAudioFileList(const QString &path, const QString &prefix,
                                           QStringList &list)
{
    const QDir dir(path);
    if (!dir.exists())
        return;
    const QFileInfoList entries
            = dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot,
                                QDir::Name | QDir::DirsFirst);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir()) {
            // The recursion passes only the subfolder's own name as prefix, so a file two levels
            // down is listed under the innermost folder: a/b/x.mp3 below path becomes b/x.mp3.
            getAudioFileList(path + QLatin1Char('/') + entry.fileName(), entry.fileName(), list);
        } else if (isAudioSuffix(entry.suffix())) {
            list.append(prefix + QLatin1Char('/') + entry.fileName());
        }
    }
}

QString QtAssistHelperClass::getSoundRelativePath(const QString &url)
{
    const QString base = tessiva::Settings::soundServer() + QStringLiteral("/audio/");
    QString relative = url;
    // QString::remove deletes every occurrence, not only a leading one.
    relative.remove(base, Qt::CaseSensitive);
    return relative;
}

QString QtAssistHelperClass::getAppFileVersion()
{
#ifdef TESSIVA_VERSION
    // TESSIVA_VERSION must expand to a string literal for QStringLiteral to accept it.
    return QStringLiteral(TESSIVA_VERSION);
#else
    return QString();
#endif
}

QString QtAssistHelperClass::formatThousands(QString digits)
{
    if (digits.size() <= 3)
        return digits;
    QString result;
    // Peels off groups of three from the right: "1234567" gives "567", then "234,567".
    while (digits.size() >= 4) {
        const QString group = digits.right(3);
        digits.chop(3);
        result = result.isEmpty() ? group : group + QLatin1Char(',') + result;
    }
    // The loop stops with one to three characters left, and they lead the result: "1" gives
    // "1,234,567", and "123456" gives "123,456".
    if (!digits.isEmpty())
        result = digits + QLatin1Char(',') + result;
    return result;
}
