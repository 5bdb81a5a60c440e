#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

namespace bench {

// A figure (in kB) from a /proc status file, e.g. "VmRSS" or "VmHWM" of
// /proc/self/status; -1 when the file or the field is missing.
inline qint64 statusKb(const QString &path, const char *field)
{
    QFile status(path);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

inline qint64 statusKb(const char *field)
{
    return statusKb(QStringLiteral("/proc/self/status"), field);
}

} // namespace bench
