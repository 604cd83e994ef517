// The Edit menu's commands through the document, as the menu sends them: copy and paste in each
// tool mode and editor, material that would pass bar 999, repeats over equal notes, a whole
// track cut and pasted, bars deleted and inserted, the selection deleted with and without
// closing gaps, the commands' states, and a busy document or a damaged clipboard. Every change
// is one undo step, undone to the song's bytes before it and redone to those after it.
#include <algorithm>
#include <climits>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>

#include "CBeatEvent.h"
#include "CCmdUI.h"
#include "CKivClipboard.h"
#include "CTempoEvent.h"
#include "CVolumeEvent.h"
#include "CVolumeTrack.h"
#include "CBeatMap.h"
#include "CTempoMap.h"
#include "CTempoTrack.h"
#include "CKivDocSettings.h"
#include "Clipboard.h"
#include "EEditorKind.h"
#include "KivResourceIds.h"
#include "PrimitiveFixture.h"
#include "TestPaths.h"

namespace {

class EditCommandsTest : public PrimitiveFixture {
public:
    // For the cases' own steps.
    using DocumentFixture::m_frame;
    using DocumentFixture::Song;
    using PrimitiveFixture::EditHints;
    using PrimitiveFixture::SelectedNote;
    using PrimitiveFixture::SetMarks;
    using StrategyFixture::AddNote;
    using StrategyFixture::NotesOf;
    using StrategyFixture::PartsOf;
    using StrategyFixture::Track;

    void SetUp() override
    {
        PrimitiveFixture::SetUp();
        kiv::EmptyClipboard();
        Song().SetActiveTrack(&Track(0));
    }
    void TearDown() override
    {
        kiv::EmptyClipboard();
        PrimitiveFixture::TearDown();
    }

