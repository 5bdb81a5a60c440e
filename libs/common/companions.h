#pragma once

#include <QString>

// The companion executables that the program starts next to itself and stops
// by name. Each name is the executable's file name in the companion folder
// (Settings::companionDir()) and the process name that finds or ends it. The
// names are settings (COMPANION_PIPWICK, COMPANION_PLUGIN), read afresh at
// every call, so that a test can give its doubles names of their own.
namespace tessiva::companion {

// The popularity companion, started with the bound room and the quota
// ("Pipwick" unless set).
QString pipwickExecutable();

// The CPU optimisation plug-in of the tools page ("plugin_kv" unless set).
QString pluginExecutable();

// Where a companion's file is looked for, read afresh at every call.
QString executablePath(const QString &name);

} // namespace tessiva::companion
