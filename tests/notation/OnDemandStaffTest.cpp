// A staff that interprets on demand (a drum staff's two voices too): the measures asked for, in
// any order and around any edit, hold the symbols that interpreting the whole song gives them, and nothing more is interpreted
// than the measures asked for and what reaches into them.
#include "CStaffInterpretee.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CDrumAssign.h"
#include "CDrumStaffInterpretee.h"
#include "CInterpretedRanges.h"
#include "CKivSong.h"
#include "CMidiTrack.h"
#include "CSMFImporter.h"
#include "CScoreItemArray.h"
#include "EventUtils.h"
#include "ScoreDump.h"
#include "ScoreTestSong.h"
#include "ScoreTime.h"
#include "TestPaths.h"

namespace {

namespace fs = std::filesystem;

class OnDemandStaffTest : public ScoreFixture {};

// Ticks in a 4/4 measure. The tests write measure n as n * kBar, so they hold only while no other
// metre is set.
constexpr int kBar = 1920;

// Ten measures of what joins measures. Bar lines crossed: 2 (a note from measure 1), 4 (a tied
// note ending on it before the note of its key), 5 (a slur), 6 (a hairpin), 9 (a long note).
// Besides: a chord with uneven ends and beamed eighths, triplets, a stored rest, a quiet measure.
void BuildJoinedSong(TestSong& s)
{
    s.Note(0, 60, 480);
    s.Note(0, 64, 960);
    // Four eighths with keys 68, 69, 67 and 68, which start where the longer chord note ends.
    for (int tick = 960; tick < kBar; tick += 240)
        s.Note(tick, 67 + tick / 240 % 3, 240);
    // Runs from tick 3360 to 4320, so it sounds 480 ticks into measure 2.
    s.Note(kBar + 1440, 66, 960);
    for (int tick = 2 * kBar + 960; tick < 2 * kBar + 1440; tick += 160)
        s.Note(tick, 69, 160);
    CMidiEvent* tied = s.Note(3 * kBar + 960, 67, 960);
    CMidiEvent* partner = s.Note(4 * kBar, 67, 480);
    EXPECT_TRUE(TieNotes(tied, partner));
    CMidiEvent* from = s.Note(4 * kBar + 1440, 71, 480);
    CMidiEvent* to = s.Note(5 * kBar, 72, 480);
    // The attribute carries the serials of both ends and is added to both notes, so the slur can
    // be found from either measure.
    const CAttribute slur(5, from->GetSerial(), to->GetSerial(), CString());
    from->ModifyAttributes().Add(slur);
    to->ModifyAttributes().Add(slur);
    s.Expression(5 * kBar + 480, 100, {CAttribute(3, 5 * kBar + 480, 3000, CString())});
    s.Rest(6 * kBar, 480);
    s.Note(6 * kBar + 480, 62, 480);
    // Fills measure 8 and ends at the middle of measure 9, where the next note starts.
    s.Note(8 * kBar, 60, kBar + 960);
    s.Note(9 * kBar + 960, 62, 480);
    s.Cover(10);
}

// The reference for the on-demand staff. Each call interprets the song afresh as it is now, so
// after an edit it must be called again.
std::string WholeSongDump(CSong& song, CMidiTrack& track)
{
    CStaffInterpretee whole(song, track);
    whole.InterpretAll();
    return DumpSymbols(whole.GetItems());
}

// Windows of the measures, asked for out of order: every third one from the end back, then
// the ones after them, then the rest, so that most meet neighbours interpreted before them.
std::vector<std::pair<int, int>> ScatteredWindows(int songEnd, int measuresEach)
{
    std::vector<std::pair<int, int>> windows;
    // The last window may reach past the song's end: ten measures taken three at a time end with a
    // window over measures 9 to 11.
    for (int index = 0; GetMeasure(index).start < songEnd; index += measuresEach)
        windows.emplace_back(GetMeasure(index).start, GetMeasure(index + measuresEach - 1).Last());
    std::vector<std::pair<int, int>> order;
    // With ten windows the order is 8, 5, 2, then 9, 6, 3, 0, then 7, 4, 1. The last three each
    // fall between two windows that are already interpreted.
    for (int phase : {2, 0, 1})
        for (int i = int(windows.size()) - 1; i >= 0; --i)
            if (i % 3 == phase)
                order.push_back(windows[size_t(i)]);
    return order;
}

TEST_F(OnDemandStaffTest, MeasuresAskedForInAnyOrderGiveTheWholeSongsSymbols)
{
    for (int measuresEach : {1, 2}) {
        Restore();
        TestSong song;
        BuildJoinedSong(song);
        CStaffInterpretee staff(song.Song(), song.Track());
        // Set before the first request, so that EnsureInterpreted works from an empty staff.
        staff.SetOnDemand(true);
        for (const auto& window : ScatteredWindows(song.Song().GetSongEnd(), measuresEach))
            staff.EnsureInterpreted(window);
        EXPECT_EQ(DumpSymbols(staff.GetItems()), WholeSongDump(song.Song(), song.Track())) << measuresEach;
    }

    const ScopedProgramDirectories dirs(ScopedProgramDirectories::kShippedData);
    int tracks = 0, drumTracks = 0;
    for (const auto& file : fs::directory_iterator(fs::path(kiv::test::TestDataPath()) / "midi" / "songs")) {
        Restore();
        CDrumAssign assign;
        CKivSong song;
        CSMFImporter importer(&song);
        ASSERT_TRUE(importer.ImportFile(file.path().string().c_str())) << file.path();
        for (CTrack* track : song.GetTracks()) {
            auto* midi = dynamic_cast<CMidiTrack*>(track);
            if (!midi || !IsMidiKind(midi->GetKind()))
                continue;
            // Channels count from 0 here, so 9 is MIDI channel 10, the drum channel by General
            // MIDI.
            const bool drums = midi->GetKind() == TK_DRUM || midi->GetChannel() == 9;
            std::unique_ptr<CStaffInterpretee> staff, whole;
            if (drums) {
                staff = std::make_unique<CDrumStaffInterpretee>(song, *midi, assign);
                whole = std::make_unique<CDrumStaffInterpretee>(song, *midi, assign);
            } else {
                staff = std::make_unique<CStaffInterpretee>(song, *midi);
                whole = std::make_unique<CStaffInterpretee>(song, *midi);
            }
            staff->SetOnDemand(true);
            for (const auto& window : ScatteredWindows(song.GetSongEnd(), 3))
                staff->EnsureInterpreted(window);
            whole->InterpretAll();
            // Both voices are compared for a plain staff as well; whatever it returns for a voice,
            // the two ways of interpreting must agree.
            for (int voice : {CDrumStaffInterpretee::kUpperVoice, CDrumStaffInterpretee::kLowerVoice})
                EXPECT_EQ(DumpSymbols(staff->GetStaffItems(voice)), DumpSymbols(whole->GetStaffItems(voice)))
                    << file.path().filename() << " track " << midi->GetId() << " voice " << voice;
            ++tracks;
            drumTracks += drums;
        }
    }
    // Without these minimums an empty song folder, or an import that yields no drum tracks, would
    // pass with nothing compared.
    EXPECT_GE(tracks, 20);
    EXPECT_GE(drumTracks, 3);
}

TEST_F(OnDemandStaffTest, OnlyTheMeasuresAskedForAndWhatReachesIntoThemAreInterpreted)
{
    const struct {
        const char* name;
        std::pair<int, int> asked;
        std::pair<int, int> interpreted;
    } cases[] = {
        {"a quiet measure between seams", {7 * kBar + 100, 7 * kBar + 200}, {7 * kBar, 8 * kBar - 1}},
        {"a tie, a slur and a hairpin chained", {4 * kBar, 4 * kBar}, {3 * kBar, 7 * kBar - 1}},
        {"a note over the next bar line", {kBar, kBar}, {kBar, 3 * kBar - 1}},
        {"the last measure", {9 * kBar, 20 * kBar}, {8 * kBar, 10 * kBar - 1}},
        {"past the song's end", {10 * kBar, 11 * kBar}, {1, 0}},
    };
    for (const auto& c : cases) {
        Restore();
        TestSong song;
        BuildJoinedSong(song);
        CStaffInterpretee staff(song.Song(), song.Track());
        staff.SetOnDemand(true);
        staff.EnsureInterpreted(c.asked);
        const CScoreItemArray& items = staff.GetItems();
        // A first tick above the last, as in {1, 0}, marks a case where nothing may be
        // interpreted.
        if (c.interpreted.first > c.interpreted.second) {
            EXPECT_TRUE(items.empty()) << c.name;
            EXPECT_TRUE(staff.GetInterpretedRanges().GetRanges().empty()) << c.name;
            continue;
        }
        // Maps the start of a range to its last tick. A single entry also demands that the
        // measures were joined into one range.
        const std::map<int, int> expected{c.interpreted};
        EXPECT_EQ(staff.GetInterpretedRanges().GetRanges(), expected) << c.name;
        // Fatal because the lines below read the first and last items. The items are sorted by
        // tick, so those two bound all the others.
        ASSERT_FALSE(items.empty()) << c.name;
        EXPECT_GE(items.begin()->first, c.interpreted.first) << c.name;
        EXPECT_LE(std::prev(items.end())->first, c.interpreted.second) << c.name;
    }
}

TEST_F(OnDemandStaffTest, AnEditShowsWhatTheWholeSongShowsWhateverWasInterpreted)
{
    const struct {
        const char* name;
        // Changes the song itself and returns the first and last tick touched, which the staff
        // needs to know what to rebuild.
        std::function<std::pair<int, int>(TestSong&)> edit;  // returns the changed range
    } edits[] = {
        {"a note lengthened over a seam",
         [](TestSong& s) {
             CMidiEvent* note = s.Note(7 * kBar + 480, 65, 480);
             note->SetLength(2400);
             return std::pair{7 * kBar + 480, 7 * kBar + 2879};
         }},
        {"the note over a bar line removed",
         [](TestSong& s) {
             // The range is that of the note just removed, since its symbols in measures 1 and 2
             // must go.
             CEventList& events = s.Part().GetEvents();
             events.EraseAt(events.lower_bound(kBar + 1440));
             return std::pair{kBar + 1440, 2 * kBar + 479};
         }},
        {"a tie undone",
         [](TestSong& s) {
             // Each lower_bound finds the only event at its tick. The range spans both notes, as
             // both lose their link.
             CEventList& events = s.Part().GetEvents();
             UntieNotes(static_cast<CMidiEvent*>(events.lower_bound(3 * kBar + 960)->second),
                        static_cast<CMidiEvent*>(events.lower_bound(4 * kBar)->second));
             return std::pair{3 * kBar + 960, 4 * kBar + 479};
         }},
        {"a chord in the quiet measure", [](TestSong& s) {
             s.Note(7 * kBar, 60, kBar);
             s.Note(7 * kBar, 67, 480);
             return std::pair{7 * kBar, 8 * kBar - 1};
         }},
        {"every note a semitone up", [](TestSong& s) {
             // The part also holds a rest and an expression event, so the kind is checked before
             // the key is raised. Tied notes move together and keep equal keys.
             for (auto& [tick, event] : s.Part().GetEvents())
                 if (auto* note = static_cast<CMidiEvent*>(event); note->GetKind() == MEK_NOTE)
                     note->SetA(note->GetA() + 1);
             return std::pair{0, s.Song().GetSongEnd() - 1};
         }},
    };
    // What the staff has interpreted before the edit. The third entry asks for measures 1, 3 and
    // 7, where the first four edits begin.
    const struct {
        const char* name;
        std::vector<std::pair<int, int>> asked;
    } befores[] = {
        {"nothing", {}},
        {"the first measures", {{0, kBar}}},
        {"the measures of the edit", {{kBar + 1440, kBar + 1440}, {3 * kBar + 960, 3 * kBar + 960}, {7 * kBar, 7 * kBar}}},
        {"everything", {{0, 10 * kBar}}},
    };
    for (const auto& e : edits)
        for (const auto& b : befores) {
            Restore();
            TestSong song;
            BuildJoinedSong(song);
            CStaffInterpretee staff(song.Song(), song.Track());
            staff.SetOnDemand(true);
            for (const auto& range : b.asked)
                staff.EnsureInterpreted(range);
            // The argument is evaluated first, so the song has already changed when the staff is
            // told of the range.
            staff.ReinterpretChange(e.edit(song));
            const std::string whole = WholeSongDump(song.Song(), song.Track());
            // What was interpreted is rebuilt at once where the edit reached it.
            if (std::string(b.name) == "everything" && std::string(e.name) != "every note a semitone up") {
                // Compared before any further request. The transposition is left out here and
                // checked only after the request below.
                EXPECT_EQ(DumpSymbols(staff.GetItems()), whole) << e.name << " after " << b.name;
            }
            // Fills in whatever was never asked for or was dropped by the edit. The end is
            // inclusive, hence the - 1.
            staff.EnsureInterpreted({0, song.Song().GetSongEnd() - 1});
            EXPECT_EQ(DumpSymbols(staff.GetItems()), whole) << e.name << " after " << b.name;
        }
}

TEST_F(OnDemandStaffTest, InterpretedRangesJoinAndLeaveGaps)
{
    // Ranges include both ends, so 200 directly follows 199 and the two ranges join with no tick
    // between them.
    CInterpretedRanges ranges;
    ranges.Add(100, 199);
    ranges.Add(400, 499);
    ranges.Add(200, 250);  // touches the first: joined
    const std::map<int, int> joined{{100, 250}, {400, 499}};
    EXPECT_EQ(ranges.GetRanges(), joined);
    // Gaps are the parts of the request not yet held: of 240 to 410, 240 to 250 and 400 to 410 are
    // known, which leaves 251 to 399. Touching a range is not meeting it, so 251 to 399 itself
    // meets nothing.
    const struct {
        std::pair<int, int> asked;
        bool covers;
        bool meets;
        std::vector<std::pair<int, int>> gaps;
    } cases[] = {
        {{120, 250}, true, true, {}},
        {{0, 99}, false, false, {{0, 99}}},
        {{0, 1000}, false, true, {{0, 99}, {251, 399}, {500, 1000}}},
        {{240, 410}, false, true, {{251, 399}}},
        {{251, 399}, false, false, {{251, 399}}},
        {{499, 499}, true, true, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ranges.Covers(c.asked.first, c.asked.second), c.covers) << c.asked.first << "-" << c.asked.second;
        EXPECT_EQ(ranges.Meets(c.asked.first, c.asked.second), c.meets) << c.asked.first << "-" << c.asked.second;
        EXPECT_EQ(ranges.Gaps(c.asked.first, c.asked.second), c.gaps) << c.asked.first << "-" << c.asked.second;
    }
    // A range that spans the others absorbs them and the gap between them, leaving a single entry.
    ranges.Add(0, 1000);
    const std::map<int, int> all{{0, 1000}};
    EXPECT_EQ(ranges.GetRanges(), all);
}

}  // namespace
