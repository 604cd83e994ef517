#pragma once
// What one cell of a grid shows (SGridItem) and the notice record that carries one
// (SGridDispInfo): the grid control's cell-data callback, and the end of an in-place editor
// (CInPlaceEdit), which the grid and the score's rows both receive.
#include "CString.h"
#include "WinUi.h"

// Which fields of an SGridItem are meant.
enum EGridItemMask : UINT {
    GIM_TEXT = 0x1,
    GIM_IMAGE = 0x2,
    GIM_PARAM = 0x4,
    GIM_STATE = 0x8,
    GIM_BACKCOLOUR = 0x10,
    GIM_TEXTCOLOUR = 0x20,
    GIM_FORMAT = 0x40,
    GIM_FONT = 0x80,
    GIM_MARGIN = 0x100,
};

// A colour a cell leaves to its default cell.
constexpr COLORREF CLR_DEFAULT = 0xFF000000;

// What a cell shows. The param is the owner's value (wide enough for a pointer).
struct SGridItem {
    int row = 0;
    int col = 0;
    UINT mask = 0;
    UINT state = 0;
    UINT format = 0;        // DrawText flags
    int image = -1;         // index in the grid's image list; -1 none
    COLORREF backColour = CLR_DEFAULT;
    COLORREF textColour = CLR_DEFAULT;
    LPARAM param = 0;
    LOGFONT font;
    int margin = 0;         // pixels
    CString text;
};

// An in-place editor has ended (WM_NOTIFY to its owner, else its parent, from its control id):
// an SGridDispInfo with the text and, as param, the key that ended it. The grid's answer matters:
// a negative one restores the old text.
constexpr UINT NM_INPLACE_ENDEDIT = UINT(-106);

// The cell the grid asks for (NM_GRID_GETDISPINFO, the cell-data callback), or an in-place
// editor's end (NM_INPLACE_ENDEDIT from the editor: text and, as param, the key that ended it).
struct SGridDispInfo {
    NMHDR hdr;
    SGridItem item;
};
