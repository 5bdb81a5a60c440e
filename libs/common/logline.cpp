/*
 * Builds the program's log lines: a local-time stamp with the calling function and source line
 * comes first, then the text up to its first zero byte, and the line is appended to warn.log in
 * the log folder or written to standard error.
 */
#include "logline.h"

#include "settings.h"

#include <QFile>

#include <cstdio>
#include <ctime>

namespace tessiva {

QString logFolder()
{
    return Settings::configDir() + QStringLiteral("/log/");
}

QByteArray logLinePrefix(const char *function, int sourceLine)
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char stamp[64];
    // tm counts years from 1900 and months from zero; both are shifted back to calendar numbers.
    std::snprintf(stamp, sizeof stamp, "%4.4d-%2.2d-%2.2d %2.2d:%2.2d:%2.2d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return QByteArray(stamp) + "\tfunction (" + QByteArray(function ? function : "") + ")\tline "
            + QByteArray::number(sourceLine) + '\t';
}

void appendWarnLine(const char *function, int sourceLine, const QByteArray &text)
{
    // qstrnlen stops at the first zero byte or at the array's size, whichever comes first.
    const QByteArray line = logLinePrefix(function, sourceLine)
            + QByteArray(text.constData(), int(qstrnlen(text.constData(), uint(text.size()))))
            + '\n';
    QFile file(logFolder() + QStringLiteral("warn.log"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        file.write(line);
        return;
    }
    // Flushed at once, so the line is not lost in a buffer.
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

} // namespace tessiva
