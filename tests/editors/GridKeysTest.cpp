// The grid's keys: where each moves the focus (over hidden rows and columns, wrapping with Tab),
// what Shift extends, what Delete and typed characters do, and what the owner is told.
#include "GridFixture.h"

#include "CCmdUI.h"
#include "KeyState.h"

namespace kiv::test {
namespace {

// Row 0 and column 0 are fixed, so the data cells run from (1, 1) to (39, 5). A page is 14 rows
// because the fixed row takes 20 of the 300 pixels.
class GridKeys : public GridTest {
protected:
    // 40 rows of 20 pixels in a 300-pixel client (14 data rows a page), six columns; row 4 and
    // column 3 hidden.
    CGridCtrl& MakeKeyGrid(bool callback = false)
    {
        CGridCtrl& g = MakeGrid(40, 6, 1, 1, callback);
        // A size of 0 hides a row or column. This has to follow MakeGrid, which gives every row
        // and column its full size.
        g.SetRowHeight(4, 0);
        g.SetColumnWidth(3, 0);
        // Hiding made the content smaller, so the scroll ranges are worked out again.
        g.ResetScrollBars();
        return g;
    }
};

// Each case sets the focus, sends one key and compares the new focus, in both storage modes. Page
// Down goes from row 2 to row 17, 15 rows on: the 14 rows shown at first are 1 to 15 without the
// hidden row 4, and the focus moves by the row numbers scrolled past.
TEST_F(GridKeys, EachKeyMovesTheFocusWhereItShould)
{
    const Qt::KeyboardModifiers none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
    struct Case {
        const char* name;
        SCellId from;
        int key;
        Qt::KeyboardModifiers mods;
        SCellId to;
    } cases[] = {
        {"down over a hidden row", {3, 2}, Qt::Key_Down, none, {5, 2}},
        {"up over a hidden row", {5, 2}, Qt::Key_Up, none, {3, 2}},
        {"right over a hidden column", {2, 2}, Qt::Key_Right, none, {2, 4}},
        {"left over a hidden column", {2, 4}, Qt::Key_Left, none, {2, 2}},
        {"left at the first data column", {2, 1}, Qt::Key_Left, none, {2, 1}},
        {"up at the first data row", {1, 1}, Qt::Key_Up, none, {1, 1}},
        {"down at the last row", {39, 1}, Qt::Key_Down, none, {39, 1}},
        {"tab", {2, 2}, Qt::Key_Tab, none, {2, 4}},
        {"tab wraps to the next row", {2, 5}, Qt::Key_Tab, none, {3, 1}},
        {"tab wraps over a hidden row", {3, 5}, Qt::Key_Tab, none, {5, 1}},
        {"shift+tab wraps to the previous row", {3, 1}, Qt::Key_Backtab, shift, {2, 5}},
        {"tab stops at the last cell", {39, 5}, Qt::Key_Tab, none, {39, 5}},
        {"shift+tab stops at the first cell", {1, 1}, Qt::Key_Backtab, shift, {1, 1}},
        {"home", {7, 4}, Qt::Key_Home, none, {7, 1}},
        {"ctrl+home", {7, 4}, Qt::Key_Home, ctrl, {1, 1}},
        {"end", {7, 2}, Qt::Key_End, none, {7, 5}},
        {"ctrl+end", {7, 2}, Qt::Key_End, ctrl, {39, 5}},
        {"page down moves by the rows scrolled", {2, 2}, Qt::Key_PageDown, none, {17, 2}},
        {"f2 does nothing", {2, 2}, Qt::Key_F2, none, {2, 2}},
    };
    for (bool callback : {false, true}) {
        CGridCtrl& g = MakeKeyGrid(callback);
        for (const Case& c : cases) {
            // Every case starts from the same scroll position, since the last one may have
            // scrolled and the Page Down result depends on it.
            g.SendMessage(WM_VSCROLL, SB_TOP);
            g.SetFocusCell(c.from);
            Key(c.key, c.mods, c.key == Qt::Key_Tab || c.key == Qt::Key_Backtab ? "\t" : "");
            EXPECT_EQ(g.GetFocusCell(), c.to) << c.name << (callback ? " (callback)" : "");
            // A focus that stays put need not be in view: the cases starting at row 39 begin with
            // the grid scrolled to the top.
            if (c.to != c.from) {
                EXPECT_TRUE(g.IsCellVisible(c.to.row, c.to.col)) << c.name << ": scrolled into view";
            }
        }
        g.DestroyWindow();
    }
}

// Page keys move the focus by as much as the view scrolls. When the view can't scroll any further
// they jump to the last or first data row instead, from 30 to 39 and from 9 to 1.
TEST_F(GridKeys, PageKeysAtTheEndsGoToTheLastAndFirstRows)
{
    CGridCtrl& g = MakeKeyGrid();
    g.SetFocusCell(30, 2);
    // Sent after the focus is set, so that the view is at the bottom when Page Down arrives.
    g.SendMessage(WM_VSCROLL, SB_BOTTOM);
    Key(Qt::Key_PageDown);
    EXPECT_EQ(g.GetFocusCell(), SCellId(39, 2)) << "no scroll left: the last row";
    g.SendMessage(WM_VSCROLL, SB_TOP);
    g.SetFocusCell(9, 2);
    Key(Qt::Key_PageUp);
    EXPECT_EQ(g.GetFocusCell(), SCellId(1, 2)) << "no scroll left: the first data row";
    g.SendMessage(WM_VSCROLL, SB_BOTTOM);
    // Read before the key, as the expected row comes from the change in the top row: if that went
    // from 26 to 12, the focus would go from 35 to 21.
    const int top = g.GetTopLeftScrollCell().row;
    g.SetFocusCell(35, 2);
    Key(Qt::Key_PageUp);
    EXPECT_EQ(g.GetFocusCell().row, 35 - (top - g.GetTopLeftScrollCell().row));
}

// First only column 1 is shown, so End has nowhere to go. Then column 5 is the only one shown
// while the focus is still in column 1, now hidden, and Home must find column 5.
TEST_F(GridKeys, EndAndHomeNeverLandOnAHiddenColumn)
{
    CGridCtrl& g = MakeKeyGrid();
    for (int c = 2; c < 6; ++c)
        g.SetColumnWidth(c, 0);  // only the first data column shows
    g.SetFocusCell(3, 1);
    Key(Qt::Key_End);
    EXPECT_EQ(g.GetFocusCell(), SCellId(3, 1));
    g.SetColumnWidth(5, 60);
    g.SetColumnWidth(1, 0);
    Key(Qt::Key_Home);
    EXPECT_EQ(g.GetFocusCell(), SCellId(3, 5)) << "the first shown data column";
}

// The click puts the anchor at (2, 2). Two Shift+Downs reach row 5, since row 4 is hidden, and the
// bounds still span it. A plain Down then makes (6, 4) the new anchor, from which Shift+Up selects
// upwards.
TEST_F(GridKeys, ShiftExtendsFromTheAnchorAndAPlainKeyMovesIt)
{
    CGridCtrl& g = MakeKeyGrid();
    ClickAt(CellPoint(2, 2));
    Key(Qt::Key_Down, Qt::ShiftModifier);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(g.GetFocusCell(), SCellId(5, 2));
    EXPECT_EQ(g.GetSelectionBounds(), SCellRange(2, 2, 5, 2));
    Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(g.GetSelectionBounds(), SCellRange(2, 2, 5, 4));
    Key(Qt::Key_Down);
    EXPECT_EQ(g.GetSelectionBounds(), SCellRange(6, 4, 6, 4)) << "the anchor moved with the focus";
    Key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(g.GetSelectionBounds(), SCellRange(5, 4, 6, 4));
    g.SetRowSelectMode(TRUE);
    g.SetFocusCell(8, 2);
    // This plain Down sets the anchor at row 9, so the selection that follows covers rows 9 and 10
    // over all the data columns.
    Key(Qt::Key_Down);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(g.GetSelectionBounds(), SCellRange(9, 1, 10, 5)) << "whole rows";
}

// Down yields one NM_GRID_SELCHANGED, already naming the new row 3. The typed letter yields only
// the begin notice of its edit, and with selection disabled Down yields nothing.
TEST_F(GridKeys, ReleasingANavigationKeyTellsTheOwner)
{
    CGridCtrl& g = MakeKeyGrid();
    g.SetFocusCell(2, 2);
    Key(Qt::Key_Down);
    Key(Qt::Key_A, Qt::NoModifier, "a");  // not a navigation key: the editor opens
    EXPECT_EQ(m_owner->Take(), (std::vector<GridNotice>{{NM_GRID_SELCHANGED, 3, 2, 0}, {NM_GRID_BEGINEDIT, 3, 2, 'a'}}));
    ASSERT_NE(Editor(), nullptr);
    KeyOn(Editor(), {Qt::Key_Escape, Qt::NoModifier, "\x1b"});
    EXPECT_EQ(Editor(), nullptr);
    m_owner->Take();
    g.SetSelectionEnabled(FALSE);
    Key(Qt::Key_Down);
    EXPECT_TRUE(m_owner->Take().empty()) << "nothing to tell without selection";
}

// Delete opens no editor but asks the owner through the same two notices as an edit. Refusing the
// first means the second is not sent; refusing the second keeps the old text.
TEST_F(GridKeys, DeleteEmptiesTheFocusCellUnlessTheOwnerRefuses)
{
    struct Case {
        LRESULT beginAnswer, endAnswer;
        const char* after;
        std::vector<UINT> told;
    } cases[] = {
        {0, 0, "", {NM_GRID_BEGINEDIT, NM_INPLACE_ENDEDIT}},
        {-1, 0, "r2c2", {NM_GRID_BEGINEDIT}},
        {0, -1, "r2c2", {NM_GRID_BEGINEDIT, NM_INPLACE_ENDEDIT}},
    };
    for (const Case& c : cases) {
        CGridCtrl& g = MakeKeyGrid();
        m_owner->answers = {{NM_GRID_BEGINEDIT, c.beginAnswer}, {NM_INPLACE_ENDEDIT, c.endAnswer}};
        g.SetFocusCell(2, 2);
        // Only the press is sent, so the notices compared below come from it alone.
        SendKey(g.GetWidget(), QEvent::KeyPress, {Qt::Key_Delete});
        EXPECT_EQ(g.GetItemText(2, 2), c.after) << c.beginAnswer << c.endAnswer;
        EXPECT_EQ(m_owner->TakeCodes(), c.told);
        g.GetCell(2, 2)->SetState(CELL_READONLY);
        SendKey(g.GetWidget(), QEvent::KeyPress, {Qt::Key_Delete});
        EXPECT_TRUE(m_owner->Take().empty()) << "a read-only cell is not asked for";
        g.DestroyWindow();
    }
}

// Escape and Ctrl+B arrive with control characters as their text, and these must not count as
// typing. Enter does open the editor, with the text kept and nothing selected.
TEST_F(GridKeys, TypingOpensTheEditorButEscapeAndCtrlDoNot)
{
    CGridCtrl& g = MakeKeyGrid();
    g.SetFocusCell(2, 2);
    Key(Qt::Key_Escape, Qt::NoModifier, "\x1b");
    Key(Qt::Key_B, Qt::ControlModifier, "\x02");
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_TRUE(m_owner->Take().empty());
    Key(Qt::Key_Return, Qt::NoModifier, "\r");
    CInPlaceEdit* editor = Editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetWindowText(), "r2c2");
    int start = 0, end = 0;
    editor->GetSel(start, end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(4, 4)) << "Enter puts the caret at the end";
    EXPECT_EQ(m_owner->Take(), (std::vector<GridNotice>{{NM_GRID_BEGINEDIT, 2, 2, VK_RETURN}}));
}

TEST_F(GridKeys, SelectAllByKeyOrCommandTellsTheOwner)
{
    CGridCtrl& g = MakeKeyGrid();
    g.SetFocusCell(2, 2);
    Key(Qt::Key_A, Qt::ControlModifier, "\x01");
    EXPECT_EQ(g.GetSelectionBounds(), SCellRange(1, 1, 38, 5));
    EXPECT_EQ(m_owner->TakeCodes(), (std::vector<UINT>{NM_GRID_SELCHANGING, NM_GRID_SELCHANGED}));
    // Without this the command's result could not be told from the selection the key left behind.
    g.ClearSelection();
    g.SendMessage(WM_COMMAND, 57642);  // 全部选择
    EXPECT_EQ(g.GetSelectionBounds(), SCellRange(1, 1, 38, 5));
    CCmdUI update;
    update.m_nID = 57642;
    // The same object is updated twice, so its enabled flag must follow the grid's selection
    // setting both ways.
    update.DoUpdate(&g, FALSE);
    EXPECT_TRUE(update.m_bEnabled);
    g.SetSelectionEnabled(FALSE);
    update.DoUpdate(&g, FALSE);
    EXPECT_FALSE(update.m_bEnabled);
}

// The grid's answer to WM_GETDLGCODE depends on the Ctrl key, so a hook supplies the key state and
// the keyboard itself plays no part. Tab is claimed only while Ctrl is up and SetWantTab has not
// turned it off.
TEST_F(GridKeys, ADialogLeavesTheArrowsCharactersAndTabToTheGrid)
{
    CGridCtrl& g = MakeKeyGrid();
    kiv::SetKeyStateHook([](int) { return SHORT(0); });
    EXPECT_EQ(g.SendMessage(WM_GETDLGCODE), LRESULT(DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB));
    // The high bit of a key state means the key is down, here for Ctrl alone.
    kiv::SetKeyStateHook([](int vk) { return SHORT(vk == VK_CONTROL ? 0x8000 : 0); });
    EXPECT_EQ(g.SendMessage(WM_GETDLGCODE), LRESULT(DLGC_WANTARROWS | DLGC_WANTCHARS)) << "Ctrl+Tab is the dialog's";
    kiv::SetKeyStateHook(nullptr);
    g.SetWantTab(FALSE);
    EXPECT_EQ(g.SendMessage(WM_GETDLGCODE), LRESULT(DLGC_WANTARROWS | DLGC_WANTCHARS));
}

}  // namespace
}  // namespace kiv::test
