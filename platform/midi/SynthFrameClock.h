#pragma once
// The steady-clock time at which each block an audio driver asks a synthesizer for begins. The
// driver asks in bursts and with jitter, while the frames follow one another at the sample rate:
// the clock counts frames and lets the asking times pull it back slowly, so stamped messages land
// evenly; after a stall (or at the start) it begins again from the asking time.
#include "MidiStamp.h"

namespace kiv {

class SynthFrameClock {
public:
    explicit SynthFrameClock(int sampleRate) : m_sampleRate(sampleRate) {}

    // The renderer thread, for a block of frames asked for at now: the stamp of its first frame.
    MidiStamp BlockStart(MidiStamp now, int frames);

private:
    int m_sampleRate;
    bool m_running = false;
    MidiStamp m_next = 0;  // where the next block starts while the driver keeps pace
};

}  // namespace kiv
