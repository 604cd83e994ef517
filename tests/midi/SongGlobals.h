#pragma once
// The song model's process-wide state as a new process has it: conductor maps at their defaults,
// the beat map current, the track id counter at 0. Fixtures that build songs call it on both
// sides of a test, so that no test sees another's tempo or time signatures.
#include "CBeatMap.h"
#include "CKeySigMap.h"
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
