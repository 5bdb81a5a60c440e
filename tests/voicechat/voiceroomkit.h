#pragma once

#include "qchatingwidget.h"

namespace voicekit {

// What the voice room's timers do in a second: one join attempt and one
// round of the audio room's callbacks.
inline void enterVoiceRoom(QChatingWidget *room)
{
    room->SlotRoomInTimerEvent();
    room->SlotSdkTimerEvent();
}

// Delivers the audio room's queued callbacks.
inline void pump(QChatingWidget *room, int rounds = 3)
{
    for (int i = 0; i < rounds; ++i)
        room->SlotSdkTimerEvent();
}

} // namespace voicekit
