#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QProcess;
class QTimer;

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

// ---------------------------------------------------------------- ping

// One echo request waits this long for its reply (ping -W).
constexpr int kPingReplyWaitSeconds = 1;
// A ping still running after this long (a name that does not resolve) is
// ended; what it wrote so far is its output.
constexpr int kPingRunLimitMs = 3000;
// The delay reported for an echo request that got no reply.
constexpr int kPingNoReplyMs = 9999;
// parsePingDelay's answer for output that tells no delay.
constexpr int kPingNothingToReport = -1;

// Arguments of the ping command for one numeric echo request to host:
// "-n -c 1 -W 1 <host>".
QStringList pingArguments(const QString &host);

// The delay that the output of one ping tells, in milliseconds:
// - kPingNoReplyMs when it says the request timed out ("请求超时"), or, from
//   Linux ping, that nothing came back ("100% packet loss", " 0 received");
// - the number after "时间=" or "time=" up to "ms" (decimals rounded; 0 when
//   it is no number);
// - kPingNothingToReport otherwise: no output, another language, or a reply
//   under one millisecond written "时间<1ms".
int parsePingDelay(const QString &output);

// Runs one ping at a time without blocking: start() returns at once and
// finished() follows when the command has ended. Tests derive a fake that
// answers with prepared output.
class Pinger : public QObject
{
    Q_OBJECT
public:
    explicit Pinger(QObject *parent = nullptr);
    ~Pinger() override;

    // Starts one echo request to host and returns true; finished() follows,
    // with empty output when the ping command could not start. Returns false,
    // and starts nothing, while the previous request still runs.
    virtual bool start(const QString &host);
    virtual bool isRunning() const;

signals:
    // The command's standard output, decoded as local 8-bit text (the
    // command runs in the C locale, so Linux output is plain ASCII).
    void finished(const QString &output);

private:
    void onFinished();

    QProcess *m_process = nullptr;
    QTimer *m_limit = nullptr;
};

} // namespace process
} // namespace tessiva
