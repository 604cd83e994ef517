// PortSetting.ini read, applied to the port table over the in-memory ports (what the entries
// send is read back from the capture port), and written back.
#include "PortSetting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "CDirectMusic.h"
#include "CDirectMusicPort.h"
#include "CMidiDeviceDX.h"
#include "CMidiDeviceList.h"
#include "CMidiInstList.h"
#include "RecordingMidiAlerts.h"
#include "CPortEntry.h"
#include "Cp936.h"
#include "FluidSynthPort.h"
#include "Guid.h"
#include "MemoryMidiPorts.h"
#include "MidiPorts.h"
#include "ProgramDirectory.h"
#include "TestPaths.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<BYTE>;
using Messages = std::vector<Bytes>;

// The settings file names ports by this text, and a device opened from the file has that text as
// its name, so DeviceName can be compared with it.
const std::string kCapture = kiv::GuidToString(kiv::MemoryMidiPorts::kCapturePortId);
const std::string kInput = kiv::GuidToString(kiv::MemoryMidiPorts::kInputPortId);
const std::string kSynth = kiv::GuidToString(kiv::FluidSynthPort::kPortId);
// The registry form, but no port of the machine has it.
const std::string kAbsent = "{0E6D7A31-52C8-4B1F-8D3A-119C602EB799}";
constexpr const char* kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// Whole messages with their F0 and F7, since the capture port's messages are compared with them
// byte for byte.
const Bytes kGMReset = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
const Bytes kGSReset = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
const Bytes kXGReset = {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};

