// A custom window's own scroll bars: shown along its edges, narrowing its client area, sending
// their requests to the window itself, and shown or hidden by the range the program sets.
#include "CWnd.h"
#include "UiTestApp.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <QScrollBar>

#include <memory>

namespace kiv::test {
namespace {

// A window that records its sizes and the scroll requests it hears.
class CBarsWindow : public CWnd {
public:
    struct Request {
        int bar;
        UINT code;
        UINT pos;
        CWnd* control;
    };
    std::vector<CSize> sizes;
    std::vector<Request> requests;

protected:
    // Sizes pile up from creation on, so a test clears the list before the step it measures and
    // then reads the last entry or the count.
    void OnSize(UINT, int cx, int cy) override { sizes.emplace_back(cx, cy); }
    // The handler's arguments don't say which bar sent the request, so each handler adds SB_VERT
    // or SB_HORZ itself.
    void OnVScroll(UINT code, UINT pos, CWnd* control) override { requests.push_back({SB_VERT, code, pos, control}); }
    void OnHScroll(UINT code, UINT pos, CWnd* control) override { requests.push_back({SB_HORZ, code, pos, control}); }
};

class WindowScrollBars : public ::testing::Test {
protected:
    void SetUp() override { UiApp(); }
    // The null check covers a test that ends before Make. After the style test the last window is
    // already destroyed, so DestroyWindow must accept a second call here.
    void TearDown() override
    {
        if (m_wnd)
            m_wnd->DestroyWindow();
    }
    void Make(DWORD style)
    {
        m_wnd = std::make_unique<CBarsWindow>();
        ASSERT_TRUE(m_wnd->Create(nullptr, "bars", WS_POPUP | WS_VISIBLE | style, CRect(0, 0, 200, 120), nullptr, 0));
    }
    CRect Client() const
    {
        CRect r;
        m_wnd->GetClientRect(&r);
        return r;
    }
    // The Qt bar shown along an edge, null when none is.
    QScrollBar* Bar(Qt::Orientation orientation) const
    {
        // A Qt widget counts as visible only when its ancestors are shown too, so this finds bars
        // only in a window created with WS_VISIBLE, as Make does.
        for (QScrollBar* bar : m_wnd->GetWidget()->findChildren<QScrollBar*>())
            if (bar->orientation() == orientation && bar->isVisible())
                return bar;
        return nullptr;
    }
    // A bar has something to scroll when its range holds more positions than the page; nMin stays
    // as SCROLLINFO sets it up. The extra flags let a test add SIF_DISABLENOSCROLL.
    void SetRange(int bar, int max, UINT page, UINT extra = 0)
    {
        SCROLLINFO info;
        info.fMask = SIF_RANGE | SIF_PAGE | extra;
        info.nMax = max;
        info.nPage = page;
        m_wnd->SetScrollInfo(bar, &info);
    }
    std::unique_ptr<CBarsWindow> m_wnd;
};

// Each bar takes 16 pixels from the 200 by 120 window: 200 - 16 = 184 wide beside a vertical bar,
// 120 - 16 = 104 high above a horizontal one.
TEST_F(WindowScrollBars, BarsOfTheStyleNarrowTheClientArea)
{
    struct Case {
        DWORD style;
        CRect client;
    } cases[] = {
        {0, CRect(0, 0, 200, 120)},
        {WS_VSCROLL, CRect(0, 0, 184, 120)},
        {WS_HSCROLL, CRect(0, 0, 200, 104)},
        {WS_VSCROLL | WS_HSCROLL, CRect(0, 0, 184, 104)},
    };
    for (const Case& c : cases) {
        Make(c.style);
        EXPECT_EQ(Client(), c.client) << c.style;
        EXPECT_EQ(Bar(Qt::Vertical) != nullptr, (c.style & WS_VSCROLL) != 0) << c.style;
        EXPECT_EQ(Bar(Qt::Horizontal) != nullptr, (c.style & WS_HSCROLL) != 0) << c.style;
        // Drops the sizes reported during creation, so the last entry below can only come from
        // MoveWindow.
        m_wnd->sizes.clear();
        m_wnd->MoveWindow(0, 0, 300, 200);
        ASSERT_FALSE(m_wnd->sizes.empty());
        EXPECT_EQ(m_wnd->sizes.back(), CSize(Client().Width(), Client().Height())) << "WM_SIZE tells the client area";
        EXPECT_EQ(Client().Width(), 300 - (c.style & WS_VSCROLL ? 16 : 0));
        if (QScrollBar* v = Bar(Qt::Vertical)) {
            // The bar starts at 300 - 16 = 284. With a horizontal bar below, it ends 16 pixels
            // early, at 184, and leaves the corner free.
            EXPECT_EQ(v->geometry(), QRect(284, 0, 16, c.style & WS_HSCROLL ? 184 : 200));
        }
        m_wnd->DestroyWindow();
    }
}

TEST_F(WindowScrollBars, ShowingAndHidingABarTellsTheNewClientSize)
{
    Make(0);
    m_wnd->sizes.clear();
    EXPECT_TRUE(m_wnd->ShowScrollBar(SB_VERT, TRUE));
    // Comparing the whole list also proves that showing the bar reported the size exactly once.
    EXPECT_EQ(m_wnd->sizes, std::vector<CSize>{CSize(184, 120)});
    EXPECT_TRUE(m_wnd->GetStyle() & WS_VSCROLL);
    m_wnd->ShowScrollBar(SB_VERT, TRUE);
    EXPECT_EQ(m_wnd->sizes.size(), 1u) << "no change, no WM_SIZE";
    m_wnd->ShowScrollBar(SB_BOTH, FALSE);
    EXPECT_EQ(m_wnd->sizes.back(), CSize(200, 120));
    EXPECT_FALSE(m_wnd->GetStyle() & (WS_VSCROLL | WS_HSCROLL));
    EXPECT_EQ(Bar(Qt::Vertical), nullptr);
}

TEST_F(WindowScrollBars, TheRangeShowsOrHidesABarOfAWindowThatHasThem)
{
    Make(WS_VSCROLL | WS_HSCROLL);
    // Positions 0 to 99 make 100, exactly one page, so nothing is left to scroll and the client
    // area gets its full height of 120 back.
    SetRange(SB_HORZ, 99, 100);  // the page holds it all
    EXPECT_FALSE(m_wnd->GetStyle() & WS_HSCROLL);
    EXPECT_EQ(Client().Height(), 120);
    SetRange(SB_HORZ, 499, 100);
    EXPECT_TRUE(m_wnd->GetStyle() & WS_HSCROLL) << "something to scroll shows it again";
    EXPECT_TRUE(m_wnd->IsScrollBarEnabled(SB_HORZ));

    // 51 positions fit in a page of 100, which would hide the bar; SIF_DISABLENOSCROLL keeps it
    // shown but disabled.
    SetRange(SB_VERT, 50, 100, SIF_DISABLENOSCROLL);
    EXPECT_TRUE(m_wnd->GetStyle() & WS_VSCROLL) << "asked to stay, it stays";
    EXPECT_FALSE(m_wnd->IsScrollBarEnabled(SB_VERT));
    ASSERT_NE(Bar(Qt::Vertical), nullptr);
    EXPECT_FALSE(Bar(Qt::Vertical)->isEnabled());
    SetRange(SB_VERT, 500, 100, SIF_DISABLENOSCROLL);
    EXPECT_TRUE(Bar(Qt::Vertical)->isEnabled());

    CBarsWindow plain;  // never had bars: its own state only, as before
    ASSERT_TRUE(plain.Create(nullptr, "plain", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0));
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE;
    info.nMax = 999;
    info.nPage = 10;
    // A thousand positions against a page of 10 leave plenty to scroll, yet a window created
    // without bar styles gets no bar and keeps its full width.
    plain.SetScrollInfo(SB_VERT, &info);
    CRect r;
    plain.GetClientRect(&r);
    EXPECT_EQ(r.Width(), 100);
    EXPECT_FALSE(plain.GetStyle() & WS_VSCROLL);
    plain.DestroyWindow();
}

TEST_F(WindowScrollBars, TheBarsRequestsGoToTheWindowWithoutAControl)
{
    Make(WS_VSCROLL);
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMax = 99999;
    info.nPage = 100;
    info.nPos = 40;
    m_wnd->SetScrollInfo(SB_VERT, &info);
    QScrollBar* bar = Bar(Qt::Vertical);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->value(), 40);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // A count of one also shows that setting the position from the program sent no request.
    ASSERT_EQ(m_wnd->requests.size(), 1u);
    EXPECT_EQ(m_wnd->requests[0].bar, SB_VERT);
    EXPECT_EQ(m_wnd->requests[0].code, UINT(SB_PAGEDOWN));
    EXPECT_EQ(m_wnd->requests[0].control, nullptr);
    EXPECT_EQ(bar->value(), 40) << "only the program moves the thumb";

