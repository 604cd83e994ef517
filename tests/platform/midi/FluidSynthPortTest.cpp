// The synthesizer port, rendered without an audio driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "FluidSynthPort.h"
#include "MidiResult.h"
#include "MidiStamp.h"
#include "TestPaths.h"

namespace {

const std::string kTimGm6mb = "/usr/share/sounds/sf2/TimGM6mb.sf2";

class FluidSynthPortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_port.Open(), S_OK);
        ASSERT_EQ(m_port.DownloadGMInstruments(), S_OK);
    }

    // The RMS of the next 100 ms.
    double Rms()
    {
        const int frames = m_port.SampleRate() / 10;
        std::vector<float> samples(size_t(frames) * 2);
        EXPECT_TRUE(m_port.Render(samples.data(), frames));
        double sum = 0;
        for (const float s : samples)
            sum += double(s) * s;
        return std::sqrt(sum / double(samples.size()));
    }

    // The RMS once the release of earlier notes has died away.
    double SettledRms()
    {
        for (int i = 0; i < 20; ++i)
            Rms();
        return Rms();
    }

    void SendSysEx(std::vector<BYTE> bytes) { ASSERT_EQ(m_port.SendLong(bytes.data(), bytes.size()), S_OK); }

    kiv::FluidSynthPort m_port{{kTimGm6mb, false}};
};

constexpr double kAudible = 1e-3;
constexpr double kSilent = 1e-5;

TEST_F(FluidSynthPortTest, NoteOnSoundsAndAllNotesOffSilences)
{
    EXPECT_LT(Rms(), kSilent);
    ASSERT_EQ(m_port.SendShort(0x00643C90), S_OK);  // note-on 60, velocity 100, channel 1
    EXPECT_GT(Rms(), kAudible);
    ASSERT_EQ(m_port.SendShort(0x00007BB0), S_OK);  // all notes off
    EXPECT_LT(SettledRms(), kSilent);
}

TEST_F(FluidSynthPortTest, MasterVolumeSetsTheGainAndEveryResetRestoresVolumes)
{
    const std::vector<BYTE> resets[] = {
        {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7},                                // GM
        {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7},  // GS
        {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7},              // XG
        {0xFF},                                                              // system reset
    };
    for (const std::vector<BYTE>& reset : resets) {
        SCOPED_TRACE(testing::PrintToString(reset));
        SendSysEx({0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x00, 0xF7});  // master volume 0
        ASSERT_EQ(m_port.SendShort(0x000007B0), S_OK);                // channel volume 0
        ASSERT_EQ(m_port.SendShort(0x00643C90), S_OK);
        EXPECT_LT(Rms(), kSilent);
        if (reset.size() == 1)
            ASSERT_EQ(m_port.SendShort(reset[0]), S_OK);
        else
            SendSysEx(reset);
        SettledRms();
        ASSERT_EQ(m_port.SendShort(0x00643C90), S_OK);
        EXPECT_GT(Rms(), kAudible);
        ASSERT_EQ(m_port.SendShort(0x00007BB0), S_OK);
        SettledRms();
    }
}

TEST_F(FluidSynthPortTest, AQuarterMasterVolumeIsQuieterThanFull)
{
    ASSERT_EQ(m_port.SendShort(0x00643C90), S_OK);
    const double full = Rms();
    SendSysEx({0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x20, 0xF7});  // 0x1000 of 0x3FFF
    const double quarter = Rms();
    EXPECT_GT(quarter, kAudible / 10);
    EXPECT_LT(quarter, full * 0.5);
}

TEST_F(FluidSynthPortTest, MalformedMessagesAreRefused)
{
    const BYTE noEnd[] = {0xF0, 0x7E, 0x7F, 0x09};
    EXPECT_EQ(m_port.SendLong(noEnd, sizeof noEnd), kiv::MIDI_E_INVALID_ARG);
    EXPECT_EQ(m_port.SendLong(nullptr, 0), kiv::MIDI_E_INVALID_ARG);
    EXPECT_EQ(m_port.SendShort(0x0000003C), kiv::MIDI_E_INVALID_ARG);  // a data byte as status
    EXPECT_EQ(m_port.Open(), kiv::MIDI_E_ALREADY_OPEN);
}

constexpr kiv::MidiStamp kMs = 1'000'000;

