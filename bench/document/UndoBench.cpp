// Undo speed on a 16-track song of 200,000 notes (--notes N for another size): for a track-scope register (one note of one
// track moved) and a song-scope register (the same edit), the time of the whole edit with both
// snapshots and the push, of its undo and of its redo, the median of several runs:
//   notes=<N> scope=track do_ms=<t> undo_ms=<t> redo_ms=<t>
//   notes=<N> scope=song do_ms=<t> undo_ms=<t> redo_ms=<t>
// The snapshots go to the private undo directory as in the program ($XDG_RUNTIME_DIR or /tmp).
#include <cstdio>
#include <vector>

#include "BenchTiming.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CStUndoRegister.h"
#include "FakeMainFrame.h"

namespace {

constexpr int kTracks = 16;
constexpr int kDefaultNotes = 200000;
int g_notes = kDefaultNotes;
constexpr int kStep = 120;
constexpr int kRuns = 7;

// The new document's sixteen tracks, each filled with back-to-back notes in its one part.
void FillSong(CKivSong& song)
{
    CSongLock lock = song.Lock();
    const int perTrack = g_notes / kTracks;
    for (int t = 0; t < kTracks; ++t) {
        CMidiTrack& track = TrackAt(song, t);
        CPart* part = track.GetParts().begin()->second.get();
        part->SetLength(perTrack * kStep);
        for (int i = 0; i < perTrack; ++i) {
            auto* note = new CMidiEvent(0, t, i * kStep + kStep, MEK_NOTE, 48 + i % 36, 100, 0, kStep / 2);
            note->SetTrack(&track, true);
            part->GetEvents().Add(note);
        }
    }
    song.UpdateEnd(false);
}

CMusicEvent* MiddleNote(CKivSong& song, int trackIndex)
{
    CEventList& events = TrackAt(song, trackIndex).GetParts().begin()->second->GetEvents();
    auto it = events.lower_bound(g_notes / kTracks / 2 * kStep);
    return it->second;
}

void Measure(CKivDoc& doc, const char* scope, bool songScope)
{
    CKivSong& song = *doc.GetSong();
    std::vector<double> doMs, undoMs, redoMs;
    for (int run = 0; run < kRuns; ++run) {
        CMidiTrack& track = TrackAt(song, 5);
        CMusicEvent* note = MiddleNote(song, 5);
        auto start = BenchClock::now();
        {
            std::unique_ptr<CStUndoRegister> reg;
            if (songScope)
                reg = MakeSongRegister(doc);
            else
                reg = MakeTrackRegister(doc, track);
            song.RefileEvent(note, &track, note->GetTick() + kStep / 2);
        }
        doMs.push_back(Milliseconds(start));
        start = BenchClock::now();
        doc.OnEditUndo();
        undoMs.push_back(Milliseconds(start));
        start = BenchClock::now();
        doc.OnEditRedo();
        redoMs.push_back(Milliseconds(start));
        doc.OnEditUndo();
    }
    std::printf("notes=%d scope=%s do_ms=%.2f undo_ms=%.2f redo_ms=%.2f\n", g_notes, scope, Median(doMs), Median(undoMs),
                Median(redoMs));
}

}  // namespace

int main(int argc, char** argv)
{
    g_notes = NotesArgument(argc, argv, kDefaultNotes);
    FakeMainFrame frame;
    CKivDoc doc(frame);
    doc.m_bAutoDelete = FALSE;
    doc.OnNewDocument();
    FillSong(*doc.GetSong());
    Measure(doc, "track", false);
    Measure(doc, "song", true);
    return 0;
}
