// The time-signature strategy on the beat map: a pasted signature replaces the one at its tick,
// the song must still fit in 999 bars afterwards (refused whole, before anything changes, with
// message 408), the song's first signature never goes, and the repeat marks follow their bars.
#include <utility>

#include "CBeatEvent.h"
#include "CBeatEventEdit.h"
#include "CBeatMap.h"
#include "CBeatTrack.h"
#include "CRepeatEvent.h"
#include "CRepeatTrack.h"
#include "StrategyFixture.h"

namespace {

using Beats = std::vector<std::pair<int, int>>;  // start tick, numerator (all in quarters)

class CBeatEventEditTest : public StrategyFixture {
protected:
    // The strategy is chosen by what a list holds, so a list with one throwaway signature is
    // enough to get it. The reference is used after that list is gone.
    CEventEdit& Beat()
    {
        CEventList list;
        list.Add(new CBeatEvent(4, 4, 0));
        return StrategyOf(list);
    }
    // Reads the global beat map, not a member of the song, so it shows whatever song was set up
    // last. Denominators are left out because the tests use quarters throughout.
    static Beats Map()
    {
        Beats out;
        for (const auto& entry : *CBeatMap::GetGlobal())
            out.emplace_back(entry.second->GetTick(), entry.second->GetNumerator());
        return out;
    }
    // Adds to the 4/4 that a new song already has at tick 0. Give the ticks in ascending order,
    // each on a bar line of the signatures before it. A failed ASSERT leaves only this helper, and
    // the calling test runs on.
    void SetMap(const Beats& beats)
    {
        for (auto [tick, numerator] : beats)
            ASSERT_TRUE(Song().AddTimeSignature(tick, CBeatEvent(numerator, 4, tick)));
        Song().UpdateEnd(false);
    }
    // Makes new signatures that are not in the song, marked with the beat track's id as their
    // owner.
    static void Fill(CEventList& list, const Beats& beats)
    {
        for (auto [tick, numerator] : beats) {
            auto* event = new CBeatEvent(numerator, 4, tick);
            event->SetOwnerId(STI_BEAT);
            list.Add(event);
        }
    }
    // Lists signatures that already stand in the song, so each tick must be the start of one.
    static void Take(CEventList& list, const std::vector<int>& ticks)
    {
        for (int tick : ticks)
            list.Add(CBeatTrack::GetBeatEventAt(tick));
    }
    CRepeatEvent* AddMark(int type, int tick)
    {
        auto* mark = new CRepeatEvent(type);
        // The tick is set before UpdateMeasure, which gets nothing but the mark to work from. The
        // signatures must be in place by then too, so tests call SetMap first.
        mark->SetTick(tick);
        CRepeatTrack::UpdateMeasure(*mark);
        Song().GetRepeatTrack()->AddEvent(mark);
        Song().UpdateEnd(false);
        return mark;
    }
    std::vector<int> MarkTicks()
    {
        std::vector<int> ticks;
        for (const auto& entry : Song().GetRepeatTrack()->GetMarks())
            ticks.push_back(entry.first);
        return ticks;
    }
};

TEST_F(CBeatEventEditTest, PasteAddAndMovePutSignaturesOnTheirBars)
{
    struct Case {
        const char* what;
        BOOL (*edit)(CEventEdit&, CEventList&, int);
        Beats pasted;
        int tick;
        Beats after;
    };
    // The target tick need not be a bar line. With 3/4 from 1920 the bars start at 1920, 3360 and
    // 4800, so a paste at 3840 lands on 3360 and a move to 5760 lands on 4800. In the paste of
    // two, the second signature stood one 2/4 bar (960 ticks) after the first and still does, at
    // 3360 + 960 = 4320.
    const Case cases[] = {
        {"paste over the one at its tick",
         [](CEventEdit& s, CEventList& l, int t) { return s.Paste(l, nullptr, t); }, {{0, 5}}, kBar,
         {{0, 4}, {kBar, 5}}},
        {"paste two keeping their bars apart",
         [](CEventEdit& s, CEventList& l, int t) { return s.Paste(l, nullptr, t); },
         {{0, 2}, {960, 6}}, 2 * kBar, {{0, 4}, {kBar, 3}, {kBar + 1440, 2}, {kBar + 1440 + 960, 6}}},
        {"add forced changes the one at its tick",
         [](CEventEdit& s, CEventList& l, int t) { return s.Add(l, nullptr, t, TRUE); }, {{0, 6}}, kBar,
         {{0, 4}, {kBar, 6}}},
        {"move", [](CEventEdit& s, CEventList& l, int t) { return s.MoveTo(l, nullptr, t); },
         {{0, 2}}, 3 * kBar, {{0, 4}, {kBar, 3}, {kBar + 2 * 1440, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewSong();
        SetMap({{kBar, 3}});
        CEventList list;
        Fill(list, c.pasted);
        EXPECT_TRUE(Edit(nullptr, [&] { return c.edit(Beat(), list, c.tick); }));
        EXPECT_EQ(Map(), c.after);
    }
}

TEST_F(CBeatEventEditTest, ASignatureTheSongCannotTakeIsRefusedWhole)
{
    struct Case {
        const char* what;
        BOOL (*edit)(CEventEdit&, CEventList&);
        Beats listed;
    };
    // The note added below starts at 600 * 1920 = 1152000. With 2/4 from 1920 that is (1152000 -
    // 1920) / 960 = 1198 bars after bar 2, so bar 1200. In the paste of two, 5/4 alone would put
    // it near bar 481, but 2/4 from 4320 on pushes it to bar 1198.
    const Case cases[] = {
        {"paste", [](CEventEdit& s, CEventList& l) { return s.Paste(l, nullptr, kBar); }, {{0, 2}}},
        // The first alone would fit.
        {"paste of two", [](CEventEdit& s, CEventList& l) { return s.Paste(l, nullptr, kBar); },
         {{0, 5}, {2400, 2}}},
        {"add", [](CEventEdit& s, CEventList& l) { return s.Add(l, nullptr, kBar, FALSE); }, {{0, 2}}},
        {"move", [](CEventEdit& s, CEventList& l) { return s.MoveTo(l, nullptr, kBar); }, {{0, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewSong();
        // Clears the boxes recorded so far, so the message checked below can only come from this
        // case.
        CModalRunner::Get().Reset();
        // In 2/4 from bar 2 on, a note in bar 601 would lie past bar 999.
        AddNote(0, 600 * kBar);
        Song().UpdateEnd(false);
        CEventList list;
        Fill(list, c.listed);
        EXPECT_FALSE(Edit(nullptr, [&] { return c.edit(Beat(), list); }));
        EXPECT_TRUE(BarLimitShown(MB_ICONEXCLAMATION));
    }
}

TEST_F(CBeatEventEditTest, DeletingLeavesTheFirstSignatureAndReLaysTheRepeatMarks)
{
    // The flag changes only the result for the first signature: TRUE is returned, yet map and
    // marks stay as they were. Marks keep their bar, not their tick. Without the 3/4, bar 3 starts
    // at 3840 and the 6/4 moves there, so the mark on bar 4 goes from 6240 to 3840 + 2880 = 6720.
    // With both gone, bar 4 starts at 3 * 1920 = 5760.
    struct Case {
        const char* what;
        std::vector<int> deleted;
        BOOL flag;
        BOOL changed;
        Beats after;
        std::vector<int> marks;
    };
    // Bars: 4/4 from 0, 3/4 from 1920 (bar 2), 6/4 from 3360 (bar 3); a repeat start on bar 4.
    const Case cases[] = {
        {"the first, without the flag", {0}, FALSE, FALSE, {{0, 4}, {kBar, 3}, {3360, 6}}, {6240}},
        {"the first, with the flag", {0}, TRUE, TRUE, {{0, 4}, {kBar, 3}, {3360, 6}}, {6240}},
        {"one in the middle", {kBar}, FALSE, TRUE, {{0, 4}, {2 * kBar, 6}}, {2 * kBar + 2880}},
        // The later one goes first, so the earlier removal cannot move it off its tick.
        {"two", {kBar, 3360}, FALSE, TRUE, {{0, 4}}, {3 * kBar}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewSong();
        SetMap({{kBar, 3}, {3360, 6}});
        AddMark(RMT_REPEAT_START, 3360 + 2880);
        CEventList list;
        Take(list, c.deleted);
        EXPECT_EQ(Edit(nullptr, [&] { return Beat().Delete(list, Song().FindTrack(STI_BEAT), c.flag); }),
                  c.changed);
        // The list comes back empty even when the deletion was refused.
        EXPECT_TRUE(list.empty());
        EXPECT_EQ(Map(), c.after);
        EXPECT_EQ(MarkTicks(), c.marks);
    }
}

TEST_F(CBeatEventEditTest, AnAddOntoASignatureIsACollisionUnlessForced)
{
    SetMap({{kBar, 3}});
    // Kept in a variable because the collisions are read back from the strategy that refused the
    // add.
    CEventEdit& strategy = Beat();
    CEventList list;
    Fill(list, {{0, 5}});
    EXPECT_TRUE(Unchanged([&] { return strategy.Add(list, nullptr, kBar, FALSE); }));
    STickRange range;
    // The collision is reported at the signature already in the song; the other two fields are
    // zero for a signature.
    EXPECT_EQ(TakeCollisions(strategy, &range), (Events{{kBar, 0, 0}}));
    // The range covers the listed signature where it stands and the one it runs into.
    EXPECT_EQ(range, (STickRange{0, kBar}));
    EXPECT_EQ(Map(), (Beats{{0, 4}, {kBar, 3}}));
}

}  // namespace
