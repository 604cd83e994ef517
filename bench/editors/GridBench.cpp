// Grid speed: a callback-mode grid of seven columns at 1920 x 1080 whose owner formats numbers for
// every cell it is asked for, with 200,000 and with 1,000,000 rows. Prints, per size,
//   rows=<n> paint_ms=<a> scroll_ms=<b> page_ms=<c> drag_step_ms=<d> sort_ms=<e>
// the median time of a full paint, of one line scrolled down, of PageDown (the key: the focus
// moves a page and the grid scrolls), of one mouse-move step of a drag selection of whole rows
// already 10,000 rows long, each with what it leaves to paint painted, and of a header-click
// sort of a cell-mode grid of as many rows with two text columns. Targets at 200,000 rows: paint
// 8 ms, scroll 4, page 8, drag step 2, sort 100; at 1,000,000 the first four within twice those.
// Run it again with QT_SCALE_FACTOR=2 for HiDPI.
#include "CGridCell.h"
#include "CGridCtrl.h"
#include "UiTestApp.h"
#include "WindowTestSupport.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kRuns = 41;

double Since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

double MedianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The owner's cells: a position, numbers and a name, formatted as an event list would.
BOOL FormatCell(SGridDispInfo* info, LPARAM)
{
    const int row = info->item.row, col = info->item.col;
    char text[32];
    switch (col) {
    case 0: std::snprintf(text, sizeof text, "%d", row); break;
    case 1: std::snprintf(text, sizeof text, "%03d.%02d.%03d", row / 16 + 1, row / 4 % 4 + 1, row % 4 * 120); break;
    case 2: std::snprintf(text, sizeof text, "%d", row % 16 + 1); break;
    case 3: std::snprintf(text, sizeof text, "Note On"); break;
    case 4: std::snprintf(text, sizeof text, "%d", 36 + row % 48); break;
    case 5: std::snprintf(text, sizeof text, "%d", 64 + row % 64); break;
    default: std::snprintf(text, sizeof text, "%d", 120 + row % 360); break;
    }
    info->item.text = text;
    return TRUE;
}

void Mouse(CGridCtrl& grid, QEvent::Type type, QPoint p, bool held)
{
    QWidget* client = grid.GetClientWidget();
    QMouseEvent e(type, QPointF(p), QPointF(client->mapToGlobal(p)), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  held ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(client, &e);
}

QPoint RowPoint(CGridCtrl& grid, int row)
{
    CRect r;
    grid.GetCellRect(row, 2, &r);
    return QPoint(r.left + 5, r.top + 5);
}

void Measure(CWnd& host, int rows)
{
    CGridCtrl grid;
    grid.CreateGrid(CRect(0, 0, kWidth, kHeight), &host, 100);
    grid.SetCallbackMode(TRUE);
    grid.SetCallbackFunc(&FormatCell, 0);
    grid.SetColumnCount(7);
    grid.SetFixedRowCount(1);
    grid.SetRowSelectMode(TRUE);
    grid.SetEditable(TRUE);
    grid.SetRowCount(rows + 1);
    for (int c = 0; c < 7; ++c)
        grid.SetColumnWidth(c, 240);
    grid.ResetScrollBars();
    grid.SetFocusCell(1, 1);
    grid.UpdateWindow();

    std::vector<double> paint, scroll, page, drag;
    for (int run = 0; run < 5; ++run) {  // the fonts' glyphs are made on the first paints
        grid.Invalidate();
        grid.UpdateWindow();
    }
    for (int run = 0; run < kRuns; ++run) {
        const auto start = Clock::now();
        grid.Invalidate();
        grid.UpdateWindow();
        paint.push_back(Since(start));
    }
    for (int run = 0; run < kRuns; ++run) {
        const auto start = Clock::now();
        grid.SendMessage(WM_VSCROLL, SB_LINEDOWN);
        grid.UpdateWindow();
        scroll.push_back(Since(start));
    }
    for (int run = 0; run < kRuns; ++run) {
        const auto start = Clock::now();
        grid.SendMessage(WM_KEYDOWN, VK_NEXT);
        grid.UpdateWindow();
        page.push_back(Since(start));
    }

    // A drag from a row near the middle, the view scrolled 10,000 rows further with the button
    // held, then one row down and up again, step by step.
    const int from = rows / 2;
    grid.ScrollCellIntoView(from, 2);
    grid.UpdateWindow();
    Mouse(grid, QEvent::MouseButtonPress, RowPoint(grid, from), true);
    grid.ScrollCellIntoView(from + 10000 - 20, 2);
    grid.UpdateWindow();
    Mouse(grid, QEvent::MouseMove, RowPoint(grid, from + 10000), true);
    grid.UpdateWindow();
    for (int run = 0; run < kRuns; ++run) {
        const QPoint to = RowPoint(grid, from + 10000 + (run % 2 == 0 ? 1 : 0));
        const auto start = Clock::now();
        Mouse(grid, QEvent::MouseMove, to, true);
        grid.UpdateWindow();
        drag.push_back(Since(start));
    }
    Mouse(grid, QEvent::MouseButtonRelease, RowPoint(grid, from + 10000), false);
    const SCellRange selected = grid.GetSelectionBounds();
    if (selected.RowSpan() < 10000)
        std::fprintf(stderr, "the drag selected %d rows\n", selected.RowSpan());
    grid.DestroyWindow();

    // Sorting: a cell-mode grid of as many rows and two text columns, sorted by a header click.
    CGridCtrl cells;
    cells.CreateGrid(CRect(0, 0, kWidth, kHeight), &host, 101);
    cells.SetColumnCount(2);
    cells.SetFixedRowCount(1);
    cells.SetRowCount(rows + 1);
    cells.SetSortOnHeaderClick(TRUE);
    std::mt19937 random(rows);
    std::uniform_int_distribution<int> letter('a', 'z');
    for (int r = 1; r <= rows; ++r)
        for (int c = 0; c < 2; ++c) {
            char text[9];
            for (int i = 0; i < 8; ++i)
                text[i] = char(letter(random));
            text[8] = 0;
            cells.GetCell(r, c)->SetText(text);
        }
    cells.UpdateWindow();
    std::vector<double> sort;
    CRect header;
    cells.GetCellRect(0, 1, &header);
    const QPoint click(header.left + 20, header.top + 5);
    for (int run = 0; run < 7; ++run) {
        const auto start = Clock::now();
        Mouse(cells, QEvent::MouseButtonPress, click, true);
        Mouse(cells, QEvent::MouseButtonRelease, click, false);
        cells.UpdateWindow();
        sort.push_back(Since(start));
    }
    cells.DestroyWindow();

    std::printf("rows=%d paint_ms=%.2f scroll_ms=%.2f page_ms=%.2f drag_step_ms=%.3f sort_ms=%.1f\n", rows, MedianOf(paint),
                MedianOf(scroll), MedianOf(page), MedianOf(drag), MedianOf(sort));
    std::fflush(stdout);
}

}  // namespace

int main()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    kiv::test::UiApp();
    CWnd host;
    host.Create(nullptr, "grid_bench", WS_POPUP | WS_VISIBLE, CRect(0, 0, kWidth, kHeight), nullptr, 0);
    for (int rows : {200000, 1000000})
        Measure(host, rows);
    host.DestroyWindow();
    return 0;
}
