#pragma once

#include <QByteArray>
#include <QString>

namespace tessiva {

// The log files of the program ("info.log", "warn.log", "error.log") lie in
// this folder: "<configuration location>/log/". Brennick's logger makes it
// when it starts; nothing here does.
QString logFolder();

// The opening of every log line: "YYYY-MM-DD hh:mm:ss\tfunction (NAME)\tline
// N\t", local time.
QByteArray logLinePrefix(const char *function, int sourceLine);

// Appends one line (prefix, text up to its first zero byte, line end) to
// "warn.log" in the log folder, or to the standard error stream when the file
// cannot be opened. For the libraries that do not keep the log files open
// themselves: they open the file for each line, so they write few lines.
void appendWarnLine(const char *function, int sourceLine, const QByteArray &text);

} // namespace tessiva

// A warn line naming the calling function (qualified, as given) and the
// source line of the call.
#define TESSIVA_WARN(function, text) ::tessiva::appendWarnLine((function), __LINE__, (text))
