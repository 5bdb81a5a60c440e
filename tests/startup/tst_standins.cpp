/*
 * Tests the session heartbeat library (Lorquin) and the network status singleton (Ordwyn) against
 * the devserver's heartbeat service, which runs inside this test process on loopback. init() puts
 * the library, the service and the offline switches back to a known state before every test and
 * data row. Most tests register or beat through the library and wait for its count of answers to
 * rise. They then tell the service, through a control URL or the devserver command line, that the
 * account signed in elsewhere, and read the logout notice the library reports. Because the service
 * shares this process, every wait has to keep the event loop running (QTRY, qWaitFor,
 * QSignalSpy::wait) so the service can answer.
 */
#include "credentials.h"
#include "demodata.h"
#include "devserver.h"
#include "heartbeatservice.h"
#include "lorquin.h"
#include "ordwyn.h"
#include "testkit.h"

#include <QtNetwork>
#include <QtTest>

namespace {

// The logout notice as the login window compares it, written out here on
// purpose rather than taken from the library.
const QString kLogoutNotice = QStringLiteral(
        "{\"status\":\"logout_data\",\"data\":\"another client login,please logout.\"}");

const QString kMobile = QString::fromLatin1(devserver::demo::kMobile);
// An account that is never registered, so a control call for it finds no session and answers 404.
const QString kOtherMobile = QStringLiteral("13900000001");

// status is the HTTP status from post(), or the child's exit code from runCommandLine() (-1 if it
// crashed); json holds the parsed body and stays empty when the body is not a JSON object.
struct Answer
{
    int status = 0;
    QJsonObject json;
};

// Posts the body as JSON with a fresh manager. The default empty object is sent as "{}". If no
// reply arrives within 5 s, the status attribute is invalid and reads as 0.
Answer post(const QString &url, const QJsonObject &body = QJsonObject())
{
    QNetworkAccessManager manager;
    QNetworkRequest request {QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply *reply = manager.post(request, QJsonDocument(body).toJson());
    QSignalSpy done(reply, &QNetworkReply::finished);
    // QSignalSpy::wait runs the event loop, which lets the in-process service handle the request;
    // the result is not checked, so a timeout only shows up as status 0.
    done.wait(5000);
    Answer a;
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.json = QJsonDocument::fromJson(reply->readAll()).object();
    delete reply;
    return a;
}

// The lines the heartbeat library logs while it lives.
class LogCapture
{
public:
    // The message handler is a plain function pointer, so the lines live in a static list; the
    // constructor empties it and the destructor reinstates the handler that was there before.
    LogCapture() : m_previous(qInstallMessageHandler(&LogCapture::handle)) { s_lines.clear(); }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    QStringList lines() const { return s_lines; }

private:
    // Keeps only messages in the library's category and does not pass any message on to the
    // previous handler, so other output is swallowed while a capture is alive.
    static void handle(QtMsgType, const QMessageLogContext &context, const QString &text)
    {
        if (QByteArray(context.category) == "tessiva.lorquin")
            s_lines.append(text);
    }
    static QStringList s_lines;
    QtMessageHandler m_previous;
};
QStringList LogCapture::s_lines;

// An origin on which nothing listens.
QString closedOrigin()
{
    // Binding to port 0 makes the system pick a free port; closing it straight away leaves that
    // port with no listener, so connections to it are refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

} // namespace

// The session heartbeat and network status libraries against the heartbeat
// service of the devserver, in-process on loopback.
class TstStandIns : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void loginElsewhereIsReported_data();
    void loginElsewhereIsReported();
    void heartbeatRunsOnItsTimer();
    void aNewSignInSendsTheEarlierOneAway();
    void aRestartedServiceIsRejoined();
    void anUnreachableServiceIsTriedAgain();
    void controlFromTheCommandLine();
    void recordsStayBounded();

    void networkStatus_data();
    void networkStatus();

private:
    devserver::HeartbeatService *service() const { return m_server.heartbeat(); }
    QString heartbeat(const char *path) const
    {
        return m_server.origin(QStringLiteral("HEARTBEAT")) + QLatin1String(path);
    }
    // The account is percent-encoded so it forms a single path segment, e.g. "+86 138/0000%0000"
    // becomes "%2B86%20138%2F0000%250000".
    QString controlUrl(const QString &mobile) const
    {
        return m_server.origin(QStringLiteral("HEARTBEAT"))
                + QLatin1String(devserver::HeartbeatService::kControlPrefix)
                + QString::fromLatin1(QUrl::toPercentEncoding(mobile))
                + QLatin1String(devserver::HeartbeatService::kControlSuffix);
    }
    // Registers through the library and waits for the service's answer.
    bool registerAndWait(const QString &mobile);
    // One beat through the library, waiting for its answer.
    bool beatAndWait();
    Answer runCommandLine(const QStringList &arguments, QByteArray *output);

    testkit::TestConfig m_config;
    devserver::DevServer m_server;
    // A singleton taken once when the object is built, so every test shares it; this is why init()
    // resets it.
    Lorquin *m_lorquin = Lorquin::getInstance();
};

void TstStandIns::initTestCase()
{
    QString error;
    QVERIFY2(m_server.start(devserver::DevServer::Ports::Ephemeral, &error), qPrintable(error));
    m_server.applyToEnvironment();
}

// Runs before every test function and every data row, so no registration, forced-offline flag or
// FORCE_OFFLINE override carries over. The HEARTBEAT override is not cleared here, so tests that
// redirect it must set it back themselves.
void TstStandIns::init()
{
    m_lorquin->reset();
    service()->forgetSessions();
    Ordwyn::getInstance()->setForcedOffline(false);
    m_config.clearOverride(QStringLiteral("FORCE_OFFLINE"));
}

// Comparing against a snapshot of the answer count means any answer ends the wait, whether success
// or error; the function returns false only if none arrives within 5 s.
bool TstStandIns::registerAndWait(const QString &mobile)
{
    const int before = m_lorquin->answersReceived();
    m_lorquin->send_logion_data_HeartbeatWebClient(mobile);
    return QTest::qWaitFor([&] { return m_lorquin->answersReceived() > before; }, 5000);
}

bool TstStandIns::beatAndWait()
{
    const int before = m_lorquin->answersReceived();
    m_lorquin->heartbeatNow();
    return QTest::qWaitFor([&] { return m_lorquin->answersReceived() > before; }, 5000);
}

void TstStandIns::loginElsewhereIsReported_data()
{
    // controlStatus 200 goes with one session found and a notice after the next beat; 404 goes
    // with zero sessions and no notice.
    QTest::addColumn<QString>("registered"); // empty: nothing registered
    QTest::addColumn<QString>("told");
    QTest::addColumn<int>("controlStatus");
    QTest::addColumn<QString>("notice");

    QTest::newRow("the signed-in account") << kMobile << kMobile << 200 << kLogoutNotice;
    QTest::newRow("another account") << kMobile << kOtherMobile << 404 << QString();
    const QString awkward = QStringLiteral("+86 138/0000%0000");
    QTest::newRow("an account to percent-encode") << awkward << awkward << 200 << kLogoutNotice;
    QTest::newRow("nothing registered") << QString() << kMobile << 404 << QString();
}

// Trace for the first row: register and beat, so there is a live session and no notice; the
// control call answers 200 with sessions 1; the next beat brings back the logout notice. The
// remaining checks confirm the notice is returned on every read, that no further beat requests are
// made, and that the account appears in the log only in masked form.
void TstStandIns::loginElsewhereIsReported()
{
    QFETCH(QString, registered);
    QFETCH(QString, told);
    QFETCH(int, controlStatus);
    QFETCH(QString, notice);

    LogCapture log;
    if (!registered.isEmpty()) {
        QVERIFY(registerAndWait(registered));
        QCOMPARE(service()->liveSessions(registered), 1);
        QVERIFY(beatAndWait());
    }
    QCOMPARE(m_lorquin->GetLogoutData_HeartbeatWebClient(), QString());

    const Answer control = post(controlUrl(told));
    QCOMPARE(control.status, controlStatus);
    QCOMPARE(control.json.value("sessions").toInt(), controlStatus == 200 ? 1 : 0);

    if (!registered.isEmpty())
        QVERIFY(beatAndWait());
    else
        m_lorquin->heartbeatNow(); // nothing to beat for
    QCOMPARE(m_lorquin->GetLogoutData_HeartbeatWebClient(), notice);
    // Reported on every call, and the heart stops once told.
    QCOMPARE(m_lorquin->GetLogoutData_HeartbeatWebClient(), notice);
    // Counts the beat requests the heartbeat server has recorded before and after one more
    // heartbeatNow(); equal counts show that a library holding a notice sends no beat.
    if (!notice.isEmpty()) {
        const devserver::HttpServer *http = m_server.http(QStringLiteral("HEARTBEAT"));
        const QString beatPath = QLatin1String(devserver::HeartbeatService::kBeatPath);
        const int beats = http->requestsTo(beatPath).size();
        m_lorquin->heartbeatNow();
        QCOMPARE(http->requestsTo(beatPath).size(), beats);
    }

    // The account never shows in clear in the library's log.
    if (!registered.isEmpty()) {
        for (const QString &line : log.lines())
            QVERIFY2(!line.contains(registered), qPrintable(line));
        // At least one captured line must contain the masked form, which proves the library did
        // log about the account.
        QVERIFY(!log.lines().filter(tessiva::maskCredential(registered)).isEmpty());
    }
}

void TstStandIns::heartbeatRunsOnItsTimer()
{
    // The one test that waits for the beat: the timer itself is what it checks.
    QVERIFY(registerAndWait(kMobile));
    QCOMPARE(service()->sessions().size(), 1);
    // Allows up to three heartbeat intervals for the timer to fire at least once for the only
    // session.
    QTRY_VERIFY_WITH_TIMEOUT(service()->sessions().value(0).beats >= 1,
                             Lorquin::kHeartbeatIntervalMs * 3);
}

// A second registration for the same account, posted directly, makes the library's next beat
// receive the notice. When the library signs in again, its notice is cleared and the other
// session's next beat is answered with logout_data.
void TstStandIns::aNewSignInSendsTheEarlierOneAway()
{
    QVERIFY(registerAndWait(kMobile));

    // Another computer signs in with the same account.
    const Answer other
            = post(heartbeat(devserver::HeartbeatService::kRegisterPath), {{"mobile", kMobile}});
    QCOMPARE(other.status, 200);
    const QString otherSession = other.json.value("session").toString();
    QVERIFY(!otherSession.isEmpty());

    QVERIFY(beatAndWait());
    QCOMPARE(m_lorquin->GetLogoutData_HeartbeatWebClient(), kLogoutNotice);

    // Signing in here again clears the notice and sends the other one away.
    QVERIFY(registerAndWait(kMobile));
    QCOMPARE(m_lorquin->GetLogoutData_HeartbeatWebClient(), QString());
    const Answer beat
            = post(heartbeat(devserver::HeartbeatService::kBeatPath), {{"session", otherSession}});
    QCOMPARE(beat.json.value("status").toString(), QStringLiteral("logout_data"));
    QCOMPARE(beat.json.value("data").toString(),
             QStringLiteral("another client login,please logout."));
}

void TstStandIns::aRestartedServiceIsRejoined()
{
    QVERIFY(registerAndWait(kMobile));
    // Forgetting the sessions makes the service behave as if it restarted: the library's session
    // id is now unknown to it.
    service()->forgetSessions();
    // Meanwhile another computer signs in: the rejoin must not send it away.
    service()->registerSession(kMobile);

    QVERIFY(beatAndWait()); // "unknown session": registers again
    // Polled, because the new registration is sent only after the beat's answer arrives. Two live
    // sessions show the rejoin added itself and did not send the other session away.
    QTRY_COMPARE(service()->liveSessions(kMobile), 2);
    QCOMPARE(m_lorquin->GetLogoutData_HeartbeatWebClient(), QString());

    QCOMPARE(post(controlUrl(kMobile)).json.value("sessions").toInt(), 2);
    QVERIFY(beatAndWait());
    QCOMPARE(m_lorquin->GetLogoutData_HeartbeatWebClient(), kLogoutNotice);
}

void TstStandIns::anUnreachableServiceIsTriedAgain()
{
    // While the heartbeat address points at a closed port, registration fails and exactly one
    // warning is logged, without the account in clear. After the address is restored,
    // heartbeatNow() retries the registration, so the control call finds a session and the next
    // beat brings the notice.
    LogCapture log;
    m_config.setOverride(QStringLiteral("HEARTBEAT"), closedOrigin());
    m_lorquin->send_logion_data_HeartbeatWebClient(kMobile);
    QTRY_COMPARE(log.lines().size(), 1); // one warning for the failed registration
    QCOMPARE(m_lorquin->GetLogoutData_HeartbeatWebClient(), QString());
    QVERIFY(!log.lines().constFirst().contains(kMobile));

    m_config.setOverride(QStringLiteral("HEARTBEAT"), m_server.origin(QStringLiteral("HEARTBEAT")));
    m_lorquin->heartbeatNow();
    QTRY_COMPARE(service()->liveSessions(kMobile), 1);
    QVERIFY(post(controlUrl(kMobile)).status == 200);
    QVERIFY(beatAndWait());
    QCOMPARE(m_lorquin->GetLogoutData_HeartbeatWebClient(), kLogoutNotice);
}

// Runs tessiva-devserver from the test binary's folder with stdout and stderr merged, overwriting
// *output. qWaitFor keeps this process's service answering while it waits; after 30 s the child is
// killed. json is left empty.
Answer TstStandIns::runCommandLine(const QStringList &arguments, QByteArray *output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tessiva-devserver"),
                  arguments);
    // The service runs in this process: keep its event loop going meanwhile.
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 30000)) {
        process.kill();
        process.waitForFinished();
    }
    *output = process.readAll();
    Answer a;
    a.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return a;
}

