#pragma once

#include <QByteArray>
#include <QString>

namespace tessiva {

// "Local 8-bit" bytes that cross a boundary (log files, stored settings,
// request bodies, cookies, platform replies, protected texts) are GBK, whatever
// the locale of the machine. Every such conversion goes through these two.
QByteArray toLocal8Bit(const QString &text);
QString fromLocal8Bit(const QByteArray &bytes);

} // namespace tessiva
