#pragma once
// The small records of the grid control: cell ids and ranges, the item record the owner fills in
// callback mode, the notices the grid sends its owner, the cell state bits and the mouse modes.
#include "GridItem.h"
#include "WinUi.h"

class CGridCellBase;

// A cell by row and column; (-1, -1) is no cell.
struct SCellId {
    int row = -1;
    int col = -1;
    SCellId() = default;
    SCellId(int r, int c) : row(r), col(c) {}
    bool IsValid() const { return row >= 0 && col >= 0; }
    bool operator==(const SCellId&) const = default;
};

// A block of cells, bounds inclusive. Valid when all bounds are non-negative and ordered (the
// grid also asks that it lies in its table: CGridCtrl::IsValid).
struct SCellRange {
    int minRow = -1;
    int minCol = -1;
    int maxRow = -1;
    int maxCol = -1;
    SCellRange() = default;
    SCellRange(int r0, int c0, int r1, int c1) : minRow(r0), minCol(c0), maxRow(r1), maxCol(c1) {}
    bool IsValid() const { return minRow >= 0 && minCol >= 0 && maxRow >= minRow && maxCol >= minCol; }
    bool Contains(int r, int c) const { return r >= minRow && r <= maxRow && c >= minCol && c <= maxCol; }
    int RowSpan() const { return maxRow - minRow + 1; }
    int ColSpan() const { return maxCol - minCol + 1; }
    bool operator==(const SCellRange&) const = default;
};

// A cell's state bits.
enum ECellState : UINT {
    CELL_FOCUSED = 0x1,
    CELL_SELECTED = 0x2,
    CELL_MARKED = 0x4,
    CELL_READONLY = 0x8,
    CELL_FIXED = 0x10,
    CELL_FIXEDROW = 0x20,
    CELL_FIXEDCOL = 0x40,
    CELL_MODIFIED = 0x80,
    CELL_NOLEFTEDGE = 0x100,
    CELL_NORIGHTEDGE = 0x200,
    CELL_NUMERIC = 0x400,
    CELL_SPIN = 0x800,
};

// The grid's notices to its owner (WM_NOTIFY). The owner's answer matters where said: a negative
// answer to NM_GRID_BEGINEDIT refuses the edit, to NM_INPLACE_ENDEDIT (GridItem.h) restores the
// old text.
enum : UINT {
    NM_GRID_SELCHANGING = UINT(-100),
    NM_GRID_SELCHANGED = UINT(-101),
    NM_GRID_BEGINEDIT = UINT(-105),
    NM_GRID_CACHEHINT = UINT(-113),
    NM_GRID_GETDISPINFO = UINT(-150),
};

// A cell and, for NM_GRID_BEGINEDIT, the key that starts the edit (0 otherwise).
struct SGridNotify {
    NMHDR hdr;
    int row = -1;
    int col = -1;
    int key = 0;
};

// The block the grid is about to ask for in callback mode; (-1, -1, -1, -1) when it is done.
struct SGridCacheHint {
    NMHDR hdr;
    SCellRange range;
};

// What a press of the left button started.
enum EGridMouseMode {
    GMM_NONE = 0,
    GMM_SELECT_ALL = 1,
    GMM_SELECT_COLUMNS = 2,
    GMM_SELECT_ROWS = 3,
    GMM_SELECT_CELLS = 4,
    GMM_OVER_ROW_DIVIDER = 6,
    GMM_SIZE_ROW = 7,
    GMM_OVER_COLUMN_DIVIDER = 8,
    GMM_SIZE_COLUMN = 9,
    GMM_PREPARE_EDIT = 10,
};

// The owner's cell data in callback mode: fills what it wants of the record (the rest keeps the
// default cell's values). The answer is not used.
using GridCellDataCallback = BOOL (*)(SGridDispInfo* info, LPARAM userValue);
// Orders two cells: negative when the first sorts before the second, 0 when equal.
using GridCompareFunc = int (*)(const CGridCellBase* first, const CGridCellBase* second, LPARAM userValue);
