#pragma once
// The message numbers the MIDI engine posts: notices to the windows, commands to a player's MIDI
// thread and timer commands to a timer thread.
#include "ThreadMessageQueue.h"

// The application's message range starts at 0x8000 (WM_APP, defined with the window layer).
constexpr UINT WM_KIV_PLAYER_NOTIFY = 0x8000 + 1000;
constexpr UINT WM_KIV_MIDI_COMMAND = 0x8000 + 1100;
constexpr UINT WM_KIV_TIMER_COMMAND = 0x8000 + 1200;

// Sub-commands of WM_KIV_TIMER_COMMAND; the start command's value is the period in milliseconds.
enum ETimerCommand : UINT {
    TIMER_COMMAND_START = 1,
    TIMER_COMMAND_STOP = 2,
};
