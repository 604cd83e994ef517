// Piano roll speed: the piano window with a roll of 1920 x 1080 over a song of 200,000 notes and
// one of 1,000,000. Half of the notes lie on the track the roll shows, a thousand a bar (fifty keys
// struck on each of twenty steps of the bar), so that about 5,200 show at once; the other half
// are spread over the other tracks, and the song is as long as the shown track. Prints, per song,
//   notes=<n> repaint_ms=<x> hscroll_ms=<y> vscroll_ms=<z> zoom_ms=<w>
// the median time of a full repaint of the roll, of one scroll step a bar to the right (the roll
// and the tone lane repainted), of one step down (the keyboard and the roll move their pictures
// and paint the strip uncovered) and of a horizontal zoom change (the bars laid out again, the
// roll and the lanes repainted). Targets: repaint and each scroll step at most 8 ms, zoom at most
// 16 ms; the larger song within twice the smaller one's figures. The window shows the conductor
// lanes of the song's tempo, time signatures, memos, chord names and master volume above the roll,
// as a user sees it.
#include "BenchTiming.h"
#include "CConductorLeftView.h"
#include "CConductorView.h"
#include "CKivDoc.h"
#include "CKivDocSettings.h"
#include "CKivMultiTrView.h"
#include "CKivSong.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CPianoForm.h"
#include "CPianoSplitView.h"
#include "CPianoTilingView.h"
#include "CPianoView.h"
#include "CScrollBar.h"
#include "CToneBodyView.h"
#include "CWinApp.h"
#include "EEditTool.h"
#include "FakeMainFrame.h"
#include "KivResourceIds.h"
#include "UiTestApp.h"

#include <QByteArray>

#include <cstdio>
#include <vector>

