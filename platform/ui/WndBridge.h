#pragma once
// Inside the window layer only: the link between Qt's events and the windows' messages.
#include "WinUi.h"

class QObject;
class QSize;
class QEvent;
class QKeyEvent;
class QMouseEvent;
class QRect;
class QRegion;
class QWidget;
class CWnd;

struct WndBridge {
    // The Qt event type that carries a posted window message.
    static constexpr int kPostedMessageEvent = 1000 + 1;  // QEvent::User + 1
    // Creates, on the user-interface thread, the object that receives posted messages and filters
    // the events of every window's widget. Idempotent.
    static void Ensure();
    static void Register(CWnd* wnd, QWidget* widget);
    static void Unregister(CWnd* wnd);
    static bool OnUiThread();
    // Input messages pass PreTranslateMessage of the window and its parents first. A posted
    // message is no Qt event: its Default hands nothing to the widget.
    static bool Deliver(CWnd* wnd, MSG& msg, bool preTranslate, bool* translated = nullptr, bool event = true);
    static int Depth();
    // After the window's widget changed its size: places its own scroll bars and answers the
    // client area's size.
    static QSize LayOutClient(CWnd* wnd);
    // One entry of the system colours (SetSysColors tells the windows afterwards).
    static void SetSysColorEntry(int index, COLORREF colour);
    // Hands a key event to the widget's own processing, and to that widget only.
    static void PassKey(QWidget* widget, QKeyEvent* e);
    // TrackMouseEvent's state: a mouse move inside the window (restarts a hover's rest when the
    // mouse moved on), and the mouse leaving it (TRUE when WM_MOUSELEAVE was armed, now spent).
    static void MouseMovedInside(CWnd* wnd, int x, int y);
    static bool MouseLeft(CWnd* wnd);
    // The Qt modifiers and buttons of the input message being delivered; false outside one.
    static bool CurrentInput(unsigned* modifiers, unsigned* buttons);
    // The X server's keyboard lock indicators (Caps 1, Num 2, Scroll 4 in the usual keymaps); 0
    // on other platforms (X11Queries.cpp keeps X11's headers away from the rest).
    static unsigned LockKeyIndicators();
    // Whether a window manager runs on the X server (one that says so, as they all do now);
    // false on other platforms.
    static bool WindowManagerRuns();
    // The window whose cursor SetCursor sets: the one handling WM_SETCURSOR, else the capture's.
    static CWnd* CursorWindow();
    // Window timers while the manual timers of a test run them (false: they do not).
    static bool SetManualTimer(CWnd* wnd, UINT_PTR id, UINT elapse);
    static bool KillManualTimer(CWnd* wnd, UINT_PTR id);
    // The user's drag of a window (WM_NCLBUTTONDOWN with HTCAPTION): begins at the screen point
    // while the left button is held; each mouse event the window then hears (holding the
    // capture) is a step of it, until the button comes up. True when the event was the drag's.
    static void BeginUserMove(CWnd* wnd, POINT screenPoint);
    static bool UserMoveEvent(CWnd* wnd, const QMouseEvent* e);
    // A trackbar's look drawn by its window object (CSliderCtrl::EnableOwnerPaint): the window
    // gets a client image as a custom window has, which its widget shows; false when the event
    // is not one that serves it.
    static void UseClientImage(CWnd* wnd);
    static void PaintClientImage(CWnd* wnd, QWidget* widget, const QRegion& area);
    static bool ClientImageEvent(CWnd* wnd, QEvent* e);
    // A top-level window's rectangle includes its frame, Qt's geometry does not; these margins
    // are the difference (left, top, extra width, extra height).
    static QRect FrameMargins(const QWidget* w);
    static void KillManualTimers(CWnd* wnd);
    // A top-level window moved or resized: a placement given before the window system framed it
    // takes its frame into account now (CWnd::MoveWindow).
    static void SettleFrame(CWnd* wnd);
    // Processes events other than input until the top-level widget shown maximised leaves the
    // size it had before, or is exposed, at most limitMs; at once where nothing will maximise it.
    static void AwaitMaximisedSize(QWidget* widget, QSize before, int limitMs);
};
