// Expression editor speed: the piano window at 1920 x 1080 with the display-settings panel over a
// track that holds, in 999 bars, 200,000 expression controllers (11), 50,000 pitch bends and
// 12,500 notes (and a track five times larger). Prints, per track,
//   events=<n> repaint_ms=<a> hscroll_ms=<b> curve_step_ms=<c> freehand_step_ms=<d> apply_ms=<e> undo_ms=<f>
// the median time of a full repaint of the panel's body (the controller shown), of one scroll step
// a bar to the right (the window's panes and the body repainted), of one mouse-move step drawing a
// curve over 4 bars and of one freehand step (each with the body repainted), of applying a line
// over 64 bars (the controller's events there deleted, about 4,100 new ones, one undo step) and of
// its undo. Targets: repaint and hscroll at most 8 ms, curve step 16, freehand step 4, apply and
// undo 50; the repaint of the larger track within twice the smaller one's.
#include "BenchTiming.h"
#include "CComboBox.h"
#include "CExpBodyView.h"
#include "CExpLeftView.h"
#include "CExpTilingView.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CPianoForm.h"
#include "CPianoSplitView.h"
#include "CPianoTilingView.h"
#include "CPianoView.h"
#include "CScrollBar.h"
#include "CWinApp.h"
#include "EEditTool.h"
#include "FakeMainFrame.h"
#include "KivResourceIds.h"
#include "UiTestApp.h"

#include <QByteArray>

#include <cstdio>
#include <vector>