// The command exits 1 with "no signed-in session" when nothing is registered, 0 with the session
// count after a registration, and 1 with "did not answer" when the heartbeat address has no
// listener. The override is put back at the end for the tests that follow.
void TstStandIns::controlFromTheCommandLine()
{
    const QStringList tell {QStringLiteral("--signed-in-elsewhere"), kMobile};
    QByteArray output;

    // Nobody signed in: nothing to tell.
    QCOMPARE(runCommandLine(tell, &output).status, 1);
    QVERIFY2(output.contains("no signed-in session of 13800000000"), output.constData());

    QVERIFY(registerAndWait(kMobile));
    QCOMPARE(runCommandLine(tell, &output).status, 0);
    QVERIFY2(output.contains("1 session(s) of 13800000000"), output.constData());
    QVERIFY(beatAndWait());
    QCOMPARE(m_lorquin->GetLogoutData_HeartbeatWebClient(), kLogoutNotice);

    // No devserver at the heartbeat address.
    m_config.setOverride(QStringLiteral("HEARTBEAT"), closedOrigin());
    QCOMPARE(runCommandLine(tell, &output).status, 1);
    QVERIFY2(output.contains("did not answer"), output.constData());
    m_config.setOverride(QStringLiteral("HEARTBEAT"), m_server.origin(QStringLiteral("HEARTBEAT")));
}

