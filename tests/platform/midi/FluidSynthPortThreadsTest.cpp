// The synthesizer rendering on one thread while another sends stamped messages to it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "FluidSynthPort.h"
#include "MidiResult.h"
#include "MidiStamp.h"

// FluidSynth loads SoundFonts on OpenMP's threads, and libgomp is not built for ThreadSanitizer:
// its hand-overs look like races.
extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:libgomp.so.1\n";
}

namespace {

TEST(FluidSynthPortThreadsTest, NotesSentWhileTheSynthesizerRendersAllEnd)
{
    kiv::FluidSynthPort port({"/usr/share/sounds/sf2/TimGM6mb.sf2", false});
    ASSERT_EQ(port.Open(), S_OK);
    ASSERT_EQ(port.DownloadGMInstruments(), S_OK);
    std::atomic<bool> sent{false};
    std::thread sender([&] {
        // Stamped a little ahead, as the scheduler does; every note ends, so a lost or
        // reordered message leaves a note sounding.
        for (int i = 0; i < 300; ++i) {
            const kiv::MidiStamp stamp = kiv::MidiStampNow() + 2'000'000;
            kiv::ScopedMidiStamp scope(stamp);
            const DWORD key = DWORD(40 + i % 40) << 8;
            port.SendShort(0x00640090 | key);
            port.SendShort(0x00000080 | key);
            if (i % 50 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        sent.store(true, std::memory_order_release);
    });
    std::vector<float> samples(64 * 2);
    while (!sent.load(std::memory_order_acquire))
        ASSERT_TRUE(port.Render(samples.data(), 64));
    sender.join();
    // Let the last stamps pass, then the releases fade.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    samples.resize(size_t(port.SampleRate()) * 2 * 2);
    ASSERT_TRUE(port.Render(samples.data(), port.SampleRate()));
    ASSERT_TRUE(port.Render(samples.data(), port.SampleRate() * 2));
    double sum = 0;
    for (const float s : samples)
        sum += double(s) * s;
    EXPECT_LT(std::sqrt(sum / double(samples.size())), 1e-5);
}

}  // namespace
