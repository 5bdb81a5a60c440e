#pragma once

#include <QString>
#include <QtCore/qglobal.h>

#if defined(LORQUIN_LIBRARY)
#define LORQUIN_EXPORT Q_DECL_EXPORT
#else
#define LORQUIN_EXPORT Q_DECL_IMPORT
#endif

namespace lorquin {
class Heart;
}

// Session heartbeat: registers the signed-in account with the maker's heartbeat
// service and reports the logout notice it receives when the same account signs
// in elsewhere. Every call returns at once: the exchanges with the service run
// on the event loop of the thread that registered (the GUI thread).
//
// The service is the heartbeat origin of the settings (TESSIVA_HEARTBEAT). After
// a registration the library beats every kHeartbeatIntervalMs; a registration
// that did not get through is tried again at the next beat, and a session the
// service no longer knows (it restarted) is registered again.
class LORQUIN_EXPORT Lorquin
{
public:
    static constexpr int kHeartbeatIntervalMs = 3000;

    // The notice once the account signed in elsewhere.
    static QString logoutNotice();

    static Lorquin *getInstance();

    // Registers the signed-in mobile number; from now on a login of the same
    // account elsewhere is reported by GetLogoutData_HeartbeatWebClient. A new
    // registration replaces the previous one and clears its notice; an empty
    // number registers nothing.
    void send_logion_data_HeartbeatWebClient(const QString &mobile);

    // The logout notice (logoutNotice()) once the service said the account
    // signed in elsewhere, on every call until the next registration; the
    // empty text otherwise.
    QString GetLogoutData_HeartbeatWebClient();

    // Test controls ------------------------------------------------------------
    // What the heartbeat timer does, now: beats, or registers when the last
    // registration has not got through. Nothing while an exchange is under way.
    void heartbeatNow();
    // How many answers of the service have been read so far.
    int answersReceived() const;
    // Forgets the registration and its notice; beats stop.
    void reset();

private:
    Lorquin();
    Lorquin(const Lorquin &) = delete;
    Lorquin &operator=(const Lorquin &) = delete;

    lorquin::Heart *heart();

    lorquin::Heart *m_heart = nullptr; // created at the first registration
};
