#pragma once
// A window object and the Qt widget it owns. The object exists before its window (Create makes
// the widget) and after it (DestroyWindow deletes the widget; PostNcDestroy then runs, where
// objects made with new delete themselves). However a window goes (DestroyWindow, its parent's
// destruction, a frame replacing its view), it hears WM_DESTROY first, before its children, then
// PostNcDestroy, after them.
//
// Qt events arrive as the classic messages: input is offered to PreTranslateMessage of the window
// and its parents first, then to WindowProc, which runs the registered message handlers and then
// the virtual On... handlers. A handler that calls the base class (Default) lets the Qt widget do
// its own processing of the event; input never travels on to the parent window (WM_CONTEXTMENU
// left to Default goes to the parent of a custom window, as classic windows do).
//
// Custom windows (those made by Create) keep a persistent client image: painting (OnPaint)
// draws into it, and so does a device context taken outside painting (GetDC, CClientDC), which
// shows at the next screen refresh without a repaint. This keeps XOR marks drawn outside
// painting exactly undoable. Invalidations gather into one update region, painted once per turn
// of the event loop; what is invalidated while painting is painted at the next turn.
//
// Threads: everything here runs on the user-interface thread, except PostMessage and
// PostMessageToHandle. SendMessage from another thread is a programming error (it asserts in
// debug builds and does nothing otherwise): a worker posts and never waits for the windows.
#include "CCmdTarget.h"
#include "CRect.h"
#include "CString.h"
#include "WinUi.h"

#include <functional>
#include <map>
#include <memory>
#include <unordered_map>

class CDC;
class CFont;
class CFrameWnd;
class CScrollBar;
struct DRAWITEMSTRUCT;
struct ScrollState;
class QWidget;
class QImage;
class QSize;
class QTimer;

class CWnd : public CCmdTarget {
public:
    CWnd();
    ~CWnd() override;

    HWND m_hWnd = nullptr;
    // Only on a window that exists: a member called through null is undefined, and compilers
    // drop a test of `this` against null, so a caller that may hold none tests its pointer.
    HWND GetSafeHwnd() const { return m_hWnd; }
    static CWnd* FromHandle(HWND hwnd);
    static CWnd* FromWidget(const QWidget* widget);
    QWidget* GetWidget() const { return m_pWidget; }
    // The widget of the client area: the window's own, or the inner one a control draws its
    // items on (a list's viewport inside its frame and scroll bars). Client coordinates, mouse
    // input and the capture are that widget's.
    QWidget* GetClientWidget() const { return m_pClientWidget ? m_pClientWidget : m_pWidget; }

