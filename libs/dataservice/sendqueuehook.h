#pragma once

#include <QString>

#include <functional>

namespace brennick {

// An observer of the room socket's send queue, for tests and benchmarks: it
// exists only in the static copy of the library (brennick_internal); the
// shared library is built without it.
//
// It is told of each entry as it enters the queue and of each entry that the
// queue's bound drops, in that order (an entry that makes the queue overflow
// is reported before the oldest one it pushes out). It is called on the
// thread that queues the entry, with the queue locked: it must not queue,
// clear or count entries itself.
enum class SendQueueEvent { Queued, Dropped };
using SendQueueObserver = std::function<void(SendQueueEvent event, const QString &entry)>;

// Replaces the observer; an empty one stops the reports.
void setSendQueueObserver(SendQueueObserver observer);
// Hands one event to the observer, if any.
void reportSendQueue(SendQueueEvent event, const QString &entry);

} // namespace brennick
