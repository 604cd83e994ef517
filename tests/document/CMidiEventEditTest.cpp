// The MIDI event strategy: where pasted, added, moved and inserted events go and what they
// replace, the piano roll's key filter, lyric verses, ramps removed and copied whole, the
// collisions it reports, and the bar limit, which refuses an edit before anything changes.
// Every edit runs through the song's bytes, undo and redo (StrategyFixture::Edit).
#include <algorithm>
#include <utility>

#include "CKivSong.h"
#include "CLyricsTrack.h"
#include "CMidiEventEdit.h"
#include "CRect.h"
#include "CRepeatTrack.h"
#include "EventUtils.h"
#include "MusicUtils.h"
#include "StrategyFixture.h"

namespace {

class CMidiEventEditTest : public StrategyFixture {
protected:
    CMidiEventEdit& Midi()
    {
        CEventList list;
        list.Add(new CMidiEvent);
        return dynamic_cast<CMidiEventEdit&>(StrategyOf(list));
    }
    // A list of notes of the track, not in the song.
    static void Fill(CEventList& list, CMidiTrack& track, const Events& notes)
    {
        for (const SEvent& n : notes)
            list.Add(NewNote(track, n.tick, n.key, n.length));
    }
    static CMidiEvent* NewLyric(CMidiTrack& track, int tick, int verse)
    {
        const BYTE text[] = {'l', 'a'};
        auto* lyric = new CMidiEvent(0, 0, tick, MEK_META, 2, text);
        lyric->SetA(META_LYRIC);
        lyric->SetStem(BYTE(verse));
        lyric->SetTrack(&track, true);
        return lyric;
    }
    // (tick, verse) of the lyrics of the track.
    static std::vector<std::pair<int, int>> LyricsOf(const CMusicTrack& track)
    {
        std::vector<std::pair<int, int>> out;
        for (const auto& part : track.GetParts()) {
            for (const auto& entry : part.second->GetEvents()) {
                if (IsLyricEvent(entry.second))
                    out.emplace_back(entry.first, static_cast<CMidiEvent*>(entry.second)->GetStem());
            }
        }
        return out;
    }
    // The keys of the track's notes at the tick, sorted.
    std::vector<int> KeysAt(int trackIndex, int tick)
    {
        std::vector<int> keys;
        for (const SEvent& n : NotesOf(trackIndex)) {
            if (n.tick == tick)
                keys.push_back(n.key);
        }
        std::sort(keys.begin(), keys.end());
        return keys;
    }
    // A crescendo of track 0 from the tick over 480 ticks, in the song; returns its marked event.
    CMidiEvent* AddRamp(int tick)
    {
        CEventList ramp;
        EXPECT_TRUE(Song().CreateExpressionRamp(3, {tick, tick + 479}, {0, 127}, ramp, &Track(0)));
        CMidiEvent* marked = static_cast<CMidiEvent*>(ramp.begin()->second);
        for (const auto& entry : ramp)
            Put(Track(0), static_cast<CMidiEvent*>(entry.second));
        Song().UpdateEnd(false);
        return marked;
    }
    Events Expressions() { return EventsOf(Track(0), MEK_CONTROL_CHANGE); }
};

TEST_F(CMidiEventEditTest, PasteReplacesWhatItCoversAndKeepsPartsOnBarLines)
{
    struct Case {
        const char* what;
        EEditTool tool;
        Events before;  // notes of track 0
        Events pasted;  // relative to the list's first
        int tick;
        Events after;
        std::vector<STickRange> parts;
    };
    const Case cases[] = {
        {"into a gap", EDIT_TOOL_PENCIL, {{0, 60, 480}, {3 * kBar, 62, 480}},
         {{0, 64, 240}, {480, 65, 240}}, kBar,
         {{0, 60, 480}, {kBar, 64, 240}, {kBar + 480, 65, 240}, {3 * kBar, 62, 480}},
         {{0, 4 * kBar - 1}}},
        // Every note starting in the pasted span goes, whatever its key.
        {"over notes", EDIT_TOOL_PENCIL, {{0, 60, 480}, {480, 62, 480}, {960, 64, 480}},
         {{0, 70, 240}, {240, 71, 240}}, 480,
         {{0, 60, 480}, {480, 70, 240}, {720, 71, 240}, {960, 64, 480}}, {{0, kBar - 1}}},
        {"lengthening the part to the end of the bar", EDIT_TOOL_PENCIL, {},
         {{0, 60, 480}}, 1800, {{1800, 60, 480}}, {{0, 2 * kBar - 1}}},
        {"ending on a bar line", EDIT_TOOL_PENCIL, {}, {{0, 60, 480}}, 1440,
         {{1440, 60, 480}}, {{0, kBar - 1}}},
        // The bar that holds the tick is emptied, not the next one the list reaches into.
        {"with the bar-unit tool", EDIT_TOOL_BAR_UNIT,
         {{0, 60, 480}, {kBar, 62, 480}, {kBar + 960, 63, 480}, {2 * kBar, 64, 480}},
         {{0, 70, 480}, {kBar + 100, 71, 480}}, kBar,
         {{0, 60, 480}, {kBar, 70, 480}, {2 * kBar, 64, 480}, {2 * kBar + 100, 71, 480}},
         {{0, 3 * kBar - 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewSong();
        SetTool(c.tool);
        for (const SEvent& n : c.before)
            AddNote(0, n.tick, n.key, n.length);
        Song().UpdateEnd(false);
        CEventList list;
        Fill(list, Track(0), c.pasted);
        EXPECT_TRUE(Edit(&Track(0), [&] { return Midi().Paste(list, &Track(0), c.tick); }));
        EXPECT_EQ(NotesOf(0), c.after);
        EXPECT_EQ(PartsOf(Track(0)), c.parts);
    }
}

TEST_F(CMidiEventEditTest, PasteReplacesOnlyControllersOfItsOwnNumbers)
{
    // The new track's bank selects (0, 32), program change and expression (11) at tick 0.
    CEventList list;
    list.Add(NewEvent(Track(0), 0, MEK_CONTROL_CHANGE, 11));
    list.Add(NewEvent(Track(0), 0, MEK_CONTROL_CHANGE, 7));
    EXPECT_TRUE(Edit(&Track(0), [&] { return Midi().Paste(list, &Track(0), 0); }));
    EXPECT_EQ(EventsOf(Track(0)),
              (Events{{0, 0, 0}, {0, 32, 0}, {0, 0, 0}, {0, 11, 0}, {0, 7, 0}}));
    EXPECT_EQ(EventsOf(Track(0), MEK_PROGRAM_CHANGE).size(), 1u);
}

TEST_F(CMidiEventEditTest, APasteInATrackWithoutPartsMakesOne)
{
    Track(5).ClearParts();
    Song().UpdateEnd(false);
    CEventList list;
    Fill(list, Track(5), {{0, 60, 240}});
    EXPECT_TRUE(Edit(&Track(5), [&] { return Midi().Paste(list, &Track(5), 2 * kBar + 100); }));
    EXPECT_EQ(NotesOf(5), (Events{{2 * kBar + 100, 60, 240}}));
    EXPECT_EQ(PartsOf(Track(5)), (std::vector<STickRange>{{0, 3 * kBar - 1}}));
    EXPECT_EQ(Song().GetSongEnd(), 3 * kBar);
}

TEST_F(CMidiEventEditTest, EditsPastBar999AreRefusedBeforeAnythingChanges)
{
    struct Case {
        const char* what;
        BOOL (*edit)(CMidiEventEdit&, CEventList&, CMidiTrack&);
    };
    const Case cases[] = {
        {"paste", [](CMidiEventEdit& s, CEventList& l, CMidiTrack& t) { return s.Paste(l, &t, kLastBar + 1600); }},
        {"paste into a range",
         [](CMidiEventEdit& s, CEventList& l, CMidiTrack& t) {
             return s.PasteRange(l, &t, kLastBar + 1600, kLastBar + 3000);
         }},
        {"add", [](CMidiEventEdit& s, CEventList& l, CMidiTrack& t) { return s.Add(l, &t, kLastBar + 1600, FALSE); }},
        {"move", [](CMidiEventEdit& s, CEventList& l, CMidiTrack& t) { return s.MoveTo(l, &t, kLastBar + 1600); }},
        // The track's own last note would be pushed past the limit.
        {"move pushing the track's notes",
         [](CMidiEventEdit& s, CEventList& l, CMidiTrack& t) { return s.MoveTo(l, &t, kLastBar + 1000); }},
        {"insert", [](CMidiEventEdit& s, CEventList& l, CMidiTrack& t) {
             return s.InsertShift(l, &t, kLastBar + 1600, kLastBar + 1600, nullptr);
         }},
        {"insert shifting the track's notes", [](CMidiEventEdit& s, CEventList& l, CMidiTrack& t) {
             return s.InsertShift(l, &t, 960, 960 + kBar - 1, nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewSong();
        CModalRunner::Get().Reset();
        AddNote(0, 0);
        AddNote(0, kLastBar + 1440, 60, 480);
        Song().UpdateEnd(false);
        CEventList list;
        Fill(list, Track(0), {{0, 61, 240}, {120, 64, 480}});
        EXPECT_FALSE(Edit(&Track(0), [&] { return c.edit(Midi(), list, Track(0)); }));
        EXPECT_TRUE(BarLimitShown(MB_ICONHAND));
    }
}

TEST_F(CMidiEventEditTest, ATrackThatIsNotAMidiTrackRefusesWithoutAMessage)
{
    CEventList list;
    Fill(list, Track(0), {{0, 60, 240}});
    CTrack* marks = Song().GetRepeatTrack();
    EXPECT_FALSE(Unchanged([&] { return Midi().Paste(list, nullptr, 0); }));
    EXPECT_FALSE(Unchanged([&] { return Midi().Paste(list, marks, 0); }));
    EXPECT_FALSE(Unchanged([&] { return Midi().Add(list, nullptr, 0, FALSE); }));
    EXPECT_FALSE(Unchanged([&] { return Midi().MoveTo(list, marks, 0); }));
    EXPECT_FALSE(Unchanged([&] { return Midi().InsertShift(list, nullptr, 0, 0, nullptr); }));
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(CMidiEventEditTest, ARectanglePasteAimsAtTheCaretKeyAndReplacesOnlyItsKeys)
{
    struct Case {
        const char* what;
        int targetKey;
        std::vector<int> before;  // keys of notes at tick 0
        std::vector<int> after;
    };
    const Case cases[] = {
        // The chord's highest key lands on the caret key, and the notes of [65, 72] it covers go.
        {"on key 72", 72, {50, 60, 66, 70, 80}, {50, 60, 65, 68, 72, 80}},
        // Notes that would fall below key 0 are left out.
        {"near the bottom", 5, {3, 9}, {1, 5, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewSong();
        for (int key : c.before)
            AddNote(0, 0, key);
        CEventList list;
        // Piano-roll keys on the clipboard are relative to the highest key copied.
        Fill(list, Track(0), {{0, 0, 480}, {0, -4, 480}, {0, -7, 480}});
        const CRect area(0, 7, 479, 0);
        CMidiEventEdit& strategy = Midi();
        EXPECT_TRUE(Edit(&Track(0), [&] {
            strategy.SetTargetKey(c.targetKey);
            const BOOL result = strategy.PasteAt(list, &Track(0), &area);
            strategy.SetTargetKey(-1);
            return result;
        }));
        EXPECT_EQ(KeysAt(0, 0), c.after);
        // With a caret key only notes are replaced: the controllers stay.
        EXPECT_EQ(EventsOf(Track(0), MEK_CONTROL_CHANGE).size(), 3u);
    }
}

TEST_F(CMidiEventEditTest, ARectanglePasteOnAnEqualNoteIsACollision)
{
    AddNote(0, 0, 72);
    AddNote(0, 0, 50);
    CEventList list;
    Fill(list, Track(0), {{0, 0, 480}, {0, -4, 480}});
    const CRect area(0, 4, 479, 0);
    CMidiEventEdit& strategy = Midi();
    strategy.SetTargetKey(72);
    EXPECT_TRUE(Unchanged([&] { return strategy.PasteAt(list, &Track(0), &area); }));
    strategy.SetTargetKey(-1);
    STickRange range;
    EXPECT_EQ(TakeCollisions(strategy, &range), (Events{{0, 72, 480}}));
    EXPECT_EQ(range, (STickRange{0, 479}));
    // The check put the list's keys back.
    EXPECT_EQ(static_cast<CMidiEvent*>(list.begin()->second)->GetA(), 0);
}

TEST_F(CMidiEventEditTest, AddReportsTwinsAndReplacesWhatItStandsOn)
{
    struct Case {
        const char* what;
        CMidiEvent* (*existing)(CMidiTrack&);
        CMidiEvent* (*added)(CMidiTrack&);
        bool collision;
        Events after;  // all MIDI events of track 0 from tick 480
    };
    const Case cases[] = {
        {"a note on an equal note",
         [](CMidiTrack& t) { return NewNote(t, 480, 60, 480); },
         [](CMidiTrack& t) { return NewNote(t, 0, 60, 240); }, true, {{480, 60, 480}}},
        {"a note overlapping an equal note",
         [](CMidiTrack& t) { return NewNote(t, 240, 60, 480); },
         [](CMidiTrack& t) { return NewNote(t, 0, 60, 240); }, true, {}},
        {"a note on a rest", [](CMidiTrack& t) { return NewEvent(t, 480, MEK_REST, 0, 480); },
         [](CMidiTrack& t) { return NewNote(t, 0, 60, 240); }, false, {{480, 60, 240}}},
        {"a note beside a note of another key",
         [](CMidiTrack& t) { return NewNote(t, 480, 62, 480); },
         [](CMidiTrack& t) { return NewNote(t, 0, 60, 240); }, false, {{480, 62, 480}, {480, 60, 240}}},
        {"a controller on one of its number",
         [](CMidiTrack& t) { return NewEvent(t, 480, MEK_CONTROL_CHANGE, 7); },
         [](CMidiTrack& t) { return NewEvent(t, 0, MEK_CONTROL_CHANGE, 7); }, true, {{480, 7, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewSong();
        Put(Track(0), c.existing(Track(0)));
        CEventList list;
        list.Add(c.added(Track(0)));
        CMidiEventEdit& strategy = Midi();
        EXPECT_TRUE(Edit(&Track(0), [&] { return strategy.Add(list, &Track(0), 480, FALSE); }));
        const Events found = TakeCollisions(strategy);
        Events from480;
        for (const SEvent& e : EventsOf(Track(0))) {
            if (e.tick >= 480)
                from480.push_back(e);
        }
        // A collision leaves the song as it was and names what it ran into.
        EXPECT_EQ(found.size(), c.collision ? 1u : 0u);
        if (!c.collision) {
            EXPECT_EQ(from480, c.after);
        }
    }
    CEventList none;
    EXPECT_TRUE(Midi().Add(none, &Track(0), 0, FALSE));
}

TEST_F(CMidiEventEditTest, AddAimsAtTheCaretKey)
{
    CEventList list;
    Fill(list, Track(0), {{0, 0, 480}, {0, -12, 480}, {0, -70, 480}});
    CMidiEventEdit& strategy = Midi();
    EXPECT_TRUE(Edit(&Track(0), [&] {
        strategy.SetTargetKey(64);
        const BOOL result = strategy.Add(list, &Track(0), 960, FALSE);
        strategy.SetTargetKey(-1);
        return result;
    }));
    EXPECT_EQ(KeysAt(0, 960), (std::vector<int>{52, 64}));
}

TEST_F(CMidiEventEditTest, LyricsGoToTheCurrentVerseAndThoseBeyondTheLastAreDropped)
{
    CKivSong& song = Song();
    song.SetVerseCount(3);
    CLyricsTrack& lane = *song.GetLyricsTrack();
    lane.SetCurrentVerse(1);
    Put(lane, NewLyric(lane, 0, 0));
    Put(lane, NewLyric(lane, 0, 1));
    Put(lane, NewLyric(lane, 960, 2));
    song.UpdateEnd(false);
    CEventList list;
    list.Add(NewLyric(lane, 0, 0));
    list.Add(NewLyric(lane, 480, 1));
    list.Add(NewLyric(lane, 960, 2));
    EXPECT_TRUE(Edit(&lane, [&] { return Midi().Paste(list, &lane, 0); }));
    // Verses 0, 1, 2 move to 1, 2, 3; there is no verse 3. Verse 1 at 0 is replaced, verse 0
    // stays, and verse 2 at 960 lies in the pasted span.
    EXPECT_EQ(LyricsOf(*song.GetLyricsTrack()),
              (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {480, 2}}));

    // In another track lyrics keep their verses.
    CEventList other;
    other.Add(NewLyric(Track(2), 0, 2));
    EXPECT_TRUE(Edit(&Track(2), [&] { return Midi().Paste(other, &Track(2), 240); }));
    EXPECT_EQ(LyricsOf(Track(2)), (std::vector<std::pair<int, int>>{{240, 2}}));
}

TEST_F(CMidiEventEditTest, ARampGoesWithItsMarkedEvent)
{
    CMidiEvent* marked = AddRamp(kBar);
    CEventList list;
    list.Add(marked);
    EXPECT_TRUE(Edit(&Track(0), [&] { return Midi().Delete(list, &Track(0), FALSE); }));
    // The new track's expression at tick 0 lies outside the ramp and stays.
    EXPECT_EQ(Expressions(), (Events{{0, 0, 0}, {0, 32, 0}, {0, 11, 0}}));

    // A copy takes the ramp along.
    ClipboardDoc& clipboard = UseClipboardDoc();
    marked = AddRamp(kBar);
    CEventList copied;
    copied.Add(marked);
    EXPECT_TRUE(Midi().Copy(copied, nullptr));
    EXPECT_EQ(clipboard.copied.size(), Expressions().size() - 3);
}

TEST_F(CMidiEventEditTest, MoveKeepsTheListTogetherAndPushesTheTrackBack)
{
    AddNote(0, 240, 64);
    AddNote(0, 3000, 60);
    Song().UpdateEnd(false);
    CEventList list;
    Fill(list, Track(0), {{5000, 60, 480}, {5000, 67, 960}});
    EXPECT_TRUE(Edit(&Track(0), [&] { return Midi().MoveTo(list, &Track(0), 0); }));
    EXPECT_EQ(NotesOf(0), (Events{{0, 60, 480}, {0, 67, 960}, {960, 64, 480}, {3000, 60, 480}}));
    // Bank selects, program change and expression are of another kind and stay.
    EXPECT_EQ(EventsOf(Track(0), MEK_CONTROL_CHANGE).front().tick, 0);

    CEventList none;
    EXPECT_TRUE(Midi().MoveTo(none, &Track(0), 0));
}

TEST_F(CMidiEventEditTest, InsertMovesTheRestOfThePartRight)
{
    AddNote(0, 0, 60);
    AddNote(0, 960, 62);
    AddNote(0, 1440, 64);
    // A second part of the track, later on: it does not move.
    std::unique_ptr<CPart> later = Track(0).CreatePart(nullptr);
    later->SetTick(4 * kBar);
    later->SetLength(kBar);
    CPart* second = Track(0).AddPart(std::move(later));
    Song().AddEventToPart(NewNote(Track(0), 4 * kBar, 67), second);
    Song().UpdateEnd(false);
    CEventList list;
    Fill(list, Track(0), {{0, 70, 480}});
    STickRange span{-1, -1};
    EXPECT_TRUE(Edit(&Track(0), [&] { return Midi().InsertShift(list, &Track(0), 960, 1439, &span); }));
    EXPECT_EQ(NotesOf(0), (Events{{0, 60, 480}, {960, 70, 480}, {1440, 62, 480}, {1920, 64, 480},
                                  {4 * kBar, 67, 480}}));
    EXPECT_EQ(span, (STickRange{0, 2399}));
    EXPECT_EQ(PartsOf(Track(0)), (std::vector<STickRange>{{0, 2 * kBar - 1}, {4 * kBar, 5 * kBar - 1}}));
}

TEST_F(CMidiEventEditTest, DeletingClosesTheGapsItLeaves)
{
    struct Case {
        const char* what;
        Events before;
        int removed;  // index into before
        BOOL flag;
        Events after;
    };
    const Case cases[] = {
        {"a lone note", {{0, 60, 480}, {480, 62, 480}, {960, 64, 480}}, 1, TRUE,
         {{0, 60, 480}, {480, 64, 480}}},
        {"a chord member frees no time", {{0, 60, 480}, {0, 64, 480}, {480, 62, 480}}, 1, TRUE,
         {{0, 60, 480}, {480, 62, 480}}},
        {"re-laid in its bar without the flag", {{0, 60, 480}, {480, 62, 480}, {kBar, 64, 480}}, 0,
         FALSE, {{0, 62, 480}, {kBar, 64, 480}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewSong();
        std::vector<CMidiEvent*> notes;
        for (const SEvent& n : c.before)
            notes.push_back(AddNote(0, n.tick, n.key, n.length));
        CEventList list;
        list.Add(notes[size_t(c.removed)]);
        EXPECT_TRUE(Edit(&Track(0), [&] { return Midi().DeleteClosingGaps(list, nullptr, c.flag); }));
        EXPECT_EQ(NotesOf(0), c.after);
    }
}

TEST_F(CMidiEventEditTest, DeleteTakesEachEventFromItsOwnTrackUnlessGivenOne)
{
    CEventList list;
    list.Add(AddNote(0, 0));
    list.Add(AddNote(3, 480));
    // A track that is not a MIDI track takes nothing out.
    EXPECT_TRUE(Unchanged([&] { return Midi().Delete(list, Song().GetRepeatTrack(), FALSE); }));
    EXPECT_TRUE(Edit(nullptr, [&] { return Midi().Delete(list, nullptr, FALSE); }));
    EXPECT_TRUE(NotesOf(0).empty());
    EXPECT_TRUE(NotesOf(3).empty());
}

}  // namespace