// Fills the service up to kMaxSessions, makes first the most recently heard from, then registers
// one session more. The size stays at the limit, first survives and second is dropped, because
// second is the least recently heard of the older sessions.
void TstStandIns::recordsStayBounded()
{
    using devserver::HeartbeatService;
    const auto mobile
            = [](int i) { return QStringLiteral("1500%1").arg(i, 7, 10, QLatin1Char('0')); };
    const QString first = service()->registerSession(mobile(0));
    const QString second = service()->registerSession(mobile(1));
    for (int i = 2; i < HeartbeatService::kMaxSessions; ++i)
        service()->registerSession(mobile(i));
    QCOMPARE(service()->sessions().size(), HeartbeatService::kMaxSessions);

    QTest::qWait(5); // so that the first is heard from later than the others
    QCOMPARE(post(heartbeat(HeartbeatService::kBeatPath), {{"session", first}}).status, 200);
    service()->registerSession(mobile(HeartbeatService::kMaxSessions));

    const QList<HeartbeatService::Session> sessions = service()->sessions();
    QCOMPARE(sessions.size(), HeartbeatService::kMaxSessions);
    const auto has = [&](const QString &id) {
        return std::any_of(sessions.cbegin(), sessions.cend(),
                           [&](const HeartbeatService::Session &s) { return s.id == id; });
    };
    QVERIFY(has(first));
    QVERIFY(!has(second));

    // An evening of beats leaves the request log bounded too (sent pipelined on
    // one connection).
    devserver::HttpServer *http = m_server.http(QStringLiteral("HEARTBEAT"));
    const QByteArray body = QJsonDocument(QJsonObject {{"session", first}}).toJson();
    // A hand-built HTTP/1.1 request, so that many copies can be written back to back on one
    // connection.
    const QByteArray beat = QByteArray("POST ") + HeartbeatService::kBeatPath
            + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
              "Content-Length: "
            + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    // Sends 50 requests more than the record limit, so the oldest records have to be discarded.
    const int total = devserver::HttpServer::kMaxRecordedRequests + 50;
    int received = 0;
    // The lambda captures the local counter by reference, which is why the connection is removed
    // at the end before the counter goes out of scope.
    connect(http, &devserver::HttpServer::requestReceived, this, [&received] { ++received; });
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, http->port());
    QVERIFY(socket.waitForConnected(5000));
    socket.write(beat.repeated(total));
    QTRY_COMPARE_WITH_TIMEOUT(received, total, 30000);
    QCOMPARE(http->requests().size(), devserver::HttpServer::kMaxRecordedRequests);
    // The newest record is kept, so the most recent request's body is still readable at the end of
    // the list.
    QCOMPARE(http->requests().constLast().body, body);
    http->disconnect(this);
}