    // A custom window with a client image. The class name is only a label. Without WS_CHILD the
    // window is a top-level one, owned by the parent when there is one (it stays above it and goes
    // with it); a WS_POPUP window without WS_CAPTION has no frame.
    virtual BOOL Create(const char* className, const char* windowName, DWORD style, const RECT& rect,
                        CWnd* parent, UINT id);
    // Binds a widget made by a subclass (controls, frames, dialogs) to this object: the window
    // exists from here on and gets WM_CREATE.
    BOOL AttachWidget(QWidget* widget, CWnd* parent, UINT id, DWORD style = WS_CHILD | WS_VISIBLE);
    // Takes over the window of another object (a dialog's control) so that this object's
    // handlers and WindowProc serve it from now on.
    BOOL SubclassWindow(HWND hwnd);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    // Called by SubclassWindow once this object serves the window: a control adjusts its style
    // or state for its new class here.
    virtual void PreSubclassWindow() {}
    virtual BOOL DestroyWindow();

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Any thread. Delivered later on the user-interface thread; dropped when the window is gone.
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    const MSG* GetCurrentMessage() const { return m_pCurrentMsg; }

    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Default();
    virtual BOOL PreTranslateMessage(MSG* msg);
    // Offers the message to PreTranslateMessage of its window and that window's parents in turn,
    // until one takes it (TRUE) or the window is gone.
    static BOOL WalkPreTranslateTree(MSG* msg);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    // A notification about to reach the parent is offered to the sending control first.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // Geometry (client coordinates are logical pixels; window rectangles are in screen pixels).
    void GetClientRect(RECT* r) const;
    void GetWindowRect(RECT* r) const;
    void MoveWindow(int x, int y, int w, int h, BOOL repaint = TRUE);
    void MoveWindow(const RECT* r, BOOL repaint = TRUE) { MoveWindow(r->left, r->top, r->right - r->left, r->bottom - r->top, repaint); }
    // Moves and sizes (a child in its parent's client coordinates, a top-level window in screen
    // pixels including its frame), shows (SWP_SHOWWINDOW) or hides (SWP_HIDEWINDOW) the window.
    // WM_WINDOWPOSCHANGING first offers the WINDOWPOS to the window, which may change it, and
    // WM_WINDOWPOSCHANGED tells what was done; SWP_NOSENDCHANGING sends neither (the program's
    // own placing, which the window must not take for the user's). MoveWindow is SetWindowPos
    // without the z-order and activation.
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    // Locks the drawing of this window and its descendants: nothing of them is painted (their
    // invalid areas wait) until UnlockWindowUpdate, which shows every change made meanwhile in one
    // repaint. One window at a time: FALSE while another holds the lock.
    BOOL LockWindowUpdate();
    void UnlockWindowUpdate();
    // The child window under the point (client coordinates) that is shown, this window where no
    // child is, null outside the client area.
    CWnd* ChildWindowFromPoint(POINT point) const;
    // The tool under the point (client coordinates) for hover tips: fills the record (the window
    // that answers TTN_NEEDTEXT, the tool's id) and answers the tool's id, -1 for none. By
    // default a child control with an id is its parent's tool, when the parent has tips on.
    virtual INT_PTR OnToolHitTest(CPoint point, TOOLINFO* info) const;
    void ClientToScreen(POINT* p) const;
    void ClientToScreen(RECT* r) const;
    void ScreenToClient(POINT* p) const;
    void ScreenToClient(RECT* r) const;
    BOOL GetWindowPlacement(WINDOWPLACEMENT* wp) const;
    BOOL SetWindowPlacement(const WINDOWPLACEMENT* wp);
    BOOL ShowWindow(int cmd);
    BOOL IsWindowVisible() const;
    // TRUE once the window system shows the window's top-level window on a screen.
    BOOL IsWindowExposed() const;
    BOOL IsIconic() const;
    BOOL IsZoomed() const;
    // A change of the window's own state sends it WM_ENABLE (wParam the new state); its children
    // keep their own state, but take no input (and are not enabled) while it is disabled.
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;

    // Puts the window above its siblings (or a top-level window above the others).
    void BringWindowToTop();
    // Brings a top-level window to the front and gives it the keyboard (restoring it when minimised
    // is the caller's: ShowWindow(SW_RESTORE)).
    void SetForegroundWindow();
    // Centres the window over the other window (null: its owner or parent, else the work area).
    void CenterWindow(CWnd* alternate = nullptr);
    // With accept, files dropped on the window (from a file manager) arrive as WM_DROPFILES with
    // an HDROP in wParam (DragQueryFile, DragFinish).
    void DragAcceptFiles(BOOL accept = TRUE);
    CWnd* SetFocus();
    static CWnd* GetFocus();
    // The mouse capture is kept by the layer: while a window holds it, every mouse message goes
    // to it. The window that loses it (to ReleaseCapture, another window's SetCapture, the
    // application losing the focus) hears WM_CAPTURECHANGED with the new holder.
    CWnd* SetCapture();
    static CWnd* GetCapture();
    static BOOL ReleaseCapture();

    // Scroll bars (SB_HORZ, SB_VERT): a window's bar is the control GetScrollBarCtrl answers
    // (windows that share a container's bar answer it), else the window's own. A custom window's
    // own bar shows once the window has it (WS_HSCROLL / WS_VSCROLL at Create, or ShowScrollBar):
    // it lies along the right or bottom edge, narrows the client area (WM_SIZE tells the new size)
    // and sends WM_HSCROLL / WM_VSCROLL to the window itself with no control. From then on
    // SetScrollInfo shows it when its range has something to scroll and hides it when not, or with
    // SIF_DISABLENOSCROLL keeps a shown bar, disabled. Other windows keep their own bar's state
    // without showing it.
    virtual CScrollBar* GetScrollBarCtrl(int bar) const { return nullptr; }
    // SB_HORZ, SB_VERT or SB_BOTH; the style's WS_HSCROLL / WS_VSCROLL say which are shown.
    BOOL ShowScrollBar(UINT bar, BOOL show = TRUE);
    int GetScrollPos(int bar) const;
    // Answers the position before.
    int SetScrollPos(int bar, int pos, BOOL redraw = TRUE);
    void GetScrollRange(int bar, int* min, int* max) const;
    void SetScrollRange(int bar, int min, int max, BOOL redraw = TRUE);
    BOOL SetScrollInfo(int bar, const SCROLLINFO* info, BOOL redraw = TRUE);
    BOOL GetScrollInfo(int bar, SCROLLINFO* info, UINT mask = SIF_ALL) const;
    int GetScrollLimit(int bar) const;
    // Enables or disables the control, or the window's own bar.
    void EnableScrollBarCtrl(int bar, BOOL enable = TRUE);
    BOOL IsScrollBarEnabled(int bar) const;

