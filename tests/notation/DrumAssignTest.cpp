// The drum-staff assignment: its text form and the quirks of reading it, the exchange of notes
// between positions, the voices, and DrumSet.ini in the data and configuration directories.
#include "CDrumAssign.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "CRepeatEvent.h"
#include "ProgramDirectory.h"
#include "ScoreTestSong.h"
#include "TestPaths.h"
#include "ToneFiles.h"
#include "ToneTestUtil.h"

namespace {

namespace fs = std::filesystem;

// Checks CDrumAssign against a private pair of directories and a global table of tone definitions,
// so what a new object holds depends only on what the test put there. An object is filled by its
// constructor, Parse, SetNote or a tone, then Format() is compared with a string of 15 fields,
// position 0 first. A dirty object writes the user's DrumSet.ini when it is destroyed. Tests
// therefore close a brace before they look at the file, and clear the flag where a write would
// reach the next object.
constexpr const char* kNone = "-1:-1:-1:-1:-1:-1:-1:-1:-1:-1:-1:-1:-1:-1:-1";
constexpr const char* kKit = "35:39:44:41:36:43:45:47:38:48:50:51:42:49:46";

// Binary mode keeps line ends as they are, which the byte-for-byte comparisons need. A missing
// file reads as an empty string.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& path, const std::string& text)
{
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before a CDrumAssign reads it.
    std::ofstream(path, std::ios::binary) << text;
}

// Also the exact layout the writer gives a new file: the test of a written change compares the
// whole file with this text.
std::string IniText(const std::string& key)
{
    return "[DRUMSET ASSIGN]\nKEY=" + key + "\n";
}

// A tone file whose drum-set pages (horizontal: numbered by the bank MSB) hold a kit at program
// 0 with the assignment given, slot 15 first as the files list it.
std::string DrumPage(int page, const std::string& slotsTopFirst)
{
    // The kit's own row is program 0, and the 127 rows after it fill the page to 128 programs.
    return "PAGE," + std::to_string(page) + ",Kits\nTONE\n[" + slotsTopFirst + "]Standard\n" + tonetest::Rows(127);
}

std::string ToneFile(int horizontal, const std::string& pages)
{
    // With horizontal 1 the bank MSB selects among the pages, with 0 the LSB does.
    return "KIVSX_DRSET\nHORIZ_XSB," + std::to_string(horizontal) + "\nTYPE,D\n" + pages;
}

// Each test has empty data and configuration directories of its own, and no tone definition.
class DrumAssignTest : public ScoreFixture {
protected:
    void SetUp() override
    {
        ScoreFixture::SetUp();
        // Must be in place before a test constructs a CDrumAssign, because the constructor already
        // looks for DrumSet.ini.
        m_dirs = std::make_unique<ScopedProgramDirectories>(ScopedProgramDirectories::kEmptyData);
        m_root = m_dirs->Root();
        g_portInstruments.clear();
    }
    void TearDown() override
    {
        // The table holds plain pointers to tones that were locals of the test body and are gone
        // by now, so they must not stay for the next test.
        g_portInstruments.clear();
        // The handler is static and may hold a reference to a local of the finished test.
        CDrumAssign::SetSaveFailureHandler(nullptr);
        m_dirs.reset();
        ScoreFixture::TearDown();
    }
    fs::path UserFile() const { return m_dirs->Config() / "DrumSet.ini"; }
    fs::path DefaultFile() const { return m_dirs->Data() / "DrumSet.ini"; }

