// A staff rebuilding its symbols: a range after an edit gives what interpreting the whole song
// gives, the range widens over what is linked into it, and showing a song never changes it.
#include "CStaffInterpretee.h"

#include <gtest/gtest.h>

#include <functional>

#include "SongFileBytes.h"
#include "CDrumAssign.h"
#include "CDrumStaffInterpretee.h"
#include "CKivSong.h"
#include "CNotationInterpreter.h"
#include "CScoreItemArray.h"
#include "EventUtils.h"
#include "ScoreDump.h"
#include "ScoreTestSong.h"

namespace {

class StaffInterpreteeTest : public ScoreFixture {};

// Four measures of the things the passes act on: a chord with unequal ends, beamed eighths, a
// note across a bar line, triplets and an accidental.
void BuildBusySong(TestSong& s)
{
    s.Note(0, 60, 480);
    s.Note(0, 64, 960);
    for (int tick = 960; tick < 1920; tick += 240)
        s.Note(tick, 67 + tick / 240 % 3, 240);
    s.Note(2400, 66, 960);  // across the bar line
    for (int tick = 3840; tick < 4320; tick += 160)
        s.Note(tick, 69, 160);
    s.Note(4320, 65, 480);
    s.Note(5760, 70, 1920);
    s.Cover(4);
}

TEST_F(StaffInterpreteeTest, ARangeRebuiltAfterAnEditMatchesTheWholeSong)
{
    const struct {
        const char* name;
        std::function<std::pair<int, int>(TestSong&)> edit;  // returns the changed range
    } edits[] = {
        {"a note added into a beam group", [](TestSong& s) { s.Note(1200, 72, 120); return std::pair{1200, 1319}; }},
        {"a note lengthened across the next bar line",
         [](TestSong& s) {
             CMidiEvent* note = s.Note(1680, 62, 240);
             note->SetLength(1200);
             return std::pair{1680, 2879};
         }},
        // Past the bar line 1.25 beats, which the rebuilt measure writes as tied values.
        {"a note lengthened a bar's last eighth and 1.25 beats",
         [](TestSong& s) {
             CMidiEvent* note = s.Note(1680, 62, 240);
             note->SetLength(840);
             return std::pair{1680, 2519};
         }},
        {"the crossing note removed",
         [](TestSong& s) {
             CEventList& events = s.Part().GetEvents();
             auto [first, last] = events.equal_range(2400);
             events.EraseAt(first);
             return std::pair{2400, 3359};
         }},
        {"a chord note in the last measure", [](TestSong& s) { s.Note(5760, 74, 480); return std::pair{5760, 5760}; }},
    };
    for (const auto& e : edits) {
        Restore();
        TestSong song;
        BuildBusySong(song);
        CStaffInterpretee staff(song.Song(), song.Track());
        staff.InterpretAll();
        const std::pair<int, int> range = e.edit(song);
        staff.Reinterpret(range);
        CStaffInterpretee fresh(song.Song(), song.Track());
        fresh.InterpretAll();
        EXPECT_EQ(DumpSymbols(staff.GetItems()), DumpSymbols(fresh.GetItems())) << e.name;
    }
}

TEST_F(StaffInterpreteeTest, TheRangeWidensOverSlursAndTiesIntoIt)
{
    TestSong song;
    CMidiEvent* from = song.Note(3 * 1920 + 960, 60, 480);  // measure 4 (index 3)
    CMidiEvent* to = song.Note(4 * 1920, 62, 480);          // measure 5
    const CAttribute slur(5, from->GetSerial(), to->GetSerial(), CString());
    from->ModifyAttributes().Add(slur);
    to->ModifyAttributes().Add(slur);
    song.Note(4 * 1920 + 1440, 64, 960);  // from measure 5 into measure 6
    song.Cover(8);
    CStaffInterpretee staff(song.Song(), song.Track());
    staff.InterpretAll();
    const std::string whole = DumpSymbols(staff.GetItems());

    const std::pair<int, int> rebuilt = staff.Reinterpret({4 * 1920 + 100, 4 * 1920 + 100});
    EXPECT_EQ(rebuilt.first, 3 * 1920);
    EXPECT_EQ(rebuilt.second, 6 * 1920 - 1);
    EXPECT_EQ(DumpSymbols(staff.GetItems()), whole);
}

TEST_F(StaffInterpreteeTest, RebuildingTwiceDoublesNothingAndDropsWhatLiesPastTheEnd)
{
    TestSong song;
    song.Rest(0, 480);
    song.Note(480, 60, 480);
    song.Note(3 * 1920, 60, 480);
    song.Cover(4);
    CStaffInterpretee staff(song.Song(), song.Track());
    staff.InterpretAll();
    const std::string once = DumpSymbols(staff.GetItems());
    staff.Reinterpret({0, 1919});
    staff.Reinterpret({0, 1919});
    EXPECT_EQ(DumpSymbols(staff.GetItems()), once);

    // The song loses its last two measures: the next rebuild of any range drops their symbols.
    CEventList& events = song.Part().GetEvents();
    events.EraseAt(events.lower_bound(3 * 1920));
    song.Part().SetLength(2 * 1920);
    song.Song().UpdateEnd(true);
    ASSERT_EQ(song.Song().GetSongEnd(), 2 * 1920);
    staff.Reinterpret({0, 0});
    EXPECT_EQ(staff.GetItems().lower_bound(2 * 1920), staff.GetItems().end());
}

// A clear that leaves its symbols to a graveyard rebuilds the same range and the same symbols:
// the graveyard takes every symbol when all of them go, none when only some do (those are
// deleted at once, as without one).
TEST_F(StaffInterpreteeTest, AGraveyardTakesTheSymbolsOfAWholeClearOnly)
{
    const struct {
        const char* name;
        std::pair<int, int> range;
        bool whole;
    } cases[] = {
        {"the whole song", {0, 4 * 1920 - 1}, true},
        {"one measure", {1920 + 100, 1920 + 100}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestSong song;
        BuildBusySong(song);
        CStaffInterpretee plain(song.Song(), song.Track());
        CStaffInterpretee buried(song.Song(), song.Track());
        plain.InterpretAll();
        buried.InterpretAll();
        const size_t before = buried.GetItems().size();
        CScoreItemArray graveyard;
        const std::pair<int, int> expected = plain.ClearForReinterpret(plain.GetItems(), c.range);
        EXPECT_EQ(buried.ClearForReinterpret(buried.GetItems(), c.range, &graveyard), expected);
        EXPECT_EQ(graveyard.size(), c.whole ? before : 0u);
        EXPECT_EQ(DumpSymbols(buried.GetItems()), DumpSymbols(plain.GetItems()));
        graveyard.RemoveAll();
        for (CStaffInterpretee* staff : {&plain, &buried}) {
            staff->GetInterpreter().SetRange(expected.first, expected.second);
            staff->GetInterpreter().Run(staff->GetItems());
        }
        EXPECT_EQ(DumpSymbols(buried.GetItems()), DumpSymbols(plain.GetItems()));
    }
}

// A track of two parts shows what the same events in one part show: the passes of the second
// part go over the first part's symbols again without changing them.
TEST_F(StaffInterpreteeTest, PartsOfATrackShowAsOne)
{
    const auto build = [](TestSong& s, CPart& second) {
        const auto add = [&s](CPart& part, int tick, int key, int length) {
            auto* note = new CMidiEvent(0, 0, tick, MEK_NOTE, key, 100, 0, length);
            note->SetTrack(&s.Track(), true);
            part.GetEvents().Add(note);
        };
        for (int tick = 0; tick < 1920; tick += 240)
            add(s.Part(), tick, 66 + tick / 480, 240);
        add(s.Part(), 0, 60, 1920);
        add(second, 1920, 65, 480);
        add(second, 2400, 66, 960);
        add(second, 2400, 69, 480);
    };
    Restore();
    TestSong one;
    build(one, one.Part());
    one.Cover(2);
    CStaffInterpretee oneStaff(one.Song(), one.Track());
    oneStaff.InterpretAll();

    Restore();
    TestSong two;
    std::unique_ptr<CPart> part = two.Track().CreatePart(nullptr);
    part->SetTick(1920);
    part->SetLength(1920);
    CPart* second = two.Track().AddPart(std::move(part));
    build(two, *second);
    two.Part().SetLength(1920);
    two.Song().UpdateEnd(true);
    CStaffInterpretee twoStaff(two.Song(), two.Track());
    twoStaff.InterpretAll();
    EXPECT_EQ(DumpSymbols(twoStaff.GetItems()), DumpSymbols(oneStaff.GetItems()));
}

// What showing a song could be tempted to change: a note cut where the same key continues, a tie
// to another pitch, triplet marks, stored rests under drum notes, overlapping notes.
TEST_F(StaffInterpreteeTest, ShowingASongLeavesItsBytesAsTheyWere)
{
    const ScopedProgramDirectories dirs(ScopedProgramDirectories::kShippedData);
    {
        CDrumAssign assign;
        assign.Parse("35:39:44:41:36:43:45:47:38:48:50:51:42:49:46");
        assign.SetDirty(false);
        CKivSong song;
        CTrack::s_nNextId = 0;
        auto* melody = new CMidiTrack;
        song.AddTrack(melody, true);
        CTrack::s_nNextId = CSong::kDrumTrackId;
        auto* drums = new CMidiTrack;
        drums->SetKind(TK_DRUM);
        song.AddTrack(drums, true);
        const auto add = [](CMidiTrack* track, CMidiEvent* event) {
            event->SetTrack(track, true);
            CPart* part = track->GetPartAt(event->GetTick());
            part->GetEvents().Add(event);
            return event;
        };
        for (CMidiTrack* track : {melody, drums}) {
            std::unique_ptr<CPart> part = track->CreatePart(nullptr);
            part->SetLength(3 * 1920);
            track->AddPart(std::move(part));
        }
        add(melody, new CMidiEvent(0, 0, 1440, MEK_NOTE, 60, 100, 0, 960));
        add(melody, new CMidiEvent(0, 0, 1920, MEK_NOTE, 60, 100, 0, 480));
        CMidiEvent* tied = add(melody, new CMidiEvent(0, 0, 2880, MEK_NOTE, 64, 100, 0, 480));
        CMidiEvent* other = add(melody, new CMidiEvent(0, 0, 3360, MEK_NOTE, 65, 100, 0, 480));
        tied->SetTied(true);
        tied->SetTieTo(other->GetSerial());
        for (int tick = 3840; tick < 4320; tick += 160)
            add(melody, new CMidiEvent(0, 0, tick, MEK_NOTE, 69, 100, 0, 160));
        add(melody, new CMidiEvent(0, 0, 4320, MEK_NOTE, 70, 100, 0, 960));
        add(melody, new CMidiEvent(0, 0, 4560, MEK_NOTE, 70, 100, 0, 480));
        add(drums, new CMidiEvent(0, 9, 0, MEK_NOTE, 42, 100, 0, 240));
        add(drums, new CMidiEvent(0, 9, 0, MEK_REST, 0, 0, 0, 480))->SetStem(0);
        song.UpdateEnd(true);
        const std::vector<BYTE> before = StoreSongFile(song);

        CStaffInterpretee staff(song, *melody);
        staff.InterpretAll();
        staff.Reinterpret({1920, 1920});
        CDrumStaffInterpretee drumStaff(song, *drums, assign);
        drumStaff.InterpretAll();
        EXPECT_EQ(StoreSongFile(song), before);
    }
}

}  // namespace
