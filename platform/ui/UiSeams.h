#pragma once
// Seams for testing windows that follow the mouse and the clock. The cursor position, the
// milliseconds clock and the window timers can be driven by hand, so that auto-scrolling,
// auto-repeat and tracking tool tips are tested without waiting; what the contexts measure can
// be counted. (The modifier keys have theirs
// in KeyState.h.) User-interface thread.
#include "WinUi.h"

#include <functional>

class CWnd;

// Milliseconds on a monotonic clock that wraps after 2^32 (compare by difference); the manual
// clock while CManualTimers lives.
DWORD GetTickCount();

namespace kiv {

// Replaces the screen position GetCursorPos answers; an empty function restores the real one.
void SetCursorPosHook(std::function<POINT()> hook);

// Called each time a device context measures its font (CDC::GetTextExtent, GetTextMetrics,
// GetCharWidth); an empty function removes it. What a window's paint measures is then counted
// from outside it.
void SetTextMeasureHook(std::function<void()> hook);

// While an object of this class lives, window timers set with CWnd::SetTimer do not run by
// themselves: Advance moves the clock and delivers WM_TIMER to every timer that falls due, in the
// order they fall due (a timer due twice fires twice). Timers set before it keep running on their
// own. One at a time.
class CManualTimers {
public:
    CManualTimers();
    ~CManualTimers();
    CManualTimers(const CManualTimers&) = delete;
    CManualTimers& operator=(const CManualTimers&) = delete;

    DWORD Now() const;
    void Advance(DWORD milliseconds);
    bool IsSet(const CWnd* wnd, UINT_PTR id) const;
    // The period of a set timer, 0 when it is not set.
    UINT GetElapse(const CWnd* wnd, UINT_PTR id) const;
};

}  // namespace kiv
