// What the grid draws in its client image (lines, backgrounds, header edges, selection and focus),
// its scroll bars, and scrolling by line, page, wheel and thumb.
#include "GridFixture.h"

#include <QImage>

namespace kiv::test {
namespace {

// Adds the helpers the painting tests share: cell rectangles, pictures of the client image and the
// state of the scroll bars. Scrolling is checked by comparing the picture it leaves with that of a
// full repaint.
class GridPaint : public GridTest {
protected:
    // Right and bottom are the cell's last pixels, so they can be probed directly. A cell that is
    // not shown fails the test here.
    CRect Rect(int row, int col)
    {
        CRect r;
        EXPECT_TRUE(Grid().GetCellRect(row, col, &r));
        return r;
    }
    // Paints what is pending first, then takes a deep copy that later painting leaves alone.
    QImage Picture()
    {
        Grid().UpdateWindow();
        return Grid().GetClientImage()->copy();
    }
    // The picture a full repaint gives, to compare what scrolling left with it.
    QImage Repainted()
    {
        Grid().Invalidate();
        return Picture();
    }
    // The grid's window style carries WS_VSCROLL and WS_HSCROLL just while the bars show, so the
    // style bits are enough to tell.
    bool HasBar(DWORD bar) { return (Grid().GetStyle() & bar) != 0; }
};

TEST_F(GridPaint, GridLinesLieOnEachCellsLastPixels)
{
    CGridCtrl& g = MakeGrid(6, 4, 1, 1);
    const QRgb line = ToRgb(g.GetGridLineColour()), window = ToRgb(GetSysColor(COLOR_WINDOW));
    // Cell (2, 2) spans x 120 to 179 and y 40 to 59; its lines belong at x 179 and y 59, and the
    // pixels just inside keep the window colour.
    const CRect cell = Rect(2, 2);
    EXPECT_EQ(Pixel(cell.right, cell.top + 3), line) << "the column's right edge less one";
    EXPECT_EQ(Pixel(cell.right - 1, cell.top + 3), window);
    EXPECT_EQ(Pixel(cell.left + 40, cell.bottom), line) << "the row's bottom edge less one";
    EXPECT_EQ(Pixel(cell.left + 40, cell.bottom - 1), window);
    g.SetGridLines(1);
    EXPECT_EQ(Pixel(cell.right, cell.top + 3), window) << "horizontal lines only";
    EXPECT_EQ(Pixel(cell.left + 40, cell.bottom), line);
    g.SetGridLines(0);
    EXPECT_EQ(Pixel(cell.left + 40, cell.bottom), window);
}

TEST_F(GridPaint, TheBackColourFillsWhatLiesPastTheCells)
{
    CGridCtrl& g = MakeGrid(6, 4, 1, 1);
    const QRgb back = ToRgb(GetSysColor(COLOR_BTNSHADOW));
    // Four columns of 60 end at x 239 and six rows of 20 at y 119, so the probes at x 244 and y
    // 124 lie outside the cells.
    EXPECT_EQ(Pixel(Rect(3, 3).right + 5, 40), back) << "right of the last column";
    EXPECT_EQ(Pixel(30, Rect(5, 0).bottom + 5), back) << "below the last row";
    g.SetGridBackColour(RGB(10, 200, 30));
    EXPECT_EQ(Pixel(Rect(3, 3).right + 5, 40), ToRgb(RGB(10, 200, 30)));
}

TEST_F(GridPaint, HeaderCellsAreRaisedAndMayJoinTheirNeighbour)
{
    CGridCtrl& g = MakeGrid(6, 4, 1, 1);
    const QRgb light = ToRgb(GetSysColor(COLOR_BTNHIGHLIGHT)), dark = ToRgb(GetSysColor(COLOR_3DDKSHADOW));
    const QRgb face = ToRgb(GetSysColor(COLOR_BTNFACE));
    CRect h = Rect(0, 2);
    EXPECT_EQ(Pixel(h.left, h.top + 10), light);
    EXPECT_EQ(Pixel(h.left + 50, h.top), light);
    EXPECT_EQ(Pixel(h.right, h.top + 10), dark);
    EXPECT_EQ(Pixel(h.left + 50, h.bottom), dark);
    // Each header draws its own edges, so joining two takes a flag on both: no right edge on the
    // left one and no left edge on the right one. Or-ing the flag in keeps the state bits already
    // set.
    g.GetCell(0, 2)->SetState(g.GetItemState(0, 2) | CELL_NORIGHTEDGE);
    g.GetCell(0, 3)->SetState(g.GetItemState(0, 3) | CELL_NOLEFTEDGE);
    // The state was set on the cells themselves, past the grid, so the grid is told to repaint.
    g.Invalidate();
    EXPECT_EQ(Pixel(h.right, h.top + 10), face) << "merged with the next header";
    EXPECT_EQ(Pixel(Rect(0, 3).left, h.top + 10), face);
    g.SetFocusCell(3, 2);  // the focus cell's headers are sunken
    EXPECT_EQ(Pixel(h.left, h.top + 10), dark);
    EXPECT_EQ(Pixel(h.left + 50, h.top), dark);
}

TEST_F(GridPaint, OneSelectedRowIsPlainUntilADragMarksIt)
{
    CGridCtrl& g = MakeGrid(8, 4, 1, 1);
    // Gives the drags below room to move down without leaving row 3, which would select a second
    // row and highlight it for that reason.
    g.SetRowHeight(3, 60);
    const QRgb highlight = ToRgb(GetSysColor(COLOR_HIGHLIGHT)), window = ToRgb(GetSysColor(COLOR_WINDOW));
    g.SelectRange(3, 1, 3, 3);
    CRect cell = Rect(3, 2);
    EXPECT_EQ(Pixel(cell.left + 50, cell.top + 3), window);
    g.SelectRange(3, 1, 4, 3);
    EXPECT_EQ(Pixel(cell.left + 50, cell.top + 3), highlight) << "two rows are highlighted";
    g.ClearSelection();
    EXPECT_EQ(Pixel(cell.left + 50, cell.top + 3), window);

    // Just over half a default cell's height, the distance down that counts as a real drag; a
    // height of 20 would give 11.
    const int far = g.GetDefaultCell(FALSE, FALSE)->GetHeight() / 2 + 1;
    const CRect next = Rect(3, 3);
    Drag(QPoint(cell.left + 10, cell.top + 5), {QPoint(next.left + 10, cell.top + 5 + far)});
    EXPECT_EQ(g.GetSelectionBounds(), SCellRange(3, 2, 3, 3));
    EXPECT_EQ(Pixel(next.left + 50, next.top + 3), highlight) << "the drag went far enough";
    g.ClearSelection();  // a press on the focus cell would edit it
    // Goes as far sideways as the drag before, 60 pixels, but only one pixel down, so it is the
    // vertical distance that decides.
    Drag(QPoint(cell.left + 10, cell.top + 5), {QPoint(next.left + 10, cell.top + 6)});
    EXPECT_EQ(Pixel(next.left + 50, next.top + 3), window) << "not far enough";
}

TEST_F(GridPaint, TheFocusCellIsFramed)
{
    CGridCtrl& g = MakeGrid(8, 4, 1, 1);
    g.SetFocusCell(2, 2);
    const CRect cell = Rect(2, 2);
    const QRgb text = ToRgb(GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(Pixel(cell.left, cell.top + 12), text);
    EXPECT_EQ(Pixel(cell.left + 45, cell.top), text);
    g.SetFrameFocusCell(FALSE);
    // The frame is part of the cell's picture, so the cell is drawn again before its edge is
    // probed.
    g.RedrawCell(2, 2);
    EXPECT_EQ(Pixel(cell.left, cell.top + 12), ToRgb(GetSysColor(COLOR_WINDOW)));
}

// Each bar takes room from the other direction, so one can bring on the other. Fifteen rows fill
// the 300 pixels exactly and need no bar; one pixel more does. Columns of 390 pixels fit in 400,
// but not beside a vertical bar. Seven columns need 420, and their horizontal bar then hides part
// of the rows.
TEST_F(GridPaint, ScrollBarsFollowTheirRules)
{
    // The client is 400 x 300; the fixed row is 20 high, so the data area is 280 high.
    struct Case {
        const char* name;
        int rows;  // 20 pixels each, the fixed one included
        int cols;  // 60 pixels each
        int lastColumnExtra;
        bool vertical, horizontal;
    } cases[] = {
        {"everything fits", 15, 6, 0, false, false},
        {"one pixel taller", 15, 6, 0, true, false},  // made taller below
        {"taller, and the narrower area no longer holds the columns", 15, 6, 30, true, true},
        {"wider: the horizontal bar takes the height the rows needed", 15, 7, 0, true, true},
    };
    for (const Case& c : cases) {
        CGridCtrl& g = MakeGrid(c.rows, c.cols, 1, 0);
        // Only the six-column cases get the taller row. In the last case the vertical bar must
        // come from the horizontal one alone.
        if (c.vertical && c.cols == 6)
            g.SetRowHeight(14, 21);
        g.SetColumnWidth(c.cols - 1, kColWidth + c.lastColumnExtra);
        EXPECT_EQ(HasBar(WS_VSCROLL), c.vertical) << c.name;
        EXPECT_EQ(HasBar(WS_HSCROLL), c.horizontal) << c.name;
        if (std::string(c.name) == "one pixel taller") {
            SCROLLINFO info;
            // The data rows are 13 of 20 pixels and one of 21, 281 in all, so the range ends at
            // 280. The page is the client height less the fixed row.
            g.GetScrollInfo(SB_VERT, &info, SIF_RANGE | SIF_PAGE);
            EXPECT_EQ(info.nMax, 280) << "the data height less one";
            EXPECT_EQ(info.nPage, 280u);
        }
        g.DestroyWindow();
    }
    CGridCtrl& g = MakeGrid(100, 3, 1, 1);
    // With no width left for data cells there is nothing to scroll, so even 100 rows bring no bar.
    g.SetColumnWidth(0, 400);  // the fixed column fills the width
    EXPECT_FALSE(HasBar(WS_VSCROLL) || HasBar(WS_HSCROLL));
}

TEST_F(GridPaint, ScrollingShowsWhatAFullRepaintShows)
{
    for (bool callback : {false, true}) {
        CGridCtrl& g = MakeGrid(100, 9, 1, 1, callback);
        // A hidden row and a taller one make the scroll steps uneven, while the selection and the
        // focus cell put highlights and a frame into the pixels that move.
        g.SetRowHeight(7, 0);
        g.SetRowHeight(9, 35);
        g.Refresh();
        g.SelectRange(5, 2, 12, 4);
        g.SetFocusCell(6, 3);
        struct Step {
            int bar;
            UINT code;
        } steps[] = {{SB_VERT, SB_LINEDOWN}, {SB_VERT, SB_LINEDOWN}, {SB_VERT, SB_PAGEDOWN}, {SB_HORZ, SB_LINERIGHT},
                     {SB_VERT, SB_LINEUP},   {SB_HORZ, SB_PAGERIGHT}, {SB_VERT, SB_BOTTOM},  {SB_VERT, SB_TOP}};
        for (const Step& s : steps) {
            // Finishes pending painting, so that the scroll starts from an up-to-date picture.
            Picture();
            g.SendMessage(s.bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, s.code);
            // Taken before Repainted, which invalidates the whole grid and would replace what the
            // scroll left.
            const QImage scrolled = Picture();
            const QImage repainted = Repainted();
            EXPECT_EQ(scrolled, repainted) << s.bar << "/" << s.code << (callback ? " callback" : "");
            // On a mismatch, setting KIV_GRID_DUMP saves both pictures, since the failure message
            // cannot show where they differ.
            if (scrolled != repainted && std::getenv("KIV_GRID_DUMP")) {
                scrolled.save(QString("/tmp/scrolled-%1-%2.png").arg(s.bar).arg(s.code));
                repainted.save(QString("/tmp/repainted-%1-%2.png").arg(s.bar).arg(s.code));
            }
        }
        g.DestroyWindow();
    }
}

TEST_F(GridPaint, LinesStepOverHiddenRowsAndTheEndScrollsNoMore)
{
    CGridCtrl& g = MakeGrid(100, 3, 1, 1);
    g.SetRowHeight(2, 0);
    g.SetRowHeight(3, 0);
    g.SendMessage(WM_VSCROLL, SB_LINEDOWN);
    // The point lies 5 pixels below the fixed row and in column 1, so it always names the first
    // data row shown. Two lines down go 1, 4, 5, and two lines up come back the same way.
    EXPECT_EQ(g.HitTestCell(CPoint(70, 25)).row, 4) << "rows 2 and 3 are passed over";
    g.SendMessage(WM_VSCROLL, SB_LINEDOWN);
    EXPECT_EQ(g.HitTestCell(CPoint(70, 25)).row, 5);
    g.SendMessage(WM_VSCROLL, SB_LINEUP);
    g.SendMessage(WM_VSCROLL, SB_LINEUP);
    EXPECT_EQ(g.HitTestCell(CPoint(70, 25)).row, 1);
    g.SendMessage(WM_VSCROLL, SB_BOTTOM);
    // Empties the update region, so anything found in it afterwards comes from the line scroll at
    // the end.
    g.UpdateWindow();
    g.SendMessage(WM_VSCROLL, SB_LINEDOWN);
    EXPECT_FALSE(g.GetUpdateRect(nullptr)) << "nothing to repaint at the end";
    const SCellRange visible = g.GetVisibleRange();
    EXPECT_EQ(visible.maxRow, 99);
}

// A full notch is 120, and turning the wheel up lowers the top row: from 40, three lines lead to
// 37, and -120 leads to 43. Four steps of 30 make one notch. A line count of -1 stands for a page,
// which is 280 / 20 = 14 rows.
TEST_F(GridPaint, TheWheelScrollsByLinesOrPages)
{
    struct Case {
        int lines;
        std::vector<short> deltas;
        int rowsUp;  // from row 40
    } cases[] = {
        {3, {120}, 3},
        {3, {-120}, -3},
        {3, {30, 30, 30, 30}, 3},  // a touchpad's small steps add up
        {3, {20, -20, 20}, 0},     // a change of direction starts again
        {1, {240}, 2},
        {-1, {120}, 14},           // a page: 280 pixels of rows
    };
    for (const Case& c : cases) {
        CGridCtrl& g = MakeGrid(100, 3, 1, 1);
        g.SetWheelScrollLines(c.lines);
        // 39 rows of 20 pixels are 780, so rows 1 to 39 lie above and row 40 comes first below the
        // header. The cell is then asked for with TRUE so that the grid works it out from the new
        // position.
        g.SetScrollPos(SB_VERT, 39 * kRowHeight);
        g.GetTopLeftScrollCell(TRUE);
        ASSERT_EQ(g.GetTopLeftScrollCell().row, 40);
        // The delta travels in the high word of wParam; the cast to WORD keeps the bits of a
        // negative one.
        for (short delta : c.deltas)
            g.SendMessage(WM_MOUSEWHEEL, MAKELONG(0, WORD(delta)), 0);
        EXPECT_EQ(g.GetTopLeftScrollCell().row, 40) << "the scrolls are posted";
        // Delivers the posted scrolls; until then the top row must not have moved.
        QApplication::processEvents();
        EXPECT_EQ(g.GetTopLeftScrollCell().row, 40 - c.rowsUp) << c.lines << " lines, " << c.deltas.size() << " deltas";
        g.DestroyWindow();
    }
}

TEST_F(GridPaint, HitTestsAndTheirEdges)
{
    CGridCtrl& g = MakeGrid(100, 9, 1, 1);
    EXPECT_EQ(g.HitTestCell(CPoint(-1, 30)).col, -1);
    // Only the column is refused: the row is still found, so a caller has to check both parts.
    EXPECT_EQ(g.HitTestCell(CPoint(30, 30), FALSE), SCellId(1, -1)) << "the fixed column without allowing it";
    EXPECT_EQ(g.HitTestCell(CPoint(30, 30)), SCellId(1, 0));
    g.SendMessage(WM_VSCROLL, SB_LINEDOWN);
    g.SendMessage(WM_HSCROLL, SB_LINERIGHT);
    // After one line each way, row 2 and column 2 come first after the fixed ones, which end at y
    // 19 and x 59.
    EXPECT_EQ(g.HitTestCell(CPoint(61, 21)), SCellId(2, 2));
    CPoint origin;
    // Column 5 is in view but row 1 is not, and one part scrolled out is enough to fail. Header
    // row 0 does not scroll down, so its cell over column 2 still has an origin.
    EXPECT_FALSE(g.GetCellOrigin(1, 5, &origin));
    EXPECT_TRUE(g.GetCellOrigin(0, 2, &origin));
    EXPECT_EQ(origin, CPoint(60, 0)) << "the header of the first column shown";
    EXPECT_FALSE(g.GetCellOrigin(1, 1, &origin)) << "scrolled out";
    CGridCtrl& narrow = MakeGrid(5, 3, 1, 1);
    EXPECT_EQ(narrow.HitTestCell(CPoint(190, 10)), SCellId(0, -1)) << "past the last column";
    EXPECT_EQ(narrow.HitTestCell(CPoint(30, 110)), SCellId(-1, 0)) << "below the last row";
}

TEST_F(GridPaint, StretchingTheLastColumnFillsTheWidth)
{
    CGridCtrl& g = MakeGrid(5, 4, 1, 1);
    // A hidden last column must not be the one stretched, or it would reappear. Column 2 takes the
    // rest instead: 400 - 60 - 60 = 280.
    g.SetColumnWidth(3, 0);
    g.StretchLastColumn(TRUE);
    EXPECT_EQ(g.GetColumnWidth(2), 400 - 2 * kColWidth) << "the last column shown";
    EXPECT_EQ(g.GetTotalWidth(), 400);
    CGridCtrl& single = MakeGrid(5, 1, 0, 0);
    single.StretchLastColumn(TRUE);
    EXPECT_EQ(single.GetColumnWidth(0), kColWidth) << "column 0 stays";
}

TEST_F(GridPaint, SystemColoursReachTheCellsThatTookThem)
{
    CGridCtrl& g = MakeGrid(5, 4, 1, 1);
    // Set before the system colours change, to show that a colour given by the program is kept
    // while the others follow.
    g.GetDefaultCell(TRUE, FALSE)->SetBackColour(RGB(1, 2, 3));  // the program's own colour
    const int elements[] = {COLOR_WINDOW, COLOR_BTNFACE, COLOR_BTNSHADOW};
    const COLORREF before[] = {GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNSHADOW)};
    const COLORREF night[] = {RGB(30, 30, 30), RGB(50, 50, 50), RGB(90, 90, 90)};
    SetSysColors(3, elements, night);
    EXPECT_EQ(g.GetDefaultCell(FALSE, FALSE)->GetBackColour(), RGB(30, 30, 30));
    EXPECT_EQ(g.GetDefaultCell(FALSE, TRUE)->GetBackColour(), RGB(50, 50, 50));
    EXPECT_EQ(g.GetDefaultCell(TRUE, FALSE)->GetBackColour(), RGB(1, 2, 3));
    EXPECT_EQ(g.GetGridBackColour(), RGB(90, 90, 90));
    EXPECT_EQ(Pixel(Rect(2, 2).left + 40, Rect(2, 2).top + 3), ToRgb(RGB(30, 30, 30)));
    // Puts back the colours read at the start, which other tests also compare with, and shows that
    // the cells follow a second change as well.
    SetSysColors(3, elements, before);
    EXPECT_EQ(g.GetDefaultCell(FALSE, FALSE)->GetBackColour(), before[0]);
}

TEST_F(GridPaint, CallbackPaintingAnnouncesTheVisibleBlock)
{
    CGridCtrl& g = MakeGrid(100, 5, 1, 1, true);
    // Forgets the hints from the grid's creation, so that just the next full repaint is counted.
    m_owner->cacheHints.clear();
    g.Invalidate();
    g.UpdateWindow();
    ASSERT_EQ(m_owner->cacheHints.size(), 2u);
    // The first hint names the data cells about to be drawn, without the header row; the second, a
    // default range, comes after it.
    EXPECT_EQ(m_owner->cacheHints[0], g.GetVisibleRange());
    EXPECT_EQ(m_owner->cacheHints[0].minRow, 1);
    EXPECT_EQ(m_owner->cacheHints[1], SCellRange());
    // Reset after the full repaint, so that it counts only what repainting the one cell asks for.
    m_owner->fills = 0;
    g.InvalidateCell(3, 2);
    g.UpdateWindow();
    EXPECT_LT(m_owner->fills, 5 * 16) << "a small repaint asks for the cells it meets";
}

}  // namespace
}  // namespace kiv::test
