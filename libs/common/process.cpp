/*
 * Starts, finds, watches and stops local processes through QProcess and /proc, and runs single
 * pings to time a host. findByName walks the numeric /proc entries owned by the current user and
 * keeps running ones whose executable name matches; stopByName sends them SIGTERM, polls with
 * isRunning, then SIGKILLs survivors. Pinger owns at most one ping process at a time and a
 * single-shot timer that kills it after kPingRunLimitMs; both endings go through onFinished, which
 * emits the output.
 */
#include "process.h"

#include "textcodec.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace tessiva::process {

namespace {

constexpr int kPollMs = 10;

QString procPath(qint64 pid, const char *entry)
{
    return QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(entry));
}

bool ownedByUs(qint64 pid)
{
    struct stat st;
    const QByteArray dir = QFile::encodeName(QStringLiteral("/proc/%1").arg(pid));
    // The owner of /proc/<pid> is compared with the caller's real user id.
    return ::stat(dir.constData(), &st) == 0 && st.st_uid == ::getuid();
}

// Process state letter from /proc/<pid>/stat; 0 when it cannot be read.
char stateOf(qint64 pid)
{
    QFile f(procPath(pid, "stat"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = f.readAll();
    // "pid (comm) S ..."; comm may hold blanks and parentheses.
    const int close = line.lastIndexOf(')');
    // The state letter sits two bytes past the last ')', after one blank: "42 (a) b) S 1" gives
    // 'S'.
    if (close < 0 || close + 2 >= line.size())
        return 0;
    return line.at(close + 2);
}

// Polls every kPollMs until none of the pids runs or ms has passed; with ms 0 it still checks
// once.
bool waitGone(const QList<qint64> &pids, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (true) {
        bool any = false;
        for (qint64 pid : pids)
            any = any || isRunning(pid);
        if (!any)
            return true;
        if (timer.elapsed() >= ms)
            return false;
        QThread::msleep(kPollMs);
    }
}

} // namespace

QProcess *startOwned(const QString &program, const QStringList &arguments, QObject *owner)
{
    // Only an existing file path is started; no PATH search happens here.
    if (!QFileInfo(program).isFile())
        return nullptr;
    auto *p = new QProcess(owner);
    p->setStandardInputFile(QProcess::nullDevice());
    p->setStandardOutputFile(QProcess::nullDevice());
    p->setStandardErrorFile(QProcess::nullDevice());
    // Owned by owner, but deleted after it finishes or fails to start, so the returned pointer
    // must not be used past those signals.
    QObject::connect(p, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), p,
                     &QObject::deleteLater);
    QObject::connect(p, &QProcess::errorOccurred, p, [p](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            p->deleteLater();
    });
    p->start(program, arguments, QIODevice::ReadWrite);
    return p;
}

qint64 startDetached(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    qint64 pid = 0;
    // 0 means the start failed.
    return p.startDetached(&pid) ? pid : 0;
}

QString executableName(qint64 pid)
{
    QString target = QFile::symLinkTarget(procPath(pid, "exe"));
    if (!target.isEmpty()) {
        // A replaced or removed file still names the program that runs.
        const QString deleted = QStringLiteral(" (deleted)");
        // Chopped only when the suffixed path does not exist, so a real file whose name ends that
        // way keeps its name.
        if (target.endsWith(deleted) && !QFile::exists(target))
            target.chop(deleted.size());
        return QFileInfo(target).fileName();
    }
    QFile f(procPath(pid, "cmdline"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray all = f.readAll();
    // Without a NUL, indexOf gives -1 and left(-1) keeps all bytes.
    const QByteArray first = all.left(all.indexOf('\0'));
    return QFileInfo(QFile::decodeName(first)).fileName();
}

bool isRunning(qint64 pid)
{
    if (pid <= 0)
        return false;
    // Signal 0 only probes; EPERM still means the process exists, only ESRCH means it is gone.
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return false;
    const char state = stateOf(pid);
    // Zombie and dead states, and an unreadable stat, count as not running.
    return state != 0 && state != 'Z' && state != 'X';
}

QList<qint64> findByName(const QString &name)
{
    QList<qint64> out;
    if (name.isEmpty())
        return out;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool ok = false;
        // Entries that are not numbers are no processes and are skipped.
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok || pid <= 0 || !ownedByUs(pid) || !isRunning(pid))
            continue;
        if (executableName(pid) == name)
            out.append(pid);
    }
    std::sort(out.begin(), out.end());
    return out;
}