void TstStandIns::networkStatus_data()
{
    QTest::addColumn<bool>("forced");
    // The rows show "1" and "True" forcing offline, while "0" and "off" leave the status online.
    QTest::addColumn<QString>("environment"); // TESSIVA_FORCE_OFFLINE; null: unset
    QTest::addColumn<bool>("online");

    QTest::newRow("by default") << false << QString() << true;
    QTest::newRow("forced by the test control") << true << QString() << false;
    QTest::newRow("environment 1") << false << QStringLiteral("1") << false;
    QTest::newRow("environment true") << false << QStringLiteral("True") << false;
    QTest::newRow("environment 0") << false << QStringLiteral("0") << true;
    QTest::newRow("environment off") << false << QStringLiteral("off") << true;
}

void TstStandIns::networkStatus()
{
    QFETCH(bool, forced);
    QFETCH(QString, environment);
    QFETCH(bool, online);

    Ordwyn *status = Ordwyn::getInstance();
    QCOMPARE(status, Ordwyn::getInstance());
    // A null string means the override is left unset, which is different from setting an empty
    // value.
    if (!environment.isNull())
        m_config.setOverride(QStringLiteral("FORCE_OFFLINE"), environment);
    status->setForcedOffline(forced);
    QCOMPARE(status->QSystemIsOnLine(), online);

    // Resetting both switches and expecting online shows that turning them off restores the
    // status, so no row leaves it offline.
    status->setForcedOffline(false);
    m_config.clearOverride(QStringLiteral("FORCE_OFFLINE"));
    QVERIFY(status->QSystemIsOnLine());
}

QTEST_GUILESS_MAIN(TstStandIns)
#include "tst_standins.moc"
