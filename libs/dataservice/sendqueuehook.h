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
// is reported before the oldest one it pushes out), and of each entry as a
// send tick takes it out of the queue (Taken, whether its frame went out or
// not). It is called with the queue locked, on the thread that queues the
// entry or runs the send tick: it must not queue, clear or count entries
// itself.
enum class SendQueueEvent { Queued, Dropped, Taken };
using SendQueueObserver = std::function<void(SendQueueEvent event, const QString &entry)>;

// Replaces the observer; an empty one stops the reports.
void setSendQueueObserver(SendQueueObserver observer);
// Hands one event to the observer, if any.
void reportSendQueue(SendQueueEvent event, const QString &entry);

} // namespace brennick
