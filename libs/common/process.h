#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QObject;
class QProcess;

namespace tessiva {

// Starting and stopping child programs on Linux. Programs are named by their
// executable file name (the last component of /proc/<pid>/exe, or of the first
// command-line argument when the link cannot be read); only processes of the
// current user count.
namespace process {

// Time a stopped process gets to end after SIGTERM before it is killed, and
// again after SIGKILL.
constexpr int kStopGraceMs = 3000;

// Starts the program with its arguments as a child owned by `owner`. Its
// standard input, output and error go to the null device, so a chatty child
// never blocks on a full pipe. The QProcess frees itself when the child ends
// (or fails to start). Returns the QProcess, or null when the file is missing.
QProcess *startOwned(const QString &program, const QStringList &arguments, QObject *owner);

// Starts the program detached from this process (it outlives us); its output
// goes to the null device. Returns the new pid, or 0 on failure.
qint64 startDetached(const QString &program, const QStringList &arguments);

// Executable file name of a running process; empty when it cannot be read.
QString executableName(qint64 pid);

// Pids of the current user's running processes (zombies excluded) whose
// executable file name is exactly `name` (case-sensitive), in ascending order.
QList<qint64> findByName(const QString &name);

// Ends every running process of the current user named exactly `name`, never
// this process itself: SIGTERM, then SIGKILL for those still running after
// graceMs, and waits until they are gone (at most graceMs more). Returns the
// number of processes that were asked to end.
int stopByName(const QString &name, int graceMs = kStopGraceMs);

// Whether a process with that pid runs (a zombie counts as ended).
bool isRunning(qint64 pid);

} // namespace process
} // namespace tessiva
