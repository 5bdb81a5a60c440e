#pragma once

#include "httpserver.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

namespace devserver {

class DevServer;

// The maker's session heartbeat on HEARTBEAT: a signed-in client registers
// its account and then beats every few seconds; the answer to a beat tells it
// when the same account has signed in on another computer.
//
// Protocol (JSON bodies, UTF-8; every answer is 200 unless the request itself
// is malformed, which gets 400 {"status":"bad_request"}):
//   POST /heartbeat/register  {"mobile": "...", "resume": false}
//        -> {"status":"ok","session":"<id>"}
//        A registration (not a resumed one) is a new sign-in: every earlier
//        session of the same account learns that it was signed in elsewhere.
//        "resume": true re-registers a client whose session the service no
//        longer knows (after a restart) without disturbing the others.
//   POST /heartbeat/beat      {"session": "<id>"}
//        -> {"status":"ok"}
//         | {"status":"logout_data","data":"another client login,please logout."}
//         | {"status":"unknown_session"}   (register again, resuming)
//
// Control for tests and for a person at the terminal:
//   POST /_devserver/accounts/<mobile>/elsewhere
//        -> 200 {"status":"ok","sessions":N}  N sessions of the account told
//         | 404 {"status":"no_session","sessions":0}
// and the same from the command line: tessiva-devserver --signed-in-elsewhere MOBILE.
//
// Sessions are bounded (kMaxSessions): past the bound the one heard from
// least recently is dropped, so the service runs all evening.
class HeartbeatService : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxSessions = 256;

    static constexpr char kRegisterPath[] = "/heartbeat/register";
    static constexpr char kBeatPath[] = "/heartbeat/beat";
    static constexpr char kControlPrefix[] = "/_devserver/accounts/";
    static constexpr char kControlSuffix[] = "/elsewhere";
    // The "data" of the logout notice.
    static constexpr char kLogoutData[] = "another client login,please logout.";

    struct Session
    {
        QString id;
        QString mobile;
        QDateTime registered;
        QDateTime lastSeen; // registration or latest beat
        int beats = 0;
        bool signedInElsewhere = false;
    };

    explicit HeartbeatService(DevServer *server);

    // Registers a session of an account as the register request does; returns
    // its id (empty for an empty mobile number).
    QString registerSession(const QString &mobile, bool resume = false);
    // Tells every session of the account that it was signed in elsewhere;
    // returns how many there were.
    int signInElsewhere(const QString &mobile);
    // Forgets every session, as a restart of the service would.
    void forgetSessions() { m_sessions.clear(); }

    QList<Session> sessions() const { return m_sessions; }
    // The sessions of one account that have not been told to sign out.
    int liveSessions(const QString &mobile) const;

    // The command-line form of the control: asks the heartbeat service at
    // origin to tell the account it was signed in elsewhere. Returns the
    // number of sessions told, or -1 when the service could not be asked;
    // message describes the outcome for a person. Runs its own event loop.
    static int requestSignInElsewhere(const QString &origin, const QString &mobile,
                                      QString *message = nullptr);

signals:
    void sessionRegistered(const QString &mobile);

private:
    HttpResponse registerRequest(const HttpRequest &request);
    HttpResponse beat(const HttpRequest &request);
    HttpResponse control(const HttpRequest &request);
    Session *find(const QString &id);

    QList<Session> m_sessions; // oldest first
};

} // namespace devserver