    // Qt reports a moved slider as a drag only while it is held down, so this must come before
    // setSliderPosition to get SB_THUMBTRACK. Releasing it then gives SB_THUMBPOSITION.
    bar->setSliderDown(true);
    bar->setSliderPosition(70000);
    EXPECT_EQ(m_wnd->requests.back().code, UINT(SB_THUMBTRACK));
    SCROLLINFO track;
    // 70000 is beyond 65535, the most a 16-bit position can hold, so the full value is read back
    // through SIF_TRACKPOS.
    m_wnd->GetScrollInfo(SB_VERT, &track, SIF_TRACKPOS);
    EXPECT_EQ(track.nTrackPos, 70000);
    bar->setSliderDown(false);
    EXPECT_EQ(m_wnd->requests.back().code, UINT(SB_THUMBPOSITION));
    m_wnd->SetScrollPos(SB_VERT, 1234);
    EXPECT_EQ(bar->value(), 1234);
}

TEST_F(WindowScrollBars, ScrollingTheWindowLeavesItsBarsInPlace)
{
    Make(WS_VSCROLL | WS_HSCROLL);
    // The bars are child widgets of the window that scrolls; if they moved with its content, the
    // vertical bar would end up 10 pixels higher.
    const QRect before = Bar(Qt::Vertical)->geometry();
    m_wnd->ScrollWindow(0, -10);
    EXPECT_EQ(Bar(Qt::Vertical)->geometry(), before);
}

}  // namespace
}  // namespace kiv::test
