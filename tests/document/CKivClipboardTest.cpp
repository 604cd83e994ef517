// The clipboard's record: the bytes a copy writes for a small selection, the formats that keep
// one editor's and mode's material from another, and a reader that trusts nothing it is given.
//
// The golden record is written by its test itself: run
//   KIV_UPDATE_GOLDEN=1 test_document --gtest_filter=CKivClipboardTest.TheRecordOfASmallSelectionIsTheGoldenOne
// after a deliberate change of the record or of an event's record, and commit the new file. The
// clipboard's fuzz target takes the file as a seed.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "CArchive.h"
#include "CFile.h"
#include "CKivClipboard.h"
#include "CRepeatEvent.h"
#include "CTempoEvent.h"
#include "Clipboard.h"
#include "EEditorKind.h"
#include "StrategyFixture.h"
#include "TestPaths.h"

namespace {

const std::filesystem::path kGoldenDir = std::filesystem::path(kiv::test::SourcePath()) / "tests/document/data/clipboard";

std::vector<BYTE> ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::int32_t WordAt(const std::vector<BYTE>& bytes, size_t offset)
{
    std::int32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

void PutWord(std::vector<BYTE>& bytes, size_t offset, std::int32_t value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

class CKivClipboardTest : public StrategyFixture {
protected:
    void SetUp() override
    {
        StrategyFixture::SetUp();
        kiv::EmptyClipboard();
    }
    // The record of the chord the golden file holds: two notes of track 2 copied in the piano
    // roll with the arrow tool, the range marked from the first note to the end of the second.
    std::vector<BYTE> ChordRecord()
    {
        m_frame.editorKind = EDITOR_PIANO_ROLL;
        SetTool(EDIT_TOOL_ARROW);
        Song().SetPosition(CSong::POS_RANGE_START, 480);
        Song().SetPosition(CSong::POS_RANGE_END, 1439);
        CEventList list;
        list.Add(NewNote(Track(1), 480, 64, 240));
        list.Add(NewNote(Track(1), 960, 60, 480));
        NumberSerials(list);
        return m_doc->BuildClipboardData(list);
    }
    // Serial numbers are stored; the player's thread takes serials of its own while a test runs,
    // so the golden records number their events themselves, from 100.
    static void NumberSerials(const CEventList& list)
    {
        int serial = 100;
        for (const auto& entry : list)
            entry.second->SetSerial(serial++);
    }
    // A record of one note at the tick, with the spans given.
    static std::vector<BYTE> OneNote(int tick, int key, int tickSpan, int keySpan)
    {
        CEventList list;
        list.Add(new CMidiEvent(0, 0, tick, MEK_NOTE, key, 100, 0, 480));
        return CKivClipboard::Write(tickSpan, keySpan, list);
    }
};

// Writes the golden file, or compares the record with it.
void ExpectGolden(const std::vector<BYTE>& record, const char* name)
{
    const std::filesystem::path golden = kGoldenDir / name;
    if (std::getenv("KIV_UPDATE_GOLDEN")) {
        std::filesystem::create_directories(kGoldenDir);
        std::ofstream out(golden, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(record.data()), std::streamsize(record.size()));
        ASSERT_TRUE(out.good());
        GTEST_SKIP() << "golden file written: " << golden;
    }
    EXPECT_EQ(record, ReadFileBytes(golden)) << name;
}

TEST_F(CKivClipboardTest, TheRecordOfASmallSelectionIsTheGoldenOne)
{
    const std::vector<BYTE> record = ChordRecord();
    // The header: zero, the tick span (480 to 1439), zero, the key span (60 to 64); then two
    // events, each a MIDI event (type 0).
    ASSERT_GE(record.size(), 24u);
    EXPECT_EQ(WordAt(record, 0), 0);
    EXPECT_EQ(WordAt(record, 4), 959);
    EXPECT_EQ(WordAt(record, 8), 0);
    EXPECT_EQ(WordAt(record, 12), 4);
    EXPECT_EQ(WordAt(record, 16), 2);
    EXPECT_EQ(WordAt(record, 20), EET_MIDI);
    ExpectGolden(record, "piano-select.bin");

    // Read back: ticks from the range's start, keys down from the highest note.
    CEventList read;
    CRect area;
    ASSERT_TRUE(CKivClipboard::Read(record.data(), record.size(), true, read, area));
    EXPECT_EQ(area, CRect(0, 4, 959, 0));
    Events notes;
    for (const auto& entry : read)
        notes.push_back({entry.first, static_cast<CMidiEvent*>(entry.second)->GetA(), entry.second->GetLength()});
    EXPECT_EQ(notes, (Events{{0, 0, 240}, {480, -4, 480}}));
}

TEST_F(CKivClipboardTest, TheRecordOfABarOfEveryTrackIsTheGoldenOne)
{
    // A new song's first bar: every track's opening controllers and program, the tempo, the
    // time signature and the master volume, with a note.
    m_frame.editorKind = EDITOR_SCORE;
    SetTool(EDIT_TOOL_BAR_UNIT);
    AddNote(3, 960, 67);
    Song().SetPosition(CSong::POS_RANGE_END, kBar - 1);
    CEventList list;
    ASSERT_TRUE(Song().GetEventsInRange(list, -1, -1, false));
    NumberSerials(list);
    const std::vector<BYTE> record = m_doc->BuildClipboardData(list);
    EXPECT_EQ(WordAt(record, 4), kBar - 1);
    EXPECT_EQ(WordAt(record, 12), 0);
    EXPECT_EQ(WordAt(record, 16), int(list.size()));
    ExpectGolden(record, "score-measure.bin");
}

TEST_F(CKivClipboardTest, SpansFollowTheMarksAndTheKeyRange)
{
    struct Case {
        const char* what;
        int markStart, markEnd;
        int keyHigh, keyLow;  // the marked key range, -1: none
        std::vector<std::tuple<int, int, int>> notes;  // tick, key, length
        int tickSpan, keySpan;
        std::vector<int> keys;  // of the record, in order
    };
    const Case cases[] = {
        {"a single note of length 1 with both marks on it", 960, 960, -1, -1, {{960, 60, 1}}, 0, 0, {0}},
        {"marks wider than the notes", 0, 3839, -1, -1, {{960, 60, 480}}, 3839, 0, {0}},
        {"a marked key range widens upwards only", 960, 960, 70, 50, {{960, 72, 480}, {960, 40, 480}},
         479, 22, {0, -32}},
        {"a marked key range above the notes", 960, 960, 80, 70, {{960, 72, 480}}, 479, 10, {-8}},
    };
    m_frame.editorKind = EDITOR_PIANO_ROLL;
    SetTool(EDIT_TOOL_ARROW);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Song().SetPosition(CSong::POS_RANGE_START, c.markStart);
        Song().SetPosition(CSong::POS_RANGE_END, c.markEnd);
        Song().SetNoteRange(c.keyHigh, c.keyLow);
        CEventList list;
        for (auto [tick, key, length] : c.notes)
            list.Add(NewNote(Track(0), tick, key, length));
        const std::vector<BYTE> record = m_doc->BuildClipboardData(list);
        CEventList read;
        CRect area;
        ASSERT_TRUE(CKivClipboard::Read(record.data(), record.size(), true, read, area));
        EXPECT_EQ(area.right, c.tickSpan);
        EXPECT_EQ(area.top, c.keySpan);
        std::vector<int> keys;
        for (const auto& entry : read)
            keys.push_back(static_cast<CMidiEvent*>(entry.second)->GetA());
        EXPECT_EQ(keys, c.keys);
    }
}

TEST_F(CKivClipboardTest, OutsideThePianoRollsSelectModeKeysStayAsTheyAre)
{
    for (auto [kind, tool] : {std::pair{EDITOR_SCORE, EDIT_TOOL_ARROW}, std::pair{EDITOR_PIANO_ROLL, EDIT_TOOL_BAR_UNIT},
                              std::pair{EDITOR_EVENT_LIST, EDIT_TOOL_PENCIL}}) {
        m_frame.editorKind = kind;
        SetTool(tool);
        CEventList list;
        list.Add(NewNote(Track(0), 0, 64));
        list.Add(NewNote(Track(0), 0, 60));
        const std::vector<BYTE> record = m_doc->BuildClipboardData(list);
        EXPECT_EQ(WordAt(record, 12), 0) << kind << " " << tool;
        CEventList read;
        CRect area;
        ASSERT_TRUE(CKivClipboard::Read(record.data(), record.size(), false, read, area));
        EXPECT_EQ(static_cast<CMidiEvent*>(read.begin()->second)->GetA(), 64);
    }
}

TEST_F(CKivClipboardTest, RepeatMarksLeaveTheListAndTheRecord)
{
    SetTool(EDIT_TOOL_ARROW);
    CEventList list;
    list.Add(NewNote(Track(0), 0));
    auto* mark = new CRepeatEvent(1);
    mark->SetTick(0);
    list.Add(mark);
    const std::vector<BYTE> record = m_doc->BuildClipboardData(list);
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(list.begin()->second->GetType(), EET_MIDI);
    EXPECT_EQ(WordAt(record, 16), 1);

    // Repeat marks alone make no record: the clipboard keeps what it had.
    CEventList marks;
    marks.Add(new CRepeatEvent(2));
    EXPECT_TRUE(m_doc->BuildClipboardData(marks).empty());
    EXPECT_FALSE(m_doc->CopyToClipboard(nullptr, marks));
    EXPECT_FALSE(m_doc->CanPaste());
}

TEST_F(CKivClipboardTest, EachEditorAndModeHasItsOwnFormat)
{
    struct Case {
        int kind;
        int tool;
        const char* mime;
        bool relativeKeys;
    };
    const Case cases[] = {
        {EDITOR_NONE, EDIT_TOOL_ARROW, "application/x-kivapp.score.mode_select", false},
        {EDITOR_SCORE, EDIT_TOOL_PENCIL, "application/x-kivapp.score.mode_select", false},
        {EDITOR_SCORE, EDIT_TOOL_BAR_UNIT, "application/x-kivapp.score.mode_measure", false},
        {EDITOR_SCORE, EDIT_TOOL_TRACK_UNIT, "application/x-kivapp.score.mode_track", false},
        {EDITOR_PIANO_ROLL, EDIT_TOOL_ARROW, "application/x-kivapp.piano.mode_select", true},
        {EDITOR_PIANO_ROLL, EDIT_TOOL_ERASER, "application/x-kivapp.piano.mode_select", true},
        {EDITOR_PIANO_ROLL, EDIT_TOOL_BAR_UNIT, "application/x-kivapp.piano.mode_measure", false},
        {EDITOR_PIANO_ROLL, EDIT_TOOL_TRACK_UNIT, "application/x-kivapp.piano.mode_track", false},
        {EDITOR_EVENT_LIST, EDIT_TOOL_ARROW, "application/x-kivapp.event.mode_select", false},
        {EDITOR_EVENT_LIST, EDIT_TOOL_BAR_UNIT, "application/x-kivapp.event.mode_measure", false},
        {EDITOR_EVENT_LIST, EDIT_TOOL_TRACK_UNIT, "application/x-kivapp.event.mode_track", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mime);
        EXPECT_EQ(kiv::GetClipboardFormatMimeType(CKivClipboard::GetFormat(c.kind, c.tool)), CString(c.mime));
        EXPECT_EQ(CKivClipboard::HasRelativeKeys(c.kind, c.tool), c.relativeKeys);
    }
}

TEST_F(CKivClipboardTest, ADamagedOrForeignRecordIsRefusedWhole)
{
    const std::vector<BYTE> good = ChordRecord();
    struct Case {
        const char* what;
        std::function<void(std::vector<BYTE>&)> damage;
    };
    const Case cases[] = {
        {"no bytes", [](std::vector<BYTE>& b) { b.clear(); }},
        {"a header cut short", [](std::vector<BYTE>& b) { b.resize(15); }},
        {"the header alone", [](std::vector<BYTE>& b) { b.resize(16); }},
        {"the first word not zero", [](std::vector<BYTE>& b) { PutWord(b, 0, 1); }},
        {"the third word not zero", [](std::vector<BYTE>& b) { PutWord(b, 8, -1); }},
        {"a negative tick span", [](std::vector<BYTE>& b) { PutWord(b, 4, -1); }},
        {"a tick span past the tick limit", [](std::vector<BYTE>& b) { PutWord(b, 4, 0x0CCCCCCC); }},
        {"a negative key span", [](std::vector<BYTE>& b) { PutWord(b, 12, -1); }},
        {"a key span past 127", [](std::vector<BYTE>& b) { PutWord(b, 12, 128); }},
        {"more events than bytes", [](std::vector<BYTE>& b) { PutWord(b, 16, 1000000); }},
        {"a negative count", [](std::vector<BYTE>& b) { PutWord(b, 16, -2); }},
        {"an event class nobody knows", [](std::vector<BYTE>& b) { PutWord(b, 20, 9); }},
        {"the second event cut short", [](std::vector<BYTE>& b) { b.resize(b.size() - 5); }},
        {"bytes after the events", [](std::vector<BYTE>& b) { b.push_back(0); }},
        {"an event after the tick span", [](std::vector<BYTE>& b) { PutWord(b, 4, 479); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BYTE> bytes = good;
        c.damage(bytes);
        CEventList read;
        read.Add(new CTempoEvent(500000, 0));
        CRect area(1, 2, 3, 4);
        EXPECT_FALSE(CKivClipboard::Read(bytes.data(), bytes.size(), true, read, area));
        EXPECT_TRUE(read.empty());
        EXPECT_EQ(area, CRect(0, 0, 0, 0));
    }
    // An event before the range's start is refused too.
    const std::vector<BYTE> early = OneNote(-1, 60, 100, 0);
    CEventList read;
    CRect area;
    EXPECT_FALSE(CKivClipboard::Read(early.data(), early.size(), false, read, area));
}

TEST_F(CKivClipboardTest, KeysCountDownOnlyInTheRecordsThatSaySo)
{
    // A key below 0 in a record of relative keys is a key below the highest; in any other record
    // a note takes its key into 0..127, as a song file's does.
    const std::vector<BYTE> record = OneNote(0, -5, 0, 5);
    for (auto [relative, key] : {std::pair{true, -5}, std::pair{false, 0}}) {
        CEventList read;
        CRect area;
        ASSERT_TRUE(CKivClipboard::Read(record.data(), record.size(), relative, read, area));
        EXPECT_EQ(static_cast<CMidiEvent*>(read.begin()->second)->GetA(), key) << relative;
    }
    const std::vector<BYTE> tooLow = OneNote(0, -300, 0, 5);
    CEventList read;
    CRect area;
    ASSERT_TRUE(CKivClipboard::Read(tooLow.data(), tooLow.size(), true, read, area));
    EXPECT_EQ(static_cast<CMidiEvent*>(read.begin()->second)->GetA(), -127);
}

}  // namespace
