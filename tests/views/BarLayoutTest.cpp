// The editor view's bar layout and its tick and x conversions, on a view without window or
// document and with the notation font's numbers chosen by the test.
#include "CArchive.h"
#include "CBeatMap.h"
#include "CFile.h"
#include "CKivSong.h"
#include "CSMFImporter.h"
#include "CKivView.h"
#include "TestPaths.h"
#include "ViewFixture.h"

#include <array>

namespace kiv::test {
namespace {

using BarLayout = PureView;

TEST_F(BarLayout, BarsTakeTheirWidthFromZoomAndSignature)
{
    struct Case {
        int zoom;
        int numerator;
        int denominator;
        int width;
    } cases[] = {
        {30, 4, 4, 230}, {30, 3, 4, 170}, {30, 6, 8, 170}, {30, 2, 4, 120},
        {30, 1, 4, 120},  // narrower than 120: 120
        {80, 4, 4, 580}, {10, 4, 4, 120},
    };
    for (const Case& c : cases) {
        RestoreSongGlobals();
        CBeatMap::GetGlobal()->ChangeBeat(0, c.numerator, c.denominator);
        m_view.SetZoom(CSize(c.zoom, 80));
        Layout();
        EXPECT_EQ(m_view.GetBarWidth(0), c.width) << c.numerator << "/" << c.denominator << " at " << c.zoom;
        EXPECT_EQ(m_view.GetBarX(1), c.width);
        EXPECT_EQ(m_view.GetFirstBarLeftMargin(), 20);
    }
}

TEST_F(BarLayout, TicksAndXConvertBothWaysWithinAndBetweenBars)
{
    Layout();
    EXPECT_EQ(m_view.TickToX(0), 20) << "the first tick after the bar's left margin";
    EXPECT_EQ(m_view.TickToX(480), 72) << "20 + 210 x 480 / 1920";
    EXPECT_EQ(m_view.TickToX(1920), 250);
    struct Case {
        int x;
        int tick;
    } cases[] = {
        {0, 0},        // in the left margin: the bar's start
        {19, 0},
        {72, 475},     // 52 / 210 of a bar, rounded down
        {229, 1910},
        {230, 1920},   // bar 1 starts
        {-50, 0},
        {230 * 1000, 1000 * 1920},  // past the end: the start of bar 1000
        {1 << 30, 1000 * 1920},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_view.XToTick(c.x), c.tick) << c.x;
    EXPECT_EQ(m_view.XToBar(-1), 0);
    EXPECT_EQ(m_view.XToBar(229), 0);
    EXPECT_EQ(m_view.XToBar(230), 1);
    EXPECT_EQ(m_view.XToBar(230 * 999), 999);
    EXPECT_EQ(m_view.XToBar(230 * 1000 - 1), 999);
    EXPECT_EQ(m_view.XToBar(230 * 1000), 1000);
    EXPECT_EQ(m_view.GetBarScreenX(1000), 230 * 1000);
    EXPECT_EQ(m_view.GetBarScreenX(1001), -1);
    EXPECT_EQ(m_view.GetBarScreenX(-1), -1);
}

// A right margin makes room after a bar's last tick: x there is the next bar's start.
class CMarginView : public CKivView {
public:
    int right = 30;
    void GetBarMargins(CDC* dc, int bar, int& l, int& r) const override
    {
        CKivView::GetBarMargins(dc, bar, l, r);
        r = right;
    }
};

TEST_F(BarLayout, MarginsHoldNoTicksAndNeverLeaveABarWithoutWidth)
{
    CMarginView view;
    view.SetMetrics(&m_metrics);
    view.LayoutBars(&m_dc, CKivView::kBars);
    EXPECT_EQ(view.XToTick(215), 1920) << "inside the right margin (200 to 229)";
    EXPECT_EQ(view.XToTick(199), 1909);
    view.right = 500;  // margins wider than the bar: one pixel is left for its ticks
    EXPECT_EQ(view.XToTick(10), 0);
    EXPECT_EQ(view.XToTick(100), 1920);
    EXPECT_EQ(view.TickToX(960), 20);
    view.right = 30;
    view.SetBarWidth(0, 10);
    EXPECT_EQ(view.GetBarWidth(0), 51) << "at least the margins and one pixel";
}

TEST_F(BarLayout, LongBarsAtHighZoomConvertWithoutOverflow)
{
    CBeatMap::GetGlobal()->ChangeBeat(0, 64, 1);  // 64 whole notes: 122,880 ticks a bar
    m_view.SetZoom(CSize(80, 80));
    Layout();
    const int width = m_view.GetBarWidth(0);
    EXPECT_EQ(width, 20 + 10 * 56 * 64);
    EXPECT_EQ(m_view.TickToX(122879), 20 + (width - 20) - 1);
    EXPECT_EQ(m_view.XToTick(20 + (width - 20) / 2), 122880 / 2);
    EXPECT_EQ(m_view.TickToX(122880), width + 20);
}

TEST_F(BarLayout, ATimeSignatureChangeWidensItsBarButNotTheFirst)
{
    m_metrics.widths = {{48, 7}, {124, 5}};
    Signature(0, 3, 4);
    Signature(5, 4, 4);
    Signature(7, 4, 4);  // the same signature again: no room
    Layout();
    EXPECT_EQ(m_view.GetBarWidth(0), 170);
    EXPECT_EQ(m_view.GetFirstBarLeftMargin(), 20);
    EXPECT_EQ(m_view.GetBarWidth(5), 230 + 2 * 7);
    int left = 0, right = 0;
    m_view.GetBarMargins(nullptr, 5, left, right);
    EXPECT_EQ(left, 20 + 2 * 7 + 3 * 5);
    EXPECT_EQ(m_view.GetBarWidth(7), 230);
    EXPECT_EQ(m_view.GetBarX(6), 5 * 170 + 244);
    EXPECT_EQ(m_view.TickToX(CKivView::BarStartTick(5)), 5 * 170 + left);
}

// A real song's many signatures (imported as the user opens it): each bar is as wide as its own
// signature makes it, the signature in force at its first tick. At the piano roll's zoom no bar
// falls to the 120-pixel floor.
TEST_F(BarLayout, EachBarOfARealSongTakesItsOwnSignaturesWidth)
{
    CKivSong song;
    {
        CFile file(kiv::test::TestDataPath("/midi/songs/trilogy.mid").c_str(), CFile::modeRead);
        CArchive ar(&file, CArchive::load);
        CSMFImporter(&song).Import(ar);
    }
    m_view.SetZoom(CSize(50, 80));  // z = 35
    Layout();
    struct Case {
        int bar;  // as the locator shows it, from 1
        int numerator, denominator;
    } cases[] = {{1, 8, 4}, {4, 4, 4}, {9, 2, 4}, {10, 4, 4}, {29, 3, 4}, {30, 4, 4}, {46, 2, 4},
                 {54, 3, 4}, {57, 3, 4}, {58, 4, 4}, {86, 5, 4}, {207, 12, 8}, {261, 6, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bar);
        EXPECT_EQ(m_view.GetBarWidth(c.bar - 1), 20 + 10 * (35 * c.numerator / c.denominator));
    }
}

// While its layout is disabled (the stacked lanes rebuilt at a new height) a view lays nothing
// out: widths, margins and starts stay; enabled again, a layout takes the new zoom.
TEST_F(BarLayout, ADisabledLayoutKeepsItsBars)
{
    Layout();
    m_view.SetBarWidth(3, 400);
    m_view.GetBarLayout().Enable(false);
    m_view.SetZoom(CSize(50, 80));
    Layout();
    EXPECT_EQ(m_view.GetBarWidth(0), 230);
    EXPECT_EQ(m_view.GetBarWidth(3), 400);
    EXPECT_EQ(m_view.GetBarX(4), 3 * 230 + 400);
    m_view.GetBarLayout().Enable(true);
    Layout();
    EXPECT_EQ(m_view.GetBarWidth(3), 20 + 10 * 35);
    EXPECT_EQ(m_view.GetBarLayout().GetZoomX(), 50);
}

// A bar whose notation needs more room than time gives it is that much wider at every zoom, and a
// drag cannot take the room away; without the room the bar is as wide as time (or the drag) makes
// it again.
TEST_F(BarLayout, ARoomWidensItsBarThroughZoomsAndDrags)
{
    Layout();
    std::array<int, CKivView::kBars> rooms{};
    rooms[2] = 400;
    rooms[4] = 50;  // less than its time gives it
    EXPECT_TRUE(m_view.GetBarLayout().SetRooms(rooms));
    EXPECT_FALSE(m_view.GetBarLayout().SetRooms(rooms)) << "nothing changed";
    EXPECT_EQ(m_view.GetBarWidth(1), 230);
    EXPECT_EQ(m_view.GetBarWidth(2), 20 + 400);
    EXPECT_EQ(m_view.GetBarWidth(4), 230);
    EXPECT_EQ(m_view.GetBarX(3), 2 * 230 + 420);
    m_view.SetZoom(CSize(50, 80));
    Layout();
    EXPECT_EQ(m_view.GetBarWidth(1), 20 + 10 * 35);
    EXPECT_EQ(m_view.GetBarWidth(2), 420);
    m_view.SetBarWidth(2, 300);
    EXPECT_EQ(m_view.GetBarWidth(2), 420);
    rooms[2] = 0;
    EXPECT_TRUE(m_view.GetBarLayout().SetRooms(rooms));
    EXPECT_EQ(m_view.GetBarWidth(2), 300) << "the dragged width";
    EXPECT_EQ(m_view.GetBarX(3), 2 * 370 + 300);
}

TEST_F(BarLayout, TheVerticalZoomPicksTheScoreFontAndItsStaffUnit)
{
    struct Case {
        int zoomY;
        int finalHeight;  // grown from 44, 66, 86, 108, 128 or 148 to a unit of a multiple of 8
        int unit;
    } cases[] = {
        {20, 61, 24},   // below the first index: index 0, 44 pixels
        {80, 102, 40},  // index 2: 86 pixels before the growth
        {120, 143, 56},
        {200, 163, 64},  // past the last index: index 5, 148 pixels
    };
    for (const Case& c : cases) {
        m_view.SetZoom(CSize(30, c.zoomY));
        Layout();
        EXPECT_EQ(m_metrics.lastFontHeight, c.finalHeight) << c.zoomY;
        EXPECT_EQ(m_view.GetRowHeight(), c.unit) << c.zoomY;
    }
    // A font whose staff unit never reaches a multiple of 8 is not grown without end.
    m_metrics.fixedGlyphHeight = 100;
    m_view.SetZoom(CSize(30, 80));
    m_metrics.fontsMade = 0;
    Layout();
    EXPECT_LE(m_metrics.fontsMade, 70);
    EXPECT_EQ(m_metrics.lastFontHeight, 86) << "back to the zoom's own height";
    EXPECT_EQ(m_view.GetRowHeight(), 100 * 96 / 244);
}

TEST_F(BarLayout, TheScrollPositionOfABarShowsItsFirstTickWhereBarZerosShows)
{
    m_metrics.widths = {{48, 7}, {124, 5}};
    Signature(3, 3, 4);
    Layout();
    EXPECT_EQ(m_view.GetBarScrollX(0), 0);
    EXPECT_EQ(m_view.GetBarScrollX(2), 460);
    int left = 0, right = 0;
    m_view.GetBarMargins(nullptr, 3, left, right);
    EXPECT_EQ(m_view.GetBarScrollX(3), m_view.GetBarX(3) + left - 20);
    EXPECT_EQ(m_view.TickToX(CKivView::BarStartTick(3)) - m_view.GetBarScrollX(3), m_view.TickToX(0));
}

}  // namespace
}  // namespace kiv::test
