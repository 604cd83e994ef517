#include "SynthFrameClock.h"

namespace kiv {

namespace {

// Further off than this the driver has stalled or skipped, and the frame count means nothing.
constexpr MidiStamp kResync = 50'000'000;
// Each block moves the clock by this fraction of its distance from the asking time: the jitter
// of one callback shifts the stamps by a sixteenth of it, and a steady offset (the driver filling
// its buffer at the start) is gone within a few dozen blocks.
constexpr MidiStamp kPull = 16;

}  // namespace

MidiStamp SynthFrameClock::BlockStart(MidiStamp now, int frames)
{
    const MidiStamp error = now - m_next;
    const MidiStamp start = !m_running || error > kResync || error < -kResync ? now : m_next + error / kPull;
    m_running = true;
    m_next = start + MidiStamp(frames) * 1'000'000'000 / m_sampleRate;
    return start;
}

}  // namespace kiv
