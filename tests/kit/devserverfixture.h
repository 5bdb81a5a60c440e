#pragma once

#include "devserver.h"
#include "devserverkit.h"
#include "guikit.h"
#include "testkit.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace testkit {

// The fixture of widget tests that run against every stand-in: a temporary
// home (whatever the web engine keeps lands there, never in the user's home),
// a test configuration, and the devserver on ephemeral loopback ports with
// the remote address settings pointing at it. start() in initTestCase;
// server.reset() stops the stand-ins early.
struct DevServerFixture
{
    QTemporaryDir home;
    std::unique_ptr<TestConfig> config;
    std::unique_ptr<devserver::DevServer> server;

    bool start(QString *error)
    {
        if (!home.isValid() || !useTemporaryHome(home.path())) {
            *error = QStringLiteral("no temporary home");
            return false;
        }
        config = std::make_unique<TestConfig>();
        if (!config->isValid()) {
            *error = QStringLiteral("no temporary configuration folder");
            return false;
        }
        server = std::make_unique<devserver::DevServer>();
        return startDevServer(*server, *config, error);
    }
};

} // namespace testkit
