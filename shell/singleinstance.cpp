/*
 * Looks up this process's executable name and counts the processes running under that name.
 */
#include "singleinstance.h"

#include "process.h"

#include <QCoreApplication>

namespace tessiva {

bool anotherInstanceRuns()
{
    const QString name = process::executableName(QCoreApplication::applicationPid());
    if (name.isEmpty())
        return false;
    // The list includes this process, so a count of two or more means another copy.
    return process::findByName(name).size() >= 2;
}

} // namespace tessiva
