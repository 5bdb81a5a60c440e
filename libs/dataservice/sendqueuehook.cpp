/*
 * Holds one process-wide observer behind a mutex; both setting and reporting take the lock, so a
 * report never runs while the observer is being replaced.
 */
#include "sendqueuehook.h"

#include <QMutex>
#include <QMutexLocker>

namespace brennick {

namespace {

QMutex s_observerMutex;
SendQueueObserver s_observer;

} // namespace

void setSendQueueObserver(SendQueueObserver observer)
{
    QMutexLocker lock(&s_observerMutex);
    s_observer = std::move(observer);
}

void reportSendQueue(SendQueueEvent event, const QString &entry)
{
    QMutexLocker lock(&s_observerMutex);
    if (s_observer)
        s_observer(event, entry);
}

} // namespace brennick
