// The grid's mouse: the notices of each gesture and the owner's veto, selections by click, Ctrl
// and drag (scrolling past the edge on the drag timer), header clicks, editing by click, and
// resizing rows and columns by their dividers.
#include "GridFixture.h"

#include "Cursor.h"
#include "UiSeams.h"

#include <QImage>

namespace kiv::test {
namespace {

using GridMouse = GridTest;

// Runs with and without callback cells, since both kinds must send the same notices in the same
// order: changing, changed, then the click.
TEST_F(GridMouse, AClickTellsTheOwnerAndMovesTheFocusEvenInTheFirstDataRow)
{
    for (bool callback : {false, true}) {
        CGridCtrl& g = MakeGrid(10, 4, 1, 1, callback);
        // The focus starts on another cell because a click on the focus cell prepares an edit
        // instead and sends no click notice.
        g.SetFocusCell(3, 3);
        ClickAt(CellPoint(1, 2));
        EXPECT_EQ(g.GetFocusCell(), SCellId(1, 2));
        EXPECT_EQ(g.GetSelectionBounds(), SCellRange(1, 2, 1, 2));
        EXPECT_EQ(m_owner->Take(), (std::vector<GridNotice>{
                                       {NM_GRID_SELCHANGING, 1, 2, 0}, {NM_GRID_SELCHANGED, 1, 2, 0}, {NM_CLICK, 1, 2, 0}}));
        // Ten rows of 20 pixels and four columns of 60 end at y 200 and x 240, so this point
        // misses both and the notice carries -1 for each. The earlier Take emptied the log, so
        // only this click is compared.
        ClickAt(QPoint(300, 280));  // past the cells: only the click, with the cell of the press
        EXPECT_EQ(m_owner->Take(), (std::vector<GridNotice>{{NM_CLICK, -1, -1, 0}}));
        EXPECT_EQ(g.GetFocusCell(), SCellId(1, 2));
        g.DestroyWindow();
    }
}

// The owner's -1 to NM_GRID_SELCHANGING holds for the whole drag, so moving on to row 7 selects
// nothing either. NM_GRID_SELCHANGED still follows, so an owner cannot take it as proof that the
// selection differs.
TEST_F(GridMouse, ARefusedGestureKeepsTheSelection)
{
    CGridCtrl& g = MakeGrid(10, 4, 1, 1);
    g.SelectRange(2, 1, 2, 3);
    m_owner->answers[NM_GRID_SELCHANGING] = -1;
    Drag(CellPoint(5, 2), {CellPoint(7, 2)});
    EXPECT_EQ(g.GetSelectionBounds(), SCellRange(2, 1, 2, 3));
    EXPECT_EQ(m_owner->TakeCodes(), (std::vector<UINT>{NM_GRID_SELCHANGING, NM_GRID_SELCHANGED, NM_CLICK}));
}

TEST_F(GridMouse, APressInsideASelectionOfSeveralRowsKeepsIt)
{
    CGridCtrl& g = MakeGrid(10, 4, 1, 1);
    g.SetRowSelectMode(TRUE);
    // Row mode widens a drag within column 2 to columns 1 to 3; the fixed column 0 stays out of
    // the selection.
    Drag(CellPoint(2, 2), {CellPoint(4, 2), CellPoint(5, 2)});
    EXPECT_EQ(g.GetSelectionBounds(), SCellRange(2, 1, 5, 3));
    EXPECT_EQ(g.GetFocusCell(), SCellId(2, 2)) << "the focus does not follow the drag";
    m_owner->Take();
    // Row 4 lies within the selected rows 2 to 5, so the press moves only the focus. The owner is
    // not asked with NM_GRID_SELCHANGING here, but it still gets NM_GRID_SELCHANGED.
    ClickAt(CellPoint(4, 3));
    EXPECT_EQ(g.GetSelectionBounds(), SCellRange(2, 1, 5, 3));
    EXPECT_EQ(g.GetFocusCell(), SCellId(4, 3));
    EXPECT_EQ(m_owner->Take(), (std::vector<GridNotice>{{NM_GRID_SELCHANGED, 4, 3, 0}, {NM_CLICK, 4, 3, 0}}));
    ClickAt(CellPoint(7, 1));  // outside it: a new one
    EXPECT_EQ(g.GetSelectionBounds(), SCellRange(7, 1, 7, 3));
}

TEST_F(GridMouse, CtrlAddsAndShiftExtends)
{
    CGridCtrl& g = MakeGrid(10, 5, 1, 1);
    ClickAt(CellPoint(2, 2));
    // The bounds are the smallest rectangle round both cells, so (3, 3) lies inside them without
    // being selected. Only IsCellSelected tells the two apart.
    ClickAt(CellPoint(5, 4), Qt::ControlModifier);
    EXPECT_TRUE(g.IsCellSelected(2, 2));
    EXPECT_TRUE(g.IsCellSelected(5, 4));
    EXPECT_FALSE(g.IsCellSelected(3, 3));
    EXPECT_EQ(g.GetSelectionBounds(), SCellRange(2, 2, 5, 4)) << "the bounds hold both";
    // The Ctrl click made (5, 4) the anchor, so Shift spans rows 3 to 5 and columns 1 to 4 and
    // drops the separate cell (2, 2).
    ClickAt(CellPoint(3, 1), Qt::ShiftModifier);
    EXPECT_EQ(g.GetSelectionBounds(), SCellRange(3, 1, 5, 4)) << "from the anchor of the last press";
    EXPECT_FALSE(g.IsCellSelected(2, 2));
}

TEST_F(GridMouse, ADragPastTheEdgeScrollsOnTheTimer)
{
    CGridCtrl& g = MakeGrid(60, 4, 1, 1);
    // Must exist before the press, which starts timer 513; from then on time passes only through
    // Advance.
    kiv::CManualTimers timers;
    Press(CellPoint(3, 2));
    m_buttonHeld = true;
    EXPECT_TRUE(timers.IsSet(&g, 513));
    EXPECT_EQ(timers.GetElapse(&g, 513), 25u);
    CRect client;
    g.GetClientRect(&client);
    // The same point is needed in two forms: the cursor hook answers in screen coordinates, as
    // GetCursorPos does, while Move takes client coordinates.
    CPoint below(150, client.bottom + 30);
    g.ClientToScreen(&below);
    kiv::SetCursorPosHook([below] { return POINT(below); });
    Move(QPoint(150, client.bottom + 30));
    const int top = g.GetTopLeftScrollCell().row;
    const int lastShown = g.GetVisibleRange().maxRow;
    // Four ticks of 25 ms scroll one row each, so the top row grows by 4. The top and last rows
    // were read before the ticks to have something to measure from.
    timers.Advance(25 * 4);
    EXPECT_EQ(g.GetTopLeftScrollCell().row, top + 4);
    EXPECT_GE(g.GetSelectionBounds().maxRow, lastShown + 3) << "the selection follows the rows scrolled in";
    EXPECT_EQ(g.GetSelectionBounds().minRow, 3);
    // The release must stop the timer: another 100 ms would otherwise scroll four more rows.
    m_buttonHeld = false;
    Release(QPoint(150, client.bottom + 30));
    EXPECT_FALSE(timers.IsSet(&g, 513));
    timers.Advance(100);
    EXPECT_EQ(g.GetTopLeftScrollCell().row, top + 4);
}

TEST_F(GridMouse, RowModeWhileDraggingSelectsWholeRowsUntilTheRelease)
{
    CGridCtrl& g = MakeGrid(10, 5, 1, 1);
    g.SetRowModeWhileDragging(TRUE);
    // Set beforehand so that the drag can be seen resetting the sort column to -1.
    g.SetSortColumn(2);
    Press(CellPoint(2, 2));
    m_buttonHeld = true;
    Move(CellPoint(4, 3));
    EXPECT_TRUE(g.GetRowSelectMode());
    EXPECT_EQ(g.GetSortColumn(), -1);
    EXPECT_EQ(g.GetSelectionBounds(), SCellRange(2, 1, 4, 4));
    m_buttonHeld = false;
    Release(CellPoint(4, 3));
    EXPECT_FALSE(g.GetRowSelectMode());
    ClickAt(CellPoint(6, 3));
    EXPECT_EQ(g.GetSelectionBounds(), SCellRange(6, 3, 6, 3)) << "a click selects a cell again";
}

// With 8 rows and 5 columns the data cells are rows 1 to 7 and columns 1 to 4. Column and corner
// clicks stop at row 6, while a row header takes all four data columns. The cases share one grid,
// so each gesture must also replace the selection of the one before.
TEST_F(GridMouse, HeaderClicksSelectColumnsRowsOrAll)
{
    CGridCtrl& g = MakeGrid(8, 5, 1, 1);
    struct Case {
        SCellId press;
        SCellId dragTo;
        SCellRange selected;
    } cases[] = {
        {{0, 2}, {0, 2}, {1, 2, 6, 2}},  // a column (never the last row)
        {{0, 2}, {0, 3}, {1, 2, 6, 3}},
        {{3, 0}, {5, 0}, {3, 1, 5, 4}},  // rows
        {{0, 0}, {0, 0}, {1, 1, 6, 4}},  // all
    };
    for (const Case& c : cases) {
        Drag(CellPoint(c.press.row, c.press.col), {CellPoint(c.dragTo.row, c.dragTo.col)});
        EXPECT_EQ(g.GetSelectionBounds(), c.selected) << c.press.row << "," << c.press.col;
    }
    g.SetHeaderRowSelects(FALSE);
    // The last case left cells selected; without clearing them, the bounds would be valid whether
    // or not the header click selected anything.
    g.ClearSelection();
    ClickAt(CellPoint(0, 2));
    EXPECT_FALSE(g.IsValid(g.GetSelectionBounds()));
}

TEST_F(GridMouse, AClickOnTheFocusCellsTextOpensTheEditorOnRelease)
{
    CGridCtrl& g = MakeGrid(8, 4, 1, 1);
    ClickAt(CellPoint(2, 2));
    m_owner->Take();
    // The first click only gave the cell the focus. This second press enters GMM_PREPARE_EDIT, and
    // the editor must wait for the release, since the press may still turn into a drag.
    Press(CellPoint(2, 2));
    EXPECT_EQ(g.GetMouseMode(), GMM_PREPARE_EDIT);
    EXPECT_EQ(Editor(), nullptr);
    Release(CellPoint(2, 2));
    CInPlaceEdit* editor = Editor();
    ASSERT_NE(editor, nullptr);
    int start = 0, end = 0;
    editor->GetSel(start, end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(4, 4)) << "the caret at the end";
    EXPECT_EQ(m_owner->Take(), (std::vector<GridNotice>{{NM_GRID_BEGINEDIT, 2, 2, VK_LBUTTON}})) << "no click notice";
    // Escape closes the editor without a notice of its own, so the list compared below holds just
    // the next click. With editing by click off, that click on the focus cell selects as usual.
    KeyOn(editor, {Qt::Key_Escape, Qt::NoModifier, "\x1b"});
    g.SetEditOnClick(FALSE);
    ClickAt(CellPoint(2, 2));
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(m_owner->TakeCodes(), (std::vector<UINT>{NM_GRID_SELCHANGING, NM_GRID_SELCHANGED, NM_CLICK}));
}

TEST_F(GridMouse, DoubleAndRightClicks)
{
    CGridCtrl& g = MakeGrid(8, 4, 1, 1);
    g.SelectRange(5, 1, 6, 3);
    // Sent without a press before it, so the double click alone must open the editor. The owner
    // hears of the edit before it hears of the double click.
    SendMouse(&g, QEvent::MouseButtonDblClick, Qt::LeftButton, CellPoint(3, 2));
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(m_owner->Take(), (std::vector<GridNotice>{{NM_GRID_BEGINEDIT, 3, 2, VK_LBUTTON}, {NM_DBLCLK, 3, 2, 0}}));
    KeyOn(Editor(), {Qt::Key_Escape, Qt::NoModifier, "\x1b"});
    Click(&g, CellPoint(4, 3), Qt::RightButton);
    EXPECT_EQ(g.GetFocusCell(), SCellId(4, 3));
    EXPECT_EQ(g.GetSelectionBounds(), SCellRange(5, 1, 6, 3)) << "the right button leaves the selection";
    EXPECT_EQ(m_owner->Take(), (std::vector<GridNotice>{{NM_RCLICK, 4, 3, 0}}));
    Click(&g, QPoint(390, 290), Qt::RightButton);
    EXPECT_EQ(m_owner->Take(), (std::vector<GridNotice>{{NM_RCLICK, -1, -1, 0}}));
}

// Adds to the grid fixture what resizing needs: a picture to compare before and after, and the
// point at which to grab a column.
class GridResize : public GridTest {
protected:
    QImage Picture()
    {
        Grid().UpdateWindow();
        // A deep copy, so that later painting cannot alter a picture kept for comparison.
        return Grid().GetClientImage()->copy();
    }
    // The divider at the right end of a column, in the header row.
    QPoint ColumnDivider(int col)
    {
        CRect r;
        Grid().GetCellRect(0, col, &r);
        // The right of a cell's rectangle is its last pixel, not the one after: column 2 spans x
        // 120 to 179 and is grabbed at 179.
        return QPoint(r.right, r.top + 10);
    }
};

TEST_F(GridResize, TheBandLeavesThePictureAsItWas)
{
    CGridCtrl& g = MakeGrid(8, 4, 1, 1);
    const QImage before = Picture();
    const QPoint divider = ColumnDivider(2);
    Press(divider);
    EXPECT_EQ(g.GetMouseMode(), GMM_SIZE_COLUMN);
    EXPECT_NE(Picture(), before) << "the band shows";
    m_buttonHeld = true;
    // Moves the band away and back, so it must be erased at each place it was drawn for the final
    // picture to match the first.
    Move(divider + QPoint(25, 0));
    Move(divider);
    m_buttonHeld = false;
    Release(divider);
    EXPECT_EQ(Picture(), before) << "bit for bit";
    EXPECT_EQ(g.GetColumnWidth(2), kColWidth) << "released where it was pressed";
    EXPECT_FALSE(GetClipCursor(nullptr));
    EXPECT_TRUE(m_owner->Take().empty()) << "a resize is no click";
}

// The new size runs from the column's left edge to the release point. Column 2 starts at 120 and
// is grabbed at 179, so a drag of 25 ends at 204 and gives 84. A drag past the left edge stops at
// 1, or at 0 when columns can hide.
TEST_F(GridResize, DraggingADividerSizesTheColumnOrRowDownToItsNarrowest)
{
    struct Case {
        bool canHide;
        int dx;
        int width;
    } cases[] = {{false, 25, kColWidth - 1 + 25}, {false, -200, 1}, {true, -200, 0}};  // pressed on its last pixel
    for (const Case& c : cases) {
        CGridCtrl& g = MakeGrid(8, 4, 1, 1);
        g.SetColumnsCanHide(c.canHide);
        const QPoint divider = ColumnDivider(2);
        Drag(divider, {divider + QPoint(c.dx / 2, 0), divider + QPoint(c.dx, 0)});
        EXPECT_EQ(g.GetColumnWidth(2), c.width) << c.canHide << " " << c.dx;
        g.DestroyWindow();
    }
    CGridCtrl& g = MakeGrid(8, 4, 1, 1);
    g.SetRowsCanHide(FALSE);
    CRect r;
    g.GetCellRect(3, 0, &r);
    const QPoint divider(r.left + 10, r.bottom);
    Drag(divider, {divider + QPoint(0, 15)});
    EXPECT_EQ(g.GetRowHeight(3), kRowHeight - 1 + 15);
    // Row 3 starts at y 60 and is now 34 high, so its last pixel is 93, which is 14 below the old
    // divider at 79. The drag ends above the window, yet the height stops at 1.
    Drag(divider + QPoint(0, 14), {divider + QPoint(0, -100)});
    EXPECT_EQ(g.GetRowHeight(3), 1);
}

TEST_F(GridResize, ADoubleClickOnADividerFitsTheColumnToItsText)
{
    CGridCtrl& g = MakeGrid(8, 4, 1, 1);
    g.GetCell(5, 2)->SetText("a much longer text than the others");
    // Measured before the double click, from the cell whose text is the longest in the column.
    const int wanted = int(g.GetCell(5, 2)->GetCellExtent(nullptr).cx);
    SendMouse(&g, QEvent::MouseButtonDblClick, Qt::LeftButton, ColumnDivider(2));
    EXPECT_EQ(g.GetColumnWidth(2), wanted);
    EXPECT_EQ(Editor(), nullptr);
}

TEST_F(GridResize, TheCursorShowsTheDividersUnderIt)
{
    CGridCtrl& g = MakeGrid(8, 4, 1, 1);
    Move(ColumnDivider(1));
    EXPECT_EQ(GetCursor(), LoadStandardCursor(StdCursor::SizeWE));
    CRect r;
    g.GetCellRect(2, 0, &r);
    Move(QPoint(r.left + 10, r.bottom));
    EXPECT_EQ(GetCursor(), LoadStandardCursor(StdCursor::SizeNS));
    Move(CellPoint(3, 2));
    EXPECT_EQ(GetCursor(), LoadStandardCursor(StdCursor::Arrow));
    // Turning column resizing off must also take the cursor away, so the same divider now shows
    // the arrow.
    g.SetColumnResizeEnabled(FALSE);
    Move(ColumnDivider(1));
    EXPECT_EQ(GetCursor(), LoadStandardCursor(StdCursor::Arrow));
}

}  // namespace
}  // namespace kiv::test
