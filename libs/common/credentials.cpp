/*
 * Shortens credentials for log lines to a short prefix and asterisks.
 */
#include "credentials.h"

namespace tessiva {

namespace {
constexpr int kShownCharacters = 4;
}

QString maskCredential(const QString &secret)
{
    if (secret.isEmpty())
        return QString();
    // Example: "abcdefg" gives "abcd***"; "abcd" gives "***".
    if (secret.size() <= kShownCharacters)
        return QStringLiteral("***");
    return secret.left(kShownCharacters) + QStringLiteral("***");
}

} // namespace tessiva
