#pragma once

#include "devserver.h"
#include "relayserver.h"
#include "replybounds.h"
#include "testkit.h"

#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QTest>

// For tests that link the devserver library.
namespace testkit {

// The transfer time-out of tests that hold a request back until it times out
// while other requests are answered: long enough for those on a busy machine.
constexpr int kHeldBackMs = 2000;

// A request client's requests not yet handled (a handled reply is deleted).
inline int pendingReplies(const QObject &client)
{
    return client.findChildren<QNetworkReply *>().size();
}

// Starts every stand-in on ephemeral loopback ports and points the remote
// address settings at them for as long as config lives.
inline bool startDevServer(devserver::DevServer &server, TestConfig &config, QString *error)
{
    if (!server.start(devserver::DevServer::Ports::Ephemeral, error))
        return false;
    for (const QString &name : devserver::DevServer::httpSettingNames())
        config.setOverride(name, server.origin(name));
    config.setOverride(QStringLiteral("RELAY_HOST"), server.relay()->host());
    config.setOverride(QStringLiteral("RELAY_PORT"), QString::number(server.relay()->port()));
    return true;
}

// Rows for a test of a download whose answer never ends: "trickleMs" (0 for
// a body at full speed, else one byte every so many milliseconds), "bound"
// (how the warn line ends) and "timeoutMs" (the transfer time-out to set:
// long with the endless body, so that its size ends it; with the trickle
// far longer than its interval, so that only the overall deadline ends it).
// The transfer time-out ends the trickle instead when no byte comes for that
// long, as when this process gets no processor for a while on a busy
// machine: the time-out is kept well above such a pause.
inline void addUnboundedRows(tessiva::ReplyKind kind, int trickleMs = 20)
{
    constexpr int kTimeoutMs = 1000;
    QTest::addColumn<int>("trickleMs");
    QTest::addColumn<QString>("bound");
    QTest::addColumn<QString>("timeoutMs");
    QTest::newRow("endless body")
            << 0 << QStringLiteral("body over %1 bytes").arg(tessiva::replyMaxBytes(kind))
            << QStringLiteral("30000");
    QTest::newRow("trickle") << trickleMs
                             << QStringLiteral("no end after %1 ms")
                                        .arg(kTimeoutMs * tessiva::replyDeadlineTimeouts(kind))
                             << QString::number(kTimeoutMs);
}

// The answer of such a row.
inline devserver::HttpResponse unboundedAnswer(int trickleMs,
                                               const QByteArray &contentType = "application/json")
{
    return trickleMs > 0 ? devserver::HttpResponse::trickle(trickleMs, contentType)
                         : devserver::HttpResponse::endlessBody(contentType);
}

} // namespace testkit
