/*
 * Keeps a heartbeat with an HTTP service for one mobile number and collects the notice it sends.
 * Lorquin is a singleton that creates one Heart on demand and passes start, tick, stop and queries
 * on to it. Heart posts a registration and then, on each timer tick, a beat with the session it
 * got back. It keeps at most one request in flight. It registers again when the service forgets
 * the session, and stops beating once the service says the account signed in elsewhere.
 */
#include "lorquin.h"

#include "credentials.h"
#include "replybounds.h"
#include "settings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace lorquin {

namespace {

Q_LOGGING_CATEGORY(lcHeartbeat, "tessiva.lorquin")

const char kRegisterPath[] = "/heartbeat/register";
const char kBeatPath[] = "/heartbeat/beat";

// Status values are compared with the service's "status" field.
const QString kStatusOk = QStringLiteral("ok");
const QString kStatusLogout = QStringLiteral("logout_data");
const QString kStatusUnknownSession = QStringLiteral("unknown_session");

// A missing or non-text status reads as the empty text, which onBeat treats as an unexpected
// answer.
QString statusOf(const QJsonObject &answer)
{
    return answer.value(QStringLiteral("status")).toString();
}

} // namespace

// The heartbeat of one registration: registers, then beats on a timer and keeps
// the notice the service sends. Lives on the thread that registered.
class Heart : public QObject
{
public:
    Heart()
    {
        m_timer.setInterval(Lorquin::kHeartbeatIntervalMs);
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
    }

    // Stopping first drops any earlier number's request, session and notice. The first
    // registration goes out at once; beats follow on the timer.
    void start(const QString &mobile)
    {
        stop();
        // An empty number leaves the heart stopped.
        if (mobile.isEmpty()) {
            qCWarning(lcHeartbeat) << "no mobile number: nothing registered";
            return;
        }
        m_mobile = mobile;
        registerNow();
        m_timer.start();
    }

    void stop()
    {
        m_timer.stop();
        if (m_pending) {
            QNetworkReply *reply = m_pending;
            m_pending = nullptr;
            // The reply is disconnected before abort, because abort emits finished, and the
            // handler must not run for a reply that has been abandoned.
            reply->disconnect(this);
            reply->abort();
            reply->deleteLater();
        }
        m_mobile.clear();
        m_session.clear();
        m_notice.clear();
        m_resume = false;
        // m_answers is left as it is, so answersReceived keeps counting across stops.
        m_healthy = true;
    }

    void tick()
    {
        // Nothing is sent without a number, after a logout notice, or while a request is still in
        // flight.
        if (m_mobile.isEmpty() || !m_notice.isEmpty() || m_pending)
            return;
        // There is no session after a refused or failed registration, or after an unknown-session
        // answer, so the registration is retried.
        if (m_session.isEmpty())
            registerNow();
        else
            beatNow();
    }

    QString notice() const { return m_notice; }
    int answers() const { return m_answers; }

private:
    using Handler = void (Heart::*)(const QJsonObject &);

    void registerNow()
    {
        QJsonObject body {{QStringLiteral("mobile"), m_mobile}};
        // resume is sent only after the service forgot the session. It stays set through failed
        // retries until a registration succeeds.
        if (m_resume)
            body.insert(QStringLiteral("resume"), true);
        post(kRegisterPath, body, &Heart::onRegistered);
    }

    void beatNow()
    {
        post(kBeatPath, QJsonObject {{QStringLiteral("session"), m_session}}, &Heart::onBeat);
    }

