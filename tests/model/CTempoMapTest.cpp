// The tempo map: sections and their times, the edits with the counter that stamps cached times,
// the open end, the stored record and what a damaged record does.
#include "CTempoMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "ArchiveHelpers.h"
#include "ConductorMapHelpers.h"

namespace {

// (start tick, tempo, end key) of every section, in key order.
struct SectionView {
    int start, tempo, key;
    bool operator==(const SectionView&) const = default;
};
std::vector<SectionView> Sections(const CTempoMap& map)
{
    std::vector<SectionView> out;
    for (const auto& [key, event] : map)
        out.push_back({event->GetTick(), event->GetTempo(), key});
    return out;
}

std::ostream& operator<<(std::ostream& os, const SectionView& s)
{
    return os << "{" << s.start << ", " << s.tempo << ", " << s.key << "}";
}

constexpr int kOpen = g_nOpenEndTick;

TEST(CTempoMapTest, ConstructedMapIsOneSectionAtOneHundredTwenty)
{
    CTempoMap map;
    EXPECT_EQ(Sections(map), (std::vector<SectionView>{{0, 500000, kOpen}}));
    EXPECT_EQ(map.begin()->second->GetOwnerId(), -1);
    EXPECT_EQ(map.begin()->second->GetRefCount(), 1);
    EXPECT_DOUBLE_EQ(map.TickToSeconds(960), 1.0);
    EXPECT_EQ(map.SecondsToTick(1.0), 960);
    EXPECT_EQ(map.TickToSamples(480), 22050);
    EXPECT_EQ(map.GetTempo(100000), 500000);
}

TEST(CTempoMapTest, SetTempoSplitsAndRemoveTempoAtMergesBack)
{
    CTempoMap map;
    int counter = map.GetChangeCounter();
    map.SetTempo(1920, 1000000);
    EXPECT_EQ(Sections(map), (std::vector<SectionView>{{0, 500000, 1920}, {1920, 1000000, kOpen}}));
    EXPECT_DOUBLE_EQ(map.find(kOpen)->second->GetStartSeconds(), 2.0);
    EXPECT_DOUBLE_EQ(map.TickToSeconds(2880), 4.0);
    EXPECT_EQ(map.SecondsToTick(3.0), 2400);
    EXPECT_GT(map.GetChangeCounter(), counter);

    EXPECT_FALSE(map.RemoveTempoAt(1000));
    EXPECT_TRUE(map.RemoveTempoAt(1920));
    EXPECT_EQ(Sections(map), (std::vector<SectionView>{{0, 500000, kOpen}}));
}

// A batch of changes, good and refused ones mixed, out of order and repeated, gives the map that
// the same changes one by one give, with the times recomputed and the counter moved once.
TEST(CTempoMapTest, SetTemposIsSetTempoInTurnWithOneRecount)
{
    const std::vector<std::pair<int, int>> changes = {
        {1920, 400000}, {960, 600000}, {1920, 300000}, {0, 0},     {-1, 500000},
        {kOpen, 500000}, {4800, 250000}, {960, 700000}, {100, -5},
    };
    CTempoMap oneByOne;
    for (const auto& [tick, tempo] : changes)
        oneByOne.SetTempo(tick, tempo);
    CTempoMap batch;
    const int counter = batch.GetChangeCounter();
    batch.SetTempos(changes);
    EXPECT_EQ(batch.GetChangeCounter(), counter + 1);
    EXPECT_EQ(Sections(batch), Sections(oneByOne));
    for (int tick : {0, 959, 960, 2000, 4800, 100000})
        EXPECT_DOUBLE_EQ(batch.TickToSeconds(tick), oneByOne.TickToSeconds(tick)) << tick;

    batch.SetTempos({{0, 0}, {-3, 500000}});
    EXPECT_EQ(batch.GetChangeCounter(), counter + 1);  // nothing changed, nothing to recount
}

TEST(CTempoMapTest, SetTempoAtAnExistingChangeReplacesItsTempo)
{
    CTempoMap map;
    map.SetTempo(0, 400000);
    EXPECT_EQ(Sections(map), (std::vector<SectionView>{{0, 400000, kOpen}}));
    map.SetTempo(1920, 600000);
    map.SetTempo(1920, 700000);
    EXPECT_EQ(Sections(map), (std::vector<SectionView>{{0, 400000, 1920}, {1920, 700000, kOpen}}));
    EXPECT_EQ(map.GetTempo(100000), 700000);
}

TEST(CTempoMapTest, SplitMovesTheSectionsEventAndDeselectsIt)
{
    CTempoMap map;
    CTempoEvent* original = map.begin()->second;
    original->SetSelected(true);
    map.SplitAt(960, 250000);
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.find(kOpen)->second, original);
    EXPECT_EQ(original->GetTick(), 960);
    EXPECT_FALSE(original->IsSelected());
    EXPECT_TRUE(map.find(960)->second->IsSelected());  // the clone keeps the earlier section
    // Splitting at a section's own start changes its tempo instead of leaving an empty section.
    map.SplitAt(960, 300000);
    EXPECT_EQ(Sections(map), (std::vector<SectionView>{{0, 500000, 960}, {960, 300000, kOpen}}));
    int counter = map.ReplaceTempo(0, 450000);
    EXPECT_EQ(counter, map.GetChangeCounter());
    EXPECT_EQ(Sections(map), (std::vector<SectionView>{{0, 450000, 960}, {960, 300000, kOpen}}));
}

