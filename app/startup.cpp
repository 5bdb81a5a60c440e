#include "startup.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tessiva::startup {

namespace {

constexpr int kExitSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Both ends of the socket pair that carries a caught signal to the event
// loop; the handler writes one byte, the notifier reads it. Never closed.
int g_signalFds[2] = {-1, -1};

// Set by the first caught signal: the exit has begun.
volatile sig_atomic_t g_exitBegun = 0;

void restoreDefaultHandling()
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signal : kExitSignals)
        ::sigaction(signal, &action, nullptr);
}

void onExitSignal(int signal)
{
    if (g_exitBegun) {
        // A second signal: the exit already runs (or the event loop that
        // would run it is stuck), so this one ends the program at once. The
        // signal is blocked inside its handler and is delivered, with its
        // default action, as soon as the handler returns.
        restoreDefaultHandling();
        ::raise(signal);
        return;
    }
    g_exitBegun = 1;
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalFds[0], &byte, 1);
    errno = saved;
}

} // namespace

bool switchOffSandboxUnderRoot()
{
    if (::geteuid() != 0)
        return false;
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return true;
}

QString sandboxOffWarning()
{
    return QStringLiteral("running as root: the web engine's sandbox cannot run under root "
                          "and is switched off (QTWEBENGINE_DISABLE_SANDBOX=1)");
}

ExitSignals::ExitSignals(std::function<void()> onSignal, QObject *parent)
    : QObject(parent), m_onSignal(std::move(onSignal))
{
    if (g_signalFds[0] < 0
        && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalFds) != 0)
        return;
    m_notifier = new QSocketNotifier(g_signalFds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ExitSignals::onReadable);

    struct sigaction action = {};
    action.sa_handler = onExitSignal;
    // Each exit signal waits while the handler of another runs: one that came
    // between the handler's check and its flag would count as a first signal
    // as well, and the one after it would not end the program at once.
    sigemptyset(&action.sa_mask);
    for (const int signal : kExitSignals)
        sigaddset(&action.sa_mask, signal);
    action.sa_flags = SA_RESTART;
    for (const int signal : kExitSignals)
        ::sigaction(signal, &action, nullptr);
}

ExitSignals::~ExitSignals()
{
    // Past the event loop nobody reads the socket any more: from here on
    // (the web engine's teardown, the last destructors) a signal ends the
    // program at once.
    if (m_notifier)
        restoreDefaultHandling();
}

void ExitSignals::onReadable()
{
    char bytes[16];
    bool caught = false;
    while (::read(g_signalFds[1], bytes, sizeof bytes) > 0)
        caught = true;
    if (caught && m_onSignal)
        m_onSignal();
}

} // namespace tessiva::startup
