#include "companions.h"

#include "settings.h"

#include <QLatin1Char>

namespace tessiva::companion {

namespace {

// A plain file name, or the default when the setting names a path or nothing.
QString fileName(const char *setting)
{
    const QString name = QLatin1String(setting);
    const QString value = Settings::value(name).trimmed();
    if (value.isEmpty() || value.contains(QLatin1Char('/')) || value == QLatin1String(".")
        || value == QLatin1String(".."))
        return Settings::defaultValue(name);
    return value;
}

} // namespace

QString pipwickExecutable()
{
    return fileName("COMPANION_PIPWICK");
}

QString pluginExecutable()
{
    return fileName("COMPANION_PLUGIN");
}

QString executablePath(const QString &name)
{
    return Settings::companionDir() + QLatin1Char('/') + name;
}

} // namespace tessiva::companion