namespace {

constexpr int kBar = 1920;
constexpr int kBars = 999;
constexpr int kRuns = 41;
constexpr int kApplyRuns = 11;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kExpressionKind = 4;  // controller 11

// The shown track: controllers, bends and notes spread evenly over the bars.
int FillTrack(CKivSong& song, int scale)
{
    CSongLock lock = song.Lock();
    auto* track = dynamic_cast<CMidiTrack*>(GetTrackAt(song.GetTracks(), 0));
    CPart* part = song.PreparePart(track, 0);
    part->SetLength(kBars * kBar);
    CEventList& events = part->GetEvents();
    const long long span = (long long)kBars * kBar;
    int count = 0;
    auto add = [&](CMidiEvent* event) {
        event->SetTrack(track, true);
        events.Add(event);
        ++count;
    };
    const int controllers = 200000 * scale, bends = 50000 * scale, notes = 12500 * scale;
    for (int i = 0; i < controllers; ++i)
        add(new CMidiEvent(0, track->GetChannel(), int(i * span / controllers), MEK_CONTROL_CHANGE, 11, i % 128, 0, 0));
    for (int i = 0; i < bends; ++i)
        add(new CMidiEvent(0, track->GetChannel(), int(i * span / bends), MEK_PITCH_BEND, (i * 37) % 16384 - 8192, 0, 0, 0));
    for (int i = 0; i < notes; ++i)
        add(new CMidiEvent(0, track->GetChannel(), int(i * span / notes), MEK_NOTE, 40 + i % 40, 100, 0, 60));
    song.SetActiveTrack(track);
    song.UpdateEnd(false);
    return count;
}

void Choose(CExpLeftView* left, UINT id, int index)
{
    auto* combo = static_cast<CComboBox*>(left->GetDlgItem(int(id)));
    combo->SetCurSel(index);
    left->SendMessage(WM_COMMAND, MAKELONG(WORD(id), WORD(CBN_SELCHANGE)), LPARAM(combo->m_hWnd));
}

struct SFigures {
    int events;
    double repaint, hscroll, curve, freehand, apply, undo;
};

SFigures Measure(int scale)
{
    AfxGetApp()->DeleteProfileSection(CPianoView::kSettingsSection);
    FakeMainFrame frame;
    CKivDoc doc(frame);
    doc.m_bAutoDelete = FALSE;
    doc.OnNewDocument();
    SFigures figures{};
    figures.events = FillTrack(*doc.GetSong(), scale);
    doc.SetEditTool(kEditModeFirstCommand + EDIT_TOOL_ARROW);

    CWnd host;
    host.Create(nullptr, "expression_bench", WS_POPUP | WS_VISIBLE, CRect(0, 0, kWidth, kHeight), nullptr, 0);
    auto* window = new CPianoSplitForm;
    doc.AddView(window);
    window->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, kWidth, kHeight), &host, 1);
    window->SendMessage(WM_INITIALUPDATE);
    auto* split = static_cast<CPianoSplitView*>(window->GetChildView());
    split->SendMessage(WM_COMMAND, ID_VIEW_DISPLAY_SETTINGS);
    auto* strip = dynamic_cast<CExpTilingView*>(split->GetExpressionStrip());
    if (!strip) {
        std::fprintf(stderr, "no expression panel\n");
        return figures;
    }
    CExpBodyView* body = strip->GetBody();
    CExpLeftView* left = strip->GetLeftPane();
    Choose(left, CExpLeftView::IDC_KIND, kExpressionKind);
    const auto client = [&](int tick, int value) { return body->LayoutToClient(body->ValueToPoint(tick, value)); };
    const auto send = [&](UINT message, CPoint p) { body->SendMessage(message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(p.x, p.y)); };

    std::vector<double> repaint, hscroll, curve, freehand, apply, undo;
    for (int run = 0; run < kRuns; ++run) {
        auto start = BenchClock::now();
        body->Invalidate(FALSE);
        body->UpdateWindow();
        repaint.push_back(Milliseconds(start));
    }
    const LPARAM hbar = LPARAM(window->GetScrollBar()->m_hWnd);
    for (int run = 0; run < kRuns; ++run) {
        auto start = BenchClock::now();
        window->SendMessage(WM_HSCROLL, SB_LINERIGHT, hbar);
        body->UpdateWindow();
        hscroll.push_back(Milliseconds(start));
    }
    window->SendMessage(WM_HSCROLL, SB_LEFT, hbar);
    body->UpdateWindow();

    // A curve from bar 1 to bar 5, its end moving by a pixel or two each step.
    Choose(left, CExpLeftView::IDC_METHOD, int(EExpMethod::Curve1));
    send(WM_LBUTTONDOWN, client(kBar, 20));
    for (int run = 0; run < kRuns; ++run) {
        CPoint to = client(5 * kBar, 100);
        to.x -= run % 3;
        to.y -= run % 5;
        auto start = BenchClock::now();
        send(WM_MOUSEMOVE, to);
        body->UpdateWindow();
        curve.push_back(Milliseconds(start));
    }
    send(WM_LBUTTONUP, client(5 * kBar, 100));
    body->ClearShape();

    // A freehand stroke going right two pixels a step; its release would apply it.
    Choose(left, CExpLeftView::IDC_METHOD, int(EExpMethod::Freehand));
    CPoint at = client(kBar, 60);
    send(WM_LBUTTONDOWN, at);
    for (int run = 0; run < kRuns; ++run) {
        at.x += 2;
        at.y += run % 2 ? 3 : -3;
        auto start = BenchClock::now();
        send(WM_MOUSEMOVE, at);
        body->UpdateWindow();
        freehand.push_back(Milliseconds(start));
    }
    // Dropped before the release, which then applies nothing.
    body->ClearShape();
    send(WM_LBUTTONUP, at);

    // A line over 64 bars (bar 1 to bar 65), applied and undone.
    Choose(left, CExpLeftView::IDC_METHOD, int(EExpMethod::Line));
    for (int run = 0; run < kApplyRuns; ++run) {
        send(WM_LBUTTONDOWN, client(kBar, 10));
        send(WM_MOUSEMOVE, client(65 * kBar, 120));
        send(WM_LBUTTONUP, client(65 * kBar, 120));
        auto start = BenchClock::now();
        left->SendMessage(WM_COMMAND, MAKELONG(WORD(CExpLeftView::IDC_APPLY), WORD(BN_CLICKED)), 0);
        body->UpdateWindow();
        apply.push_back(Milliseconds(start));
        start = BenchClock::now();
        doc.OnEditUndo();
        body->UpdateWindow();
        undo.push_back(Milliseconds(start));
    }
    figures.repaint = Median(repaint);
    figures.hscroll = Median(hscroll);
    figures.curve = Median(curve);
    figures.freehand = Median(freehand);
    figures.apply = Median(apply);
    figures.undo = Median(undo);
    host.DestroyWindow();
    return figures;
}

}  // namespace

int main()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    kiv::test::UiApp();
    CWinApp app("KivExpressionBench");
    WriteGridSetting(app, 3, 3);  // sixteenths, shown
    for (int scale : {1, 5}) {
        const SFigures f = Measure(scale);
        std::printf("events=%d repaint_ms=%.2f hscroll_ms=%.2f curve_step_ms=%.2f freehand_step_ms=%.2f apply_ms=%.2f undo_ms=%.2f\n",
                    f.events, f.repaint, f.hscroll, f.curve, f.freehand, f.apply, f.undo);
    }
    return 0;
}
