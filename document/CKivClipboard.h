#pragma once
// The program's clipboard: its nine private formats and the record it puts under them.
//
// The format is chosen by the active editor kind (score or none, piano roll, event list) and the
// edit tool (arrow, pencil and eraser select events, the bar unit takes bars, the track unit a
// track), so material copied in one editor and mode pastes only into the same editor and mode.
//
// The record, little-endian: int32 0, int32 tick span, int32 0, int32 key span, then the events as
// an event list record (count, then per event its class and record). Ticks count from the start
// of the copied range; in the piano roll's event formats (Piano:mode_select) note keys count
// down from the range's highest key (0 or less).
//
// User-interface thread.
#include <cstddef>
#include <vector>

#include "WinTypes.h"

class CEventList;
class CRect;

class CKivClipboard {
public:
    // Registers the nine formats with the window layer (start-up does this first; the other calls
    // register on their own).
    static void RegisterFormats();
    // The format of the editor kind (EEditorKind) and the edit tool (EEditTool).
    static UINT GetFormat(int editorKind, int editTool);
    // True for the formats whose records hold note keys counted down from the highest copied key.
    static bool HasRelativeKeys(int editorKind, int editTool);

    // The record of the events (their own records as they are).
    static std::vector<BYTE> Write(int tickSpan, int keySpan, const CEventList& events);
    // Reads a record that may come from anywhere: out receives its events and area its span
    // (left 0, top the key span, right the tick span, bottom 0). A record that is damaged or not
    // one this program writes (the two zero words, spans out of range, an event outside the tick
    // span, bytes left over, an event the song file would not take: a value out of its range, or
    // an owner track that holds no events of its kind; a value the program never makes itself: a
    // time signature beyond 255 beats or not of 1, 2, 4 ... 128, a tempo beyond three bytes, a
    // rest longer than a note may be) is refused: false, out empty and area all zeros.
    static bool Read(const BYTE* data, size_t size, bool relativeKeys, CEventList& out, CRect& area);
};
