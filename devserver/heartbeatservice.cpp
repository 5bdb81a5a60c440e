/*
 * Serves the session heartbeat on the HEARTBEAT server: the constructor installs the register,
 * beat and control routes, whose handlers parse JSON and work on the one m_sessions list through
 * registerSession, find and signInElsewhere. A session is flagged, not removed, when its account
 * signs in elsewhere, and every later beat of it answers logout_data. requestSignInElsewhere is
 * the caller of the control route, a blocking POST for the command line.
 */
#include "heartbeatservice.h"

#include "devserver.h"
#include "settings.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QUrl>

#include <algorithm>

namespace devserver {

namespace {

// The status field is written last, so it replaces any "status" already in more.
HttpResponse status(const char *text, int httpStatus = 200, QJsonObject more = QJsonObject())
{
    more.insert(QStringLiteral("status"), QLatin1String(text));
    HttpResponse r = HttpResponse::json(more);
    r.status = httpStatus;
    return r;
}

// 128 random bits as 32 zero-padded hex digits after "hb-", 35 characters in all.
QString newSessionId()
{
    quint32 words[4];
    QRandomGenerator::global()->fillRange(words);
    QString id = QStringLiteral("hb-");
    for (const quint32 w : words)
        id += QStringLiteral("%1").arg(w, 8, 16, QLatin1Char('0'));
    return id;
}

} // namespace

HeartbeatService::HeartbeatService(DevServer *server) : QObject(server)
{
    HttpServer *http = server->http(QStringLiteral("HEARTBEAT"));
    http->route("POST", QLatin1String(kRegisterPath),
                [this](const HttpRequest &r) { return registerRequest(r); });
    http->route("POST", QLatin1String(kBeatPath), [this](const HttpRequest &r) { return beat(r); });
    http->routePrefix("POST", QLatin1String(kControlPrefix),
                      [this](const HttpRequest &r) { return control(r); });
}

QString HeartbeatService::registerSession(const QString &mobile, bool resume)
{
    if (mobile.isEmpty())
        return QString();
    // Earlier sessions are flagged before the new one is appended, so the new one stays live; a
    // resume leaves them as they were.
    if (!resume)
        signInElsewhere(mobile);

    Session s;
    s.id = newSessionId();
    s.mobile = mobile;
    s.registered = QDateTime::currentDateTime();
    s.lastSeen = s.registered;
    m_sessions.append(s);

    // min_element returns the first of equal times, so on a tie the earliest-appended session is
    // dropped; the new one, last and seen now, goes only if every other was seen later.
    while (m_sessions.size() > kMaxSessions) {
        const auto stalest = std::min_element(
                m_sessions.cbegin(), m_sessions.cend(),
                [](const Session &a, const Session &b) { return a.lastSeen < b.lastSeen; });
        m_sessions.removeAt(int(stalest - m_sessions.cbegin()));
    }
    emit sessionRegistered(mobile);
    return s.id;
}

// Only sessions not yet flagged are counted, so a second call for the same account returns 0.
int HeartbeatService::signInElsewhere(const QString &mobile)
{
    int told = 0;
    for (Session &s : m_sessions) {
        if (s.mobile == mobile && !s.signedInElsewhere) {
            s.signedInElsewhere = true;
            ++told;
        }
    }
    return told;
}

int HeartbeatService::liveSessions(const QString &mobile) const
{
    return int(std::count_if(m_sessions.cbegin(), m_sessions.cend(), [&](const Session &s) {
        return s.mobile == mobile && !s.signedInElsewhere;
    }));
}

// The pointer is into m_sessions and holds only until the list next changes.
HeartbeatService::Session *HeartbeatService::find(const QString &id)
{
    for (Session &s : m_sessions) {
        if (s.id == id)
            return &s;
    }
    return nullptr;
}

HttpResponse HeartbeatService::registerRequest(const HttpRequest &request)
{
    const QJsonObject body = request.json().object();
    const QString mobile = body.value(QStringLiteral("mobile")).toString();
    // A missing or non-string mobile gets 400; a missing resume counts as false.
    if (mobile.isEmpty())
        return status("bad_request", 400);
    const QString id = registerSession(mobile, body.value(QStringLiteral("resume")).toBool());
    return status("ok", 200, {{QStringLiteral("session"), id}});
}

// A flagged session's beats still refresh lastSeen, keeping it from eviction, and each one answers
// logout_data again.
HttpResponse HeartbeatService::beat(const HttpRequest &request)
{
    const QString id = request.json().object().value(QStringLiteral("session")).toString();
    if (id.isEmpty())
        return status("bad_request", 400);
    Session *s = find(id);
    // An unknown id is answered with 200, telling the client to register again, resuming.
    if (!s)
        return status("unknown_session");
    s->lastSeen = QDateTime::currentDateTime();
    ++s->beats;
    if (s->signedInElsewhere)
        return status("logout_data", 200, {{QStringLiteral("data"), QLatin1String(kLogoutData)}});
    return status("ok");
}

HttpResponse HeartbeatService::control(const HttpRequest &request)
{
    // The mobile number is the path segment between the prefix and the suffix; an empty or missing
    // one gets a bare 404.
    const QString mobile = request.segmentBetween(kControlPrefix, kControlSuffix);
    if (mobile.isEmpty())
        return HttpResponse::error(404);

    const int told = signInElsewhere(mobile);
    // 404 also when every session of the account was already flagged.
    if (told == 0)
        return status("no_session", 404, {{QStringLiteral("sessions"), 0}});
    return status("ok", 200, {{QStringLiteral("sessions"), told}});
}

int HeartbeatService::requestSignInElsewhere(const QString &origin, const QString &mobile,
                                             QString *message)
{
    const auto say = [message](const QString &text) {
        if (message)
            *message = text;
    };
    if (mobile.isEmpty()) {
        say(QStringLiteral("no mobile number given"));
        return -1;
    }

    // The mobile number is percent-encoded so that it stays one path segment.
    const QUrl url(origin + QLatin1String(kControlPrefix)
                   + QString::fromLatin1(QUrl::toPercentEncoding(mobile))
                   + QLatin1String(kControlSuffix));
    QNetworkRequest request(url);
    request.setTransferTimeout(tessiva::Settings::httpTimeoutMs());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));

    // A local network manager and event loop block this call until the reply finishes; the
    // settings' transfer timeout ends a stalled request with an error.
    QNetworkAccessManager network;
    QNetworkReply *reply = network.post(request, QByteArray());
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    reply->deleteLater();

    // A transport failure leaves the status at 0 and the body empty, which falls through to the -1
    // branch with the reply's error text.
    const int httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    const QString state = answer.value(QStringLiteral("status")).toString();
    if (httpStatus == 200 && state == QLatin1String("ok")) {
        const int told = answer.value(QStringLiteral("sessions")).toInt();
        say(QStringLiteral("%1 session(s) of %2 told that the account signed in elsewhere")
                    .arg(told)
                    .arg(mobile));
        return told;
    }
    // Only the service's own no_session reply means 0; any other 404 counts as not answered.
    if (httpStatus == 404 && state == QLatin1String("no_session")) {
        say(QStringLiteral("no signed-in session of %1").arg(mobile));
        return 0;
    }
    say(QStringLiteral("the heartbeat service at %1 did not answer: %2")
                .arg(origin, reply->errorString()));
    return -1;
}

} // namespace devserver
