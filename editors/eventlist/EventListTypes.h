#pragma once
// The event list's modes and its filter: what the rows of one shown track are, and which MIDI
// events a MIDI track lists.
#include "WinTypes.h"

// The list's mode follows the shown track's kind.
enum EEventListMode : int {
    ELM_BEAT = 0,           // the time-signature track
    ELM_TEMPO = 1,          // the tempo track
    ELM_MASTER_VOLUME = 2,  // the master-volume track
    ELM_MIDI = 3,           // a MIDI track (kinds 0 to 2)
    ELM_KEY_SIGNATURE = 4,  // the key-signature track, which the list never shows
};

// The filter word's bits; a set bit lists those events, the word 0 lists every kind the list
// shows. Controllers other than those named here, system-exclusive, pressure, meta and NRPN
// events and stored rests are never listed.
enum EEventFilter : WORD {
    EVF_NOTE = 0x001,         // notes and note-offs
    EVF_TRACKVOLUME = 0x002,  // controller 7
    EVF_PANPOT = 0x004,       // controller 10
    EVF_CC11 = 0x008,         // controller 11
    EVF_REVERB = 0x010,       // controller 91
    EVF_CHORUS = 0x020,       // controller 93
    EVF_DELAY = 0x040,        // controller 94
    EVF_PROGRAM = 0x080,      // program changes, controllers 0 and 32 (the bank)
    EVF_PITCHBEND = 0x100,
    EVF_PBRANGE = 0x200,      // every RPN event
};
