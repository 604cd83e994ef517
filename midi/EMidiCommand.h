#pragma once
// The sub-commands of WM_KIV_MIDI_COMMAND, which a player posts to its MIDI thread with a
// CMidiThreadMessage. Code 33 is not used.
#include "WinTypes.h"

enum EMidiCommand : UINT {
    MIDI_COMMAND_WAKE = 16,               // re-read the wait handles
    MIDI_COMMAND_MASTER_VOLUME = 17,      // value: 14-bit master volume, every open entry
    MIDI_COMMAND_REVERB_ALL = 18,         // value: controller 91 on every channel of every open entry
    MIDI_COMMAND_CHORUS_ALL = 19,         // controller 93 likewise
    MIDI_COMMAND_VARIATION_ALL = 20,      // controller 94 likewise
    MIDI_COMMAND_LOCATE_PLAY = 21,        // value: tick
    MIDI_COMMAND_LOCATE = 22,             // value: tick
    MIDI_COMMAND_PAN_ALL = 23,            // controller 10 likewise
    MIDI_COMMAND_TEMPO_SCALE = 24,        // value: percent
    MIDI_COMMAND_TRANSPOSE = 25,          // value: semitones
    MIDI_COMMAND_CHANNEL_VOLUME = 26,     // port, channel, value: controller 7
    MIDI_COMMAND_CHANNEL_REVERB = 27,     // controller 91
    MIDI_COMMAND_CHANNEL_CHORUS = 28,     // controller 93
    MIDI_COMMAND_CHANNEL_VARIATION = 29,  // controller 94
    MIDI_COMMAND_CHANNEL_PAN = 30,        // controller 10
    MIDI_COMMAND_INPUT_DEVICE = 31,       // the message's device (or null)
    MIDI_COMMAND_RECORD_FLAG = 32,        // value: 0 or 1
    MIDI_COMMAND_ALL_NOTES_OFF = 34,
    MIDI_COMMAND_RESET_DEVICES = 35,      // value: 1 to send the wanted channel setup again
};