TEST(CTempoMapTest, RemoveNodeKeepsTheEntrysTempoStartAndSelection)
{
    CTempoMap map;
    map.SetTempo(960, 400000);
    map.SetTempo(1920, 300000);
    map.begin()->second->SetSelected(true);
    EXPECT_TRUE(map.RemoveNode(map.begin()));
    EXPECT_EQ(Sections(map), (std::vector<SectionView>{{0, 500000, 1920}, {1920, 300000, kOpen}}));
    EXPECT_TRUE(map.begin()->second->IsSelected());
    EXPECT_FALSE(map.RemoveNode(std::prev(map.end())));
    EXPECT_FALSE(map.RemoveNode(map.end()));
}

// A tempo of 0 divides by zero in every conversion; ticks outside the song have no section.
TEST(CTempoMapTest, EditsRefuseNonPositiveTemposAndTicksOutsideTheSong)
{
    CTempoMap map;
    map.SetTempo(1920, 1000000);
    const auto before = StoreBytes(map);
    const int counter = map.GetChangeCounter();
    struct Case { int tick, tempo; };
    const Case cases[] = {{960, 0}, {960, -500000}, {-1, 500000}, {kOpen, 500000}, {kOpen + 10, 500000}};
    for (const Case& c : cases) {
        map.SetTempo(c.tick, c.tempo);
        map.SplitAt(c.tick, c.tempo);
        EXPECT_EQ(map.ReplaceTempo(c.tick, c.tempo), counter) << c.tick << " " << c.tempo;
        EXPECT_EQ(StoreBytes(map), before) << c.tick << " " << c.tempo;
    }
    EXPECT_EQ(map.GetChangeCounter(), counter);
    map.SetHasEvents(false);
    map.SetTempo(0, 0);
    EXPECT_EQ(map.GetDefaultTempo(), 500000);
}

TEST(CTempoMapTest, QueriesAtAndPastTheOpenEndUseTheLastSection)
{
    CTempoMap map;
    map.SetTempo(1920, 1000000);
    EXPECT_EQ(map.GetTempo(kOpen), 1000000);
    EXPECT_EQ(map.GetTempo(kOpen + 100), 1000000);
    double atEnd = map.TickToSeconds(kOpen);
    EXPECT_DOUBLE_EQ(atEnd, 2.0 + (kOpen - 1920) / 480.0);
    EXPECT_DOUBLE_EQ(map.TickToSeconds(kOpen + 480), atEnd + 1.0);
    EXPECT_EQ(map.SecondsToTick(atEnd), kOpen);
    EXPECT_EQ(map.SecondsToTick(1e12), kOpen);  // limited to the tick range
    EXPECT_EQ(map.SecondsToTick(std::nan("")), 0);
}

// Deleting the change at tick 0 leaves a first section that starts later; it is timed from tick
// 0, so no tick converts to negative seconds, and cached times follow.
TEST(CTempoMapTest, RemoveFirstTimesTheNewFirstSectionFromTickZero)
{
    GlobalTempoMapRestorer restorer;
    g_tempoMap.SetTempo(1920, 1000000);
    CPos pos;
    pos.SetTick(960);
    EXPECT_DOUBLE_EQ(pos.GetSeconds(), 1.0);
    int counter = g_tempoMap.GetChangeCounter();
    EXPECT_TRUE(g_tempoMap.RemoveFirst());
    EXPECT_GT(g_tempoMap.GetChangeCounter(), counter);
    EXPECT_EQ(Sections(g_tempoMap), (std::vector<SectionView>{{1920, 1000000, kOpen}}));
    EXPECT_DOUBLE_EQ(g_tempoMap.TickToSeconds(0), 0.0);
    EXPECT_DOUBLE_EQ(pos.GetSeconds(), 2.0);
    EXPECT_DOUBLE_EQ(g_tempoMap.TickToSeconds(2400), 5.0);
    EXPECT_EQ(g_tempoMap.SecondsToTick(1.0), 480);
    EXPECT_EQ(g_tempoMap.SecondsToTick(5.0), 2400);

    // A tempo set before the first change starts the song, up to that change.
    g_tempoMap.SetTempo(0, 500000);
    EXPECT_EQ(Sections(g_tempoMap),
              (std::vector<SectionView>{{0, 500000, 1920}, {1920, 1000000, kOpen}}));
    EXPECT_DOUBLE_EQ(pos.GetSeconds(), 1.0);

    // Removing the last section leaves the clock of the default tempo.
    EXPECT_TRUE(g_tempoMap.RemoveFirst());
    EXPECT_TRUE(g_tempoMap.RemoveFirst());
    EXPECT_FALSE(g_tempoMap.RemoveFirst());
    EXPECT_TRUE(g_tempoMap.empty());
    EXPECT_DOUBLE_EQ(pos.GetSeconds(), 1.0);
    g_tempoMap.SetTempo(0, 250000);
    EXPECT_DOUBLE_EQ(pos.GetSeconds(), 0.5);
}