// Stamped messages, rendered in one piece so that the frames stand for a stretch of steady time
// from the moment of the call.
class FluidSynthPortStampTest : public FluidSynthPortTest {
protected:
    struct Rendered {
        std::vector<float> samples;  // interleaved stereo
        kiv::MidiStamp before = 0;   // the first frame sounds between these two times
        kiv::MidiStamp after = 0;
    };

    Rendered RenderMs(int ms)
    {
        Rendered rendered;
        const int frames = m_port.SampleRate() * ms / 1000;
        rendered.samples.resize(size_t(frames) * 2);
        rendered.before = kiv::MidiStampNow();
        EXPECT_TRUE(m_port.Render(rendered.samples.data(), frames));
        rendered.after = kiv::MidiStampNow();
        return rendered;
    }

    // The first frame that is not silent; -1 when all are.
    static int Onset(const Rendered& rendered)
    {
        for (size_t i = 0; i < rendered.samples.size(); ++i) {
            if (std::fabs(rendered.samples[i]) > 1e-6f)
                return int(i / 2);
        }
        return -1;
    }

    kiv::MidiStamp FramesToNs(int frames) const { return kiv::MidiStamp(frames) * 1'000'000'000 / m_port.SampleRate(); }

    void SendAt(kiv::MidiStamp stamp, DWORD message)
    {
        kiv::ScopedMidiStamp scope(stamp);
        ASSERT_EQ(m_port.SendShort(message), S_OK);
    }
};

TEST_F(FluidSynthPortStampTest, ANoteSoundsAtItsStampNeverBefore)
{
    // FluidSynth starts a voice at the next block of 64 frames; the onset of the sound may take
    // a few frames more.
    const kiv::MidiStamp slack = FramesToNs(64 + 16);
    struct Case {
        const char* name;
        kiv::MidiStamp offset;  // from now; nullopt-like: 0 means unstamped
        bool stamped;
    } cases[] = {
        {"unstamped", 0, false},
        {"a second ago", -1000 * kMs, true},
        {"in 30 ms", 30 * kMs, true},
        {"in 170 ms", 170 * kMs, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const kiv::MidiStamp now = kiv::MidiStampNow();
        const kiv::MidiStamp stamp = c.stamped ? now + c.offset : 0;
        SendAt(stamp, 0x00643C90);
        const Rendered rendered = RenderMs(300);
        const int onset = Onset(rendered);
        ASSERT_GE(onset, 0);
        const kiv::MidiStamp due = std::max(stamp, now);
        // The first frame sounds at some time between before and after.
        EXPECT_GE(rendered.after + FramesToNs(onset), due) << "onset frame " << onset;
        EXPECT_LE(rendered.before + FramesToNs(onset), std::max(due, rendered.before) + slack)
            << "onset frame " << onset;
        SendAt(0, 0x00007BB0);
        SettledRms();
    }
}

TEST_F(FluidSynthPortStampTest, MessagesPlayInTheOrderSent)
{
    // Each sequence silences what it starts, but only when played in the order sent: a note-off
    // played first would leave its note hanging.
    struct Message {
        kiv::MidiStamp offset;  // from now; 0: unstamped
        DWORD message;
    };
    struct Case {
        const char* name;
        std::vector<Message> messages;
    } cases[] = {
        {"note-on and note-off at one stamp", {{40 * kMs, 0x00643C90}, {40 * kMs, 0x00003C80}}},
        {"a note-off stamped before its note-on", {{60 * kMs, 0x00643C90}, {20 * kMs, 0x00003C80}}},
        {"an unstamped all-notes-off after a waiting note", {{60 * kMs, 0x00643C90}, {0, 0x00007BB0}}},
        {"a program change before its note at one stamp",
         {{40 * kMs, 0x000000C0}, {40 * kMs, 0x00643C90}, {40 * kMs, 0x00003C80}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const kiv::MidiStamp now = kiv::MidiStampNow();
        for (const Message& m : c.messages)
            SendAt(m.offset ? now + m.offset : 0, m.message);
        EXPECT_LT(SettledRms(), kSilent);
    }
}

// Rendered on frame times of the test's choosing, so that what is expected is exact: a message
// plays from the first of the synthesizer's 64-frame blocks (counted from Open) at or after its
// stamp's frame, the report says that frame, and the sound starts there.
TEST(FluidSynthPortPlayedTest, AMessagePlaysFromTheSynthesizersNextBlockAndSaysWhere)
{
    constexpr int kRate = 44100;
    constexpr kiv::MidiStamp kStart = 1'000'000'000'000;  // the measured render's first frame
    auto frameTime = [](int frame) { return kStart + kiv::MidiStamp(frame) * 1'000'000'000 / kRate; };
    struct Case {
        const char* name;
        int before;                // frames rendered since Open before the measured render
        std::optional<int> stamp;  // frame of the stamp, from the measured render's first; none: at once
        int played;                // frame from which it sounds, from the same
        bool late;
    } cases[] = {
        {"ahead, on a block", 0, 128, 128, false},
        {"ahead, inside a block", 0, 100, 128, false},
        {"ahead, blocks shifted by an odd render", 10, 100, 118, false},
        {"past, its block not yet begun", 10, 5 - 10, 54, false},
        {"past, its block rendered", 100, -50, 28, true},
        {"at once", 10, std::nullopt, 54, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kiv::FluidSynthPort port({kTimGm6mb, false});
        ASSERT_EQ(port.Open(), S_OK);
        ASSERT_EQ(port.DownloadGMInstruments(), S_OK);
        ASSERT_EQ(port.SampleRate(), kRate);
        std::vector<float> samples(512 * 2);
        if (c.before > 0) {
            ASSERT_TRUE(port.Render(samples.data(), c.before, frameTime(-c.before)));
        }
        {
            kiv::ScopedMidiStamp scope(c.stamp ? frameTime(*c.stamp) : 0);
            ASSERT_EQ(port.SendShort(0x00643C90), S_OK);
        }
        std::vector<kiv::FluidSynthPort::PlayedMessage> played;
        ASSERT_TRUE(port.Render(samples.data(), 512, kStart,
                                [&](const kiv::FluidSynthPort::PlayedMessage& m) { played.push_back(m); }));
        ASSERT_EQ(played.size(), 1u);
        EXPECT_EQ(played[0].played, frameTime(c.played));
        EXPECT_EQ(played[0].late, c.late);
        const auto loud = std::find_if(samples.begin(), samples.end(), [](float s) { return std::fabs(s) > 1e-6f; });
        const int onset = int(loud - samples.begin()) / 2;
        // The instrument's attack takes a few frames to leave silence.
        EXPECT_GE(onset, c.played);
        EXPECT_LE(onset, c.played + 8);
    }
}

TEST_F(FluidSynthPortStampTest, ClosingDropsWhatWaits)
{
    SendAt(kiv::MidiStampNow() + 50 * kMs, 0x00643C90);
    m_port.Close();
    ASSERT_EQ(m_port.Open(), S_OK);
    ASSERT_EQ(m_port.DownloadGMInstruments(), S_OK);
    EXPECT_EQ(Onset(RenderMs(300)), -1);
}

TEST(FluidSynthPortOpenTest, AMissingOrBrokenSoundFontFailsTheDownloadAndAClosedPortSendsNothing)
{
    const std::string notASoundFont = kiv::test::BuildPath("/not-a-soundfont.sf2");
    std::FILE* file = std::fopen(notASoundFont.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("RIFF, but not a SoundFont", file);
    std::fclose(file);
    struct Case {
        std::string soundFont;
        HRESULT result;
    } cases[] = {
        {"/nonexistent/none.sf2", kiv::MIDI_E_OBJECT_NOT_FOUND},
        {notASoundFont, kiv::MIDI_E_NOT_A_COLLECTION},
    };
    for (const Case& c : cases) {
        kiv::FluidSynthPort port({c.soundFont, false});
        EXPECT_EQ(port.SendShort(0x00643C90), kiv::MIDI_S_NOT_OPEN);
        ASSERT_EQ(port.Open(), S_OK);
        EXPECT_EQ(port.DownloadGMInstruments(), c.result) << c.soundFont;
        port.Close();
        EXPECT_EQ(port.SendShort(0x00643C90), kiv::MIDI_S_NOT_OPEN);
    }
    std::remove(notASoundFont.c_str());
}

TEST(FluidSynthPortOpenTest, TheSystemSoundFontIsFoundWhenNoneIsNamed)
{
    EXPECT_FALSE(kiv::FluidSynthPort::FindSoundFont("").empty());
    EXPECT_EQ(kiv::FluidSynthPort::FindSoundFont(kTimGm6mb), kTimGm6mb);
    EXPECT_EQ(kiv::FluidSynthPort::FindSoundFont("/nonexistent/none.sf2"), "");
}

}  // namespace
