/*
 * Checks how tone definition files are found, read and assigned to ports, first with small files
 * written for each test and then with the shipped GM data. A test sets the data directory, has
 * LoadToneFiles register what lies in its Tone folder, and reads a definition through
 * LoadInstrument or SetPortInstrument before asking it for names. The registries g_instruments and
 * g_portInstruments are global, so FreeInstruments must run before the next test. Names come back
 * as CP936 bytes, so expected texts are converted with Gbk or the results with Cp936ToUtf8.
 */
#include "TestPaths.h"
#include "ToneFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

#include "CPrivateProfile.h"
#include "FluidSynthPort.h"
#include "ProgramDirectory.h"
#include "ToneTestUtil.h"

namespace {

namespace fs = std::filesystem;
using tonetest::Gbk;
using tonetest::Rows;

void WriteFile(const fs::path& path, const std::string& bytes)
{
    // The temporary stream closes at the end of the statement, so the file is complete when the
    // caller goes on. Binary mode keeps the CP936 bytes and line ends as given.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Builds a file with one page each of tones, drum sets and drum keys. A page has 128 rows, and a
// row's position is its number: 36 empty rows, the bass drum and 91 more put the drum on key 36.
std::string OneToneFile(const std::string& program0)
{
    return "KIVSX_TN\nHORIZ_XSB,1\nTYPE,T\nPAGE,0,Main\nTONE\n" + program0 + "\n" + Rows(127) +
           "KIVSX_DRSET\nTYPE,D\nPAGE,127,Kits\nTONE\n"
           "[1 2 3 4 5 6 7 8 9 10 11 12 13 14 15]" + Gbk("标准") + "\n" + Rows(127) +
           "KIVSX_DRTN\nPAGE,127,Keys\nTONE\n" + Rows(36) + Gbk("低音鼓") + "\n" + Rows(91);
}

// Each test gets a data directory of its own and leaves the registries empty.
class ToneFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and test name keep parallel runs apart; remove_all clears what a
        // broken-off run with the same id may have left.
        m_data = fs::temp_directory_path() / ("kiv-tone-" + std::to_string(getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_data);
        fs::create_directories(m_data / "Tone");
        kiv::SetDataDirectory(m_data.string());
    }
    void TearDown() override
    {
        FreeInstruments();
        kiv::SetDataDirectory("");
        fs::remove_all(m_data);
    }

    fs::path m_data;
};

TEST_F(ToneFilesTest, RegistersEveryCsvFileUnreadInNameOrder)
{
    // XG is written before GM, yet GM must come first in the registry. The extension counts in
    // either case, while a text file and a folder named like a tone file are passed over.
    WriteFile(m_data / "Tone/XG.csv", OneToneFile("XG piano"));
    WriteFile(m_data / "Tone/GM.CSV", OneToneFile("GM piano"));
    WriteFile(m_data / "Tone/Notes.txt", "not a tone file");
    fs::create_directories(m_data / "Tone/Folder.csv");

    ASSERT_TRUE(LoadToneFiles());
    ASSERT_EQ(g_instruments.size(), 2u);
    EXPECT_EQ(g_instruments[0]->GetName(), "GM");
    EXPECT_EQ(g_instruments[0]->GetPath(), (m_data / "Tone/GM.CSV").string());
    EXPECT_EQ(g_instruments[1]->GetName(), "XG");
    EXPECT_FALSE(g_instruments[0]->IsLoaded());
    // Asking an unread definition for a name gives an empty text, not an error.
    EXPECT_EQ(g_instruments[0]->GetToneName(0, 0, 0), "");

    EXPECT_EQ(FindInstrument("XG"), g_instruments[1].get());
    EXPECT_EQ(FindInstrument("xg"), nullptr);
    EXPECT_EQ(FindInstrument(""), nullptr);

    EXPECT_TRUE(LoadInstrument(FindInstrument("XG")));
    EXPECT_EQ(FindInstrument("XG")->GetToneName(0, 0, 0), "XG piano");
    EXPECT_FALSE(LoadInstrument(FindInstrument("XG")));  // read once only
    EXPECT_FALSE(LoadInstrument(nullptr));

    // The file goes after it was registered but before it was read: loading then fails, and the
    // entry stays in the registry, unloaded.
    fs::remove(m_data / "Tone/GM.CSV");
    EXPECT_FALSE(LoadInstrument(FindInstrument("GM")));
    EXPECT_FALSE(FindInstrument("GM")->IsLoaded());
}

TEST_F(ToneFilesTest, NoToneFileFailsTheStart)
{
    // An empty Tone folder and a missing one must both give false.
    EXPECT_FALSE(LoadToneFiles());
    fs::remove_all(m_data / "Tone");
    EXPECT_FALSE(LoadToneFiles());
    EXPECT_TRUE(g_instruments.empty());
}

TEST_F(ToneFilesTest, PortsNameTheirToneDefinition)
{
    WriteFile(m_data / "Tone/GM.csv", OneToneFile(Gbk("钢琴")));
    WriteFile(m_data / "Tone/Other.csv", OneToneFile("Other piano"));
    ASSERT_TRUE(LoadToneFiles());

    EXPECT_TRUE(SetPortInstrument(0, "GM"));
    EXPECT_TRUE(SetPortInstrument(1, "Other"));
    // Looked up with count and at, since operator[] would insert an empty entry for a port that
    // has none.
    ASSERT_EQ(g_portInstruments.count(0), 1u);
    const CInstrument* port0 = g_portInstruments.at(0);
    EXPECT_TRUE(port0->IsLoaded());
    EXPECT_EQ(port0->GetToneName(0, 0, 0), Gbk("钢琴"));
    EXPECT_EQ(port0->GetDrumSetName(0, 0, 0), Gbk("标准"));
    EXPECT_EQ(port0->GetDrumToneName(0, 0, 36), Gbk("低音鼓"));
    EXPECT_EQ(g_portInstruments.at(1)->GetToneName(0, 0, 0), "Other piano");

    // An empty name or one that finds no file keeps the port's previous definition.
    EXPECT_FALSE(SetPortInstrument(1, ""));
    // Names are matched by case, so "gm" does not find GM.
    EXPECT_FALSE(SetPortInstrument(1, "gm"));
    EXPECT_EQ(g_portInstruments.at(1), FindInstrument("Other"));
    EXPECT_FALSE(SetPortInstrument(2, "Missing"));
    EXPECT_EQ(g_portInstruments.count(2), 0u);

    // Both ports may share one definition, read once.
    EXPECT_TRUE(SetPortInstrument(1, "GM"));
    // The same pointer as port 0, so nothing was read twice. SetPortInstrument still succeeds,
    // although LoadInstrument gives false for a definition already read.
    EXPECT_EQ(g_portInstruments.at(1), port0);

    // The ports hold plain pointers to definitions that g_instruments owns, so both registries
    // have to be emptied together. port0 must not be used after this.
    FreeInstruments();
    EXPECT_TRUE(g_instruments.empty());
    EXPECT_TRUE(g_portInstruments.empty());
}

TEST_F(ToneFilesTest, CreateInstrumentCanReadAtOnce)
{
    WriteFile(m_data / "Tone/Now.csv", OneToneFile("Now"));
    auto later = CreateInstrument(CString((m_data / "Tone/Now.csv").string()), FALSE);
    EXPECT_EQ(later->GetName(), "Now");
    EXPECT_FALSE(later->IsLoaded());
    auto now = CreateInstrument(CString((m_data / "Tone/Now.csv").string()), TRUE);
    EXPECT_TRUE(now->IsLoaded());
    EXPECT_EQ(now->GetToneName(0, 0, 0), "Now");
    // Reading at once reports a missing file by an exception, where LoadInstrument returns false.
    EXPECT_THROW(CreateInstrument(CString((m_data / "Tone/None.csv").string()), TRUE), CFileException);
}

// The shipped General MIDI definition, the one the default port settings name.
TEST(ShippedToneFilesTest, GeneralMidiNamesEveryProgramAndTheDrumSet)
{
    kiv::SetDataDirectory("");
    ASSERT_TRUE(LoadToneFiles());
    ASSERT_TRUE(SetPortInstrument(0, "GM"));
    const CInstrument* gm = g_portInstruments.at(0);

    EXPECT_EQ(kiv::Cp936ToUtf8(gm->GetToneName(0, 0, 0).view()), "原声大钢琴");
    EXPECT_EQ(kiv::Cp936ToUtf8(gm->GetToneName(0, 0, 127).view()), "枪声");
    std::set<std::string> names;
    for (int program = 0; program < 128; ++program)
        names.insert(gm->GetToneName(0, 0, program).str());
    // A set drops duplicates, so 128 entries mean that no two programs share a name; the next line
    // rules out an empty one.
    EXPECT_EQ(names.size(), 128u);
    EXPECT_EQ(names.count(""), 0u);

    // GM has no banks: every bank's drum channel falls back to the one drum set on page 127.
    for (int msb : {0, 8, 127}) {
        EXPECT_EQ(kiv::Cp936ToUtf8(gm->GetDrumSetName(msb, 0, 0).view()), "标准鼓组");
        // The bank's high byte goes into the upper half of the word: msb 8 is passed as 2048.
        EXPECT_EQ(kiv::Cp936ToUtf8(gm->GetDrumToneName(WORD(msb << 8), 0, 36).view()), "低音鼓 1");
    }
    // Keys 35 to 81 are General MIDI's percussion range; 34 and 82 below check that nothing is
    // named just outside it.
    for (int key = 35; key <= 81; ++key)
        EXPECT_NE(gm->GetDrumToneName(0, 0, key), "") << key;
    EXPECT_EQ(gm->GetDrumToneName(0, 0, 34), "");
    EXPECT_EQ(gm->GetDrumToneName(0, 0, 82), "");

    // The score's default drum staff: feet below the middle line, hands above it.
    CDrumToneItem kit;
    ASSERT_NE(gm->GetFirstDrumSet(), nullptr);
    ASSERT_TRUE(gm->GetFirstDrumSet()->FindItem(0, 0, kit));
    EXPECT_EQ(kit.m_assign[4], 36);   // bass drum in the first space
    EXPECT_EQ(kit.m_assign[8], 38);   // snare in the third space
    EXPECT_EQ(kit.m_assign[12], 42);  // closed hi-hat above the top line
    std::set<int> keys(kit.m_assign.begin(), kit.m_assign.end());
    EXPECT_EQ(keys.size(), 15u);
    // These tests have no fixture to clean up after them, so they empty the registries themselves.
    FreeInstruments();
}

// The shipped port settings play through the synthesizer with the GM tone definition.
TEST(ShippedToneFilesTest, DefaultPortSettingsNameTheSynthesizerAndGM)
{
    const std::string ini = kiv::test::SourcePath("/data/PortSetting.ini");
    const GUID& id = kiv::FluidSynthPort::kPortId;
    // The text takes 38 characters and its terminator, 39 in all. Data4 is split as usual for a
    // GUID: two bytes in the fourth group, six in the last. The comparison is by text, so the
    // settings file must write its hex digits in capitals.
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  unsigned(id.Data1), unsigned(id.Data2), unsigned(id.Data3), id.Data4[0],
                  id.Data4[1], id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6],
                  id.Data4[7]);
    EXPECT_EQ(kiv::GetPrivateProfileString("PORT SETTING", "OUTPUT 1", "", ini), text);
    EXPECT_EQ(kiv::GetPrivateProfileString("PORT SETTING", "INPUT", "", ini), "");
    EXPECT_EQ(kiv::GetPrivateProfileString("PORT SETTING", "OUTPUT 1 INITIALIZE", "", ini), "GM 系统开");

    kiv::SetDataDirectory("");
    ASSERT_TRUE(LoadToneFiles());
    // The name comes from the settings file and must match a shipped tone file, so renaming one
    // without the other fails here.
    EXPECT_TRUE(SetPortInstrument(0, CString(kiv::GetPrivateProfileString("PORT SETTING", "OUTPUT 1 INSTRUMENT", "", ini))));
    FreeInstruments();
}

TEST(ShippedToneFilesTest, GeneralMidiFileIsTheTablesOutput)
{
    if (std::system("python3 --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is not installed";
    const fs::path tone = fs::path(kiv::test::SourcePath()) / "data/Tone";
    // Written to the temporary folder, so that the test leaves the source tree's GM.csv alone.
    const fs::path out = fs::temp_directory_path() / ("kiv-gm-" + std::to_string(getpid()) + ".csv");
    // The single quotes keep a path with spaces one argument for the shell.
    const std::string command = "python3 '" + (tone / "make_tone_csv.py").string() + "' '" +
                                (tone / "GM.txt").string() + "' '" + out.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    auto read = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(read(out), read(tone / "GM.csv")) << "run make_tone_csv.py GM.txt after editing the table";
    fs::remove(out);
}

}  // namespace
