// The synthesizer port, rendered without an audio driver.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "FluidSynthPort.h"
#include "MidiResult.h"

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

TEST(FluidSynthPortOpenTest, AMissingOrBrokenSoundFontFailsTheDownloadAndAClosedPortSendsNothing)
{
    const std::string notASoundFont = std::string(KIV_BINARY_DIR) + "/not-a-soundfont.sf2";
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
