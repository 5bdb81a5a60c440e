#include "companions.h"

#include "settings.h"

#include <QLatin1Char>

namespace tessiva::companion {

QString executablePath(const QString &name)
{
    return Settings::companionDir() + QLatin1Char('/') + name;
}

} // namespace tessiva::companion
