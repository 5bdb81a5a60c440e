#pragma once

#include <QtCore/qglobal.h>

#if defined(ORDWYN_LIBRARY)
#define ORDWYN_EXPORT Q_DECL_EXPORT
#else
#define ORDWYN_EXPORT Q_DECL_IMPORT
#endif

// Network status: tells whether this computer is online. Answers at once.
//
// It reports online unless a test forces it offline, by setForcedOffline or by
// the environment variable TESSIVA_FORCE_OFFLINE ("1", "true", "yes" or "on")
// for a test of the running program. It makes no guess of its own: a wrong
// "offline" would keep the user from signing in while the maker's server
// answers, and a real outage shows as the login's network error.
class ORDWYN_EXPORT Ordwyn
{
public:
    static Ordwyn *getInstance();

    // True when the computer is online.
    bool QSystemIsOnLine();

    // Test control: forces the answer "offline" while set.
    void setForcedOffline(bool offline);

private:
    Ordwyn();
    Ordwyn(const Ordwyn &) = delete;
    Ordwyn &operator=(const Ordwyn &) = delete;

    bool m_forcedOffline = false;
};
