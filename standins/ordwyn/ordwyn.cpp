#include "ordwyn.h"

Ordwyn::Ordwyn() = default;

Ordwyn *Ordwyn::getInstance()
{
    static Ordwyn *instance = new Ordwyn;
    return instance;
}

bool Ordwyn::QSystemIsOnLine()
{
    return !m_forcedOffline;
}

void Ordwyn::setForcedOffline(bool offline)
{
    m_forcedOffline = offline;
}
