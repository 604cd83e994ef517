/*
 * Reads the monotonic clock and keeps one stamp per thread, which a scope object replaces and puts
 * back when it is destroyed.
 */
#include "MidiStamp.h"

#include <time.h>

namespace kiv {

namespace {
thread_local MidiStamp t_stamp = 0;
}

MidiStamp MidiStampNow()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return MidiStamp(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

MidiStamp CurrentMidiStamp() { return t_stamp; }

ScopedMidiStamp::ScopedMidiStamp(MidiStamp stamp) : m_previous(t_stamp) { t_stamp = stamp; }

ScopedMidiStamp::~ScopedMidiStamp() { t_stamp = m_previous; }

}  // namespace kiv
