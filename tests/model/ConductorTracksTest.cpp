// The conductor tracks' operations: moving tempo changes and time signatures when measures are
// inserted or deleted, the range queries over the maps, the master-volume events and lane.
#include <gtest/gtest.h>

#include <vector>

#include "CBeatTrack.h"
#include "CKeySigTrack.h"
#include "CPart.h"
#include "CScale.h"
#include "CTempoTrack.h"
#include "CVolumeEvent.h"
#include "CVolumeTrack.h"
#include "SongTestHelpers.h"

namespace {

class ConductorTracksTest : public SongFixture {};

constexpr int kBar = 1920;  // one 4/4 measure

// {start, tempo} of every tempo change in map order.
std::vector<std::pair<int, int>> Tempos()
{
    std::vector<std::pair<int, int>> out;
    for (const auto& entry : g_tempoMap)
        out.emplace_back(entry.second->GetTick(), entry.second->GetTempo());
    return out;
}

// {start, numerator, denominator} of every signature in map order.
std::vector<std::vector<int>> Beats()
{
    std::vector<std::vector<int>> out;
    for (const auto& entry : *CBeatMap::GetGlobal()) {
        const CBeatEvent& b = *entry.second;
        out.push_back({b.GetTick(), b.GetNumerator(), b.GetDenominator()});
    }
    return out;
}

std::vector<int> Ticks(const CEventList& list)
{
    std::vector<int> out;
    for (const auto& entry : list)
        out.push_back(entry.first);
    return out;
}

TEST_F(ConductorTracksTest, ShiftTemposInsertsAndDeletesMeasures)
{
    CTempoTrack track;
    SetSongTempo(kBar, 400000);
    SetSongTempo(2 * kBar, 300000);
    SetSongTempo(4 * kBar, 250000);

    // Inserting two measures at the second measure: the changes from there on move two later.
    track.ShiftTempos(kBar, 3 * kBar);
    EXPECT_EQ(Tempos(), (std::vector<std::pair<int, int>>{
                            {0, 500000}, {3 * kBar, 400000}, {4 * kBar, 300000},
                            {6 * kBar, 250000}}));

    // Deleting measures 3 to 4: the changes in them go, the later one moves back.
    track.ShiftTempos(5 * kBar, 3 * kBar);
    EXPECT_EQ(Tempos(), (std::vector<std::pair<int, int>>{{0, 500000}, {4 * kBar, 250000}}));

    // Deleting from the start keeps the tempo at tick 0.
    track.ShiftTempos(4 * kBar, 0);
    EXPECT_EQ(Tempos(), (std::vector<std::pair<int, int>>{{0, 250000}}));
}

TEST_F(ConductorTracksTest, SongTempoHelpers)
{
    SetSongTempo(960, 400000);
    ASSERT_NE(FindSongTempoEvent(960), nullptr);
    EXPECT_EQ(FindSongTempoEvent(960)->GetTempo(), 400000);
    EXPECT_EQ(FindSongTempoEvent(961), nullptr);
    int before = GetSongTempoMap().GetChangeCounter();
    EXPECT_GT(ReplaceSongTempo(960, 300000), before);
    EXPECT_EQ(GetSongTempo(1000), 300000);
    EXPECT_TRUE(RemoveSongTempo(960));
    EXPECT_FALSE(RemoveSongTempo(960));
    EXPECT_EQ(GetSongTempo(1000), 500000);
}

TEST_F(ConductorTracksTest, TempoRangeQueries)
{
    CTempoTrack track;
    SetSongTempo(kBar, 400000);
    SetSongTempo(2 * kBar, 300000);
    FindSongTempoEvent(2 * kBar)->SetSelected(true);

    CEventList out;
    EXPECT_TRUE(track.CollectEventsIn(out, {0, kBar}));
    EXPECT_EQ(Ticks(out), (std::vector<int>{0, kBar}));
    out.RemoveAll();
    EXPECT_FALSE(track.CollectSelectedIn(out, {0, 2 * kBar - 1}));
    EXPECT_TRUE(track.CollectSelectedIn(out, {0, 2 * kBar}));
    EXPECT_EQ(Ticks(out), (std::vector<int>{2 * kBar}));
    // The section containing the range's end counts, so does none after it.
    EXPECT_TRUE(track.HasSelectedIn({0, 2 * kBar}));
    EXPECT_FALSE(track.HasSelectedIn({0, 2 * kBar - 1}));
    EXPECT_TRUE(track.HasSelectedIn({5 * kBar, 6 * kBar}));
    EXPECT_FALSE(track.HasSelectedIn({6 * kBar, 5 * kBar}));
}

TEST_F(ConductorTracksTest, ShiftBeatsInsertingKeepsTheSignatureAtTheInsertion)
{
    CBeatMap* map = CBeatMap::GetGlobal();
    map->InsertBeat(kBar, 3, 4);      // measure 1 on in 3/4
    map->InsertBeat(kBar + 1440, 2, 4);  // measure 2 on in 2/4

    // Two 3/4 measures inserted at measure 1: 3/4 stands at the insertion and again where the
    // old measure 1 now starts; 2/4 keeps following it.
    CBeatTrack::ShiftBeats(kBar, kBar + 2 * 1440);
    EXPECT_EQ(Beats(), (std::vector<std::vector<int>>{
                           {0, 4, 4}, {kBar, 3, 4}, {kBar + 2 * 1440, 3, 4},
                           {kBar + 3 * 1440, 2, 4}}));
}

TEST_F(ConductorTracksTest, ShiftBeatsDeleting)
{
    using Rows = std::vector<std::vector<int>>;
    CBeatMap* map = CBeatMap::GetGlobal();
    // 4/4 in measures 0-1, 3/4 in measures 2-4 (from 3840), 2/4 from measure 5 (8160).
    auto build = [map] {
        map->Reset();
        map->InsertBeat(2 * kBar, 3, 4);
        map->InsertBeat(2 * kBar + 3 * 1440, 2, 4);
    };

    // Deleting measures 1-2 cuts into the 3/4 section: with keep the 3/4 that is left still
    // starts measure 1, and 2/4 moves back with its measure.
    build();
    CBeatTrack::ShiftBeats(2 * kBar + 1440, kBar, nullptr, true);
    EXPECT_EQ(Beats(), (Rows{{0, 4, 4}, {kBar, 3, 4}, {kBar + 2 * 1440, 2, 4}}));

    // Without keep the cut section's signature goes with the deleted measures.
    build();
    CBeatTrack::ShiftBeats(2 * kBar + 1440, kBar, nullptr, false);
    // 2/4 lands on the measure that holds its moved tick.
    EXPECT_EQ(Beats(), (Rows{{0, 4, 4}, {2 * kBar, 2, 4}}));

    // Deleting whole sections: measures 1-4 take the 3/4 section with them.
    build();
    CBeatTrack::ShiftBeats(2 * kBar + 3 * 1440, kBar);
    EXPECT_EQ(Beats(), (Rows{{0, 4, 4}, {kBar, 2, 4}}));
}

TEST_F(ConductorTracksTest, BeatTrackEditsAndQueries)
{
    CBeatTrack track;
    CBeatEvent threeFour(3, 4, 0);
    CBeatTrack::InsertBeat(kBar, threeFour);
    ASSERT_NE(CBeatTrack::GetBeatEventAt(kBar), nullptr);
    EXPECT_EQ(CBeatTrack::GetBeatEventAt(kBar + 1), nullptr);
    CBeatTrack::ChangeBeat(kBar, CBeatEvent(6, 8, 0));
    EXPECT_EQ(CBeatTrack::GetBeatEventAt(kBar)->GetNumerator(), 6);

    CBeatTrack::GetBeatEventAt(kBar)->SetSelected(true);
    EXPECT_TRUE(track.HasSelectedIn({0, kBar}));
    EXPECT_FALSE(track.HasSelectedIn({0, kBar - 1}));
    CEventList out;
    EXPECT_TRUE(track.CollectEventsIn(out, {kBar, kBar}));
    EXPECT_EQ(Ticks(out), (std::vector<int>{kBar}));
    out.RemoveAll();
    EXPECT_TRUE(track.CollectSelectedIn(out, {0, 5 * kBar}));
    EXPECT_EQ(Ticks(out), (std::vector<int>{kBar}));

    EXPECT_TRUE(CBeatTrack::RemoveBeat(kBar, false, false));
    EXPECT_EQ(CBeatTrack::GetBeatEventAt(kBar), nullptr);
    EXPECT_FALSE(CBeatTrack::RemoveBeat(0, true, false));

    // A private map takes the edit instead of the program's.
    CBeatMap local;
    CBeatTrack::InsertBeat(kBar, threeFour, &local);
    EXPECT_NE(local.FindByStartTick(kBar), local.end());
    EXPECT_EQ(CBeatTrack::GetBeatEventAt(kBar), nullptr);
}

TEST_F(ConductorTracksTest, KeySignatureLookups)
{
    g_keySigMap.SetKeySig(kBar, -3, true);
    EXPECT_EQ(CKeySigTrack::FindEventAt(kBar)->GetKey(), -3);
    EXPECT_EQ(CKeySigTrack::FindEventAt(kBar + 1), nullptr);
    EXPECT_EQ(CKeySigTrack::GetEventAt(kBar + 1)->GetKey(), -3);
    EXPECT_EQ(CKeySigTrack::GetEventAt(kBar - 1)->GetKey(), 0);
    EXPECT_EQ(CKeySigTrack::GetEventAt(g_nOpenEndTick), nullptr);

    CScale scale;
    CKeySigTrack::ToScale(CKeySigTrack::FindEventAt(kBar), scale);
    EXPECT_EQ(scale.GetAccidentals(), -3);
    EXPECT_TRUE(scale.IsMinor());
    CKeySigTrack::ToScale(nullptr, scale);
    EXPECT_EQ(scale.GetAccidentals(), -3);
    EXPECT_EQ(&GetKeySigMap(), &g_keySigMap);
}

TEST_F(ConductorTracksTest, VolumeBytes)
{
    const struct {
        int value;
        BYTE high, low;
    } cases[] = {{0, 0, 0}, {100, 0, 100}, {127, 0, 0x7F}, {128, 1, 0}, {200, 1, 72},
                 {16383, 0x7F, 0x7F}};
    for (const auto& c : cases) {
        CVolumeEvent event;
        event.SetVolume(c.value);
        ASSERT_EQ(event.GetDataLength(), 6);
        const BYTE* data = event.GetData();
        EXPECT_EQ(std::vector<BYTE>(data, data + 4), (std::vector<BYTE>{0x7F, 0x7F, 4, 1}));
        EXPECT_EQ(data[4], c.high) << c.value;
        EXPECT_EQ(data[5], c.low) << c.value;
        EXPECT_EQ(event.GetB(), c.value);
        // Every value the two 7-bit bytes can hold reads back as set, 128 and up included.
        EXPECT_EQ(event.GetVolume(), c.value);
    }
    CVolumeEvent fresh;
    EXPECT_EQ(fresh.GetVolume(), 100);
    CVolumeEvent empty;
    empty.SetData(nullptr, 0);
    empty.SetVolume(90);
    EXPECT_EQ(empty.GetVolume(), 0);
    EXPECT_EQ(empty.GetB(), 90);
}

TEST_F(ConductorTracksTest, VolumeLanePutsFindsAndRemoves)
{
    CSong song;
    CVolumeTrack& track = *song.GetVolumeTrack();
    ASSERT_EQ(track.GetParts().size(), 1u);
    CPart& part = *track.GetParts().begin()->second;
    ASSERT_EQ(part.GetLength(), kBar);

    auto* volume = new CVolumeEvent;
    volume->SetVolume(80);
    ASSERT_TRUE(track.PutEvent(song, 2 * kBar + 10, volume));
    EXPECT_EQ(volume->GetTick(), 2 * kBar + 10);
    EXPECT_EQ(volume->GetTrack(), &track);
    EXPECT_EQ(volume->GetRefCount(), 1);
    EXPECT_EQ(track.FindEventAt(2 * kBar + 10), volume);
    EXPECT_EQ(part.GetLength(), 3 * kBar);

    // Neither a volume event past measure 999 nor another event is taken.
    std::unique_ptr<CVolumeEvent> late(new CVolumeEvent);
    EXPECT_FALSE(track.PutEvent(song, 999 * kBar, late.get()));
    EXPECT_FALSE(track.PutEvent(song, -1, late.get()));
    std::unique_ptr<CMidiEvent> note(Note(0));
    EXPECT_FALSE(track.PutEvent(song, 0, note.get()));

    // Lookups and removals never create or grow a part.
    EXPECT_EQ(track.FindEventAt(10 * kBar), nullptr);
    EXPECT_TRUE(track.RemoveEventAt(10 * kBar, false));
    EXPECT_EQ(part.GetLength(), 3 * kBar);
    EXPECT_EQ(track.GetParts().size(), 1u);
    EXPECT_EQ(track.FindEventAt(-5), nullptr);

    // Tick 0 keeps the song's first master volume unless forced.
    EXPECT_FALSE(track.RemoveEventAt(0, false));
    EXPECT_NE(track.FindEventAt(0), nullptr);
    EXPECT_TRUE(track.RemoveEventAt(0, true));
    EXPECT_EQ(track.FindEventAt(0), nullptr);
    EXPECT_TRUE(track.RemoveEventAt(2 * kBar + 10, false));
    EXPECT_EQ(track.FindEventAt(2 * kBar + 10), nullptr);
    EXPECT_TRUE(part.GetEvents().empty());
}

}  // namespace
