// The grid's table: counts and sizes, cells in both modes, the selection's rules and bounds, the
// modified flags, and the defaults cells fall back on.
#include "GridFixture.h"

namespace kiv::test {
namespace {

using GridTable = GridTest;

// The grid's table is driven through its public calls, with results read back as counts, state
// bits and bounds. Most tests build a small grid, change one thing and check what must follow from
// it: fixed counts drag the cells' fixed bits along, shrinking the table pulls in the fixed count
// and the focus, and a change in the sorted column ends the order. Cells are looked at in both
// modes, stored in the grid or supplied by the owner, and the last tests cover default values and
// text measuring.
TEST_F(GridTable, CountsAndSizesKeepTheirRules)
{
    CGridCtrl& g = MakeGrid(5, 4, 1, 1);
    // Rows run from 0 to 4, so 5 is the first index past the table; a size asked for outside it is
    // -1.
    EXPECT_EQ(g.GetRowHeight(5), -1);
    EXPECT_EQ(g.GetColumnWidth(-1), -1);
    EXPECT_FALSE(g.SetColumnWidth(4, 10));
    EXPECT_FALSE(g.SetColumnWidth(1, -1));
    EXPECT_EQ(g.GetFixedRowHeight(), 20);
    EXPECT_EQ(g.GetTotalWidth(), 240);

    EXPECT_TRUE(g.SetFixedRowCount(7));  // more fixed rows than rows: the table grows first
    EXPECT_EQ(g.GetRowCount(), 7);
    EXPECT_TRUE(g.GetItemState(6, 2) & CELL_FIXEDROW);
    g.SetFixedRowCount(1);
    // Both bits must go: CELL_FIXED is shared by fixed rows and fixed columns, so it may stay only
    // while one of the two still holds for the cell.
    EXPECT_EQ(g.GetItemState(6, 2) & (CELL_FIXED | CELL_FIXEDROW), 0u) << "a row no longer fixed";
    EXPECT_TRUE(g.GetItemState(6, 0) & CELL_FIXEDCOL);
    g.SetFixedColumnCount(2);
    EXPECT_EQ(g.GetItemState(3, 1) & (CELL_FIXED | CELL_FIXEDCOL), UINT(CELL_FIXED | CELL_FIXEDCOL));
    EXPECT_EQ(g.GetItemState(0, 1) & (CELL_FIXEDROW | CELL_FIXEDCOL), UINT(CELL_FIXEDROW | CELL_FIXEDCOL)) << "a corner now";
    g.SetFixedColumnCount(1);
    EXPECT_EQ(g.GetItemState(3, 1) & CELL_FIXED, 0u);
    // Cell (0, 1) loses CELL_FIXEDCOL only. Clearing CELL_FIXED with it, as for cell (3, 1), would
    // be wrong here because row 0 is still fixed.
    EXPECT_EQ(g.GetItemState(0, 1) & (CELL_FIXED | CELL_FIXEDROW | CELL_FIXEDCOL), UINT(CELL_FIXED | CELL_FIXEDROW))
        << "still a header cell";
    g.SetFixedRowCount(4);
    g.SetRowCount(2);  // fewer rows than fixed ones: the fixed count follows
    EXPECT_EQ(g.GetFixedRowCount(), 2);
    g.SetFocusCell(1, 1);
    // One column leaves only index 0, so the focus at column 1 has nowhere to stay.
    g.SetColumnCount(1);
    EXPECT_EQ(g.GetFocusCell(), SCellId()) << "a focus cell past the table goes";
    EXPECT_EQ(g.GetFixedColumnCount(), 1);

    g.SetRowCount(6);
    // Row 0 is one of the two fixed rows, so deleting it lowers the fixed count to 1 as well.
    EXPECT_TRUE(g.DeleteRow(0));
    EXPECT_EQ(g.GetFixedRowCount(), 1);
    // Five rows are left after the deletion, 0 to 4, so index 5 is refused.
    EXPECT_FALSE(g.DeleteRow(5));
    g.DeleteNonFixedRows();
    EXPECT_EQ(g.GetRowCount(), 1);
    g.DeleteAllCells();
    EXPECT_EQ(g.GetRowCount() + g.GetColumnCount() + g.GetFixedRowCount() + g.GetFixedColumnCount(), 0);
}

TEST_F(GridTable, CallbackCellsComeFromTheOwnerOneSharedCellAtATime)
{
    CGridCtrl& g = MakeGrid(6, 3, 1, 1, true);
    EXPECT_FALSE(g.GetSortOnHeaderClick());
    EXPECT_EQ(g.GetAutoSizeStyle(), 1);
    CGridCellBase* first = g.GetCell(2, 1);
    EXPECT_STREQ(first->GetText(), "r2c1");
    CGridCellBase* second = g.GetCell(3, 2);
    EXPECT_EQ(first, second) << "one shared cell";
    // The pointer taken for (2, 1) now shows (3, 2): each GetCell refills the shared cell, so a
    // caller has to use or copy what it needs before asking for another.
    EXPECT_STREQ(first->GetText(), "r3c2");
    EXPECT_EQ(g.GetItemState(0, 1), UINT(CELL_FIXED | CELL_FIXEDROW));
    EXPECT_EQ(g.GetItemState(0, 0), UINT(CELL_FIXED | CELL_FIXEDROW | CELL_FIXEDCOL));
    g.SetFocusCell(2, 1);
    g.SelectRange(2, 1, 3, 2);
    // In this mode the focus and selection bits are added to the state of a cell the grid does not
    // store.
    EXPECT_EQ(g.GetItemState(2, 1), UINT(CELL_FOCUSED | CELL_SELECTED));
    EXPECT_EQ(g.GetCell(9, 0), nullptr);

    g.SetCallbackFunc(nullptr, 0);  // without a function the owner is asked by notice
    EXPECT_EQ(g.GetItemText(4, 2), "r4c2");
    SGridItem item;
    item.row = 4;
    item.col = 1;
    item.mask = GIM_TEXT | GIM_STATE;
    ASSERT_TRUE(g.GetItem(&item));
    EXPECT_EQ(item.text, "r4c1");
    item.row = 6;
    EXPECT_FALSE(g.GetItem(&item));
}

TEST_F(GridTable, TheSelectionNeverReachesTheLastRow)
{
    for (bool callback : {false, true}) {
        CGridCtrl& g = MakeGrid(6, 4, 1, 1, callback);
        // The range asks for rows 1 to 5 of a six-row grid; row 5, the last, is left out, so the
        // bounds end at row 4.
        g.SelectRange(1, 1, 5, 3);
        EXPECT_TRUE(g.IsCellSelected(4, 3));
        EXPECT_FALSE(g.IsCellSelected(5, 1)) << callback;
        EXPECT_EQ(g.GetSelectionBounds(), SCellRange(1, 1, 4, 3));
        g.SetFocusCell(5, 2);
        EXPECT_FALSE(g.GetItemState(5, 2) & CELL_FOCUSED) << "nor does the focus show there";
        g.SelectAllCells();
        EXPECT_EQ(g.GetSelectionBounds(), SCellRange(1, 1, 4, 3));
        g.ClearSelection();
        const SCellRange none = g.GetSelectionBounds();
        // With nothing selected the bounds come back inside out: the minimum is at the counts (6
        // rows, 4 columns) and the maximum at -1. IsValid turns such a range down, which is how a
        // caller can tell.
        EXPECT_EQ(none, SCellRange(6, 4, -1, -1));
        EXPECT_FALSE(g.IsValid(none));
        // The loop makes another grid for the second mode, so this window is taken down first.
        g.DestroyWindow();
    }
}

TEST_F(GridTable, BoundsHoldEveryCellOfASelectionThatIsNoBlock)
{
    CGridCtrl& g = MakeGrid(30, 20, 1, 1);
    g.SelectRange(10, 2, 10, 2);
    // Columns 17 and 1 differ by sixteen, so a selection kept in sixteen-bit pieces without regard
    // to the piece would mix them up; that is why column 1 is checked too.
    g.SetItemState(3, 17, CELL_SELECTED, FALSE);  // a column past sixteen keeps its own place
    EXPECT_TRUE(g.IsCellSelected(3, 17));
    EXPECT_FALSE(g.IsCellSelected(3, 1));
    // The bounds are the smallest block around both cells: rows 3 to 10 from (3, 17) and (10, 2),
    // columns 2 to 17. Most cells inside it are not selected.
    EXPECT_EQ(g.GetSelectionBounds(), SCellRange(3, 2, 10, 17));
    g.SetItemState(3, 17, 0, TRUE);
    EXPECT_FALSE(g.IsCellSelected(3, 17));
    g.SetSelectionEnabled(FALSE);
    EXPECT_FALSE(g.IsCellSelected(10, 2));
    EXPECT_FALSE(g.SelectRange(1, 1, 2, 2));
}

TEST_F(GridTable, AChangeInTheSortedColumnOrAnywhereEndsTheOrder)
{
    CGridCtrl& g = MakeGrid(5, 3, 1, 0);
    // With column 2 sorted, a change in column 1 keeps the order, one in column 2 ends it, and -1,
    // -1, meaning the whole grid, ends it too.
    struct Case {
        int row, col;
        int sortColumnAfter;
    } cases[] = {{2, 1, 2}, {2, 2, -1}, {-1, -1, -1}};
    for (const Case& c : cases) {
        // Set again for each case, since a case before may have ended the order.
        g.SetSortColumn(2);
        g.SetModified(TRUE, c.row, c.col);
        EXPECT_EQ(g.GetSortColumn(), c.sortColumnAfter) << c.row << "," << c.col;
    }
    g.SetModified(TRUE, 2, 1);
    EXPECT_TRUE(g.GetModified(2, 1));
    EXPECT_TRUE(g.GetModified());
    g.SetModified(FALSE);
    EXPECT_FALSE(g.GetModified(2, 1)) << "the grid no longer modified: no cell is";
}

TEST_F(GridTable, CellsTakeWhatTheyLeaveFromTheDefaultOfTheirKind)
{
    CGridCtrl& g = MakeGrid(4, 3, 1, 1);
    CGridDefaultCell* data = g.GetDefaultCell(FALSE, FALSE);
    CGridDefaultCell* corner = g.GetDefaultCell(TRUE, TRUE);
    EXPECT_EQ(data->GetBackColour(), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(corner->GetBackColour(), GetSysColor(COLOR_BTNFACE));
    EXPECT_TRUE(data->GetState() & CELL_READONLY);
    EXPECT_EQ(data->GetFormat(), UINT(DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS));
    EXPECT_EQ(g.GetCell(0, 0)->GetDefaultCell(), corner);
    EXPECT_EQ(g.GetCell(2, 2)->GetDefaultCell(), data);
    CGridCellBase* cell = g.GetCell(2, 2);
    EXPECT_EQ(cell->GetFormat(), data->GetFormat());
    EXPECT_EQ(cell->GetMargin(), data->GetMargin());
    cell->SetFormat(DT_RIGHT);
    cell->SetMargin(9);
    EXPECT_EQ(cell->GetFormat(), UINT(DT_RIGHT));

    CGridCell copy;
    // A cell outside any grid has no default to fall back on, so the copy must carry the margin
    // itself, while its font still counts as the default one.
    copy.CopyFrom(*g.GetCell(1, 1));  // defaults come as values
    EXPECT_EQ(copy.GetMargin(), data->GetMargin());
    EXPECT_TRUE(copy.IsDefaultFont());
    EXPECT_STREQ(copy.GetText(), "r1c1");

    // A font of the grid's own: the defaults measure themselves by it; sizes already set stay.
    CFont big;
    LOGFONT lf = *data->GetFont();
    // A negative lfHeight asks for a character height, here 30 pixels, without the internal
    // leading.
    lf.lfHeight = -30;
    big.CreateFontIndirect(&lf);
    const int heightBefore = data->GetHeight();
    g.SetFont(&big);
    EXPECT_GT(data->GetHeight(), heightBefore);
    EXPECT_EQ(g.GetRowHeight(1), kRowHeight);
    EXPECT_EQ(reinterpret_cast<CFont*>(g.SendMessage(WM_GETFONT)), data->GetFontObject());
}

TEST_F(GridTable, TheTextExtentMeasuresTheLongestLine)
{
    CGridCtrl& g = MakeGrid(3, 2, 0, 0);
    CGridCellBase* cell = g.GetCell(1, 1);
    cell->SetFormat(DT_WORDBREAK);
    // No margin at first, so that the two extents differ only by their text.
    cell->SetMargin(0);
    const CSize two = cell->GetTextExtent("ab\nabcdefghij");
    const CSize longer = cell->GetTextExtent("abcdefghij");
    EXPECT_EQ(two.cx, longer.cx);
    EXPECT_GT(two.cy, longer.cy) << "two lines high";
    cell->SetMargin(3);
    // The margin of 3 adds 12 to the width, that is 4 times 3.
    EXPECT_EQ(cell->GetTextExtent("abcdefghij").cx, longer.cx + 12) << "four margins wide";
    EXPECT_EQ(cell->GetTextExtent(nullptr), CSize(g.GetDefaultCell(FALSE, FALSE)->GetWidth(), g.GetDefaultCell(FALSE, FALSE)->GetHeight()));
}

}  // namespace
}  // namespace kiv::test
