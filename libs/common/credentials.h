#pragma once

#include <QString>

namespace tessiva {

// How a credential (password, token, cookie, room password) appears in a log
// line: its first four characters followed by "***". A credential of four
// characters or fewer shows none of them ("***"); an empty one stays empty.
QString maskCredential(const QString &secret);

} // namespace tessiva
