#pragma once
// The ids of the program's strings and commands, shared by the string table, the menus and the
// code that shows or handles them.
#include "WinTypes.h"

// Strings (the texts are in KivStrings.cpp).
enum : UINT {
    IDS_NO_DRUM_TONE_DEFINITION = 405,  // OUTPUT 1 has no sound module for the drum staff assignment
    IDS_BAR_LIMIT = 408,             // the edit would take the song past 999 bars
    IDS_NO_MIDI_OUTPUT = 413,        // no output port usable, or a track bound to one without a device
    IDS_GAME_LOOP_PRODUCTS = 415,    // the loop-point setting serves two products only
    IDS_NOT_A_VALID_FILE = 416,      // %1: the file's title
    IDS_ASK_TO_SAVE = 417,
    IDS_VELOCITY_CHANGE_TIP = 10004,  // the tip of the drum velocity change
    IDS_BANK_LSB_TIP = 10012,         // the tips of the tone dialog's bank labels
    IDS_BANK_MSB_TIP = 10013,
    IDS_TRACK = 33065,               // the default name of a new track, before its number
    IDS_SAVE_AS_TITLE = 61441,
    IDS_SAVE_COPY_TITLE = 61444,
    IDS_INVALID_FILE_NAME = 61696,
    IDS_FAILED_TO_OPEN_DOC = 61697,
    IDS_FAILED_TO_SAVE_DOC = 61698,
    // The file errors of an open or a save, each with %1 the file's path.
    IDS_FILE_NOT_FOUND = 61704,
    IDS_FILE_DISK_FULL = 61705,
    IDS_FILE_ACCESS_READ = 61706,
    IDS_FILE_ACCESS_WRITE = 61707,
};

// Cursors (KivCursors.cpp).
enum : UINT {
    IDC_ERASER = 328,  // the eraser tool's
    IDC_PENCIL = 329,  // the pencil tool's
};

// Menus.
enum : UINT {
    IDR_TRACK_OUT = 133,  // the channels 1 to 16 of the per-track output dialog
};

// Icons (their numbers are apart from those of bitmaps).
enum : UINT {
    // The note-bar colour swatches: green, orange, red, blue, yellow, aqua.
    IDI_NOTE_BAR_GREEN = 186,
    IDI_NOTE_BAR_ORANGE = 187,
    IDI_NOTE_BAR_RED = 190,
    IDI_NOTE_BAR_BLUE = 192,
    IDI_NOTE_BAR_YELLOW = 194,
    IDI_NOTE_BAR_AQUA = 196,
    IDI_NOTE_EIGHTH = 796,
    IDI_NOTE_32ND = 797,
    IDI_NOTE_16TH = 799,
    IDI_CHORD_WHOLE_SONG = 812,
    IDI_CHORD_SELECTED_RANGE = 813,
    IDI_LYRIC_LINES_1 = 814,  // to IDI_LYRIC_LINES_1 + 3: one to four lyric lines
    IDI_TAB_FIRST_STRING_UP = 818,
    IDI_TAB_FIRST_STRING_DOWN = 819,
};

// Commands.
enum : UINT {
    ID_TRACK_OUT_1 = 32904,  // to ID_TRACK_OUT_1 + 15: channel 1 to 16
    ID_MIDI_PORT_SETTINGS = 32772,
    ID_MIDI_WORD_DIALOG = 32982,
    // The editors' zoom; the scroll forms' buttons send them, their tool tips are these strings.
    ID_ZOOM_HORZ_IN = 33083,
    ID_ZOOM_HORZ_OUT = 33084,
    ID_ZOOM_VERT_IN = 33085,
    ID_ZOOM_VERT_OUT = 33086,
    ID_SAMPLE_DATA = 33110,
    ID_GAME_LOOP_SETTING = 33213,
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_SAVE = 57603,
    ID_FILE_SAVE_AS = 57604,
    ID_FILE_PRINT_DIRECT = 57607,
    ID_FILE_PRINT = 57609,
    ID_EDIT_UNDO = 57643,
    ID_EDIT_REDO = 57644,
    ID_APP_EXIT = 57665,
};
