// The tempo strategy on the song's tempo map: one change per tick, the first tempo kept unless a
// delete insists, collisions at the target ticks, moves that stack onto one tick.
#include <utility>

#include "CRect.h"
#include "CTempoEvent.h"
#include "CTempoEventEdit.h"
#include "CTempoMap.h"
#include "CTempoTrack.h"
#include "StrategyFixture.h"

namespace {

using Tempos = std::vector<std::pair<int, int>>;  // start tick, microseconds per quarter

class CTempoEventEditTest : public StrategyFixture {
protected:
    CEventEdit& Tempo()
    {
        CEventList list;
        list.Add(new CTempoEvent(500000, 0));
        return StrategyOf(list);
    }
    static Tempos Map()
    {
        Tempos out;
        for (const auto& entry : GetSongTempoMap())
            out.emplace_back(entry.second->GetTick(), entry.second->GetTempo());
        return out;
    }
    void SetMap(const Tempos& tempos)
    {
        for (auto [tick, tempo] : tempos)
            SetSongTempo(tick, tempo);
        Song().UpdateEnd(false);
    }
    // A list of tempo changes of the tempo lane, not in the map.
    static void Fill(CEventList& list, const Tempos& tempos)
    {
        for (auto [tick, tempo] : tempos) {
            auto* event = new CTempoEvent(tempo, tick);
            event->SetOwnerId(STI_TEMPO);
            list.Add(event);
        }
    }
    // The map's own events at the ticks.
    static void Take(CEventList& list, const std::vector<int>& ticks)
    {
        for (int tick : ticks)
            list.Add(FindSongTempoEvent(tick));
    }
};

TEST_F(CTempoEventEditTest, PasteReplacesTheChangeAtEachTick)
{
    struct Case {
        const char* what;
        Tempos before, pasted;
        int tick;
        Tempos after;
    };
    const Case cases[] = {
        {"at tick 0 the song's first tempo", {}, {{0, 400000}}, 0, {{0, 400000}}},
        {"two changes keep their distance", {}, {{0, 400000}, {480, 300000}}, 960,
         {{0, 500000}, {960, 400000}, {1440, 300000}}},
        {"over a change", {{960, 600000}, {1920, 450000}}, {{0, 400000}}, 960,
         {{0, 500000}, {960, 400000}, {1920, 450000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewSong();
        SetMap(c.before);
        CEventList list;
        Fill(list, c.pasted);
        // Any track but the tempo lane means the song's tempo lane.
        EXPECT_TRUE(Edit(nullptr, [&] { return Tempo().Paste(list, &Track(0), c.tick); }));
        EXPECT_EQ(Map(), c.after);
    }
}

TEST_F(CTempoEventEditTest, TheFirstTempoGoesOnlyWhenTheDeleteInsists)
{
    struct Case {
        const char* what;
        std::vector<int> deleted;
        BOOL flag;
        BOOL removed;
        Tempos after;
    };
    const Case cases[] = {
        {"the first, without the flag", {0}, FALSE, FALSE, {{0, 500000}, {960, 400000}, {1920, 300000}}},
        {"the first, with the flag", {0}, TRUE, TRUE, {{960, 400000}, {1920, 300000}}},
        {"a later one", {960}, FALSE, TRUE, {{0, 500000}, {1920, 300000}}},
        // A removal hands the removed section to the next change, which is the next one listed.
        {"two in a row", {960, 1920}, FALSE, TRUE, {{0, 500000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewSong();
        SetMap({{960, 400000}, {1920, 300000}});
        CEventList list;
        Take(list, c.deleted);
        EXPECT_EQ(Edit(nullptr, [&] { return Tempo().Delete(list, Song().GetTempoTrack(), c.flag); }),
                  c.removed);
        EXPECT_EQ(Map(), c.after);
    }
    // Changes of another track are not the tempo lane's.
    NewSong();
    SetMap({{960, 400000}});
    CEventList foreign;
    Fill(foreign, {{960, 400000}});
    foreign.begin()->second->SetOwnerId(0);
    EXPECT_FALSE(Unchanged([&] { return Tempo().Delete(foreign, nullptr, TRUE); }));
}

TEST_F(CTempoEventEditTest, AddCollidesWithAChangeAtItsTickUnlessForced)
{
    SetMap({{960, 400000}});
    CEventEdit& strategy = Tempo();
    CEventList list;
    Fill(list, {{0, 300000}});
    list.begin()->second->SetSelected(true);
    EXPECT_TRUE(Unchanged([&] { return strategy.Add(list, nullptr, 960, FALSE); }));
    STickRange range;
    EXPECT_EQ(TakeCollisions(strategy, &range), (Events{{960, 0, 0}}));
    EXPECT_EQ(range, (STickRange{0, kBar - 1}));

    // Undo and redo deselect everything, so the kept selection is looked at before.
    EXPECT_TRUE(strategy.Add(list, nullptr, 960, TRUE));
    EXPECT_EQ(Map(), (Tempos{{0, 500000}, {960, 300000}}));
    EXPECT_TRUE(FindSongTempoEvent(960)->IsSelected());
    FindSongTempoEvent(960)->SetSelected(false);
    CEventList free;
    Fill(free, {{0, 250000}});
    EXPECT_TRUE(Edit(nullptr, [&] { return strategy.Add(free, nullptr, 3 * kBar, FALSE); }));
    EXPECT_EQ(Map(), (Tempos{{0, 500000}, {960, 300000}, {3 * kBar, 250000}}));
    EXPECT_EQ(Song().GetSongEnd(), 4 * kBar);
}

TEST_F(CTempoEventEditTest, MovingSeveralChangesToOneTickKeepsTheLast)
{
    CEventList list;
    Fill(list, {{0, 400000}, {480, 300000}});
    EXPECT_TRUE(Edit(nullptr, [&] { return Tempo().MoveTo(list, nullptr, 960); }));
    EXPECT_EQ(Map(), (Tempos{{0, 500000}, {960, 300000}}));
    CEventList none;
    EXPECT_FALSE(Tempo().MoveTo(none, nullptr, 960));
}

TEST_F(CTempoEventEditTest, RangesAndInsertsPasteAtTheirFirstTick)
{
    CEventList pasted, inserted;
    Fill(pasted, {{0, 400000}});
    Fill(inserted, {{0, 300000}});
    const CRect area(kBar, 0, 2 * kBar, 0);
    EXPECT_TRUE(Edit(nullptr, [&] { return Tempo().PasteAt(pasted, nullptr, &area); }));
    EXPECT_TRUE(Edit(nullptr, [&] { return Tempo().InsertShift(inserted, nullptr, 960, 1500, nullptr); }));
    EXPECT_EQ(Map(), (Tempos{{0, 500000}, {960, 300000}, {kBar, 400000}}));
}

}  // namespace