// Each test has its own configuration and data directories (an empty data directory: no shipped
// default is copied in), the machine's ports with the in-memory ones, and a fresh port table.
class PortSettingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's files.
        m_root = fs::temp_directory_path() / ("kiv-portset-" + std::to_string(getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run with the same process id may have left; a leftover
        // PortSetting.ini would change what a test reads.
        fs::remove_all(m_root);
        fs::create_directories(m_root / "data");
        fs::create_directories(m_root / "config");
        kiv::SetDataDirectory((m_root / "data").string());
        kiv::SetConfigDirectory((m_root / "config").string());
        StartPorts(kSoundFont);
    }
    void TearDown() override
    {
        // The ports stop while the directories are still set and present; the global settings are
        // then cleared so that the next test starts from its own.
        StopPorts();
        kiv::SetMidiPortSettings({});
        kiv::SetDataDirectory("");
        kiv::SetConfigDirectory("");
        fs::remove_all(m_root);
    }

    // The exit order: the devices hold ports of the layer.
    static void StopPorts()
    {
        // The table's entries point at devices and instrument definitions, so it goes before both
        // lists; Terminate comes last because it frees the ports the devices use.
        DeletePortTable();
        DeleteMidiDeviceList();
        DeleteMidiInstList();
        CDirectMusic::Terminate();
    }
    // The sound font is a parameter because a path to no file is how a test gets a synthesizer
    // port that is present but will not open.
    static void StartPorts(const std::string& soundFont)
    {
        kiv::SetMidiPortSettings({soundFont, false, true});
        ASSERT_EQ(CDirectMusic::Initialize(), 0);
        CreatePortTable();
        // Drops whatever the start itself sent, so the first Captured() of a test holds only what
        // the test caused.
        kiv::MemoryMidiPorts::TakeCaptured();
    }

    fs::path IniPath() const { return m_root / "config" / "PortSetting.ini"; }
    // Binary mode keeps the bytes exactly as given, which matters for text in CP936.
    void WriteIni(const std::string& bytes) const { std::ofstream(IniPath(), std::ios::binary) << bytes; }
    // Gives the file's bytes untranslated, so a changed line ending would show in a comparison. A
    // missing file gives an empty text.
    std::string IniText() const
    {
        std::ifstream in(IniPath(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The index in each list is that of the port-table entry: 0 is OUTPUT 1, 1 is OUTPUT 2, 2 is
    // INPUT and 3 is THRU.
    struct Settings {
        std::vector<CString> ports, instruments, initializes;
    };
    static Settings Read()
    {
        Settings s;
        ReadPortSetting(s.ports, s.instruments, s.initializes);
        return s;
    }
    static BOOL Apply(const Settings& s, BOOL sendReset) { return ApplyPortSetting(s.ports, s.instruments, s.initializes, sendReset); }

    // Taking empties the capture port, so two calls in a row never give the same message twice.
    // Tests that apply settings repeatedly rely on this to tell one round's messages from the
    // next.
    static Messages Captured()
    {
        Messages messages;
        for (kiv::CapturedMidiMessage& message : kiv::MemoryMidiPorts::TakeCaptured())
            messages.push_back(std::move(message.bytes));
        return messages;
    }
    // A closed entry has a null device, which becomes a text no port id can equal, so open and
    // closed entries are checked the same way.
    static CString DeviceName(int entry)
    {
        const CMidiDevice* device = GetPortEntry(entry)->GetDevice();
        return device ? device->GetName() : CString("(closed)");
    }

    // As a member of the fixture it exists before SetUp and until after TearDown, so alerts raised
    // while the ports start or stop are kept too.
    RecordingMidiAlerts m_alerts;
    fs::path m_root;
};

// The text ends inside [PORT SETTING], so a caller can append further keys of that section
// directly. THRU is left out and reads as empty.
std::string PortSection(const std::string& output1, const std::string& output2 = "", const std::string& input = "")
{
    return "[PORT SETTING]\nOUTPUT 1=" + output1 + "\nOUTPUT 2=" + output2 + "\nINPUT=" + input + "\n";
}

TEST_F(PortSettingTest, AMissingFileGivesEmptySettingsAndApplyingThemClosesEveryEntry)
{
    // Entry 5 has no key in the file. Giving it a device first shows that applying settings closes
    // the whole table and not just the four entries that can be configured.
    CMidiDevice* spare = GetMidiDeviceList()->AddUnique(
        std::make_unique<CMidiDeviceDX>("spare", CDirectMusic::FindPort(kiv::MemoryMidiPorts::kCapturePortId)));
    GetPortEntry(5)->SetFlags(MIDI_DEVICE_OUTPUT);
    GetPortEntry(5)->SetDevice(spare);
    ASSERT_EQ(GetPortEntry(5)->GetDevice(), spare);

    const Settings s = Read();
    EXPECT_FALSE(fs::exists(IniPath())) << "reading creates no file";
    // Absent keys still take their places: each list has four empty texts rather than no elements.
    for (const std::vector<CString>* texts : {&s.ports, &s.instruments, &s.initializes})
        EXPECT_EQ(*texts, std::vector<CString>(4));

    // With no port named the result is false, but that is no error to show: the alerts stay empty.
    // Resets are asked for here, yet closed entries send none.
    EXPECT_FALSE(Apply(s, TRUE));
    for (int index = 0; index < PORT_TABLE_SIZE; ++index) {
        EXPECT_EQ(GetPortEntry(index)->GetDevice(), nullptr) << index;
        EXPECT_EQ(GetPortEntry(index)->GetStatus(), "not configured") << index;
    }
    for (int index = 0; index < 4; ++index) {
        // The first four entries fall back to the default definition and no reset, since their
        // texts are empty.
        EXPECT_EQ(GetPortEntry(index)->GetInstrument(), GetMidiInstList()->GetDefault());
        EXPECT_EQ(GetPortEntry(index)->GetResetKind(), RESET_NONE);
    }
    EXPECT_TRUE(Captured().empty());
    EXPECT_TRUE(m_alerts.Shown().empty());
}

// The kinds are looked for in the order GM, GS, XG, wherever they stand in the text: "XG GM" gives
// GM although XG comes first. Letter case counts, so "gm" gives none.
TEST_F(PortSettingTest, ResetTextsGiveTheFirstKindTheyContainAndItsReset)
{
    struct Case {
        const char* text;
        bool cp936;  // the file as the Windows program wrote it
        int kind;
        Messages sent;
    };
    const Case cases[] = {
        {"GM 系统开", false, RESET_GM, {kGMReset}},
        {"GS 重置", false, RESET_GS, {kGSReset}},
        {"XG 系统开", true, RESET_XG, {kXGReset}},
        {"XG GM", false, RESET_GM, {kGMReset}},
        {"XG GS", false, RESET_GS, {kGSReset}},
        {"gm", false, RESET_NONE, {}},
        {"未设置", true, RESET_NONE, {}},
        {"", false, RESET_NONE, {}},
    };
    for (const Case& c : cases) {
        const std::string text = PortSection(kCapture) + "OUTPUT 1 INITIALIZE=" + c.text + "\n";
        // The file holds either UTF-8 or CP936, and the reader must recognize which: the texts
        // compared below are UTF-8 in both cases.
        WriteIni(c.cp936 ? kiv::Utf8ToCp936(text).value() : text);
        const Settings s = Read();
        EXPECT_EQ(s.initializes, (std::vector<CString>{c.text, "", "", ""})) << c.text;
        // The first application sets the kind without sending anything, and the second sends the
        // reset. This shows that the flag governs only the sending.
        EXPECT_TRUE(Apply(s, FALSE)) << c.text;
        EXPECT_EQ(GetPortEntry(0)->GetResetKind(), c.kind) << c.text;
        EXPECT_TRUE(Captured().empty()) << c.text;

        EXPECT_TRUE(Apply(s, TRUE)) << c.text;
        // The capture port was emptied just above, so this also proves that the reset goes out
        // exactly once.
        EXPECT_EQ(Captured(), c.sent) << c.text;
    }
}

TEST_F(PortSettingTest, SettingsOpenEntriesZeroToThreeWithTheirDefinitionsAndKinds)
{
    // Sections and keys in any case; the port id in small letters names the same port.
    std::string lowerCapture = kCapture;
    // The cast is needed because tolower is undefined for a negative char.
    for (char& ch : lowerCapture)
        ch = char(std::tolower(static_cast<unsigned char>(ch)));
    WriteIni("[port setting]\n"
             "output 1=" + lowerCapture + "\n"
             "Output 2=" + kAbsent + "\n"
             "INPUT=" + kInput + "\n"
             "THRU=\n"
             "OUTPUT 1 INSTRUMENT=Generic GS\n"
             "output 2 instrument=Generic XG\n"
             "INPUT INSTRUMENT=generic gm\n"
             "OUTPUT 1 INITIALIZE=XG 系统开\n");
    const Settings s = Read();
    // Reading keeps the id's letters as the file has them; case is ignored only when the port is
    // looked up.
    EXPECT_EQ(s.ports, (std::vector<CString>{lowerCapture.c_str(), kAbsent.c_str(), kInput.c_str(), ""}));
    EXPECT_EQ(s.instruments, (std::vector<CString>{"Generic GS", "Generic XG", "generic gm", ""}));

    // The second round runs over entries that are already open and must end in the same state as
    // the first.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(Apply(s, FALSE));
        CPortEntry* out1 = GetPortEntry(0);
        // The device is named by the text in the file, here in small letters, not by the port's
        // own form of the id.
        EXPECT_EQ(DeviceName(0), lowerCapture.c_str());
        EXPECT_EQ(out1->GetFlags(), MIDI_DEVICE_OUTPUT);
        EXPECT_EQ(out1->GetInstrument()->GetName(), "Generic GS");
        EXPECT_EQ(out1->GetResetKind(), RESET_XG);
        // An absent port leaves its entry closed, but the entry still takes its settings.
        EXPECT_EQ(DeviceName(1), "(closed)");
        EXPECT_EQ(GetPortEntry(1)->GetInstrument()->GetName(), "Generic XG");
        // OUTPUT 2 has no INITIALIZE key, so its kind is none.
        EXPECT_EQ(GetPortEntry(1)->GetResetKind(), RESET_NONE);
        // Definition names match exactly; the input port can only take input.
        EXPECT_EQ(DeviceName(2), kInput.c_str());
        // The flag follows the entry's role: OUTPUT entries get the output flag, INPUT the input
        // flag.
        EXPECT_EQ(GetPortEntry(2)->GetFlags(), MIDI_DEVICE_INPUT);
        EXPECT_EQ(GetPortEntry(2)->GetInstrument(), GetMidiInstList()->GetDefault());
        EXPECT_EQ(DeviceName(3), "(closed)");
        // Applying again reuses the devices made the first time.
        EXPECT_EQ(GetMidiDeviceList()->GetCount(), 2);
    }
    // The entry plays through the port named in the file.
    GetPortEntry(0)->SetController(2, 7, 90);
    // Channels count from 0, so channel 2 gives status B0 + 2 = B2. It is the only message because
    // both rounds were applied without resets.
    EXPECT_EQ(Captured(), (Messages{{0xB2, 7, 90}}));
}

TEST_F(PortSettingTest, PortIdsThatNameNoPresentPortLeaveTheirEntryClosedWithoutAMessage)
{
    // After the absent port come near misses of a real id: without its closing brace, without
    // either brace, and in double braces. The last is far longer than any id, to test the limit on
    // a value's length.
    const std::string ids[] = {
        "",
        "GM",
        kAbsent,
        kCapture.substr(0, kCapture.size() - 1),
        kCapture.substr(1, kCapture.size() - 2),
        "{" + kCapture + "}",
        std::string(5000, '{'),
    };
    for (const std::string& id : ids) {
        // OUTPUT 2 names a good port in every round, which shows that a bad id in entry 0 does not
        // keep later entries from opening.
        WriteIni(PortSection(id, kCapture) + "OUTPUT 1 INSTRUMENT=Generic GM\nOUTPUT 1 INITIALIZE=GS\n");
        const Settings s = Read();
        // Of the 5000 characters in the last id at most 1024 are kept; the shorter ids pass
        // unchanged.
        EXPECT_LE(s.ports[0].GetLength(), 1024) << id;
        EXPECT_TRUE(Apply(s, TRUE)) << id;
        EXPECT_EQ(DeviceName(0), "(closed)") << id;
        EXPECT_EQ(GetPortEntry(0)->GetInstrument()->GetName(), "Generic GM") << id;
        EXPECT_EQ(DeviceName(1), kCapture.c_str()) << id;
        // A closed entry sends nothing, not even its reset.
        EXPECT_TRUE(Captured().empty()) << id;
    }
    EXPECT_TRUE(m_alerts.Shown().empty());
}

TEST_F(PortSettingTest, APortThatWillNotOpenIsReportedAndTheEntriesAfterItStayClosed)
{
    // The sound font is taken when the ports start, so they have to be stopped and started again
    // with the path that does not exist.
    StopPorts();
    StartPorts("/nonexistent/none.sf2");
    WriteIni(PortSection(kCapture, kSynth, kInput) + "OUTPUT 2 INSTRUMENT=Generic XG\nOUTPUT 2 INITIALIZE=XG\n");
    // The synthesizer is found by its id but fails to open. That ends the application with false,
    // unlike an absent port, which is passed over.
    EXPECT_FALSE(Apply(Read(), TRUE));

    ASSERT_EQ(m_alerts.Shown().size(), 1u);
    EXPECT_EQ(m_alerts.Shown()[0].kind, EMidiAlert::Warning);
    // Entry 0 opened before the failure and keeps its device; the failing one and those after it
    // stay closed and keep what they had.
    EXPECT_EQ(DeviceName(0), kCapture.c_str());
    EXPECT_EQ(DeviceName(1), "(closed)");
    // The file names Generic XG for this entry, but the failure comes before its settings are
    // taken. An absent port's entry does take them.
    EXPECT_EQ(GetPortEntry(1)->GetInstrument(), GetMidiInstList()->GetDefault());
    EXPECT_EQ(DeviceName(2), "(closed)");
    // The port itself is asked as well, so a port opened without reaching its entry would be
    // noticed.
    EXPECT_FALSE(CDirectMusic::FindPort(kiv::MemoryMidiPorts::kInputPortId)->IsOpen());
    EXPECT_TRUE(Captured().empty());
}

TEST_F(PortSettingTest, ArraysOfOtherSizes)
{
    WriteIni(PortSection(kCapture));
    const Settings s = Read();
    ASSERT_TRUE(Apply(s, FALSE));

    // Not four ports: refused with a message, the table as it was.
    EXPECT_FALSE(ApplyPortSetting({"", "", ""}, s.instruments, s.initializes, TRUE));
    ASSERT_EQ(m_alerts.Shown().size(), 1u);
    EXPECT_EQ(m_alerts.Shown()[0].text, "无效的端口设置。端口数必须为 4!");
    EXPECT_EQ(m_alerts.Shown()[0].kind, EMidiAlert::Error);
    // Three empty ids would have closed this entry had they been applied, so the size is checked
    // before the table is touched.
    EXPECT_EQ(DeviceName(0), kCapture.c_str());

    // Four ports with fewer names and reset texts: the missing ones count as empty.
    EXPECT_TRUE(ApplyPortSetting({kCapture.c_str(), "", "", ""}, {"Generic XG"}, {}, TRUE));
    // The single name belongs to the first entry; the list is matched by position.
    EXPECT_EQ(GetPortEntry(0)->GetInstrument()->GetName(), "Generic XG");
    for (int index = 0; index < 4; ++index)
        EXPECT_EQ(GetPortEntry(index)->GetResetKind(), RESET_NONE);
    EXPECT_TRUE(Captured().empty());
}

// The first half of the values holds the tracks' ports, all 0 by default, and the second half
// their channels. Track 4 has index 3, so its channel is at 16 + 3 and defaults to 3.
TrackBinding DefaultBinding()
{
    TrackBinding values{};
    for (int track = 0; track < TRACK_BINDING_COUNT; ++track)
        values[size_t(TRACK_BINDING_COUNT + track)] = track;
    return values;
}

TEST_F(PortSettingTest, TrackBindingReadsEachNumberOverItsDefault)
{
    // Each case lists only what differs from the default. Tr:3 Port is index 2 and Tr:16 Channel
    // is 16 + 15 = 31.
    struct Case {
        const char* file;
        std::vector<std::pair<int, int>> changes;  // value index, value
    };
    const Case cases[] = {
        {"", {}},
        {"[TRACK BINDING]\nTr:3 Port=1\n", {{2, 1}}},
        // Any case; a text without digits reads as 0; an empty value keeps the default.
        {"[track binding]\ntr:16 channel=4\nTr:2 Port=abc\nTr:7 Port=\nTr:1 Channel=x\n",
         {{31, 4}, {1, 0}, {16, 0}}},
        // A port is taken as it stands (the validity check judges it); a channel outside 0 to 15
        // keeps the default. Numbers are cut to nine characters.
        {"[TRACK BINDING]\nTr:6 Port=123456789012\nTr:4 Channel=16\nTr:5 Channel=-1\nTr:9 Port=-3\n"
         "Tr:10 Channel=15\nTr:11 Channel=99999999999\n",
         {{5, 123456789}, {8, -3}, {25, 15}}},
    };
    for (const Case& c : cases) {
        WriteIni(c.file);
        TrackBinding expected = DefaultBinding();
        for (auto [index, value] : c.changes)
            expected[size_t(index)] = value;
        TrackBinding values;
        // A filler that is no default, so a value the reader fails to write shows up even when the
        // file is empty.
        values.fill(777);
        ReadTrackBinding(values);
        EXPECT_EQ(values, expected) << c.file;
    }
}

// The tracks left without a device are named, so that the warning can say which they are.
TEST_F(PortSettingTest, TrackBindingIsValidWhenEveryTrackPlaysThroughAnOpenOutput)
{
    // The two lists are the tracks expected without a device, first with OUTPUT 1 and OUTPUT 2
    // configured, then with OUTPUT 1 alone.
    struct Case {
        const char* binding;
        std::vector<int> withoutWithBoth;
        std::vector<int> withoutWithOutput1Only;
    };
    // Port 0 is OUTPUT 1 and port 1 is OUTPUT 2, while tracks are numbered from 1. The result is
    // in track order, not file order: Tr:16 before Tr:3 still gives 3, 16. A negative port has no
    // output in either setup.
    const Case cases[] = {
        {"", {}, {}},
        {"Tr:3 Port=1\n", {}, {3}},
        {"Tr:16 Port=1\nTr:3 Port=1\n", {}, {3, 16}},
        {"Tr:5 Port=2\n", {5}, {5}},
        {"Tr:1 Port=-1\nTr:2 Port=1\n", {1}, {1, 2}},
    };
    for (const Case& c : cases) {
        WriteIni(PortSection(kCapture, kInput) + "[TRACK BINDING]\n" + c.binding);
        ASSERT_TRUE(Apply(Read(), FALSE));
        EXPECT_EQ(TracksWithoutOutput(), c.withoutWithBoth) << c.binding;
        EXPECT_EQ(IsTrackBindingValid(), c.withoutWithBoth.empty()) << c.binding;
        // The same binding without OUTPUT 2. Applying closes entry 1 again, so tracks bound to
        // port 1 join the list.
        WriteIni(PortSection(kCapture) + "[TRACK BINDING]\n" + c.binding);
        ASSERT_TRUE(Apply(Read(), FALSE));
        EXPECT_EQ(TracksWithoutOutput(), c.withoutWithOutput1Only) << c.binding;
        EXPECT_EQ(IsTrackBindingValid(), c.withoutWithOutput1Only.empty()) << c.binding;
    }
    // Port 2 is not an output, whatever entry 2 holds.
    WriteIni(PortSection(kCapture, kCapture, kInput) + "[TRACK BINDING]\nTr:5 Port=2\n");
    ASSERT_TRUE(Apply(Read(), FALSE));
    // Makes sure entry 2 is open, so that the verdict below comes from the port number and not
    // from a closed entry.
    ASSERT_NE(GetPortEntry(2)->GetDevice(), nullptr);
    EXPECT_FALSE(IsTrackBindingValid());
}

TEST_F(PortSettingTest, WritingTheSettingsBackGivesTheSameFile)
{
    // Since the comparison is byte for byte, this text has to follow the writer's form: its order
    // of keys, its capitals, and a line for each empty value. Only the two outputs have an
    // INITIALIZE line.
    std::string file = "[PORT SETTING]\n"
                       "OUTPUT 1=" + kCapture + "\n"
                       "OUTPUT 2=" + kAbsent + "\n"
                       "INPUT=" + kInput + "\n"
                       "THRU=\n"
                       "OUTPUT 1 INSTRUMENT=GM\n"
                       "OUTPUT 2 INSTRUMENT=Generic XG\n"
                       "INPUT INSTRUMENT=\n"
                       "THRU INSTRUMENT=\n"
                       "OUTPUT 1 INITIALIZE=GS 重置\n"
                       "OUTPUT 2 INITIALIZE=XG 系统开\n"
                       "[TRACK BINDING]\n";
    // No channel here equals its default: track 1 gets port 1 and channel 15, track 16 gets port 0
    // and channel 0. A reader that fell back to defaults would therefore change the file.
    for (int track = 1; track <= TRACK_BINDING_COUNT; ++track)
        file += "Tr:" + std::to_string(track) + " Port=" + std::to_string(track % 2) + "\nTr:" +
                std::to_string(track) + " Channel=" + std::to_string(15 - track + 1) + "\n";
    WriteIni(file);
    const Settings s = Read();
    TrackBinding binding;
    ReadTrackBinding(binding);

    // Over the file it came from, and into no file at all.
    WritePortSetting(s.ports, s.instruments, s.initializes);
    WriteTrackBinding(binding);
    EXPECT_EQ(IniText(), file);
    fs::remove(IniPath());
    // The port settings are written first because their section comes first in the expected text.
    WritePortSetting(s.ports, s.instruments, s.initializes);
    WriteTrackBinding(binding);
    EXPECT_EQ(IniText(), file);
}

TEST_F(PortSettingTest, TheShippedSettingsReadAndWriteBackUnchanged)
{
    const fs::path shipped = fs::path(kiv::test::SourcePath()) / "data" / "PortSetting.ini";
    // There is no file in the configuration directory yet, so reading falls back to the shipped
    // one in this data directory.
    kiv::SetDataDirectory(shipped.parent_path().string());
    const Settings s = Read();
    EXPECT_EQ(s.ports, (std::vector<CString>{kSynth.c_str(), "", "", ""}));
    EXPECT_EQ(s.instruments[0], "GM");

    // With the data directory empty again and the configured file removed, the writer has only the
    // values in memory to work from. The comparison then cannot succeed on text copied from the
    // shipped file.
    kiv::SetDataDirectory((m_root / "data").string());
    fs::remove(IniPath());
    WritePortSetting(s.ports, s.instruments, s.initializes);
    std::ifstream in(shipped, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(IniText(), text.str());
}

TEST_F(PortSettingTest, StartUpKeepsTheWarningForTheMainFrame)
{
    // A warning of 0 means that there is none to show. The column defaulted goes with a missing
    // definition for OUTPUT 1, whether or not its port opens.
    struct Case {
        const char* name;
        std::string file;  // empty: no file
        UINT warning;
        bool defaulted;  // OUTPUT 1 had no definition, so "GM" was written back
    };
    // In the row with only OUTPUT 2 open, the tracks are on port 0 by default and so have no
    // device, although one output works.
    const Case cases[] = {
        {"no file", "", 410, true},
        {"nothing named", PortSection("") + "OUTPUT 1 INSTRUMENT=Generic GM\n", 410, false},
        {"output 1 open", PortSection(kCapture) + "OUTPUT 1 INSTRUMENT=GM\n", 0, false},
        {"track on closed output 2", PortSection(kCapture) + "OUTPUT 1 INSTRUMENT=GM\n[TRACK BINDING]\nTr:3 Port=1\n", 446, false},
        {"tracks on closed output 1", PortSection("", kCapture), 446, true},
        {"named output absent", PortSection(kAbsent), 413, true},
    };
    for (const Case& c : cases) {
        // The case before may have left its file, or had "GM" written into one, which would hide
        // that the definition is missing here.
        fs::remove(IniPath());
        if (!c.file.empty())
            WriteIni(c.file);
        std::vector<const char*> shown;
        std::vector<CString> instruments;
        EXPECT_EQ(ApplyPortSettingAtStartup(instruments, [&](const char* text) { shown.push_back(text); }), c.warning)
            << c.name;
        ASSERT_EQ(instruments.size(), 4u) << c.name;
        // The message is tied to the default definition and not to the warning: "nothing named"
        // returns a warning but shows no text, because it has a definition.
        EXPECT_EQ(shown.size(), c.defaulted ? 1u : 0u) << c.name;
        if (c.defaulted) {
            EXPECT_STREQ(shown[0], "未发现 MIDI 输出 [1] 的设置。正在使用默认定义...");
            EXPECT_EQ(instruments[0], "GM") << c.name;
            // Reads the file again to see that the default was saved and not merely returned to
            // the caller.
            EXPECT_EQ(Read().instruments[0], "GM") << c.name;
        }
        // "GM" names the tone definition; the port's instrument definition is then the default.
        if (instruments[0] == "GM") {
            EXPECT_EQ(GetPortEntry(0)->GetInstrument(), GetMidiInstList()->GetDefault()) << c.name;
        }
        EXPECT_TRUE(Captured().empty()) << c.name;
    }
    // The warnings are handed back as the return value; none of them goes through the alert
    // handler.
    EXPECT_TRUE(m_alerts.Shown().empty());
}

// A start that only prints: the entries take their settings, no port opens, nothing is sent and
// no warning waits for a window that will not ask for it.
TEST_F(PortSettingTest, AStartWithoutPortsTakesTheSettingsAndOpensNothing)
{
    // The capture port is present and would open in a normal start, so the null devices below can
    // only come from the last argument.
    WriteIni(PortSection(kCapture, kAbsent) + "OUTPUT 1 INSTRUMENT=Generic GS\nOUTPUT 1 INITIALIZE=GS\n");
    const std::string written = IniText();
    std::vector<CString> instruments;
    // The result is 0 although no output is open, where a start with ports would return a warning
    // for tracks without a device.
    EXPECT_EQ(ApplyPortSettingAtStartup(instruments, nullptr, false), 0u);
    EXPECT_EQ(instruments[0], "Generic GS");
    for (int index = 0; index < PORT_TABLE_SIZE; ++index)
        EXPECT_EQ(GetPortEntry(index)->GetDevice(), nullptr) << index;
    EXPECT_EQ(GetPortEntry(0)->GetInstrument()->GetName(), "Generic GS");
    EXPECT_EQ(GetPortEntry(0)->GetResetKind(), RESET_GS);
    // A definition is given for OUTPUT 1, so no default has to be written back and the file stays
    // as it was.
    EXPECT_EQ(IniText(), written);
    EXPECT_TRUE(Captured().empty());
    EXPECT_TRUE(m_alerts.Shown().empty());
}

TEST_F(PortSettingTest, TheShippedSettingsStartThroughTheSynthesizerWithoutAWarning)
{
    // The configuration directory is empty, as on a first start, so the settings come from the
    // shipped file.
    kiv::SetDataDirectory((fs::path(kiv::test::SourcePath()) / "data").string());
    std::vector<CString> instruments;
    EXPECT_EQ(ApplyPortSettingAtStartup(instruments, nullptr), 0u);
    EXPECT_EQ(DeviceName(0), kSynth.c_str());
    // The reset kind comes from the shipped file's text for OUTPUT 1.
    EXPECT_EQ(GetPortEntry(0)->GetResetKind(), RESET_GM);
    // The file already names "GM", so this start does not need the default definition.
    EXPECT_EQ(instruments, (std::vector<CString>{"GM", "", "", ""}));
}

}  // namespace
