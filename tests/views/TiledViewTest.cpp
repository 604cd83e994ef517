// The tiled scroll view: scroll sizes and bars, requests, shared bars and the wheel.
#include "CScrollBar.h"
#include "CTiledView.h"
#include "MessageProbe.h"
#include "ViewFixture.h"
#include "ViewWindows.h"
#include "WindowTestSupport.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QWheelEvent>

namespace kiv::test {
namespace {

class CPlainTile : public CTiledView {
public:
    void OnDraw(CDC*) override {}
};

// A container with a bar on each axis, lent to its tiles; it logs the wheel turns it hears.
class CBarContainer : public CProbe {
public:
    explicit CBarContainer(MessageLog& log) : CProbe(log, "container") {}
    CScrollBar horizontal;
    CScrollBar vertical;
    // The tiles find their bars through this call. The method is const while the tiles change the
    // bars, hence the cast; a value other than SB_HORZ gets the vertical bar.
    CScrollBar* GetScrollBarCtrl(int bar) const override
    {
        return const_cast<CScrollBar*>(bar == SB_HORZ ? &horizontal : &vertical);
    }
    // The bars are children of the container, so its window has to exist before this is called.
    // They lie along the bottom and right edges, 16 pixels thick.
    void MakeBars()
    {
        horizontal.Create(WS_CHILD | WS_VISIBLE | SBS_HORZ, CRect(0, 384, 400, 400), this, 1);
        vertical.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, CRect(584, 0, 600, 384), this, 2);
    }
};

class TiledView : public ::testing::Test {
protected:
    void SetUp() override
    {
        UiApp();
        ASSERT_TRUE(m_container.CreateTop(CRect(0, 0, 600, 400)));
        m_container.MakeBars();
        // The tile's 400 by 200 is what the tests measure against: it is the page of the bars, and
        // the last position is the total less that size.
        m_tile = NewTile(CRect(0, 0, 400, 200));
    }
    void TearDown() override { m_container.DestroyWindow(); }
    CPlainTile* NewTile(const CRect& r)
    {
        auto* tile = new CPlainTile;
        tile->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL, r, &m_container, 5);
        return tile;
    }
    void Wheel(CWnd* wnd, int delta, Qt::KeyboardModifiers mods)
    {
        // The turn goes into the angle delta, where 120 is one notch and a negative value scrolls
        // down. sendEvent returns after the event was handled, so a test can check the position at
        // once.
        QPoint p(50, 50);
        QWheelEvent wheel(QPointF(p), QPointF(wnd->GetWidget()->mapToGlobal(p)), QPoint(), QPoint(0, delta), Qt::NoButton,
                          mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(wnd->GetWidget(), &wheel);
    }
    // The log is declared before the container because the container takes a reference to it:
    // members are built in this order and destroyed in reverse, so the log outlives its user.
    MessageLog m_log;
    CBarContainer m_container{m_log};
    CPlainTile* m_tile = nullptr;
};

TEST_F(TiledView, PagesAndLinesDefaultToTenthsAndTheBarsWaitForUpdateBars)
{
    EXPECT_EQ(m_tile->GetStyle() & (WS_HSCROLL | WS_VSCROLL), 0u) << "tiles show no bars of their own";
    // A negative height counts by its size, so -300 gives 300. With no page or line given, the
    // page is a tenth of the total, 100 by 30, and the line a tenth of the page, 10 by 3.
    m_tile->SetScrollSizes(CTiledView::MM_TEXT, CSize(1000, -300));
    int mode = 0;
    CSize total, page, line;
    m_tile->GetDeviceScrollSizes(mode, total, page, line);
    EXPECT_EQ(total, CSize(1000, 300));
    EXPECT_EQ(page, CSize(100, 30));
    EXPECT_EQ(line, CSize(10, 3));
    int min = 0, max = 0;
    m_container.horizontal.GetScrollRange(&min, &max);
    EXPECT_EQ(max, 100) << "the bar as it was";
    m_tile->UpdateBars();
    m_container.horizontal.GetScrollRange(&min, &max);
    // The range is counted from 0, so a total of 1000 ends at 999.
    EXPECT_EQ(max, 999);
}

TEST_F(TiledView, UpdateBarsDisablesAnAxisWhoseTotalFits)
{
    // Each axis is judged by itself against the 400 by 200 tile. A total of exactly 400 by 200
    // already fits and disables both bars, and 300 by 500 disables only the horizontal one. An
    // enabled bar gets the total less 1 as its maximum and the tile's size as its page.
    struct Case {
        CSize total;
        int hMax, hPage;
        bool hEnabled;
        int vMax, vPage;
        bool vEnabled;
    } cases[] = {
        {{1000, 300}, 999, 400, true, 299, 200, true},
        {{400, 200}, 0, 0, false, 0, 0, false},
        {{300, 500}, 0, 0, false, 499, 200, true},
    };
    for (const Case& c : cases) {
        // The bar starts away from 0 in each case, so that the check for a disabled axis sees it
        // brought back and not merely left at 0.
        m_container.horizontal.SetScrollPos(50);
        m_tile->SetScrollSizes(CTiledView::MM_TEXT, c.total);
        m_tile->UpdateBars();
        SCROLLINFO h, v;
        m_container.horizontal.GetScrollInfo(&h);
        m_container.vertical.GetScrollInfo(&v);
        EXPECT_EQ(h.nMax, c.hMax) << c.total.cx;
        EXPECT_EQ(int(h.nPage), c.hPage) << c.total.cx;
        EXPECT_EQ(m_container.horizontal.IsWindowEnabled(), c.hEnabled) << c.total.cx;
        EXPECT_EQ(v.nMax, c.vMax) << c.total.cy;
        EXPECT_EQ(int(v.nPage), c.vPage) << c.total.cy;
        EXPECT_EQ(m_container.vertical.IsWindowEnabled(), c.vEnabled) << c.total.cy;
        if (!c.hEnabled) {
            EXPECT_EQ(m_tile->GetScrollPosition().x, 0) << "a disabled axis goes back to 0";
        }
    }
}

TEST_F(TiledView, RequestsMoveWithinTheLimitsAndResizingLeavesTheRange)
{
    // The width is past 16 bits. The page of 0 becomes a tenth, 10000, while the line is set to 7,
    // so the two kinds of step can't be mistaken for each other.
    m_tile->SetScrollSizes(CTiledView::MM_TEXT, CSize(100000, 300), CSize(0, 0), CSize(7, 0));
    m_tile->UpdateBars();
    struct Case {
        UINT code;
        int from;
        int to;
    } cases[] = {
        {SB_LINERIGHT, 0, 7},        {SB_LINELEFT, 0, 0},     {SB_PAGERIGHT, 100, 10100},
        {SB_PAGELEFT, 50, 0},        {SB_RIGHT, 0, 99600},    {SB_LEFT, 500, 0},
        {SB_THUMBPOSITION, 30, 30},  // only the tracking request moves with the thumb
    };
    // The start is set anew for each request. A page right from 100 gives 10100, a page left from
    // 50 stops at 0, and SB_RIGHT goes to 100000 - 400 = 99600, where the tile shows the end of
    // the content.
    for (const Case& c : cases) {
        m_tile->ScrollToPosition(CPoint(c.from, 0));
        m_tile->SendMessage(WM_HSCROLL, MAKELONG(WORD(c.code), 0), LPARAM(m_container.horizontal.m_hWnd));
        EXPECT_EQ(m_tile->GetScrollPosition().x, c.to) << c.code << " from " << c.from;
    }
    auto* thumb = static_cast<QAbstractSlider*>(m_container.horizontal.GetWidget());
    thumb->setSliderDown(true);
    thumb->setSliderPosition(70000);  // past 16 bits
    // The message has 16 bits for the position, so 70000 arrives as 70000 - 65536 = 4464. Reaching
    // 70000 shows that the tile asks the bar for the thumb's place and does not rely on the
    // message.
    m_tile->SendMessage(WM_HSCROLL, MAKELONG(SB_THUMBTRACK, WORD(70000)), LPARAM(m_container.horizontal.m_hWnd));
    EXPECT_EQ(m_tile->GetScrollPosition().x, 70000);
    thumb->setSliderDown(false);
    // With no bar in the last parameter the request is not from the tile's own bar. Were it taken,
    // the line of 7 would lead to 70007.
    m_tile->SendMessage(WM_HSCROLL, MAKELONG(SB_LINERIGHT, 0), 0);
    EXPECT_EQ(m_tile->GetScrollPosition().x, 70000) << "a request of another bar is not taken";
    m_tile->MoveWindow(0, 0, 200, 100);
    int min = 0, max = 0;
    m_container.horizontal.GetScrollRange(&min, &max);
    EXPECT_EQ(max, 99999) << "the owners of the tiles set the sizes again, not a resize";
    m_container.horizontal.EnableScrollBar(ESB_DISABLE_BOTH);
    EXPECT_FALSE(m_tile->OnScrollBy(CSize(10, 0))) << "a disabled bar's axis stays";
}

TEST_F(TiledView, TilesSharingABarShareItsPosition)
{
    CPlainTile* other = NewTile(CRect(0, 200, 400, 380));
    // Both widths are 5000, so one range serves the two tiles and only one of them updates the
    // bars. Scrolling the first moves the second as well, since the position is read from the bar
    // they share.
    m_tile->SetScrollSizes(CTiledView::MM_TEXT, CSize(5000, 200));
    other->SetScrollSizes(CTiledView::MM_TEXT, CSize(5000, 180));
    m_tile->UpdateBars();
    m_tile->ScrollToPosition(CPoint(1234, 0));
    EXPECT_EQ(other->GetScrollPosition().x, 1234);
    EXPECT_EQ(m_container.horizontal.GetScrollPos(), 1234);

    CWnd alone;  // without a container a tile keeps its own hidden position
    ASSERT_TRUE(alone.Create(nullptr, "alone", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0));
    auto* lone = new CPlainTile;
    ASSERT_TRUE(lone->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), &alone, 1));
    lone->SetScrollSizes(CTiledView::MM_TEXT, CSize(1000, 1000));
    lone->UpdateBars();
    // 5000 is cut to the last position, 1000 - 100 = 900, while 40 is within the range and stays.
    // The limits hold without a bar, and the container's bar keeps its 1234.
    lone->ScrollToPosition(CPoint(5000, 40));
    EXPECT_EQ(lone->GetScrollPosition(), CPoint(900, 40));
    EXPECT_EQ(m_container.horizontal.GetScrollPos(), 1234);
    alone.DestroyWindow();
}

