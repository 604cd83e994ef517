// Track list speed: the track tree of a 180 x 700 bar shows a song of 200 ordinary tracks and
// its seven lanes. Prints
//   fill_ms=<x> scroll_ms=<y>
// the median time of filling the list from the song (Rebuild: every row made, column 0 sized to
// its labels) and painting it, and of one scroll step of a row down or up with the whole visible
// list painted again (more than the step needs: Qt moves the pixels and paints the row brought
// in). The paints go into a picture of the rows, as the screen would get them, so that a window
// system that shows nothing still paints. Run it again with QT_SCALE_FACTOR=2 for HiDPI.
// Targets: fill <= 50 ms, scroll <= 8 ms.
#include "BenchTiming.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMidiTrack.h"
#include "CTrackTreeCtrl.h"
#include "EEditorKind.h"
#include "FakeMainFrame.h"
#include "UiTestApp.h"

#include <QPixmap>
#include <QWidget>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kTracks = 200;
constexpr int kRuns = 21;
constexpr int kScrollSteps = 101;

void AddTracks(CKivSong& song)
{
    CSongLock lock = song.Lock();
    for (int id = int(song.GetTracks().size()); id < kTracks; ++id) {
        auto* track = new CMidiTrack(("Track " + std::to_string(id + 1)).c_str());
        track->SetSelected(id % 3 != 0);
        song.AddTrack(track, true);
    }
    song.GetDisplayOrder().clear();
    song.InitDisplayOrder();
}

}  // namespace

int main()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    kiv::test::UiApp();
    FakeMainFrame frame;
    CKivDoc doc(frame);
    doc.m_bAutoDelete = FALSE;
    doc.OnNewDocument();
    AddTracks(*doc.GetSong());

    CWnd host;
    host.Create(nullptr, "tracklist_bench", WS_POPUP | WS_VISIBLE, CRect(0, 0, 180, 700), nullptr, 0);
    CTrackTreeCtrl tree;
    tree.Create(0, CRect(0, 0, 180, 700), &host, 1549);
    tree.MarkRowsForEditor(EDITOR_SCORE, false);
    QWidget* rows = tree.GetClientWidget();

    std::vector<double> fill;
    for (int run = 0; run < kRuns; ++run) {
        auto start = BenchClock::now();
        tree.Rebuild(&doc, true);
        rows->grab();
        fill.push_back(Milliseconds(start));
    }
    if (tree.GetItemCount() != kTracks + 7)
        std::fprintf(stderr, "the list shows %d rows\n", tree.GetItemCount());

    std::vector<double> scroll;
    const int height = tree.GetRowHeight();
    for (int step = 0; step < kScrollSteps; ++step) {
        const bool down = (step / 40) % 2 == 0;
        auto start = BenchClock::now();
        tree.Scroll(CSize(0, down ? height : -height));
        rows->grab();
        scroll.push_back(Milliseconds(start));
    }
    std::printf("fill_ms=%.2f scroll_ms=%.2f\n", Median(fill), Median(scroll));
    tree.DestroyWindow();
    host.DestroyWindow();
    return 0;
}
