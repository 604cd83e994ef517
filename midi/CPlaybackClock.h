#pragma once
// The time source of a scheduler: the steady clock in nanoseconds (the same clock the output
// stamps are on) and the pauses that device resets need. Tests drive a clock of their own by hand,
// so that every period sees exactly the time they choose.
#include "MidiStamp.h"
#include "WinTypes.h"

class CPlaybackClock {
public:
    virtual ~CPlaybackClock() = default;
    // Steady-clock nanoseconds; never goes back.
    virtual kiv::MidiStamp Now() = 0;
    // Blocks the calling thread for the milliseconds (a device reset's settling time).
    virtual void Pause(DWORD milliseconds) = 0;

    // The real steady clock; one instance for the process, usable from any thread.
    static CPlaybackClock& Steady();
};
