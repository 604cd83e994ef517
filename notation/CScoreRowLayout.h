#pragma once
// What a symbol asks of the row it is laid out and drawn on: where the row and its staves stand,
// the staff's sizes, the row's tick-to-x mapping, the ticks it shows, the font's rest metrics,
// and the few things only the row can do for a symbol (a bold bar line, an invalidation in the
// view). The score's rows implement it; a staff that no row shows answers none (its symbols are
// then never laid out and draw nothing).
//
// Coordinates are the view's layout coordinates unless said otherwise. User-interface thread.
#include "WinTypes.h"

class CRepeatTrack;
class CScoreCanvas;

class CScoreRowLayout {
public:
    // The row's origin, and the top-left of its first (0) or second (1) staff.
    virtual POINT GetRowOrigin() const = 0;
    // The row's band: its full width, from its top to its bottom.
    virtual RECT GetRowRect() const = 0;
    virtual POINT GetStaffTopLeft(int staff) const = 0;
    // The first staff's height (four line spacings), and that of the lowest staff (a second
    // staff of more than five lines is taller).
    virtual int GetFirstStaffHeight() const = 0;
    virtual int GetLowestStaffHeight() const = 0;
    virtual int GetLineSpacing() const = 0;
    virtual int GetStepHeight() const = 0;
    virtual bool HasSecondStaff() const = 0;
    // The height of the note's step above the first staff's bottom line, as on a treble staff.
    virtual int NoteToY(int note) const = 0;
    // The time-area x of the tick (from bar 0), and the same moved by the row's origin.
    virtual int TickToX(int tick) const = 0;
    virtual int TickToRowX(int tick) const = 0;
    // The first tick the row was last drawn for, and the last tick of the range it draws.
    virtual int GetRowStartTick() const = 0;
    virtual int GetRowEndTick() const = 0;
    // The width of the view's client area: how far right of the row's first tick it shows.
    virtual int GetVisibleWidth() const = 0;
    // The left margin of the tick's bar (the room for its signatures).
    virtual int GetBarLeftMargin(int tick) const = 0;
    // The room every bar keeps before its first tick, signatures aside: the first bar's shows
    // right of the header.
    virtual int GetBarLeadRoom() const = 0;
    // The song's end tick and its repeat-mark track (null without one).
    virtual int GetSongEndTick() const = 0;
    virtual const CRepeatTrack* GetRepeatTrack() const = 0;
    // The thick-and-thin bar line of a repeat at the tick: at the end of its measure (atEnd) or
    // at the start.
    virtual void DrawBoldBarLine(CScoreCanvas& dc, int tick, bool atEnd) = 0;
    // Marks the layout rectangle to be painted again in the view.
    virtual void InvalidateLayoutRect(const RECT& rect, bool erase) = 0;

protected:
    ~CScoreRowLayout() = default;
};
