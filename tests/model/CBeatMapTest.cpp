// The beat map: measure arithmetic, snapping, the edits that rebuild the sections from measure
// counts, the open end, the stored record and what a damaged record does.
#include "CBeatMap.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "ArchiveHelpers.h"
#include "CEventList.h"
#include "ConductorMapHelpers.h"

namespace {

constexpr int kOpen = g_nOpenEndTick;

// (numerator, denominator, start tick, measure index, end key) of every section.
struct SectionView {
    // key is the map's own key, the tick where the section ends. The map is therefore searched by
    // end: in ThreeSignatures, find(3360) gives the 3/4 section that starts at 1920, and
    // find(kOpen) gives the last section.
    int num, den, start, index, key;
    bool operator==(const SectionView&) const = default;
};
// GoogleTest prints failed comparisons through this operator, so a mismatch shows signatures and
// ticks instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const SectionView& s)
{
    return os << "{" << s.num << "/" << s.den << " @" << s.start << " m" << s.index << " ->"
              << s.key << "}";
}
std::vector<SectionView> Sections(const CBeatMap& map)
{
    std::vector<SectionView> out;
    for (const auto& [key, e] : map)
        out.push_back({e->GetNumerator(), e->GetDenominator(), e->GetTick(), e->GetMeasureIndex(), key});
    return out;
}

// {4/4 at 0, 3/4 at 1920 (measure 1), 6/8 at 3360 (measure 2)}.
CBeatMap ThreeSignatures()
{
    CBeatMap map;
    map.InsertBeat(1920, 3, 4);
    map.InsertBeat(3360, 6, 8);
    return map;
}

TEST(CBeatMapTest, DefaultMapIsOneFourFourSection)
{
    CBeatMap map;
    EXPECT_EQ(Sections(map), (std::vector<SectionView>{{4, 4, 0, 0, kOpen}}));
    EXPECT_EQ(map.begin()->second->GetOwnerId(), -3);
    // Measures and beats count from 0: two 4/4 measures of 1920 ticks plus one beat of 480 make
    // 4320. Tick 4330 is then 10 ticks into that same beat.
    EXPECT_EQ(map.MeasureToTick(2, 1, 0), 4320);
    int m, b, t;
    map.TickToMBT(4330, m, b, t);
    EXPECT_EQ(std::vector<int>({m, b, t}), std::vector<int>({2, 1, 10}));
}

TEST(CBeatMapTest, TicksPerBeatByDenominator)
{
    // Powers of two up to 128 divide a whole note of 1920 ticks. The last four entries, zero,
    // negative, not a power of two and too large, fall back to the 480 ticks of a quarter.
    const int denominators[] = {1, 2, 4, 8, 16, 32, 64, 128, 0, 3, -4, 256};
    const int ticks[] = {1920, 960, 480, 240, 120, 60, 30, 15, 480, 480, 480, 480};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(CBeatMap::GetTicksPerBeat(denominators[i]), ticks[i]) << denominators[i];
}

TEST(CBeatMapTest, SnapsCountTheGridFromTheMeasureStart)
{
    CBeatMap fourFour;
    CBeatMap threeFour;
    threeFour.ChangeBeat(0, 3, 4);
    // kind picks the call: 'n' nearest, 'd' down, 'u' up. Grid 0 means the bar lines and grid 1
    // leaves the tick alone. A tick halfway between two grid lines goes to the later one, as 720
    // on a grid of 480 gives 960.
    struct Case { const CBeatMap* map; char kind; int tick, grid, expected; };
    const Case cases[] = {
        {&fourFour, 'n', 700, 480, 480}, {&fourFour, 'n', 720, 480, 960},
        {&fourFour, 'd', 959, 480, 480}, {&fourFour, 'u', 961, 480, 1440},
        {&fourFour, 'n', 900, 0, 0},     {&fourFour, 'n', 1000, 0, 1920},
        {&fourFour, 'd', 3000, 0, 1920}, {&fourFour, 'u', 1921, 0, 3840},
        {&fourFour, 'n', 1234, 1, 1234}, {&fourFour, 'u', 1234, 1, 1234},
        {&threeFour, 'u', 1000, 1920, 1920},  // the grid runs past the bar line at 1440
        {&threeFour, 'd', 1500, 1920, 1440},  // and restarts at it
        {&fourFour, 'd', kOpen + 100, 0, 1920 * ((kOpen + 100) / 1920)},
    };
    for (const Case& c : cases) {
        int got = c.kind == 'n' ? c.map->SnapNearest(c.tick, c.grid)
            : c.kind == 'd'     ? c.map->SnapDown(c.tick, c.grid)
                                : c.map->SnapUp(c.tick, c.grid);
        EXPECT_EQ(got, c.expected) << c.kind << " " << c.tick << " grid " << c.grid;
    }
}

TEST(CBeatMapTest, InsertBeatKeepsLaterSignaturesOnTheirMeasures)
{
    CBeatMap map;
    // Tick 2000 lies in measure 1, so the signature starts at that measure's bar line, 1920.
    map.InsertBeat(2000, 3, 4);
    EXPECT_EQ(Sections(map), (std::vector<SectionView>{{4, 4, 0, 0, 1920}, {3, 4, 1920, 1, kOpen}}));
    // Measure 0 shrinks from 1920 to 960 ticks. The 3/4 keeps measure index 1, so its start tick
    // moves to 960.
    map.InsertBeat(0, 2, 4);
    EXPECT_EQ(Sections(map), (std::vector<SectionView>{{2, 4, 0, 0, 960}, {3, 4, 960, 1, kOpen}}));
}

TEST(CBeatMapTest, RemoveBeatGivesItsMeasuresToThePreviousSignatureOrDropsThem)
{
    CBeatMap map = ThreeSignatures();
    ASSERT_EQ(Sections(map), (std::vector<SectionView>{
                                 {4, 4, 0, 0, 1920}, {3, 4, 1920, 1, 3360}, {6, 8, 3360, 2, kOpen}}));
    CBeatMap dropped = map;
    // The 4/4 takes over measure 1 and now covers two measures, 2 * 1920 = 3840, so the 6/8 moves
    // in ticks but stays on measure 2.
    EXPECT_TRUE(map.RemoveBeat(1920, false, false));
    EXPECT_EQ(Sections(map), (std::vector<SectionView>{{4, 4, 0, 0, 3840}, {6, 8, 3840, 2, kOpen}}));
    // With the last argument true, measure 1 goes away with its signature. The 6/8 closes up to
    // tick 1920 and becomes measure 1.
    EXPECT_TRUE(dropped.RemoveBeat(1920, false, true));
    EXPECT_EQ(Sections(dropped), (std::vector<SectionView>{{4, 4, 0, 0, 1920}, {6, 8, 1920, 1, kOpen}}));
    // Removing the first drops its measures whatever the flag.
    EXPECT_TRUE(dropped.RemoveBeat(0, false, false));
    EXPECT_EQ(Sections(dropped), (std::vector<SectionView>{{6, 8, 0, 0, kOpen}}));
}

TEST(CBeatMapTest, TheOnlySectionIsNeverRemoved)
{
    CBeatMap map;
    EXPECT_FALSE(map.RemoveBeat(0, false, false));
    EXPECT_FALSE(map.RemoveBeat(0, true, false));
    EXPECT_EQ(Sections(map), (std::vector<SectionView>{{4, 4, 0, 0, kOpen}}));
    // Without a signature at the tick the map is only rebuilt.
    EXPECT_TRUE(map.RemoveBeat(100, false, false));
    EXPECT_EQ(map.size(), 1u);
}

TEST(CBeatMapTest, SetBeatAtMeasureSplitsAndLeavesLaterTicks)
{
    CBeatMap map = ThreeSignatures();
    map.SetBeatAtMeasure(500, 2, 4);  // inside the first measure: its start is the section's
    // The section from 1920 to 3360 keeps its 1440 ticks. A 5/8 measure has 5 * 240 = 1200, so the
    // section counts as two measures, the second one partial. With the two 2/4 measures before it,
    // the 6/8 gets index 4 while its tick stays at 3360.
    map.SetBeatAtMeasure(2000, 5, 8);
    EXPECT_EQ(Sections(map), (std::vector<SectionView>{
                                 {2, 4, 0, 0, 1920}, {5, 8, 1920, 2, 3360}, {6, 8, 3360, 4, kOpen}}));
    CBeatMap plain;
    // Here the tick falls in a later measure of the section, so the section is split at 1920 and
    // the 4/4 keeps measure 0.
    plain.SetBeatAtMeasure(2000, 3, 4);
    EXPECT_EQ(Sections(plain), (std::vector<SectionView>{{4, 4, 0, 0, 1920}, {3, 4, 1920, 1, kOpen}}));
}

// An imported map may hold a section that is not a whole number of measures; its partial last
// measure counts as a measure in every rebuild, so changing another signature renumbers nothing.
TEST(CBeatMapTest, ChangeBeatCountsPartialMeasuresAsWhole)
{
    CBeatMap map;
    map.SetBeatAtMeasure(3840, 3, 4);
    map.SetBeatAtMeasure(0, 3, 4);  // [0, 3840) in 3/4: two measures and two thirds
    map.SetBeatAtMeasure(3840 + 1440 * 2, 6, 8);
    ASSERT_EQ(Sections(map), (std::vector<SectionView>{
                                 {3, 4, 0, 0, 3840}, {3, 4, 3840, 3, 6720}, {6, 8, 6720, 5, kOpen}}));
    // The change rebuilds all start ticks from measure counts. The first section counts 3 measures
    // and becomes 3 * 1440 = 4320 ticks long, the second has 2 and ends at 4320 + 2880 = 7200. The
    // partial measure is filled up, so ticks move while the indices 0, 3 and 5 stay.
    EXPECT_TRUE(map.ChangeBeat(6720, 2, 4));
    EXPECT_EQ(Sections(map), (std::vector<SectionView>{
                                 {3, 4, 0, 0, 4320}, {3, 4, 4320, 3, 7200}, {2, 4, 7200, 5, kOpen}}));
}

TEST(CBeatMapTest, ChangeBeatOnOneSectionOnlyAtItsStart)
{
    CBeatMap map;
    // Tick 1920 is a bar line but no signature starts there, so there is nothing to change and the
    // call reports false.
    EXPECT_FALSE(map.ChangeBeat(1920, 3, 4));
    EXPECT_TRUE(map.ChangeBeat(0, 3, 4));
    EXPECT_EQ(Sections(map), (std::vector<SectionView>{{3, 4, 0, 0, kOpen}}));
}

TEST(CBeatMapTest, MoveBeatOntoAnOccupiedMeasureHandsOverOrReleasesTheSignatureThere)
{
    for (bool handOver : {true, false}) {
        CBeatMap map = ThreeSignatures();
        CBeatEvent* threeFour = map.find(3360)->second;
        // Without this reference the event could be deleted when the map lets go of it, and the
        // checks after the move would read freed memory.
        threeFour->AddRef();  // the test's own hold
        CBeatEvent* sixEight = map.find(kOpen)->second;
        CBeatEvent* displaced = nullptr;
        // Tick 2000 is in measure 1, where the 3/4 starts, so the 6/8 takes its place. Given a
        // pointer to fill, the map passes its reference on the displaced event to the caller;
        // given null, it releases that reference itself.
        EXPECT_TRUE(map.MoveBeat(*sixEight, 2000, handOver ? &displaced : nullptr));
        EXPECT_EQ(Sections(map), (std::vector<SectionView>{{4, 4, 0, 0, 1920}, {6, 8, 1920, 1, kOpen}}));
        if (handOver) {
            EXPECT_EQ(displaced, threeFour);
            displaced->Release();
        }
        // Both ways must end with the test's own reference alone. A count of 2 would mean a leaked
        // reference.
        EXPECT_EQ(threeFour->GetRefCount(), 1);
        threeFour->Release();
    }
}

TEST(CBeatMapTest, MoveBeatToAFreeMeasureStartsItThere)
{
    CBeatMap map = ThreeSignatures();
    CBeatEvent* threeFour = map.find(3360)->second;
    // To measure 5; its old measure 1 falls to the 4/4 before it, 6/8 stays on measure 2.
    EXPECT_TRUE(map.MoveBeat(*threeFour, 3360 + 1440 * 3 + 5));
    // The target tick 7685 lies in measure 5, counted on the map before the move. Afterwards the
    // 4/4 covers measures 0 and 1, up to 3840, and the 6/8 covers measures 2 to 4, three of 1440
    // ticks, so measure 5 starts at 3840 + 4320 = 8160, not at the 7680 it had before.
    EXPECT_EQ(Sections(map), (std::vector<SectionView>{
                                 {4, 4, 0, 0, 3840}, {6, 8, 3840, 2, 8160}, {3, 4, 8160, 5, kOpen}}));
    // The map looks for the event object itself, and one it does not hold is refused even though
    // tick 0 is a valid target.
    CBeatEvent stranger(2, 4, 0);
    EXPECT_FALSE(map.MoveBeat(stranger, 0));
}

TEST(CBeatMapTest, EditsRefuseNonPositiveSignaturesAndRebuildsPastTheOpenEnd)
{
    CBeatMap map = ThreeSignatures();
    // The stored bytes serve as a snapshot, so a refused edit that still touched any stored field
    // would show up.
    const auto before = StoreBytes(map);
    struct Case { int num, den; };
    const Case cases[] = {{0, 4}, {-3, 4}, {3, 0}, {3, -8}};
    for (const Case& c : cases) {
        // These two calls return nothing to check here, so the comparison of bytes below is what
        // shows that they did nothing.
        map.SetBeatAtMeasure(2000, c.num, c.den);
        map.InsertBeat(2000, c.num, c.den);
        EXPECT_FALSE(map.ChangeBeat(1920, c.num, c.den));
        EXPECT_EQ(StoreBytes(map), before) << c.num << "/" << c.den;
    }
    map.InsertBeat(kOpen, 3, 4);
    // 3/4 of 200000 beats a measure: the one measure before 6/8 would pass the open end.
    EXPECT_FALSE(map.ChangeBeat(1920, 200000, 1));
    EXPECT_EQ(StoreBytes(map), before);
}

TEST(CBeatMapTest, QueriesAtAndPastTheOpenEndUseTheLastSection)
{
    CBeatMap map = ThreeSignatures();
    int num = 0, den = 0;
    map.GetBeatAt(kOpen + 5, num, den);
    EXPECT_EQ(num, 6);
    EXPECT_EQ(den, 8);
    int m, b, t;
    // The 6/8 starts at measure 2 and has 1440 ticks a measure, so ten measures on is measure 12.
    // The remaining 250 ticks are one beat of 240 and 10 ticks.
    map.TickToMBT(3360 + 1440 * 10 + 250, m, b, t);
    EXPECT_EQ(std::vector<int>({m, b, t}), std::vector<int>({12, 1, 10}));
    map.TickToMBT(kOpen, m, b, t);
    EXPECT_EQ(map.MeasureToTick(m, b, t), kOpen);
    // Limited, not wrapped: no tick lies past the tick limit.
    EXPECT_EQ(map.MeasureToTick(2000000000, 0, 0), kOpen);
}

TEST(CBeatMapTest, FindByStartTickAndCheckDenominators)
{
    CBeatMap map = ThreeSignatures();
    // Although the map is keyed by end tick, this search goes by start tick and wants an exact
    // hit: 1921 lies inside the 3/4 section but finds nothing.
    EXPECT_EQ(map.FindByStartTick(1920)->second->GetNumerator(), 3);
    EXPECT_EQ(map.FindByStartTick(1921), map.end());
    EXPECT_TRUE(map.CheckDenominators());
    map.InsertBeat(1920, 3, 6);  // counts as a quarter
    EXPECT_EQ(map.MeasureToTick(2, 0, 0), 1920 + 1440);
    // The check also repairs: it returns false because it met the denominator 6, and leaves 4 in
    // its place. A sixth already counted as 480 ticks a beat, so the repair moves no bar line.
    EXPECT_FALSE(map.CheckDenominators());
    EXPECT_EQ(map.find(3360)->second->GetDenominator(), 4);
    EXPECT_EQ(map.MeasureToTick(2, 0, 0), 1920 + 1440);
}

TEST(CBeatMapTest, MapHoldsOneReferenceAndCopiesClone)
{
    CEventList list;
    CBeatMap* map = new CBeatMap(ThreeSignatures());
    CBeatEvent* held = map->find(3360)->second;
    list.Add(held);
    // One reference belongs to the map and one to the list. Copying the map later must not raise
    // this count, since the copy gets events of its own.
    EXPECT_EQ(held->GetRefCount(), 2);
    CBeatMap copy;
    copy = *map;
    EXPECT_EQ(Sections(copy), Sections(*map));
    EXPECT_NE(copy.find(3360)->second, held);
    map->Reset();
    EXPECT_EQ(held->GetRefCount(), 1);  // the list keeps it alive
    delete map;
    EXPECT_EQ(held->GetNumerator(), 3);
}

TEST(CBeatMapTest, GlobalMapIsMadeOnFirstUseAndDeletedAtExit)
{
    CBeatMap* global = CBeatMap::GetGlobal();
    EXPECT_EQ(CBeatMap::GetGlobal(), global);
    g_pCurrentBeatMap = global;
    // Deleting the global map also clears the current-map pointer, which would otherwise dangle.
    // The next GetGlobal makes a new default map; it is compared by its sections because a new
    // object may reuse the old address.
    DeleteBeatMap();
    EXPECT_EQ(g_pCurrentBeatMap, nullptr);
    EXPECT_EQ(Sections(*CBeatMap::GetGlobal()), Sections(CBeatMap()));
}

TEST(CBeatMapTest, StoredMapLoadsBackWithItsMeasureIndices)
{
    CBeatMap map = ThreeSignatures();
    auto bytes = StoreBytes(map);
    // A count of 4 bytes, then for each section its key of 4, the music-event record, and 12 bytes
    // for numerator, denominator and start tick.
    ASSERT_EQ(bytes.size(), 4 + 3 * (4 + kMusicEventBytes + 12));
    CBeatMap back;
    EXPECT_EQ(LoadBytes(back, bytes), 0u);
    EXPECT_EQ(Sections(back), Sections(map));
    EXPECT_EQ(StoreBytes(back), bytes);
}

// Offsets in a stored three-section map: count 0; entry i at 4 + 77 i: key, then the event
// record whose numerator, denominator and start follow its music-event record.
TEST(CBeatMapTest, DamagedRecordsAreRefusedAndLeaveTheMapAsItWas)
{
    const auto good = StoreBytes(ThreeSignatures());
    // An entry takes 77 bytes: 4 for the key, the music-event record, and 12 for the three numbers
    // after it. If the event record changes size, this figure must change too, or the patches land
    // on other fields.
    auto key = [](size_t i) { return 4 + 77 * i; };
    auto num = [&](size_t i) { return key(i) + 4 + kMusicEventBytes; };
    struct Case { const char* what; size_t offset; std::int32_t value; };
    // Each case breaks one rule in an otherwise good record. For example, the third section starts
    // at 3360, where the second one's key ends it, so patching its start to 3400 leaves 40 ticks
    // that belong to no section.
    const Case cases[] = {
        {"no section", 0, 0},
        {"negative count", 0, -2},
        {"count beyond the bytes", 0, 4},
        {"numerator 0", num(1), 0},
        {"negative denominator", num(2) + 4, -8},
        {"first section after tick 0", num(0) + 8, 480},
        {"gap between sections", num(2) + 8, 3400},
        {"last key short of the open end", key(2), 500000},
    };
    for (const Case& c : cases) {
        auto bytes = good;
        PatchI32(bytes, c.offset, c.value);
        CBeatMap map;
        // The map starts out different from both the default and the stored one, so a load that
        // reset it or filled it halfway before failing would be noticed.
        map.InsertBeat(1920, 5, 4);
        const auto before = StoreBytes(map);
        EXPECT_TRUE(LoadIsRefused(map, bytes)) << c.what;
        EXPECT_EQ(StoreBytes(map), before) << c.what;
    }
}

// Over random maps, measure -> tick -> measure is the identity, and so is tick -> measure -> tick.
TEST(CBeatMapTest, MeasureTickConversionsAreInverse)
{
    // The fixed seed repeats the same maps on each run, so the round and tick in a failure message
    // can be reproduced.
    std::mt19937 random(5);
    const int denominators[] = {1, 2, 4, 8, 16, 32};
    for (int round = 0; round < 60; ++round) {
        CBeatMap map;
        int changes = int(random() % 25);
        for (int i = 0; i < changes; ++i)
            map.InsertBeat(int(random() % 400000), 1 + int(random() % 12),
                           denominators[random() % 6]);
        for (int i = 0; i < 300; ++i) {
            int measure = int(random() % 400);
            int num = 0, den = 0;
            // The signature in force at the measure limits the random beat and tick. Values past
            // those limits would not come back the same: beat 4 of a 4/4 measure is beat 0 of the
            // next one.
            map.GetBeatAt(map.MeasureToTick(measure, 0, 0), num, den);
            int beat = int(random() % num);
            int tick = int(random() % CBeatMap::GetTicksPerBeat(den));
            int m, b, t;
            int absolute = map.MeasureToTick(measure, beat, tick);
            map.TickToMBT(absolute, m, b, t);
            ASSERT_EQ(std::vector<int>({m, b, t}), std::vector<int>({measure, beat, tick}))
                << "round " << round << " tick " << absolute;
            int anyTick = int(random() % 800000);
            map.TickToMBT(anyTick, m, b, t);
            ASSERT_EQ(map.MeasureToTick(m, b, t), anyTick);
        }
    }
}

}  // namespace
