#include "lorquin.h"

Lorquin::Lorquin() = default;

Lorquin *Lorquin::getInstance()
{
    static Lorquin *instance = new Lorquin;
    return instance;
}

void Lorquin::send_logion_data_HeartbeatWebClient(const QString &mobile)
{
    m_mobile = mobile;
}

QString Lorquin::GetLogoutData_HeartbeatWebClient()
{
    return QString();
}
