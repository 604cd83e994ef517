// The synthesizer rendering on one thread while another sends stamped messages to it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <memory>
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

// A port that loads its sound bank in the background, held before the load until the test lets
// it go (never longer than a few seconds, so that a fault fails the test rather than hanging it).
class FluidSynthPortLoadTest : public ::testing::Test {
protected:
    FluidSynthPortLoadTest()
    {
        kiv::FluidSynthPort::Options options("/usr/share/sounds/sf2/TimGM6mb.sf2", false, "", true);
        options.beforeLoad = [gate = m_gate.get_future().share()] { gate.wait_for(std::chrono::seconds(10)); };
        m_port = std::make_unique<kiv::FluidSynthPort>(std::move(options));
    }

    // Renders until the port's first sound or played message, or for at most a few seconds.
    std::vector<std::vector<BYTE>> RenderUntilPlayed(std::vector<float>& samples)
    {
        std::vector<std::vector<BYTE>> played;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (played.empty() && std::chrono::steady_clock::now() < end) {
            EXPECT_TRUE(m_port->Render(samples.data(), int(samples.size() / 2), 0, [&](const auto& m) {
                played.emplace_back(m.data, m.data + m.length);
            }));
            std::this_thread::yield();
        }
        return played;
    }

    std::promise<void> m_gate;
    std::unique_ptr<kiv::FluidSynthPort> m_port;
};

double RmsOf(const std::vector<float>& samples)
{
    double sum = 0;
    for (const float s : samples)
        sum += double(s) * s;
    return std::sqrt(sum / double(samples.size()));
}

// What a musician sends while the bank loads (a key pressed, Play, a program change, a reset)
// neither waits for the load nor is lost: once the bank is in, the channels take every setting
// sent meanwhile and the notes still held sound; a note that already ended is not sprung on the
// listener late.
TEST_F(FluidSynthPortLoadTest, WhatIsSentDuringTheLoadReturnsAtOnceAndWhatStillSoundsGoesOutOnceTheBankIsIn)
{
    ASSERT_EQ(m_port->Open(), S_OK);
    ASSERT_EQ(m_port->DownloadGMInstruments(), S_OK);
    std::vector<float> samples(256 * 2);
    ASSERT_TRUE(m_port->Render(samples.data(), 256));
    EXPECT_EQ(RmsOf(samples), 0.0);
    const BYTE gmReset[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    ASSERT_EQ(m_port->SendShort(0x00403C91), S_OK);  // a note on channel 2 that the reset ends
    ASSERT_EQ(m_port->SendLong(gmReset, sizeof gmReset), S_OK);
    ASSERT_EQ(m_port->SendShort(0x000013C0), S_OK);  // program 19 on channel 1
    ASSERT_EQ(m_port->SendShort(0x00643C90), S_OK);  // note-on 60: still held
    ASSERT_EQ(m_port->SendShort(0x00644090), S_OK);  // note-on 64, ended before the bank is in
    ASSERT_EQ(m_port->SendShort(0x00004090), S_OK);
    ASSERT_EQ(m_port->SendShort(0x00704390), S_OK);  // note-on 67, ended by all notes off
    ASSERT_EQ(m_port->SendShort(0x00007BB1), S_OK);  // (on another channel: 67 still sounds)
    ASSERT_TRUE(m_port->Render(samples.data(), 256));
    EXPECT_EQ(RmsOf(samples), 0.0);
    m_gate.set_value();
    const std::vector<std::vector<BYTE>> played = RenderUntilPlayed(samples);
    const std::vector<std::vector<BYTE>> expected = {
        {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7},
        {0xC0, 0x13},
        {0x90, 0x3C, 0x64},
        {0x90, 0x40, 0x00},
        {0x90, 0x43, 0x70},
        {0xB1, 0x7B, 0x00},
    };
    EXPECT_EQ(played, expected);
    ASSERT_TRUE(m_port->Render(samples.data(), 256));
    EXPECT_GT(RmsOf(samples), 1e-3);
    // Afterwards a message goes straight through again.
    std::vector<std::vector<BYTE>> after;
    ASSERT_EQ(m_port->SendShort(0x00003C80), S_OK);
    ASSERT_TRUE(m_port->Render(samples.data(), 256, 0, [&](const auto& m) { after.emplace_back(m.data, m.data + m.length); }));
    EXPECT_EQ(after, (std::vector<std::vector<BYTE>>{{0x80, 0x3C, 0x00}}));
}

// Quitting while the bank loads: the port waits for the loading thread before it frees the
// synthesizer; sends from another thread meanwhile are safe.
TEST_F(FluidSynthPortLoadTest, ClosingDuringTheLoadEndsCleanlyAndTheNextOpenStartsAfresh)
{
    ASSERT_EQ(m_port->Open(), S_OK);
    ASSERT_EQ(m_port->DownloadGMInstruments(), S_OK);
    std::thread sender([&] {
        for (int i = 0; i < 200; ++i)
            m_port->SendShort(0x00643C90 | DWORD(i % 2) << 4);
    });
    m_gate.set_value();
    sender.join();
    m_port->Close();
    EXPECT_EQ(m_port->SendShort(0x00643C90), kiv::MIDI_S_NOT_OPEN);
    ASSERT_EQ(m_port->Open(), S_OK);
    ASSERT_EQ(m_port->DownloadGMInstruments(), S_OK);
    ASSERT_EQ(m_port->SendShort(0x00643C90), S_OK);
    std::vector<float> samples(256 * 2);
    const std::vector<std::vector<BYTE>> played = RenderUntilPlayed(samples);
    EXPECT_EQ(played, (std::vector<std::vector<BYTE>>{{0x90, 0x3C, 0x64}}));
    m_port->Close();
}

}  // namespace
