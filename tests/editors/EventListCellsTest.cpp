// What the event list shows: the cells of every kind of event it lists, the end row, the filter,
// overlapping parts, the conductor tracks' rows, and a song without a MIDI track.
#include "CBeatMap.h"
#include "CTempoTrack.h"
#include "CVolumeEvent.h"
#include "CVolumeTrack.h"
#include "EPlayerNotify.h"
#include "EventListFixture.h"
#include "EventUtils.h"
#include "KivResourceIds.h"
#include "MidiMessages.h"
#include "MusicUtils.h"
#include "TestPaths.h"
#include "ToneTestUtil.h"

#include <gtest/gtest.h>

namespace kiv::test {
namespace {

using Texts = std::vector<std::string>;

// A tone definition: tones 0 "钢琴" and bank 1 "亮钢琴", kits 0 and 8, and the drum names of key
// 36 for both kits.
std::unique_ptr<CInstrument> LoadTones()
{
    using tonetest::Gbk;
    using tonetest::Rows;
    const std::string kitSlots = "[36 38 42 44 46 48 49 50 51 52 53 54 55 56 57]";
    return tonetest::LoadBytes("HORIZ_XSB,1\nKIVSX_TN\nTYPE,T\nPAGE,0,Main\nTONE\n" + Gbk("钢琴") + "\n" + Rows(127) +
                               "PAGE,1,Var\nTONE\n" + Gbk("亮钢琴") + "\n" + Rows(127) +
                               "KIVSX_DRSET\nTYPE,D\nPAGE,127,Kits\nTONE\n" + kitSlots + Gbk("标准组") + "\n" + Rows(7) +
                               kitSlots + Gbk("房间组") + "\n" + Rows(120) + "KIVSX_DRTN\nPAGE,127,Drums\nTONE\n" + Rows(36) +
                               Gbk("低音鼓 1,,,,,,,,房间低音鼓") + "\n" + Rows(91));
}

class EventListCells : public EventListFixture {
protected:
    void SetUp() override
    {
        EventListFixture::SetUp();
        m_tones = LoadTones();
        g_portInstruments[0] = m_tones.get();
        m_track = Track(0);
        EmptyTrack(m_track);
    }
    std::unique_ptr<CInstrument> m_tones;
    CMidiTrack* m_track = nullptr;
};

TEST_F(EventListCells, EveryListedKindShowsItsTimeTypeValueAndInformation)
{
    Add(m_track, 0, MEK_CONTROL_CHANGE, 0, 1);
    Add(m_track, 0, MEK_CONTROL_CHANGE, 32, 0);
    Add(m_track, 0, MEK_PROGRAM_CHANGE, 0);
    Add(m_track, 0, MEK_CONTROL_CHANGE, 1, 64);  // modulation: never listed
    Add(m_track, 0, MEK_CONTROL_CHANGE, 7, 100);
    Add(m_track, 0, MEK_CONTROL_CHANGE, 10, 64);
    Add(m_track, 0, MEK_CONTROL_CHANGE, 11, 127);
    Add(m_track, 0, MEK_CONTROL_CHANGE, 91, 40);
    Add(m_track, 0, MEK_CONTROL_CHANGE, 93, 5);
    Add(m_track, 0, MEK_CONTROL_CHANGE, 94, 6);
    Add(m_track, 480, MEK_NOTE, 61, 90, 480);
    Add(m_track, 960, MEK_PITCH_BEND, -100);
    {
        CSongLock lock = Song().Lock();
        CMidiEvent* range = NewBendRangeEvent(960, 12);
        Song().InsertTrackEvent(m_track, range);
    }
    Add(m_track, 1920, MEK_CONTROL_CHANGE, 0, 0);
    Add(m_track, 1920, MEK_PROGRAM_CHANGE, 0);
    Add(m_track, 2400, MEK_PROGRAM_CHANGE, 5);
    Add(m_track, 2880, MEK_NOTE, 48, 64, 2000);  // longer than a whole note: no value name
    OpenList();
    const std::vector<Texts> expected = {
        {" 1", " 1", "  0", "BankMSB", "", "1", ""},
        {" 1", " 1", "  0", "BankLSB", "", "0", ""},
        {" 1", " 1", "  0", "Program", "", "0", "亮钢琴(1:0)"},
        {" 1", " 1", "  0", "TrackVolume", "", "100", ""},
        {" 1", " 1", "  0", "Panpot", "", "64", ""},
        {" 1", " 1", "  0", "Expression", "", "127", ""},
        {" 1", " 1", "  0", "Reverb", "", "40", ""},
        {" 1", " 1", "  0", "Chorus", "", "5", ""},
        {" 1", " 1", "  0", "Delay", "", "6", ""},
        {" 1", " 2", "  0", " 61(C#5)", "480", "90", "4分音符"},
        {" 1", " 3", "  0", "PitchBend", "", "-100", ""},
        {" 1", " 3", "  0", "PBRange", "", "12", ""},
        {" 2", " 1", "  0", "BankMSB", "", "0", ""},
        {" 2", " 1", "  0", "Program", "", "0", "钢琴"},
        {" 2", " 2", "  0", "Program", "", "5", "(0:0)"},
        {" 2", " 3", "  0", " 48(C4)", "2000", "64", ""},
    };
    ASSERT_EQ(m_view->GetEventRowCount(), int(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(RowTexts(int(i) + 1), expected[i]) << "row " << i + 1;
    EXPECT_EQ(RowTexts(0), (Texts{"时间", "", "", "类型", "GT", "Vel/Param", "信息"}));
    // The end row: the song's end as measure, beat and tick.
    int measure = 0, beat = 0, tick = 0;
    CBeatMap::GetGlobal()->TickToMBT(Song().GetSongEnd(), measure, beat, tick);
    EXPECT_EQ(RowTexts(LastRow()), (Texts{FormatString("% 2d", measure + 1).c_str(), " 1", "  0", "音轨结束", "", "", ""}));
    // Notes are black, every other event blue, the time cells and the end row red.
    SGridItem item;
    item.mask = GIM_TEXTCOLOUR | GIM_STATE;
    for (const auto& [row, col, colour] : std::vector<std::tuple<int, int, COLORREF>>{
             {10, 3, RGB(0, 0, 0)}, {1, 3, RGB(0, 0, 255)}, {10, 0, RGB(255, 0, 0)}, {LastRow(), 3, RGB(255, 0, 0)}}) {
        item.row = row;
        item.col = col;
        ASSERT_TRUE(Grid()->GetItem(&item));
        EXPECT_EQ(item.textColour, colour) << row << "," << col;
    }
    // Only a note's key and gate cells are editable besides the time and value cells.
    auto readOnly = [&](int row, int col) { return (Grid()->GetItemState(row, col) & CELL_READONLY) != 0; };
    EXPECT_FALSE(readOnly(10, 3));
    EXPECT_FALSE(readOnly(10, 4));
    EXPECT_TRUE(readOnly(1, 3));
    EXPECT_TRUE(readOnly(1, 4));
    EXPECT_TRUE(readOnly(10, 6));
    EXPECT_TRUE(readOnly(LastRow(), 0));
}

TEST_F(EventListCells, TiedNotesCarryTheirPlaceInTheChain)
{
    CMidiEvent* first = Add(m_track, 0, MEK_NOTE, 60, 100, 240);
    CMidiEvent* middle = Add(m_track, 240, MEK_NOTE, 60, 100, 240);
    CMidiEvent* last = Add(m_track, 480, MEK_NOTE, 60, 100, 120);
    ASSERT_TRUE(TieNotes(first, middle));
    ASSERT_TRUE(TieNotes(middle, last));
    OpenList();
    EXPECT_EQ(Text(1, 6), "8分音符 Tai↓");
    EXPECT_EQ(Text(2, 6), "8分音符 Tai↑↓");
    EXPECT_EQ(Text(3, 6), "16分音符 Tai↑");
}

TEST_F(EventListCells, DrumNotesAreNamedByTheKitInForceAndProgramChangesByTheKitName)
{
    CMidiTrack* drums = Track(CSong::kDrumTrackId);
    ASSERT_EQ(drums->GetChannel(), 9);
    EmptyTrack(drums);
    Add(drums, 0, MEK_NOTE, 36, 100, 120);
    Add(drums, 480, MEK_PROGRAM_CHANGE, 8);
    Add(drums, 480, MEK_NOTE, 36, 100, 120);  // at the program change's tick: the new kit
    Add(drums, 960, MEK_NOTE, 36, 100, 2000);
    // Filed before the program change at its tick, the note still sounds the new kit.
    Add(drums, 1440, MEK_NOTE, 36, 100, 120);
    Add(drums, 1440, MEK_PROGRAM_CHANGE, 0);
    Add(drums, 1920, MEK_NOTE, 36, 100, 120);
    OpenList();
    Show(CSong::kDrumTrackId);
    ASSERT_EQ(m_view->GetEventRowCount(), 7);
    EXPECT_EQ(Text(1, 6), "低音鼓 1");
    EXPECT_EQ(Text(2, 6), "房间组");
    EXPECT_EQ(Text(3, 6), "房间低音鼓");
    EXPECT_EQ(Text(4, 6), "房间低音鼓") << "a drum note never shows a note value";
    EXPECT_EQ(Text(5, 6), "低音鼓 1");
    EXPECT_EQ(Text(7, 6), "低音鼓 1");
}

// Enter places its note's row (and those of the notes it pushes) among the rows already built,
// and its undo and redo make the rows of the ticks they touch again: every cell must read as
// after a rebuild, the kit and bank names in force included, the rows after those ticks too.
TEST_F(EventListCells, RowsAfterEnterAndItsUndoReadAsARebuildOfTheListWould)
{
    struct Event {
        int tick, kind, a, b, length;
    };
    struct Case {
        const char* what;
        std::vector<Event> events;
        int row;
        UINT filter;  // 0: every kind
    } cases[] = {
        {"room after the note", {{0, MEK_NOTE, 36, 100, 120}, {480, MEK_PROGRAM_CHANGE, 8, 0, 0}, {480, MEK_NOTE, 36, 100, 120}}, 1, 0},
        {"the copy pushes the notes it meets",
         {{0, MEK_NOTE, 36, 100, 120}, {100, MEK_NOTE, 38, 100, 120}, {230, MEK_NOTE, 42, 100, 120},
          {240, MEK_PROGRAM_CHANGE, 8, 0, 0}, {240, MEK_NOTE, 36, 100, 120}},
         1, 0},
        {"the copy pushes a note sounding since before its tick past a volume",
         {{0, MEK_NOTE, 36, 100, 240}, {120, MEK_NOTE, 38, 100, 480}, {300, MEK_CONTROL_CHANGE, 7, 90, 0}},
         1, 0},
        {"on a program change with another at its tick",
         {{0, MEK_NOTE, 36, 100, 120}, {480, MEK_PROGRAM_CHANGE, 8, 0, 0}, {480, MEK_PROGRAM_CHANGE, 0, 0, 0}, {960, MEK_NOTE, 36, 100, 120}},
         2, 0},
        {"after bank selects",
         {{0, MEK_CONTROL_CHANGE, 0, 1, 0}, {0, MEK_CONTROL_CHANGE, 32, 0, 0}, {0, MEK_PROGRAM_CHANGE, 8, 0, 0}, {240, MEK_NOTE, 36, 100, 120},
          {1920, MEK_CONTROL_CHANGE, 0, 0, 0}, {1920, MEK_NOTE, 36, 100, 120}},
         4, 0},
        {"the note not listed", {{0, MEK_PROGRAM_CHANGE, 8, 0, 0}, {480, MEK_NOTE, 36, 100, 120}}, 1, ID_EVENT_FILTER_NOTE + 2},
        // Only notes listed: what changed the kit since the row before is not a row.
        {"a program change between, not listed", {{0, MEK_NOTE, 36, 100, 120}, {60, MEK_PROGRAM_CHANGE, 8, 0, 0}}, 1, ID_EVENT_FILTER_NOTE},
        {"a bank select between, not listed",
         {{0, MEK_PROGRAM_CHANGE, 8, 0, 0}, {0, MEK_NOTE, 36, 100, 120}, {60, MEK_CONTROL_CHANGE, 0, 1, 0}},
         1, ID_EVENT_FILTER_NOTE},
    };
    CMidiTrack* drums = Track(CSong::kDrumTrackId);
    OpenList();
    Show(CSong::kDrumTrackId);
    auto rows = [&] { return RowsTexts(LastRow()); };
    for (const Case& c : cases) {
        Command(ID_EVENT_FILTER_ALL);
        if (c.filter)
            Command(c.filter);
        EmptyTrack(drums);
        for (const Event& e : c.events)
            Add(drums, e.tick, e.kind, e.a, e.b, e.length);
        Refresh();
        const int listed = m_view->GetEventRowCount();
        Focus(c.row, 3);
        const std::size_t steps = UndoCount();
        Key(Qt::Key_Return, Qt::NoModifier, "\r");
        ASSERT_EQ(UndoCount(), steps + 1) << c.what;
        EXPECT_EQ(m_view->GetEventRowCount(), listed + (c.filter == ID_EVENT_FILTER_NOTE + 2 ? 0 : 1)) << c.what;
        const auto expectAsRebuilt = [&](const char* after) {
            const std::vector<Texts> shown = rows();
            Refresh();
            EXPECT_EQ(shown, rows()) << c.what << ", after " << after;
        };
        expectAsRebuilt("Enter");
        m_doc->OnEditUndo();
        EXPECT_EQ(m_view->GetEventRowCount(), listed) << c.what;
        expectAsRebuilt("its undo");
        m_doc->OnEditRedo();
        expectAsRebuilt("its redo");
    }
}

// A tone moved past another changes what the rows after both show. The move's undo and redo make
// only the rows of the ticks they touch again, so they must see that the rows after those ticks
// no longer stand: the kit, or the bank, in force there changes back.
TEST_F(EventListCells, AToneMovedPastAnotherAndItsUndoRenameTheRowsAfterBoth)
{
    struct Event {
        int tick, kind, a, b;
    };
    struct Case {
        const char* what;
        int track;
        std::vector<Event> events;
        int from, to;  // the tone's tick
    } cases[] = {
        {"a drum kit",
         CSong::kDrumTrackId,
         {{0, MEK_NOTE, 36, 100}, {480, MEK_PROGRAM_CHANGE, 8, 0}, {960, MEK_PROGRAM_CHANGE, 0, 0}, {1440, MEK_NOTE, 36, 100}},
         480, 1200},
        {"a bank",
         0,
         {{0, MEK_CONTROL_CHANGE, 0, 1}, {0, MEK_PROGRAM_CHANGE, 0, 0}, {480, MEK_CONTROL_CHANGE, 0, 0},
          {480, MEK_PROGRAM_CHANGE, 0, 0}, {960, MEK_CONTROL_CHANGE, 0, 1}, {960, MEK_PROGRAM_CHANGE, 0, 0},
          {1440, MEK_PROGRAM_CHANGE, 0, 0}},
         480, 1200},
    };
    OpenList();
    // The event rows, the end row left out.
    auto rows = [&] { return RowsTexts(LastRow() - 1); };
    for (const Case& c : cases) {
        CMidiTrack* track = Track(c.track);
        EmptyTrack(track);
        CMidiEvent* tone = nullptr;
        for (const Event& e : c.events) {
            CMidiEvent* added = Add(track, e.tick, e.kind, e.a, e.b, e.kind == MEK_NOTE ? 120 : 0);
            if (e.tick == c.from && e.kind == MEK_PROGRAM_CHANGE)
                tone = added;
        }
        ASSERT_NE(tone, nullptr) << c.what;
        Show(c.track);
        Refresh();
        const std::vector<Texts> before = rows();
        const std::size_t steps = UndoCount();
        ASSERT_EQ(m_doc->MoveTone(*track, *tone, c.to, nullptr), CKivDoc::EEditOutcome::Done) << c.what;
        ASSERT_EQ(UndoCount(), steps + 1) << c.what;
        const std::vector<Texts> moved = rows();
        Refresh();
        ASSERT_EQ(rows(), moved) << c.what << ": the rows as a rebuild makes them";
        ASSERT_NE(moved.back(), before.back()) << c.what << ": the last row shows another name";
        m_doc->OnEditUndo();
        EXPECT_EQ(rows(), before) << c.what << ", undone";
        m_doc->OnEditRedo();
        EXPECT_EQ(rows(), moved) << c.what << ", redone";
    }
}

TEST_F(EventListCells, TheFilterListsTheKindsChosenAndModulationNever)
{
    Add(m_track, 0, MEK_CONTROL_CHANGE, 1, 10);
    Add(m_track, 0, MEK_CONTROL_CHANGE, 7, 100);
    Add(m_track, 0, MEK_PROGRAM_CHANGE, 3);
    Add(m_track, 480, MEK_NOTE, 60, 100, 480);
    Add(m_track, 960, MEK_PITCH_BEND, 50);
    OpenList();
    auto types = [&] {
        Texts texts;
        for (int row = 1; row < LastRow(); ++row)
            texts.push_back(Text(row, 3));
        return texts;
    };
    EXPECT_EQ(types(), (Texts{"TrackVolume", "Program", " 60(C5)", "PitchBend"}));
    Command(ID_EVENT_FILTER_NOTE);
    EXPECT_EQ(types(), (Texts{" 60(C5)"}));
    EXPECT_EQ(State(ID_EVENT_FILTER_NOTE).m_nCheck, 1);
    EXPECT_EQ(State(ID_EVENT_FILTER_ALL).m_nCheck, 0);
    Command(ID_EVENT_FILTER_NOTE + 2);  // Program/LSB/MSB
    EXPECT_EQ(types(), (Texts{"Program", " 60(C5)"}));
    Command(ID_EVENT_FILTER_NOTE);
    EXPECT_EQ(types(), (Texts{"Program"}));
    Command(ID_EVENT_FILTER_ALL);
    EXPECT_EQ(types(), (Texts{"TrackVolume", "Program", " 60(C5)", "PitchBend"}));
    EXPECT_EQ(State(ID_EVENT_FILTER_ALL).m_nCheck, 1);
    EXPECT_FALSE(State(ID_TRACK_EXCLUDE_NOTE).m_bEnabled);
    EXPECT_FALSE(State(ID_TRACK_EXCLUDE_ALL).m_bEnabled);
}

TEST_F(EventListCells, OverlappingPartsAreListedPartByPart)
{
    Add(m_track, 0, MEK_NOTE, 60, 100, 480);
    Add(m_track, 1920, MEK_NOTE, 62, 100, 480);
    {
        // A second part starting in the first one's measure, later in the part map.
        CSongLock lock = Song().Lock();
        auto part = m_track->CreatePart(nullptr);
        part->SetTick(960);
        part->SetLength(1920);
        CPart* second = m_track->AddPart(std::move(part));
        auto* note = new CMidiEvent(0, 0, 960, MEK_NOTE, 64, 100, 0, 240);
        Song().AddEventToPart(note, second);
    }
    OpenList();
    Texts keys;
    for (int row = 1; row < LastRow(); ++row)
        keys.push_back(Text(row, 3));
    EXPECT_EQ(keys, (Texts{" 60(C5)", " 62(D5)", " 64(E5)"}));
    // The rows' ticks go back at the second part: a position whose event is not listed is
    // looked for among every row.
    Add(m_track, 990, MEK_PITCH_BEND, 50);
    Command(ID_EVENT_FILTER_NOTE);
    ASSERT_EQ(m_view->GetEventRowCount(), 3);
    m_view->SendMessage(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_POSITION, 1000);
    EXPECT_EQ(Grid()->GetFocusCell().row, 3) << "the last row before the position";
}

TEST_F(EventListCells, ConductorTracksShowTheirValues)
{
    {
        CSongLock lock = Song().Lock();
        SetSongTempo(0, 500000);
        ReplaceSongTempo(1920, 450000);
        Song().AddTimeSignature(1920 * 2, CBeatEvent(3, 4, 1920 * 2));
    }
    OpenList();
    Show(STI_TEMPO);
    EXPECT_EQ(m_view->GetListMode(), ELM_TEMPO);
    EXPECT_EQ(RowTexts(0), (Texts{"时间", "", "", "类型", "Tempo"}));
    EXPECT_EQ(RowTexts(1), (Texts{" 1", " 1", "  0", "Tempo", "120"}));
    EXPECT_EQ(RowTexts(2), (Texts{" 2", " 1", "  0", "Tempo", "133"}));
    EXPECT_EQ(Text(LastRow(), 3), "音轨结束");
    Show(STI_BEAT);
    EXPECT_EQ(m_view->GetListMode(), ELM_BEAT);
    EXPECT_EQ(Text(0, 4), "Beat");
    EXPECT_EQ(RowTexts(2), (Texts{" 3", " 1", "  0", "Beat", "3/4"}));
    // Only the measure of a signature is typed.
    EXPECT_FALSE(Grid()->GetItemState(2, 0) & CELL_READONLY);
    EXPECT_TRUE(Grid()->GetItemState(2, 1) & CELL_READONLY);
    EXPECT_TRUE(Grid()->GetItemState(2, 4) & CELL_READONLY);
    Show(STI_VOLUME);
    EXPECT_EQ(m_view->GetListMode(), ELM_MASTER_VOLUME);
    EXPECT_EQ(Text(0, 4), "Volume");
    EXPECT_EQ(Text(1, 3), "MasterVolume");
    EXPECT_EQ(Text(1, 4), "100");
    // Back to a MIDI track: seven columns again.
    Show(0);
    EXPECT_EQ(Grid()->GetColumnCount(), 7);
}

TEST_F(EventListCells, ASongFilesEventsShowAtTheirTimes)
{
    // The file counts 192 ticks a quarter note; the song 480.
    ASSERT_TRUE(m_doc->OnOpenDocument(kiv::test::TestDataPath("/midi/songs/Carpet_of_the_Sun_karaoke_meta_text.mid").c_str()));
    g_portInstruments[0] = m_tones.get();
    OpenList();
    int drums = -1;
    for (CTrack* track : Song().GetTracks())
        if (auto* midi = dynamic_cast<CMidiTrack*>(track); midi && midi->GetChannel() == 9 && drums < 0)
            drums = midi->GetId();
    Show(1);
    // Track 5 of the file: controllers at 0, the bank at 200 and 202, program 25 at 203, the
    // first note (47, velocity 92) from 778 to 958.
    EXPECT_EQ(RowTexts(3), (Texts{" 1", " 2", " 20", "BankMSB", "", "0", ""}));
    EXPECT_EQ(RowTexts(5), (Texts{" 1", " 2", " 28", "Program", "", "25", "(0:0)"}));
    EXPECT_EQ(RowTexts(11), (Texts{" 2", " 1", " 25", " 47(B3)", "450", "92", "4分音符"}));
    ASSERT_GE(drums, 0);
    Show(drums);
    // The file's drum track: the first notes at 6912 and 7104.
    EXPECT_EQ(RowTexts(9), (Texts{" 10", " 1", "  0", " 64(E5)", "60", "100", ""}));
    EXPECT_EQ(RowTexts(10), (Texts{" 10", " 2", "  0", " 62(D5)", "60", "100", ""}));
}

TEST_F(EventListCells, ATrackWithoutEventsAndASongWithoutMidiTracksListOnlyTheEndRow)
{
    OpenList();
    EXPECT_EQ(Grid()->GetRowCount(), 2);
    EXPECT_EQ(Text(1, 3), "音轨结束");
    m_window->DestroyWindow();
    m_window = nullptr;
    // Every MIDI track gone.
    {
        CSongLock lock = Song().Lock();
        for (int id = 0; id < 16; ++id)
            Song().FindTrack(id)->SetKind(TK_MEMO);
        Song().SetActiveTrack(nullptr);
    }
    OpenList();
    EXPECT_EQ(m_view->GetShownTrack(), nullptr);
    EXPECT_EQ(Grid()->GetRowCount(), 2);
    EXPECT_EQ(Text(1, 3), "音轨结束");
}

}  // namespace
}  // namespace kiv::test
