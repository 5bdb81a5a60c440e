/*
 * Test helpers for the environment, files and processes. TestConfig overrides TESSIVA_ variables,
 * remembering each one's earlier state on first change, and restores them all when it is
 * destroyed. The free functions read files, check and stop processes, poll while the event loop
 * runs, and capture what a call writes to a file descriptor.
 */
#include "testkit.h"

#include "textcodec.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryFile>
#include <QTest>

#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace testkit {

QString uniqueProgramName(const QString &base)
{
    // Example: pid 4321 with a masked random of 0xa3f1 gives "Pipwick-4321-00a3f1", six
    // zero-padded hex digits.
    return QStringLiteral("%1-%2-%3")
            .arg(base)
            .arg(QCoreApplication::applicationPid())
            .arg(QRandomGenerator::global()->generate() & 0xffffff, 6, 16, QLatin1Char('0'));
}

bool installProgram(const QString &source, const QString &path)
{
    // An existing file at path is kept rather than overwritten, but its permissions are still set
    // to owner-only.
    if (!QFile::exists(path) && !QFile::copy(source, path))
        return false;
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TestConfig::TestConfig(bool withLogFolder)
{
    setOverride(QStringLiteral("CONFIG_DIR"), m_dir.path());
    setOverride(QStringLiteral("SETTINGS"), settingsFile());
    setOverride(QStringLiteral("COMPANION_PIPWICK"), uniqueProgramName(QStringLiteral("Pipwick")));
    setOverride(QStringLiteral("COMPANION_PLUGIN"), uniqueProgramName(QStringLiteral("plugin_kv")));
    if (withLogFolder)
        QDir().mkpath(logDir());
}

TestConfig::~TestConfig()
{
    for (auto it = m_wasSet.cbegin(); it != m_wasSet.cend(); ++it) {
        if (it.value())
            qputenv(it.key().constData(), m_saved.value(it.key()));
        else
            qunsetenv(it.key().constData());
    }
}

void TestConfig::remember(const QByteArray &variable)
{
    if (m_wasSet.contains(variable))
        return;
    // Only the first change of a variable is recorded, so later overrides keep the original for
    // restoring. m_wasSet is needed because qgetenv returns empty text both for unset and for
    // empty variables.
    m_wasSet.insert(variable, qEnvironmentVariableIsSet(variable.constData()));
    m_saved.insert(variable, qgetenv(variable.constData()));
}

void TestConfig::setOverride(const QString &name, const QString &value)
{
    const QByteArray variable = "TESSIVA_" + name.toLatin1();
    remember(variable);
    qputenv(variable.constData(), value.toUtf8());
}

void TestConfig::clearOverride(const QString &name)
{
    const QByteArray variable = "TESSIVA_" + name.toLatin1();
    remember(variable);
    qunsetenv(variable.constData());
}

void TestConfig::setIniValue(const QString &name, const QString &value)
{
    QSettings ini(settingsFile(), QSettings::IniFormat);
    ini.setValue(name, value);
    // sync() writes the file now, so a program started next reads the value.
    ini.sync();
}

QString TestConfig::path(const QString &relative) const
{
    return m_dir.filePath(relative);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

bool writeProgram(const QString &path, const QByteArray &script)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(script) == script.size()
            && file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool processRuns(qint64 pid)
{
    const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    // The last ')' is used because the command name inside the parentheses may contain one. The
    // state letter follows ") ". A missing file gives -1 and thus false.
    const int end = stat.lastIndexOf(')');
    return end > 0 && stat.mid(end + 2, 1) != "Z";
}

void stopProcess(QProcess &process, int timeoutMs)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(timeoutMs))
        process.kill();
    process.waitForFinished(timeoutMs);
}

QStringList waitForLines(const QString &path, int atLeast, int timeoutMs)
{
    QStringList lines;
    QDeadlineTimer deadline(timeoutMs);
    while (true) {
        lines = QString::fromUtf8(readFile(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (lines.size() >= atLeast || deadline.hasExpired())
            return lines;
        QTest::qWait(10);
    }
}

QStringList linesWith(const QString &path, const QString &text, qint64 from)
{
    const QStringList lines = tessiva::fromLocal8Bit(readFile(path).mid(int(from)))
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.filter(text);
}

bool pollUntil(const std::function<void()> &step, const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired()) {
        QTest::qWait(5);
        step();
    }
    return done();
}

QByteArray captureFdImpl(int fd, void (*call)(void *), void *context)
{
    QTemporaryFile file;
    if (!file.open())
        return QByteArray();
    // Buffered output is flushed before redirecting, so earlier text stays out of the file, and
    // again afterwards, so everything the call wrote reaches the file before fd is restored.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    const int saved = ::dup(fd);
    ::dup2(file.handle(), fd);
    call(context);
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    ::dup2(saved, fd);
    ::close(saved);
    return readFile(file.fileName());
}

} // namespace testkit
