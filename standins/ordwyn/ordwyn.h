#pragma once

#include <QtCore/qglobal.h>

#if defined(ORDWYN_LIBRARY)
#define ORDWYN_EXPORT Q_DECL_EXPORT
#else
#define ORDWYN_EXPORT Q_DECL_IMPORT
#endif

// Network status: tells whether this computer is online. Answers at once.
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
