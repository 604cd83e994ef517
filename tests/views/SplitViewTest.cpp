// The split view: pane arithmetic and numbering, panes made by class, splitter bars, and the
// horizontal scroll requests handed to every pane.
#include "CScrollBar.h"
#include "CSplitView.h"
#include "ViewFixture.h"
#include "ViewWindows.h"
#include "WindowTestSupport.h"

namespace kiv::test {

// A pane that logs the scroll requests it hears with the bar's position at that moment, then
// moves the bar as a tile would.
class CLoggingPane : public CView {
    DECLARE_DYNCREATE(CLoggingPane)
public:
    void OnDraw(CDC*) override {}
    // The log is one static shared by the panes, so its entries stand in the order in which the
    // panes were asked. It lives on from test to test, so a test that reads it has to clear it
    // first.
    static std::vector<std::pair<int, int>>& Log()  // (pane id, bar position heard)
    {
        static std::vector<std::pair<int, int>> log;
        return log;
    }

protected:
    void OnHScroll(UINT code, UINT, CWnd* bar) override
    {
        auto* sb = dynamic_cast<CScrollBar*>(bar);
        // The position is noted before this pane moves the bar, so the log shows where each pane
        // started from. A sender that is no CScrollBar is logged as -1.
        Log().push_back({GetDlgCtrlID(), sb ? sb->GetScrollPos() : -1});
        if (sb && code == SB_LINERIGHT)
            sb->SetScrollPos(sb->GetScrollPos() + 10);
    }
};
IMPLEMENT_DYNCREATE(CLoggingPane)

// A split view whose default panes are logging panes.
class CLoggingSplit : public CSplitView {
public:
    CWnd* CreateDefaultPane(int index, int width, int height) override
    {
        // CreateView answers the id of the new pane, or 0 when it made none. The 0 is caught here
        // so that it is not looked up as a child's id.
        UINT id = CreateView(index, RUNTIME_CLASS(CLoggingPane), width, height);
        return id ? GetDlgItem(int(id)) : nullptr;
    }
};

namespace {

class SplitView : public ViewWindowFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first: the document and the host window used below come from it.
        ViewWindowFixture::SetUp();
        m_split = new CLoggingSplit;
        m_doc->AddView(m_split);
        ASSERT_TRUE(m_split->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 306), &m_host, 20));
    }
    CRect PaneRect(int index)
    {
        // GetWindowRect answers in screen coordinates. Turned into the split view's client
        // coordinates, the rectangles no longer depend on where the host window stands.
        CRect r;
        m_split->GetPane(index)->GetWindowRect(&r);
        m_split->ScreenToClient(&r);
        return r;
    }
    CLoggingSplit* m_split = nullptr;
};

// Two gaps of 6 leave 306 - 12 = 294, which is 98 a pane, with tops at 0, 104 and 208. After the
// resize to 156 it is 144 / 3 = 48 a pane, which puts the last one at 108.
TEST_F(SplitView, EqualPanesShareTheHeightWithGapsAndTheLastTakesTheRest)
{
    m_split->CreatePanes(3);
    ASSERT_EQ(m_split->GetPaneCount(), 3);
    EXPECT_EQ(PaneRect(0), CRect(0, 0, 300, 98));
    EXPECT_EQ(PaneRect(1), CRect(0, 104, 300, 202));
    EXPECT_EQ(PaneRect(2), CRect(0, 208, 300, 306));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_split->GetPane(i)->GetDlgCtrlID(), int(0xE900 + i));
    m_split->MoveWindow(0, 0, 300, 156);
    EXPECT_EQ(PaneRect(2), CRect(0, 108, 300, 156)) << "a resize lays them out again";
}

TEST_F(SplitView, InsertingAndDeletingRenumbersThePanesWithoutGaps)
{
    m_split->CreatePanes(2);
    CWnd* first = m_split->GetPane(0);
    // The new pane is created with id 7, outside the panes' own numbers, so the ids checked after
    // InsertPane can only come from its renumbering.
    auto* inserted = CreateViewOfClass(RUNTIME_CLASS(CLoggingPane));
    ASSERT_TRUE(inserted->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), m_split, 7));
    EXPECT_EQ(m_split->InsertPane(0, inserted, false), 3);
    EXPECT_EQ(m_split->GetPane(0), inserted);
    EXPECT_EQ(m_split->GetPane(1), first);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_split->GetPane(i)->GetDlgCtrlID(), int(0xE900 + i));
    int index = -1;
    EXPECT_TRUE(m_split->IsChildPane(first, index));
    EXPECT_EQ(index, 1);

    auto* last = CreateViewOfClass(RUNTIME_CLASS(CLoggingPane));
    ASSERT_TRUE(last->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), m_split, 8));
    EXPECT_EQ(m_split->InsertPane(10, last, true), 4) << "past the end: appended";
    EXPECT_EQ(m_split->GetPane(3), last);
    EXPECT_EQ(last->GetDlgCtrlID(), int(0xE903));
    // This removes the pane inserted above, so the former first pane goes from 0xE901 back to
    // 0xE900. DeletePane answers the number of panes left; index 9 names no pane, and the three
    // stay.
    EXPECT_EQ(m_split->DeletePane(0), 3);
    EXPECT_EQ(m_split->GetPane(0), first);
    EXPECT_EQ(first->GetDlgCtrlID(), int(0xE900));
    EXPECT_EQ(m_split->DeletePane(9), 3);
}