    // Sends the message to every child window and, with deep, to their descendants, parents first.
    void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL deep = TRUE);

    virtual void SetWindowText(const char* text);
    virtual CString GetWindowText() const;
    void GetWindowText(CString& text) const { text = GetWindowText(); }
    DWORD GetStyle() const { return m_dwStyle; }
    // Changes the style bits the window keeps (its kind of control stays what it was made as).
    BOOL ModifyStyle(DWORD remove, DWORD add);
    // The class name the window was made with (Create's label; "Edit" for edit controls).
    virtual CString GetClassName() const { return m_strClassName; }
    int GetDlgCtrlID() const { return int(m_nID); }
    void SetDlgCtrlID(int id) { m_nID = UINT(id); }
    CWnd* GetDlgItem(int id) const;
    CWnd* GetParent() const;
    // The window that hears this one's notices: the one set, else the parent.
    CWnd* GetOwner() const;
    void SetOwner(CWnd* owner);
    CFrameWnd* GetParentFrame() const;
    CWnd* GetTopLevelParent() const;
    CWnd* GetDescendantWindow(int id) const;
    // Both go through WM_SETFONT (wParam the CFont*, lParam redraw) and WM_GETFONT (answers the
    // CFont*), so a window may keep a font of its own; the font object must outlive its use.
    void SetFont(CFont* font, BOOL redraw = TRUE);
    // The font set with SetFont, or else the one the window's widget shows its text in.
    CFont* GetFont() const;
    // A custom window hears the input method's committed text, a character at a time, as
    // WM_IME_CHAR once it enables it (Qt's own controls always do). The default processing of
    // WM_IME_CHAR sends the character on as WM_CHAR.
    void EnableInputMethod(BOOL enable = TRUE);

    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(const RECT* r, BOOL erase = TRUE);
    void ValidateRect(const RECT* r);
    // Runs pending painting now (OnPaint into the client image), then shows the image.
    void UpdateWindow();
    // The bounding box of what waits to be painted; FALSE when nothing does.
    BOOL GetUpdateRect(RECT* r) const;
    // Moves the client image's pixels (of the rectangle, or of the whole client area together with
    // the child windows) by dx, dy; the pending update region moves with them and the uncovered
    // part becomes invalid. The clip rectangle limits what changes.
    void ScrollWindow(int dx, int dy, const RECT* rect = nullptr, const RECT* clipRect = nullptr);
    // A context on the client image (null only without a window); a control's measures text in
    // the font selected into it and draws nowhere. ReleaseDC deletes it.
    CDC* GetDC();
    int ReleaseDC(CDC* dc);
    // The colour the client image is erased with (WM_ERASEBKGND's default).
    void SetBackgroundColor(COLORREF c) { m_background = c; }

    UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs, void* unused = nullptr);
    BOOL KillTimer(UINT_PTR id);

    int MessageBox(const char* text, const char* caption = nullptr, UINT type = MB_OK);
    // With tooltips on, a child control's tooltip text is asked of this window with TTN_NEEDTEXT.
    BOOL EnableToolTips(BOOL enable = TRUE);
    BOOL ToolTipsEnabled() const { return m_bToolTips; }

    // The image custom windows draw into (null for widgets of Qt's own controls).
    QImage* GetClientImage();

