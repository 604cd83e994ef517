// Score window speed: the score window with a score view of 1920 x 1080 over the song of
// interpret_bench (16 tracks, 999 bars, 200,000 notes, a change of key at bar 301), every track a
// staff. Prints
//   repaint_ms=<a> hscroll_ms=<b> vscroll_ms=<c> zoom_ms=<d> fold_ms=<e>
// the median time of a full repaint, of one scroll step a bar to the right, of one step down, of
// a horizontal zoom step (the 1000 bars and every row laid out again and repainted) and of a
// switch of the layout (to the folded one or back, each repainted). Targets: repaint and each
// scroll step at most 8 ms, zoom at most 30 ms, the switch at most 50 ms.
#include "BenchTiming.h"
#include "CKivDoc.h"
#include "CNotationView.h"
#include "CScoreForm.h"
#include "CScoreTilingView.h"
#include "CScrollBar.h"
#include "CWinApp.h"
#include "EEditTool.h"
#include "FakeMainFrame.h"
#include "ScoreBenchWindow.h"
#include "KivResourceIds.h"
#include "UiTestApp.h"

#include <QByteArray>

#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 41;
constexpr int kFoldRuns = 11;

}  // namespace

int main()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    kiv::test::UiApp();
    CWinApp app("KivScoreBench");
    WriteGridSetting(app, 3, 3);  // sixteenths, shown
    app.DeleteProfileSection(CNotationView::kSettingsSection);
    if (!LoadScoreBenchFont())
        return 1;
    FakeMainFrame frame;
    CKivDoc doc(frame);
    doc.m_bAutoDelete = FALSE;
    FillScoreBenchSong(doc);
    doc.SetEditTool(kEditModeFirstCommand + EDIT_TOOL_ARROW);
    CWnd host;
    CScoreSplitForm* window = nullptr;
    CScoreForm* form = nullptr;
    CNotationView* score = OpenScoreBenchWindow(doc, host, window, form);
    if (!score)
        return 1;

    const LPARAM hbar = LPARAM(window->GetScrollBar()->m_hWnd);
    const LPARAM vbar = LPARAM(form->GetScrollBar()->m_hWnd);
    std::vector<double> repaint, hscroll, vscroll, zoom, fold;
    for (int run = 0; run < kRuns; ++run) {
        auto start = BenchClock::now();
        score->Invalidate(FALSE);
        score->UpdateWindow();
        repaint.push_back(Milliseconds(start));
    }
    for (int run = 0; run < kRuns; ++run) {
        if (score->GetFirstVisibleBar() > kBars - 20)
            window->SendMessage(WM_HSCROLL, SB_LEFT, hbar);
        auto start = BenchClock::now();
        window->SendMessage(WM_HSCROLL, SB_LINERIGHT, hbar);
        score->UpdateWindow();
        hscroll.push_back(Milliseconds(start));
    }
    for (int run = 0; run < kRuns; ++run) {
        if (form->GetScrollBar()->GetScrollPos() >= form->GetScrollBar()->GetScrollLimit())
            form->SendMessage(WM_VSCROLL, SB_TOP, vbar);
        auto start = BenchClock::now();
        form->SendMessage(WM_VSCROLL, SB_LINEDOWN, vbar);
        score->UpdateWindow();
        vscroll.push_back(Milliseconds(start));
    }
    CWnd* tiling = form->GetChildView();
    for (int run = 0; run < kRuns; ++run) {
        const UINT command = score->GetZoom().cx >= CNotationView::kZoomXMax ? ID_ZOOM_HORZ_OUT : ID_ZOOM_HORZ_IN;
        auto start = BenchClock::now();
        tiling->SendMessage(WM_COMMAND, command);
        score->UpdateWindow();
        zoom.push_back(Milliseconds(start));
    }
    for (int run = 0; run < kFoldRuns; ++run)
        for (int mode : {CKivView::LAYOUT_FOLDED, CKivView::LAYOUT_LINEAR}) {
            auto start = BenchClock::now();
            score->SetLayoutMode(mode);
            score->UpdateWindow();
            fold.push_back(Milliseconds(start));
        }
    std::printf("repaint_ms=%.2f hscroll_ms=%.2f vscroll_ms=%.2f zoom_ms=%.2f fold_ms=%.2f\n", Median(repaint),
                Median(hscroll), Median(vscroll), Median(zoom), Median(fold));
    host.DestroyWindow();
    return 0;
}