TEST_F(TiledView, TheWheelScrollsLinesButNotWithShiftOrControl)
{
    // The line is 12 high, so a notch of three lines is 36. Fifty notches would be 1800, but a
    // single turn goes no further than the page, 10000 / 10 = 1000.
    m_tile->SetScrollSizes(CTiledView::MM_TEXT, CSize(400, 10000), CSize(0, 0), CSize(0, 12));
    m_tile->UpdateBars();
    Wheel(m_tile, -120, Qt::NoModifier);
    EXPECT_EQ(m_tile->GetScrollPosition().y, 36) << "three lines a notch";
    Wheel(m_tile, -120 * 50, Qt::NoModifier);
    EXPECT_EQ(m_tile->GetScrollPosition().y, 36 + 1000) << "at most a page";
    Wheel(m_tile, -120, Qt::ControlModifier);
    Wheel(m_tile, -120, Qt::ShiftModifier);
    EXPECT_EQ(m_tile->GetScrollPosition().y, 1036);
}

TEST_F(TiledView, AnEditorViewPassesTheWheelToItsContainer)
{
    // Unlike the plain tile above, this view has a range to scroll in and still leaves its
    // position alone. The log is cleared just before the turn, so the single entry is the wheel.
    auto* view = new CTestKivView;
    ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), &m_container, 9));
    view->SetScrollSizes(CTiledView::MM_TEXT, CSize(400, 10000));
    view->UpdateBars();
    m_log.clear();
    Wheel(view, -120, Qt::NoModifier);
    EXPECT_EQ(m_log, std::vector<std::string>{"container:mousewheel"});
    EXPECT_EQ(view->GetScrollPosition().y, 0) << "the container scrolls its tiles";
}

}  // namespace
}  // namespace kiv::test
