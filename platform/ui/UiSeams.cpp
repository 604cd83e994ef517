/*
 * Answers the tick count and cursor position either from the system or from test-driven
 * replacements. While a CManualTimers lives, g_manual holds a clock and a list of timers that
 * WndBridge fills and clears; Advance steps that clock from one due time to the next and delivers
 * WM_TIMER directly. Without it the timer calls answer false and the tick count is the real one.
 */
#include "UiSeams.h"

#include "CWnd.h"
#include "MillisecondClock.h"
#include "WndBridge.h"

#include <QCursor>

#include <algorithm>
#include <cassert>
#include <vector>

namespace {

struct ManualTimer {
    HWND hwnd;
    UINT_PTR id;
    UINT elapse;
    unsigned long long due;
};

// The installed manual timers and their clock; user-interface thread only.
struct ManualClock {
    // 64 bits wide, so due times compare correctly even after the 32-bit tick count handed out has
    // wrapped.
    unsigned long long now = 0;
    std::vector<ManualTimer> timers;
};
ManualClock* g_manual = nullptr;

std::function<POINT()>& CursorHook()
{
    static std::function<POINT()> hook;
    return hook;
}

ManualTimer* Find(HWND hwnd, UINT_PTR id)
{
    if (!g_manual)
        return nullptr;
    for (ManualTimer& t : g_manual->timers)
        if (t.hwnd == hwnd && t.id == id)
            return &t;
    return nullptr;
}

}  // namespace

DWORD GetTickCount()
{
    if (g_manual)
        return DWORD(g_manual->now);
    return kiv::TimeGetTime();
}

BOOL GetCursorPos(POINT* p)
{
    if (!p)
        return FALSE;
    if (CursorHook()) {
        *p = CursorHook()();
        return TRUE;
    }
    QPoint g = QCursor::pos();
    *p = POINT{g.x(), g.y()};
    return TRUE;
}

bool WndBridge::SetManualTimer(CWnd* wnd, UINT_PTR id, UINT elapse)
{
    if (!g_manual)
        return false;
    // A period of 0 would fall due forever at one instant; the classic minimum is 10 ms.
    elapse = std::max<UINT>(elapse, 10);
    // Setting a timer that exists restarts its period from now instead of adding a second one.
    if (ManualTimer* t = Find(wnd->m_hWnd, id)) {
        t->elapse = elapse;
        t->due = g_manual->now + elapse;
    } else {
        g_manual->timers.push_back({wnd->m_hWnd, id, elapse, g_manual->now + elapse});
    }
    return true;
}

bool WndBridge::KillManualTimer(CWnd* wnd, UINT_PTR id)
{
    if (!g_manual)
        return false;
    auto& timers = g_manual->timers;
    auto it = std::find_if(timers.begin(), timers.end(), [&](const ManualTimer& t) { return t.hwnd == wnd->m_hWnd && t.id == id; });
    if (it == timers.end())
        return false;
    timers.erase(it);
    return true;
}

void WndBridge::KillManualTimers(CWnd* wnd)
{
    if (g_manual)
        std::erase_if(g_manual->timers, [&](const ManualTimer& t) { return t.hwnd == wnd->m_hWnd; });
}

namespace kiv {

void SetCursorPosHook(std::function<POINT()> hook) { CursorHook() = std::move(hook); }

CManualTimers::CManualTimers()
{
    assert(!g_manual && "one CManualTimers at a time");
    g_manual = new ManualClock;
    // Starting at the real time keeps tick differences sensible for code that took a tick earlier.
    g_manual->now = TimeGetTime();
}

CManualTimers::~CManualTimers()
{
    delete g_manual;
    g_manual = nullptr;
}

DWORD CManualTimers::Now() const { return DWORD(g_manual->now); }

// With the clock at 1000 and a 30 ms timer just set, Advance(70) fires it at 1030 and 1060, leaves
// it due at 1090 and ends at 1070.
void CManualTimers::Advance(DWORD milliseconds)
{
    const unsigned long long end = g_manual->now + milliseconds;
    for (;;) {
        // The next timer to fall due; a handler may set or kill timers, so look again each time.
        ManualTimer* next = nullptr;
        // The strict comparison lets the timer set first win when two fall due together.
        for (ManualTimer& t : g_manual->timers)
            if (t.due <= end && (!next || t.due < next->due))
                next = &t;
        if (!next)
            break;
        g_manual->now = next->due;
        // The next due time is set and the handle and id are copied before delivery, because a
        // handler that sets or kills timers may move or erase the element next points to.
        next->due += next->elapse;
        HWND hwnd = next->hwnd;
        UINT_PTR id = next->id;
        if (CWnd* wnd = CWnd::FromHandle(hwnd)) {
            MSG msg{hwnd, WM_TIMER, id, 0, {}};
            WndBridge::Deliver(wnd, msg, false);
        } else {
            // The window is gone, so its timers are dropped and the loop goes on.
            std::erase_if(g_manual->timers, [&](const ManualTimer& t) { return t.hwnd == hwnd; });
        }
    }
    g_manual->now = end;
}

bool CManualTimers::IsSet(const CWnd* wnd, UINT_PTR id) const { return wnd && Find(wnd->m_hWnd, id); }

UINT CManualTimers::GetElapse(const CWnd* wnd, UINT_PTR id) const
{
    const ManualTimer* t = wnd ? Find(wnd->m_hWnd, id) : nullptr;
    return t ? t->elapse : 0;
}

}  // namespace kiv
