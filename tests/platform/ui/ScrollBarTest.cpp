/*
 * Checks a scroll bar control that lives on a Qt QScrollBar but follows the Win32 contract: user
 * input only produces requests to the parent, and the thumb moves when the program sets a
 * position. The fixture places one bar in a recording host window. Tests feed input through the Qt
 * widget, then compare the host's request list, the control's own position and the widget's value.
 * The host also offers the bar as its shared horizontal bar, so the window-level scroll calls can
 * be checked against the same object.
 */
#include "CScrollBar.h"
#include "MessageProbe.h"
#include "UiTestApp.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>

#include <memory>

namespace kiv::test {
namespace {

// A window that records the scroll requests it hears (code, 16-bit position, sender) and, when
// told to, moves the bar the way an editor would.
class CScrollHost : public CWnd {
public:
    struct Request {
        UINT code;
        UINT pos;
        CWnd* bar;
        int barPosAtRequest;
    };
    std::vector<Request> requests;
    int moveBy = 0;  // a line request moves the bar this far
    CScrollBar* shared = nullptr;

    // Only the horizontal axis can have a shared bar. Where this answers null, the window's scroll
    // calls work on the window's own state instead.
    CScrollBar* GetScrollBarCtrl(int bar) const override { return bar == SB_HORZ ? shared : nullptr; }

protected:
    void OnHScroll(UINT code, UINT pos, CWnd* bar) override
    {
        auto* sb = static_cast<CScrollBar*>(bar);
        // The request is recorded before any move, so the stored position is the one the bar had
        // when it asked.
        requests.push_back({code, pos, bar, sb->GetScrollPos()});
        if (moveBy && code == SB_LINEDOWN)
            sb->SetScrollPos(sb->GetScrollPos() + moveBy);
    }
};

class ScrollBarControl : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The host window must exist before the bar, which is created as its child. Range 0 to 999
        // with a page of 100 gives a highest position of 999 - 100 + 1 = 900, the limit that the
        // tests below count on.
        UiApp();
        ASSERT_TRUE(m_host.Create(nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 100), nullptr, 0));
        ASSERT_TRUE(m_bar.Create(WS_CHILD | WS_VISIBLE | SBS_HORZ, CRect(0, 80, 300, 96), &m_host, 1587));
        m_host.shared = &m_bar;
        SCROLLINFO info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMin = 0;
        info.nMax = 999;
        info.nPage = 100;
        info.nPos = 50;
        m_bar.SetScrollInfo(&info);
    }
    // Takes the windows down while both C++ objects are still alive; member destructors run in
    // reverse order, m_bar before m_host.
    void TearDown() override { m_host.DestroyWindow(); }
    QScrollBar* Widget() { return static_cast<QScrollBar*>(m_bar.GetWidget()); }

    CScrollHost m_host;
    CScrollBar m_bar;
};

TEST_F(ScrollBarControl, KeepsItsStateWithinTheRangeLessAPage)
{
    struct Case {
        const char* name;
        UINT mask;
        int min, max;
        UINT page;
        int pos;
        int wantPos;
        UINT wantPage;
        // Only the fields named by the mask take effect, so the zeros elsewhere in a row are
        // ignored. In the third row the range 0 to 49 holds 50 positions, so page 200 is cut to 50
        // and the limit is 49 - 50 + 1 = 0. In the last row the page stays 100, the limit becomes
        // 300 and position 600 is pulled back to it.
        int wantLimit;
    } cases[] = {
        {"position past the last page", SIF_POS, 0, 0, 0, 5000, 900, 100, 900},
        {"position below the minimum", SIF_POS, 0, 0, 0, -7, 0, 100, 900},
        {"a page larger than the range", SIF_PAGE | SIF_RANGE, 0, 49, 200, 0, 0, 50, 0},
        {"a new range keeps the position inside", SIF_RANGE, 0, 399, 0, 0, 300, 100, 300},
    };
    for (const Case& c : cases) {
        // Each case starts again from position 600 and page 100, so no row depends on the result
        // of the one before.
        SCROLLINFO reset;
        reset.fMask = SIF_ALL;
        reset.nMax = 999;
        reset.nPage = 100;
        reset.nPos = 600;
        m_bar.SetScrollInfo(&reset);
        SCROLLINFO info;
        info.fMask = c.mask;
        info.nMin = c.min;
        info.nMax = c.max;
        info.nPage = c.page;
        info.nPos = c.pos;
        m_bar.SetScrollInfo(&info);
        SCROLLINFO got;
        m_bar.GetScrollInfo(&got);
        EXPECT_EQ(got.nPos, c.wantPos) << c.name;
        EXPECT_EQ(got.nPage, c.wantPage) << c.name;
        EXPECT_EQ(m_bar.GetScrollLimit(), c.wantLimit) << c.name;
    }
}

