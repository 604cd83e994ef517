#pragma once
// The player's notices: WM_KIV_PLAYER_NOTIFY carries one of these codes as wParam and its value
// as lParam.
#include "WinTypes.h"

enum EPlayerNotify : WPARAM {
    PLAYER_NOTIFY_STARTED = 1,          // lParam: the sending scheduler's address
    PLAYER_NOTIFY_STOPPED = 2,          // lParam: the sending scheduler's address
    PLAYER_NOTIFY_LOCATED_PLAY = 4,     // lParam: the position tick; playback follows
    PLAYER_NOTIFY_LOCATED = 5,          // lParam: the position tick
    PLAYER_NOTIFY_PLAYING = 6,          // lParam: the position tick
    PLAYER_NOTIFY_POSITION = 7,         // lParam: the position tick
    PLAYER_NOTIFY_PROGRAM_SENT = 8,     // lParam: PlayerNotifyEventValue(track, 3, b, a)
    PLAYER_NOTIFY_RECORD_STARTED = 9,   // lParam: 0
    PLAYER_NOTIFY_RECORD_ENDED = 10,    // lParam: the record track's id
    PLAYER_NOTIFY_TRANSPOSE = 11,       // lParam: the semitones
    PLAYER_NOTIFY_TEMPO_SCALE = 12,     // lParam: the percent
    PLAYER_NOTIFY_MIDI_INPUT = 13,      // lParam: PlayerNotifyInputValue(port, status, data 1, data 2)
    PLAYER_NOTIFY_CONTROL_SENT = 14,    // lParam: PlayerNotifyEventValue(track, 4, b, a)
    PLAYER_NOTIFY_DEVICES_RESET = 15,   // lParam: 0
};

// The value of notices 8 and 14: the track id's low byte (0xFF without a track), the event kind,
// then the event's b and a, one byte each from the top.
constexpr LPARAM PlayerNotifyEventValue(int trackId, int kind, int b, int a)
{
    return LPARAM(LONG((DWORD(trackId & 0xFF) << 24) | (DWORD(kind & 0xFF) << 16) | (DWORD(b & 0xFF) << 8) |
                       DWORD(a & 0xFF)));
}

// The value of notice 13: port index, status, data 2 and data 1, one byte each from the top.
constexpr LPARAM PlayerNotifyInputValue(int port, int status, int data1, int data2)
{
    return LPARAM(LONG((DWORD(port & 0xFF) << 24) | (DWORD(status & 0xFF) << 16) | (DWORD(data2 & 0xFF) << 8) |
                       DWORD(data1 & 0xFF)));
}
