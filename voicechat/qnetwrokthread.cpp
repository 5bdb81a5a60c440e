/*
 * Measures network delay. Each timer tick runs one ping through the Pinger child process while
 * enabled and no ping is running. The Pinger's finished output is parsed and emitted as
 * milliseconds.
 */
#include "qnetwrokthread.h"

#include "process.h"
#include "settings.h"

#include <QTimer>

QNetWrokThread::QNetWrokThread(QObject *parent) : QObject(parent), m_timer(new QTimer(this))
{
    m_timer->setObjectName(QStringLiteral("measurementTimer"));
    connect(m_timer, &QTimer::timeout, this, &QNetWrokThread::SlotTimerEvent);
    m_timer->start(kMeasureIntervalMs);
    setPinger(new tessiva::process::Pinger());
}

QNetWrokThread::~QNetWrokThread() = default;

void QNetWrokThread::setPinger(tessiva::process::Pinger *pinger)
{
    // The old runner is deleted, so its finished signal no longer reaches onPingFinished. The new
    // one becomes a child of this object and is deleted with it.
    delete m_pinger;
    m_pinger = pinger;
    m_pinger->setParent(this);
    connect(m_pinger, &tessiva::process::Pinger::finished, this, &QNetWrokThread::onPingFinished);
}

void QNetWrokThread::setPingEnabled(bool enabled)
{
    m_enabled = enabled;
}

void QNetWrokThread::SlotTimerEvent()
{
    if (!m_enabled || m_pinger->isRunning())
        return;
    m_pinger->start(tessiva::Settings::pingHost());
}

void QNetWrokThread::onPingFinished(const QString &output)
{
    // A measurement switched off while its ping ran is not reported.
    if (!m_enabled)
        return;
    // Output that the parser marks as having nothing to report emits no signal.
    const int ms = tessiva::process::parsePingDelay(output);
    if (ms != tessiva::process::kPingNothingToReport)
        emit sigNetWorkTimes(ms);
}
