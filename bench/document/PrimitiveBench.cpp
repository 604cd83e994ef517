// Song-wide edit primitives on a 16-track song: a paste (CKivDoc::PasteEventsAt) and an add
// (CKivDoc::AddEvents) of 16 x 5,000 notes, all tracks at once, each track's notes leaving the
// caller's list as that track is done; each the median of several runs on a fresh song:
//   paste_ms=<t> add_ms=<t>
// then the same with every count doubled, to show that the time grows with the counts, not with
// their product:
//   x2 paste_ms=<t> add_ms=<t>
#include <cstdio>
#include <vector>

#include "BenchTiming.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CRect.h"
#include "FakeMainFrame.h"

namespace {

constexpr int kTracks = 16;
constexpr int kNotesPerTrack = 5000;
constexpr int kStep = 60;
constexpr int kRuns = 5;

// Back-to-back notes for every track, in one list, from tick 0 on.
void FillList(CKivSong& song, CEventList& list, int perTrack)
{
    for (int t = 0; t < kTracks; ++t) {
        CMidiTrack& track = TrackAt(song, t);
        for (int i = 0; i < perTrack; ++i) {
            auto* note = new CMidiEvent(0, 0, i * kStep, MEK_NOTE, 48 + i % 36, 100, 0, kStep);
            note->SetTrack(&track, true);
            list.Add(note);
        }
    }
}

struct Times {
    double paste;
    double add;
};

Times Measure(CKivDoc& doc, int scale)
{
    const int perTrack = kNotesPerTrack * scale;
    std::vector<double> paste, add;
    for (int run = 0; run < kRuns; ++run) {
        doc.OnNewDocument();
        CKivSong& song = *doc.GetSong();
        CEventList list;
        FillList(song, list, perTrack);
        const CRect area(1920, 0, 1920 + perTrack * kStep, 0);
        auto start = BenchClock::now();
        doc.PasteEventsAt(list, nullptr, &area, TRUE, FALSE);
        paste.push_back(Milliseconds(start));
        if (!list.empty())
            std::fprintf(stderr, "the paste left events to insert\n");

        // Added after the pasted notes, where nothing collides.
        CEventList more;
        FillList(song, more, perTrack);
        start = BenchClock::now();
        doc.AddEvents(more, nullptr, 3840 + perTrack * kStep, TRUE, FALSE, FALSE);
        add.push_back(Milliseconds(start));
        if (!more.empty())
            std::fprintf(stderr, "the add left events to insert\n");
    }
    return {Median(paste), Median(add)};
}

}  // namespace

int main()
{
    FakeMainFrame frame;
    CKivDoc doc(frame);
    doc.m_bAutoDelete = FALSE;
    const Times once = Measure(doc, 1);
    std::printf("paste_ms=%.2f add_ms=%.2f\n", once.paste, once.add);
    const Times twice = Measure(doc, 2);
    std::printf("x2 paste_ms=%.2f add_ms=%.2f\n", twice.paste, twice.add);
    return 0;
}
