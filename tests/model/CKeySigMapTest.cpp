// The key-signature map: setting and removing key changes, merging equal neighbours, the open
// end, the stored record and what a damaged record does.
#include "CKeySigMap.h"

#include <gtest/gtest.h>

#include <vector>

#include "ArchiveHelpers.h"
#include "ConductorMapHelpers.h"

namespace {

constexpr int kOpen = g_nOpenEndTick;

// (start tick, key, minor, end key) of every section.
struct SectionView {
    int start, key;
    bool minor;
    int end;
    bool operator==(const SectionView&) const = default;
};
std::ostream& operator<<(std::ostream& os, const SectionView& s)
{
    return os << "{@" << s.start << " " << s.key << (s.minor ? "m" : "") << " ->" << s.end << "}";
}
std::vector<SectionView> Sections(const CKeySigMap& map)
{
    std::vector<SectionView> out;
    for (const auto& [key, e] : map)
        out.push_back({e->GetTick(), e->GetKey(), e->IsMinor(), key});
    return out;
}

// Changes at 0 (no accidentals), 1920 (two sharps) and 3840 (one flat).
void ThreeKeys(CKeySigMap& map)
{
    map.SetKeySig(1920, 2, false);
    map.SetKeySig(3840, -1, false);
}

TEST(CKeySigMapTest, SetKeySigSplitsAndMergesBack)
{
    CKeySigMap map;
    EXPECT_EQ(map.begin()->second->GetOwnerId(), -2);
    map.SetKeySig(1920, 2, false);
    EXPECT_EQ(Sections(map), (std::vector<SectionView>{{0, 0, false, 1920}, {1920, 2, false, kOpen}}));
    EXPECT_EQ(map.GetKeyAt(1919), 0);
    EXPECT_EQ(map.GetKeyAt(1920), 2);
    map.SetKeySig(1920, 0, false);
    EXPECT_EQ(Sections(map), (std::vector<SectionView>{{0, 0, false, kOpen}}));
}

// A minor key set where a change already starts stays minor.
TEST(CKeySigMapTest, SetKeySigAtAnExistingChangeReplacesTheMode)
{
    CKeySigMap map;
    map.SetKeySig(0, 0, true);
    EXPECT_EQ(Sections(map), (std::vector<SectionView>{{0, 0, true, kOpen}}));
    map.SetKeySig(1920, -3, true);
    map.SetKeySig(1920, -3, false);
    EXPECT_FALSE(map.find(kOpen)->second->IsMinor());
}

// Only the accidental count is compared: a relative minor after its major joins its section and
// the joined section carries the later mode.
TEST(CKeySigMapTest, RelativeMinorJoinsItsMajor)
{
    CKeySigMap map;
    map.SetKeySig(1920, 3, false);
    map.SetKeySig(3840, 3, true);
    EXPECT_EQ(Sections(map), (std::vector<SectionView>{{0, 0, false, 1920}, {1920, 3, true, kOpen}}));
}

TEST(CKeySigMapTest, RemoveAtExtendsThePreviousSection)
{
    CKeySigMap map;
    ThreeKeys(map);
    map.RemoveAt(0);
    map.RemoveAt(100);
    EXPECT_EQ(map.size(), 3u);
    map.RemoveAt(1920);
    EXPECT_EQ(Sections(map), (std::vector<SectionView>{{0, 0, false, 3840}, {3840, -1, false, kOpen}}));
    // Removing a change between two equal keys joins them.
    map.SetKeySig(5760, 0, false);
    map.RemoveAt(3840);
    EXPECT_EQ(Sections(map), (std::vector<SectionView>{{0, 0, false, kOpen}}));
}

TEST(CKeySigMapTest, TicksOutsideTheSongChangeNothingAndQueriesUseTheLastSection)
{
    CKeySigMap map;
    ThreeKeys(map);
    const auto before = Sections(map);
    map.SetKeySig(kOpen, 5, false);
    map.SetKeySig(-1, 5, false);
    EXPECT_EQ(Sections(map), before);
    EXPECT_EQ(map.GetKeyAt(kOpen), -1);
    EXPECT_EQ(map.GetKeyAt(kOpen + 1000), -1);
    EXPECT_EQ(map.GetKeyAt(-50), 0);
}

TEST(CKeySigMapTest, FindByStartTickAndFindEvent)
{
    CKeySigMap map;
    ThreeKeys(map);
    auto it = map.FindByStartTick(1920);
    ASSERT_NE(it, map.end());
    EXPECT_EQ(it->second->GetKey(), 2);
    EXPECT_EQ(map.FindEvent(it->second), it);
    CKeySigEvent stranger(2, false, 1920);
    EXPECT_EQ(map.FindEvent(&stranger), map.end());
    EXPECT_EQ(map.FindByStartTick(1000), map.end());
}

TEST(CKeySigMapTest, ResetReleasesEveryEvent)
{
    CKeySigMap map;
    ThreeKeys(map);
    CKeySigEvent* held = map.find(3840)->second;
    held->AddRef();
    map.Reset();
    EXPECT_EQ(held->GetRefCount(), 1);
    held->Release();
    EXPECT_EQ(Sections(map), (std::vector<SectionView>{{0, 0, false, kOpen}}));
}

TEST(CKeySigMapTest, StoredMapLoadsBackAndMergesEqualNeighbours)
{
    CKeySigMap map;
    ThreeKeys(map);
    auto bytes = StoreBytes(map);
    ASSERT_EQ(bytes.size(), 4 + 3 * (4 + kMusicEventBytes + 9));
    CKeySigMap back;
    EXPECT_EQ(LoadBytes(back, bytes), 0u);
    EXPECT_EQ(Sections(back), Sections(map));
    EXPECT_EQ(StoreBytes(back), bytes);
    // A stored map whose two last sections hold one key loads as one section.
    auto equalKeys = bytes;
    const size_t key2 = 4 + 2 * 74 + 4 + kMusicEventBytes;
    PatchI32(equalKeys, key2, 2);
    EXPECT_EQ(LoadBytes(back, equalKeys), 0u);
    EXPECT_EQ(Sections(back), (std::vector<SectionView>{{0, 0, false, 1920}, {1920, 2, false, kOpen}}));
}

TEST(CKeySigMapTest, DamagedRecordsAreRefusedAndLeaveTheMapAsItWas)
{
    CKeySigMap source;
    ThreeKeys(source);
    const auto good = StoreBytes(source);
    struct Case { const char* what; size_t offset; std::int32_t value; };
    const Case cases[] = {
        {"no section", 0, 0},
        {"negative count", 0, -1},
        {"count beyond the bytes", 0, 9},
        {"last key short of the open end", 4 + 2 * 74, 7680},
    };
    for (const Case& c : cases) {
        auto bytes = good;
        PatchI32(bytes, c.offset, c.value);
        CKeySigMap map;
        map.SetKeySig(960, 4, true);
        const auto before = StoreBytes(map);
        EXPECT_TRUE(LoadIsRefused(map, bytes)) << c.what;
        EXPECT_EQ(StoreBytes(map), before) << c.what;
    }
}

}  // namespace
