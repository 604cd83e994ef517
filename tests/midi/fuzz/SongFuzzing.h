#pragma once
// What the song fuzz targets share: the song file as the document writes and opens it
// (SongFileBytes.h), the song model's process-wide state put back between inputs, and a failure
// that stops the fuzzer with its reason.
#include <cstdio>
#include <cstdlib>

#include "CException.h"
#include "CGameLoopSetting.h"
#include "SongFileBytes.h"
#include "SongGlobals.h"

[[noreturn]] inline void FuzzFailure(const char* what)
{
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}

// Between inputs: the conductor maps, the track counter and the loop setting as a new process
// has them.
inline void ResetSongState()
{
    RestoreSongGlobals();
    g_gameLoopSetting.Clear();
}

// Opens a stored song afresh into again; the song must open and store the very same bytes.
inline void ReopenStoredSong(CKivSong& again, const std::vector<BYTE>& stored)
{
    ResetSongState();
    try {
        LoadSongFile(again, stored);
    } catch (const CException&) {
        FuzzFailure("a stored song does not open again");
    }
    if (StoreSongFile(again) != stored)
        FuzzFailure("a song opened again stores other bytes");
}
