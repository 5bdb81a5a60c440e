#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

class QProcess;

namespace testkit {

// A name of its own for a program that a test starts and that is found or
// stopped by name: base, a dash, this process's id and a random mark. Other
// suites, and the user's own programs, never run under it.
QString uniqueProgramName(const QString &base);

// Copies a program (a test double, the program itself) to path and makes it
// executable for its owner. Whether the copy is there.
bool installProgram(const QString &source, const QString &path);

// A temporary configuration location and settings file for one test, with
// setting overrides through the environment. Everything it changed is put
// back when it goes. The companion executables get names of their own
// (uniqueProgramName), so that nothing this test starts or stops by name
// meets the user's companions or another suite's.
class TestConfig
{
public:
    explicit TestConfig(bool withLogFolder = true);
    ~TestConfig();

    bool isValid() const { return m_dir.isValid(); }
    QString configDir() const { return m_dir.path(); }
    QString logDir() const { return m_dir.path() + QStringLiteral("/log"); }
    QString settingsFile() const { return m_dir.path() + QStringLiteral("/tessiva.ini"); }

    // TESSIVA_<name>=value for as long as this object lives.
    void setOverride(const QString &name, const QString &value);
    void clearOverride(const QString &name);
    // Writes <name>=<value> into the INI file.
    void setIniValue(const QString &name, const QString &value);

    // The path of a file under the configuration location.
    QString path(const QString &relative) const;

private:
    void remember(const QByteArray &variable);

    QTemporaryDir m_dir;
    QHash<QByteArray, QByteArray> m_saved; // variable -> earlier value
    QHash<QByteArray, bool> m_wasSet;
};

// Reads a whole file; empty when it cannot be read.
QByteArray readFile(const QString &path);

// Writes a script to path and makes it executable for its owner. Whether it
// is there.
bool writeProgram(const QString &path, const QByteArray &script);

// Whether process pid is still there (a zombie has ended).
bool processRuns(qint64 pid);

// Ends a child process the test started: SIGTERM, then SIGKILL when it is
// still there after timeoutMs, and waits for it.
void stopProcess(QProcess &process, int timeoutMs = 30000);

// The lines of a file once it holds at least atLeast of them, waiting up to
// timeoutMs while the event loop runs; fewer lines when they never came.
QStringList waitForLines(const QString &path, int atLeast, int timeoutMs = 10000);

// The lines of a file that contain `text`, from byte `from` on (the size the
// file had before the step a test looks at).
QStringList linesWith(const QString &path, const QString &text, qint64 from = 0);

// Calls step until done() holds or timeoutMs passed, letting the event loop
// run in between (replies arrive on loopback). Whether done() holds at the end.
bool pollUntil(const std::function<void()> &step, const std::function<bool()> &done,
               int timeoutMs = 10000);

// Runs fn with the standard output (fd 1) or standard error (fd 2) redirected
// to a file, and returns what it wrote.
template<typename Fn> QByteArray captureFd(int fd, Fn fn);
QByteArray captureFdImpl(int fd, void (*call)(void *), void *context);

template<typename Fn> QByteArray captureFd(int fd, Fn fn)
{
    return captureFdImpl(
            fd, [](void *c) { (*static_cast<Fn *>(c))(); }, &fn);
}

} // namespace testkit
