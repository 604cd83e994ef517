// Score rows of a song of very many tracks: the score window (a score view of 1920 x 1080) over a
// new song grown to 12,500, 25,000, 50,000 and 100,000 shown MIDI tracks of one note each (as an
// import of a file of that many tracks leaves one). Prints one line a song:
//   tracks=<n> open_ms=<a> rebuild_ms=<b>
// the time of opening the score (the rows made and stacked, the first repaint) and the median
// time of building its rows again with every row kept (a change of the display order). Both must
// grow in proportion to the tracks: twice the tracks, about twice the time.
#include "BenchTiming.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CNotationView.h"
#include "CPart.h"
#include "CWinApp.h"
#include "FakeMainFrame.h"
#include "ScoreBenchWindow.h"
#include "UiTestApp.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kRebuildRuns = 3;

// Adds ordinary tracks after the new song's sixteen until it holds that many, each shown with a
// note in a part of one bar.
void GrowTracks(CKivDoc& doc, int tracks)
{
    CKivSong& song = *doc.GetSong();
    CSongLock lock = song.Lock();
    for (int made = 16; made < tracks; ++made) {
        auto* track = new CMidiTrack;
        track->SetChannel(made % 16 == 9 ? 0 : made % 16);
        track->SetSelected(true);
        song.AddTrack(track, true);
        std::unique_ptr<CPart> part = track->CreatePart(nullptr);
        part->SetLength(kBar);
        auto* note = new CMidiEvent(0, track->GetChannel(), 0, MEK_NOTE, 60, 100, 0, 480);
        note->SetTrack(track, true);
        track->AddPart(std::move(part))->GetEvents().Add(note);
    }
    song.GetDisplayOrder().clear();
    song.InitDisplayOrder();
    song.UpdateEnd(false);
}

void RunSong(int tracks)
{
    FakeMainFrame frame;
    CKivDoc doc(frame);
    doc.m_bAutoDelete = FALSE;
    doc.OnNewDocument();
    GrowTracks(doc, tracks);
    CWnd host;
    CScoreSplitForm* window = nullptr;
    CScoreForm* form = nullptr;
    const auto openStart = BenchClock::now();
    CNotationView* score = OpenScoreBenchWindow(doc, host, window, form);
    if (!score)
        return;
    const double open = Milliseconds(openStart);
    std::vector<double> rebuild;
    for (int run = 0; run < kRebuildRuns; ++run) {
        const auto start = BenchClock::now();
        score->BuildLanes();
        rebuild.push_back(Milliseconds(start));
    }
    std::printf("tracks=%d open_ms=%.1f rebuild_ms=%.1f\n", tracks, open, Median(rebuild));
    std::fflush(stdout);
    host.DestroyWindow();
}

}  // namespace

int main()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    kiv::test::UiApp();
    CWinApp app("KivTrackRowsBench");
    app.DeleteProfileSection(CNotationView::kSettingsSection);
    if (!LoadScoreBenchFont())
        return 1;
    for (int tracks : {12500, 25000, 50000, 100000})
        RunSong(tracks);
    return 0;
}