    std::unique_ptr<ScopedProgramDirectories> m_dirs;
    fs::path m_root;
};

TEST_F(DrumAssignTest, WithoutFilesOrToneEveryPositionIsEmptyAndNothingIsWritten)
{
    {
        CDrumAssign assign;
        EXPECT_EQ(assign.Format(), kNone);
        EXPECT_FALSE(assign.IsDirty());
        // An empty position is no note 1.
        EXPECT_EQ(assign.FindPosition(1), CDrumAssign::kNoPosition);
        EXPECT_EQ(assign.GetNote(0), -1);
        // Valid positions are 0 to 14. Outside them the answer is kNoPosition, not the value of
        // some position.
        EXPECT_EQ(assign.GetNote(15), CDrumAssign::kNoPosition);
        EXPECT_EQ(assign.GetNote(-1), CDrumAssign::kNoPosition);
    }
    EXPECT_FALSE(fs::exists(UserFile()));
}

TEST_F(DrumAssignTest, ParseReadsFieldsAsTheOldFilesWereRead)
{
    // Values end up as signed bytes: 300 - 256 = 44 and -129 + 256 = 127, while 255 and
    // 99999999999 both have the low byte 0xFF and so read as -1, an empty position. Fields after
    // the fifteenth are dropped. Text that leaves each position as it was, such as "-1:-1" on an
    // empty assignment, does not set the flag.
    const struct {
        const char* text;
        const char* result;
        bool dirty;
    } cases[] = {
        {"36:38:42", "36:38:42:-1:-1:-1:-1:-1:-1:-1:-1:-1:-1:-1:-1", true},
        // An empty field stops the reading; its position takes what is left, ":42", as 0.
        {"36::42", "36:0:-1:-1:-1:-1:-1:-1:-1:-1:-1:-1:-1:-1:-1", true},
        {":36", "0:-1:-1:-1:-1:-1:-1:-1:-1:-1:-1:-1:-1:-1:-1", true},
        // Blanks, a sign, digits up to the first other character; no digits give 0.
        {" 7x:+5: -3:abc", "7:5:-3:0:-1:-1:-1:-1:-1:-1:-1:-1:-1:-1:-1", true},
        // Stored modulo 256.
        {"300:-129:255:99999999999", "44:127:-1:-1:-1:-1:-1:-1:-1:-1:-1:-1:-1:-1:-1", true},
        {"1:2:3:4:5:6:7:8:9:10:11:12:13:14:15:16:17", "1:2:3:4:5:6:7:8:9:10:11:12:13:14:15", true},
        {"", kNone, false},
        {"-1:-1", kNone, false},
    };
    for (const auto& c : cases) {
        CDrumAssign assign;
        assign.Parse(c.text);
        EXPECT_EQ(assign.Format(), c.result) << c.text;
        EXPECT_EQ(assign.IsDirty(), c.dirty) << c.text;
        // Otherwise the destructor would save this case's result, and the next case's constructor
        // would start from it instead of from an empty assignment.
        assign.SetDirty(false);
    }
}

TEST_F(DrumAssignTest, SetNoteExchangesWithThePositionThatHeldTheNote)
{
    // In the first row note 36 moves from position 0 to 5, and the 38 it displaces goes back to 0;
    // if position 5 was empty, 0 becomes empty. A note already in its place, a position outside 0
    // to 14 or a note outside 0 to 127 changes nothing and leaves the flag alone.
    const struct {
        const char* before;
        int position;
        int note;
        const char* after;
        bool dirty;
    } cases[] = {
        {"36:-1:-1:-1:-1:38", 5, 36, "38:-1:-1:-1:-1:36", true},
        {"36:-1:-1:-1:-1:-1", 5, 36, "-1:-1:-1:-1:-1:36", true},
        {"36:-1:-1:-1:-1:38", 5, 38, "36:-1:-1:-1:-1:38", false},
        {"36:-1:-1:-1:-1:38", 2, 40, "36:-1:40:-1:-1:38", true},
        {"36:-1:-1:-1:-1:38", 15, 40, "36:-1:-1:-1:-1:38", false},
        {"36:-1:-1:-1:-1:38", -1, 40, "36:-1:-1:-1:-1:38", false},
        {"36:-1:-1:-1:-1:38", 1, 128, "36:-1:-1:-1:-1:38", false},
        {"36:-1:-1:-1:-1:38", 1, -1, "36:-1:-1:-1:-1:38", false},
    };
    for (const auto& c : cases) {
        // The expected text goes through Parse as well, so the table can name six positions and
        // still be compared over all fifteen.
        CDrumAssign assign, expected;
        assign.Parse(c.before);
        expected.Parse(c.after);
        // Parse may have set the flag; cleared here, it shows the effect of SetNote alone.
        assign.SetDirty(false);
        expected.SetDirty(false);
        assign.SetNote(c.position, c.note);
        EXPECT_EQ(assign.Format(), expected.Format()) << c.before << " " << c.position << " " << c.note;
        EXPECT_EQ(assign.IsDirty(), c.dirty) << c.before << " " << c.position << " " << c.note;
    }
}

TEST_F(DrumAssignTest, FindPositionReadsMagnitudesAndSkipsEmptyPositions)
{
    CDrumAssign assign;
    assign.Parse("-1:-36:36:0:-1");
    // Position 1 holds -36 and position 2 holds 36: the sign is ignored and the lowest matching
    // position wins.
    EXPECT_EQ(assign.FindPosition(36), 1);
    // Note 0 is a real note; only -1 stands for an empty position.
    EXPECT_EQ(assign.FindPosition(0), 3);
    EXPECT_EQ(assign.FindPosition(1), CDrumAssign::kNoPosition);
    EXPECT_EQ(assign.FindPosition(-1), CDrumAssign::kNoPosition);
    EXPECT_EQ(CDrumAssign::ValueToNote(-1), -1);
    EXPECT_EQ(CDrumAssign::ValueToNote(-36), 36);
}

// The voices divide between positions 6 and 7: note 45 on position 6 is in voice 1, note 47 on
// position 7 in voice 0. Note 60, which has no position, also counts as voice 1.
TEST_F(DrumAssignTest, VoicesOfNotesAndStoredRests)
{
    CDrumAssign assign;
    assign.Parse("35:-1:-1:-1:36:-1:45:47:38");  // 45 at position 6, 47 at 7
    const auto note = [](int key) { return new CMidiEvent(0, 9, 0, MEK_NOTE, key, 100, 0, 120); };
    const auto rest = [](int stem) {
        auto* event = new CMidiEvent(0, 9, 0, MEK_REST, 0, 0, 0, 120);
        // A stored rest has no note to look up, so its stem value decides: 0 gives voice 0, while
        // 1 and 2 both give voice 1. Events that are neither notes nor rests give -1.
        event->SetStem(BYTE(stem));
        return event;
    };
    const struct {
        CMusicEvent* event;
        int voice;
    } cases[] = {
        {note(45), 1}, {note(47), 0}, {note(38), 0}, {note(35), 1}, {note(60), 1},
        {rest(0), 0},  {rest(1), 1},  {rest(2), 1},
        {new CMidiEvent(0, 9, 0, MEK_CONTROL_CHANGE, 11, 100, 0, 0), -1},
        {new CRepeatEvent(RMT_SEGNO), -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(assign.GetVoice(c.event), c.voice);
        // GetVoice only looks at the event, so the table's events are released here.
        delete c.event;
    }
    EXPECT_EQ(assign.GetVoice(nullptr), -1);
}

TEST_F(DrumAssignTest, AssignmentTakesValuesAndMarksOnlyAChange)
{
    CDrumAssign a, b;
    a.Parse(kKit);
    a.SetDirty(false);
    b = a;
    EXPECT_EQ(b.Format(), kKit);
    // The flag itself is not copied: a is clean, yet b turns dirty because its values changed.
    // Assigning equal values, or an object to itself, leaves it clean.
    EXPECT_TRUE(b.IsDirty());
    b.SetDirty(false);
    b = a;
    EXPECT_FALSE(b.IsDirty());
    a = a;
    EXPECT_FALSE(a.IsDirty());
}

TEST_F(DrumAssignTest, TheUsersFileComesBeforeTheDefaultAndTheToneDefinition)
{
    // Slot 15 comes first in the text, so the last number, 0, lands on position 0 and the result
    // counts upwards.
    auto tone = tonetest::LoadBytes(ToneFile(1, DrumPage(127, "14 13 12 11 10 9 8 7 6 5 4 3 2 1 0")));
    g_portInstruments[0] = tone.get();
    const struct {
        const char* user;     // null: no file
        const char* fallback;
        const char* result;
    } cases[] = {
        {nullptr, nullptr, "0:1:2:3:4:5:6:7:8:9:10:11:12:13:14"},
        {nullptr, kKit, kKit},
        {"36:38", kKit, "36:38:-1:-1:-1:-1:-1:-1:-1:-1:-1:-1:-1:-1:-1"},
        // A file without the key counts as none.
        {"", kKit, kKit},
    };
    for (const auto& c : cases) {
        // Files of the previous case must go first; removing one that does not exist is no error.
        fs::remove(UserFile());
        fs::remove(DefaultFile());
        if (c.user)
            WriteFile(UserFile(), *c.user ? IniText(c.user) : "[OTHER]\nX=1\n");
        if (c.fallback)
            WriteFile(DefaultFile(), IniText(c.fallback));
        const std::string before = c.user ? ReadFile(UserFile()) : std::string();
        {
            // The inner scope ends the object's life before the file checks, so a write from the
            // destructor would show up there.
            CDrumAssign assign;
            EXPECT_EQ(assign.Format(), c.result);
            // What was read is not written back.
            EXPECT_FALSE(assign.IsDirty());
        }
        EXPECT_EQ(fs::exists(UserFile()), c.user != nullptr);
        if (c.user) {
            EXPECT_EQ(ReadFile(UserFile()), before);
        }
    }
}

TEST_F(DrumAssignTest, AChangeIsWrittenToTheUsersFileOnly)
{
    WriteFile(DefaultFile(), "; shipped\n" + IniText(kKit));
    const std::string shipped = ReadFile(DefaultFile());
    {
        CDrumAssign assign;
        assign.SetNote(4, 35);  // exchanges positions 0 and 4
    }
    // The user's file receives the whole kit read from the default, with the exchange applied, and
    // not just the changed positions.
    EXPECT_EQ(ReadFile(UserFile()), IniText("36:39:44:41:35:43:45:47:38:48:50:51:42:49:46"));
    EXPECT_EQ(ReadFile(DefaultFile()), shipped);
    // A new object now finds the user's file ahead of the default, which still has 36 on position
    // 4.
    CDrumAssign again;
    EXPECT_EQ(again.GetNote(4), 35);
}

TEST_F(DrumAssignTest, AFileRoundTripsByteForByte)
{
    // The layout the writer gives, another section kept in its place.
    const std::string text = "[DRUMSET ASSIGN]\nKEY=" + std::string(kKit) + "\n[OTHER]\nName=值\n";
    WriteFile(UserFile(), text);
    {
        CDrumAssign assign;
        EXPECT_EQ(assign.Format(), kKit);
        // Nothing was edited, so the flag is set by hand to have the same kit written again.
        assign.SetDirty(true);
        EXPECT_TRUE(assign.Save());
        EXPECT_FALSE(assign.IsDirty());
    }
    EXPECT_EQ(ReadFile(UserFile()), text);
}

TEST_F(DrumAssignTest, AWriteThatFailsIsReportedAndKeptPending)
{
    // The configuration directory lies under a plain file: nothing can be written there.
    WriteFile(m_root / "blocker", "");
    // A directory cannot be created beneath a plain file, so the failure does not depend on access
    // rights.
    kiv::SetConfigDirectory((m_root / "blocker" / "kiv").string());
    std::vector<std::string> reported;
    CDrumAssign::SetSaveFailureHandler([&reported](const std::string& path) { reported.push_back(path); });
    {
        CDrumAssign assign;
        assign.SetNote(0, 36);
        EXPECT_FALSE(assign.Save());
        EXPECT_TRUE(assign.IsDirty());
        // An explicit Save tells its caller by the return value alone. The handler is called once,
        // when the destructor tries again with the flag still set.
        EXPECT_TRUE(reported.empty());
    }
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find("DrumSet.ini"), std::string::npos);
}

TEST_F(DrumAssignTest, TheToneDefinitionOfOutputOneGivesTheKit)
{
    CDrumAssign assign;
    EXPECT_FALSE(assign.LoadFromTone());  // no definition for the port

    auto noKit = tonetest::LoadBytes("KIVSX_TN\nHORIZ_XSB,1\nTYPE,T\nPAGE,0,A\nTONE\n" + tonetest::Rows(128));
    g_portInstruments[0] = noKit.get();
    EXPECT_FALSE(assign.LoadFromTone());
    // A failed load leaves the assignment as it was.
    EXPECT_EQ(assign.Format(), kNone);

    // Files list slot 15 first; slot 1 is position 0.
    auto tone = tonetest::LoadBytes(ToneFile(1, DrumPage(127, "46 49 42 51 50 48 38 47 45 43 36 41 44 39 35")));
    g_portInstruments[1] = tone.get();
    EXPECT_FALSE(assign.LoadFromTone());  // OUTPUT 2's definition is not asked
    g_portInstruments[0] = tone.get();
    EXPECT_TRUE(assign.LoadFromTone());
    EXPECT_EQ(assign.Format(), kKit);
    // Unlike the constructor's own reading, which leaves the object clean, an explicit load counts
    // as a change to be saved.
    EXPECT_TRUE(assign.IsDirty());
}

TEST_F(DrumAssignTest, RestoreDefaultsPicksTheDrumSetPageByTheBankByteThatNumbersIt)
{
    // Page 0 holds only zeros and page 127 only ones, so a single position tells which page was
    // taken.
    const std::string zeroKit = "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0";
    const std::string oneKit = "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1";
    auto horizontal = tonetest::LoadBytes(ToneFile(1, DrumPage(0, zeroKit) + DrumPage(127, oneKit)));
    auto vertical = tonetest::LoadBytes(ToneFile(0, DrumPage(0, zeroKit) + DrumPage(127, oneKit)));
    const struct {
        const CInstrument* instrument;
        int msb;
        int lsb;
        int kit;
        bool found;
        int value;
    } cases[] = {
        {horizontal.get(), 127, 0, 0, true, 1},   // the MSB numbers a horizontal file's pages
        {horizontal.get(), 0, 0, 0, true, 0},
        {horizontal.get(), 5, 0, 0, true, 0},     // no page 5: the first drum set
        {horizontal.get(), 127, 0, 3, false, -1},  // no kit at program 3
        {vertical.get(), 0, 127, 0, true, 1},     // the LSB numbers a vertical file's pages
    };
    for (const auto& c : cases) {
        CDrumAssign assign;
        EXPECT_EQ(assign.RestoreDefaults(*c.instrument, c.msb, c.lsb, c.kit), c.found) << c.msb << " " << c.lsb;
        EXPECT_EQ(assign.GetNote(7), c.value) << c.msb << " " << c.lsb;
        // A saved kit would be read by the next case's constructor, and the case without a kit
        // would then no longer show -1.
        assign.SetDirty(false);
    }
}

TEST_F(DrumAssignTest, EverySongOwnsOneAndTheDrumTrackBorrowsIt)
{
    WriteFile(DefaultFile(), IniText(kKit));
    // From here on a new CSong creates its own CDrumAssign, which reads DrumSet.ini as it is
    // constructed.
    CDrumAssign::Register();
    {
        CSong song;
        auto* assign = dynamic_cast<CDrumAssign*>(song.GetDrumAssign());
        ASSERT_NE(assign, nullptr);
        EXPECT_EQ(assign->Format(), kKit);
        // The next track constructed takes this id, which makes it the drum track when it is added
        // to the song.
        CTrack::s_nNextId = CSong::kDrumTrackId;
        auto* drums = new CMidiTrack;
        song.AddTrack(drums, true);
        EXPECT_EQ(drums->GetDrumAssign(), assign);
    }
    EXPECT_FALSE(fs::exists(UserFile()));
    {
        CSong song;
        // The song destroys its assignment with itself, and that writes the change the next song
        // reads.
        static_cast<CDrumAssign*>(song.GetDrumAssign())->SetNote(0, 60);
    }
    CSong reread;
    EXPECT_EQ(static_cast<CDrumAssign*>(reread.GetDrumAssign())->GetNote(0), 60);
}

// The shipped default is the kit of the shipped GM tone definition.
TEST_F(DrumAssignTest, TheShippedDefaultMatchesTheShippedKit)
{
    const fs::path data = fs::path(kiv::test::SourcePath()) / "data";
    std::string bytes = ReadFile(data / "Tone" / "GM.csv");
    auto tone = tonetest::LoadBytes(bytes);
    g_portInstruments[0] = tone.get();
    // Built while the data directory is still the empty one, so its notes come from the tone and
    // not from the shipped DrumSet.ini.
    CDrumAssign fromTone;
    fromTone.LoadFromTone();
    // Only objects constructed after this call look for their default file in the shipped data.
    kiv::SetDataDirectory(data.string());
    CDrumAssign shipped;
    EXPECT_EQ(shipped.Format(), fromTone.Format());
    EXPECT_EQ(shipped.Format(), kKit);
}

}  // namespace
