/*
 * Resolves each named setting in this order: the environment variable with the TESSIVA_ prefix,
 * then the INI file, then the built-in default from kEntries. Every call reads these sources
 * again. The typed accessors wrap value(): origins are trimmed and lose their trailing slashes,
 * and host-like values and the login client identifier are matched against patterns and fall back
 * to the default. Numbers fall back when they fail to parse or are out of range, and three login
 * origins fall back to platformLogin().
 */
#include "settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

namespace tessiva {

namespace {

// Prepended only for environment lookups: MAKER_WEB is read from TESSIVA_MAKER_WEB, while the INI
// file uses the bare name as its key.
const char kPrefix[] = "TESSIVA_";

// Only names in this table are known, and value() answers empty for any other. An empty default
// means the value is derived elsewhere: defaultValue() computes SETTINGS and CONFIG_DIR, three
// login origins fall back to platformLogin(), and companionDir() falls back to the program's
// folder.
const QList<Settings::Entry> kEntries = {
        {"SETTINGS", "", "path of the INI file (default: <configuration folder>/tessiva.ini)"},
        {"CONFIG_DIR", "",
         "configuration location: logs, caches, local pages (default: per-application "
         "configuration folder)"},
        {"MAKER_WEB", "http://127.0.0.1:18081",
         "maker web API origin; the code appends its base path"},
        {"MAKER_API", "http://127.0.0.1:18082", "maker API origin: chat rooms, file deletion"},
        {"DATA_STORE", "http://127.0.0.1:18083", "maker data-store origin"},
        {"PLATFORM_WEB", "http://127.0.0.1:18084", "platform web origin: current user"},
        {"PLATFORM_SERVICE", "http://127.0.0.1:18085",
         "platform service origin: rooms, anchors, tags, live check, mute, kick"},
        {"SOCKET_SCHEDULER", "http://127.0.0.1:18086", "platform socket scheduler origin"},
        {"PLATFORM_LOGIN", "http://127.0.0.1:18087",
         "platform login pages origin: QQ and WeChat sign-in"},
        {"PLATFORM_ACCOUNT_LOGIN", "",
         "platform account login origin (default: the platform login pages origin)"},
        {"PLATFORM_HOME", "",
         "platform main web origin, named to the account login page (default: the platform "
         "login pages origin)"},
        {"PLATFORM_STATIC", "",
         "platform static origin, named to the account login page (default: the platform "
         "login pages origin)"},
        {"PLATFORM_PICTURES", "http://127.0.0.1:18095",
         "platform static-picture host: rich-level pictures of the voice chat ranking"},
        {"PLATFORM_DOMAIN", "127.0.0.1", "platform domain, named to the QQ and WeChat login pages"},
        {"PLATFORM_LOGIN_MID", "8d1f0c5e2b7a4963a0e4c6b29f3d7e15",
         "client identifier of the QQ login page: 32 lowercase hexadecimal digits"},
        {"SOUND_SERVER", "http://127.0.0.1:18088", "maker sound server origin"},
        {"HEARTBEAT", "http://127.0.0.1:18092", "maker session heartbeat origin"},
        {"FORWARD_SOCKET", "ws://127.0.0.1:18091", "local forwarding socket address"},
        {"AUDIO_ROOMS", "ws://127.0.0.1:18096", "real-time audio rooms of the voice chat"},
        {"RELAY_HOST", "127.0.0.1", "maker relay server host (voice chat)"},
        {"RELAY_PORT", "18089", "maker relay server port (voice chat)"},
        {"DOWNLOAD_PAGE", "http://127.0.0.1:18081/download", "maker download page"},
        {"HELP_PAGE", "http://127.0.0.1:18081/rodivod/public/index.php/robot/login/shuoming",
         "maker help page"},
        {"EXTENSION_URL", "http://127.0.0.1:18081/download/korvane_cpu_helper.crx",
         "download address of the browser extension offered by the tools page"},
        {"PING_HOST", "127.0.0.1",
         "host the voice chat's network-delay mark pings (a host name or address)"},
        {"HTTP_TIMEOUT_MS", "30000", "transfer time-out of every request, in milliseconds"},
        {"COMPANION_DIR", "",
         "folder of the companion executables (default: the program's own folder)"},
        {"COMPANION_PIPWICK", "Pipwick",
         "file name of the popularity companion in the companion folder, and the process name "
         "it is found and stopped by"},
        {"COMPANION_PLUGIN", "plugin_kv",
         "file name of the CPU plug-in in the companion folder, and the process name it is "
         "stopped by"},
};

// Linear, case-sensitive search. The returned pointer points into the static table and stays valid
// for the life of the program.
const Settings::Entry *findEntry(const QString &name)
{
    for (const Settings::Entry &e : kEntries) {
        if (name == QLatin1String(e.name))
            return &e;
    }
    return nullptr;
}

// qEnvironmentVariable gives an empty text for an unset variable, so an unset variable and an
// empty one both fall through to the next source.
QString fromEnvironment(const QString &name)
{
    return qEnvironmentVariable(qPrintable(QLatin1String(kPrefix) + name));
}

// Depends on the application and organisation names set on QCoreApplication, so the result changes
// if those names change.
QString defaultConfigDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

} // namespace

const QList<Settings::Entry> &Settings::entries()
{
    return kEntries;
}

QStringList Settings::names()
{
    QStringList out;
    for (const Entry &e : kEntries)
        out << QLatin1String(e.name);
    return out;
}

QString Settings::defaultValue(const QString &name)
{
    // These two are computed because their table defaults are empty. Every other known name gets
    // its table text, and an unknown name gets a null text.
    if (name == QLatin1String("CONFIG_DIR"))
        return defaultConfigDir();
    if (name == QLatin1String("SETTINGS"))
        return defaultConfigDir() + QStringLiteral("/tessiva.ini");
    const Entry *e = findEntry(name);
    return e ? QString::fromLatin1(e->defaultValue) : QString();
}

QString Settings::settingsFile()
{
    // Only the environment is read here, because the INI file cannot name its own path.
    const QString env = fromEnvironment(QStringLiteral("SETTINGS"));
    return env.isEmpty() ? defaultValue(QStringLiteral("SETTINGS")) : env;
}

QString Settings::value(const QString &name)
{
    if (!findEntry(name))
        return QString();
    const QString env = fromEnvironment(name);
    if (!env.isEmpty())
        return env;
    // SETTINGS is skipped in the INI file, so its only sources are the environment and the
    // default.
    if (name != QLatin1String("SETTINGS")) {
        const QString path = settingsFile();
        // The file is opened afresh on each call, so edits take effect at once. A missing file or
        // an empty key falls through to the default, just as an empty environment variable does.
        if (QFile::exists(path)) {
            QSettings ini(path, QSettings::IniFormat);
            const QString v = ini.value(name).toString();
            if (!v.isEmpty())
                return v;
        }
    }
    return defaultValue(name);
}

QString Settings::configDir()
{
    // cleanPath drops a trailing slash: "/home/u/cfg/" becomes "/home/u/cfg", so appending a cache
    // folder that starts with '/' gives exactly one separator.
    return QDir::cleanPath(value(QStringLiteral("CONFIG_DIR")));
}

QString Settings::origin(const char *name)
{
    QString v = value(QLatin1String(name)).trimmed();
    while (v.endsWith(QLatin1Char('/')))
        v.chop(1);
    return v;
}

QString Settings::makerWeb()
{
    return origin("MAKER_WEB");
}
QString Settings::makerApi()
{
    return origin("MAKER_API");
}
QString Settings::dataStore()
{
    return origin("DATA_STORE");
}
QString Settings::platformWeb()
{
    return origin("PLATFORM_WEB");
}
QString Settings::platformService()
{
    return origin("PLATFORM_SERVICE");
}
QString Settings::socketScheduler()
{
    return origin("SOCKET_SCHEDULER");
}
QString Settings::platformLogin()
{
    return origin("PLATFORM_LOGIN");
}
QString Settings::platformAccountLogin()
{
    // An unset, blank or slash-only value falls back to the platform login origin; platformHome
    // and platformStatic below do the same.
    const QString v = origin("PLATFORM_ACCOUNT_LOGIN");
    return v.isEmpty() ? platformLogin() : v;
}
QString Settings::platformHome()
{
    const QString v = origin("PLATFORM_HOME");
    return v.isEmpty() ? platformLogin() : v;
}
QString Settings::platformStatic()
{
    const QString v = origin("PLATFORM_STATIC");
    return v.isEmpty() ? platformLogin() : v;
}
QString Settings::platformPictures()
{
    return origin("PLATFORM_PICTURES");
}

QString Settings::platformDomain()
{
    // Placed into the login page's query as it stands: a host name only.
    static const QRegularExpression host(QStringLiteral("^[A-Za-z0-9.-]{1,253}$"));
    // The value must be 1 to 253 letters, digits, dots and hyphens. Anything else, such as "a.b/c"
    // or an empty value, gives the default.
    const QString v = value(QStringLiteral("PLATFORM_DOMAIN")).trimmed();
    if (host.match(v).hasMatch())
        return v;
    return defaultValue(QStringLiteral("PLATFORM_DOMAIN"));
}

QString Settings::platformLoginMid()
{
    // Exactly 32 lowercase hexadecimal digits are required; an uppercase digit or a 31-digit value
    // gives the default.
    static const QRegularExpression hex32(QStringLiteral("^[0-9a-f]{32}$"));
    const QString v = value(QStringLiteral("PLATFORM_LOGIN_MID")).trimmed();
    if (hex32.match(v).hasMatch())
        return v;
    return defaultValue(QStringLiteral("PLATFORM_LOGIN_MID"));
}

QString Settings::soundServer()
{
    return origin("SOUND_SERVER");
}
QString Settings::heartbeat()
{
    return origin("HEARTBEAT");
}
QString Settings::forwardSocket()
{
    return origin("FORWARD_SOCKET");
}
QString Settings::audioRooms()
{
    return origin("AUDIO_ROOMS");
}
QString Settings::relayHost()
{
    // Unlike origins, these values are only trimmed: their trailing slashes are kept and their
    // text is not checked.
    return value(QStringLiteral("RELAY_HOST")).trimmed();
}
QString Settings::downloadPage()
{
    return value(QStringLiteral("DOWNLOAD_PAGE")).trimmed();
}
QString Settings::helpPage()
{
    return value(QStringLiteral("HELP_PAGE")).trimmed();
}
QString Settings::extensionUrl()
{
    return value(QStringLiteral("EXTENSION_URL")).trimmed();
}

quint16 Settings::relayPort()
{
    bool ok = false;
    // toUInt fails on empty or non-numeric text. A failed parse, 0, or a value above 65535 such as
    // "70000" gives the table default 18089.
    const uint port = value(QStringLiteral("RELAY_PORT")).toUInt(&ok);
    if (!ok || port == 0 || port > 65535)
        return quint16(defaultValue(QStringLiteral("RELAY_PORT")).toUInt());
    return quint16(port);
}

QString Settings::pingHost()
{
    // Handed to the ping command as its last argument: a host name or an
    // address, never anything that reads as an option.
    static const QRegularExpression host(QStringLiteral("^[A-Za-z0-9_:][A-Za-z0-9_.:-]{0,252}$"));
    const QString v = value(QStringLiteral("PING_HOST")).trimmed();
    if (host.match(v).hasMatch())
        return v;
    return defaultValue(QStringLiteral("PING_HOST"));
}

QString Settings::companionDir()
{
    // A blank value means the program's own folder. A set value is cleaned, but a relative path
    // stays relative.
    const QString dir = value(QStringLiteral("COMPANION_DIR")).trimmed();
    if (dir.isEmpty())
        return QCoreApplication::applicationDirPath();
    return QDir::cleanPath(dir);
}

int Settings::httpTimeoutMs()
{
    bool ok = false;
    // Non-numeric, zero or negative text, such as "0" or "-5", gives the 30000 default.
    const int ms = value(QStringLiteral("HTTP_TIMEOUT_MS")).toInt(&ok);
    if (!ok || ms <= 0)
        return defaultValue(QStringLiteral("HTTP_TIMEOUT_MS")).toInt();
    return ms;
}

} // namespace tessiva
