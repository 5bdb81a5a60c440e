/*
 * Turns a stored start time of day into a running elapsed time. The constructor starts the
 * one-second timer. Each timeout formats elapsedText against the current local time and emits it
 * while a start time is held. clearStartTime makes room for the next setStartTime.
 */
#include "qchattimethread.h"

#include <QTime>
#include <QTimer>

namespace {
constexpr int kSecondsPerDay = 24 * 60 * 60;
const QString kTimeFormat = QStringLiteral("hh:mm:ss");
} // namespace

QChatTimeThread::QChatTimeThread(QObject *parent) : QObject(parent), m_timer(new QTimer(this))
{
    m_timer->setObjectName(QStringLiteral("seatClockTimer"));
    connect(m_timer, &QTimer::timeout, this, &QChatTimeThread::SlotTimerEvent);
    m_timer->start(kTickMs);
}

QChatTimeThread::~QChatTimeThread() = default;

void QChatTimeThread::setStartTime(const QString &time)
{
    if (m_startTime.isEmpty())
        m_startTime = time;
}

void QChatTimeThread::clearStartTime()
{
    m_startTime.clear();
}

QString QChatTimeThread::elapsedText(const QString &start, const QTime &now)
{
    const QTime from = QTime::fromString(start, kTimeFormat);
    if (!from.isValid() || !now.isValid())
        return QString();
    // secsTo is negative when the start lies later in the day than now, and adding a day counts it
    // from the day before. For example, start 23:59:50 and now 00:00:10 give -86380 + 86400 = 20,
    // shown as 00:00:20.
    int seconds = from.secsTo(now);
    if (seconds < 0)
        seconds += kSecondsPerDay;
    return QTime(0, 0).addSecs(seconds).toString(kTimeFormat);
}

void QChatTimeThread::SlotTimerEvent()
{
    if (m_startTime.isEmpty())
        return;
    const QString text = elapsedText(m_startTime, QTime::currentTime());
    if (!text.isEmpty())
        emit sigShowChatTime(text);
}
