// Conductor lane speed: the piano window with a roll of 1920 x 1080 and its conductor lanes over a
// song of 200,000 notes with 20,000 tempo changes, 1,000 time signatures, 2,000 memos, 2,000
// chord names and 5,000 master-volume events, then five times as many conductor events. Prints,
// per song,
//   lanes=<n> repaint_ms=<a> hscroll_ms=<b> notice_ms=<c> drag_step_ms=<d>
// the median time of a full repaint of the lanes, of their repaint after one horizontal scroll
// step, of the repaint after a position notice, and of one mouse-move step of a range drag across
// all lanes. Targets: repaint, hscroll and notice at most 4 ms, a drag step at most 2 ms; the
// larger song within twice the smaller one's figures.
#include "BenchTiming.h"
#include "CBeatEvent.h"
#include "CCodeNameTrack.h"
#include "CConductorLeftView.h"
#include "CConductorView.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMemoTrack.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CPianoForm.h"
#include "CPianoSplitView.h"
#include "CPianoTilingView.h"
#include "CPianoView.h"
#include "CScoreTrackSet.h"
#include "CScrollBar.h"
#include "CTempoTrack.h"
#include "CVolumeEvent.h"
#include "CVolumeTrack.h"
#include "CWinApp.h"
#include "EEditTool.h"
#include "EPlayerNotify.h"
#include "FakeMainFrame.h"
#include "MidiMessages.h"
#include "UiTestApp.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRuns = 41;
constexpr int kBar = 1920;
constexpr int kBars = 990;
constexpr int kNotes = 200000;

void AddText(CKivSong& song, CMidiTrack* track, int tick, const std::string& text)
{
    CPart* part = song.PreparePart(track, tick);
    auto* event = new CMidiEvent(0, 0, tick, MEK_META, int(text.size()), reinterpret_cast<const BYTE*>(text.data()));
    event->SetA(1);
    event->SetTrack(track, true);
    song.AddEventToPart(event, part);
}

// The notes on track 0 (a bar's worth repeated), then the conductor events spread over the song;
// scale multiplies the conductor events.
void FillSong(CKivSong& song, int scale)
{
    CSongLock lock = song.Lock();
    auto* track = dynamic_cast<CMidiTrack*>(song.FindTrack(0));
    CPart* part = song.PreparePart(track, 0);
    part->SetLength(kBars * kBar);
    for (int i = 0; i < kNotes; ++i) {
        auto* note = new CMidiEvent(0, 0, int((long long)i * kBars * kBar / kNotes), MEK_NOTE, 40 + i % 40, 100, 0, 90);
        note->SetTrack(track, true);
        part->GetEvents().Add(note);
    }
    auto spread = [&](int count, auto&& put) {
        for (int i = 0; i < count; ++i)
            put(int((long long)i * (kBars - 1) * kBar / count));
    };
    spread(1000, [&](int tick) {
        const int bar = tick / kBar;
        song.ChangeTimeSignature(bar * kBar, CBeatEvent(bar % 2 ? 3 : 4, 4, bar * kBar));
    });
    song.UpdateEnd(false);
    spread(20000 * scale, [&](int tick) { ReplaceSongTempo(tick / 10 * 10, 400000 + tick % 200000); });
    spread(2000 * scale, [&](int tick) { AddText(song, song.GetMemoTrack(), tick / 10 * 10, "memo"); });
    spread(2000 * scale, [&](int tick) { AddText(song, song.GetCodeNameTrack(), tick / 10 * 10 + 5, "Am7"); });
    auto* volumes = dynamic_cast<CVolumeTrack*>(song.FindTrack(STI_VOLUME));
    spread(5000 * scale, [&](int tick) {
        auto* volume = new CVolumeEvent;
        volume->SetVolume(tick % 128);
        if (!volumes->PutEvent(song, tick / 10 * 10 + 3, volume))
            delete volume;
    });
    song.UpdateEnd(false);
}

void Mouse(CWnd* wnd, QEvent::Type type, CPoint p)
{
    QWidget* client = wnd->GetClientWidget();
    const QPoint at(p.x, p.y);
    const bool down = type != QEvent::MouseButtonRelease;
    QMouseEvent e(type, QPointF(at), QPointF(client->mapToGlobal(at)), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  down ? Qt::MouseButtons(Qt::LeftButton) : Qt::MouseButtons(), Qt::NoModifier);
    QApplication::sendEvent(client, &e);
}

