// Score window speed: the score window with a score view of 1920 x 1080 over the song of
// interpret_bench (16 tracks, 999 bars, a change of key at bar 301), every track a staff showing
// its notes; first with 200,000 notes, then with 1,000,000 (each note a chord of five). Prints
// one line a song:
//   notes=<n> repaint_ms=<a> hscroll_ms=<b> vscroll_ms=<c> zoom_ms=<d> fold_ms=<e> edit_ms=<f>
//   relayout_ms=<g> open_ms=<h> interpret_ms=<i> open_bytes_per_note=<j> whole_bytes_per_note=<k>
// the median time of a full repaint, of one scroll step a bar to the right, of one step down, of
// a horizontal zoom step (the 1000 bars and every row laid out again and repainted), of a switch
// of the layout (to the folded one or back, each repainted), of an edit (one note's key changed
// through the document: from the hint to its row's measures rebuilt and invalidated; the
// symbols are laid out as the next repaint draws them), of laying out every symbol of every staff
// (what a print job needs) and of opening the score (the rows made, what the window shows
// interpreted, the first repaint); then the time the rest of the song takes to interpret when a
// print job or a scroll asks for it, and the memory the score holds beyond the song's, in bytes a
// note: once open, and with every staff interpreted whole. Targets on the first line: repaint and each scroll step at most 8 ms, zoom at
// most 30 ms, the switch at most 50 ms, edit at most 4 ms, relayout at most 150 ms, open at most
// 300 ms; on the second, repaint, scroll, zoom and edit within twice those.
#include "BenchTiming.h"
#include "CClientDC.h"
#include "CHintParam.h"
#include "CKivDoc.h"
#include "CNotationView.h"
#include "CScoreForm.h"
#include "CScoreTilingView.h"
#include "CScoreItemArray.h"
#include "CScoreTrackSet.h"
#include "CScrollBar.h"
#include "CStaveNotationTrack.h"
#include "CUpdateHint.h"
#include "EKivHint.h"
#include "CWinApp.h"
#include "CMidiEvent.h"
#include "CPart.h"
#include "EEditTool.h"
#include "FakeMainFrame.h"
#include "ScoreBenchWindow.h"
#include "KivResourceIds.h"
#include "ProcessMemory.h"
#include "UiTestApp.h"

#include <QByteArray>

#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 41;
constexpr int kFoldRuns = 11;

}  // namespace

namespace {

void RunSong(int notes)
{
    FakeMainFrame frame;
    CKivDoc doc(frame);
    doc.m_bAutoDelete = FALSE;
    FillScoreBenchSong(doc, notes);
    doc.SetEditTool(kEditModeFirstCommand + EDIT_TOOL_ARROW);
    CMidiTrack* edited = nullptr;
    for (CTrack* track : doc.GetSong()->GetTrackList())
        if (auto* midi = dynamic_cast<CMidiTrack*>(track); midi && !edited && track->GetId() >= 0 && track->GetKind() == TK_MIDI)
            edited = midi;

    CWnd host;
    CScoreSplitForm* window = nullptr;
    CScoreForm* form = nullptr;
    const long songKb = ProcessStatusKb("VmRSS");
    auto openStart = BenchClock::now();
    CNotationView* score = OpenScoreBenchWindow(doc, host, window, form);
    if (!score || !edited)
        return;
    const double open = Milliseconds(openStart);
    const double openBytes = (ProcessStatusKb("VmRSS") - songKb) * 1024.0 / notes;

    const LPARAM hbar = LPARAM(window->GetScrollBar()->m_hWnd);
    const LPARAM vbar = LPARAM(form->GetScrollBar()->m_hWnd);
    std::vector<double> repaint, hscroll, vscroll, zoom, fold, edit, relayout;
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
    // One note of the first track a semitone up and down again, in a bar of the middle.
    CMidiEvent* note = nullptr;
    for (const auto& [start, part] : edited->GetParts()) {
        auto it = part->GetEvents().lower_bound(500 * kBar);
        if (it != part->GetEvents().end())
            note = dynamic_cast<CMidiEvent*>(it->second);
    }
    for (int run = 0; note && run < kRuns; ++run) {
        auto start = BenchClock::now();
        note->SetA(note->GetA() + (run % 2 ? -1 : 1));
        CUpdateHintTickRange hint(edited->GetId(), {note->GetTick(), note->GetTick() + note->GetLength() - 1});
        doc.UpdateViews(nullptr, MakeHint(KIVHINT_EVENTS, edited->GetId()), &hint);
        edit.push_back(Milliseconds(start));
        score->UpdateWindow();
    }
    auto interpretStart = BenchClock::now();
    const int songLast = doc.GetSong()->GetSongEnd() - 1;
    for (CAbstractScoreTrack* row : score->GetRowSet()->GetNotationRows())
        if (auto* staff = dynamic_cast<CStaveNotationTrack*>(row))
            staff->EnsureInterpreted({0, songLast});
    const double interpret = Milliseconds(interpretStart);
    const double wholeBytes = (ProcessStatusKb("VmRSS") - songKb) * 1024.0 / notes;
    {
        CClientDC dc(score);
        std::unique_ptr<CDCScoreCanvas> canvas = score->MakeCanvas(&dc);
        for (int run = 0; run < kFoldRuns; ++run) {
            auto start = BenchClock::now();
            for (CAbstractScoreTrack* row : score->GetRowSet()->GetNotationRows())
                if (auto* staff = dynamic_cast<CStaveNotationTrack*>(row); staff && staff->GetItemArray()) {
                    staff->GetItemArray()->SetLayoutStale();
                    staff->GetItemArray()->LayoutIfChanged(*canvas, 0);
                }
            relayout.push_back(Milliseconds(start));
        }
    }
    std::printf("notes=%d repaint_ms=%.2f hscroll_ms=%.2f vscroll_ms=%.2f zoom_ms=%.2f fold_ms=%.2f edit_ms=%.2f "
                "relayout_ms=%.2f open_ms=%.2f interpret_ms=%.2f open_bytes_per_note=%.0f whole_bytes_per_note=%.0f\n",
                notes, Median(repaint), Median(hscroll), Median(vscroll), Median(zoom), Median(fold), Median(edit),
                Median(relayout), open, interpret, openBytes, wholeBytes);
    std::fflush(stdout);
    host.DestroyWindow();
}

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
    for (int notes : {kNotes, 5 * kNotes})
        RunSong(notes);
    return 0;
}
