#pragma once
// The game-engine loop setting: three process-wide values that the song file stores after the
// document's song, that the loop-point dialog edits and that the Standard MIDI File reader and
// writer turn into and out of a loop marker. The model only keeps and stores them; what they mean
// to a game engine is the document's and the dialog's business.
//
// Threads: user-interface thread.
class CArchive;

struct CGameLoopSetting {
    enum EMode : int { MODE_NONE = 0, MODE_WHOLE_SONG = 1, MODE_FROM_MEASURE = 2 };

    int enabled = 0;
    int mode = MODE_NONE;
    // 0-based.
    int measure = 0;

    void Clear() { *this = CGameLoopSetting(); }
    // Three int32: enabled, mode, measure. Load refuses (format error) what the loop dialog and
    // the MIDI file reader cannot set: enabled other than 0 or 1, an unknown mode, a measure
    // outside 0..998.
    void Store(CArchive& ar) const;
    void Load(CArchive& ar);
};

extern CGameLoopSetting g_gameLoopSetting;
