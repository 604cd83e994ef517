// Shows a grid as the event lists use it and saves a picture of the screen (scripts/screenshot-grid
// runs it under a virtual X server, at scale 1 and 2): two fixed rows (a joined group header over
// a row of column headers), a fixed column of row numbers, a selection of several whole rows, the
// focus cell, an editor open on a cell with a number typed into it, and both scroll bars.
//   kiv_grid_showcase <picture.png>
#include "CGridCtrl.h"
#include "CGridCell.h"
#include "Desktop.h"
#include "UiTestApp.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <string>

namespace {

void Settle()
{
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
}

void Type(CWnd& wnd, const QString& text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(wnd.GetWidget(), &press);
        Settle();
    }
}

const char* const kEvents[] = {"音符", "音符", "控制变更", "音色", "弯音"};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s picture.png\n", argv[0]);
        return 2;
    }
    kiv::test::UiApp();
    CWnd host;
    host.Create(nullptr, "表格", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(40, 40, 700, 440), nullptr, 0);
    CGridCtrl grid;
    CRect client;
    host.GetClientRect(&client);
    grid.CreateGrid(client, &host, 100);
    grid.SetColumnCount(8);
    grid.SetFixedRowCount(2);
    grid.SetFixedColumnCount(1);
    grid.SetRowCount(60);
    grid.SetRowSelectMode(TRUE);
    const char* groups[] = {"", "位置", "", "事件", "数据", "", "时值", "备注"};
    const char* heads[] = {"", "小节.拍.嘀嗒", "通道", "种类", "键", "力度", "长度", "说明"};
    const int widths[] = {44, 104, 50, 84, 50, 50, 60, 120};
    for (int c = 0; c < 8; ++c) {
        grid.SetColumnWidth(c, widths[c]);
        grid.GetCell(0, c)->SetText(groups[c]);
        grid.GetCell(1, c)->SetText(heads[c]);
        grid.GetCell(1, c)->SetFormat(DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    // The group headers join the columns they stand over.
    auto join = [&](int first, int last) {
        for (int c = first; c <= last; ++c) {
            CGridCellBase* cell = grid.GetCell(0, c);
            UINT state = cell->GetState();
            if (c < last)
                state |= CELL_NORIGHTEDGE;
            if (c > first)
                state |= CELL_NOLEFTEDGE;
            cell->SetState(state);
        }
    };
    join(1, 2);
    join(4, 5);
    for (int r = 2; r < 60; ++r) {
        const int n = r - 2;
        grid.GetCell(r, 0)->SetText(std::to_string(n + 1).c_str());
        char pos[16];
        std::snprintf(pos, sizeof pos, "%03d.%02d.%03d", n / 4 + 1, n % 4 + 1, n % 3 * 120);
        grid.GetCell(r, 1)->SetText(pos);
        grid.GetCell(r, 2)->SetText(std::to_string(n % 3 + 1).c_str());
        grid.GetCell(r, 3)->SetText(kEvents[n % 5]);
        grid.GetCell(r, 4)->SetText(std::to_string(48 + n % 24).c_str());
        grid.GetCell(r, 5)->SetText(std::to_string(64 + n * 7 % 64).c_str());
        grid.GetCell(r, 6)->SetText(std::to_string(120 * (1 + n % 4)).c_str());
        for (int c = 4; c <= 6; ++c)
            grid.GetCell(r, c)->SetFormat(DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    }
    grid.GetCell(4, 7)->SetText("渐强开始");
    grid.ResetScrollBars();
    grid.SelectRange(5, 1, 8, 7);
    grid.SetFocusCell(6, 5);
    host.GetWidget()->activateWindow();
    const std::string picture = argv[1];
    int result = 0;
    QTimer::singleShot(800, [&] {
        Settle();
        grid.SetFocus();
        grid.SetFocusCell(11, 6);
        Type(grid, "960");  // a typed number replaces the cell's text in its editor
        Settle();
        if (!kiv::GrabScreen(picture.c_str()))
            result = 1;
        grid.EndEditing();
        host.DestroyWindow();
        QApplication::quit();
    });
    QApplication::exec();
    return result;
}
