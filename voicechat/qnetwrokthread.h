#pragma once

#include <QObject>
#include <QString>

class QTimer;

namespace tessiva::process {
class Pinger;
}

// The network-delay indicator of the voice chat page: while it is on, one
// ping of the configured host (Settings::pingHost) every kMeasureIntervalMs,
// reported in milliseconds (9999 when no reply came). The ping runs as a
// child process and never holds the GUI thread; a tick that finds the last
// ping still running starts none.
class QNetWrokThread : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMeasureIntervalMs = 3000;

    explicit QNetWrokThread(QObject *parent = nullptr);
    ~QNetWrokThread() override;

    void setPingEnabled(bool enabled);
    bool isPingEnabled() const { return m_enabled; }

    // Replaces the ping runner (taken over); tests give a fake.
    void setPinger(tessiva::process::Pinger *pinger);
    QTimer *measurementTimer() const { return m_timer; }

signals:
    void sigNetWorkTimes(const int &ms);

public slots:
    // One measurement; nothing while the measurement is off.
    void SlotTimerEvent();

private:
    void onPingFinished(const QString &output);

    bool m_enabled = false;
    QTimer *m_timer;
    tessiva::process::Pinger *m_pinger = nullptr;
};