int stopByName(const QString &name, int graceMs)
{
    QList<qint64> pids = findByName(name);
    // The caller never signals itself; the count returned is of processes signalled, not of those
    // that stopped.
    pids.removeAll(qint64(::getpid()));
    if (pids.isEmpty())
        return 0;
    for (qint64 pid : qAsConst(pids))
        ::kill(pid_t(pid), SIGTERM);
    if (!waitGone(pids, graceMs)) {
        for (qint64 pid : qAsConst(pids)) {
            if (isRunning(pid))
                ::kill(pid_t(pid), SIGKILL);
        }
        // The result of the second wait is ignored, so the whole call can take about twice
        // graceMs.
        waitGone(pids, graceMs);
    }
    return pids.size();
}

// ---------------------------------------------------------------- ping

QStringList pingArguments(const QString &host)
{
    return {QStringLiteral("-n"),
            QStringLiteral("-c"),
            QStringLiteral("1"),
            QStringLiteral("-W"),
            QString::number(kPingReplyWaitSeconds),
            host};
}

int parsePingDelay(const QString &output)
{
    // Localized marks are tried before the C-locale ones.
    if (output.contains(QStringLiteral("请求超时")))
        return kPingNoReplyMs;
    for (const QString &mark : {QStringLiteral("时间="), QStringLiteral("time=")}) {
        const int at = output.indexOf(mark);
        if (at < 0)
            continue;
        // "time=12.3 ms" leaves "12.3 ", read as 12.3 and rounded to 12; text that reads as no
        // number gives 0.
        QString rest = output.mid(at + mark.size());
        const int unit = rest.indexOf(QLatin1String("ms"));
        if (unit >= 0)
            rest.truncate(unit);
        bool ok = false;
        const double ms = rest.trimmed().toDouble(&ok);
        if (!ok || qIsNaN(ms))
            return 0;
        // Bounded before it is rounded: no double outside int's range may
        // reach the conversion.
        return qRound(qBound(0.0, ms, double(kPingNoReplyMs)));
    }
    // Compiled once; \b keeps "10 received" from matching "0 received".
    static const QRegularExpression lost(
            QStringLiteral("(\\b0 received|\\b100(\\.0+)?% packet loss)"));
    if (lost.match(output).hasMatch())
        return kPingNoReplyMs;
    return kPingNothingToReport;
}

Pinger::Pinger(QObject *parent) : QObject(parent) { }

Pinger::~Pinger()
{
    // Disconnected first so onFinished does not run while the object is being destroyed.
    if (m_process) {
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(kStopGraceMs);
    }
}

bool Pinger::isRunning() const
{
    return m_process != nullptr;
}

bool Pinger::start(const QString &host)
{
    if (m_process)
        return false;
    m_process = new QProcess(this);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // C-locale messages for the marks parsePingDelay looks for.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    m_process->setProcessEnvironment(env);
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setStandardErrorFile(QProcess::nullDevice());
    connect(m_process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &Pinger::onFinished);
    // A failed start emits no finished(), so it is routed here and reports empty output.
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            onFinished();
    });
    // One timer is made on the first run and reused by every later one.
    if (!m_limit) {
        m_limit = new QTimer(this);
        m_limit->setSingleShot(true);
        m_limit->setInterval(kPingRunLimitMs);
        connect(m_limit, &QTimer::timeout, this, [this] {
            if (m_process)
                m_process->kill(); // finished() follows
        });
    }
    m_limit->start();
    m_process->start(QStringLiteral("ping"), pingArguments(host), QIODevice::ReadOnly);
    return true;
}

void Pinger::onFinished()
{
    // Only the first ending counts; a later call, such as after the timer's kill, returns here.
    if (!m_process)
        return;
    QProcess *done = m_process;
    // Cleared before the signal so a slot on finished can start the next ping at once.
    m_process = nullptr;
    m_limit->stop();
    const QString output = tessiva::fromLocal8Bit(done->readAllStandardOutput());
    done->disconnect(this);
    done->deleteLater();
    emit finished(output);
}

} // namespace tessiva::process
