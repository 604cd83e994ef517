// Whole-song edits on a song of 200,000 notes (16 tracks of 12,500): inserting two measures near
// the start and deleting them again, both moving nearly every event; and 1,000 notes of a
// 100,000-note part refiled one by one after an editor moved them, which must not walk the part
// for every note. The songs are built outside the timing.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "CBeatMap.h"
#include "CKivSong.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CTempoMap.h"
#include "NoteSongs.h"

namespace {

constexpr int kBar = 1920;

std::unique_ptr<CKivSong> MakeSong(int tracks, int notesPerTrack, std::vector<CMidiEvent*>* notes)
{
    std::unique_ptr<CKivSong> song = MakeNoteSong<CKivSong>(tracks, notesPerTrack, 12, notes);
    song->UpdateEnd(false);
    return song;
}

void BM_InsertAndDeleteMeasures(benchmark::State& state)
{
    std::unique_ptr<CKivSong> song = MakeSong(16, 12500, nullptr);
    for (auto _ : state) {
        song->SetPosition(CSong::POS_RANGE_START, kBar);
        song->SetPosition(CSong::POS_RANGE_END, kBar);
        song->InsertMeasures(2);
        song->SetPosition(CSong::POS_RANGE_END, 3 * kBar - 1);
        song->DeleteMeasures();
        // The parts as they were: a build whose deletes left them long would grow the song
        // towards measure 999, so that every build times the same song.
        state.PauseTiming();
        for (CTrack* track : song->GetTracks())
            static_cast<CMidiTrack*>(track)->GetParts().begin()->second->SetLength(12500 * kNoteStep);
        song->UpdateEnd(false);
        state.ResumeTiming();
    }
    auto* track = static_cast<CMidiTrack*>(song->GetTracks().front());
    if (track->GetParts().begin()->second->GetEvents().GetCount() != 12500)
        state.SkipWithError("wrong count");
}
BENCHMARK(BM_InsertAndDeleteMeasures)->Unit(benchmark::kMillisecond);

void BM_RefileMovedNotes(benchmark::State& state)
{
    const int total = 100000;
    const int moved = 1000;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<CMidiEvent*> notes;
        std::unique_ptr<CKivSong> song = MakeSong(1, total, &notes);
        auto* track = static_cast<CMidiTrack*>(song->GetTracks().front());
        state.ResumeTiming();
        for (int i = 0; i < moved; ++i) {
            CMidiEvent* note = notes[size_t(i) * (total / moved)];
            int tick = note->GetTick() + 60;
            note->SetTick(tick);
            song->RefileEvent(note, track, tick);
        }
        state.PauseTiming();
        song.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RefileMovedNotes)->Unit(benchmark::kMillisecond);

}  // namespace