TEST_F(ScrollBarControl, ClicksAskTheParentAndOnlyTheProgramMovesTheThumb)
{
    struct Case {
        QAbstractSlider::SliderAction action;
        UINT code;
    } cases[] = {
        {QAbstractSlider::SliderSingleStepAdd, SB_LINEDOWN}, {QAbstractSlider::SliderSingleStepSub, SB_LINEUP},
        {QAbstractSlider::SliderPageStepAdd, SB_PAGEDOWN},   {QAbstractSlider::SliderPageStepSub, SB_PAGEUP},
        {QAbstractSlider::SliderToMinimum, SB_TOP},          {QAbstractSlider::SliderToMaximum, SB_BOTTOM},
    };
    for (const Case& c : cases) {
        // Clearing the list each round lets the size check prove that one action makes exactly one
        // request.
        m_host.requests.clear();
        Widget()->triggerAction(c.action);
        ASSERT_EQ(m_host.requests.size(), 1u) << c.code;
        EXPECT_EQ(m_host.requests[0].code, c.code);
        EXPECT_EQ(m_host.requests[0].bar, &m_bar);
        EXPECT_EQ(m_bar.GetScrollPos(), 50) << c.code;
        EXPECT_EQ(Widget()->value(), 50) << "the thumb stays where the program put it";
    }
    // From here the host answers a line-down request by moving the bar itself: 50 + 30 = 80.
    m_host.moveBy = 30;
    Widget()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(m_bar.GetScrollPos(), 80);
    EXPECT_EQ(Widget()->value(), 80) << "the parent moved it";
    SendMouse(&m_bar, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(150, 8));
    EXPECT_EQ(m_host.requests.back().code, UINT(SB_ENDSCROLL)) << "the button came up after requests";
}

TEST_F(ScrollBarControl, ADragReportsItsThirtyTwoBitTrackingPosition)
{
    SCROLLINFO wide;
    wide.fMask = SIF_RANGE | SIF_PAGE;
    // The range goes beyond 16 bits on purpose: the message carries only the low word, 100000 -
    // 65536 = 34464, while SIF_TRACKPOS gives the full value.
    wide.nMax = 300000;
    wide.nPage = 1000;
    m_bar.SetScrollInfo(&wide);
    // The slider has to be down first, because Qt reports a changed slider position as a drag only
    // while it is pressed.
    Widget()->setSliderDown(true);
    Widget()->setSliderPosition(100000);
    ASSERT_FALSE(m_host.requests.empty());
    EXPECT_EQ(m_host.requests.back().code, UINT(SB_THUMBTRACK));
    EXPECT_EQ(m_host.requests.back().pos, UINT(100000 & 0xFFFF));
    SCROLLINFO track;
    m_bar.GetScrollInfo(&track, SIF_TRACKPOS);
    EXPECT_EQ(track.nTrackPos, 100000);
    EXPECT_EQ(m_bar.GetScrollPos(), 50) << "dragging moves no position";
    // Letting go sends the final request; as the host does not act on it, the widget falls back to
    // 50.
    Widget()->setSliderDown(false);
    EXPECT_EQ(m_host.requests.back().code, UINT(SB_THUMBPOSITION));
    EXPECT_EQ(Widget()->value(), 50);
}

TEST_F(ScrollBarControl, WindowsReadAndWriteTheSharedBarOrTheirOwnState)
{
    CScrollHost other;  // no shared bar: its own, hidden state
    ASSERT_TRUE(other.Create(nullptr, "other", WS_POPUP, CRect(0, 0, 50, 50), nullptr, 0));
    m_host.SetScrollPos(SB_HORZ, 420);
    EXPECT_EQ(m_bar.GetScrollPos(), 420);
    EXPECT_EQ(m_host.GetScrollLimit(SB_HORZ), 900);
    m_host.EnableScrollBarCtrl(SB_HORZ, FALSE);
    EXPECT_FALSE(m_bar.IsWindowEnabled());
    EXPECT_FALSE(m_host.IsScrollBarEnabled(SB_HORZ));

    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE;
    info.nMax = 199;
    info.nPage = 50;
    other.SetScrollInfo(SB_VERT, &info);
    // The limit here is 199 - 50 + 1 = 150, so 500 is stored as 150, while the call returns the
    // earlier 0.
    EXPECT_EQ(other.SetScrollPos(SB_VERT, 500), 0) << "answers the position before";
    EXPECT_EQ(other.GetScrollPos(SB_VERT), 150);
    EXPECT_EQ(other.GetScrollPos(SB_HORZ), 0) << "the axes are apart";
    EXPECT_EQ(m_bar.GetScrollPos(), 420) << "nothing of the shared bar";
    other.DestroyWindow();
}

}  // namespace
}  // namespace kiv::test
