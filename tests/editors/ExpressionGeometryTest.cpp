// The expression editor's geometry as tables: the pixels of a segment, the sampled curve and its
// control points, values and rows of a 234-pixel strip, and a line's bends at the bar lines of a
// view whose bars have margins (as a score's have).
#include "CBezierCurve.h"
#include "ExpressionFixture.h"
#include "ForEachLinePoint.h"

#include <vector>

namespace kiv::test {
namespace {

using Points = std::vector<CPoint>;

Points LinePoints(int x0, int y0, int x1, int y1)
{
    Points out;
    ForEachLinePoint(x0, y0, x1, y1, [&](int x, int y) { out.emplace_back(x, y); });
    return out;
}

TEST(ExpressionLinePoints, EveryPixelFromTheFirstEndToTheSecondTruncatingTowardZero)
{
    struct Case {
        int x0, y0, x1, y1;
        Points expected;
    } cases[] = {
        {0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 1}}},
        {3, 1, 0, 0, {{3, 1}, {2, 0}, {1, 0}, {0, 0}}},
        {5, 5, 5, 5, {{5, 5}}},
        {2, 3, 2, 0, {{2, 3}, {2, 2}, {2, 1}, {2, 0}}},
        {0, 0, 2, -5, {{0, 0}, {1, -2}, {2, -5}}},  // a steep segment steps x, not y
        {-2, 4, 1, 1, {{-2, 4}, {-1, 3}, {0, 2}, {1, 1}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LinePoints(c.x0, c.y0, c.x1, c.y1), c.expected) << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
}

TEST(ExpressionCurve, SamplesRunFromTheStartToTheEndAndZeroSegmentsGiveTheEnd)
{
    const CBezierCurve none(0);
    EXPECT_EQ(none.GetPointCount(), 1);
    CPoint one;
    none.Interpolate(CPoint(7, 7), CPoint(0, 0), CPoint(0, 0), CPoint(7, 40), &one);
    EXPECT_EQ(one, CPoint(7, 40));
    // Control points on the straight line: the samples lie on it, evenly.
    const CBezierCurve four(4);
    Points out(5);
    four.Interpolate(CPoint(0, 0), CPoint(40, 40), CPoint(80, 80), CPoint(120, 120), out.data());
    EXPECT_EQ(out, (Points{{0, 0}, {30, 30}, {60, 60}, {90, 90}, {120, 120}}));
    // Truncation toward zero below zero.
    four.Interpolate(CPoint(0, 0), CPoint(0, -10), CPoint(0, -10), CPoint(0, 0), out.data());
    EXPECT_EQ(out[2], CPoint(0, -7)) << "3/4 of -10";
}

TEST(ExpressionCurve, ControlPointsOfBothCurves)
{
    struct Case {
        EExpMethod method;
        CPoint p0, p3, p1, p2;
    } cases[] = {
        // Curve 2 leaves the start steeply: halfway up at once, level with the end a twelfth in.
        {EExpMethod::Curve2, {0, 200}, {240, 0}, {10, 100}, {20, 0}},
        // Curve 1 keeps the start's height until a twelfth before the end.
        {EExpMethod::Curve1, {0, 200}, {240, 0}, {220, 200}, {230, 100}},
        {EExpMethod::Curve2, {240, 0}, {0, 200}, {230, 100}, {220, 200}},
        {EExpMethod::Curve1, {100, 50}, {111, 60}, {111, 50}, {111, 55}},  // u / 12 truncates to 0
    };
    for (const Case& c : cases) {
        CPoint p1, p2;
        CExpBodyView::ComputeControlPoints(c.method, c.p0, c.p3, p1, p2);
        EXPECT_EQ(p1, c.p1) << int(c.method) << " from " << c.p0.x;
        EXPECT_EQ(p2, c.p2) << int(c.method) << " from " << c.p0.x;
    }
}

class ExpressionValues : public ExpressionFixture {};

TEST_F(ExpressionValues, ValuesAndRowsOfA234PixelStripMapBothWays)
{
    CRect client;
    m_body->GetClientRect(&client);
    ASSERT_EQ(client.Height(), 234);
    struct Case {
        int kind;
        int value;
        int row;      // where the value is drawn
        int readBack; // what the row reads
    } cases[] = {
        {kExpKindPitchBend, 0, 117, 0},
        {kExpKindPitchBend, -8192, 233, -8192},
        {kExpKindPitchBend, 8191, 0, 8191},
        {kExpKindPitchBend, 9000, 0, 8191},     // out of range: the nearer edge
        {kExpKindPitchBend, -9000, 233, -8192},
        {3, 0, 233, 0},
        {3, 127, 0, 127},
        {3, 64, 116, 64},
        {3, 100, 51, 100},
        {3, 200, 0, 127},
        {kExpKindBendRange, 2, 215, 2},
        {kExpKindBendRange, 24, 0, 24},
        {kExpKindVelocity, 1, 232, 1},
    };
    for (const Case& c : cases) {
        Kind(c.kind);
        const CPoint p = m_body->ValueToPoint(BarTick(2), c.value);
        EXPECT_EQ(p.y, c.row) << c.kind << ": " << c.value;
        const CExpBodyView::STickValue back = m_body->PointToTickValue(p);
        EXPECT_EQ(back.value, c.readBack) << c.kind << ": " << c.value;
        EXPECT_EQ(back.tick, BarTick(2)) << c.kind << ": " << c.value;
    }
    // Rows outside the area read as its edges.
    Kind(kExpKindPitchBend);
    EXPECT_EQ(m_body->PointToTickValue(CPoint(0, -50)).value, 8191);
    EXPECT_EQ(m_body->PointToTickValue(CPoint(0, 500)).value, -8192);
}

// A view whose bars have margins before them, with its header column inside it, laid out as a
// score lays its bars out (without a window).
class CMarginedOwner : public CKivView {
public:
    static constexpr int kHeader = 108;
    int GetHeaderWidth() const override { return kHeader; }
    CPoint GetOrigin() const override { return CPoint(kHeader - GetFirstBarLeftMargin(), 24); }
};

class ExpressionOverMargins : public ExpressionFixture {
protected:
    void SetUp() override
    {
        ExpressionFixture::SetUp();
        m_owner.SetMetrics(&m_metrics);
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        m_owner.LayoutBars(&dc, CKivView::kBars);
        m_strip->AttachToView(&m_owner, true);
        Kind(3);
    }
    void TearDown() override
    {
        m_strip->AttachToView(&m_owner, false);
        ExpressionFixture::TearDown();
    }
    int Margin(int bar)
    {
        int left = 0, right = 0;
        m_owner.GetBarMargins(nullptr, bar, left, right);
        return left;
    }
    CMarginedOwner m_owner;
};

TEST_F(ExpressionOverMargins, TheBodysBarsStandUnderTheOwnersOnesLessItsHeader)
{
    ASSERT_GT(Margin(1), 0);
    EXPECT_TRUE(m_body->IsOwnerScore());
    EXPECT_EQ(m_body->GetOrigin().x, m_owner.GetOrigin().x - CMarginedOwner::kHeader);
    for (int tick : {0, BarTick(1), BarTick(1) + 777, BarTick(5)}) {
        EXPECT_EQ(X(tick), m_owner.GetOrigin().x + m_owner.TickToX(tick) - CMarginedOwner::kHeader) << tick;
        // A pixel holds several ticks: the point reads as the first of its column.
        const int read = m_body->PointToTickValue(CPoint(X(tick), 0)).tick;
        EXPECT_LE(read, tick) << tick;
        EXPECT_EQ(X(read), X(tick)) << tick;
    }
    // A press in a bar's margin reads as the bar's first tick.
    EXPECT_EQ(m_body->PointToTickValue(CPoint(X(BarTick(2)) - Margin(2) / 2, 0)).tick, BarTick(2));
}

TEST_F(ExpressionOverMargins, ALineBendsAtEachBarLineAndStaysLevelAcrossTheMargin)
{
    const CPoint from(X(BarTick(1) + 480), 200), to(X(BarTick(3) + 960), 20);
    Draw({m_body->LayoutToClient(from), m_body->LayoutToClient(to)});
    ASSERT_TRUE(m_body->IsShapeValid());
    const std::vector<CExpBodyView::SSegment> segments = m_body->GetLineSegments();
    ASSERT_EQ(segments.size(), 5u);
    const auto lineY = [&](int x) { return from.y + (to.y - from.y) * (x - from.x) / (to.x - from.x); };
    for (int i : {0, 1}) {
        const int bar = 1 + i;
        const int end = X(BarTick(bar + 1) - 1), next = X(BarTick(bar + 1));
        EXPECT_EQ(next - end, Margin(bar + 1) + 1) << bar;
        const int ym = lineY(next) - (lineY(next) - lineY(end)) / 2;
        EXPECT_EQ(segments[size_t(2 * i)].to, CPoint(end, ym)) << bar;
        EXPECT_TRUE(segments[size_t(2 * i + 1)].level) << bar;
        EXPECT_EQ(segments[size_t(2 * i + 1)].to, CPoint(next, ym)) << bar;
        EXPECT_EQ(segments[size_t(2 * i + 2)].from, CPoint(next, ym)) << bar;
    }
    EXPECT_EQ(segments.front().from, from);
    EXPECT_EQ(segments.back().to, to);
    // Within one bar, or ending on a bar's first tick, the line is one segment.
    BodyMouse(QEvent::MouseButtonPress, m_body->LayoutToClient(CPoint(X(BarTick(1) + 100), 50)));
    BodyMouse(QEvent::MouseMove, m_body->LayoutToClient(CPoint(X(BarTick(2)), 90)));
    EXPECT_EQ(m_body->GetLineSegments().size(), 1u);
    BodyMouse(QEvent::MouseButtonRelease, m_body->LayoutToClient(CPoint(X(BarTick(2)), 90)));
}

TEST_F(ExpressionOverMargins, ACurveIsWorkedOutWithoutTheMarginsItCrosses)
{
    Method(EExpMethod::Curve1);
    const CPoint from(X(BarTick(1) + 480), 200), to(X(BarTick(3) + 960), 20);
    Draw({m_body->LayoutToClient(from), m_body->LayoutToClient(to)});
    ASSERT_TRUE(m_body->IsShapeValid());
    EXPECT_EQ(m_body->GetShapePoint(3), to) << "the end stays where the mouse left it";
    // The control points come from an end moved left by the two margins crossed (and a pixel each).
    const int marginFree = to.x - (Margin(2) + 1) - (Margin(3) + 1);
    CPoint p1, p2;
    CExpBodyView::ComputeControlPoints(EExpMethod::Curve1, from, CPoint(marginFree, to.y), p1, p2);
    EXPECT_EQ(m_body->GetShapePoint(1), p1);
    EXPECT_EQ(m_body->GetShapePoint(2), p2);
}

TEST_F(ExpressionOverMargins, AReleaseJustIntoTheMarginEndsTheShapeInTheBarBefore)
{
    const int end = X(BarTick(3) - 1);
    const CPoint from(X(BarTick(1) + 480), 100);
    Draw({m_body->LayoutToClient(from), m_body->LayoutToClient(CPoint(end + 6, 30))});
    EXPECT_EQ(m_body->GetShapePoint(3).x, end);
    EXPECT_EQ(CKivView::BarOfTick(m_body->PointToTickValue(m_body->GetShapePoint(3)).tick), 2);
}

}  // namespace
}  // namespace kiv::test