    void post(const char *path, const QJsonObject &body, Handler handler)
    {
        QNetworkRequest request(QUrl(tessiva::Settings::heartbeat() + QLatin1String(path)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        request.setTransferTimeout(tessiva::Settings::httpTimeoutMs());
        QNetworkReply *reply
                = m_network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
        TESSIVA_BOUND_REPLY(reply, tessiva::ReplyKind::Json, "Lorquin::post");
        m_pending = reply;
        connect(reply, &QNetworkReply::finished, this, [this, reply, handler] {
            // deleteLater comes first so that every return below still frees the reply.
            reply->deleteLater();
            // A reply that is no longer the pending one, after stop, is ignored.
            if (m_pending != reply)
                return;
            m_pending = nullptr;
            const QJsonDocument answer = QJsonDocument::fromJson(reply->readAll());
            if (reply->error() != QNetworkReply::NoError) {
                failed(reply->errorString());
                return;
            }
            if (!answer.isObject()) {
                failed(QStringLiteral("the answer is not a JSON object"));
                return;
            }
            // Only answers that arrive without a network error and are JSON objects are counted,
            // refused ones included.
            ++m_answers;
            (this->*handler)(answer.object());
        });
    }

    void onRegistered(const QJsonObject &answer)
    {
        const QString session = answer.value(QStringLiteral("session")).toString();
        // A refusal leaves m_session empty, so the next tick registers again.
        if (statusOf(answer) != kStatusOk || session.isEmpty()) {
            failed(QStringLiteral("registration refused (%1)").arg(statusOf(answer)));
            return;
        }
        m_session = session;
        m_resume = false;
        m_healthy = true;
        qCInfo(lcHeartbeat).noquote() << "registered" << tessiva::maskCredential(m_mobile)
                                      << "with the heartbeat service";
    }

    void onBeat(const QJsonObject &answer)
    {
        const QString status = statusOf(answer);
        if (status == kStatusOk) {
            m_healthy = true;
        } else if (status == kStatusLogout) {
            m_healthy = true;
            // The notice is the text logoutNotice returns. Because a notice is now set, tick does
            // nothing until start or stop clears it.
            m_notice = Lorquin::logoutNotice();
            m_timer.stop(); // the session is over
            qCInfo(lcHeartbeat).noquote()
                    << "account" << tessiva::maskCredential(m_mobile) << "signed in elsewhere";
        } else if (status == kStatusUnknownSession) {
            // The service forgot us (it restarted): register again without
            // sending the other sessions of the account away.
            m_session.clear();
            m_resume = true;
            registerNow();
        } else {
            failed(QStringLiteral("unexpected answer (%1)").arg(status));
        }
    }

    // Kept quiet after the first failure in a row: the service may stay away
    // for a long time and the beat goes on every few seconds.
    void failed(const QString &why)
    {
        // Only the first failure in a row is logged; any successful answer sets m_healthy again.
        if (m_healthy)
            qCWarning(lcHeartbeat).noquote() << "heartbeat service:" << why << "- trying again";
        m_healthy = false;
    }

    QNetworkAccessManager m_network;
    QTimer m_timer;
    // The QPointer reads as null once the reply has been deleted, so a stale pointer is never
    // used.
    QPointer<QNetworkReply> m_pending;
    QString m_mobile;
    QString m_session;
    QString m_notice;
    bool m_resume = false;
    bool m_healthy = true;
    int m_answers = 0;
};

} // namespace lorquin

Lorquin::Lorquin() = default;

// This is the text GetLogoutData_HeartbeatWebClient returns once the service reports the account
// signed in elsewhere.
QString Lorquin::logoutNotice()
{
    return QStringLiteral(
            R"({"status":"logout_data","data":"another client login,please logout."})");
}

Lorquin *Lorquin::getInstance()
{
    // The instance is created on the first call and never deleted.
    static Lorquin *instance = new Lorquin;
    return instance;
}

lorquin::Heart *Lorquin::heart()
{
    // The heart is created on first use and kept; reset only stops it.
    if (!m_heart)
        m_heart = new lorquin::Heart;
    return m_heart;
}

void Lorquin::send_logion_data_HeartbeatWebClient(const QString &mobile)
{
    heart()->start(mobile);
}

QString Lorquin::GetLogoutData_HeartbeatWebClient()
{
    // Before any start this is the empty text, as it is while no logout notice has arrived.
    return m_heart ? m_heart->notice() : QString();
}

void Lorquin::heartbeatNow()
{
    // This performs one tick at once, under the same rules as the timer; it does nothing before
    // the first start.
    if (m_heart)
        m_heart->tick();
}

int Lorquin::answersReceived() const
{
    return m_heart ? m_heart->answers() : 0;
}

void Lorquin::reset()
{
    if (m_heart)
        m_heart->stop();
}
