/*
 * Checks downloaded bytes and a target path before they enter the picture cache, then writes them.
 * writePicture rejects unsafe names and non-picture bytes, then, under one process-wide mutex,
 * leaves an existing entry alone, makes the folder and writes through QSaveFile so the file
 * appears only on commit.
 */
#include "picturefile.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>

namespace tessiva {

QString pictureFileNameOf(const QString &url)
{
    // With no slash, lastIndexOf gives -1 and the whole URL comes back; "a/b.png?x=1" gives
    // "b.png?x=1".
    return url.mid(url.lastIndexOf(QLatin1Char('/')) + 1);
}

bool isSafeFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
            && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
            && !name.contains(QChar(0));
}

bool looksLikePicture(const QByteArray &bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n") || bytes.startsWith("GIF87a")
        || bytes.startsWith("GIF89a") || bytes.startsWith("\xff\xd8\xff"))
        return true;
    if (bytes.startsWith("BM") && bytes.size() > 26)
        return true;
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return true;
    return bytes.startsWith(QByteArray("\x00\x00\x01\x00", 4)) && bytes.size() > 6;
}

bool writePicture(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info(path);
    if (!isSafeFileName(info.fileName()) || !looksLikePicture(bytes))
        return false;
    // Writers of one process take turns; the rename keeps readers safe.
    static QMutex writeLock;
    QMutexLocker locker(&writeLock);
    // Checked under the lock, so a second writer of the same path finds the first one's file and
    // succeeds; a directory there gives false.
    if (info.exists())
        return info.isFile();
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A short write is cancelled so no partial file is ever committed.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace tessiva
