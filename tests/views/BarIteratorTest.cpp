// The walk over bars, beats and grid steps that the grid and ruler drawers stand on.
#include "CBarIterator.h"
#include "CGridVisitor.h"
#include "ViewFixture.h"

#include <string>
#include <vector>

namespace kiv::test {
namespace {

// Writes every call as "<kind> <bar> <tick> <x>" (bar end: its end tick and end x).
class CRecordingVisitor : public CGridVisitor {
public:
    // In call order, so a test can check what came first, what came last and what stood just
    // before the end.
    std::vector<std::string> calls;
    void Begin(CBarIterator&) override { calls.push_back("begin"); }
    void OnBarLine(CBarIterator& it) override { Add("bar", it, it.m_nLineTick, it.m_nLineX); }
    void OnGridLine(CBarIterator& it) override { Add("grid", it, it.m_nLineTick, it.m_nLineX); }
    void OnBeatLine(CBarIterator& it) override { Add("beat", it, it.m_nLineTick, it.m_nLineX); }
    void OnBarEnd(CBarIterator& it) override { Add("end", it, it.m_nBarEndTick, it.m_nBarEndX); }
    int End(CBarIterator&) override
    {
        // Seven is a value the walk would hardly produce by itself, so finding it in m_result
        // shows that Run passes on what End returns.
        calls.push_back("end of walk");
        return 7;
    }
    // The calls of one kind, as ticks.
    std::vector<int> Ticks(const std::string& kind) const
    {
        std::vector<int> ticks;
        for (const std::string& call : calls)
            if (call.rfind(kind + " ", 0) == 0)
                ticks.push_back(std::stoi(call.substr(call.find(' ', kind.size() + 1) + 1)));
        return ticks;
    }
    std::vector<int> Bars(const std::string& kind) const
    {
        std::vector<int> bars;
        for (const std::string& call : calls)
            if (call.rfind(kind + " ", 0) == 0)
                bars.push_back(std::stoi(call.substr(kind.size() + 1)));
        return bars;
    }

private:
    void Add(const char* kind, CBarIterator& it, int tick, int x)
    {
        calls.push_back(std::string(kind) + " " + std::to_string(it.m_nBar) + " " + std::to_string(tick) + " " +
                        std::to_string(x));
    }
};

class BarIteration : public PureView {
protected:
    CRecordingVisitor Walk(int from, int to, int step)
    {
        // The range and the grid step are plain fields that must be set before Run. The layout
        // must exist too, so each test calls Layout first.
        CBarIterator it(&m_view, 0);
        it.m_nFromTick = from;
        it.m_nToTick = to;
        it.m_nGridStep = step;
        CRecordingVisitor visitor;
        // Kept in a member because the return value is already taken by the visitor.
        m_result = it.Run(visitor);
        return visitor;
    }
    int m_result = 0;
};

TEST_F(BarIteration, OneFourFourBarInSixteenthsHasFourBeatsAndTwelveGridSteps)
{
    Layout();
    // Tick 1919 is the last of bar 0. The end of the range is inclusive, so 1920 would bring in
    // bar 1 as well.
    CRecordingVisitor v = Walk(0, 1919, 120);
    EXPECT_EQ(m_result, 7) << "the walk answers what End answers";
    EXPECT_EQ(v.calls.front(), "begin");
    EXPECT_EQ(v.calls.back(), "end of walk");
    EXPECT_EQ(v.calls[1], "bar 0 0 20");
    EXPECT_EQ(v.Ticks("beat"), (std::vector<int>{0, 480, 960, 1440}));
    // 1920 / 120 makes 16 steps; the 4 that fall on beats are reported as beats only, which leaves
    // 12.
    EXPECT_EQ(v.Ticks("grid").size(), 12u);
    EXPECT_EQ(v.Ticks("grid").front(), 120);
    EXPECT_EQ(v.calls[v.calls.size() - 2], "end 0 1919 " + std::to_string(m_view.TickToX(1919)));
}

TEST_F(BarIteration, StepsLongerThanABeatAreAllBeatLines)
{
    struct Case {
        int numerator, denominator, step;
        std::vector<int> beats;
        size_t gridLines;
    } cases[] = {
        {6, 8, 480, {0, 480, 960}, 0},          // 240 ticks a beat: every step is a beat line
        {6, 8, 120, {0, 240, 480, 720, 960, 1200}, 6},
        {3, 4, 960, {0}, 0},                    // the second step would pass the bar
        {4, 4, 160, {0, 480, 960, 1440}, 8},    // eighth triplets: three steps a beat
    };
    for (const Case& c : cases) {
        // ChangeBeat alters the global beat map, so each case starts again from the restored
        // globals, and Layout then has to follow the change.
        RestoreSongGlobals();
        CBeatMap::GetGlobal()->ChangeBeat(0, c.numerator, c.denominator);
        Layout();
        // The range covers only ticks 0 and 1, yet the whole bar is walked: the range selects bars
        // and does not cut them.
        CRecordingVisitor v = Walk(0, 1, c.step);
        EXPECT_EQ(v.Ticks("beat"), c.beats) << c.numerator << "/" << c.denominator << " by " << c.step;
        EXPECT_EQ(v.Ticks("grid").size(), c.gridLines) << c.numerator << "/" << c.denominator << " by " << c.step;
    }
}

TEST_F(BarIteration, TheWalkCoversTheBarsOfTheRangeAndStopsBeforeBar999)
{
    Layout();
    // The range starts 5 ticks into bar 3, which is still walked from its bar line, and it ends on
    // the first tick of bar 5, which therefore counts.
    EXPECT_EQ(Walk(1920 * 3 + 5, 1920 * 5, 480).Bars("bar"), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(Walk(-500, 10, 480).Bars("bar"), std::vector<int>{0}) << "ticks before 0 count as 0";
    EXPECT_EQ(Walk(1920 * 997, 1920 * 2000, 480).Bars("bar"), (std::vector<int>{997, 998}));
    EXPECT_TRUE(Walk(1920 * 999, 1920 * 1000, 480).Bars("bar").empty());
}

TEST_F(BarIteration, ShortBarEndsStopFourPixelsBeforeTheNextBar)
{
    Layout();
    m_view.SetShortBarEnds(true);
    CRecordingVisitor v = Walk(0, 10, 480);
    // Bar 1 starts at x 230 and its first tick lies 20 further on, at 250, so the shortened end is
    // at 246.
    EXPECT_EQ(v.calls[v.calls.size() - 2], "end 0 1919 " + std::to_string(20 + 230 - 4));
}

}  // namespace
}  // namespace kiv::test
