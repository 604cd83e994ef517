// Piano roll editing speed on a song of 200,000 notes (--notes N for another size), a sixteenth
// on each of sixteen tracks: with the roll showing track 0, a rubber band selects the first 12,500
// notes of that track (all of them at the default size), the mouse moves them one
// beat (press on one of them, drag, release: the commit with its collision check and its undo
// snapshots), then the move is undone. Prints
//   notes=<N> band_ms=<x> move_ms=<y> undo_ms=<z> drag_step_ms=<w>
// the medians of the band (press, drag, release with the selection), of the release that commits
// the move, of the undo, and of one mouse-move step of the drag (the XOR outlines of the moved
// notes). Targets: each at most 50 ms, a drag step at most 4 ms.
#include "BenchTiming.h"
#include "CDrumDrawer.h"
#include "CKivDoc.h"
#include "CKivDocSettings.h"
#include "CKivSong.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CPianoForm.h"
#include "CPianoSplitView.h"
#include "CPianoTilingView.h"
#include "CPianoView.h"
#include "CWinApp.h"
#include "EEditTool.h"
#include "FakeMainFrame.h"
#include "UiTestApp.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <cstdio>
#include <vector>

namespace {

constexpr int kTracks = 16;
int g_notesPerTrack = 200000 / kTracks;
// The band takes the first 12,500 notes of track 0 at every song size: a bigger song only adds
// notes after them.
constexpr int kBandNotes = 12500;
constexpr int kKeysPerStep = 25;
constexpr int kStep = 240;  // on the snap grid, so that every note keeps its place in the chord
constexpr int kRuns = 9;
constexpr int kDragSteps = 41;

void FillSong(CKivSong& song)
{
    CSongLock lock = song.Lock();
    // Two bars of room after the band's notes, so that moving them collides with nothing.
    const auto tickOf = [](int i) { return i / kKeysPerStep * kStep + (i >= kBandNotes ? 2 * 1920 : 0); };
    const int end = tickOf(g_notesPerTrack - 1) + kStep;
    int trackIndex = 0;
    for (CTrack* t : song.GetTrackList()) {
        auto* track = dynamic_cast<CMidiTrack*>(t);
        if (!track || track->GetId() < 0 || trackIndex >= kTracks)
            continue;
        CPart* part = song.PreparePart(track, 0);
        part->SetLength((end / 1920 + 2) * 1920);
        CEventList& events = part->GetEvents();
        for (int i = 0; i < g_notesPerTrack; ++i) {
            auto* note = new CMidiEvent(0, track->GetChannel(), tickOf(i), MEK_NOTE,
                                        30 + 2 * (i % kKeysPerStep) + trackIndex % 2, 100, 0, kStep / 2);
            note->SetTrack(track, true);
            events.Add(note);
        }
        ++trackIndex;
    }
    song.UpdateEnd(false);
}

void Mouse(CPianoView* roll, QEvent::Type type, QPoint p)
{
    QWidget* client = roll->GetClientWidget();
    const bool down = type != QEvent::MouseButtonRelease;
    QMouseEvent e(type, QPointF(p), QPointF(client->mapToGlobal(p)), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  down ? Qt::MouseButtons(Qt::LeftButton) : Qt::MouseButtons(), Qt::NoModifier);
    QApplication::sendEvent(client, &e);
}

QPoint ClientOf(CPianoView* roll, int tick, int key)
{
    CRect row;
    roll->GetDrawer()->GetRowRect(key, row);
    const CPoint p = roll->LayoutToClient(CPoint(roll->TickToX(tick), (row.top + row.bottom) / 2));
    return QPoint(p.x, p.y);
}

int SelectedCount(CKivSong& song)
{
    CEventList selected(true);
    song.GetSelectedTrackEvents(selected, nullptr, false);
    return int(selected.size());
}

}  // namespace

int main(int argc, char** argv)
{
    g_notesPerTrack = NotesArgument(argc, argv, g_notesPerTrack * kTracks) / kTracks;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    kiv::test::UiApp();
    CWinApp app("KivPianoEditBench");
    app.DeleteProfileSection(CPianoView::kSettingsSection);
    WriteGridSetting(app, 2, 0);  // snap to eighths, no grid lines
    FakeMainFrame frame;
    CKivDoc doc(frame);
    doc.m_bAutoDelete = FALSE;
    doc.OnNewDocument();
    FillSong(*doc.GetSong());
    doc.SetEditTool(kEditModeFirstCommand + EDIT_TOOL_ARROW);
    CKivSong& song = *doc.GetSong();

    const int width = 1920 + CPianoTilingView::kHeaderWidth + 16;
    const int height = 1080 + CPianoTilingView::kToneBandOpen + 16;
    CWnd host;
    host.Create(nullptr, "piano_edit_bench", WS_POPUP | WS_VISIBLE, CRect(0, 0, width, height), nullptr, 0);
    auto* window = new CPianoSplitForm;
    doc.AddView(window);
    window->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, width, height), &host, 1);
    window->SendMessage(WM_INITIALUPDATE);
    CPianoView* roll = static_cast<CPianoSplitView*>(window->GetChildView())->GetPianoForm()->GetTilingView()->GetPianoView();
    roll->ScrollToPosition(CPoint(0, 0));
    roll->UpdateWindow();

    const int lastTick = (kBandNotes / kKeysPerStep - 1) * kStep;
    std::vector<double> band, move, undo, step;
    for (int run = 0; run < kRuns; ++run) {
        // From the top left corner to past the last note and below the lowest row.
        auto start = BenchClock::now();
        Mouse(roll, QEvent::MouseButtonPress, QPoint(1, 1));
        Mouse(roll, QEvent::MouseMove, ClientOf(roll, lastTick + kStep, 0) + QPoint(0, 4000));
        Mouse(roll, QEvent::MouseButtonRelease, ClientOf(roll, lastTick + kStep, 0) + QPoint(0, 4000));
        band.push_back(Milliseconds(start));
        if (SelectedCount(song) != kBandNotes)
            std::fprintf(stderr, "the band selected %d notes\n", SelectedCount(song));

        // Press on a note, drag it back and forth, then one beat to the right.
        const QPoint press = ClientOf(roll, 960 + 40, 30);
        Mouse(roll, QEvent::MouseButtonPress, press);
        for (int i = 0; i < kDragSteps; ++i) {
            const QPoint at = ClientOf(roll, (i % 2 ? 1440 : 1920) + 40, 30 + i % 3);
            auto s = BenchClock::now();
            Mouse(roll, QEvent::MouseMove, at);
            step.push_back(Milliseconds(s));
        }
        const QPoint to = ClientOf(roll, 1440 + 40, 30);
        Mouse(roll, QEvent::MouseMove, to);
        start = BenchClock::now();
        Mouse(roll, QEvent::MouseButtonRelease, to);
        move.push_back(Milliseconds(start));
        if (doc.IsBusy(CKivDoc::BUSY_EDIT_REQUEST))
            std::fprintf(stderr, "the move collided\n");

        start = BenchClock::now();
        doc.OnEditUndo();
        undo.push_back(Milliseconds(start));
        roll->UpdateWindow();
        doc.ClearSelection(TRUE);
    }
    std::printf("notes=%d band_ms=%.2f move_ms=%.2f undo_ms=%.2f drag_step_ms=%.3f\n", g_notesPerTrack * kTracks, Median(band), Median(move), Median(undo),
                Median(step));
    host.DestroyWindow();
    return 0;
}
