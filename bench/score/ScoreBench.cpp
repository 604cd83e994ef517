// Score window speed: the score window with a score view of 1920 x 1080 over the song of
// interpret_bench (16 tracks, 999 bars, 200,000 notes, a change of key at bar 301), every track a
// staff. Prints
//   repaint_ms=<a> hscroll_ms=<b> vscroll_ms=<c> zoom_ms=<d> fold_ms=<e>
// the median time of a full repaint, of one scroll step a bar to the right, of one step down, of
// a horizontal zoom step (the 1000 bars and every row laid out again and repainted) and of a
// switch of the layout (to the folded one or back, each repainted). Targets: repaint and each
// scroll step at most 8 ms, zoom at most 30 ms, the switch at most 50 ms.
#include "BenchTiming.h"
#include "CFontLoader.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CNotationView.h"
#include "CNotationViewMetrics.h"
#include "CScoreForm.h"
#include "CScoreSplitView.h"
#include "CScoreTilingView.h"
#include "CScrollBar.h"
#include "CWinApp.h"
#include "EEditTool.h"
#include "FakeMainFrame.h"
#include "InterpretSong.h"
#include "KivResourceIds.h"
#include "UiTestApp.h"

#include <QByteArray>

#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 41;
constexpr int kFoldRuns = 11;
constexpr int kViewWidth = 1920;
constexpr int kViewHeight = 1080;

}  // namespace

int main()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    kiv::test::UiApp();
    CWinApp app("KivScoreBench");
    WriteGridSetting(app, 3, 3);  // sixteenths, shown
    app.DeleteProfileSection(CNotationView::kSettingsSection);
    if (!CFontLoader::GetInstance()->Load(KIV_DATA_DIR "/Kivlune.TTF")) {
        std::fprintf(stderr, "cannot load the notation font\n");
        return 1;
    }
    CNotationViewMetrics::Install();

    FakeMainFrame frame;
    CKivDoc doc(frame);
    doc.m_bAutoDelete = FALSE;
    doc.OnNewDocument();
    CKivSong& song = *doc.GetSong();
    std::vector<CMidiTrack*> tracks;
    for (CTrack* track : song.GetTrackList())
        if (auto* midi = dynamic_cast<CMidiTrack*>(track); midi && track->GetId() >= 0 && track->GetKind() == TK_MIDI)
            tracks.push_back(midi);
    {
        CSongLock lock = song.Lock();
        FillInterpretSong(song, tracks);
    }
    doc.SetEditTool(kEditModeFirstCommand + EDIT_TOOL_ARROW);

    // The score view is the window less its two scroll forms' bars.
    const int width = kViewWidth + 16;
    const int height = kViewHeight + 16;
    CWnd host;
    host.Create(nullptr, "score_bench", WS_POPUP | WS_VISIBLE, CRect(0, 0, width, height), nullptr, 0);
    auto* window = new CScoreSplitForm;
    doc.AddView(window);
    window->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, width, height), &host, 1);
    window->SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE);
    window->SendMessage(WM_INITIALUPDATE);
    auto* split = static_cast<CScoreSplitView*>(window->GetChildView());
    CScoreForm* form = split->GetScoreForm();
    CNotationView* score = form ? form->GetNotationView() : nullptr;
    if (!score) {
        std::fprintf(stderr, "no score view\n");
        return 1;
    }
    CRect client;
    score->GetClientRect(&client);
    if (client.Width() != kViewWidth || client.Height() != kViewHeight)
        std::fprintf(stderr, "the score view is %d x %d\n", client.Width(), client.Height());
    score->UpdateWindow();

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
