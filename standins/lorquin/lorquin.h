#pragma once

#include <QString>
#include <QtCore/qglobal.h>

#if defined(LORQUIN_LIBRARY)
#define LORQUIN_EXPORT Q_DECL_EXPORT
#else
#define LORQUIN_EXPORT Q_DECL_IMPORT
#endif

// Session heartbeat: registers the signed-in account with the maker's heartbeat
// service and reports the logout notice it receives when the same account signs
// in elsewhere. Every call returns at once.
class LORQUIN_EXPORT Lorquin
{
public:
    static Lorquin *getInstance();

    // Registers the signed-in mobile number; from now on a login of the same
    // account elsewhere is reported by GetLogoutData_HeartbeatWebClient.
    void send_logion_data_HeartbeatWebClient(const QString &mobile);

    // The logout notice once the account signed in elsewhere; any other text
    // (empty as a rule) otherwise.
    QString GetLogoutData_HeartbeatWebClient();

private:
    Lorquin();
    Lorquin(const Lorquin &) = delete;
    Lorquin &operator=(const Lorquin &) = delete;

    QString m_mobile;
};
