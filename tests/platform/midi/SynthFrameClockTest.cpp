// The time of the blocks an audio driver asks the synthesizer for.
#include <gtest/gtest.h>

#include <cstdlib>

#include "SynthFrameClock.h"

namespace {

constexpr int kRate = 48000;
constexpr int kFrames = 64;
constexpr kiv::MidiStamp kBlock = kiv::MidiStamp(kFrames) * 1'000'000'000 / kRate;  // 1.33 ms
constexpr kiv::MidiStamp kMs = 1'000'000;
constexpr kiv::MidiStamp kT0 = 1'000'000 * kMs;

TEST(SynthFrameClockTest, JitteryCallbacksGiveEvenlySpacedBlocks)
{
    kiv::SynthFrameClock clock(kRate);
    std::srand(7);
    kiv::MidiStamp previous = 0;
    for (int block = 0; block < 2000; ++block) {
        // Each callback comes up to 1 ms late, at random.
        const kiv::MidiStamp ideal = kT0 + block * kBlock;
        const kiv::MidiStamp start = clock.BlockStart(ideal + std::rand() % kMs, kFrames);
        if (block >= 200) {
            EXPECT_NEAR(double(start - ideal), 0.5 * kMs, 0.25 * kMs) << block;
            EXPECT_NEAR(double(start - previous), double(kBlock), 0.1 * kMs) << block;
        }
        previous = start;
    }
}

TEST(SynthFrameClockTest, ABurstAtTheStartIsAbsorbedAndAStallStartsAgain)
{
    kiv::SynthFrameClock clock(kRate);
    // The driver fills its 16-block buffer at once, then asks as the device plays.
    for (int block = 0; block < 16; ++block)
        clock.BlockStart(kT0, kFrames);
    kiv::MidiStamp now = kT0;
    kiv::MidiStamp start = 0;
    for (int block = 0; block < 300; ++block) {
        now += kBlock;
        start = clock.BlockStart(now, kFrames);
    }
    EXPECT_NEAR(double(start - now), 0, 0.05 * kMs);
    // A stall of 200 ms: the frame count no longer tells the time.
    now += 200 * kMs;
    EXPECT_EQ(clock.BlockStart(now, kFrames), now);
    EXPECT_NEAR(double(clock.BlockStart(now + kBlock, kFrames) - (now + kBlock)), 0, 0.01 * kMs);
}

}  // namespace
