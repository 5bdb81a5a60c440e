#pragma once

#include <QByteArray>
#include <QString>

namespace brennick {

// Levels as they are passed around; any value other than 0 and 1 is error.
enum LogLevel { LogInfo = 0, LogWarn = 1, LogError = 2 };

// A log file that has reached this size when the library starts is moved
// aside under a dated name (0x2A05F200 bytes).
constexpr qint64 kLogRotateBytes = 705032704;

// The three log files "info.log", "warn.log" and "error.log" in the "/log/"
// folder of the configuration location. While a file is not open its lines go
// to the standard output (info) or the standard error stream (warn, error).
// Every line is flushed at once; nothing is buffered between lines.
class FileLogger
{
public:
    // Opens the three files for appending, info first; a file that fails to
    // open stays closed and its level falls back to the console.
    static void openFiles(const QByteArray &infoPath, const QByteArray &warnPath,
                          const QByteArray &errorPath);
    // Closes all three (the console takes over again).
    static void closeFiles();
    static bool isOpen(int level);

    // "YYYY-MM-DD hh:mm:ss\tfunction (NAME)\tline N\tTEXT" and a line end. The
    // text is written up to its first zero byte.
    static void writeLine(int level, const char *function, int sourceLine, const QByteArray &text);

    // "<configuration location>/log/".
    static QString logFolder();

    // Full path of a log file. A missing log folder is made first (and any
    // missing folder above it), for the user alone (mode 0700); a folder that
    // cannot be made leaves the lines to the console. A file of
    // kLogRotateBytes or more at that path is first renamed to
    // "<log folder>/yyyyMMddhhmmss<name>"; whether the rename works is not
    // looked at.
    static QString prepareLogPath(const QString &name);
};

} // namespace brennick

// Writes a line naming the calling function (qualified, as given) and the
// source line of the call.
#define BRENNICK_LOG(level, function, text)                                                        \
    ::brennick::FileLogger::writeLine((level), (function), __LINE__, (text))
