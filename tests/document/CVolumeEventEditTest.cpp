// The master-volume strategy on the master-volume lane: one event per tick, a paste replacing the
// one at its tick (the song's first one too), an add colliding with it, the first one kept by a
// delete unless it insists, and the bar limit.
#include <utility>

#include "CVolumeEvent.h"
#include "CVolumeEventEdit.h"
#include "CVolumeTrack.h"
#include "StrategyFixture.h"

namespace {

using Volumes = std::vector<std::pair<int, int>>;  // tick, value

// Fill makes loose events for a strategy call, Put files one in the lane as starting state, and
// Lanes reads the lane back as pairs to compare.
class CVolumeEventEditTest : public StrategyFixture {
protected:
    // The strategy is reached through a list holding one default volume event; that list is gone
    // on return, while callers go on using the reference.
    CEventEdit& Volume()
    {
        CEventList list;
        list.Add(new CVolumeEvent);
        return StrategyOf(list);
    }
    CVolumeTrack& Lane() { return *Song().GetVolumeTrack(); }
    // Takes each tick from the key the event is filed under, not from the event itself, and keeps
    // the order of the parts and their entries, so expected values must be written in that order.
    Volumes Lanes()
    {
        Volumes out;
        for (const auto& part : Lane().GetParts()) {
            for (const auto& entry : part.second->GetEvents())
                out.emplace_back(entry.first, static_cast<CVolumeEvent*>(entry.second)->GetVolume());
        }
        return out;
    }
    static CVolumeEvent* NewVolume(int tick, int value)
    {
        auto* volume = new CVolumeEvent;
        volume->SetTick(tick);
        volume->SetVolume(value);
        volume->SetOwnerId(STI_VOLUME);
        return volume;
    }
    void Put(int tick, int value)
    {
        // ASSERT_TRUE in a void helper leaves just the helper: on failure UpdateEnd is skipped,
        // but the calling test runs on.
        ASSERT_TRUE(Lane().PutEvent(Song(), tick, NewVolume(tick, value)));
        Song().UpdateEnd(false);
    }
    static void Fill(CEventList& list, const Volumes& volumes)
    {
        for (auto [tick, value] : volumes)
            list.Add(NewVolume(tick, value));
    }
};

TEST_F(CVolumeEventEditTest, PasteReplacesTheEventAtItsTick)
{
    struct Case {
        const char* what;
        // Ticks here are offsets from the paste tick: {480, 60} pasted at 960 is expected at 960 +
        // 480 = 1440.
        Volumes pasted;
        int tick;
        Volumes after;
    };
    // The new song's master volume is 100 at tick 0; one of 90 stands at 960.
    const Case cases[] = {
        {"the song's first", {{0, 80}}, 0, {{0, 80}, {960, 90}}},
        {"a later one, with one beside it", {{0, 70}, {480, 60}}, 960, {{0, 100}, {960, 70}, {1440, 60}}},
        {"past the lane's part", {{0, 50}}, 3 * kBar, {{0, 100}, {960, 90}, {3 * kBar, 50}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewSong();
        Put(960, 90);
        CEventList list;
        Fill(list, c.pasted);
        // Another track means the song's lane.
        EXPECT_TRUE(Edit(nullptr, [&] { return Volume().Paste(list, &Track(0), c.tick); }));
        EXPECT_EQ(Lanes(), c.after);
    }
}

TEST_F(CVolumeEventEditTest, AnAddOntoAnEventIsACollisionWhateverForceSays)
{
    Put(960, 90);
    // One reference serves both passes, because the collisions are taken from the same strategy
    // that ran the Add.
    CEventEdit& strategy = Volume();
    for (BOOL force : {FALSE, TRUE}) {
        CEventList list;
        Fill(list, {{0, 70}});
        EXPECT_TRUE(Unchanged([&] { return strategy.Add(list, nullptr, 960, force); }));
        STickRange range;
        // Both passes expect exactly one entry, so collisions of the first pass must not pile up
        // into the second. The zeros stand where a note has its key and length.
        EXPECT_EQ(TakeCollisions(strategy, &range), (Events{{960, 0, 0}}));
        EXPECT_EQ(range, (STickRange{0, 960}));
    }
    // Tick 0 + 1440 is free, so this add goes through. The 90 still expected at 960 also shows
    // that the refused adds left it alone.
    CEventList free;
    Fill(free, {{0, 70}});
    EXPECT_TRUE(Edit(nullptr, [&] { return strategy.Add(free, nullptr, 1440, FALSE); }));
    EXPECT_EQ(Lanes(), (Volumes{{0, 100}, {960, 90}, {1440, 70}}));
}

TEST_F(CVolumeEventEditTest, DeleteKeepsTheFirstUnlessItInsists)
{
    struct Case {
        const char* what;
        int tick;
        BOOL flag;
        // The expected return value: keeping the first event counts as a failed delete, not as a
        // success that did nothing.
        BOOL removed;
        Volumes after;
    };
    const Case cases[] = {
        {"the first", 0, FALSE, FALSE, {{0, 100}, {960, 90}}},
        {"the first, insisting", 0, TRUE, TRUE, {{960, 90}}},
        {"a later one", 960, FALSE, TRUE, {{0, 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewSong();
        Put(960, 90);
        CEventList list;
        // The list gets the event filed in the lane, not a new one with an equal tick.
        list.Add(Lane().FindEventAt(c.tick));
        EXPECT_EQ(Edit(nullptr, [&] { return Volume().Delete(list, &Lane(), c.flag); }), c.removed);
        EXPECT_EQ(Lanes(), c.after);
    }
}

TEST_F(CVolumeEventEditTest, MoveGoesIntoTheLanesPart)
{
    CEventList list;
    // The 240 ticks between the two must survive the move: they land at 2 * kBar and 2 * kBar +
    // 240.
    Fill(list, {{0, 64}, {240, 32}});
    EXPECT_TRUE(Edit(nullptr, [&] { return Volume().MoveTo(list, nullptr, 2 * kBar); }));
    EXPECT_EQ(Lanes(), (Volumes{{0, 100}, {2 * kBar, 64}, {2 * kBar + 240, 32}}));
}

TEST_F(CVolumeEventEditTest, EditsPastBar999AreRefused)
{
    struct Case {
        const char* what;
        BOOL (*edit)(CEventEdit&, CEventList&);
    };
    const Case cases[] = {
        {"paste", [](CEventEdit& s, CEventList& l) { return s.Paste(l, nullptr, kLastBar + 1800); }},
        {"add", [](CEventEdit& s, CEventList& l) { return s.Add(l, nullptr, kLastBar + 1800, FALSE); }},
        {"move", [](CEventEdit& s, CEventList& l) { return s.MoveTo(l, nullptr, kLastBar + 1800); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Boxes add up until a reset, so without it the box of an earlier case could satisfy
        // BarLimitShown.
        CModalRunner::Get().Reset();
        CEventList list;
        // With the target at kLastBar + 1800, the second event would land at kLastBar + 2040. The
        // pair gets a single answer, a refusal.
        Fill(list, {{0, 64}, {240, 32}});
        EXPECT_FALSE(Edit(nullptr, [&] { return c.edit(Volume(), list); }));
        EXPECT_TRUE(BarLimitShown(MB_ICONHAND));
    }
}

}  // namespace
