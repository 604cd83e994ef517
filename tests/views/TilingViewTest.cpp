// The tiling view that holds one editor tile inside a right-edge form: the tile over its client,
// the split view's other panes keeping their heights when it is resized, and the zoom commands
// and arrow keys handed to the tile.
#include "CEdit.h"
#include "CScrollBar.h"
#include "CTilingView.h"
#include "KivResourceIds.h"
#include "ViewFixture.h"
#include "ViewWindows.h"
#include "WindowTestSupport.h"

namespace kiv::test {

// The windows nest by class: the split view makes the form, the form makes its child view from
// GetChildViewClass, and that view makes its tile from GetTileClass. Overriding these puts a
// CTestKivView innermost, which records the commands and keys it gets.
class CTestTilingView : public CTilingView {
    DECLARE_DYNCREATE(CTestTilingView)
protected:
    const CRuntimeClass* GetTileClass() const override { return RUNTIME_CLASS(CTestKivView); }
};
IMPLEMENT_DYNCREATE(CTestTilingView)

class CTilingForm : public CVScrlForm {
    DECLARE_DYNCREATE(CTilingForm)
protected:
    const CRuntimeClass* GetChildViewClass() const override { return RUNTIME_CLASS(CTestTilingView); }
};
IMPLEMENT_DYNCREATE(CTilingForm)

// A split view of a plain test view above the tiling form.
class CTilingSplit : public CSplitView {
public:
    CWnd* CreateDefaultPane(int index, int width, int height) override
    {
        // Pane 0 is the plain view and any later index a form, so the tiling view sits in the last
        // pane.
        UINT id = CreateView(index, index == 0 ? RUNTIME_CLASS(CTestKivView) : RUNTIME_CLASS(CTilingForm), width, height);
        return id ? GetDlgItem(int(id)) : nullptr;
    }
};

namespace {

class TilingView : public ViewWindowFixture {
protected:
    void SetUp() override
    {
        ViewWindowFixture::SetUp();
        m_split = new CTilingSplit;
        m_doc->AddView(m_split);
        ASSERT_TRUE(m_split->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 306), &m_host, 20));
        m_split->CreatePanes(2);
        // The pointers are fetched from the outside in, each from the one before, and each
        // assertion stops the setup before a null one is used.
        m_form = dynamic_cast<CTilingForm*>(m_split->GetPane(1));
        ASSERT_NE(m_form, nullptr);
        m_tiling = dynamic_cast<CTilingView*>(m_form->GetChildView());
        ASSERT_NE(m_tiling, nullptr);
        m_tile = dynamic_cast<CTestKivView*>(m_tiling->GetTile());
        ASSERT_NE(m_tile, nullptr);
    }
    CRect RectIn(CWnd* wnd, CWnd* parent)
    {
        CRect r;
        wnd->GetWindowRect(&r);
        parent->ScreenToClient(&r);
        return r;
    }
    CTilingSplit* m_split = nullptr;
    CTilingForm* m_form = nullptr;
    CTilingView* m_tiling = nullptr;
    CTestKivView* m_tile = nullptr;
};

TEST_F(TilingView, TheTileFillsTheViewAndTheOtherPanesKeepTheirHeights)
{
    EXPECT_EQ(m_tile->GetDlgCtrlID(), int(CTilingView::kTileId));
    CRect client;
    m_tiling->GetClientRect(&client);
    EXPECT_EQ(RectIn(m_tile, m_tiling), client);
    // With pane 0 at 60 and a gap of 6 the form starts at 66. It is asked for 200, which would end
    // at 266, but as the last pane it is stretched to 306; pane 0 must not change for that.
    m_split->GetPane(0)->MoveWindow(0, 0, 400, 60);
    m_form->MoveWindow(0, 66, 400, 200);
    EXPECT_EQ(RectIn(m_split->GetPane(0), m_split), CRect(0, 0, 400, 60));
    EXPECT_EQ(RectIn(m_form, m_split).bottom, 306) << "the last pane reaches the bottom";
    // The client area is read again because the form's new size has changed it, and the tile has
    // to follow.
    m_tiling->GetClientRect(&client);
    EXPECT_EQ(RectIn(m_tile, m_tiling), client);
    EXPECT_EQ(m_tile->GetScrollBarCtrl(SB_VERT), m_form->GetScrollBar()) << "the form's bar is the tile's";
}

TEST_F(TilingView, ZoomCommandsAndArrowKeysReachTheTile)
{
    // The id alone in the first parameter is how a menu command arrives. The tile records the two
    // in the order they were sent.
    for (UINT id : {UINT(ID_ZOOM_HORZ_IN), UINT(ID_ZOOM_VERT_OUT)})
        m_tiling->SendMessage(WM_COMMAND, id);
    EXPECT_EQ(m_tile->commands, (std::vector<UINT>{ID_ZOOM_HORZ_IN, ID_ZOOM_VERT_OUT}));

    m_tiling->SetFocus();
    PressKey(m_tiling, {Qt::Key_Left});
    EXPECT_EQ(m_tile->keys, std::vector<UINT>{VK_LEFT}) << "the key went on to the tile";
    auto* edit = new CEdit;
    // The edit box is a child of the tiling view, so its keys could be taken on the way as well.
    // The tile's count staying at 1 shows that this arrow was not passed on.
    ASSERT_TRUE(edit->Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 80, 20), m_tiling, 5));
    edit->SetWindowText("abc");
    edit->SetFocus();
    // An empty selection at 3 is a caret after the last letter, so an arrow that the box handles
    // itself leaves it at 2.
    edit->SetSel(3, 3);
    PressKey(edit, {Qt::Key_Left});
    int start = -1, end = -1;
    edit->GetSel(start, end);
    EXPECT_EQ(start, 2) << "an edit box keeps its arrows";
    EXPECT_EQ(m_tile->keys.size(), 1u);
    // The test made the edit box and frees it: first the window, then the object.
    edit->DestroyWindow();
    delete edit;
}

}  // namespace
}  // namespace kiv::test
