#pragma once

#include <QString>

// The companion executables that the program starts next to itself and stops
// by name. Each name is the executable's file name in the companion folder
// (Settings::companionDir()) and the process name that finds or ends it.
namespace tessiva::companion {

// The popularity companion, started with the bound room and the quota.
inline const QString PipwickExecutable = QStringLiteral("Pipwick");

// Where a companion's file is looked for, read afresh at every call.
QString executablePath(const QString &name);

} // namespace tessiva::companion
