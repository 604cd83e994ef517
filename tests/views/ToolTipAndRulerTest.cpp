// The editor view's tracking tool tip in its split view, and the ruler drawer's strip.
#include "CKivViewRulerDrawer.h"
#include "CSplitView.h"
#include "CToolTipCtrl.h"
#include "EEditTool.h"
#include "UiSeams.h"
#include "ViewFixture.h"
#include "ViewWindows.h"
#include "WindowTestSupport.h"

#include <QApplication>

namespace kiv::test {
namespace {

// The tip control belongs to the split view, but its text comes from the editor view in pane 0, so
// these tests move the mouse over the view and query the split.
class ToolTip : public ViewWindowFixture {
protected:
    void SetUp() override
    {
        ViewWindowFixture::SetUp();
        m_split = new CSplitView;
        m_doc->AddView(m_split);
        ASSERT_TRUE(m_split->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 300), &m_host, 20));
        // CreateView answers the child's control id, which GetDlgItem turns back into the window.
        UINT id = m_split->CreateView(0, RUNTIME_CLASS(CTestKivView), 600, 300);
        m_view = static_cast<CTestKivView*>(m_split->GetDlgItem(int(id)));
        ASSERT_NE(m_view, nullptr);
        m_split->InsertPane(0, m_view, true);
        // Tips show with the arrow tool, so it has to be chosen before the first mouse move.
        m_doc->SetEditTool(kEditModeFirstCommand + EDIT_TOOL_ARROW);
    }
    void TearDown() override
    {
        SetCursorPosHook(nullptr);
        ViewWindowFixture::TearDown();
    }
    // The event carries client coordinates while the hook reports the same point on the screen;
    // both are set so that they agree. The screen point is kept for the expected tip position.
    void MoveTo(int x, int y)
    {
        CPoint screen(x, y);
        m_view->ClientToScreen(&screen);
        SetCursorPosHook([screen] { return POINT(screen); });
        SendMouse(m_view, QEvent::MouseMove, Qt::NoButton, QPoint(x, y));
        m_screen = screen;
    }
    CToolTipCtrl* Tip() { return m_split->GetToolTipCtrl(); }
    CSplitView* m_split = nullptr;
    CTestKivView* m_view = nullptr;
    CPoint m_screen;
};

TEST_F(ToolTip, TheTipFollowsTheMouseWithTheViewsText)
{
    m_view->toolTip = "第2小节";
    MoveTo(100, 100);
    EXPECT_TRUE(Tip()->IsTipShown());
    EXPECT_EQ(Tip()->GetToolText(m_split), "第2小节");
    EXPECT_EQ(Tip()->GetTrackPosition(), CPoint(m_screen.x + 16, m_screen.y + 16));
    // MoveTo has shifted m_screen by (50, 20), so the same expression now demands a new position.
    MoveTo(150, 120);
    EXPECT_EQ(Tip()->GetTrackPosition(), CPoint(m_screen.x + 16, m_screen.y + 16));

    m_view->toolTip.Empty();
    MoveTo(160, 120);
    EXPECT_EQ(Tip()->GetToolText(m_split), "") << "nothing to say: the text goes";
    EXPECT_FALSE(Tip()->IsTipShown());

    m_view->toolTip = "第3小节";
    MoveTo(170, 120);
    ASSERT_TRUE(Tip()->IsTipShown());
    // The text stays set, so only the change of tool can hide the tip.
    m_doc->SetEditTool(kEditModeFirstCommand + EDIT_TOOL_PENCIL);
    MoveTo(180, 120);
    EXPECT_FALSE(Tip()->IsTipShown()) << "tips are the arrow's";
}

TEST_F(ToolTip, LeavingTheViewPutsTheTipAway)
{
    m_view->toolTip = "第2小节";
    MoveTo(100, 100);
    ASSERT_TRUE(Tip()->IsTipShown());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(m_view->GetWidget(), &leave);
    EXPECT_FALSE(Tip()->IsTrackActive());
    EXPECT_FALSE(Tip()->IsTipShown());
    EXPECT_EQ(m_view->GetToolTipTextShown(), "");
    // The text is the same as before leaving, so the tip must return without a change of text.
    MoveTo(110, 100);
    EXPECT_TRUE(Tip()->IsTipShown()) << "back over the view";
}

// A view that draws its ruler strip at the top.
class CRulerView : public CTestKivView {
public:
    void OnDraw(CDC* dc) override
    {
        // The base draws first; the ruler, drawn before it, would be painted over.
        CKivView::OnDraw(dc);
        CKivViewRulerDrawer ruler(dc, 24);
        WalkBars(ruler, GetVisibleTickRange());
    }
};

using Ruler = ViewWindowFixture;

TEST_F(Ruler, BarsAreNumberedFromOneInARaisedMarkOnAGreyStrip)
{
    CRulerView* view = MakeView<CRulerView>(&m_host, CRect(0, 0, 600, 100));
    ASSERT_NE(view, nullptr);
    // Two bars of 1920 ticks put the caret beyond bar 0, clear of the pixels checked below.
    view->SetCaretTick(1920 * 2);
    view->UpdateWindow();
    const QRgb black = 0x000000, white = 0xFFFFFF, grey = ToRgb(RGB(192, 192, 192));
    EXPECT_EQ(ClientPixel(view, 150, 12), grey);
    EXPECT_EQ(ClientPixel(view, 150, 24), black) << "the strip's lower edge";
    EXPECT_EQ(ClientPixel(view, 150, 26), white) << "below the strip";
    // Bar 0's mark: from its first tick (20) to its last (229), baseline 20, 18 high.
    EXPECT_EQ(ClientPixel(view, 20, 10), black);
    EXPECT_EQ(ClientPixel(view, 21, 10), white) << "the light edge of the raised mark";
    EXPECT_EQ(ClientPixel(view, 228, 10), black);
    // The top edge: baseline 20 less the height of 18.
    EXPECT_EQ(ClientPixel(view, 100, 2), black);
    EXPECT_EQ(ClientPixel(view, 100, 20), white);
    bool numberDrawn = false;
    // Any black pixel will do, since the digit's shape depends on the font. The searched area (x
    // 22 to 33, y 4 to 18) lies inside the mark's outline, so an edge cannot be mistaken for the
    // number.
    for (int y = 4; y < 19 && !numberDrawn; ++y)
        for (int x = 22; x < 34 && !numberDrawn; ++x)
            numberDrawn = ClientPixel(view, x, y) == black;
    EXPECT_TRUE(numberDrawn) << "the number 1 near the bar's start";
}

}  // namespace
}  // namespace kiv::test
