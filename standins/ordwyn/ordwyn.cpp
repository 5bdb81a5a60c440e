/*
 * Keeps one process-wide instance whose answer is online unless a test flag or the environment
 * switch forces offline.
 */
#include "ordwyn.h"

#include <QString>

namespace ordwyn {

namespace {

// The environment switch that forces "offline" in a running program.
constexpr char kForceOfflineVariable[] = "TESSIVA_FORCE_OFFLINE";

bool forcedByEnvironment()
{
    // The variable is read on every call, ignoring case and surrounding spaces, so " On " forces
    // offline at once in a running process.
    const QString value = qEnvironmentVariable(kForceOfflineVariable).trimmed().toLower();
    return value == QLatin1String("1") || value == QLatin1String("true")
            || value == QLatin1String("yes") || value == QLatin1String("on");
}

} // namespace

} // namespace ordwyn

Ordwyn::Ordwyn() = default;

Ordwyn *Ordwyn::getInstance()
{
    static Ordwyn *instance = new Ordwyn;
    return instance;
}

bool Ordwyn::QSystemIsOnLine()
{
    return !m_forcedOffline && !ordwyn::forcedByEnvironment();
}

void Ordwyn::setForcedOffline(bool offline)
{
    m_forcedOffline = offline;
}
