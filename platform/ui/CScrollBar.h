#pragma once
// A scroll-bar control with the classic semantics: a range (minimum to maximum, the page
// included), a page, a position and, while the thumb is dragged, a 32-bit tracking position.
// Only the program moves the thumb (SetScrollPos, SetScrollInfo): a click on an arrow or the
// shaft, or a drag of the thumb, sends WM_HSCROLL or WM_VSCROLL with the request to the parent
// (SB_LINEUP ... SB_THUMBTRACK, then SB_ENDSCROLL when the button comes up), and the parent
// decides where the thumb goes. A drag's position comes as SB_THUMBTRACK (and SB_THUMBPOSITION
// on release); the message carries its low 16 bits, GetScrollInfo with SIF_TRACKPOS all of them.
//
// Several windows may share one control (the tiles of an editor window): each reads and writes
// the same position through GetScrollBarCtrl.
#include "CWnd.h"
#include "ScrollState.h"

enum : DWORD { SBS_HORZ = 0x0000, SBS_VERT = 0x0001 };

class CScrollBar : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    bool IsVertical() const { return (GetStyle() & SBS_VERT) != 0; }

    int GetScrollPos() const { return m_state.pos; }
    // Answers the position before. Without redraw the thumb is moved when the control next paints.
    int SetScrollPos(int pos, BOOL redraw = TRUE);
    void GetScrollRange(int* min, int* max) const;
    void SetScrollRange(int min, int max, BOOL redraw = TRUE);
    BOOL SetScrollInfo(const SCROLLINFO* info, BOOL redraw = TRUE);
    BOOL GetScrollInfo(SCROLLINFO* info, UINT mask = SIF_ALL) const;
    // The largest position: the maximum less the page (but one).
    int GetScrollLimit() const { return m_state.Limit(); }
    // ESB_DISABLE_BOTH greys the control (it sends nothing); ESB_ENABLE_BOTH enables it again.
    BOOL EnableScrollBar(UINT arrows = ESB_ENABLE_BOTH);

private:
    void ShowState();
    // The request goes to the parent; pos is the tracking position for the thumb's requests.
    void Notify(UINT code, int pos);

    ScrollState m_state;
};
