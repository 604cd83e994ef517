#pragma once
// The song model's process-wide state as a new process has it: conductor maps at their defaults,
// the beat map current, the track id counter at 0. Fixtures that build songs call it on both
// sides of a test, so that no test sees another's tempo or time signatures.
#include <memory>

#include "CBeatMap.h"
#include "CKeySigMap.h"
#include "CMidiTrack.h"
#include "CSong.h"
#include "CTempoMap.h"
#include "CTrack.h"

inline void RestoreSongGlobals()
{
    CBeatMap::GetGlobal()->Reset();
    g_pCurrentBeatMap = CBeatMap::GetGlobal();
    g_tempoMap.Reset();
    g_keySigMap.Reset();
    CTrack::s_nNextId = 0;
}

// A song of sixteen MIDI tracks, track i on channel i.
inline std::unique_ptr<CSong> MakeSixteenTrackSong()
{
    auto song = std::make_unique<CSong>();
    for (int i = 0; i < 16; ++i) {
        auto* track = new CMidiTrack();
        track->SetChannel(i);
        song->AddTrack(track, false);
    }
    return song;
}