    // Runs the command and the request it may start, then expects that many undo steps that undo
    // and redo to the song's bytes.
    void Recorded(int steps, UINT id, const std::function<void()>& checkRightAfter = {})
    {
        PrimitiveFixture::Recorded(steps, [&] {
            Command(id);
            m_frame.RunCallbackTimer();
            if (checkRightAfter)
                checkRightAfter();
            return TRUE;
        });
    }
    // The command changes nothing, records nothing and leaves the modified mark.
    void Nothing(UINT id)
    {
        const std::vector<BYTE> before = SongBytes();
        const int steps = UndoSteps();
        const BOOL modified = m_doc->IsModified();
        Command(id);
        m_frame.RunCallbackTimer();
        EXPECT_EQ(SongBytes(), before);
        EXPECT_EQ(UndoSteps(), steps);
        EXPECT_EQ(m_doc->IsModified(), modified);
    }
    // The history's length and where its cursor stands: a redo branch counts.
    std::pair<int, int> History()
    {
        return {m_doc->GetUndoStack()->GetCount(), m_doc->GetUndoStack()->GetCursor()};
    }
    // The editor and the tool (a new tool deselects every event and puts the marks at the
    // current position).
    void Use(int editor, EEditTool tool)
    {
        m_frame.editorKind = editor;
        SetTool(tool);
    }
    void SetNow(int tick) { Song().SetPosition(CSong::POS_CURRENT, tick); }
    // A part of its own on the track over [tick, tick + length).
    void AddPart(int track, int tick, int length)
    {
        std::unique_ptr<CPart> part = Track(track).CreatePart(nullptr);
        part->SetTick(tick);
        part->SetLength(length);
        Track(track).AddPart(std::move(part));
        Song().UpdateEnd(false);
    }
    void SetScoreInputMethod(int method)
    {
        CKivDocSettings record = g_kivDocSettings;
        record.scoreInputMethod = method;
        const std::vector<BYTE> bytes = record.ToBytes();
        m_app->WriteProfileBinary(CKivDocSettings::kSection, CKivDocSettings::kEntry, bytes.data(),
                                  UINT(bytes.size()));
        m_doc->LoadSettings();
        ASSERT_EQ(m_doc->GetScoreInputMethod(), method);
    }
    // The clipboard's record as the current editor and tool read it: its area and event count.
    std::pair<CRect, size_t> Clipboard()
    {
        CEventList list;
        const CRect area = m_doc->ReadClipboard(nullptr, list);
        return {area, list.size()};
    }
    int Bars() { return Song().GetSongEnd() / kBar; }
    std::vector<BYTE> SongBytesForCheck() { return SongBytes(); }
    using DocumentFixture::NewSong;
    using DocumentFixture::PathOf;
};

// ---- Copy, then paste in the same editor and mode ----

struct PasteCase {
    const char* name;
    int editor;
    EEditTool tool;
    // Puts the song's material in place (after the tool was chosen) and selects what to copy.
    std::function<void(EditCommandsTest&)> prepare;
    // Between the copy and the paste: the current position, the active track ...
    std::function<void(EditCommandsTest&)> move;
    std::function<void(EditCommandsTest&)> check;
};

void PrintTo(const PasteCase& c, std::ostream* out)
{
    *out << c.name;
}

class EditPasteTest : public EditCommandsTest, public ::testing::WithParamInterface<PasteCase> {};

TEST_P(EditPasteTest, ACopyPastesAsOneStep)
{
    const PasteCase& c = GetParam();
    Use(c.editor, c.tool);
    c.prepare(*this);
    ASSERT_TRUE(Enabled(ID_EDIT_COPY));
    EXPECT_FALSE(Enabled(ID_EDIT_PASTE));
    const std::vector<BYTE> before = SongBytes();
    Command(ID_EDIT_COPY);
    EXPECT_EQ(SongBytes(), before);
    EXPECT_EQ(UndoSteps(), 0);
    EXPECT_TRUE(Enabled(ID_EDIT_PASTE));
    c.move(*this);
    Recorded(1, ID_EDIT_PASTE);
    c.check(*this);
}

INSTANTIATE_TEST_SUITE_P(
    EachMode, EditPasteTest,
    ::testing::Values(
        PasteCase{"EventListSelectionAtTheSongEnd", EDITOR_EVENT_LIST, EDIT_TOOL_ARROW,
                  [](EditCommandsTest& t) {
                      t.SelectedNote(0, 0, 60);
                      t.SelectedNote(0, 480, 62);
                  },
                  [](EditCommandsTest& t) { t.SetNow(t.Song().GetSongEnd()); },
                  [](EditCommandsTest& t) {
                      EXPECT_EQ(t.NotesOf(0), (Events{{0, 60, 480}, {480, 62, 480}, {1920, 60, 480}, {2400, 62, 480}}));
                      EXPECT_EQ(t.Bars(), 2);
                      // The song grew: every track is told, over both ends.
                      const auto hints = t.EditHints();
                      ASSERT_EQ(hints.size(), 1u);
                      EXPECT_EQ(hints[0].track, kAll);
                      EXPECT_EQ(hints[0].range.to, 3840);
                  }},
        PasteCase{"PianoRollChordAimedAtTheCaretKey", EDITOR_PIANO_ROLL, EDIT_TOOL_ARROW,
                  [](EditCommandsTest& t) {
                      for (int key : {60, 64, 67})
                          t.SelectedNote(0, 0, key);
                  },
                  [](EditCommandsTest& t) {
                      t.SetNow(960);
                      t.m_frame.pianoCaretKey = 72;
                  },
                  [](EditCommandsTest& t) {
                      EXPECT_EQ(t.NotesOf(0), (Events{{0, 60, 480}, {0, 64, 480}, {0, 67, 480}, {960, 65, 480},
                                                      {960, 69, 480}, {960, 72, 480}}));
                  }},
        PasteCase{"PianoRollWithoutACaretKeepsKeysInRange", EDITOR_PIANO_ROLL, EDIT_TOOL_ARROW,
                  [](EditCommandsTest& t) { t.SelectedNote(0, 0, 64); },
                  [](EditCommandsTest& t) {
                      t.SetNow(960);
                      t.m_frame.pianoCaretKey = -1;
                  },
                  [](EditCommandsTest& t) {
                      EXPECT_EQ(t.NotesOf(0), (Events{{0, 64, 480}, {960, 60, 480}}));
                  }},
        PasteCase{"ScoreTracksTwoAndThreeLandOnTheActiveTrackAndTheNext", EDITOR_SCORE, EDIT_TOOL_ARROW,
                  [](EditCommandsTest& t) {
                      t.SelectedNote(1, 0, 60);
                      t.SelectedNote(2, 240, 62);
                  },
                  [](EditCommandsTest& t) {
                      t.SetNow(960);
                      t.Song().SetActiveTrack(&t.Track(4));
                  },
                  [](EditCommandsTest& t) {
                      EXPECT_EQ(t.NotesOf(4), (Events{{960, 60, 480}}));
                      EXPECT_EQ(t.NotesOf(5), (Events{{1200, 62, 480}}));
                      EXPECT_EQ(t.NotesOf(1), (Events{{0, 60, 480}}));
                  }},
        PasteCase{"BarUnitBarOneOfEveryTrackInBarThree", EDITOR_SCORE, EDIT_TOOL_BAR_UNIT,
                  [](EditCommandsTest& t) {
                      t.AddNote(0, 480, 60);
                      t.AddNote(1, 960, 62);
                      t.SetMarks(0, kBar - 1);
                  },
                  [](EditCommandsTest& t) {
                      t.AddNote(0, 2 * kBar, 70);
                      t.SetNow(2 * kBar + 100);
                  },
                  [](EditCommandsTest& t) {
                      // The bar is emptied in every track first; the material keeps its place in
                      // the bar.
                      EXPECT_EQ(t.NotesOf(0), (Events{{480, 60, 480}, {2 * kBar + 480, 60, 480}}));
                      EXPECT_EQ(t.NotesOf(1), (Events{{960, 62, 480}, {2 * kBar + 960, 62, 480}}));
                  }},
        PasteCase{"TrackUnitTrackInPlaceOfAnothersParts", EDITOR_PIANO_ROLL, EDIT_TOOL_TRACK_UNIT,
                  [](EditCommandsTest& t) {
                      t.AddNote(0, 0, 60)->SetSelected(true);
                      t.AddNote(0, 960, 64)->SetSelected(true);
                      t.AddNote(3, 480, 50);
                  },
                  [](EditCommandsTest& t) { t.Song().SetActiveTrack(&t.Track(3)); },
                  [](EditCommandsTest& t) {
                      EXPECT_EQ(t.NotesOf(3), (Events{{0, 60, 480}, {960, 64, 480}}));
                      EXPECT_EQ(t.PartsOf(t.Track(3)).size(), 1u);
                  }}),
    [](const ::testing::TestParamInfo<PasteCase>& info) { return std::string(info.param.name); });

TEST_F(EditCommandsTest, ACopyIsOfferedOnlyToItsEditorAndMode)
{
    Use(EDITOR_PIANO_ROLL, EDIT_TOOL_ARROW);
    SelectedNote(0, 0);
    Command(ID_EDIT_COPY);
    struct Case {
        int editor;
        EEditTool tool;
        bool offered;
    };
    for (const Case& c : {Case{EDITOR_PIANO_ROLL, EDIT_TOOL_PENCIL, true}, Case{EDITOR_SCORE, EDIT_TOOL_ARROW, false},
                          Case{EDITOR_EVENT_LIST, EDIT_TOOL_ARROW, false}, Case{EDITOR_PIANO_ROLL, EDIT_TOOL_BAR_UNIT, false},
                          Case{EDITOR_PIANO_ROLL, EDIT_TOOL_TRACK_UNIT, false}}) {
        SCOPED_TRACE(std::to_string(c.editor) + " " + std::to_string(c.tool));
        Use(c.editor, c.tool);
        EXPECT_EQ(m_doc->CanPaste(), c.offered);
        EXPECT_EQ(Enabled(ID_EDIT_PASTE), c.offered);
        EXPECT_EQ(Enabled(ID_EDIT_REPEAT), c.offered);
        if (!c.offered) {
            SetNow(960);
            // (Without material of its own the bar unit's paste empties a bar: not tried here.)
            if (c.tool != EDIT_TOOL_BAR_UNIT)
                Nothing(ID_EDIT_PASTE);
            Nothing(ID_EDIT_INSERT);
            EXPECT_EQ(Clipboard().second, 0u);
        }
    }
}

// ---- The bar limit ----

TEST_F(EditCommandsTest, MaterialThatWouldPassBar999IsRefusedWithNothingChanged)
{
    struct Case {
        const char* what;
        int editor;
        EEditTool tool;
        UINT command;
        int bar;  // 0-based bar of the current position
        bool refused;
    };
    const Case cases[] = {
        {"a paste of one track", EDITOR_EVENT_LIST, EDIT_TOOL_ARROW, ID_EDIT_PASTE, 998, true},
        {"a paste of two tracks", EDITOR_SCORE, EDIT_TOOL_ARROW, ID_EDIT_PASTE, 998, true},
        {"a paste of bars", EDITOR_SCORE, EDIT_TOOL_BAR_UNIT, ID_EDIT_PASTE, 998, true},
        {"a repeat", EDITOR_EVENT_LIST, EDIT_TOOL_ARROW, ID_EDIT_REPEAT, 998, true},
        {"a repeat of two tracks", EDITOR_SCORE, EDIT_TOOL_ARROW, ID_EDIT_REPEAT, 998, true},
        {"an insert", EDITOR_EVENT_LIST, EDIT_TOOL_ARROW, ID_EDIT_INSERT, 998, true},
        {"a paste that ends on the last bar", EDITOR_EVENT_LIST, EDIT_TOOL_ARROW, ID_EDIT_PASTE, 997, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewSong();
        kiv::EmptyClipboard();
        CModalRunner::Get().Reset();
        m_frame.callbackTimers.clear();
        Song().SetActiveTrack(&Track(0));
        Use(c.editor, c.tool);
        // Two bars of material: notes of tracks 1 and 2 in bars 1 and 2.
        SelectedNote(0, 0);
        SelectedNote(0, kBar + 960, 62);
        SelectedNote(1, kBar + 960, 64);
        SetMarks(0, 2 * kBar - 1);
        Command(ID_EDIT_COPY);
        ASSERT_TRUE(m_doc->CanPaste());
        SetNow(c.bar * kBar);
        if (c.refused)
            Nothing(c.command);
        else
            Recorded(1, c.command);
        EXPECT_EQ(BarLimitShown(MB_ICONHAND), c.refused);
        EXPECT_TRUE(m_frame.callbackTimers.empty());
    }
}

// A refused command changes nothing, and a command that changes the song is one step: whatever the
// editor, the tool, the marks (the selection between them, with or without the tempo change) and
// the command, on three songs. One a user saved: sixteen tracks of empty parts, two of them two
// bars long, far from bar 999, so that nothing asked of it is refused (blank bars go in although
// no part moves). Another reaches the end of bar 999 after a change to 3/4 in bar 4, with notes of
// two tracks in bars 1 to 3 and a tempo change on beat 2: what moves its later notes or bar lines
// is refused. In the third the active track's one part runs from bar 3 to a note in bar 999. A
// command that changes the song never takes it past bar 999.
TEST_F(EditCommandsTest, ARefusedInsertRepeatOrPasteLeavesTheSongAndTheHistoryAsTheyWere)
{
    struct SongCase {
        const char* name;
        std::function<void()> make;
        bool reachesBar999;
        // The limit is met often, and not only by the paste that checks it first.
        int refusedMoreThan;
    };
    const SongCase songs[] = {
        {"a song of empty parts",
         [this] { ASSERT_TRUE(m_doc->OnOpenDocument(kiv::test::TestDataPath("/blank-bars/empty-parts.kiv").c_str())); },
         false, 0},
        {"a song to the end of bar 999",
         [this] {
             NewSong();
             SetSongTempo(480, 400000);
             InsertSignature(3 * kBar, 3, 4);
             AddNote(0, CBeatMap::GetGlobal()->MeasureToTick(998, 0, 0));
             for (auto [track, tick] : {std::pair{0, 240}, std::pair{0, 2400}, std::pair{1, 960}, std::pair{1, 4000}})
                 AddNote(track, tick, 62 + tick % 7);
             Song().UpdateEnd(true);
         },
         true, 100},
        // The active track's only part starts at bar 3, so that an insert before it stretches
        // that part back and moves all its events; the material comes from the second track.
        {"a song whose active track starts at bar 3 and reaches bar 999",
         [this] {
             NewSong();
             Track(0).ClearParts();
             AddPart(0, 2 * kBar, kBar);
             AddNote(0, CBeatMap::GetGlobal()->MeasureToTick(998, 0, 0));
             for (int tick : {240, 960, 1700, 2400})
                 AddNote(1, tick, 62 + tick % 7);
             Song().UpdateEnd(true);
         },
         true, 50},
    };
    const std::pair<int, std::vector<EEditTool>> editors[] = {
        {EDITOR_SCORE, {EDIT_TOOL_ARROW, EDIT_TOOL_PENCIL, EDIT_TOOL_ERASER, EDIT_TOOL_BAR_UNIT, EDIT_TOOL_TRACK_UNIT}},
        {EDITOR_PIANO_ROLL, {EDIT_TOOL_ARROW, EDIT_TOOL_PENCIL, EDIT_TOOL_ERASER, EDIT_TOOL_BAR_UNIT, EDIT_TOOL_TRACK_UNIT}},
        {EDITOR_EVENT_LIST, {EDIT_TOOL_ARROW, EDIT_TOOL_PENCIL, EDIT_TOOL_ERASER}},
    };
    for (const SongCase& song : songs) {
        int refused = 0;
        for (const auto& [editor, tools] : editors)
            for (EEditTool tool : tools)
                for (int from : {0, 480, 1920})
                    for (int length : {240, 1920, 7680})
                        for (bool tempo : {false, true})
                            for (UINT id : {ID_EDIT_INSERT, ID_EDIT_REPEAT, ID_EDIT_PASTE}) {
                                SCOPED_TRACE(std::string(song.name) + ", editor " + std::to_string(editor) + ", tool "
                                             + std::to_string(tool) + ", marks " + std::to_string(from) + " + "
                                             + std::to_string(length) + (tempo ? ", the tempo too" : "")
                                             + ", command " + std::to_string(id));
                                kiv::EmptyClipboard();
                                CModalRunner::Get().Reset();
                                m_frame.callbackTimers.clear();
                                song.make();
                                Song().SetActiveTrack(&Track(0));
                                Use(editor, tool);
                                SetMarks(from, from + length);
                                SetNow(from);
                                for (int track : {0, 1})
                                    for (const auto& [start, part] : Track(track).GetParts())
                                        for (const auto& [tick, event] : part->GetEvents())
                                            event->SetSelected(tick >= from && tick <= from + length);
                                if (tempo)
                                    for (const auto& [end, change] : g_tempoMap)
                                        change->SetSelected(change->GetTick() >= from && change->GetTick() <= from + length);
                                Command(ID_EDIT_COPY);
                                CModalRunner::Get().Reset();
                                const std::vector<BYTE> before = SongBytes();
                                const std::vector<BYTE> unselected = UnselectedBytes();
                                const int steps = UndoSteps();
                                const BOOL modified = m_doc->IsModified();
                                Command(id);
                                m_frame.RunCallbackTimer();
                                if (BarLimitShown(MB_ICONHAND) || BarLimitShown(MB_ICONEXCLAMATION)) {
                                    ++refused;
                                    EXPECT_TRUE(song.reachesBar999) << "refused far from bar 999";
                                    EXPECT_EQ(SongBytes(), before) << "refused, yet changed";
                                    EXPECT_EQ(UndoSteps(), steps);
                                    EXPECT_EQ(m_doc->IsModified(), modified) << "refused, yet marked modified";
                                } else if (SongBytes() != before) {
                                    EXPECT_LE(Song().GetSongEnd(), CBeatMap::GetGlobal()->MeasureToTick(999, 0, 0))
                                        << "taken past bar 999";
                                    ASSERT_EQ(UndoSteps(), steps + 1) << "changed, yet not one step";
                                    m_doc->OnEditUndo();
                                    EXPECT_EQ(SongBytes(), unselected) << "undone to another song";
                                }
                            }
        if (song.reachesBar999)
            EXPECT_GT(refused, song.refusedMoreThan) << song.name;
    }
}

// The same with material that carries time signatures, copied as a user copies it: bars across a
// change of signature with the bar-unit tool, or a change selected in the conductor's lane with
// the notes of its bars. The song changes to 3/4 in bar 4 and back to 4/4 in bar 6, holds notes of
// two tracks in bars 1 to 7 and a note on the last beat of its last bar: bar 999, or bar 997, so
// that blank bars still go in and what the signatures move is refused only after them. A step
// undone before leaves a redo branch, which a refused command keeps too. A refused command leaves
// the song's bytes (the selection with them), the history and the modified mark as they were; a
// command that changes the song is one step that undoes to it.
TEST_F(EditCommandsTest, ARefusedCommandCarryingTimeSignaturesLeavesTheSongTheHistoryAndTheModifiedMark)
{
    constexpr int kThreeFour = 3 * kBar;
    constexpr int kFourFour = kThreeFour + 2 * 1440;
    struct Material {
        const char* name;
        bool barUnit;
        STickRange marks;
        // A select tool's copy: the change of signature selected, and the notes between the marks.
        int signature;
        bool notes;
    };
    const Material materials[] = {
        {"bars 3 and 4, across the change to 3/4", true, {2 * kBar, kThreeFour + 1440 - 1}, -1, false},
        {"bars 5 and 6, across the change back to 4/4", true, {kThreeFour + 1440, kFourFour + kBar - 1}, -1, false},
        {"bar 4 alone, in 3/4", true, {kThreeFour, kThreeFour + 1440 - 1}, -1, false},
        {"the change to 3/4 with the notes of bars 3 and 4", false, {2 * kBar, kThreeFour + 1440 - 1}, kThreeFour, true},
        {"the change back to 4/4 with the notes of bar 6", false, {kFourFour, kFourFour + kBar - 1}, kFourFour, true},
        {"the change to 3/4 alone", false, {kThreeFour, kThreeFour}, kThreeFour, false},
        // Bars with no change of their own, pasted over the bars that hold one.
        {"bar 7, in 4/4", true, {kFourFour + kBar, kFourFour + 2 * kBar - 1}, -1, false},
        {"bar 5, in 3/4", true, {kThreeFour + 1440, kFourFour - 1}, -1, false},
    };
    const std::pair<int, std::vector<EEditTool>> editors[] = {
        {EDITOR_SCORE, {EDIT_TOOL_ARROW, EDIT_TOOL_BAR_UNIT}},
        {EDITOR_PIANO_ROLL, {EDIT_TOOL_PENCIL, EDIT_TOOL_BAR_UNIT}},
        {EDITOR_EVENT_LIST, {EDIT_TOOL_ARROW}},
    };
    int refused = 0, done = 0;
    for (int lastBar : {998, 996})
        for (const Material& material : materials)
            for (const auto& [editor, tools] : editors)
                for (EEditTool tool : tools) {
                    if (material.barUnit != (tool == EDIT_TOOL_BAR_UNIT))
                        continue;
                    for (int now : {0, kBar, kThreeFour, kFourFour, kFourFour + kBar, lastBar * kBar})
                        for (UINT id : {ID_EDIT_INSERT, ID_EDIT_REPEAT, ID_EDIT_PASTE}) {
                            SCOPED_TRACE(std::string(material.name) + ", last bar " + std::to_string(lastBar + 1)
                                         + ", editor " + std::to_string(editor) + ", tool " + std::to_string(tool)
                                         + ", at " + std::to_string(now) + ", command " + std::to_string(id));
                            kiv::EmptyClipboard();
                            CModalRunner::Get().Reset();
                            m_frame.callbackTimers.clear();
                            NewSong();
                            InsertSignature(kThreeFour, 3, 4);
                            InsertSignature(kFourFour, 4, 4);
                            for (auto [track, tick] : {std::pair{0, 240}, std::pair{1, 960}, std::pair{0, 2 * kBar + 480},
                                                       std::pair{1, kThreeFour + 480}, std::pair{0, kThreeFour + 1440 + 960},
                                                       std::pair{1, kFourFour}, std::pair{0, kFourFour + kBar + 480}})
                                AddNote(track, tick, 60 + tick % 11);
                            AddNote(0, CBeatMap::GetGlobal()->MeasureToTick(lastBar, 3, 0));
                            Song().UpdateEnd(true);
                            Song().SetActiveTrack(&Track(0));
                            // A step undone: the redo branch.
                            MakeSongRegister(*m_doc)->Commit();
                            m_doc->OnEditUndo();
                            ASSERT_EQ(History(), std::pair(1, 0));
                            Use(editor, tool);
                            SetMarks(material.marks.from, material.marks.to);
                            if (!material.barUnit) {
                                for (int track : {0, 1})
                                    for (const auto& [start, part] : Track(track).GetParts())
                                        for (const auto& [tick, event] : part->GetEvents())
                                            event->SetSelected(material.notes && tick >= material.marks.from
                                                               && tick <= material.marks.to);
                                for (const auto& [end, beat] : *CBeatMap::GetGlobal())
                                    beat->SetSelected(beat->GetTick() == material.signature);
                            }
                            Command(ID_EDIT_COPY);
                            if (!m_doc->CanPaste())
                                continue;
                            SetNow(now);
                            CModalRunner::Get().Reset();
                            const std::vector<BYTE> before = SongBytes();
                            const std::vector<BYTE> unselected = UnselectedBytes();
                            const auto history = History();
                            const BOOL modified = m_doc->IsModified();
                            m_view.updates.clear();
                            Command(id);
                            m_frame.RunCallbackTimer();
                            if (BarLimitShown(MB_ICONHAND) || BarLimitShown(MB_ICONEXCLAMATION)) {
                                ++refused;
                                EXPECT_EQ(SongBytes(), before) << "refused, yet changed";
                                EXPECT_EQ(History(), history) << "refused, yet the history changed";
                                EXPECT_EQ(m_doc->IsModified(), modified) << "refused, yet marked modified";
                                // Refused before anything moved, so that no window showed a song
                                // half changed: but for the blank bars of a bar-unit insert, and
                                // for the collisions that blinked and went before the material.
                                const bool blinked = std::any_of(m_view.updates.begin(), m_view.updates.end(),
                                                                 [](const auto& u) { return u.code == KIVHINT_BLINK; });
                                if (!blinked && !(material.barUnit && id == ID_EDIT_INSERT))
                                    EXPECT_TRUE(EditHints().empty()) << "refused after the song had changed";
                            } else if (SongBytes() != before) {
                                ++done;
                                EXPECT_LE(Song().GetSongEnd(), CBeatMap::GetGlobal()->MeasureToTick(999, 0, 0))
                                    << "taken past bar 999";
                                ASSERT_EQ(History(), std::pair(history.second + 1, history.second + 1))
                                    << "changed, yet not one step";
                                m_doc->OnEditUndo();
                                EXPECT_EQ(SongBytes(), unselected) << "undone to another song";
                            }
                        }
                }
    // Both happen, each often.
    EXPECT_GT(refused, 30);
    EXPECT_GT(done, 30);
}

// ---- Repeat ----

TEST_F(EditCommandsTest, ARepeatOverEqualNotesBlinksThemAndReplacesThemInOneStep)
{
    Use(EDITOR_EVENT_LIST, EDIT_TOOL_ARROW);
    SelectedNote(0, 0, 60);
    SelectedNote(0, 480, 62);
    Command(ID_EDIT_COPY);
    const std::vector<BYTE> before = UnselectedBytes();
    const Events notes = NotesOf(0);

    Command(ID_EDIT_REPEAT);
    // The equal notes blink before they go; meanwhile nothing else edits.
    ASSERT_EQ(m_frame.callbackTimers.size(), 1u);
    EXPECT_TRUE(m_doc->IsBusy(CKivDoc::BUSY_EDIT_REQUEST));
    for (UINT id : {ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_PASTE, ID_EDIT_REPEAT, ID_EDIT_INSERT, ID_EDIT_DELETE})
        EXPECT_FALSE(Enabled(id)) << id;
    for (UINT id : {ID_EDIT_PASTE, ID_EDIT_REPEAT, ID_EDIT_INSERT, ID_EDIT_DELETE})
        Command(id);
    EXPECT_EQ(m_frame.callbackTimers.size(), 1u);
    EXPECT_EQ(UnselectedBytes(), before);
    EXPECT_EQ(UndoSteps(), 0);
    m_frame.RunCallbackTimer();
    EXPECT_FALSE(m_doc->IsBusy(CKivDoc::BUSY_EDIT_REQUEST));
    int blinks = 0;
    for (const auto& update : m_view.updates)
        blinks += update.code == KIVHINT_BLINK ? 1 : 0;
    EXPECT_EQ(blinks, 4);

    // New notes in place of the old.
    EXPECT_EQ(NotesOf(0), notes);
    const std::vector<BYTE> after = UnselectedBytes();
    EXPECT_NE(after, before);
    ASSERT_EQ(UndoSteps(), 1);
    m_doc->OnEditUndo();
    EXPECT_EQ(SongBytes(), before);
    m_doc->OnEditRedo();
    EXPECT_EQ(SongBytes(), after);
}

TEST_F(EditCommandsTest, ARepeatOfBarsThatCollidesIsStillOneStep)
{
    Use(EDITOR_SCORE, EDIT_TOOL_BAR_UNIT);
    AddNote(0, 0, 60);
    AddNote(1, 480, 62);
    SetMarks(0, kBar - 1);
    Command(ID_EDIT_COPY);
    SetNow(0);
    Recorded(1, ID_EDIT_REPEAT);
    EXPECT_EQ(m_frame.callbackTimers.size(), 1u);
    EXPECT_EQ(NotesOf(0), (Events{{0, 60, 480}}));
    EXPECT_EQ(NotesOf(1), (Events{{480, 62, 480}}));
}

TEST_F(EditCommandsTest, ARepeatWithoutMaterialInsertsOneBlankBarUpToBar999)
{
    Use(EDITOR_SCORE, EDIT_TOOL_BAR_UNIT);
    for (auto [lastBar, accepted] : {std::pair{997, true}, std::pair{998, false}}) {
        SCOPED_TRACE(lastBar);
        NewSong();
        CModalRunner::Get().Reset();
        AddNote(0, lastBar * kBar);
        Song().UpdateEnd(false);
        ASSERT_EQ(Bars(), lastBar + 1);
        SetMarks(0, 0);
        if (accepted)
            Recorded(1, ID_EDIT_REPEAT);
        else
            Nothing(ID_EDIT_REPEAT);
        EXPECT_EQ(Bars(), lastBar + (accepted ? 2 : 1));
        EXPECT_EQ(BarLimitShown(MB_ICONEXCLAMATION), !accepted);
    }
}

TEST_F(EditCommandsTest, BlankBarsStopAtBar999)
{
    for (auto [bars, count, accepted] : {std::tuple{990, 9, true}, std::tuple{990, 10, false}, std::tuple{1, 0, false}}) {
        NewSong();
        AddNote(0, (bars - 1) * kBar);
        Song().UpdateEnd(false);
        m_view.updates.clear();
        EXPECT_EQ(m_doc->InsertBlankBars(count, TRUE), accepted) << bars << " + " << count;
        EXPECT_EQ(Bars(), bars + (accepted ? count : 0));
        EXPECT_EQ(m_view.updates.size(), accepted ? 1u : 0u);
        if (accepted) {
            EXPECT_EQ(m_view.updates[0].code, KIVHINT_BARS);
            EXPECT_EQ(m_view.updates[0].track, kAll);
        }
    }
}

// ---- Whole tracks ----

TEST_F(EditCommandsTest, ACutTrackGoesWholeToTheClipboardAndPastesWhole)
{
    Use(EDITOR_PIANO_ROLL, EDIT_TOOL_TRACK_UNIT);
    AddPart(0, 2 * kBar, kBar);
    AddNote(0, 0, 60)->SetSelected(true);
    AddNote(0, 2 * kBar + 480, 64)->SetSelected(true);
    ASSERT_EQ(PartsOf(Track(0)).size(), 2u);
    const size_t events = EventsOf(Track(0)).size();
    ASSERT_TRUE(Enabled(ID_EDIT_CUT));

    Recorded(1, ID_EDIT_CUT);
    // Every part goes for one empty part, and every part's events went to the clipboard.
    EXPECT_EQ(PartsOf(Track(0)), (std::vector<STickRange>{{0, kBar - 1}}));
    EXPECT_TRUE(EventsOf(Track(0)).empty());
    EXPECT_EQ(Clipboard().second, events);

    Song().SetActiveTrack(&Track(5));
    Recorded(1, ID_EDIT_PASTE);
    EXPECT_EQ(NotesOf(5), (Events{{0, 60, 480}, {2 * kBar + 480, 64, 480}}));
}

TEST_F(EditCommandsTest, DeletingATrackLeavesItOneEmptyPart)
{
    Use(EDITOR_SCORE, EDIT_TOOL_TRACK_UNIT);
    AddPart(2, 3 * kBar, kBar);
    AddNote(2, 3 * kBar, 60)->SetSelected(true);
    Song().SetActiveTrack(&Track(2));
    Recorded(1, ID_EDIT_DELETE);
    EXPECT_EQ(PartsOf(Track(2)), (std::vector<STickRange>{{0, kBar - 1}}));
    EXPECT_TRUE(EventsOf(Track(2)).empty());
    // The song lost its last bars with the track's.
    EXPECT_EQ(Bars(), 1);
    EXPECT_EQ(Clipboard().second, 0u);
}

// ---- Bars ----

TEST_F(EditCommandsTest, DeletingBarsTakesTheBarsOfTheLocatorRange)
{
    struct Case {
        const char* what;
        int from, to;
        Events notes;
    };
    const Events all{{0, 60, 480},        {kBar, 61, 480},     {2 * kBar, 62, 480},
                     {3 * kBar, 63, 480}, {4 * kBar, 64, 480}, {5 * kBar, 65, 480}};
    const Case cases[] = {
        {"marks inside bars 3 and 5", 2 * kBar + 100, 4 * kBar + 100, {{0, 60, 480}, {kBar, 61, 480}, {2 * kBar, 65, 480}}},
        {"the end mark on the line of bar 6", 2 * kBar, 5 * kBar, {{0, 60, 480}, {kBar, 61, 480}, {2 * kBar, 65, 480}}},
        {"both marks in bar 2", kBar + 10, kBar + 20, {{0, 60, 480}, {kBar, 62, 480}, {2 * kBar, 63, 480}, {3 * kBar, 64, 480}, {4 * kBar, 65, 480}}},
        {"no range", 2 * kBar, 2 * kBar, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewSong();
        m_view.updates.clear();
        m_frame.paletteSelections.clear();
        Use(EDITOR_SCORE, EDIT_TOOL_BAR_UNIT);
        for (int bar = 0; bar < 6; ++bar)
            AddNote(0, bar * kBar, 60 + bar);
        SetMarks(c.from, c.to);
        EXPECT_TRUE(Enabled(ID_EDIT_DELETE));
        if (c.notes == all) {
            Nothing(ID_EDIT_DELETE);
            continue;
        }
        const int barStart = c.from / kBar * kBar;
        Recorded(1, ID_EDIT_DELETE, [&] {
            EXPECT_EQ(NotesOf(0), c.notes);
            const auto hints = EditHints();
            ASSERT_EQ(hints.size(), 1u);
            EXPECT_EQ(hints[0].code, KIVHINT_BARS);
            EXPECT_EQ(hints[0].track, kAll);
            EXPECT_EQ(hints[0].tracks, std::vector<int>{kAll});
            EXPECT_EQ(hints[0].range.from, barStart);
            EXPECT_EQ(hints[0].range.to, barStart + 6 * kBar - 1);
            EXPECT_EQ(m_frame.paletteSelections.size(), 1u);
            // The marks stay where the user put them.
            EXPECT_EQ(Song().GetPosition(CSong::POS_RANGE_START), c.from);
            EXPECT_EQ(Song().GetPosition(CSong::POS_RANGE_END), c.to);
        });
        EXPECT_EQ(NotesOf(0), c.notes);
    }
}

TEST_F(EditCommandsTest, InsertingBarsMakesRoomAtTheCurrentBar)
{
    Use(EDITOR_SCORE, EDIT_TOOL_BAR_UNIT);
    for (int bar = 0; bar < 3; ++bar)
        AddNote(0, bar * kBar + 240, 60 + bar);
    SetMarks(0, 2 * kBar - 1);
    Command(ID_EDIT_COPY);
    ASSERT_TRUE(Enabled(ID_EDIT_INSERT));
    // The first mark lies elsewhere: the blank bars still go where the material goes.
    SetNow(kBar + 960);
    SetMarks(2 * kBar, 2 * kBar);
    Recorded(1, ID_EDIT_INSERT, [&] { EXPECT_EQ(Song().GetPosition(CSong::POS_RANGE_START), 2 * kBar); });
    EXPECT_EQ(NotesOf(0), (Events{{240, 60, 480},
                                  {kBar + 240, 60, 480},
                                  {2 * kBar + 240, 61, 480},
                                  {3 * kBar + 240, 61, 480},
                                  {4 * kBar + 240, 62, 480}}));
    EXPECT_EQ(Bars(), 5);
}

TEST_F(EditCommandsTest, InsertingTheSelectionMovesTheLaterEventsBack)
{
    Use(EDITOR_EVENT_LIST, EDIT_TOOL_ARROW);
    SelectedNote(0, 0, 60);
    AddNote(0, 480, 62);
    Command(ID_EDIT_COPY);
    SetNow(480);
    Recorded(1, ID_EDIT_INSERT);
    EXPECT_EQ(NotesOf(0), (Events{{0, 60, 480}, {480, 60, 480}, {960, 62, 480}}));
}

// ---- Cut and delete of the selection ----

TEST_F(EditCommandsTest, CuttingTheSelectionIsOneStepForOneTrackOrSeveral)
{
    struct Case {
        const char* what;
        int editor;
        std::vector<int> tracks;
        int high;
    };
    const Case cases[] = {
        {"one track", EDITOR_PIANO_ROLL, {0}, 0},
        {"two tracks", EDITOR_SCORE, {0, 3}, kAll},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewSong();
        kiv::EmptyClipboard();
        m_view.updates.clear();
        Song().SetActiveTrack(&Track(0));
        Use(c.editor, EDIT_TOOL_ARROW);
        for (int track : c.tracks) {
            SelectedNote(track, 0, 60);
            AddNote(track, 960, 64);
        }
        Recorded(1, ID_EDIT_CUT);
        for (int track : c.tracks)
            EXPECT_EQ(NotesOf(track), (Events{{960, 64, 480}}));
        EXPECT_EQ(Clipboard().second, c.tracks.size());
        const auto hints = EditHints();
        ASSERT_EQ(hints.size(), 1u);
        EXPECT_EQ(hints[0].code, KIVHINT_EVENTS);
        EXPECT_EQ(hints[0].track, c.high);
        EXPECT_EQ(hints[0].tracks, c.tracks);
    }
}

TEST_F(EditCommandsTest, ACutCrescendoTakesItsRampToTheClipboard)
{
    Use(EDITOR_PIANO_ROLL, EDIT_TOOL_ARROW);
    CEventList ramp;
    ASSERT_TRUE(Song().CreateExpressionRamp(3, {960, 1800}, {40, 100}, ramp, &Track(0)));
    for (const auto& entry : ramp)
        Put(Track(0), static_cast<CMidiEvent*>(entry.second));
    ramp.begin()->second->SetSelected(true);
    const size_t expression = EventsOf(Track(0), MEK_CONTROL_CHANGE).size();
    Recorded(1, ID_EDIT_CUT);
    EXPECT_EQ(EventsOf(Track(0), MEK_CONTROL_CHANGE).size(), expression - ramp.size());
    EXPECT_EQ(Clipboard().second, ramp.size());
}

TEST_F(EditCommandsTest, ACutTheClipboardRefusesRemovesNothing)
{
    m_doc->RemoveView(&m_view);
    ClipboardDoc& doc = UseClipboardDoc();
    doc.AddView(&m_view);
    doc.accept = false;
    Song().SetActiveTrack(&Track(0));
    Use(EDITOR_EVENT_LIST, EDIT_TOOL_ARROW);
    SelectedNote(0, 0);
    Nothing(ID_EDIT_CUT);
    EXPECT_EQ(NotesOf(0).size(), 1u);
}

TEST_F(EditCommandsTest, DeletingTheSelectionClosesGapsWhereTheEditorSaysSo)
{
    struct Case {
        const char* what;
        int editor;
        int inputMethod;
        Events notes;
    };
    const Case cases[] = {
        {"piano roll", EDITOR_PIANO_ROLL, 0, {{0, 60, 480}, {960, 64, 480}}},
        {"score, input method 0", EDITOR_SCORE, 0, {{0, 60, 480}, {480, 64, 480}}},
        {"score, input method 1", EDITOR_SCORE, 1, {{0, 60, 480}, {960, 64, 480}}},
        {"event list", EDITOR_EVENT_LIST, 0, {{0, 60, 480}, {480, 64, 480}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewSong();
        Song().SetActiveTrack(&Track(0));
        SetScoreInputMethod(c.inputMethod);
        Use(c.editor, EDIT_TOOL_ARROW);
        AddNote(0, 0, 60);
        SelectedNote(0, 480, 62);
        AddNote(0, 960, 64);
        ASSERT_TRUE(Enabled(ID_EDIT_DELETE));
        Recorded(1, ID_EDIT_DELETE);
        EXPECT_EQ(NotesOf(0), c.notes);
    }
}

// ---- States ----

TEST_F(EditCommandsTest, TheCommandsStatesFollowTheSelectionTheToolAndTheClipboard)
{
    struct Case {
        const char* what;
        EEditTool tool;
        bool selected;
        bool clipboard;
        std::string enabled;  // c copy, x cut, v paste, m repeat, i insert, d delete
    };
    const Case cases[] = {
        {"nothing", EDIT_TOOL_ARROW, false, false, ""},
        {"a selected note", EDIT_TOOL_ARROW, true, false, "cxd"},
        {"material to paste", EDIT_TOOL_PENCIL, false, true, "vmi"},
        {"bars", EDIT_TOOL_BAR_UNIT, false, false, "cd"},
        {"a track with material", EDIT_TOOL_TRACK_UNIT, true, true, "cxvmd"},
    };
    const std::pair<UINT, char> commands[] = {{ID_EDIT_COPY, 'c'}, {ID_EDIT_CUT, 'x'},    {ID_EDIT_PASTE, 'v'},
                                              {ID_EDIT_REPEAT, 'm'}, {ID_EDIT_INSERT, 'i'}, {ID_EDIT_DELETE, 'd'}};
    m_frame.editorKind = EDITOR_EVENT_LIST;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewSong();
        Song().SetActiveTrack(&Track(0));
        SetTool(c.tool);
        kiv::EmptyClipboard();
        if (c.clipboard) {
            CEventList list;
            list.Add(NewNote(Track(0), 0));
            ASSERT_TRUE(m_doc->CopyToClipboard(nullptr, list));
        }
        if (c.selected)
            SelectedNote(0, 0);
        std::string enabled;
        for (auto [id, letter] : commands)
            if (Enabled(id))
                enabled += letter;
        EXPECT_EQ(enabled, c.enabled);
    }
}

TEST_F(EditCommandsTest, ADamagedRecordPastesNothingInAnyModeAndSaysSo)
{
    Use(EDITOR_SCORE, EDIT_TOOL_BAR_UNIT);
    AddNote(0, 240);
    ASSERT_TRUE(kiv::SetClipboardData(m_doc->GetClipboardFormat(), {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
    for (UINT id : {ID_EDIT_PASTE, ID_EDIT_REPEAT, ID_EDIT_INSERT}) {
        CModalRunner::Get().Reset();
        Nothing(id);
        EXPECT_EQ(NotesOf(0), (Events{{240, 60, 480}})) << id;
        EXPECT_EQ(Bars(), 1);
        EXPECT_EQ(BoxTexts(), std::vector<CString>{kiv::LoadResString(IDS_CLIPBOARD_REFUSED)}) << id;
    }
}

// ---- Records from outside: what the clipboard may hold that no song file takes ----

// A record of the events (tick span 960) on the clipboard in the current mode.
void PutRecord(CKivDoc& doc, const std::vector<CMusicEvent*>& events)
{
    CEventList list;
    for (CMusicEvent* event : events)
        list.Insert(event, event->GetTick());
    ASSERT_TRUE(kiv::SetClipboardData(doc.GetClipboardFormat(), CKivClipboard::Write(960, 0, list)));
}

CMidiEvent* Note(int owner, int tick, int key)
{
    auto* note = new CMidiEvent(0, 0, tick, MEK_NOTE, key, 100, 0, 240);
    note->SetOwnerId(owner);
    return note;
}

CVolumeEvent* Volume(int owner, int tick)
{
    auto* volume = new CVolumeEvent;
    volume->SetVolume(90);
    volume->SetTick(tick);
    volume->SetOwnerId(owner);
    return volume;
}

// The song saves and opens again to the same bytes, as a user's next session would open it.
void ExpectReopens(EditCommandsTest& test, CKivDoc& doc, const std::string& path)
{
    const std::vector<BYTE> saved = test.SongBytesForCheck();
    ASSERT_TRUE(doc.OnSaveDocument(path.c_str()));
    ASSERT_TRUE(doc.OnOpenDocument(path.c_str())) << "the saved song does not open";
    EXPECT_EQ(test.SongBytesForCheck(), saved);
}

// A track-unit record holds one MIDI track: an insert files its MIDI events in the active track
// and nothing in the master-volume track, whatever the record puts first.
TEST_F(EditCommandsTest, ATrackUnitInsertFilesOnlyMidiEventsInTheActiveTrack)
{
    Use(EDITOR_SCORE, EDIT_TOOL_TRACK_UNIT);
    const Events volume = EventsOf(*Song().GetVolumeTrack());
    PutRecord(*m_doc, {Volume(STI_VOLUME, 0), Note(0, 0, 64), Note(0, 480, 65)});
    SetNow(0);
    Recorded(1, ID_EDIT_INSERT);
    EXPECT_EQ(EventsOf(*Song().GetVolumeTrack()), volume);
    EXPECT_EQ(NotesOf(0), (Events{{0, 64, 240}, {480, 65, 240}}));
    ExpectReopens(*this, *m_doc, PathOf("inserted.kiv"));
}

// An event whose kind its owner track never holds, or whose value no song file holds, makes the
// whole record refused, with a message, in every tool.
TEST_F(EditCommandsTest, ARecordANewSongFileWouldNotTakeIsRefusedWithAMessage)
{
    AddNote(0, 240);
    struct Case {
        const char* name;
        std::function<std::vector<CMusicEvent*>()> events;
    };
    const Case cases[] = {
        {"a note of the master-volume track", [] { return std::vector<CMusicEvent*>{Note(0, 0, 60), Note(STI_VOLUME, 0, 62)}; }},
        {"a master volume of an ordinary track", [] { return std::vector<CMusicEvent*>{Volume(0, 0)}; }},
        {"a tempo of nothing", [] { return std::vector<CMusicEvent*>{new CTempoEvent(0, 0)}; }},
        {"a time signature without beats", [] { return std::vector<CMusicEvent*>{new CBeatEvent(0, 4, 0)}; }},
    };
    const std::vector<BYTE> before = SongBytes();
    for (const Case& c : cases) {
        for (EEditTool tool : {EDIT_TOOL_ARROW, EDIT_TOOL_BAR_UNIT, EDIT_TOOL_TRACK_UNIT}) {
            Use(EDITOR_EVENT_LIST, tool);
            PutRecord(*m_doc, c.events());
            for (UINT id : {ID_EDIT_PASTE, ID_EDIT_REPEAT, ID_EDIT_INSERT}) {
                CModalRunner::Get().Reset();
                Command(id);
                m_frame.RunCallbackTimer();
                EXPECT_EQ(SongBytes(), before) << c.name << ", tool " << tool << ", command " << id;
                EXPECT_EQ(BoxTexts(), std::vector<CString>{kiv::LoadResString(IDS_CLIPBOARD_REFUSED)})
                    << c.name << ", tool " << tool << ", command " << id;
            }
        }
    }
    EXPECT_EQ(UndoSteps(), 0);
}

// A record may hold any number in any field. One that holds a value this program never makes (its
// dialogs, or the Standard MIDI File reader, whose ranges are the widest: a signature's numerator
// up to 255 and its denominator a power of two up to 128, a tempo of three bytes, a rest as long
// as a note may be) is refused with the message in every tool, before anything is laid out: a
// signature of half a billion beats (the record that froze the score for half a minute, and the
// one whose repeat overflowed the ticks before) or of 65535 beats costs seconds per paste. The
// widest values the program makes are not refused.
TEST_F(EditCommandsTest, ARecordOfValuesTheProgramNeverMakesIsRefused)
{
    auto rest = [](int length) {
        auto* event = new CMidiEvent(0, 0, 0, MEK_REST, 0, 0, 0, length);
        event->SetOwnerId(0);
        return event;
    };
    auto beat = [](int numerator, int denominator) { return new CBeatEvent(numerator, denominator, 0); };
    struct Case {
        const char* name;
        std::function<std::vector<CMusicEvent*>()> events;
        bool refused;
    };
    const Case cases[] = {
        {"536870916/4", [&] { return std::vector<CMusicEvent*>{beat(536870916, 4), Note(0, 0, 60)}; }, true},
        {"65535/8", [&] { return std::vector<CMusicEvent*>{beat(65535, 8)}; }, true},
        {"256/4", [&] { return std::vector<CMusicEvent*>{beat(256, 4)}; }, true},
        {"4/3", [&] { return std::vector<CMusicEvent*>{beat(4, 3)}; }, true},
        {"4/256", [&] { return std::vector<CMusicEvent*>{beat(4, 256)}; }, true},
        {"a tempo past three bytes", [] { return std::vector<CMusicEvent*>{new CTempoEvent(0x1000000, 0)}; }, true},
        {"a rest longer than a note may be", [&] { return std::vector<CMusicEvent*>{rest(CMidiEvent::kMaxNoteLength + 1)}; }, true},
        {"255/1", [&] { return std::vector<CMusicEvent*>{beat(255, 1)}; }, false},
        {"255/128", [&] { return std::vector<CMusicEvent*>{beat(255, 128)}; }, false},
        {"a tempo of three bytes", [] { return std::vector<CMusicEvent*>{new CTempoEvent(0xFFFFFF, 0)}; }, false},
        {"a rest as long as a note may be", [&] { return std::vector<CMusicEvent*>{rest(CMidiEvent::kMaxNoteLength)}; }, false},
    };
    for (const Case& c : cases) {
        for (EEditTool tool : {EDIT_TOOL_ARROW, EDIT_TOOL_BAR_UNIT, EDIT_TOOL_TRACK_UNIT}) {
            for (UINT id : {ID_EDIT_PASTE, ID_EDIT_REPEAT, ID_EDIT_INSERT}) {
                SCOPED_TRACE(std::string(c.name) + ", tool " + std::to_string(tool) + ", command " + std::to_string(id));
                NewSong();
                Song().SetActiveTrack(&Track(0));
                AddNote(0, 240);
                Use(EDITOR_SCORE, tool);
                PutRecord(*m_doc, c.events());
                SetNow(kBar);
                CModalRunner::Get().Reset();
                if (c.refused) {
                    Nothing(id);
                    EXPECT_EQ(BoxTexts(), std::vector<CString>{kiv::LoadResString(IDS_CLIPBOARD_REFUSED)});
                } else {
                    Command(id);
                    m_frame.RunCallbackTimer();
                    for (const CString& text : BoxTexts())
                        EXPECT_NE(text, kiv::LoadResString(IDS_CLIPBOARD_REFUSED));
                }
            }
        }
    }
}

// A track-unit record whose event runs on past bar 999 (a controller holds any length a song file
// holds) is refused as one whose event starts there: the track's parts would reach past the limit.
TEST_F(EditCommandsTest, ATrackUnitRecordRunningPastBar999IsRefused)
{
    Use(EDITOR_SCORE, EDIT_TOOL_TRACK_UNIT);
    AddNote(0, 240);
    for (UINT id : {ID_EDIT_PASTE, ID_EDIT_REPEAT, ID_EDIT_INSERT}) {
        SCOPED_TRACE(id);
        auto* control = new CMidiEvent(0, 0, 480, MEK_CONTROL_CHANGE, 7, 90, 0, 999 * kBar);
        control->SetOwnerId(0);
        PutRecord(*m_doc, {Note(0, 0, 62), control});
        SetNow(0);
        CModalRunner::Get().Reset();
        Nothing(id);
        EXPECT_TRUE(BarLimitShown(MB_ICONHAND));
    }
}

// A part that ends inside a bar, as an imported file leaves one, keeps its end through a step of
// another track: the step records that track alone, and its undo gives the song back byte for
// byte.
TEST_F(EditCommandsTest, AStepOfOneTrackLeavesTheEndsOfTheOtherTracksParts)
{
    struct Case {
        const char* name;
        std::function<void()> step;
    };
    const Case cases[] = {
        {"a track-unit paste",
         [this] {
             Use(EDITOR_SCORE, EDIT_TOOL_TRACK_UNIT);
             PutRecord(*m_doc, {Note(0, 0, 62)});
             SetNow(kBar);
             Recorded(1, ID_EDIT_PASTE);
         }},
        {"a track-unit repeat",
         [this] {
             Use(EDITOR_SCORE, EDIT_TOOL_TRACK_UNIT);
             PutRecord(*m_doc, {Note(0, 0, 62)});
             SetNow(kBar);
             Recorded(1, ID_EDIT_REPEAT);
         }},
        {"a quantize of one track's notes",
         [this] {
             Use(EDITOR_SCORE, EDIT_TOOL_ARROW);
             SelectedNote(0, 250);
             PrimitiveFixture::Recorded(1, [this] {
                 m_doc->QuantizeSelection(120);
                 return TRUE;
             });
         }},
        {"a deletion of one track's note",
         [this] {
             Use(EDITOR_EVENT_LIST, EDIT_TOOL_ARROW);
             SelectedNote(0, 250);
             Recorded(1, ID_EDIT_DELETE);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewSong();
        Song().SetActiveTrack(&Track(0));
        AddNote(2, 480, 48, 3000);
        Track(2).GetParts().begin()->second->SetLength(480 + 3000 + 7);
        const std::vector<STickRange> parts = PartsOf(Track(2));
        c.step();
        EXPECT_EQ(PartsOf(Track(2)), parts);
    }
}

// A record of one conductor event (a tempo, a time signature or a master volume alone, as a copy
// from its lane makes one; the records a run of damaged pastes found) pasted, repeated or inserted
// with the arrow in each editor: the step records what the command changes, and undoing it gives
// the song back byte for byte, the parts of other tracks with their ends (one ends inside a bar,
// as an imported part may) included.
TEST_F(EditCommandsTest, AConductorEventAloneUndoesToTheSongAsItWas)
{
    const char* const records[] = {"tempo-alone.bin", "time-signature-alone.bin", "master-volume-alone.bin"};
    for (const char* name : records) {
        std::ifstream in(kiv::test::SourcePath() + "/tests/data/clipboard/" + name, std::ios::binary);
        const std::vector<BYTE> record{std::istreambuf_iterator<char>(in), {}};
        ASSERT_FALSE(record.empty()) << name;
        for (int editor : {EDITOR_SCORE, EDITOR_PIANO_ROLL, EDITOR_EVENT_LIST}) {
            for (UINT id : {ID_EDIT_PASTE, ID_EDIT_REPEAT, ID_EDIT_INSERT}) {
                SCOPED_TRACE(std::string(name) + ", editor " + std::to_string(editor) + ", command " + std::to_string(id));
                NewSong();
                Song().SetActiveTrack(&Track(0));
                AddNote(0, 240);
                AddNote(2, 480, 48, 3000);
                Track(2).GetParts().begin()->second->SetLength(480 + 3000 + 7);
                const std::vector<STickRange> parts = PartsOf(Track(2));
                Use(editor, EDIT_TOOL_ARROW);
                ASSERT_TRUE(kiv::SetClipboardData(m_doc->GetClipboardFormat(), record));
                SetNow(kBar + 240);
                CModalRunner::Get().Reset();
                Recorded(1, id);
                EXPECT_TRUE(BoxTexts().empty());
                m_doc->OnEditUndo();
                EXPECT_EQ(PartsOf(Track(2)), parts);
            }
        }
    }
}

// Songs and records (plain MIDI events) that a run of damaged pastes found undoing to another song:
// each song opened from its file, the record pasted, repeated or inserted at the position given,
// with the piano roll's caret on the key given (-1 none), and the step undone gives the song back
// byte for byte (track 0's part ends inside a bar, and keeps that end), and redone gives the song
// the command left.
TEST_F(EditCommandsTest, ADamagedPasteOfMidiEventsUndoesToTheSongAsItWas)
{
    struct Case {
        const char* name;  // tests/data/damaged-paste/<name>.kiv and .clip
        int editor;
        EEditTool tool;
        UINT command;
        int now;
        int caretKey;
    };
    const Case cases[] = {
        {"case-1", EDITOR_PIANO_ROLL, EDIT_TOOL_TRACK_UNIT, ID_EDIT_PASTE, 1920, 21},
        {"case-2", EDITOR_EVENT_LIST, EDIT_TOOL_TRACK_UNIT, ID_EDIT_REPEAT, 0, -1},
        {"case-3", EDITOR_PIANO_ROLL, EDIT_TOOL_ARROW, ID_EDIT_INSERT, 2880, -1},
        {"case-4", EDITOR_PIANO_ROLL, EDIT_TOOL_TRACK_UNIT, ID_EDIT_INSERT, 2880, -1},
        {"case-5", EDITOR_SCORE, EDIT_TOOL_TRACK_UNIT, ID_EDIT_PASTE, 0, -1},
        {"case-6", EDITOR_PIANO_ROLL, EDIT_TOOL_TRACK_UNIT, ID_EDIT_REPEAT, 960, 104},
        {"case-7", EDITOR_PIANO_ROLL, EDIT_TOOL_ARROW, ID_EDIT_INSERT, 2880, 68},
    };
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<BYTE>{std::istreambuf_iterator<char>(in), {}};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string stem = kiv::test::TestDataPath("/damaged-paste/") + c.name;
        const std::vector<BYTE> record = read(stem + ".clip");
        ASSERT_FALSE(record.empty());
        ASSERT_TRUE(m_doc->OnOpenDocument((stem + ".kiv").c_str()));
        Use(c.editor, c.tool);
        m_frame.pianoCaretKey = c.caretKey;
        SetNow(c.now);
        SetMarks(c.now, c.now);
        CEventList selected(true);
        Song().GetSelectedTrackEvents(selected, nullptr, true);
        CKivDoc::SetListSelected(selected, 2);
        const std::vector<BYTE> before = SongBytes();
        std::vector<std::vector<STickRange>> parts;
        for (int track = 0; track < 16; ++track)
            parts.push_back(PartsOf(Track(track)));
        ASSERT_TRUE(kiv::SetClipboardData(m_doc->GetClipboardFormat(), record));
        CModalRunner::Get().Reset();
        const int steps = UndoSteps();
        Command(c.command);
        m_frame.RunCallbackTimer();
        ASSERT_EQ(UndoSteps(), steps + 1);
        const std::vector<BYTE> after = UnselectedBytes();
        ASSERT_NE(after, before);
        m_doc->OnEditUndo();
        EXPECT_EQ(SongBytes(), before);
        for (int track = 0; track < 16; ++track)
            EXPECT_EQ(PartsOf(Track(track)), parts[size_t(track)]) << "track " << track;
        m_doc->OnEditRedo();
        EXPECT_EQ(SongBytes(), after);
    }
}

// A record's serials name events of the song it was copied from: reading one (refused or not)
// leaves this song's serial counter where it was, so the next new event can still be saved.
TEST_F(EditCommandsTest, TheSerialsOfARecordStayOutOfTheSong)
{
    Use(EDITOR_SCORE, EDIT_TOOL_ARROW);
    const int next = CMusicEvent::s_nNextSerial;
    for (bool whole : {false, true}) {
        CMidiEvent* note = Note(0, 0, 60);
        note->SetSerial(INT_MAX - 1);
        std::vector<CMusicEvent*> events{note};
        if (!whole)
            events.push_back(Volume(0, 0));  // refused
        PutRecord(*m_doc, events);
        SetNow(0);
        Command(ID_EDIT_PASTE);
        m_frame.RunCallbackTimer();
    }
    EXPECT_LT(CMusicEvent::s_nNextSerial, next + 100);
    AddNote(1, 480);
    ExpectReopens(*this, *m_doc, PathOf("serials.kiv"));
}

// A time signature of a vast numerator, repeated or inserted in bar units: the song's end stays
// within the song's ticks and the song saves and opens again.
TEST_F(EditCommandsTest, AVastTimeSignatureFromTheClipboardLeavesASongThatOpensAgain)
{
    for (UINT id : {ID_EDIT_REPEAT, ID_EDIT_INSERT}) {
        NewSong();
        Use(EDITOR_SCORE, EDIT_TOOL_BAR_UNIT);
        AddNote(0, 240);
        PutRecord(*m_doc, {new CBeatEvent(536870916, 4, 0), Note(0, 0, 60)});
        SetNow(0);
        Command(id);
        m_frame.RunCallbackTimer();
        EXPECT_GE(Song().GetSongEnd(), 0) << id;
        EXPECT_LE(Song().GetSongEnd(), g_nOpenEndTick) << id;
        ExpectReopens(*this, *m_doc, PathOf("vast.kiv"));
    }
}

// In a song of bars longer than its ticks (255 whole notes a bar, the longest signature a song
// file holds, and bar 999 lies past them) the last bar ends at the tick limit: material pasted, repeated or inserted in any editor
// and tool whose events run past it (a controller holds any length a song file holds) is refused
// as material past bar 999 is, and the song still saves and opens again.
TEST_F(EditCommandsTest, MaterialRunningPastTheSongsTicksIsRefused)
{
    const std::pair<int, EEditTool> modes[] = {
        {EDITOR_EVENT_LIST, EDIT_TOOL_ARROW}, {EDITOR_SCORE, EDIT_TOOL_ARROW},
        {EDITOR_PIANO_ROLL, EDIT_TOOL_ARROW}, {EDITOR_SCORE, EDIT_TOOL_TRACK_UNIT}};
    for (auto [editor, tool] : modes) {
        for (UINT id : {ID_EDIT_PASTE, ID_EDIT_REPEAT, ID_EDIT_INSERT}) {
            SCOPED_TRACE(std::to_string(editor) + ", tool " + std::to_string(tool) + ", command " + std::to_string(id));
            NewSong();
            ASSERT_TRUE(Song().AddTimeSignature(0, CBeatEvent(255, 1, 0)));
            Song().UpdateEnd(true);
            Use(editor, tool);
            AddNote(0, 240);
            auto* control = new CMidiEvent(0, 0, 480, MEK_CONTROL_CHANGE, 7, 90, 0, g_nOpenEndTick);
            control->SetOwnerId(0);
            PutRecord(*m_doc, {Note(0, 0, 62), control});
            SetNow(kBar);
            const std::vector<BYTE> before = SongBytes();
            CModalRunner::Get().Reset();
            Command(id);
            m_frame.RunCallbackTimer();
            EXPECT_EQ(SongBytes(), before);
            EXPECT_EQ(BoxTexts(), std::vector<CString>{kiv::LoadResString(IDS_BAR_LIMIT)});
            ExpectReopens(*this, *m_doc, PathOf("long.kiv"));
        }
    }
}

}  // namespace
