// Editor view speed: a bottom-edge scroll form of 1920 x 1096 holds an editor view of
// 1920 x 1080 that paints a ruler strip, the sixteenth-note grid and the caret, over a document
// whose song has 200,000 notes on sixteen tracks. Prints
//   repaint_ms=<x> hscroll_ms=<y> zoom_ms=<z>
// the median time of a full repaint, of one scroll step of a bar to the right (the view moves its
// image and paints the bar uncovered), and of a horizontal zoom change (the 1000 bars laid out
// again, the scroll sizes and bar set, the view repainted). Targets: each at most 4 ms.
#include "BenchTiming.h"
#include "CCaret.h"
#include "CDC.h"
#include "CKivDoc.h"
#include "EEditTool.h"
#include "CKivDocSettings.h"
#include "CKivSong.h"
#include "CKivView.h"
#include "CKivViewRulerDrawer.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CScrlForm.h"
#include "CScrollBar.h"
#include "CWinApp.h"
#include "FakeMainFrame.h"
#include "UiTestApp.h"

#include <QByteArray>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr int kTracks = 16;
constexpr int kNotes = 200000;
constexpr int kStep = 120;
constexpr int kRuns = 41;

using Clock = BenchClock;

// The view the editors stand on, with the ruler strip the score and conductor views draw.
class CBenchView : public CKivView {
    DECLARE_DYNCREATE(CBenchView)
public:
    void OnDraw(CDC* dc) override
    {
        CKivView::OnDraw(dc);
        CRect area;
        dc->GetClipBox(&area);
        CKivViewRulerDrawer ruler(dc, 24);
        WalkBars(ruler, RectToTickRange(area, true));
        if (GetCaret())
            GetCaret()->Draw(dc);
    }
};
IMPLEMENT_DYNCREATE(CBenchView)

class CBenchForm : public CHScrlForm {
protected:
    const CRuntimeClass* GetChildViewClass() const override { return RUNTIME_CLASS(CBenchView); }
};

void FillSong(CKivSong& song)
{
    CSongLock lock = song.Lock();
    const int perTrack = kNotes / kTracks;
    int index = 0;
    for (CTrack* t : song.GetTrackList()) {
        auto* track = dynamic_cast<CMidiTrack*>(t);
        if (!track || track->GetId() < 0 || index >= kTracks)
            continue;
        CPart* part = song.PreparePart(track, 0);
        part->SetLength(perTrack * kStep);
        for (int i = 0; i < perTrack; ++i) {
            auto* note = new CMidiEvent(0, index, i * kStep, MEK_NOTE, 48 + i % 36, 100, 0, kStep / 2);
            note->SetTrack(track, true);
            part->GetEvents().Add(note);
        }
        ++index;
    }
    song.UpdateEnd(false);
}

}  // namespace

int main()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    kiv::test::UiApp();
    CWinApp app("KivViewBench");
    WriteGridSetting(app, 3, 3);  // sixteenths, shown

    FakeMainFrame frame;
    CKivDoc doc(frame);
    doc.m_bAutoDelete = FALSE;
    doc.OnNewDocument();
    FillSong(*doc.GetSong());
    doc.SetEditTool(kEditModeFirstCommand);

    CWnd host;
    host.Create(nullptr, "view_bench", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1920, 1096), nullptr, 0);
    auto* form = new CBenchForm;
    doc.AddView(form);
    form->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 1920, 1096), &host, 1);
    form->SendMessage(WM_INITIALUPDATE);
    auto* view = static_cast<CBenchView*>(form->GetChildView());
    view->UpdateBars();
    view->SetCaretTick(1920 * 3 + 240);
    const LPARAM bar = LPARAM(form->GetScrollBar()->m_hWnd);

    std::vector<double> repaint, scroll, zoom;
    for (int run = 0; run < kRuns; ++run) {
        auto start = Clock::now();
        view->Invalidate(FALSE);
        view->UpdateWindow();
        repaint.push_back(Milliseconds(start));
    }
    for (int run = 0; run < kRuns; ++run) {
        if (view->GetFirstVisibleBar() > 600)
            form->SendMessage(WM_HSCROLL, SB_LEFT, bar);
        auto start = Clock::now();
        form->SendMessage(WM_HSCROLL, SB_LINERIGHT, bar);
        scroll.push_back(Milliseconds(start));
    }
    for (int run = 0; run < kRuns; ++run) {
        const CSize now = view->GetZoom();
        auto start = Clock::now();
        view->SetZoom(CSize(now.cx == 30 ? 40 : 30, now.cy));
        view->Redraw(true);
        zoom.push_back(Milliseconds(start));
    }
    std::printf("repaint_ms=%.2f hscroll_ms=%.2f zoom_ms=%.2f\n", Median(repaint), Median(scroll), Median(zoom));
    host.DestroyWindow();
    return 0;
}
