#pragma once
// The time at which an output message should sound. The scheduler stamps every message with its
// ideal time from the tempo map plus a fixed output latency, and the port plays it at that stamp,
// so notes land evenly however late the scheduler's period ran. A stamp travels with the sending
// thread rather than through every send call: the port table, the devices and the ports between
// the scheduler and the backend need not know about it.
#include <cstdint>

namespace kiv {

// Nanoseconds on the steady clock (CLOCK_MONOTONIC); 0 means "at once".
using MidiStamp = std::int64_t;

MidiStamp MidiStampNow();

// The stamp that the messages sent from this thread carry; 0 outside any ScopedMidiStamp.
MidiStamp CurrentMidiStamp();

// Sends from this thread carry stamp while the object lives; scopes nest.
class ScopedMidiStamp {
public:
    explicit ScopedMidiStamp(MidiStamp stamp);
    ~ScopedMidiStamp();
    ScopedMidiStamp(const ScopedMidiStamp&) = delete;
    ScopedMidiStamp& operator=(const ScopedMidiStamp&) = delete;

private:
    MidiStamp m_previous;
};

}  // namespace kiv