protected:
    // Messages the Parts define (WM_APP + n) or standard ones a class wants before the
    // virtual handlers.
    template <class T>
    void HandleMessage(UINT message, LRESULT (T::*fn)(WPARAM, LPARAM))
    {
        m_messageHandlers[message] = [this, fn](WPARAM w, LPARAM l) { return (static_cast<T*>(this)->*fn)(w, l); };
    }
    // WM_NOTIFY from the control id with the code.
    template <class T>
    void HandleNotify(UINT id, UINT code, void (T::*fn)(NMHDR*, LRESULT*))
    {
        m_notifyHandlers.push_back({id, code, false, [this, fn](NMHDR* n, LRESULT* r) {
                                        (static_cast<T*>(this)->*fn)(n, r);
                                        return TRUE;
                                    }});
    }
    // A notification this control sent, reflected back to it; FALSE lets the parent see it too.
    template <class T>
    void HandleNotifyReflectEx(UINT code, BOOL (T::*fn)(NMHDR*, LRESULT*))
    {
        m_notifyHandlers.push_back({0, code, true, [this, fn](NMHDR* n, LRESULT* r) { return (static_cast<T*>(this)->*fn)(n, r); }});
    }

    virtual void PostNcDestroy() {}
    virtual int OnCreate(void* createStruct) { return int(Default()); }
    virtual void OnDestroy() { Default(); }
    virtual void OnClose();
    virtual void OnPaint();
    virtual BOOL OnEraseBkgnd(CDC* dc);
    virtual void OnSize(UINT type, int cx, int cy) { Default(); }
    virtual void OnShowWindow(BOOL show, UINT status) { Default(); }
    virtual void OnTimer(UINT_PTR id) { Default(); }
    virtual void OnLButtonDown(UINT flags, CPoint p) { Default(); }
    virtual void OnLButtonUp(UINT flags, CPoint p) { Default(); }
    virtual void OnLButtonDblClk(UINT flags, CPoint p) { Default(); }
    virtual void OnRButtonDown(UINT flags, CPoint p) { Default(); }
    virtual void OnRButtonUp(UINT flags, CPoint p) { Default(); }
    virtual void OnMButtonDown(UINT flags, CPoint p) { Default(); }
    virtual void OnMouseMove(UINT flags, CPoint p) { Default(); }
    virtual BOOL OnMouseWheel(UINT flags, short delta, CPoint screenPoint) { return BOOL(Default()); }
    virtual void OnMouseLeave() { Default(); }
    virtual void OnMouseHover(UINT flags, CPoint p) { Default(); }
    // Before a button press reaches a child window (or an inactive top-level one); an EAT answer
    // drops the press.
    virtual int OnMouseActivate(CWnd* topParent, UINT hitTest, UINT message) { return int(Default()); }
    virtual void OnActivate(UINT state, CWnd* other, BOOL minimized) { Default(); }
    // A child frame of the main frame: activate says whether this one is the one activated.
    virtual void OnMDIActivate(BOOL activate, CWnd* activated, CWnd* deactivated) { Default(); }
    virtual void OnKeyDown(UINT vk, UINT repeat, UINT flags) { Default(); }
    virtual void OnKeyUp(UINT vk, UINT repeat, UINT flags) { Default(); }
    virtual void OnChar(UINT ch, UINT repeat, UINT flags) { Default(); }
    virtual void OnSetFocus(CWnd* old) { Default(); }
    virtual void OnKillFocus(CWnd* next) { Default(); }
    virtual void OnContextMenu(CWnd* wnd, CPoint screenPoint) { Default(); }
    virtual BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    virtual void OnHScroll(UINT code, UINT pos, CWnd* scrollBar) { Default(); }
    virtual void OnVScroll(UINT code, UINT pos, CWnd* scrollBar) { Default(); }
    // This window lost the mouse capture; newHolder holds it now (or none).
    virtual void OnCaptureChanged(CWnd* newHolder) { Default(); }
    // An owner-drawn control asks to be drawn; by default it draws itself (OnChildNotify).
    virtual void OnDrawItem(int id, DRAWITEMSTRUCT* item);
    // Which keys the window keeps from a dialog's handling (DLGC_*); none by default.
    virtual UINT OnGetDlgCode() { return UINT(Default()); }
    // TRUE while the message being handled is the Qt event being delivered, whose Default hands
    // that event to the widget's own processing (FALSE for a message sent or posted by the program).
    bool IsDeliveringEvent() const;

    // Makes the inner widget (a child of the window's widget) the client area: its mouse input
    // arrives as this window's messages in its coordinates, and Default hands it to that widget.
    void SetClientWidget(QWidget* client);

    UINT m_nID = 0;
    DWORD m_dwStyle = 0;
    CString m_strClassName;

