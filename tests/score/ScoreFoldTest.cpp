// The folded layout: bars wrapped into systems, and the conversions between folded points,
// linear points and ticks.
#include "NotationRowFixture.h"
#include "ScoreSystems.h"

#include <cstdlib>

namespace kiv::test {
namespace {

std::vector<SScoreSystem> Fold(std::vector<int> widths, int available) { return FoldBarsIntoSystems(widths, available); }

TEST(ScoreSystems, BarsWrapIntoSystemsThatFitTheWidth)
{
    const std::vector<int> even(1000, 100);
    // Three bars a system: the last full one is 996 to 998, and 999 never stands alone.
    const std::vector<SScoreSystem> three = Fold(even, 350);
    ASSERT_EQ(three.size(), 333u);
    EXPECT_EQ(three.front(), (SScoreSystem{0, 2, 300}));
    EXPECT_EQ(three.back(), (SScoreSystem{996, 998, 300}));
    // Four a system: the last one ends with bar 999.
    const std::vector<SScoreSystem> four = Fold(even, 400);
    ASSERT_EQ(four.size(), 250u);
    EXPECT_EQ(four.back(), (SScoreSystem{996, 999, 400}));
}

TEST(ScoreSystems, AWindowNarrowerThanABarGivesEachBarItsOwnSystem)
{
    const std::vector<SScoreSystem> narrow = Fold(std::vector<int>(1000, 100), 50);
    ASSERT_EQ(narrow.size(), 999u);
    for (int i = 0; i < 999; ++i)
        ASSERT_EQ(narrow[size_t(i)], (SScoreSystem{i, i, 100})) << i;

    // A wide first bar stands alone, the rest wrap as before.
    std::vector<int> wideFirst(1000, 100);
    wideFirst[0] = 500;
    wideFirst[5] = 900;
    const std::vector<SScoreSystem> mixed = Fold(wideFirst, 350);
    ASSERT_GE(mixed.size(), 4u);
    EXPECT_EQ(mixed[0], (SScoreSystem{0, 0, 500}));
    EXPECT_EQ(mixed[1], (SScoreSystem{1, 3, 300}));
    EXPECT_EQ(mixed[2], (SScoreSystem{4, 4, 100}));
    EXPECT_EQ(mixed[3], (SScoreSystem{5, 5, 900}));

    // A window without room still shows every bar but 999.
    EXPECT_EQ(Fold(std::vector<int>(1000, 100), -20).size(), 999u);
}

class FoldedView : public NotationRowFixture {
protected:
    void SetUp() override
    {
        NotationRowFixture::SetUp();
        // Five 4/4 bars of 230 fit in the 1400-wide client's 1292 pixels right of the header.
        m_view.Fold();
        ASSERT_FALSE(m_view.GetSystems().empty());
        int width = 0;
        for (int bar = 0; bar < 5; ++bar)
            width += m_view.GetBarWidth(bar);
        ASSERT_EQ(m_view.GetSystems()[0], (SScoreSystem{0, 4, width}));
        m_height = m_view.GetSystemHeight();
        ASSERT_GT(m_height, 0);
    }
    int m_height = 0;
};

TEST_F(FoldedView, TicksMapToFoldedPointsAndBack)
{
    for (int bar : {0, 3, 5, 7, 12, 600, 998})
        for (int beat = 0; beat < 4; ++beat) {
            const int tick = CKivView::BarStartTick(bar) + 480 * beat;
            const CPoint point = m_view.TickToFoldedPoint(tick);
            const int system = m_view.SystemOfBar(bar);
            EXPECT_EQ(point.y, system * m_height) << bar;
            EXPECT_GE(point.x, CNotationView::kHeaderWidth) << bar;
            // Back to a tick of the same pixel (the time axis maps ticks to pixels many to one),
            // and to the tick itself on the grid of beats.
            const CPoint inside(point.x, point.y + 10);
            const int back = m_view.FoldedPointToTick(inside, false);
            EXPECT_LE(std::abs(back - tick), 1920 / 210 + 1) << bar << ":" << beat;
            EXPECT_EQ(m_view.TickToFoldedPoint(back).y, point.y) << bar << ":" << beat;
            EXPECT_EQ(m_view.PointToTick(inside), back) << bar << ":" << beat;
            EXPECT_EQ(m_view.PointToSnappedTick(inside), tick) << bar << ":" << beat;
        }
    // Each system's first bar starts at the header's edge.
    EXPECT_EQ(m_view.TickToFoldedPoint(CKivView::BarStartTick(5)), CPoint(CNotationView::kHeaderWidth, m_height));
}

TEST_F(FoldedView, FoldedAndLinearPointsConvertBothWays)
{
    const int tick = CKivView::BarStartTick(7) + 960;
    const CPoint folded = m_view.TickToFoldedPoint(tick) + CPoint(0, 10);
    const CPoint linear = m_view.FoldedToLinear(folded);
    EXPECT_EQ(linear, CPoint(m_view.GetOrigin().x + m_view.TickToX(tick), 10));
    EXPECT_EQ(m_view.LinearToFolded(linear), folded);
    // A point right of a system's last bar is held at its last tick.
    const CPoint far = m_view.FoldedToLinear(CPoint(5000, 10));
    EXPECT_EQ(far.x, m_view.GetOrigin().x + m_view.TickToX(CKivView::BarStartTick(5) - 1));
}

// Points above the first system (a drag going up) and below the last count in those systems.
TEST_F(FoldedView, PointsOutsideTheSystemsCountInTheFirstOrTheLast)
{
    const int last = int(m_view.GetSystems().size()) - 1;
    const CPoint above = m_view.FoldedToLinear(CPoint(200, -30));
    EXPECT_EQ(above, CPoint(200 + m_view.TickToX(0) - m_view.GetFirstBarLeftMargin(), -30));
    EXPECT_EQ(m_view.FoldedPointToTick(CPoint(200, -30), false), m_view.FoldedPointToTick(CPoint(200, 10), false));
    const int below = (last + 3) * m_height + 10;
    EXPECT_EQ(m_view.FoldedToLinear(CPoint(200, below)).y, below - last * m_height);
    EXPECT_EQ(m_view.SystemOfBar(CKivView::kLastBar), m_view.GetSystems().back().lastBar == CKivView::kLastBar ? last : -1);
}

TEST_F(FoldedView, FoldedGeometryQueries)
{
    EXPECT_EQ(m_view.GetBarScreenX(5), CNotationView::kHeaderWidth - m_view.GetFirstBarLeftMargin());
    EXPECT_EQ(m_view.GetBarScreenX(6), CNotationView::kHeaderWidth + kBar - m_view.GetFirstBarLeftMargin());
    EXPECT_TRUE(m_view.IsTickVisible(CKivView::BarStartTick(800)));
    EXPECT_EQ(m_view.GetLayoutSize(), CSize(0, 0));  // no rows yet
}

}  // namespace
}  // namespace kiv::test
