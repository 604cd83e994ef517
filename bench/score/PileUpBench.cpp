// Notes piled on one tick: the score window (a score view of 1920 x 1080) and the piano window
// opened over new songs whose first track holds piles of notes of one key at one tick, as a file
// of note-ons without note-offs reads (each lasts to the next bar line): one pile, two piles of
// other keys half a bar apart (the later one cuts the earlier), a chord of two piles of unequal
// length, and piles of eighths a beam takes. Each shape is measured with 100,000 and 200,000
// notes in all; prints one line a shape:
//   shape=<name> score_ms=<a>,<b> score_growth=<b/a> piano_ms=<c>,<d> piano_growth=<d/c>
// the opening's CPU time (the rows made, what the window shows interpreted and laid out, the
// first repaint), the best of a few runs. Every note lies in the first screen: the figures must
// grow with the notes, twice the notes about twice the time, not four times.
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CNotationView.h"
#include "CPart.h"
#include "CPianoForm.h"
#include "CPianoSplitView.h"
#include "CPianoTilingView.h"
#include "CPianoView.h"
#include "CWinApp.h"
#include "FakeMainFrame.h"
#include "ScoreBenchWindow.h"
#include "UiTestApp.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 3;

struct SPiled {
    int tick;
    int key;
    int length;
};

struct SShape {
    const char* name;
    std::vector<SPiled> piles;
};

double ThreadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// A new song whose first ordinary track holds the shape's piles, notes in all.
void FillPiles(CKivDoc& doc, const SShape& shape, int notes)
{
    doc.OnNewDocument();
    CKivSong& song = *doc.GetSong();
    CMidiTrack* track = nullptr;
    for (CTrack* t : song.GetTrackList())
        if (auto* midi = dynamic_cast<CMidiTrack*>(t); midi && !track && t->GetId() >= 0 && t->GetKind() == TK_MIDI)
            track = midi;
    CSongLock lock = song.Lock();
    CPart* part = song.PreparePart(track, 0);
    part->SetLength(kBar);
    CEventList& events = part->GetEvents();
    const int each = notes / int(shape.piles.size());
    for (const SPiled& pile : shape.piles)
        for (int i = 0; i < each; ++i) {
            auto* note = new CMidiEvent(0, track->GetChannel(), pile.tick, MEK_NOTE, pile.key, 100, 0, pile.length);
            note->SetTrack(track, true);
            events.Add(note);
        }
    song.UpdateEnd(false);
}

// The best of the runs' CPU times of open, which opens its window over the document in the host
// and answers whether it did (0 when it did not).
template <class Open>
double BestOpen(const SShape& shape, int notes, Open open)
{
    double best = 0;
    for (int run = 0; run < kRuns; ++run) {
        FakeMainFrame frame;
        CKivDoc doc(frame);
        doc.m_bAutoDelete = FALSE;
        FillPiles(doc, shape, notes);
        CWnd host;
        const double start = ThreadCpuMilliseconds();
        if (!open(doc, host))
            return 0;
        const double ms = ThreadCpuMilliseconds() - start;
        best = run == 0 ? ms : std::min(best, ms);
        host.DestroyWindow();
    }
    return best;
}

double OpenScore(const SShape& shape, int notes)
{
    return BestOpen(shape, notes, [](CKivDoc& doc, CWnd& host) {
        CScoreSplitForm* window = nullptr;
        CScoreForm* form = nullptr;
        return OpenScoreBenchWindow(doc, host, window, form);
    });
}

double OpenPiano(const SShape& shape, int notes)
{
    return BestOpen(shape, notes, [](CKivDoc& doc, CWnd& host) {
        const int width = kScoreBenchWidth + CPianoTilingView::kHeaderWidth + 16;
        const int height = kScoreBenchHeight + CPianoTilingView::kToneBandOpen + 16;
        host.Create(nullptr, "pileup_bench", WS_POPUP | WS_VISIBLE, CRect(0, 0, width, height), nullptr, 0);
        auto* window = new CPianoSplitForm;
        doc.AddView(window);
        window->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, width, height), &host, 1);
        window->SendMessage(WM_INITIALUPDATE);
        auto* split = static_cast<CPianoSplitView*>(window->GetChildView());
        split->GetPianoForm()->GetTilingView()->GetPianoView()->UpdateWindow();
        return true;
    });
}

}  // namespace

int main()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    kiv::test::UiApp();
    CWinApp app("KivPileUpBench");
    app.DeleteProfileSection(CNotationView::kSettingsSection);
    app.DeleteProfileSection(CPianoView::kSettingsSection);
    if (!LoadScoreBenchFont())
        return 1;
    const SShape shapes[] = {
        {"one-key-one-tick", {{0, 60, kBar}}},
        {"cut-by-a-later-pile", {{0, 60, kBar}, {960, 64, 960}}},
        {"unequal-chord", {{0, 60, kBar}, {0, 64, 480}}},
        {"beamed-eighths", {{0, 60, 240}, {240, 64, 240}}},
    };
    for (const SShape& shape : shapes) {
        const double score[] = {OpenScore(shape, 100000), OpenScore(shape, 200000)};
        const double piano[] = {OpenPiano(shape, 100000), OpenPiano(shape, 200000)};
        std::printf("shape=%s score_ms=%.0f,%.0f score_growth=%.2f piano_ms=%.0f,%.0f piano_growth=%.2f\n", shape.name,
                    score[0], score[1], score[1] / std::max(score[0], 1e-3), piano[0], piano[1],
                    piano[1] / std::max(piano[0], 1e-3));
        std::fflush(stdout);
    }
    return 0;
}