TEST(CTempoMapTest, MoveTempoOntoAnotherChangeHandsItOverOrReleasesIt)
{
    for (bool handOver : {true, false}) {
        CTempoMap map;
        map.SetTempo(1920, 400000);
        map.SetTempo(3840, 300000);
        CTempoEvent* atTarget = map.find(3840)->second;  // the change starting at 1920
        atTarget->AddRef();  // the test's own hold, to see what the map does with its reference
        CTempoEvent* moving = map.find(kOpen)->second;
        CTempoEvent* displaced = nullptr;
        EXPECT_TRUE(map.MoveTempo(*moving, 1920, handOver ? &displaced : nullptr));
        EXPECT_EQ(Sections(map), (std::vector<SectionView>{{0, 500000, 1920}, {1920, 300000, kOpen}}));
        if (handOver) {
            EXPECT_EQ(displaced, atTarget);
            EXPECT_EQ(atTarget->GetRefCount(), 2);
            displaced->Release();
        }
        EXPECT_EQ(atTarget->GetRefCount(), 1);
        atTarget->Release();
    }
}

TEST(CTempoMapTest, MoveTempoReKeysTheSectionsInStartOrder)
{
    CTempoMap map;
    map.SetTempo(1920, 400000);
    map.SetTempo(3840, 300000);
    CTempoEvent* last = map.find(kOpen)->second;
    EXPECT_TRUE(map.MoveTempo(*last, 960));
    EXPECT_EQ(Sections(map), (std::vector<SectionView>{
                                 {0, 500000, 960}, {960, 300000, 1920}, {1920, 400000, kOpen}}));
    EXPECT_DOUBLE_EQ(map.TickToSeconds(1920), 1.0 + 960 / 1600.0);
    CTempoEvent stranger(500000, 0);
    EXPECT_FALSE(map.MoveTempo(stranger, 480));
    EXPECT_FALSE(map.MoveTempo(*last, -1));
}

TEST(CTempoMapTest, WithoutEventsTheMapIsAClockAtTheDefaultTempo)
{
    CTempoMap map;
    map.SetTempo(1920, 1000000);
    int counter = map.GetChangeCounter();
    map.SetHasEvents(false);
    EXPECT_GT(map.GetChangeCounter(), counter);
    map.SetTempo(0, 250000);
    EXPECT_EQ(map.GetDefaultTempo(), 250000);
    EXPECT_EQ(map.GetTempo(5000), 250000);
    EXPECT_DOUBLE_EQ(map.TickToSeconds(1920), 1.0);
    // The clock rounds where the sections truncate.
    EXPECT_EQ(map.SecondsToTick(0.0009), 2);
    map.SetHasEvents(true);
    EXPECT_EQ(map.SecondsToTick(0.0009), 0);
}

TEST(CTempoMapTest, AssignmentClonesAndNeverTakesTheCounterBack)
{
    CTempoMap source;
    source.SetTempo(1920, 1000000);
    CTempoMap copy;
    for (int i = 0; i < 10; ++i)
        copy.SetTempo(0, 400000 + i);
    int own = copy.GetChangeCounter();
    copy = source;
    EXPECT_EQ(Sections(copy), Sections(source));
    EXPECT_NE(copy.begin()->second, source.begin()->second);
    EXPECT_NE(copy.begin()->second->GetSerial(), source.begin()->second->GetSerial());
    EXPECT_GT(copy.GetChangeCounter(), own);
    EXPECT_DOUBLE_EQ(copy.TickToSeconds(2880), 4.0);

    CTempoMap later(copy);
    for (int i = 0; i < 20; ++i)
        later.SetTempo(0, 300000 + i);
    copy = later;  // a dialog's copy written back: its newer counter is taken
    EXPECT_EQ(copy.GetChangeCounter(), later.GetChangeCounter());
    later.SetTempo(960, 100000);
    EXPECT_EQ(copy.size(), 2u);
}

