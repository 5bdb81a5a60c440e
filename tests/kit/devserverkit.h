#pragma once

#include "devserver.h"
#include "relayserver.h"
#include "testkit.h"

#include <QString>

// For tests that link the devserver library.
namespace testkit {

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

} // namespace testkit
