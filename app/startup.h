#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace tessiva::startup {

// Under the root user the web engine's sandbox cannot run: switch it off
// before the first web view exists, as QTWEBENGINE_DISABLE_SANDBOX=1 does.
// Returns true when it did (the caller logs why); under any other user it
// changes nothing and returns false.
bool switchOffSandboxUnderRoot();

// The warn line that says why the sandbox is off.
QString sandboxOffWarning();

// Turns SIGTERM, SIGINT and SIGHUP (kill, Ctrl-C, a closed terminal) into a
// call of `onSignal` on the event loop, so that they end the program the way
// its own exit does. Only the first signal is taken so: any later one ends
// the program at once (a stuck exit, or a stuck event loop, can always be
// cut short), and once this object is gone, after the event loop, every
// signal does, with the signal's default action.
class ExitSignals : public QObject
{
    Q_OBJECT
public:
    explicit ExitSignals(std::function<void()> onSignal, QObject *parent = nullptr);
    ~ExitSignals() override;

    // Whether the handlers are in place.
    bool isActive() const { return m_notifier != nullptr; }

private:
    void onReadable();

    std::function<void()> m_onSignal;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace tessiva::startup
