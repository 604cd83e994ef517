/*
 * Gives callers of Steady one shared clock, created on first use in a thread-safe way, whose Pause
 * really blocks the calling thread.
 */
#include "CPlaybackClock.h"

#include <chrono>
#include <thread>

namespace {

class CSteadyPlaybackClock final : public CPlaybackClock {
public:
    kiv::MidiStamp Now() override { return kiv::MidiStampNow(); }
    void Pause(DWORD milliseconds) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
};

}  // namespace

CPlaybackClock& CPlaybackClock::Steady()
{
    static CSteadyPlaybackClock s_clock;
    return s_clock;
}
