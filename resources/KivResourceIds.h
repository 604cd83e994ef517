#pragma once
// The ids of the program's strings, commands and resources, shared by the string table, the menus
// and toolbars, and the code that shows or handles them.
#include "WinTypes.h"

// Resources: menus, toolbars, document templates, bitmaps.
enum : UINT {
    IDR_MAINFRAME = 128,       // the main menu, its accelerators and the frame's title
    IDR_SCORE_TEMPLATE = 129,  // the document strings and frames of the three editors
    IDR_PIANO_TEMPLATE = 130,
    IDR_EVENT_TEMPLATE = 131,
    IDR_PLAYER_TOOLBAR = 136,
    IDR_MODE_TOOLBAR = 182,
    IDR_LOCATOR_TOOLBAR = 200,
    IDR_EVENT_EDITOR_MENU = 206,  // the event-list button's drop-down (its first pop-up)
    IDR_FILE_TOOLBAR = 322,
    IDR_GRID_TOOLBAR = 323,
    IDR_EDITOR_TOOLBAR = 801,
    IDB_APP_ICON = 128,        // the program's icon (a bitmap resource drawn from our SVG)
    IDB_TRACK_LIST = 205,      // the track list's images: fifteen 16 x 16 on magenta, the key colour
};

// Strings (the texts are in KivStrings.cpp).
enum : UINT {
    IDS_REGISTRY_KEY = 100,          // the maker under which the profile is kept
    IDS_HELP_FILE = 200,             // %1: the data directory
    IDS_DIRECTMUSIC_FAILED = 400,    // no MIDI output at all: the program cannot start
    IDS_NOTATION_FONT_FAILED = 401,
    IDS_NO_DRUM_TONE_DEFINITION = 405,  // OUTPUT 1 has no sound module for the drum staff assignment
    IDS_BAD_TRACK = 402,             // the event list was asked for a track the song does not hold
    IDS_TEXT_TOO_LONG = 406,         // a lane's text is too long; %d: the most half-width characters
    IDS_BAD_CHORD_NAME = 407,        // the chord-name lane refuses the text
    IDS_BAR_LIMIT = 408,             // the edit would take the song past 999 bars
    IDS_NO_OUTPUT_PORT = 410,        // start-up warning: no output port configured
    IDS_TONE_FILES_FAILED = 411,
    IDS_SAMPLE_DATA_FAILED = 412,    // a sample phrase could not be read
    IDS_NO_MIDI_OUTPUT = 413,        // no output port usable, or a track bound to one without a device
    IDS_GAME_LOOP_PRODUCTS = 415,    // the loop-point setting serves two products only
    IDS_NOT_A_VALID_FILE = 416,      // %1: the file's title
    IDS_ASK_TO_SAVE = 417,
    IDS_NO_IMAGE_MEMORY = 419,       // an off-screen picture could not be made
    IDS_CLEF_TIP = 501,              // the score header's clef: the staff setup
    IDS_TIME_SIGNATURE_TIP = 502,    // a time signature of the score
    IDS_KEY_SIGNATURE_TIP = 503,     // a key signature of the score
    IDS_OUT_OF_MEMORY = 61443,       // a table could not grow: memory ran out
    IDS_SET_TONE_TIP = 504,          // the tone lane's tip where a double click sets a tone; %s: the place
    IDS_SET_TEMPO_TIP = 505,         // the tempo lane's tip where a double click sets a tempo; %s: the place
    IDS_SET_VOLUME_TIP = 506,        // the master-volume lane's tip; %s: the place
    IDS_MIDI_PRIORITY_LOW = 430,     // the status bar's notice that playback runs at a normal priority
    IDS_HELP_NOT_SHOWN = 431,        // no browser took the help page; %1: the page's path
    // The tips of the copy-values dialog's boxes (the boxes have these ids).
    IDS_MASTER_VOLUME_TIP = 10001,
    IDS_TRACK_VOLUME_TIP = 10002,
    IDS_NOT_A_REGULAR_FILE = 432,    // %1: the title of a FIFO, device or folder that was to be opened or saved
    IDS_CLIPBOARD_REFUSED = 433,     // a paste, repeat or insert whose clipboard record is damaged
    IDS_MIDI_TOO_MANY_TRACKS = 434,  // %1: the title of a Standard MIDI File the song has too many tracks for
    IDS_INSTANCE_NO_ANSWER = 435,    // a second start found the running program, which did not take its file
    IDS_PRINTER_NOT_FOUND = 436,     // the command line's print-to names no printer of the print system; %1: the name
    IDS_RECORD_NO_INPUT = 437,       // recording asked for while no MIDI input port is set
    IDS_GUITAR_SAVE_NO_VALUE = 438,  // the guitar tool's Save without a note value chosen in the palette
    IDS_SAVE_FILE_REMOVED = 439,     // %1: the path of a song whose save another program cut short by removing its new file
    IDS_SONG_CUT_AT_BAR_LIMIT = 440,  // %1: the title of a Standard MIDI File of more than 999 bars, read up to them
    // An open or a save the disk refused: %1 the file's path; a hardware error, or %2 the system's
    // words for another cause that no text of its own names.
    IDS_FILE_IO_READ = 441,
    IDS_FILE_IO_WRITE = 442,
    IDS_FILE_ERROR_READ = 443,
    IDS_FILE_ERROR_WRITE = 444,
    IDS_TRACK_OUTPUT_NOT_SET = 446,  // start-up warning: tracks bound to an output without a device; %1: the tracks
    IDS_INSTANCE_BUSY = 447,         // a second start found the running program's queue of handed files full; %1: its file
    IDS_INSTANCE_ENDED = 448,        // the running program ended before it took a second start's file; %1: the file
    IDS_DRUM_SET_NUMBER = 449,       // a mixer strip's drum set that the tone definition does not name; %d: its program
    IDS_SONG_TRACKS_DAMAGED = 450,   // %1: the title of a Standard MIDI File opened with tracks it may not hold whole; %2: the tracks
    IDS_FILE_TRACK_NUMBER = 451,     // a track of such a file that has no name: %d its place among the file's tracks, from 1
    IDS_MORE_MESSAGES = 452,         // the last line of one box of many messages that names a few; %1: how many it leaves out
    IDS_EMPTY_FILE_NAME = 453,       // a file to open was named by an empty text (the command line, a second start)
    // An open or a save of a file whose name (or path) is longer than the file system holds: %1 the path.
    IDS_FILE_NAME_TOO_LONG_READ = 454,
    IDS_FILE_NAME_TOO_LONG_WRITE = 455,
    IDS_FILE_CONDUCTOR_TRACK = 456,  // a damaged file's first track, of the tempo, the signatures and the like: the conductor track
    IDS_NO_READABLE_TRACK = 457,     // %1: the title of a Standard MIDI File not one of whose tracks could be read
    IDS_FILE_TRACK_OWN_NAME = 458,   // a damaged track of such a file by its own name, %1, where the song's track it went into has another
    IDS_TRACKS_IN_ALL = 459,         // after the first few tracks a box names: %d how many it names in all
    // %1: the title of a Standard MIDI File whose header counts fewer tracks (%2) than it holds (%3), all of them read.
    IDS_SONG_TRACK_COUNT_WRONG = 460,
    IDS_SONG_TRACK_NUMBER = 461,     // a track of the song that has no name, by the number the track list shows (%d)
    IDS_VELOCITY_CHANGE_TIP = 10004,  // the tip of the drum velocity change
    IDS_CHORUS_TIP = 10005,
    IDS_REVERB_TIP = 10006,
    IDS_DELAY_TIP = 10007,
    IDS_PAN_TIP = 10008,
    IDS_BANK_LSB_TIP = 10012,         // the tips of the tone dialog's bank labels
    IDS_BANK_MSB_TIP = 10013,
    IDS_PLAYER_TOOLBAR = 33063,
    IDS_LOCATOR_TOOLBAR = 33064,
    IDS_TRACK = 33065,               // the default name of a new track, before its number
    IDS_GRID_TOOLBAR = 33067,
    IDS_EVENT_FRAME = 33066,         // the event list's caption after its track
    IDS_PIANO_FRAME = 33068,
    IDS_SCORE_FRAME = 33069,
    IDS_TRACK_LIST_BAR = 33070,
    IDS_FILE_TOOLBAR = 33071,
    IDS_MODE_TOOLBAR = 33073,
    IDS_EDITOR_TOOLBAR = 33074,
    IDS_APP_TITLE = 57344,
    IDS_IDLE_MESSAGE = 57345,
    IDS_OPEN_TITLE = 61440,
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
    IDC_KEY_SIGNATURE = 334,   // the score's arrow over a key signature
    IDC_CLEF = 335,            // the score's arrow over a clef
    IDC_TIME_SIGNATURE = 336,  // the score's arrow over a time signature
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

// Bitmaps (KivToolPictures.cpp): the keyboard tool's keys, white 18 x 76 (magenta, transparent,
// where a black neighbour covers them), black 12 x 46; the pressed picture of each is 12 ids on.
// The guitar tool's fretboard (640 x 206) and its marks (13 x 11 on magenta).
enum : UINT {
    IDB_PIANO_KEY_CF = 670,
    IDB_PIANO_KEY_BLACK = 671,
    IDB_PIANO_KEY_D = 672,
    IDB_PIANO_KEY_EB = 674,
    IDB_PIANO_KEY_G = 677,
    IDB_PIANO_KEY_A = 679,
    IDB_PIANO_KEY_PRESSED_OFFSET = 12,
    IDB_FRETBOARD = 199,
    IDB_FRET_MUTED = 807,
    IDB_FRET_HELD = 808,
};

// Bitmaps (KivNoteSymbols.cpp): the note symbols, eighteen 16 x 16 cells on grey 192 (the key
// colour): whole to thirty-second note, dot, triplet, sharp, flat, whole to thirty-second rest,
// tie, natural.
enum : UINT {
    IDB_NOTE_SYMBOLS = 774,
};

// Bitmaps (KivPaletteSymbols.cpp): the palette's score symbols, 16 x 16 cells on grey 192. The
// repeat marks in the order of their types 1 to 12 (start and end repeat, dal segno, segno, da
// capo, coda, to coda, first to fourth ending, Fine); the dynamic marks ppp to fff, then the
// crescendo and decrescendo hairpins and the slur.
enum : UINT {
    IDB_REPEAT_SYMBOLS = 775,
    IDB_DYNAMICS_SYMBOLS = 776,
};
constexpr int kRepeatSymbolCells = 12;
constexpr int kDynamicsSymbolCells = 11;
// Bitmaps (KivMixerSkins.cpp): the mixer's skin. Backgrounds 418 x 20; buttons and boxes 12 x 12
// (the mute, solo and record boxes 11 x 12); the knob's face 15 x 15 on magenta, the key colour;
// the mesh 8 x 8 grey and white, white transparent.
enum : UINT {
    IDB_MIXER_VOLUME_DOWN = 207,       // 38 x 16, pressed 219
    IDB_MIXER_VOLUME_UP = 208,         // 38 x 16, pressed 218
    IDB_MIXER_SOLO = 209,
    IDB_MIXER_RECORD = 210,
    IDB_MIXER_MUTE = 211,
    IDB_MIXER_TAB = 213,               // the TAB strip's active box; lit 240
    IDB_MIXER_ACTIVE = 214,            // the master strip's active box; lit 244
    IDB_MIXER_COPY = 215,
    IDB_MIXER_FADE_BOX = 216,          // disabled 825
    IDB_MIXER_FADE_BUTTON = 217,       // 25 x 12, disabled 826
    IDB_MIXER_VOLUME_UP_PRESSED = 218,
    IDB_MIXER_VOLUME_DOWN_PRESSED = 219,
    IDB_MIXER_TAB_ON = 240,
    IDB_MIXER_ACTIVE_ON = 244,
    IDB_MIXER_THUMB = 245,             // 8 x 12
    IDB_MIXER_STRIP = 250,
    IDB_MIXER_METER_BAR = 251,         // 74 x 6
    IDB_MIXER_MASTER = 253,
    IDB_MIXER_TRACK_NUMBER = 261,      // to 276: the digits 1 to 16
    IDB_MIXER_TRACK_NUMBER_ON = 281,   // to 296: the same, lit
    IDB_MIXER_KNOB = 500,
    IDB_MIXER_METER = 664,             // 74 x 6
    IDB_MIXER_SLIDER = 667,            // 76 x 16
    IDB_MIXER_NO_RECORD = 814,         // 15 x 16: a face without a letter
    IDB_MIXER_MESH = 824,
    IDB_MIXER_FADE_BOX_OFF = 825,
    IDB_MIXER_FADE_BUTTON_OFF = 826,
};

// Menus.
enum : UINT {
    IDR_TRACK_OUT = 133,  // the channels 1 to 16 of the per-track output dialog
    IDR_EVENT_TRACK_MENU = 134,  // the event list's track stepping (its first pop-up)
    IDR_EDIT_CONTEXT_MENU = 135,  // the editors' right-click menu (its first pop-up)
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
    ID_DRUM_SET_ASSIGN = 32785,
    ID_EDIT_ARROW = 32790,           // the five edit tools: arrow, pencil, eraser, bar unit, track unit
    ID_EDIT_PENCIL = 32791,
    ID_EDIT_ERASER = 32792,
    ID_EDIT_BAR_UNIT = 32793,
    ID_EDIT_TRACK_UNIT = 32794,
    ID_PORT_PER_TRACK = 32800,
    ID_LYRIC_LINES = 32804,
    ID_GRID_SHOW = 32806,            // the grid bar's check box
    ID_GRID_QUARTER = 32807,         // the grid units 32807-32810 and 32987-32989, in list order
    ID_GRID_EIGHTH = 32808,
    ID_GRID_SIXTEENTH = 32809,
    ID_GRID_THIRTYSECOND = 32810,
    ID_GRID_OFF = 32811,
    ID_SONG_AUTHOR = 32843,
    ID_SCORE_INPUT_METHOD = 32920,
    ID_STAFF_SETUP = 32978,
    ID_FOLDED_DISPLAY = 32980,
    ID_TAB_STAFF = 32981,
    ID_MIDI_WORD_DIALOG = 32982,
    ID_NOTE_BAR_COLOR = 32983,       // the piano roll's note-bar colours
    ID_GRID_TRIPLET_QUARTER = 32987,
    ID_GRID_TRIPLET_EIGHTH = 32988,
    ID_GRID_TRIPLET_SIXTEENTH = 32989,
    ID_TRACK_STEP_BACK = 32990,      // the event list shows the track before or after the shown one
    ID_TRACK_STEP_FORWARD = 32991,
    ID_TRACK_EXCLUDE_NOTE = 32992,   // two items of the event list's track menu that stay greyed
    ID_TRACK_EXCLUDE_ALL = 32993,
    ID_EVENT_LIST_BUTTON = 32994,    // the editor toolbar's event-list button (with its drop-down)
    ID_PLAY_TOGGLE = 33000,          // the player commands 33000-33011
    ID_PLAY_START = 33001,
    ID_PLAY_TRACK = 33002,
    ID_PLAY_STOP = 33003,
    ID_PLAY_STOP_RETURN = 33004,
    ID_PLAY_LOOP = 33005,
    ID_PLAY_SOUND_OFF = 33006,
    ID_PLAY_PREV_BAR = 33007,
    ID_PLAY_NEXT_BAR = 33008,
    ID_PLAY_RECORD = 33009,
    ID_PLAY_TO_HEAD = 33010,
    ID_PLAY_TO_END = 33011,
    ID_LOCATOR_FIELD = 33021,        // the locator's field editor and its up-down control
    ID_LOCATOR_SPIN = 33022,
    ID_EVENT_FILTER_ALL = 33031,     // the event list's filter menu, 33031-33041
    ID_EVENT_FILTER_NOTE = 33032,
    ID_EVENT_FILTER_LAST = 33041,
    ID_GRID_UNIT_LIST = 33072,       // the grid bar's list of units
    ID_VIEW_FILE_TOOLBAR = 33093,    // show or hide a toolbar: file, mode, player, locator, grid, editor
    ID_VIEW_MODE_TOOLBAR = 33094,
    ID_VIEW_PLAYER_TOOLBAR = 33095,
    ID_VIEW_LOCATOR_TOOLBAR = 33096,
    ID_VIEW_GRID_TOOLBAR = 33097,
    ID_VIEW_EDITOR_TOOLBAR = 33098,
    ID_VIEW_SCORE = 33101,           // the three editors
    ID_VIEW_PIANO = 33102,
    ID_VIEW_EVENT_LIST = 33103,
    ID_VIEW_PALETTE = 33104,
    ID_VIEW_MIXER = 33105,
    ID_VIEW_KEYBOARD_TOOL = 33106,
    ID_VIEW_GUITAR_TOOL = 33107,
    ID_VIEW_CHORD_JUDGEMENT = 33108,
    ID_VIEW_DISPLAY_SETTINGS = 33109,
    // The editors' zoom; the scroll forms' buttons send them, their tool tips are these strings.
    ID_ZOOM_HORZ_IN = 33083,
    ID_ZOOM_HORZ_OUT = 33084,
    ID_ZOOM_VERT_IN = 33085,
    ID_ZOOM_VERT_OUT = 33086,
    ID_SAMPLE_DATA = 33110,
    ID_VIEW_TRACK_LIST = 33111,
    ID_EDIT_INSERT = 33120,
    ID_EDIT_INSERT_BARS = 33121,
    ID_EDIT_REPEAT = 33122,
    ID_EDIT_DELETE = 33123,
    ID_EDIT_NOTE_UNIT = 33124,       // quantize to a note unit
    ID_EDIT_DRUM_VELOCITY = 33125,
    ID_GAME_LOOP_SETTING = 33213,
    ID_HELP_INDEX = 33214,
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_SAVE = 57603,
    ID_FILE_SAVE_AS = 57604,
    ID_FILE_PRINT_SETUP = 57606,
    ID_FILE_PRINT_DIRECT = 57607,
    ID_FILE_PRINT = 57609,
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_SELECT_ALL = 57642,      // 全部选择
    ID_EDIT_UNDO = 57643,
    ID_EDIT_REDO = 57644,
    ID_APP_ABOUT = 57664,
    // ID_APP_EXIT (57665) is the framework's (WinUi.h).
    ID_CONTEXT_HELP = 57669,
};
