#pragma once
// The songs the edit benchmarks work on: tracks of back-to-back sixteenth notes, each track on
// its own channel in one part from tick 0, built with the conductor maps at their defaults.
#include <memory>
#include <vector>

#include "CBeatMap.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CTempoMap.h"
#include "CTrack.h"

inline constexpr int kNoteStep = 120;

// Keys rise from 60 through keySpread neighbours and start again (1: every note on 60). notes,
// when given, receives every note in the order made.
template <class Song>
std::unique_ptr<Song> MakeNoteSong(int tracks, int notesPerTrack, int keySpread,
                                   std::vector<CMidiEvent*>* notes)
{
    CBeatMap::GetGlobal()->Reset();
    g_pCurrentBeatMap = CBeatMap::GetGlobal();
    g_tempoMap.Reset();
    CTrack::s_nNextId = 0;
    auto song = std::make_unique<Song>();
    for (int t = 0; t < tracks; ++t) {
        auto* track = new CMidiTrack;
        track->SetChannel(t);
        song->AddTrack(track, false);
        CPart* part = song->PreparePart(track, 0);
        part->SetLength(notesPerTrack * kNoteStep);
        for (int i = 0; i < notesPerTrack; ++i) {
            auto* note = new CMidiEvent(0, t, i * kNoteStep, MEK_NOTE, 60 + i % keySpread, 100, 0,
                                        kNoteStep);
            note->SetTrack(track, true);
            part->GetEvents().Add(note);
            if (notes)
                notes->push_back(note);
        }
    }
    return song;
}