private:
    friend class CPaintDC;
    friend class CClientDC;
    friend struct WndBridge;
    friend BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme);
    class InvalidArea;
    struct Delivery;
    struct MouseTracking;
    LRESULT DispatchStandard(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    void ConnectDestroyed();
    // WM_DESTROY to this window and then its descendants, which are detached and told
    // PostNcDestroy; this window is detached last. The widget itself is left to the caller.
    void RunDestroySequence();
    void OnWidgetDestroyed();
    void DetachWidget();
    void StopTimersAndTracking();
    void EnsureClientImage();
    // Puts the widget at the rectangle (SetWindowPos's coordinates) without telling the window.
    void PlaceWidget(const CRect& r, bool repaint);
    // This window or an ancestor holds LockWindowUpdate's lock.
    bool IsDrawingLocked() const;
    void RunPendingPaint();
    void ScheduleFlush();
    void FlushInvalid();
    void ShowClientImage();

    QWidget* m_pWidget = nullptr;
    QWidget* m_pClientWidget = nullptr;
    bool m_bCustom = false;  // has a client image
    bool m_bToolTips = false;
    bool m_bDestroying = false;
    const MSG* m_pCurrentMsg = nullptr;
    Delivery* m_pDelivery = nullptr;  // the Qt event being delivered, whose Default reaches Qt
    CFont* m_pFont = nullptr;
    mutable std::unique_ptr<CFont> m_widgetFont;
    COLORREF m_background = RGB(255, 255, 255);
    std::unique_ptr<QImage> m_clientImage;
    std::unique_ptr<InvalidArea> m_invalid;
    bool m_bEraseInvalid = false;
    // A top-level window's rectangle (frame included) asked for before the window system framed
    // it, kept until the frame's size is known; the window's placement answers it meanwhile.
    std::unique_ptr<CRect> m_pPendingFrame;
    bool m_bFlushPosted = false;
    bool m_bPainting = false;
    bool m_bBeganPaint = false;  // the WM_PAINT handler made a CPaintDC
    std::unique_ptr<MouseTracking> m_tracking;
    struct OwnScrollBars;
    ScrollState& OwnBar(int bar) const;
    // Places the shown own bars along the edges and hides the others.
    void LayoutOwnBars();
    bool IsOwnBarWidget(const QWidget* widget) const;
    // The client area's size: the client widget less the own bars shown.
    QSize ClientSize() const;
    void ShowOwnBarState(int bar);
    // The font set with SetFont, or else the widget's (WM_GETFONT's default answer).
    CFont* WidgetFont() const;
    void ApplyOwnBarRules(int bar, UINT mask);
    mutable std::unique_ptr<OwnScrollBars> m_ownBars;  // made when first used
    HWND m_hOwner = nullptr;
    std::map<UINT_PTR, QTimer*> m_timers;
    std::unordered_map<UINT, std::function<LRESULT(WPARAM, LPARAM)>> m_messageHandlers;
    struct NotifyEntry {
        UINT id;
        UINT code;
        bool reflect;
        std::function<BOOL(NMHDR*, LRESULT*)> fn;
    };
    std::vector<NotifyEntry> m_notifyHandlers;
};

// Any thread: posts to the window the handle names; FALSE when the application is gone.
BOOL PostMessageToHandle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Confines the points the window holding the mouse capture hears (mouse messages) to the
// rectangle, in screen pixels with the right and bottom edges outside; null ends it, and so does
// the capture passing to another window or none. The pointer itself is not held.
BOOL ClipCursor(const RECT* rect);
// The confinement in force; FALSE when there is none.
BOOL GetClipCursor(RECT* rect);
// Changes system colours (GetSysColor) and tells every window with WM_SYSCOLORCHANGE.
BOOL SetSysColors(int count, const int* elements, const COLORREF* values);
// Arms (or with TME_CANCEL disarms) WM_MOUSELEAVE and WM_MOUSEHOVER for the window.
BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme);
BOOL GetCursorPos(POINT* p);

// The files of one drop (WM_DROPFILES); the handler of the message frees it with DragFinish,
// and one it leaves is freed after the message.
struct HDROP__;
using HDROP = HDROP__*;
// With index 0xFFFFFFFF the number of files; otherwise copies the file's path into the buffer
// (cut to size, null-terminated) and answers its length (without the null), the needed length
// when the buffer is null.
UINT DragQueryFile(HDROP drop, UINT index, char* buffer, UINT size);
void DragFinish(HDROP drop);

// The cursor shown while the mouse is over the window handling WM_SETCURSOR (or holding the capture).
void SetCursorShape(StdCursor cursor);