struct SFigures {
    int lanes;
    double repaint, hscroll, notice, drag;
};

SFigures Measure(int scale)
{
    AfxGetApp()->DeleteProfileSection(CPianoView::kSettingsSection);
    FakeMainFrame frame;
    CKivDoc doc(frame);
    doc.m_bAutoDelete = FALSE;
    doc.OnNewDocument();
    FillSong(*doc.GetSong(), scale);
    for (int id : {STI_TEMPO, STI_BEAT, STI_MEMO, STI_CODE_NAME, STI_VOLUME})
        doc.GetSong()->FindTrack(id)->SetSelected(true);
    doc.SetEditTool(kEditModeFirstCommand + EDIT_TOOL_ARROW);

    const int width = 1920 + CPianoTilingView::kHeaderWidth + 16;
    const int height = 1080 + 200;
    CWnd host;
    host.Create(nullptr, "conductor_bench", WS_POPUP | WS_VISIBLE, CRect(0, 0, width, height), nullptr, 0);
    auto* window = new CPianoSplitForm;
    doc.AddView(window);
    window->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, width, height), &host, 1);
    window->SendMessage(WM_INITIALUPDATE);
    CPianoTilingView* tiling = static_cast<CPianoSplitView*>(window->GetChildView())->GetPianoForm()->GetTilingView();
    auto* lanes = dynamic_cast<CConductorView*>(tiling->GetConductorLanes());
    if (!lanes) {
        std::fprintf(stderr, "no conductor lanes\n");
        return {};
    }
    SFigures figures{};
    figures.lanes = int(lanes->GetRowSet()->GetDisplayedRows().size());
    const LPARAM hbar = LPARAM(window->GetScrollBar()->m_hWnd);
    // Into the song, where every lane has events.
    for (int i = 0; i < 100; ++i)
        window->SendMessage(WM_HSCROLL, SB_LINERIGHT, hbar);
    std::vector<double> repaint, hscroll, notice, drag;
    for (int run = 0; run < kRuns; ++run) {
        auto start = BenchClock::now();
        lanes->Invalidate(FALSE);
        lanes->UpdateWindow();
        repaint.push_back(Milliseconds(start));
    }
    for (int run = 0; run < kRuns; ++run) {
        window->SendMessage(WM_HSCROLL, SB_LINERIGHT, hbar);
        auto start = BenchClock::now();
        lanes->UpdateWindow();
        hscroll.push_back(Milliseconds(start));
    }
    for (int run = 0; run < kRuns; ++run) {
        auto start = BenchClock::now();
        lanes->SendMessage(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_POSITION, run * 480);
        lanes->UpdateWindow();
        notice.push_back(Milliseconds(start));
    }
    CRect client;
    lanes->GetClientRect(&client);
    // The bar-unit tool: the lanes take no press themselves, the range spans them all.
    doc.SetEditTool(kEditModeFirstCommand + EDIT_TOOL_BAR_UNIT);
    const int y = client.bottom - 6;
    Mouse(lanes, QEvent::MouseButtonPress, CPoint(10, y));
    if (!lanes->IsRangeDragging())
        std::fprintf(stderr, "no range drag\n");
    for (int run = 0; run < kRuns; ++run) {
        auto start = BenchClock::now();
        Mouse(lanes, QEvent::MouseMove, CPoint(40 + (run * 150) % 1800, run % 2 ? 30 : y));
        drag.push_back(Milliseconds(start));
    }
    Mouse(lanes, QEvent::MouseButtonRelease, CPoint(40 + kRuns * 40, y));
    figures.repaint = Median(repaint);
    figures.hscroll = Median(hscroll);
    figures.notice = Median(notice);
    figures.drag = Median(drag);
    host.DestroyWindow();
    return figures;
}

}  // namespace

int main()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    kiv::test::UiApp();
    CWinApp app("KivConductorBench");
    [[maybe_unused]] const CRuntimeClass* volatile lanes = RUNTIME_CLASS(CConductorView);
    [[maybe_unused]] const CRuntimeClass* volatile header = RUNTIME_CLASS(CConductorLeftView);
    for (int scale : {1, 5}) {
        const SFigures f = Measure(scale);
        std::printf("lanes=%d repaint_ms=%.2f hscroll_ms=%.2f notice_ms=%.2f drag_step_ms=%.3f (conductor events x%d)\n", f.lanes,
                    f.repaint, f.hscroll, f.notice, f.drag, scale);
    }
    return 0;
}
