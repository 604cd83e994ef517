// Edit strategy speed on a 16-track song of 200,000 notes (12,500 a track): a paste of 10,000
// notes into track 0 replacing the notes it covers, and a move of 10,000 selected notes of track
// 1 by one beat (taken out, then added back with the collision check), each the median of
// several runs on a fresh song:
//   paste_ms=<t> move_ms=<t>
// then the same with every count doubled, to show that the time grows with the counts:
//   x2 paste_ms=<t> move_ms=<t>
#include <cstdio>
#include <vector>

#include "BenchTiming.h"
#include "CEventEdit.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "FakeMainFrame.h"

namespace {

constexpr int kTracks = 16;
constexpr int kNotesPerTrack = 12500;
constexpr int kEdited = 10000;
// Back-to-back thirty-second notes, so that the doubled song still fits in 999 bars.
constexpr int kStep = 60;
constexpr int kBeat = 480;
// Keys repeat every 36 notes: a note moved by one beat (8 notes) never lands on its own key.
constexpr int kKeySpread = 36;
constexpr int kRuns = 5;

CMidiEvent* NewNote(CMidiTrack& track, int tick, int index)
{
    auto* note = new CMidiEvent(0, 0, tick, MEK_NOTE, 48 + index % kKeySpread, 100, 0, kStep);
    note->SetTrack(&track, true);
    return note;
}

// A new document song with every track filled with back-to-back notes in its one part.
void FillSong(CKivDoc& doc, int notesPerTrack)
{
    doc.OnNewDocument();
    CKivSong& song = *doc.GetSong();
    CSongLock lock = song.Lock();
    for (int t = 0; t < kTracks; ++t) {
        CMidiTrack& track = TrackAt(song, t);
        CPart* part = track.GetParts().begin()->second.get();
        for (int i = 0; i < notesPerTrack; ++i)
            part->GetEvents().Add(NewNote(track, kBeat * 4 + i * kStep, i));
        CSong::FitPartLength(part, nullptr, 0);
    }
    song.UpdateEnd(false);
}

int CountNotes(const CMidiTrack& track)
{
    int count = 0;
    for (const auto& part : track.GetParts()) {
        for (const auto& entry : part.second->GetEvents())
            count += static_cast<CMidiEvent*>(entry.second)->GetKind() == MEK_NOTE ? 1 : 0;
    }
    return count;
}

struct Times {
    double paste;
    double move;
};

Times Measure(CKivDoc& doc, int scale)
{
    const int perTrack = kNotesPerTrack * scale;
    const int edited = kEdited * scale;
    std::vector<double> paste, move;
    for (int run = 0; run < kRuns; ++run) {
        FillSong(doc, perTrack);
        CKivSong& song = *doc.GetSong();

        // Pasted over the middle of track 0: every note it covers there goes.
        CMidiTrack& target = TrackAt(song, 0);
        CEventList pasted;
        for (int i = 0; i < edited; ++i)
            pasted.Add(NewNote(target, i * kStep, i + 1));
        CEventEdit* strategy = doc.FindEventEdit(pasted);
        const int at = kBeat * 4 + (perTrack - edited) / 2 * kStep;
        auto start = BenchClock::now();
        strategy->Paste(pasted, &target, at);
        paste.push_back(Milliseconds(start));

        // The first notes of track 1, selected, one beat later.
        CMidiTrack& moved = TrackAt(song, 1);
        CEventList selected;
        const CEventList& events = moved.GetParts().begin()->second->GetEvents();
        for (auto it = events.begin(); it != events.end() && selected.GetCount() < edited; ++it) {
            if (static_cast<CMidiEvent*>(it->second)->GetKind() == MEK_NOTE) {
                it->second->SetSelected(true);
                selected.Insert(it->second, it->first);
            }
        }
        const int first = selected.begin()->first;
        start = BenchClock::now();
        strategy->Delete(selected, &moved, FALSE);
        strategy->Add(selected, &moved, first + kBeat, FALSE);
        move.push_back(Milliseconds(start));
        if (CountNotes(target) != perTrack || CountNotes(moved) != perTrack)
            std::fprintf(stderr, "an edit did not replace or move the notes it should have\n");
    }
    return {Median(paste), Median(move)};
}

}  // namespace

int main()
{
    FakeMainFrame frame;
    CKivDoc doc(frame);
    doc.m_bAutoDelete = FALSE;
    const Times once = Measure(doc, 1);
    std::printf("paste_ms=%.2f move_ms=%.2f\n", once.paste, once.move);
    const Times twice = Measure(doc, 2);
    std::printf("x2 paste_ms=%.2f move_ms=%.2f\n", twice.paste, twice.move);
    return 0;
}
