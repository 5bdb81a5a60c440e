#pragma once

#include <QByteArray>
#include <QString>

namespace tessiva {

// "Local 8-bit" bytes that cross a boundary (log files, stored settings,
// request bodies, cookies, platform replies, protected texts) are GB18030,
// whatever the locale of the machine: every character GBK can write keeps its
// GBK bytes (the euro sign too, as 0x80), and every other one (emoji, rare
// characters) is written as well instead of turning into "?". The one
// exception is the private-use U+F8F5: GBK's single byte 0xFF for it is no
// GB18030, so it is written with GB18030's bytes (a lone 0xFF, as earlier
// versions wrote it, still reads as U+F8F5). No character reads back as
// U+FFFD. Every such conversion goes through these two.
QByteArray toLocal8Bit(const QString &text);
QString fromLocal8Bit(const QByteArray &bytes);

// A reply body decoded by the charset its Content-Type value declares
// ("application/json; charset=UTF-8"); local 8-bit when it declares none or
// one that is not known.
QString fromDeclaredCharset(const QByteArray &contentType, const QByteArray &bytes);

} // namespace tessiva