TEST_F(SplitView, RestackingKeepsEachPanesHeight)
{
    m_split->CreatePanes(3);
    // Pane 0 shrinks to 40 and pane 1 grows to 150. Restacking sets the tops anew from those
    // heights: 40 + 6 = 46, then 46 + 150 + 6 = 202. The last pane runs on to the bottom at 306,
    // so it becomes 104 high where it was 98.
    m_split->GetPane(0)->MoveWindow(0, 0, 300, 40);
    m_split->GetPane(1)->MoveWindow(0, 46, 300, 150);
    m_split->RestackPanes();
    EXPECT_EQ(PaneRect(0), CRect(0, 0, 300, 40));
    EXPECT_EQ(PaneRect(1), CRect(0, 46, 300, 196));
    EXPECT_EQ(PaneRect(2), CRect(0, 202, 300, 306));
}

TEST_F(SplitView, PanesMadeByClassGetTheDocumentAndAnInitialUpdate)
{
    UINT id = m_split->CreateView(0, RUNTIME_CLASS(CTestKivView), 300, 100);
    ASSERT_EQ(id, 0xE900u);
    auto* view = dynamic_cast<CTestKivView*>(m_split->GetDlgItem(int(id)));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetDocument(), m_doc.get());
    EXPECT_GT(view->GetBarWidth(0), 0) << "laid out by its initial update";
    EXPECT_EQ(m_split->CreateView(0, RUNTIME_CLASS(CTestKivView), 300, 100), 0xE901u) << "the next free id";
    EXPECT_EQ(m_split->CreateView(0, nullptr, 300, 100), 0u) << "no class, no pane";
    // The plain class makes no default pane, which is why a split view that fills itself through
    // CreatePanes overrides CreateDefaultPane.
    CSplitView plain;
    EXPECT_EQ(plain.CreateDefaultPane(0, 10, 10), nullptr);
}

TEST_F(SplitView, SplitterBarsAreDrawnInTheGaps)
{
    m_split->CreatePanes(2);
    m_split->Invalidate();
    m_split->UpdateWindow();
    // Two panes of (306 - 6) / 2 = 150 leave rows 150 to 155 for the bar: the highlight is on its
    // second row, the face on its third and the frame colour on its last.
    const int gapTop = PaneRect(0).bottom;
    EXPECT_EQ(ClientPixel(m_split, 150, gapTop + 2), ToRgb(GetSysColor(COLOR_BTNFACE)));
    EXPECT_EQ(ClientPixel(m_split, 150, gapTop + 1), ToRgb(GetSysColor(COLOR_BTNHIGHLIGHT)));
    EXPECT_EQ(ClientPixel(m_split, 150, gapTop + 5), ToRgb(GetSysColor(COLOR_WINDOWFRAME)));
}

TEST_F(SplitView, EveryPaneScrollsFromWhereTheBarWasLastToFirst)
{
    CScrollBar bar;
    ASSERT_TRUE(bar.Create(DWORD(WS_CHILD) | SBS_HORZ, CRect(0, 0, 100, 16), &m_host, 1587));
    bar.SetScrollRange(0, 1000);
    bar.SetScrollPos(100);
    m_split->CreatePanes(4);
    CLoggingPane::Log().clear();
    m_split->SendMessage(WM_HSCROLL, MAKELONG(SB_LINERIGHT, 0), LPARAM(bar.m_hWnd));
    // Each pane adds 10 to the bar. If the bar were not put back to 100 before the next pane is
    // asked, they would hear 100, 110, 120 and 130, and the bar would end at 140.
    const std::vector<std::pair<int, int>> heard{{0xE903, 100}, {0xE902, 100}, {0xE901, 100}, {0xE900, 100}};
    EXPECT_EQ(CLoggingPane::Log(), heard);
    EXPECT_EQ(bar.GetScrollPos(), 110) << "where the panes went";
}

TEST_F(SplitView, TheActivePaneIsTheFocusedOneOfItsOwn)
{
    m_split->CreatePanes(2);
    // Focus alone decides: no pane is active before one has the focus, and none is remembered once
    // the focus goes to the host.
    EXPECT_EQ(m_split->GetActivePane(), nullptr);
    m_split->GetPane(1)->SetFocus();
    EXPECT_EQ(m_split->GetActivePane(), m_split->GetPane(1));
    m_host.SetFocus();
    EXPECT_EQ(m_split->GetActivePane(), nullptr);
}

}  // namespace
}  // namespace kiv::test
