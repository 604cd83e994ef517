#pragma once
// The ids of the program's strings and commands, shared by the string table, the menus and the
// code that shows or handles them.
#include "WinTypes.h"

// Strings (the texts are in KivStrings.cpp).
enum : UINT {
    IDS_BAR_LIMIT = 408,             // the edit would take the song past 999 bars
    IDS_NO_IMAGE_MEMORY = 419,       // an off-screen picture could not be made
    IDS_SET_TONE_TIP = 504,          // the tone lane's tip where a double click sets a tone; %s: the place
    IDS_NO_MIDI_OUTPUT = 413,        // no output port usable, or a track bound to one without a device
    IDS_GAME_LOOP_PRODUCTS = 415,    // the loop-point setting serves two products only
    IDS_NOT_A_VALID_FILE = 416,      // %1: the file's title
    IDS_ASK_TO_SAVE = 417,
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
    IDC_SET_TONE = 333,  // the tone lane's arrow where a double click makes a tone
};

// Bitmaps (KivPianoKeys.cpp): the keyboard column's key pictures, 108 x 18 for white keys and
// drum rows, 69 x 11 for black keys. A white key is magenta (RGB 255, 0, 255), meaning
// transparent, over the left 69 pixels of the rows a neighbouring black key covers.
enum : UINT {
    IDB_KEY_WHITE_TOP7 = 568,        // C and F: the black key above covers the top 7 rows
    IDB_KEY_BLACK = 569,
    IDB_KEY_WHITE_TOP3_BOTTOM3 = 570,  // D
    IDB_KEY_WHITE_BOTTOM7 = 572,     // E and B
    IDB_KEY_WHITE_TOP5_BOTTOM3 = 575,  // G
    IDB_KEY_WHITE_TOP3_BOTTOM5 = 577,  // A
    IDB_KEY_PRESSED_OFFSET = 12,     // the pressed picture of each is 12 ids on
    IDB_DRUM_ROW_PRESSED = 768,
    IDB_DRUM_ROW = 769,
};

// Menus.
enum : UINT {
    IDR_TRACK_OUT = 133,  // the channels 1 to 16 of the per-track output dialog
};

// Icons (their numbers are apart from those of bitmaps).
enum : UINT {
    IDI_NOTE_EIGHTH = 796,
    IDI_NOTE_32ND = 797,
    IDI_NOTE_16TH = 799,
    IDI_LYRIC_LINES_1 = 814,  // to IDI_LYRIC_LINES_1 + 3: one to four lyric lines
    IDI_TAB_FIRST_STRING_UP = 818,
    IDI_TAB_FIRST_STRING_DOWN = 819,
};

// Commands.
enum : UINT {
    ID_TRACK_OUT_1 = 32904,  // to ID_TRACK_OUT_1 + 15: channel 1 to 16
    ID_MIDI_PORT_SETTINGS = 32772,
    ID_MIDI_WORD_DIALOG = 32982,
    ID_NOTE_BAR_COLOR = 32983,       // the piano roll's note-bar colours
    // The editors' zoom; the scroll forms' buttons send them, their tool tips are these strings.
    ID_ZOOM_HORZ_IN = 33083,
    ID_ZOOM_HORZ_OUT = 33084,
    ID_ZOOM_VERT_IN = 33085,
    ID_ZOOM_VERT_OUT = 33086,
    ID_VIEW_CHORD_JUDGEMENT = 33108,   // the chord-judgement pane above an editor
    ID_VIEW_DISPLAY_SETTINGS = 33109,  // the expression-editor pane above an editor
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
