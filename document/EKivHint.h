#pragma once
// The update-hint codes: the low word of the hint value that CKivDoc::UpdateViews hands to every
// view, telling it what changed. The high word is a track id (special tracks negative), the
// KIVHINT_ALL_TRACKS mark, or a parameter of the code; CHintParam splits and builds the value.
// Codes 1, 2, 7, 18 and 25 are never sent.
#include <cstdint>

enum EKivHint : int {
    KIVHINT_GENERAL = 0,            // repaint
    KIVHINT_EVENTLIST_TRACK = 3,    // the MIDI event list shows another track (high: its id)
    KIVHINT_SELECTION = 4,          // events' selected flags changed (CUpdateHintEventList)
    KIVHINT_STAFF_LAYOUT = 5,       // a track's staff layout (high: the track id)
    KIVHINT_LYRIC_LINES = 6,        // number of lyric lines shown (high: the count)
    KIVHINT_EDIT_TOOL = 8,          // high: the new EEditTool
    KIVHINT_GRID = 9,               // high: the new grid kind
    KIVHINT_CONDUCTOR_TRACK = 10,   // the conductor event list shows another special track
    KIVHINT_EVENTS = 11,            // events changed in a tick range (CUpdateHintTickRange)
    KIVHINT_EVENTS_DELETED = 12,    // events deleted track by track (CUpdateHintTickRange)
    KIVHINT_BARS = 13,              // bar structure or a conductor track changed
    KIVHINT_KEY_SIGNATURE = 14,
    KIVHINT_TRACK_NAME = 15,        // high: the track id
    KIVHINT_BLINK = 16,             // one blink step of an animated edit (CUpdateHintEventList)
    KIVHINT_INPUT_METHOD = 17,      // high: the new score input method
    KIVHINT_DRUM_ASSIGN = 19,
    KIVHINT_TAB_POSITION = 20,      // high: 0 above, 1 below
    KIVHINT_SCORE_HEIGHTS = 21,
    KIVHINT_TRACK_SELECTED = 22,    // the hint object argument carries a value, not an object
    KIVHINT_BAR_WIDTHS = 23,
    KIVHINT_DISPLAY_ORDER = 24,
    KIVHINT_BEFORE_UNDO = 26,
    KIVHINT_BEFORE_REDO = 27,
    KIVHINT_MIDI_PORTS = 28,
    KIVHINT_PALETTE_PAGE = 29,      // high: 0 notes, 1 chords, 2 events
    KIVHINT_PALETTE_CLOSED = 30,
    KIVHINT_PALETTE_NOTE_CHOICE = 31,
    KIVHINT_BEFORE_EDIT_REQUEST = 32,
};

// The high word that stands for every track.
constexpr std::int16_t KIVHINT_ALL_TRACKS = -99;
