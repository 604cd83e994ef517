#pragma once
// A song file as the document writes and opens it: the document song, then the game-engine loop
// setting.
#include <vector>

#include "CArchive.h"
#include "CFile.h"
#include "CGameLoopSetting.h"
#include "CKivSong.h"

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

// Throws what the archive throws; returns the bytes the load left unread.
inline ULONGLONG LoadSongFile(CKivSong& song, std::vector<BYTE> bytes, bool openingFile = true)
{
    CMemFile file(std::move(bytes));
    CArchive ar(&file, CArchive::load);
    song.Load(ar, openingFile);
    g_gameLoopSetting.Load(ar);
    return ar.BytesLeft();
}
