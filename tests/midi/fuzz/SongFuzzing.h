#pragma once
// What the song fuzz targets share: a song file as the document writes and opens it (the song,
// then the game-engine loop setting), the song model's process-wide state put back between
// inputs, and a failure that stops the fuzzer with its reason.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "CArchive.h"
#include "CBeatMap.h"
#include "CFile.h"
#include "CGameLoopSetting.h"
#include "CKeySigMap.h"
#include "CKivSong.h"
#include "CTempoMap.h"
#include "CTrack.h"

[[noreturn]] inline void FuzzFailure(const char* what)
{
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}

inline void RestoreSongGlobals()
{
    CBeatMap::GetGlobal()->Reset();
    g_pCurrentBeatMap = CBeatMap::GetGlobal();
    g_tempoMap.Reset();
    g_keySigMap.Reset();
    g_gameLoopSetting.Clear();
    CTrack::s_nNextId = 0;
}

inline std::vector<BYTE> StoreSongFile(const CKivSong& song)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        song.Store(ar);
        g_gameLoopSetting.Store(ar);
        ar.Close();
    }
    return file.Detach();
}

// Opens the bytes as the document opens a song file; throws what the archive throws.
inline void LoadSongFile(CKivSong& song, std::vector<BYTE> bytes)
{
    CMemFile file(std::move(bytes));
    CArchive ar(&file, CArchive::load);
    song.Load(ar, true);
    g_gameLoopSetting.Load(ar);
}