namespace {

constexpr int kNotesPerBar = 1000;
constexpr int kSteps = 20;  // a bar's steps of 96 ticks
constexpr int kRuns = 41;
constexpr int kRollWidth = 1920;
constexpr int kRollHeight = 1080;

// Half the notes on track 0 from bar 0 on, the rest spread over tracks 1 to 15 over as many bars.
void FillSong(CKivSong& song, int notes)
{
    CSongLock lock = song.Lock();
    const int bars = notes / 2 / kNotesPerBar;
    const int step = 1920 / kSteps;
    const int perStep = kNotesPerBar / kSteps;
    int trackIndex = 0;
    for (CTrack* t : song.GetTrackList()) {
        auto* track = dynamic_cast<CMidiTrack*>(t);
        if (!track || track->GetId() < 0 || trackIndex >= 16)
            continue;
        CPart* part = song.PreparePart(track, 0);
        part->SetLength(bars * 1920);
        CEventList& events = part->GetEvents();
        auto add = [&](int tick, int key) {
            auto* note = new CMidiEvent(0, track->GetChannel(), tick, MEK_NOTE, key, 100, 0, step - 6);
            note->SetTrack(track, true);
            events.Add(note);
        };
        if (trackIndex == 0) {
            for (int bar = 0; bar < bars; ++bar)
                for (int s = 0; s < kSteps; ++s)
                    for (int j = 0; j < perStep; ++j)
                        add(bar * 1920 + s * step, 24 + 2 * j);
        } else {
            // The other half evenly over the other fifteen tracks.
            const int count = (notes / 2) / 15 + (trackIndex <= (notes / 2) % 15 ? 1 : 0);
            for (int i = 0; i < count; ++i)
                add(int((long long)i * bars * 1920 / count), 40 + i % 40);
        }
        ++trackIndex;
    }
    song.UpdateEnd(false);
}

struct SFigures {
    double repaint, hscroll, vscroll, zoom;
    int visible;
};

SFigures Measure(int notes)
{
    // Each song opens at the default zoom.
    AfxGetApp()->DeleteProfileSection(CPianoView::kSettingsSection);
    FakeMainFrame frame;
    CKivDoc doc(frame);
    doc.m_bAutoDelete = FALSE;
    doc.OnNewDocument();
    FillSong(*doc.GetSong(), notes);
    doc.SetEditTool(kEditModeFirstCommand + EDIT_TOOL_ARROW);
    for (int id : {STI_TEMPO, STI_BEAT, STI_MEMO, STI_CODE_NAME, STI_VOLUME})
        doc.GetSong()->FindTrack(id)->SetSelected(true);

    // The roll is the window less the keyboard column, the tone band and the bars.
    const int width = kRollWidth + CPianoTilingView::kHeaderWidth + 16;
    const int height = kRollHeight + CPianoTilingView::kToneBandOpen + 16;
    CWnd host;
    host.Create(nullptr, "piano_bench", WS_POPUP | WS_VISIBLE, CRect(0, 0, width, height), nullptr, 0);
    auto* window = new CPianoSplitForm;
    doc.AddView(window);
    window->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, width, height), &host, 1);
    window->SendMessage(WM_INITIALUPDATE);
    auto* split = static_cast<CPianoSplitView*>(window->GetChildView());
    CPianoForm* form = split->GetPianoForm();
    CPianoTilingView* tiling = form->GetTilingView();
    CPianoView* roll = tiling->GetPianoView();
    CToneBodyView* lane = tiling->GetToneLane();
    CWnd* conductor = tiling->GetConductorLanes();
    // The window grows by the conductor band above the roll.
    if (const int band = tiling->GetConductorHeight(); band > 0) {
        host.MoveWindow(0, 0, width, height + band);
        window->MoveWindow(0, 0, width, height + band);
    }
    CRect client;
    roll->GetClientRect(&client);
    if (client.Width() != kRollWidth || client.Height() != kRollHeight)
        std::fprintf(stderr, "the roll is %d x %d\n", client.Width(), client.Height());

    SFigures figures{};
    // The notes of track 0 whose bars lie in the roll's first screen.
    const STickRange shown = roll->GetVisibleTickRange();
    for (const auto& [start, part] : roll->GetTrack()->GetParts())
        for (auto it = part->GetEvents().lower_bound(shown.from); it != part->GetEvents().upper_bound(shown.to); ++it)
            figures.visible += it->second->GetLength() > 0 ? 1 : 0;

    const LPARAM hbar = LPARAM(window->GetScrollBar()->m_hWnd);
    const LPARAM vbar = LPARAM(form->GetScrollBar()->m_hWnd);
    std::vector<double> repaint, hscroll, vscroll, zoom;
    for (int run = 0; run < kRuns; ++run) {
        auto start = BenchClock::now();
        roll->Invalidate(FALSE);
        roll->UpdateWindow();
        repaint.push_back(Milliseconds(start));
    }
    for (int run = 0; run < kRuns; ++run) {
        if (roll->GetFirstVisibleBar() > notes / 2 / kNotesPerBar - 10)
            window->SendMessage(WM_HSCROLL, SB_LEFT, hbar);
        auto start = BenchClock::now();
        window->SendMessage(WM_HSCROLL, SB_LINERIGHT, hbar);
        lane->UpdateWindow();
        if (conductor)
            conductor->UpdateWindow();
        hscroll.push_back(Milliseconds(start));
    }
    for (int run = 0; run < kRuns; ++run) {
        if (form->GetScrollBar()->GetScrollPos() >= form->GetScrollBar()->GetScrollLimit())
            form->SendMessage(WM_VSCROLL, SB_TOP, vbar);
        auto start = BenchClock::now();
        form->SendMessage(WM_VSCROLL, SB_LINEDOWN, vbar);
        vscroll.push_back(Milliseconds(start));
    }
    for (int run = 0; run < kRuns; ++run) {
        const UINT command = roll->GetZoom().cx >= CPianoView::kMaxZoomX ? ID_ZOOM_HORZ_OUT : ID_ZOOM_HORZ_IN;
        auto start = BenchClock::now();
        tiling->SendMessage(WM_COMMAND, command);
        roll->UpdateWindow();
        lane->UpdateWindow();
        if (conductor)
            conductor->UpdateWindow();
        zoom.push_back(Milliseconds(start));
    }
    figures.repaint = Median(repaint);
    figures.hscroll = Median(hscroll);
    figures.vscroll = Median(vscroll);
    figures.zoom = Median(zoom);
    host.DestroyWindow();
    return figures;
}

}  // namespace

int main()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    kiv::test::UiApp();
    CWinApp app("KivPianoBench");
    // The window makes its conductor lanes by class name: naming them links them in.
    [[maybe_unused]] const CRuntimeClass* volatile lanes = RUNTIME_CLASS(CConductorView);
    [[maybe_unused]] const CRuntimeClass* volatile header = RUNTIME_CLASS(CConductorLeftView);
    WriteGridSetting(app, 3, 3);  // sixteenths, shown
    for (int notes : {200000, 1000000}) {
        const SFigures f = Measure(notes);
        std::printf("notes=%d repaint_ms=%.2f hscroll_ms=%.2f vscroll_ms=%.2f zoom_ms=%.2f (visible=%d)\n", notes, f.repaint,
                    f.hscroll, f.vscroll, f.zoom, f.visible);
    }
    return 0;
}
