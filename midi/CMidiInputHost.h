#pragma once
// What the input path needs of the MIDI thread that owns it: the song, the tick that sounds,
// how far a song may reach, and a way to tell the windows that input arrived. Every call comes
// from the MIDI thread.
#include "WinTypes.h"

class CSong;

class CMidiInputHost {
public:
    virtual ~CMidiInputHost() = default;

    // The song input is recorded into; null while the thread has none.
    virtual CSong* GetInputSong() = 0;
    // The song tick an arriving message is recorded at: the one sounding as it arrives (the
    // scheduler's heard tick, not its look-ahead clock).
    virtual int GetInputTick() = 0;
    // The scheduler's end limit: the last tick a song may hold (the last tick before bar 1000).
    virtual int GetEndLimit() = 0;
    // Broadcasts WM_KIV_PLAYER_NOTIFY with the code and value to the listening windows.
    virtual void NotifyInput(WPARAM code, LPARAM value) = 0;
};