TEST(CTempoMapTest, StoredMapLoadsBackWithItsTimes)
{
    CTempoMap map;
    map.SetTempo(1920, 1000000);
    auto bytes = StoreBytes(map);
    ASSERT_EQ(bytes.size(), 4 + 4 + 2 * (4 + kMusicEventBytes + 8));
    auto head = RecordBuilder().I32(500000).I32(2).I32(1920).Get();
    EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));

    CTempoMap back;
    int counter = back.GetChangeCounter();
    EXPECT_EQ(LoadBytes(back, bytes), 0u);
    EXPECT_GT(back.GetChangeCounter(), counter);
    EXPECT_DOUBLE_EQ(back.TickToSeconds(2880), 4.0);
    EXPECT_EQ(StoreBytes(back), bytes);
    EXPECT_EQ(back.begin()->second->GetRefCount(), 1);
}

TEST(CTempoMapTest, MapStoredWithoutSectionsLoadsAsTheDefaultClock)
{
    CTempoMap map;
    EXPECT_EQ(LoadBytes(map, RecordBuilder().I32(400000).I32(0).Get()), 0u);
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(map.GetTempo(0), 400000);
    EXPECT_DOUBLE_EQ(map.TickToSeconds(1200), 1.0);
}

// Offsets in a stored two-section map: default tempo 0, count 4, keys 8 and 81; each event's
// tempo and start follow its music-event record.
TEST(CTempoMapTest, DamagedRecordsAreRefusedAndLeaveTheMapAsItWas)
{
    CTempoMap source;
    source.SetTempo(1920, 1000000);
    const auto good = StoreBytes(source);
    const size_t key0 = 8, tempo0 = key0 + 4 + kMusicEventBytes, key1 = tempo0 + 8;
    const size_t tempo1 = key1 + 4 + kMusicEventBytes, start1 = tempo1 + 4;
    struct Case { const char* what; size_t offset; std::int32_t value; };
    const Case cases[] = {
        {"default tempo 0", 0, 0},
        {"negative count", 4, -1},
        {"count beyond the bytes", 4, 3},
        {"tempo 0", tempo0, 0},
        {"negative tempo", tempo1, -5},
        {"last key short of the open end", key1, 100000},
        {"gap between sections", start1, 2000},
        {"section starting after its end", key0, 1000},
    };
    for (const Case& c : cases) {
        auto bytes = good;
        PatchI32(bytes, c.offset, c.value);
        CTempoMap map;
        map.SetTempo(480, 300000);
        const auto before = StoreBytes(map);
        EXPECT_TRUE(LoadIsRefused(map, bytes)) << c.what;
        EXPECT_EQ(StoreBytes(map), before) << c.what;
    }
    CTempoMap map;
    auto truncated = good;
    truncated.resize(truncated.size() - 3);
    EXPECT_TRUE(LoadIsRefused(map, truncated));
    EXPECT_EQ(map.size(), 1u);
}

TEST(CTempoMapTest, SecondEntryUnderOneKeyIsDropped)
{
    CTempoMap one;
    auto record = StoreBytes(one);
    // The same entry twice: count 2, then the entry of the one-section map repeated.
    std::vector<BYTE> entry(record.begin() + 8, record.end());
    auto bytes = RecordBuilder().I32(500000).I32(2).Append(entry).Append(entry).Get();
    CTempoMap map;
    EXPECT_EQ(LoadBytes(map, bytes), 0u);
    EXPECT_EQ(map.size(), 1u);
}

// Over random maps, seconds convert back to the tick they came from within one tick.
TEST(CTempoMapTest, TickToSecondsToTickStaysWithinOneTick)
{
    std::mt19937 random(11);
    for (int round = 0; round < 50; ++round) {
        CTempoMap map;
        int changes = int(random() % 30);
        for (int i = 0; i < changes; ++i)
            map.SetTempo(int(random() % 500000), 100000 + int(random() % 2000000));
        if (round % 5 == 0)
            map.RemoveFirst();
        for (int i = 0; i < 500; ++i) {
            int tick = int(random() % 600000);
            double seconds = map.TickToSeconds(tick);
            ASSERT_GE(seconds, 0.0);
            int back = map.SecondsToTick(seconds);
            ASSERT_LE(std::abs(back - tick), 1) << "round " << round << " tick " << tick;
        }
    }
}

}  // namespace
