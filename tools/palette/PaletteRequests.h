#pragma once
// What the palette sheet asks of its page on show (and, for some requests, of the note page): one
// synchronous message, so that only the page the user sees answers. wParam is the request, lParam
// its value or a pointer; a page answers 1.
#include "WinTypes.h"

class CAbstractScoreItem;
class CStaveNotationTrack;

constexpr UINT WM_KIV_PALETTE = 0x8000 + 310;

enum EPaletteRequest : int {
    PR_ENABLE = 1,              // lParam: BOOL, the page's controls by its own rules
    PR_GET_INPUT_ITEM = 2,      // lParam: CMidiEvent** out, a new note or rest, or null
    PR_CREATE_SCORE_ITEM = 3,   // lParam: the score row in, the new score item out
    PR_SELECTION_CHANGED = 4,   // lParam: int[2], the song's selected tick range ({0, 0}: none)
    PR_TAB_INPUT = 5,           // lParam: BOOL, the pointer is over a TAB staff
    PR_SCORE_INPUT_METHOD = 6,  // lParam: 0 entry from the left, 1 entry where clicked
};

// PR_CREATE_SCORE_ITEM's lParam: the staff row that asks, and the new symbol the page writes
// (null when it offers none); the asker owns the symbol.
struct SScoreItemRequest {
    CStaveNotationTrack* row = nullptr;
    CAbstractScoreItem* item = nullptr;
};
