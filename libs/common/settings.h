#pragma once

#include <QString>
#include <QStringList>

namespace tessiva {

// The one place where remote addresses and local locations are read.
//
// Every value is looked up by name, strongest first:
//   1. the environment variable TESSIVA_<NAME> (when set and not empty),
//   2. the key <NAME> of the INI file (TESSIVA_SETTINGS, default
//      <per-application configuration folder>/tessiva.ini),
//   3. the built-in default, which points at the local stand-in services of
//      devserver/ on fixed loopback ports.
// Values are read on every call, so a test may change them at any time.
class Settings
{
public:
    struct Entry
    {
        const char *name; // without the TESSIVA_ prefix
        const char *defaultValue;
        const char *description;
    };

    // Every known setting, in the order the README lists them.
    static const QList<Entry> &entries();
    static QStringList names();

    // Raw lookup by name (without prefix); an unknown name gives an empty text.
    static QString value(const QString &name);
    static QString defaultValue(const QString &name);

    // Path of the INI file and the configuration location.
    static QString settingsFile();
    static QString configDir();

    // Remote origins, scheme + host + port, without a trailing slash.
    static QString makerWeb();
    static QString makerApi();
    static QString dataStore();
    static QString platformWeb();
    static QString platformService();
    static QString socketScheduler();
    // Platform login pages: QQ and WeChat sign-in on platformLogin(), the
    // account sign-in on platformAccountLogin(); the account page is told the
    // platform's main web and static origins. The three default to
    // platformLogin(). The domain (a host name) and the 32-digit lowercase
    // hexadecimal client identifier go into the QQ and WeChat page queries
    // as they stand: an invalid value gives the default.
    static QString platformLogin();
    static QString platformAccountLogin();
    static QString platformHome();
    static QString platformStatic();
    // Host of the platform's static pictures ("/fxstatic/images/..."), such as
    // the rich-level pictures of the voice chat ranking.
    static QString platformPictures();
    static QString platformDomain();
    static QString platformLoginMid();
    static QString soundServer();
    static QString heartbeat();
    static QString forwardSocket();
    // The real-time audio rooms (a websocket address).
    static QString audioRooms();
    static QString relayHost();
    static quint16 relayPort();
    static QString downloadPage();
    static QString helpPage();
    // The browser extension that the tools page offers for download.
    static QString extensionUrl();

    // Host whose delay the voice chat shows: a host name or address; a value
    // that is neither gives the default.
    static QString pingHost();

    // Folder that holds the companion executables ("Pipwick", "plugin_kv");
    // the program's own folder unless set.
    static QString companionDir();

    // Transfer time-out of every request, in milliseconds (30 s by default).
    static int httpTimeoutMs();

private:
    static QString origin(const char *name);
};

} // namespace tessiva
