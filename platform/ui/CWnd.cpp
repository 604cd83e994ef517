#include "CWnd.h"


#include "CClientDC.h"
#include "CModalRunner.h"
#include "CPaintDC.h"
#include "CFrameWnd.h"
#include "OwnScrollBars.h"
#include "WndBridge.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QResizeEvent>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include "CWinApp.h"
#include "Desktop.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <set>
#include <string>
#include <cassert>
#include <cstring>
#include <vector>

// The Qt event being delivered to a window as a message: Default during that message (and not
// during a message sent from inside it) hands the event to the widget's own processing.
struct CWnd::Delivery {
    const MSG* msg;
    bool pass = false;
    bool event = true;  // a Qt event (not a posted message)
};

// TrackMouseEvent's arming, per window.
struct CWnd::MouseTracking {
    bool leave = false;
    bool hover = false;
    bool inside = false;  // a mouse move reached the window since the mouse last left it
    QTimer* hoverTimer = nullptr;
    QPoint hoverAnchor;
};

// What waits to be painted. Rectangles are gathered as they come; past a few dozen of them the
// bounding box stands for them all, so that invalidating costs the same however often it is done.
class CWnd::InvalidArea {
public:
    static constexpr std::size_t kMaxRects = 32;

    bool IsEmpty() const { return m_box.isEmpty(); }
    QRect Box() const { return m_box; }
    void Add(const QRect& r)
    {
        if (r.isEmpty())
            return;
        m_box |= r;
        if (m_collapsed)
            return;
        m_rects.push_back(r);
        if (m_rects.size() > kMaxRects) {
            m_collapsed = true;
            m_rects.clear();
        }
    }
    QRegion Region() const
    {
        if (m_collapsed)
            return QRegion(m_box);
        QRegion region;
        for (const QRect& r : m_rects)
            region |= r;
        return region;
    }
    void Set(const QRegion& region)
    {
        Clear();
        for (const QRect& r : region)
            Add(r);
    }
    void Clear()
    {
        m_rects.clear();
        m_box = QRect();
        m_collapsed = false;
    }

private:
    std::vector<QRect> m_rects;
    QRect m_box;
    bool m_collapsed = false;
};

namespace {

std::unordered_map<HWND, CWnd*> g_windows;          // user-interface thread only
std::unordered_map<const QWidget*, CWnd*> g_widgets;  // user-interface thread only
// The inner client widgets of windows that have one (CWnd::SetClientWidget): their mouse input
// is the window's. User-interface thread only.
std::unordered_map<const QWidget*, CWnd*> g_clientWidgets;
std::atomic<std::uintptr_t> g_nextHandle{1};
std::atomic<QObject*> g_dispatcher{nullptr};
int g_depth = 0;
CWnd* g_cursorWnd = nullptr;
HWND g_captureHwnd = nullptr;  // the window holding the mouse capture
// ClipCursor's confinement of the capture holder's points (screen pixels, edges inside); empty
// when none. User-interface thread only.
QRect g_clipCursor;

// A key event handed to its widget's own processing: Qt's propagation of that event to the
// widget's parents (after the widget ignored it) stops here. User-interface thread only.
struct KeyPass {
    const QEvent* event;
    const QWidget* target;
};
std::vector<KeyPass> g_keyPasses;

// The modifiers and buttons of the input messages being delivered, innermost last (GetKeyState).
struct InputState {
    Qt::KeyboardModifiers modifiers;
    Qt::MouseButtons buttons;
};
std::vector<InputState> g_inputStates;

// The files of one drop, behind an HDROP until DragFinish.
struct DroppedFiles {
    std::vector<std::string> paths;
};
std::set<HDROP> g_liveDrops;  // user-interface thread only

std::vector<std::string> LocalFiles(const QMimeData* mime)
{
    std::vector<std::string> files;
    if (mime && mime->hasUrls())
        for (const QUrl& url : mime->urls())
            if (url.isLocalFile())
                files.push_back(url.toLocalFile().toStdString());
    return files;
}

// The widget that had the focus last and the last active top-level widget: the other window of
// WM_SETFOCUS and WM_ACTIVATE.
QPointer<QWidget> g_focusHolder;
QPointer<QWidget> g_activeHolder;

constexpr QEvent::Type kPostedMessage = QEvent::Type(WndBridge::kPostedMessageEvent);
static_assert(WndBridge::kPostedMessageEvent == QEvent::User + 1);
constexpr QEvent::Type kFlushInvalid = QEvent::Type(QEvent::User + 2);
constexpr int kHoverSlop = 4;  // pixels the mouse may move while it counts as resting
// How long a window shown maximised waits for the window system to give it its size; a window
// manager answers within a few milliseconds.
constexpr int kMaximiseAnswerMs = 500;

// Posted from any thread. Qt's queue hands the event over under a lock that an uninstrumented Qt
// hides from ThreadSanitizer, so the fields are published and read through an atomic flag too.
struct PostedMessage : QEvent {
    PostedMessage(HWND h, UINT m, WPARAM w, LPARAM l) : QEvent(kPostedMessage), hwnd(h), msg(m), wParam(w), lParam(l)
    {
        published.store(true, std::memory_order_release);
    }
    std::atomic<bool> published{false};
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// The widget of a custom window: shows the client image, running OnPaint first for what is
// invalid. Its own processing of input is to take it, so nothing travels on to the parent.
class ClientWidget : public QWidget {
public:
    ClientWidget(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags)
    {
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    std::function<void(QPaintEvent*)> m_paint;
    std::function<void()> m_flush;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == kFlushInvalid) {
            m_flush();
            return true;
        }
        return QWidget::event(e);
    }
    void paintEvent(QPaintEvent* e) override { m_paint(e); }
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }
    void mouseMoveEvent(QMouseEvent* e) override { e->accept(); }
    void wheelEvent(QWheelEvent* e) override { e->accept(); }
    void keyPressEvent(QKeyEvent* e) override { e->accept(); }
    void keyReleaseEvent(QKeyEvent* e) override { e->accept(); }
    void contextMenuEvent(QContextMenuEvent* e) override { e->accept(); }
};

UINT KeyFlags(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons)
{
    UINT f = 0;
    if (buttons & Qt::LeftButton) f |= MK_LBUTTON;
    if (buttons & Qt::RightButton) f |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) f |= MK_MBUTTON;
    if (mods & Qt::ShiftModifier) f |= MK_SHIFT;
    if (mods & Qt::ControlModifier) f |= MK_CONTROL;
    return f;
}

// The key of the main keyboard's digit row or of a punctuation key, by its place: the scan
// code is the X keycode (the kernel's key code + 8), which the xcb and Wayland platforms give.
// Letters are left to the layout, as classic virtual keys are.
UINT KeyByPlace(quint32 scanCode)
{
    switch (scanCode) {
    case 10: return '1';
    case 11: return '2';
    case 12: return '3';
    case 13: return '4';
    case 14: return '5';
    case 15: return '6';
    case 16: return '7';
    case 17: return '8';
    case 18: return '9';
    case 19: return '0';
    case 20: return VK_OEM_MINUS;
    case 21: return VK_OEM_PLUS;
    case 34: return VK_OEM_4;
    case 35: return VK_OEM_6;
    case 47: return VK_OEM_1;
    case 48: return VK_OEM_7;
    case 49: return VK_OEM_3;
    case 51: return VK_OEM_5;
    case 59: return VK_OEM_COMMA;
    case 60: return VK_OEM_PERIOD;
    case 61: return VK_OEM_2;
    default: return 0;
    }
}

// The key a character lies on in the US layout, shifted or not, for events without a scan code.
UINT KeyBySymbol(int key)
{
    switch (key) {
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    case Qt::Key_Minus: case Qt::Key_Underscore: return VK_OEM_MINUS;
    case Qt::Key_Equal: case Qt::Key_Plus: return VK_OEM_PLUS;
    case Qt::Key_BracketLeft: case Qt::Key_BraceLeft: return VK_OEM_4;
    case Qt::Key_BracketRight: case Qt::Key_BraceRight: return VK_OEM_6;
    case Qt::Key_Semicolon: case Qt::Key_Colon: return VK_OEM_1;
    case Qt::Key_Apostrophe: case Qt::Key_QuoteDbl: return VK_OEM_7;
    case Qt::Key_QuoteLeft: case Qt::Key_AsciiTilde: return VK_OEM_3;
    case Qt::Key_Backslash: case Qt::Key_Bar: return VK_OEM_5;
    case Qt::Key_Comma: case Qt::Key_Less: return VK_OEM_COMMA;
    case Qt::Key_Period: case Qt::Key_Greater: return VK_OEM_PERIOD;
    case Qt::Key_Slash: case Qt::Key_Question: return VK_OEM_2;
    default: return 0;
    }
}

UINT NamedKey(int key)
{
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return VK_F1 + UINT(key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    default: return 0;
    }
}

UINT VirtualKey(const QKeyEvent* e)
{
    const int k = e->key();
    if (e->modifiers() & Qt::KeypadModifier) {
        if (k >= Qt::Key_0 && k <= Qt::Key_9)
            return VK_NUMPAD0 + UINT(k - Qt::Key_0);
        switch (k) {
        case Qt::Key_Asterisk: return VK_MULTIPLY;
        case Qt::Key_Plus: return VK_ADD;
        case Qt::Key_Minus: return VK_SUBTRACT;
        case Qt::Key_Period: case Qt::Key_Comma: return VK_DECIMAL;
        case Qt::Key_Slash: return VK_DIVIDE;
        default: return NamedKey(k);  // the keypad's arrows and Enter without Num Lock
        }
    }
    if (UINT vk = KeyByPlace(e->nativeScanCode()))
        return vk;
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        return UINT('A' + (k - Qt::Key_A));
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        return UINT('0' + (k - Qt::Key_0));
    if (UINT vk = KeyBySymbol(k))
        return vk;
    return NamedKey(k);
}


QRect ToWidgetRect(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// The window a widget belongs to: the widget's own, or that of the nearest ancestor with one
// (Qt's controls have inner widgets of their own).
CWnd* NearestWnd(const QWidget* widget)
{
    for (; widget; widget = widget->parentWidget())
        if (CWnd* wnd = CWnd::FromWidget(widget))
            return wnd;
    return nullptr;
}

WPARAM HandleOf(const QWidget* widget)
{
    CWnd* wnd = NearestWnd(widget);
    return wnd ? WPARAM(wnd->m_hWnd) : 0;
}

// Delivers an input message with the modifiers and buttons of its event in force.
bool DeliverInput(CWnd* wnd, MSG& msg, Qt::KeyboardModifiers mods, Qt::MouseButtons buttons, bool* translated = nullptr)
{
    g_inputStates.push_back({mods, buttons});
    bool pass = WndBridge::Deliver(wnd, msg, true, translated);
    g_inputStates.pop_back();
    return pass;
}

// Hands a key event to its widget's own processing, and to that widget only.
void PassKeyToWidget(QWidget* widget, QKeyEvent* e)
{
    g_keyPasses.push_back({e, widget});
    QCoreApplication::sendEvent(widget, e);
    g_keyPasses.pop_back();
}

// The cursor position of the last input message (GetMessagePos); the UI thread's.
std::optional<QPoint> g_lastInputCursor;

// The cursor position a message carries: input carries where it happened (a key, where the
// cursor is now); any other message (a resize, a show, a paint) carries that of the last input,
// as a sent message does. Asking the window system for the cursor is a round trip to it, which
// every message of the hundreds that open the windows would otherwise wait for.
QPoint MessagePos(QEvent* e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        g_lastInputCursor = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
        break;
    case QEvent::Wheel:
        g_lastInputCursor = static_cast<QWheelEvent*>(e)->globalPosition().toPoint();
        break;
    case QEvent::ContextMenu:
        g_lastInputCursor = static_cast<QContextMenuEvent*>(e)->globalPos();
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::Drop:
        g_lastInputCursor = QCursor::pos();
        break;
    default:
        if (!g_lastInputCursor)
            g_lastInputCursor = QCursor::pos();
        break;
    }
    return *g_lastInputCursor;
}

class Dispatcher : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() != kPostedMessage)
            return QObject::event(e);
        auto* pm = static_cast<PostedMessage*>(e);
        if (!pm->published.load(std::memory_order_acquire))
            return true;
        if (CWnd* wnd = CWnd::FromHandle(pm->hwnd)) {
            MSG msg{pm->hwnd, pm->msg, pm->wParam, pm->lParam, {}};
            WndBridge::Deliver(wnd, msg, false, nullptr, false);
        }
        return true;
    }

    bool eventFilter(QObject* obj, QEvent* e) override
    {
        if (e->type() == QEvent::ApplicationDeactivate && CWnd::GetCapture())
            CWnd::ReleaseCapture();  // the mouse is elsewhere now
        if (!obj->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(obj);
        const QEvent::Type type = e->type();
        if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && !g_keyPasses.empty() &&
            g_keyPasses.back().event == e) {
            // The widget's own processing goes ahead; Qt's propagation to its parents does not.
            if (widget == g_keyPasses.back().target)
                return false;
            e->accept();
            return true;
        }
        QWidget* focusBefore = g_focusHolder;
        if (type == QEvent::FocusIn)
            g_focusHolder = widget;
        QWidget* activeBefore = g_activeHolder;
        if (type == QEvent::WindowActivate && widget->isWindow())
            g_activeHolder = widget;
        CWnd* wnd = CWnd::FromWidget(widget);
        if (!wnd && IsMouseInput(type))
            if (auto it = g_clientWidgets.find(widget); it != g_clientWidgets.end())
                wnd = it->second;
        if (!wnd)
            return false;
        if (widget->isWindow() && (type == QEvent::Move || type == QEvent::Resize))
            WndBridge::SettleFrame(wnd);
        if (widget->isWindow() && type == QEvent::Show) {
            // Some window systems tell the frame only after the window shows, without moving it.
            QTimer::singleShot(0, widget, [widget] {
                if (CWnd* shown = CWnd::FromWidget(widget))
                    WndBridge::SettleFrame(shown);
            });
        }
        MSG msg;
        msg.hwnd = wnd->m_hWnd;
        const QPoint global = MessagePos(e);
        msg.pt = POINT{global.x(), global.y()};
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            if (CWnd* holder = CWnd::GetCapture(); holder && holder != wnd && holder->GetWidget())
                return ToCaptureHolder(holder, static_cast<QMouseEvent*>(e));
            if (WndBridge::UserMoveEvent(wnd, static_cast<QMouseEvent*>(e))) {
                e->accept();
                return true;
            }
            break;
        default: break;
        }
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: return MouseButton(wnd, widget, static_cast<QMouseEvent*>(e), msg);
        case QEvent::MouseMove: return MouseMove(wnd, widget, static_cast<QMouseEvent*>(e), msg);
        case QEvent::Leave: {
            if (!WndBridge::MouseLeft(wnd))
                return false;
            msg.message = WM_MOUSELEAVE;
            WndBridge::Deliver(wnd, msg, true);
            return false;
        }
        case QEvent::Wheel: {
            auto* we = static_cast<QWheelEvent*>(e);
            QPoint g = we->globalPosition().toPoint();
            msg.message = WM_MOUSEWHEEL;
            msg.wParam = WPARAM(MAKELONG(WORD(KeyFlags(we->modifiers(), we->buttons())), WORD(short(we->angleDelta().y()))));
            msg.lParam = MAKELPARAM(g.x(), g.y());
            if (!DeliverInput(wnd, msg, we->modifiers(), we->buttons())) {
                e->accept();
                return true;
            }
            return false;
        }
        case QEvent::KeyPress:
        case QEvent::KeyRelease: return Key(wnd, widget, static_cast<QKeyEvent*>(e), msg);
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            msg.message = type == QEvent::FocusIn ? WM_SETFOCUS : WM_KILLFOCUS;
            msg.wParam = HandleOf(type == QEvent::FocusIn ? focusBefore : QApplication::focusWidget());
            if (msg.wParam == WPARAM(wnd->m_hWnd))
                msg.wParam = 0;
            WndBridge::Deliver(wnd, msg, false);
            return false;
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
            if (!widget->isWindow())
                return false;
            msg.message = WM_ACTIVATE;
            msg.wParam = MAKELONG(WORD(type == QEvent::WindowActivate ? WA_ACTIVE : WA_INACTIVE), WORD(widget->isMinimized()));
            msg.lParam = LPARAM(HandleOf(type == QEvent::WindowActivate ? activeBefore : QApplication::activeWindow()));
            WndBridge::Deliver(wnd, msg, false);
            return false;
        case QEvent::ContextMenu: return ContextMenu(wnd, static_cast<QContextMenuEvent*>(e), msg);
        case QEvent::InputMethod: return InputMethod(wnd, widget, static_cast<QInputMethodEvent*>(e), msg);
        case QEvent::Resize: {
            // The client image follows the size when it is next drawn into or shown (OnSize may
            // draw at the new size); a window resized a few times while its frame lays out fills
            // one image, not one a size.
            QSize size = wnd->GetClientWidget() == widget ? WndBridge::LayOutClient(wnd) : static_cast<QResizeEvent*>(e)->size();
            msg.message = WM_SIZE;
            msg.wParam = widget->isMaximized() ? SIZE_MAXIMIZED : widget->isMinimized() ? SIZE_MINIMIZED : SIZE_RESTORED;
            msg.lParam = MAKELPARAM(size.width(), size.height());
            WndBridge::Deliver(wnd, msg, false);
            return false;  // Qt lays out the widget's children in any case
        }
        case QEvent::Show:
        case QEvent::Hide:
            msg.message = WM_SHOWWINDOW;
            msg.wParam = type == QEvent::Show;
            WndBridge::Deliver(wnd, msg, false);
            return false;
        case QEvent::Paint:
            if (wnd->GetClientImage())
                return false;  // custom windows paint through their image
            // Qt's own controls hear WM_ERASEBKGND (without a context) before Qt paints them.
            msg.message = WM_ERASEBKGND;
            WndBridge::Deliver(wnd, msg, false);
            return false;
        case QEvent::Close:
            msg.message = WM_CLOSE;
            WndBridge::Deliver(wnd, msg, false);
            e->ignore();
            return true;
        case QEvent::ToolTip: return ToolTip(wnd, widget, static_cast<QHelpEvent*>(e));
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* de = static_cast<QDropEvent*>(e);
            if (!widget->acceptDrops() || LocalFiles(de->mimeData()).empty())
                return false;
            de->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* de = static_cast<QDropEvent*>(e);
            std::vector<std::string> files = LocalFiles(de->mimeData());
            if (!widget->acceptDrops() || files.empty())
                return false;
            de->acceptProposedAction();
            auto* drop = reinterpret_cast<HDROP>(new DroppedFiles{std::move(files)});
            g_liveDrops.insert(drop);
            msg.message = WM_DROPFILES;
            msg.wParam = WPARAM(drop);
            WndBridge::Deliver(wnd, msg, false);
            DragFinish(drop);  // nothing when the handler finished it
            return true;
        }
        default: return false;
        }
    }

private:
    static bool IsMouseInput(QEvent::Type type)
    {
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::Leave:
        case QEvent::ContextMenu: return true;
        default: return false;
        }
    }

    // The point of a mouse event in the client coordinates of its window (an event on the frame
    // around a window's inner client widget is moved into that widget's coordinates), and on the
    // screen. The capture holder's points stay inside ClipCursor's confinement.
    static QPoint ClientPoint(CWnd* wnd, QWidget* widget, QMouseEvent* me, QPoint* global = nullptr)
    {
        const QPoint p = me->position().toPoint();
        QWidget* client = wnd->GetClientWidget();
        QPoint g = me->globalPosition().toPoint();
        if (!g_clipCursor.isEmpty() && wnd->m_hWnd == g_captureHwnd) {
            const QPoint confined(std::clamp(g.x(), g_clipCursor.left(), g_clipCursor.right()),
                                  std::clamp(g.y(), g_clipCursor.top(), g_clipCursor.bottom()));
            if (global)
                *global = confined;
            return client->mapFromGlobal(confined);
        }
        if (global)
            *global = g;
        return client == widget ? p : client->mapFromGlobal(widget->mapToGlobal(p));
    }

    // A mouse event over another window while one holds the capture goes to the holder, at the
    // same place on the screen.
    static bool ToCaptureHolder(CWnd* holder, QMouseEvent* me)
    {
        QWidget* target = holder->GetClientWidget();
        QPointF global = me->globalPosition();
        QMouseEvent moved(me->type(), target->mapFromGlobal(global), global, me->button(), me->buttons(), me->modifiers());
        QCoreApplication::sendEvent(target, &moved);
        me->accept();
        return true;
    }

    static bool MouseButton(CWnd* wnd, QWidget* widget, QMouseEvent* me, MSG& msg)
    {
        const QEvent::Type type = me->type();
        bool down = type != QEvent::MouseButtonRelease;
        bool dbl = type == QEvent::MouseButtonDblClick;
        switch (me->button()) {
        case Qt::LeftButton: msg.message = dbl ? WM_LBUTTONDBLCLK : down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
        case Qt::RightButton: msg.message = dbl ? WM_RBUTTONDBLCLK : down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
        case Qt::MiddleButton: msg.message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
        default: return false;
        }
        QPoint g;
        QPoint p = ClientPoint(wnd, widget, me, &g);
        msg.wParam = KeyFlags(me->modifiers(), me->buttons());
        msg.lParam = MAKELPARAM(p.x(), p.y());
        msg.pt = POINT{g.x(), g.y()};
        HWND hwnd = wnd->m_hWnd;
        if (down && (!widget->isWindow() || !widget->isActiveWindow())) {
            CWnd* top = wnd->GetTopLevelParent();
            LRESULT answer = wnd->SendMessage(WM_MOUSEACTIVATE, WPARAM(top ? top->m_hWnd : nullptr), MAKELPARAM(HTCLIENT, msg.message));
            if (CWnd::FromHandle(hwnd) != wnd || answer == MA_ACTIVATEANDEAT || answer == MA_NOACTIVATEANDEAT) {
                me->accept();
                return true;
            }
        }
        if (DeliverInput(wnd, msg, me->modifiers(), me->buttons()))
            return false;  // the widget's own processing; WA_NoMousePropagation keeps it there
        me->accept();
        return true;
    }

    static bool MouseMove(CWnd* wnd, QWidget* widget, QMouseEvent* me, MSG& msg)
    {
        QPoint g;
        QPoint p = ClientPoint(wnd, widget, me, &g);
        msg.pt = POINT{g.x(), g.y()};
        HWND hwnd = wnd->m_hWnd;
        if (!g_captureHwnd) {  // the holder of the capture keeps the cursor it set
            MSG cursor{hwnd, WM_SETCURSOR, WPARAM(hwnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE), msg.pt};
            g_cursorWnd = wnd;
            WndBridge::Deliver(wnd, cursor, false);
            g_cursorWnd = nullptr;
            if (CWnd::FromHandle(hwnd) != wnd)
                return true;
        }
        WndBridge::MouseMovedInside(wnd, p.x(), p.y());
        msg.message = WM_MOUSEMOVE;
        msg.wParam = KeyFlags(me->modifiers(), me->buttons());
        msg.lParam = MAKELPARAM(p.x(), p.y());
        if (DeliverInput(wnd, msg, me->modifiers(), me->buttons()))
            return false;
        me->accept();
        return true;
    }

    static bool Key(CWnd* wnd, QWidget* widget, QKeyEvent* ke, MSG& msg)
    {
        bool down = ke->type() == QEvent::KeyPress;
        // A held key repeats its WM_KEYDOWN only; Qt's repeated releases in between are dropped.
        if (!down && ke->isAutoRepeat()) {
            ke->accept();
            return true;
        }
        bool alt = ke->modifiers() & Qt::AltModifier;
        msg.message = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
        msg.wParam = VirtualKey(ke);
        msg.lParam = LPARAM((ke->isAutoRepeat() ? 0x40000000 : 0) | (down ? 0 : 0xC0000000) | 1);
        HWND hwnd = msg.hwnd;
        if (!msg.wParam && ke->text().isEmpty()) {
            PassKeyToWidget(widget, ke);  // a key classic windows do not know: Qt's alone
            ke->accept();
            return true;
        }
        bool pass = true;
        bool translated = false;
        if (msg.wParam)
            pass = DeliverInput(wnd, msg, ke->modifiers(), Qt::NoButton, &translated);
        // As with the classic loop, a key taken as an accelerator makes no character.
        if (down && !alt && !translated && !ke->text().isEmpty() && CWnd::FromHandle(hwnd) == wnd) {
            QString text = ke->text();
            MSG ch{hwnd, WM_CHAR, WPARAM(text.at(0).unicode()), msg.lParam, msg.pt};
            pass = DeliverInput(wnd, ch, ke->modifiers(), Qt::NoButton) && pass && !translated;
        }
        if (pass && !translated && CWnd::FromHandle(hwnd) == wnd)
            PassKeyToWidget(widget, ke);
        ke->accept();
        return true;
    }

    // Committed text arrives a character at a time as WM_IME_CHAR (whose default processing makes
    // WM_CHAR of it); what is still being composed stays with the widget (an edit shows it).
    static bool InputMethod(CWnd* wnd, QWidget* widget, QInputMethodEvent* ime, MSG& msg)
    {
        const QString commit = ime->commitString();
        if (commit.isEmpty())
            return false;
        const HWND hwnd = wnd->m_hWnd;
        if (!wnd->GetClientImage()) {
            QInputMethodEvent composing(ime->preeditString(), ime->attributes());
            QCoreApplication::sendEvent(widget, &composing);
        }
        for (QChar c : commit) {
            if (CWnd::FromHandle(hwnd) != wnd)
                break;
            MSG ch{hwnd, WM_IME_CHAR, WPARAM(c.unicode()), 1, msg.pt};
            DeliverInput(wnd, ch, QGuiApplication::keyboardModifiers(), Qt::NoButton);
        }
        ime->accept();
        return true;
    }

    static bool ContextMenu(CWnd* wnd, QContextMenuEvent* ce, MSG& msg)
    {
        // A custom window's menu comes from its right-button release (DefWindowProc of
        // WM_RBUTTONUP); Qt's own event from the mouse would be a second one.
        bool custom = wnd->GetClientImage() != nullptr;
        if (custom && ce->reason() == QContextMenuEvent::Mouse) {
            ce->accept();
            return true;
        }
        msg.message = WM_CONTEXTMENU;
        msg.wParam = WPARAM(wnd->m_hWnd);
        msg.lParam = ce->reason() == QContextMenuEvent::Keyboard ? LPARAM(MAKELPARAM(-1, -1))
                                                                 : MAKELPARAM(ce->globalPos().x(), ce->globalPos().y());
        if (DeliverInput(wnd, msg, ce->modifiers(), Qt::NoButton) && !custom)
            return false;
        ce->accept();
        return true;
    }

    static bool ToolTip(CWnd* wnd, QWidget* widget, QHelpEvent* e)
    {
        QWidget* client = wnd->GetClientWidget();
        const QPoint p = client == widget ? e->pos() : client->mapFromGlobal(e->globalPos());
        TOOLINFO tool;
        if (wnd->OnToolHitTest(CPoint(p.x(), p.y()), &tool) < 0)
            return false;
        CWnd* answerer = CWnd::FromHandle(tool.hwnd);
        if (!answerer)
            return false;
        NMTTDISPTEXT info;
        // A tool named by its window is named by that window's handle.
        info.hdr.hwndFrom = (tool.uFlags & TTF_IDISHWND) ? HWND(tool.uId) : wnd->m_hWnd;
        info.hdr.idFrom = tool.uId;
        info.hdr.code = TTN_NEEDTEXT;
        info.uFlags = tool.uFlags;
        answerer->SendMessage(WM_NOTIFY, 0, LPARAM(&info));
        const char* text = info.lpszText ? info.lpszText : info.szText;
        if (*text)
            QToolTip::showText(e->globalPos(), QString::fromUtf8(text), widget);
        return true;
    }
};

}  // namespace

void WndBridge::Ensure()
{
    if (g_dispatcher.load(std::memory_order_acquire) || !QCoreApplication::instance())
        return;
    auto* d = new Dispatcher;
    d->moveToThread(QCoreApplication::instance()->thread());
    d->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(d);
    QObject::connect(d, &QObject::destroyed, [] { g_dispatcher.store(nullptr, std::memory_order_release); });
    g_dispatcher.store(d, std::memory_order_release);
}

void WndBridge::Register(CWnd* wnd, QWidget* widget)
{
    Ensure();
    wnd->m_hWnd = reinterpret_cast<HWND>(g_nextHandle.fetch_add(1));
    g_windows[wnd->m_hWnd] = wnd;
    g_widgets[widget] = wnd;
    // Mouse input stops at the window it was delivered to, whatever its handler did with it.
    widget->setAttribute(Qt::WA_NoMousePropagation);
}

void WndBridge::Unregister(CWnd* wnd)
{
    g_windows.erase(wnd->m_hWnd);
    if (wnd->m_pWidget)
        g_widgets.erase(wnd->m_pWidget);
    if (wnd->m_pClientWidget)
        g_clientWidgets.erase(wnd->m_pClientWidget);
    wnd->m_hWnd = nullptr;
}

bool WndBridge::OnUiThread()
{
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

int WndBridge::Depth() { return g_depth; }

void WndBridge::PassKey(QWidget* widget, QKeyEvent* e) { PassKeyToWidget(widget, e); }

QSize WndBridge::LayOutClient(CWnd* wnd)
{
    wnd->LayoutOwnBars();
    return wnd->ClientSize();
}

void WndBridge::MouseMovedInside(CWnd* wnd, int x, int y)
{
    if (!wnd->m_tracking)
        wnd->m_tracking = std::make_unique<CWnd::MouseTracking>();
    CWnd::MouseTracking* t = wnd->m_tracking.get();
    t->inside = true;
    if (t->hover && t->hoverTimer && (QPoint(x, y) - t->hoverAnchor).manhattanLength() > kHoverSlop) {
        t->hoverAnchor = QPoint(x, y);  // the mouse moved on: the rest starts again here
        t->hoverTimer->start();
    }
}

bool WndBridge::CurrentInput(unsigned* modifiers, unsigned* buttons)
{
    if (g_inputStates.empty())
        return false;
    *modifiers = unsigned(g_inputStates.back().modifiers.toInt());
    *buttons = unsigned(g_inputStates.back().buttons.toInt());
    return true;
}

bool WndBridge::MouseLeft(CWnd* wnd)
{
    CWnd::MouseTracking* t = wnd->m_tracking.get();
    if (!t)
        return false;
    t->inside = false;
    return std::exchange(t->leave, false);
}

bool WndBridge::Deliver(CWnd* wnd, MSG& msg, bool preTranslate, bool* translated, bool event)
{
    HWND hwnd = wnd->m_hWnd;
    ++g_depth;
    if (preTranslate) {
        // The application sees input first (its own keys, a splash window), then the window and
        // its parents (CWinApp::PreTranslateMessage's default).
        CWinApp* app = AfxGetApp();
        const BOOL taken = app ? app->PreTranslateMessage(&msg) : CWnd::WalkPreTranslateTree(&msg);
        if (taken && translated)
            *translated = true;
        if (taken || !CWnd::FromHandle(hwnd)) {
            --g_depth;
            return false;
        }
    }
    CWnd::Delivery delivery{&msg, false, event};
    const MSG* savedMsg = wnd->m_pCurrentMsg;
    CWnd::Delivery* savedDelivery = wnd->m_pDelivery;
    wnd->m_pCurrentMsg = &msg;
    wnd->m_pDelivery = &delivery;
    wnd->WindowProc(msg.message, msg.wParam, msg.lParam);
    if (CWnd::FromHandle(hwnd) == wnd) {
        wnd->m_pDelivery = savedDelivery;
        wnd->m_pCurrentMsg = savedMsg;
    }
    --g_depth;
    return delivery.pass && CWnd::FromHandle(hwnd) == wnd;
}

BOOL PostMessageToHandle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    QObject* d = g_dispatcher.load(std::memory_order_acquire);
    if (!d || !hwnd)
        return FALSE;
    QCoreApplication::postEvent(d, new PostedMessage(hwnd, message, wParam, lParam));
    return TRUE;
}

BOOL ClipCursor(const RECT* rect)
{
    g_clipCursor = rect ? QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1)) : QRect();
    return TRUE;
}

BOOL GetClipCursor(RECT* rect)
{
    if (g_clipCursor.isEmpty())
        return FALSE;
    if (rect)
        *rect = CRect(g_clipCursor.left(), g_clipCursor.top(), g_clipCursor.right() + 1, g_clipCursor.bottom() + 1);
    return TRUE;
}

BOOL SetSysColors(int count, const int* elements, const COLORREF* values)
{
    if (count < 0 || (count > 0 && (!elements || !values)))
        return FALSE;
    for (int i = 0; i < count; ++i)
        WndBridge::SetSysColorEntry(elements[i], values[i]);
    // Every window hears it once, however the windows nest; one a handler destroys is passed over.
    std::vector<HWND> windows;
    windows.reserve(g_windows.size());
    for (const auto& [hwnd, wnd] : g_windows)
        windows.push_back(hwnd);
    std::sort(windows.begin(), windows.end());  // in the order they were made
    for (HWND hwnd : windows)
        if (CWnd* wnd = CWnd::FromHandle(hwnd))
            wnd->SendMessage(WM_SYSCOLORCHANGE);
    return TRUE;
}

CWnd* WndBridge::CursorWindow() { return g_cursorWnd ? g_cursorWnd : CWnd::GetCapture(); }


BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme)
{
    CWnd* wnd = tme ? CWnd::FromHandle(tme->hwndTrack) : nullptr;
    if (!wnd || !wnd->m_pWidget)
        return FALSE;
    if (!wnd->m_tracking)
        wnd->m_tracking = std::make_unique<CWnd::MouseTracking>();
    CWnd::MouseTracking& t = *wnd->m_tracking;
    if (tme->dwFlags & TME_CANCEL) {
        if (tme->dwFlags & TME_LEAVE)
            t.leave = false;
        if ((tme->dwFlags & TME_HOVER) && t.hoverTimer) {
            t.hover = false;
            t.hoverTimer->stop();
        }
        return TRUE;
    }
    if (tme->dwFlags & TME_LEAVE) {
        t.leave = true;
        if (!t.inside) {  // armed while the mouse is elsewhere: it has left already
            t.leave = false;
            wnd->PostMessage(WM_MOUSELEAVE);
        }
    }
    if (tme->dwFlags & TME_HOVER) {
        if (!t.hoverTimer) {
            t.hoverTimer = new QTimer(wnd->m_pWidget);
            t.hoverTimer->setSingleShot(true);
            HWND hwnd = wnd->m_hWnd;
            QObject::connect(t.hoverTimer, &QTimer::timeout, [hwnd] {
                CWnd* w = CWnd::FromHandle(hwnd);
                if (!w || !w->m_tracking || !w->m_tracking->hover)
                    return;
                w->m_tracking->hover = false;
                QPoint p = w->GetWidget()->mapFromGlobal(QCursor::pos());
                if (!w->GetWidget()->rect().contains(p))
                    p = w->m_tracking->hoverAnchor;
                MSG msg{hwnd, WM_MOUSEHOVER, KeyFlags(QGuiApplication::keyboardModifiers(), QGuiApplication::mouseButtons()),
                        MAKELPARAM(p.x(), p.y()), {}};
                WndBridge::Deliver(w, msg, true);
            });
        }
        t.hover = true;
        t.hoverAnchor = wnd->m_pWidget->mapFromGlobal(QCursor::pos());
        t.hoverTimer->start(tme->dwHoverTime == HOVER_DEFAULT ? 400 : int(tme->dwHoverTime));
    }
    return TRUE;
}

// --- CWnd ----------------------------------------------------------------------------------

CWnd::CWnd() = default;

CWnd::~CWnd()
{
    if (m_pWidget) {
        // Destroyed as an object while its window lives: the window goes too, without WM_DESTROY
        // or PostNcDestroy (the derived parts of the object are gone already); its child windows
        // hear theirs as Qt deletes them.
        StopTimersAndTracking();
        QWidget* widget = m_pWidget;
        DetachWidget();
        delete widget;
    }
}

CWnd* CWnd::FromHandle(HWND hwnd)
{
    auto it = g_windows.find(hwnd);
    return it == g_windows.end() ? nullptr : it->second;
}

CWnd* CWnd::FromWidget(const QWidget* widget)
{
    auto it = g_widgets.find(widget);
    return it == g_widgets.end() ? nullptr : it->second;
}

BOOL CWnd::Create(const char* className, const char* windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    m_strClassName = className ? className : "";
    Qt::WindowFlags flags;
    if (!(style & WS_CHILD)) {
        // An owned window with a caption is a tool window of its owner: X11 window managers keep
        // only a dialog or tool window above the window it belongs to (and take it along to
        // another desktop), never a plain one, however it is owned.
        flags = parent && (style & WS_CAPTION) == WS_CAPTION ? Qt::Tool : Qt::Window;
        if ((style & WS_POPUP) && (style & WS_CAPTION) != WS_CAPTION)
            flags |= Qt::FramelessWindowHint;
    }
    auto* widget = new ClientWidget(parent ? parent->GetWidget() : nullptr, flags);
    // The object serving the window may change (SubclassWindow): each event asks for it anew.
    widget->m_paint = [widget](QPaintEvent* e) {
        if (CWnd* owner = CWnd::FromWidget(widget))
            WndBridge::PaintClientImage(owner, widget, e->region());
    };
    widget->m_flush = [widget] {
        if (CWnd* owner = CWnd::FromWidget(widget))
            owner->FlushInvalid();
    };
    m_bCustom = true;
    widget->setGeometry(ToWidgetRect(rect));
    if (windowName)
        widget->setWindowTitle(QString::fromUtf8(windowName));
    return AttachWidget(widget, parent, id, style);
}

void CWnd::ConnectDestroyed()
{
    QWidget* widget = m_pWidget;
    QObject::connect(widget, &QObject::destroyed, [this, widget] {
        // Deleted by Qt (with its parent, or replaced by a frame): Qt tells this before it
        // deletes the widget's children, so the window and its descendants still hear WM_DESTROY
        // in the classic order.
        if (m_pWidget == widget)
            OnWidgetDestroyed();
    });
}

BOOL CWnd::AttachWidget(QWidget* widget, CWnd* parent, UINT id, DWORD style)
{
    if (m_pWidget || !widget)
        return FALSE;
    m_pWidget = widget;
    m_nID = id;
    m_dwStyle = style;
    WndBridge::Register(this, widget);
    if (parent && widget->parentWidget() != parent->GetWidget() && (style & WS_CHILD))
        widget->setParent(parent->GetWidget());
    ConnectDestroyed();
    if (m_bCustom) {
        Invalidate();
        if (style & (WS_HSCROLL | WS_VSCROLL)) {
            OwnBar(SB_HORZ);
            m_ownBars->inUse = true;
            LayoutOwnBars();
        }
    }
    if (style & WS_DISABLED)
        widget->setEnabled(false);
    if (SendMessage(WM_CREATE) == LRESULT(-1)) {
        DestroyWindow();
        return FALSE;
    }
    if (m_hWnd && (style & WS_VISIBLE))
        widget->show();
    return m_hWnd != nullptr;
}

BOOL CWnd::SubclassWindow(HWND hwnd)
{
    CWnd* old = FromHandle(hwnd);
    if (!old || old == this || m_pWidget)
        return FALSE;
    QWidget* widget = old->m_pWidget;
    QObject::disconnect(widget, &QObject::destroyed, nullptr, nullptr);
    m_pWidget = widget;
    m_pClientWidget = old->m_pClientWidget;
    m_hWnd = hwnd;
    m_nID = old->m_nID;
    m_dwStyle = old->m_dwStyle;
    m_bCustom = old->m_bCustom;
    m_clientImage = std::move(old->m_clientImage);
    m_invalid = std::move(old->m_invalid);
    m_bEraseInvalid = old->m_bEraseInvalid;
    m_bFlushPosted = old->m_bFlushPosted;
    m_timers = std::move(old->m_timers);
    m_tracking = std::move(old->m_tracking);
    g_windows[hwnd] = this;
    g_widgets[widget] = this;
    if (m_pClientWidget)
        g_clientWidgets[m_pClientWidget] = this;
    ConnectDestroyed();
    old->m_pWidget = nullptr;
    old->m_pClientWidget = nullptr;
    old->m_hWnd = nullptr;
    PreSubclassWindow();
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    CWnd* item = parent ? parent->GetDlgItem(int(id)) : nullptr;
    return item ? SubclassWindow(item->m_hWnd) : FALSE;
}

void CWnd::DetachWidget()
{
    if (!m_pWidget)
        return;
    if (g_captureHwnd == m_hWnd) {  // a window that goes lets the capture go with it, silently
        g_captureHwnd = nullptr;
        g_clipCursor = QRect();
        GetClientWidget()->releaseMouse();
    }
    QObject::disconnect(m_pWidget, &QObject::destroyed, nullptr, nullptr);
    WndBridge::Unregister(this);
    m_pWidget = nullptr;
    m_pClientWidget = nullptr;
}

void CWnd::StopTimersAndTracking()
{
    WndBridge::KillManualTimers(this);
    for (auto& [id, timer] : m_timers)
        delete timer;
    m_timers.clear();
    if (m_tracking) {
        delete m_tracking->hoverTimer;
        m_tracking.reset();
    }
}

void CWnd::RunDestroySequence()
{
    m_bDestroying = true;
    QWidget* widget = m_pWidget;
    SendMessage(WM_DESTROY);
    // Children hear WM_DESTROY after their parent, as they are still alive when it runs.
    std::vector<HWND> children;
    for (QWidget* child : widget->findChildren<QWidget*>())
        if (CWnd* c = FromWidget(child))
            children.push_back(c->m_hWnd);
    for (HWND h : children)
        if (CWnd* c = FromHandle(h); c && !c->m_bDestroying) {
            c->m_bDestroying = true;
            c->SendMessage(WM_DESTROY);
        }
    StopTimersAndTracking();
    if (m_pWidget == widget)
        DetachWidget();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (CWnd* c = FromHandle(*it)) {
            c->StopTimersAndTracking();
            c->DetachWidget();
            c->m_bDestroying = false;
            c->PostNcDestroy();
        }
    }
    m_bDestroying = false;
}

void CWnd::OnWidgetDestroyed()
{
    if (m_bDestroying)
        return;
    RunDestroySequence();
    PostNcDestroy();
}

BOOL CWnd::DestroyWindow()
{
    if (!m_pWidget || m_bDestroying)
        return FALSE;
    QWidget* widget = m_pWidget;
    RunDestroySequence();
    widget->hide();
    if (WndBridge::Depth() > 0)
        widget->deleteLater();  // Qt may still be inside this widget's event handling
    else
        delete widget;
    PostNcDestroy();
    return TRUE;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Windows belong to the user-interface thread: nothing of this one may be read here.
    assert(WndBridge::OnUiThread() && "SendMessage off the user-interface thread: post instead");
    if (!WndBridge::OnUiThread())
        return 0;
    if (!m_hWnd)
        return 0;
    MSG msg{m_hWnd, message, wParam, lParam, {}};
    const MSG* saved = m_pCurrentMsg;
    m_pCurrentMsg = &msg;
    HWND hwnd = m_hWnd;
    LRESULT r = WindowProc(message, wParam, lParam);
    if (FromHandle(hwnd) == this)
        m_pCurrentMsg = saved;
    return r;
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return PostMessageToHandle(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    auto it = m_messageHandlers.find(message);
    if (it != m_messageHandlers.end())
        return it->second(wParam, lParam);
    bool handled = false;
    LRESULT r = DispatchStandard(message, wParam, lParam, handled);
    return handled ? r : DefWindowProc(message, wParam, lParam);
}

LRESULT CWnd::DispatchStandard(UINT message, WPARAM wParam, LPARAM lParam, bool& handled)
{
    handled = true;
    CPoint p(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    UINT flags = UINT(wParam);
    switch (message) {
    case WM_CREATE: return OnCreate(reinterpret_cast<void*>(lParam));
    case WM_DESTROY: OnDestroy(); return 0;
    case WM_CLOSE: OnClose(); return 0;
    case WM_PAINT: OnPaint(); return 0;
    case WM_ERASEBKGND: return OnEraseBkgnd(reinterpret_cast<CDC*>(wParam));
    case WM_SIZE: OnSize(flags, LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_SHOWWINDOW: OnShowWindow(BOOL(wParam), UINT(lParam)); return 0;
    case WM_TIMER: OnTimer(wParam); return 0;
    case WM_LBUTTONDOWN: OnLButtonDown(flags, p); return 0;
    case WM_LBUTTONUP: OnLButtonUp(flags, p); return 0;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(flags, p); return 0;
    case WM_RBUTTONDOWN: OnRButtonDown(flags, p); return 0;
    case WM_RBUTTONUP: OnRButtonUp(flags, p); return 0;
    case WM_MBUTTONDOWN: OnMButtonDown(flags, p); return 0;
    case WM_MOUSEMOVE: OnMouseMove(flags, p); return 0;
    case WM_MOUSEWHEEL: return OnMouseWheel(LOWORD(wParam), short(HIWORD(wParam)), p);
    case WM_MOUSELEAVE: OnMouseLeave(); return 0;
    case WM_MOUSEHOVER: OnMouseHover(flags, p); return 0;
    case WM_MOUSEACTIVATE: return OnMouseActivate(FromHandle(HWND(wParam)), LOWORD(lParam), HIWORD(lParam));
    case WM_ACTIVATE: OnActivate(LOWORD(wParam), FromHandle(HWND(lParam)), HIWORD(wParam)); return 0;
    case WM_MDIACTIVATE: OnMDIActivate(HWND(lParam) == m_hWnd, FromHandle(HWND(lParam)), FromHandle(HWND(wParam))); return 0;
    case WM_KEYDOWN: OnKeyDown(flags, LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_KEYUP: OnKeyUp(flags, LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_CHAR: OnChar(flags, LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_SETFOCUS: OnSetFocus(FromHandle(HWND(wParam))); return 0;
    case WM_KILLFOCUS: OnKillFocus(FromHandle(HWND(wParam))); return 0;
    case WM_CONTEXTMENU: OnContextMenu(FromHandle(HWND(wParam)), p); return 0;
    case WM_SETCURSOR: return OnSetCursor(FromHandle(HWND(wParam)), LOWORD(lParam), HIWORD(lParam));
    case WM_HSCROLL: OnHScroll(LOWORD(wParam), HIWORD(wParam), FromHandle(HWND(lParam))); return 0;
    case WM_CAPTURECHANGED: OnCaptureChanged(FromHandle(HWND(lParam))); return 0;
    case WM_DRAWITEM: OnDrawItem(int(wParam), reinterpret_cast<DRAWITEMSTRUCT*>(lParam)); return TRUE;
    case WM_VSCROLL: OnVScroll(LOWORD(wParam), HIWORD(wParam), FromHandle(HWND(lParam))); return 0;
    case WM_GETDLGCODE: return OnGetDlgCode();
    case WM_COMMAND: return OnCommand(wParam, lParam);
    case WM_NOTIFY: {
        LRESULT result = 0;
        OnNotify(wParam, lParam, &result);
        return result;
    }
    default: handled = false; return 0;
    }
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Reaching here for the Qt event being delivered hands it to the widget's own processing.
    if (m_pDelivery && m_pCurrentMsg == m_pDelivery->msg && m_pCurrentMsg->message == message)
        m_pDelivery->pass = true;
    switch (message) {
    case WM_RBUTTONUP:
        if (m_bCustom) {
            CPoint screen(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            ClientToScreen(&screen);
            SendMessage(WM_CONTEXTMENU, WPARAM(m_hWnd), MAKELPARAM(screen.x, screen.y));
        }
        return 0;
    case WM_CONTEXTMENU:
        if (m_bCustom && (m_dwStyle & WS_CHILD))
            if (CWnd* parent = GetParent())
                return parent->SendMessage(WM_CONTEXTMENU, wParam, lParam);
        return 0;
    case WM_MOUSEACTIVATE: return MA_ACTIVATE;
    case WM_NCLBUTTONDOWN:
        if (wParam == HTCAPTION)
            WndBridge::BeginUserMove(this, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_IME_CHAR: return SendMessage(WM_CHAR, wParam, lParam);
    case WM_SETFONT:
        m_pFont = reinterpret_cast<CFont*>(wParam);
        if (m_pWidget && m_pFont)
            m_pWidget->setFont(MakeQFont(m_pFont->LogFont()));
        if (lParam)
            Invalidate();
        return 0;
    case WM_GETFONT: return LRESULT(WidgetFont());
    default: return 0;
    }
}

bool CWnd::IsDeliveringEvent() const
{
    return m_pDelivery && m_pDelivery->event && m_pCurrentMsg == m_pDelivery->msg;
}

LRESULT CWnd::Default()
{
    if (!m_pCurrentMsg)
        return 0;
    return DefWindowProc(m_pCurrentMsg->message, m_pCurrentMsg->wParam, m_pCurrentMsg->lParam);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CWnd::WalkPreTranslateTree(MSG* msg)
{
    const HWND hwnd = msg->hwnd;
    for (CWnd* w = FromHandle(hwnd); w; w = w->GetParent()) {
        if (w->PreTranslateMessage(msg))
            return TRUE;
        if (!FromHandle(hwnd))
            return FALSE;  // the window went while its parents were asked
    }
    return FALSE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT id = LOWORD(wParam);
    int code = short(HIWORD(wParam));
    if (lParam) {
        if (CWnd* control = FromHandle(HWND(lParam)); control && control->OnChildNotify(WM_COMMAND, wParam, lParam, nullptr))
            return TRUE;
    }
    return OnCmdMsg(id, code, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* result)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (CWnd* sender = FromHandle(hdr->hwndFrom); sender && sender != this &&
                                                  sender->OnChildNotify(WM_NOTIFY, 0, lParam, result))
        return TRUE;
    for (const NotifyEntry& e : m_notifyHandlers)
        if (!e.reflect && e.code == hdr->code && e.id == UINT(hdr->idFrom))
            return e.fn(hdr, result);
    return FALSE;
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM, LPARAM lParam, LRESULT* result)
{
    if (message != WM_NOTIFY)
        return FALSE;
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    for (const NotifyEntry& e : m_notifyHandlers)
        if (e.reflect && e.code == hdr->code)
            return e.fn(hdr, result);
    return FALSE;
}

BOOL CWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    return CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CWnd::OnClose() { DestroyWindow(); }

void CWnd::OnDrawItem(int id, DRAWITEMSTRUCT* item)
{
    if (CWnd* control = item ? FromHandle(item->hwndItem) : nullptr)
        control->OnChildNotify(WM_DRAWITEM, WPARAM(id), LPARAM(item), nullptr);
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL deep)
{
    if (!m_pWidget)
        return;
    // Handles, so that a window a handler destroys is passed over.
    // The child windows are the nearest windows below this one's widget (a frame's widgets hold
    // its views a level or two down).
    std::vector<HWND> children;
    std::function<void(const QWidget*)> collect = [&](const QWidget* widget) {
        for (QObject* child : widget->children()) {
            if (!child->isWidgetType() || static_cast<QWidget*>(child)->isWindow())
                continue;
            if (CWnd* c = FromWidget(static_cast<QWidget*>(child)))
                children.push_back(c->m_hWnd);
            else
                collect(static_cast<QWidget*>(child));
        }
    };
    collect(m_pWidget);
    for (HWND h : children) {
        if (CWnd* c = FromHandle(h)) {
            c->SendMessage(message, wParam, lParam);
            if (deep && FromHandle(h) == c)
                c->SendMessageToDescendants(message, wParam, lParam, TRUE);
        }
    }
}

void CWnd::OnPaint()
{
    CPaintDC dc(this);  // validates; a window that draws nothing shows its erased background
}

BOOL CWnd::OnEraseBkgnd(CDC* dc)
{
    if (!dc)
        return FALSE;
    CRect r;
    dc->GetClipBox(&r);
    dc->FillSolidRect(&r, m_background);
    return TRUE;
}

BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT)
{
    if (m_pWidget)
        GetClientWidget()->unsetCursor();
    return FALSE;
}

void CWnd::SetClientWidget(QWidget* client)
{
    if (!m_pWidget || !client || client == m_pWidget)
        return;
    if (m_pClientWidget)
        g_clientWidgets.erase(m_pClientWidget);
    m_pClientWidget = client;
    g_clientWidgets[client] = this;
    client->setAttribute(Qt::WA_NoMousePropagation);
    // The window's object may be gone before its widgets are (a window destroyed inside a message
    // goes later): only a widget still registered has a live object to tell, whichever object
    // holds it now (SubclassWindow hands it on).
    QObject::connect(client, &QObject::destroyed, m_pWidget, [client] {
        const auto it = g_clientWidgets.find(client);
        if (it == g_clientWidgets.end())
            return;
        CWnd* wnd = it->second;
        g_clientWidgets.erase(it);
        if (wnd->m_pClientWidget == client)
            wnd->m_pClientWidget = nullptr;
    });
}

void CWnd::GetClientRect(RECT* r) const
{
    const QSize size = ClientSize();
    *r = CRect(0, 0, size.width(), size.height());
}

void CWnd::GetWindowRect(RECT* r) const
{
    if (!m_pWidget) {
        *r = CRect();
        return;
    }
    QRect g = m_pWidget->isWindow() ? m_pWidget->frameGeometry() : QRect(m_pWidget->mapToGlobal(QPoint(0, 0)), m_pWidget->size());
    *r = CRect(g.left(), g.top(), g.left() + g.width(), g.top() + g.height());
}

void WndBridge::SettleFrame(CWnd* wnd)
{
    QWidget* widget = wnd->m_pWidget;
    if (!wnd->m_pPendingFrame || !widget || !widget->isWindow() || !widget->isVisible())
        return;
    const QRect m = FrameMargins(widget);
    // A maximised window settles when it is restored: its normal rectangle is the one asked for.
    if (m.isNull() || (widget->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    const CRect r = *wnd->m_pPendingFrame;
    wnd->m_pPendingFrame.reset();
    const QRect client(r.left + m.x(), r.top + m.y(), std::max(0, r.Width() - m.width()), std::max(0, r.Height() - m.height()));
    if (widget->geometry() != client)
        widget->setGeometry(client);
}

void CWnd::ClientToScreen(POINT* p) const
{
    if (!m_pWidget)
        return;
    QPoint g = GetClientWidget()->mapToGlobal(QPoint(p->x, p->y));
    *p = POINT{g.x(), g.y()};
}

void CWnd::ClientToScreen(RECT* r) const
{
    CPoint tl(r->left, r->top), br(r->right, r->bottom);
    ClientToScreen(&tl);
    ClientToScreen(&br);
    *r = CRect(tl, br);
}

void CWnd::ScreenToClient(POINT* p) const
{
    if (!m_pWidget)
        return;
    QPoint c = GetClientWidget()->mapFromGlobal(QPoint(p->x, p->y));
    *p = POINT{c.x(), c.y()};
}

void CWnd::ScreenToClient(RECT* r) const
{
    CPoint tl(r->left, r->top), br(r->right, r->bottom);
    ScreenToClient(&tl);
    ScreenToClient(&br);
    *r = CRect(tl, br);
}

QRect WndBridge::FrameMargins(const QWidget* w)
{
    QRect frame = w->frameGeometry(), inner = w->geometry();
    return QRect(inner.x() - frame.x(), inner.y() - frame.y(), frame.width() - inner.width(), frame.height() - inner.height());
}

BOOL CWnd::GetWindowPlacement(WINDOWPLACEMENT* wp) const
{
    if (!m_pWidget)
        return FALSE;
    *wp = WINDOWPLACEMENT{};
    wp->showCmd = m_pWidget->isMinimized() ? SW_SHOWMINIMIZED : m_pWidget->isMaximized() ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    if (m_pPendingFrame) {
        // Not settled yet (still maximised, or no frame ever): the rectangle asked for.
        wp->rcNormalPosition = *m_pPendingFrame;
        return TRUE;
    }
    QRect n = m_pWidget->geometry();
    if (m_pWidget->isWindow()) {
        if (!m_pWidget->normalGeometry().isEmpty())
            n = m_pWidget->normalGeometry();
        QRect m = WndBridge::FrameMargins(m_pWidget);
        n = QRect(n.x() - m.x(), n.y() - m.y(), n.width() + m.width(), n.height() + m.height());
    }
    wp->rcNormalPosition = CRect(n.left(), n.top(), n.left() + n.width(), n.top() + n.height());
    return TRUE;
}

BOOL CWnd::SetWindowPlacement(const WINDOWPLACEMENT* wp)
{
    if (!m_pWidget)
        return FALSE;
    const RECT& r = wp->rcNormalPosition;
    MoveWindow(&r, FALSE);
    ShowWindow(int(wp->showCmd));
    return TRUE;
}

void WndBridge::AwaitMaximisedSize(QWidget* widget, QSize before, int limitMs)
{
    QWindow* window = widget->windowHandle();
    // On an X server without a window manager nothing maximises the window, nor answers.
    if (!window || (QGuiApplication::platformName() == QLatin1String("xcb") && !WindowManagerRuns()))
        return;
    QElapsedTimer clock;
    clock.start();
    QTimer limit;  // wakes the wait below when nothing else does
    limit.setSingleShot(true);
    limit.start(limitMs);
    while (widget->size() == before && !window->isExposed() && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
}

BOOL CWnd::IsWindowExposed() const
{
    QWindow* window = m_pWidget ? m_pWidget->window()->windowHandle() : nullptr;
    return window && window->isExposed();
}

BOOL CWnd::ShowWindow(int cmd)
{
    if (!m_pWidget)
        return FALSE;
    BOOL wasVisible = m_pWidget->isVisible();
    switch (cmd) {
    case SW_HIDE: m_pWidget->hide(); break;
    case SW_SHOWMAXIMIZED: {
        const QSize before = m_pWidget->size();
        m_pWidget->showMaximized();
        // A classic window is maximised when the call returns, and what its caller makes in it
        // next takes that size (the score frame opens at 90 % of the MDI client). The window
        // system maximises a new window when it answers, before the window first shows: that
        // answer is awaited, a bounded while.
        if (!wasVisible && m_pWidget->isWindow())
            WndBridge::AwaitMaximisedSize(m_pWidget, before, kMaximiseAnswerMs);
        break;
    }
    case SW_SHOWMINIMIZED: m_pWidget->showMinimized(); break;
    case SW_RESTORE: case SW_SHOWNORMAL: if (m_pWidget->isWindow()) m_pWidget->showNormal(); else m_pWidget->show(); break;
    default: m_pWidget->show(); break;
    }
    // Windows a window owns stay above it: a shown owner brings its visible owned windows up.
    if (cmd != SW_HIDE && m_pWidget->isWindow())
        for (QWidget* owned : m_pWidget->findChildren<QWidget*>())
            if (owned->isWindow() && owned->isVisible() && owned->windowType() != Qt::ToolTip)
                owned->raise();
    return wasVisible;
}

BOOL CWnd::IsWindowVisible() const { return m_pWidget && m_pWidget->isVisible(); }
BOOL CWnd::IsIconic() const { return m_pWidget && m_pWidget->isMinimized(); }
BOOL CWnd::IsZoomed() const { return m_pWidget && m_pWidget->isMaximized(); }

BOOL CWnd::EnableWindow(BOOL enable)
{
    if (!m_pWidget)
        return FALSE;
    BOOL wasDisabled = !m_pWidget->isEnabled();
    // The window's own state, whatever its parent's: a change of it is told with WM_ENABLE.
    const bool wasOwnEnabled = !m_pWidget->testAttribute(Qt::WA_ForceDisabled);
    m_pWidget->setEnabled(enable);
    if (wasOwnEnabled != bool(enable))
        SendMessage(WM_ENABLE, WPARAM(enable ? TRUE : FALSE));
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const { return m_pWidget && m_pWidget->isEnabled(); }

void CWnd::BringWindowToTop()
{
    if (m_pWidget)
        m_pWidget->raise();
}

void CWnd::SetForegroundWindow()
{
    if (!m_pWidget)
        return;
    QWidget* top = m_pWidget->window();
    top->raise();
    top->activateWindow();
}

void CWnd::CenterWindow(CWnd* alternate)
{
    if (!m_pWidget)
        return;
    QRect area;
    QWidget* over = alternate ? alternate->GetWidget() : m_pWidget->parentWidget();
    if (over && over->isVisible()) {
        over = over->window();
        area = QRect(over->mapToGlobal(QPoint(0, 0)), over->size());
    } else {
        const CRect work = GetDesktopWorkArea();
        area = QRect(work.left, work.top, work.Width(), work.Height());
    }
    QSize size = m_pWidget->frameGeometry().size();
    QPoint topLeft = area.center() - QPoint(size.width() / 2, size.height() / 2);
    if (m_pWidget->isWindow())
        m_pWidget->move(topLeft);
    else
        m_pWidget->move(m_pWidget->parentWidget()->mapFromGlobal(topLeft));
}

void CWnd::DragAcceptFiles(BOOL accept)
{
    if (m_pWidget)
        m_pWidget->setAcceptDrops(accept);
}

CWnd* CWnd::SetFocus()
{
    CWnd* old = GetFocus();
    if (m_pWidget)
        m_pWidget->setFocus(Qt::OtherFocusReason);
    return old;
}

CWnd* CWnd::GetFocus() { return NearestWnd(QApplication::focusWidget()); }

CWnd* CWnd::SetCapture()
{
    CWnd* old = GetCapture();
    if (!m_pWidget || old == this)
        return old;
    g_captureHwnd = m_hWnd;
    g_clipCursor = QRect();
    if (old && old->m_pWidget)
        old->GetClientWidget()->releaseMouse();
    GetClientWidget()->grabMouse();
    if (old)
        old->SendMessage(WM_CAPTURECHANGED, 0, LPARAM(m_hWnd));
    return old;
}

CWnd* CWnd::GetCapture() { return FromHandle(g_captureHwnd); }

BOOL CWnd::ReleaseCapture()
{
    CWnd* old = GetCapture();
    g_captureHwnd = nullptr;
    g_clipCursor = QRect();
    if (old && old->m_pWidget)
        old->GetClientWidget()->releaseMouse();
    if (old)
        old->SendMessage(WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

void CWnd::SetWindowText(const char* text)
{
    if (m_pWidget)
        m_pWidget->setWindowTitle(QString::fromUtf8(text ? text : ""));
}

CString CWnd::GetWindowText() const
{
    return m_pWidget ? CString(m_pWidget->windowTitle().toStdString()) : CString();
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add)
{
    const DWORD before = m_dwStyle;
    m_dwStyle = (m_dwStyle & ~remove) | add;
    return m_dwStyle != before;
}

INT_PTR CWnd::OnToolHitTest(CPoint, TOOLINFO* info) const
{
    CWnd* parent = GetParent();
    if (!parent || !parent->ToolTipsEnabled() || !GetDlgCtrlID())
        return -1;
    info->uFlags = TTF_IDISHWND;
    info->hwnd = parent->m_hWnd;
    info->uId = UINT_PTR(m_hWnd);
    GetClientRect(&info->rect);
    return GetDlgCtrlID();
}

void WndBridge::UseClientImage(CWnd* wnd)
{
    if (wnd->m_bCustom || !wnd->m_pWidget)
        return;
    wnd->m_bCustom = true;
    wnd->EnsureClientImage();
}

void WndBridge::PaintClientImage(CWnd* wnd, QWidget* widget, const QRegion& area)
{
    // Qt may paint part of the window before the request for what is invalid comes (a child or
    // the window's own scroll bars asked first): OnPaint paints and validates all that is invalid,
    // so what lies outside this paint is shown by the next one, or it never is. The part is a
    // region, not its box: the two scroll bars' strips have the whole window for their box.
    const QRegion waiting = wnd->m_invalid ? wnd->m_invalid->Region() : QRegion();
    wnd->RunPendingPaint();
    QPainter p(widget);
    const QRect box = area.boundingRect();
    if (const QImage* image = wnd->m_clientImage.get())
        p.drawImage(box, *image, QRectF(QPointF(box.topLeft()) * image->devicePixelRatio(),
                                        QSizeF(box.size()) * image->devicePixelRatio()));
    if (const QRegion unshown = waiting - area; !unshown.isEmpty())
        widget->update(unshown);
}

bool WndBridge::ClientImageEvent(CWnd* wnd, QEvent* e)
{
    if (!wnd->m_bCustom || e->type() != kFlushInvalid)
        return false;
    wnd->FlushInvalid();
    return true;
}

CWnd* CWnd::GetDlgItem(int id) const
{
    if (!m_pWidget)
        return nullptr;
    for (QWidget* child : m_pWidget->findChildren<QWidget*>())
        if (CWnd* c = FromWidget(child); c && c->GetParent() == this && c->m_nID == UINT(id))
            return c;
    return nullptr;
}

CWnd* CWnd::GetDescendantWindow(int id) const
{
    if (!m_pWidget)
        return nullptr;
    for (QWidget* child : m_pWidget->findChildren<QWidget*>())
        if (CWnd* c = FromWidget(child); c && c->m_nID == UINT(id))
            return c;
    return nullptr;
}

CWnd* CWnd::GetParent() const
{
    for (QWidget* w = m_pWidget ? m_pWidget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (CWnd* c = FromWidget(w))
            return c;
    return nullptr;
}

CFrameWnd* CWnd::GetParentFrame() const
{
    for (CWnd* w = GetParent(); w; w = w->GetParent())
        if (auto* f = dynamic_cast<CFrameWnd*>(w))
            return f;
    return nullptr;
}

CWnd* CWnd::GetTopLevelParent() const
{
    const CWnd* top = this;
    for (CWnd* w = GetParent(); w; w = w->GetParent())
        top = w;
    return const_cast<CWnd*>(top);
}

void CWnd::SetFont(CFont* font, BOOL redraw)
{
    if (m_hWnd)
        SendMessage(WM_SETFONT, WPARAM(font), redraw);
    else
        m_pFont = font;
}

void CWnd::EnableInputMethod(BOOL enable)
{
    if (m_pWidget && m_bCustom)
        m_pWidget->setAttribute(Qt::WA_InputMethodEnabled, enable != FALSE);
}

CWnd* CWnd::GetOwner() const
{
    if (CWnd* owner = FromHandle(m_hOwner))
        return owner;
    return GetParent();
}

void CWnd::SetOwner(CWnd* owner) { m_hOwner = owner ? owner->m_hWnd : nullptr; }

void CWnd::EnsureClientImage()
{
    if (!m_bCustom || !m_pWidget)
        return;
    qreal dpr = m_pWidget->devicePixelRatioF();
    QSize size = QSize(std::max(1, m_pWidget->width()), std::max(1, m_pWidget->height())) * dpr;
    if (m_clientImage && m_clientImage->size() == size && m_clientImage->devicePixelRatio() == dpr)
        return;
    auto image = std::make_unique<QImage>(size, QImage::Format_RGB32);
    image->setDevicePixelRatio(dpr);
    image->fill(QColor(GetRValue(m_background), GetGValue(m_background), GetBValue(m_background)));
    // What a shown window showed stays until its repaint; a hidden one shows nothing meanwhile.
    if (m_clientImage && m_pWidget->isVisible()) {
        QPainter p(image.get());
        p.drawImage(QPoint(0, 0), *m_clientImage);
    }
    m_clientImage = std::move(image);
    Invalidate();
}

QImage* CWnd::GetClientImage()
{
    EnsureClientImage();
    return m_clientImage.get();
}

void CWnd::Invalidate(BOOL erase)
{
    InvalidateRect(nullptr, erase);
}

void CWnd::InvalidateRect(const RECT* r, BOOL erase)
{
    if (!m_pWidget)
        return;
    if (!m_bCustom) {
        if (r)
            GetClientWidget()->update(ToWidgetRect(*r));
        else
            GetClientWidget()->update();
        return;
    }
    const QRect client(QPoint(0, 0), ClientSize());  // never under the window's own scroll bars
    QRect area = r ? ToWidgetRect(*r).normalized() & client : client;
    if (area.isEmpty())
        return;
    if (!m_invalid)
        m_invalid = std::make_unique<InvalidArea>();
    m_invalid->Add(area);
    m_bEraseInvalid = m_bEraseInvalid || erase;
    ScheduleFlush();
}

void CWnd::ValidateRect(const RECT* r)
{
    if (!m_invalid)
        return;
    if (r)
        m_invalid->Set(m_invalid->Region() - QRegion(ToWidgetRect(*r)));
    else
        m_invalid->Clear();
}

BOOL CWnd::GetUpdateRect(RECT* r) const
{
    QRect b = m_invalid ? m_invalid->Box() : QRect();
    if (r)
        *r = CRect(b.left(), b.top(), b.left() + b.width(), b.top() + b.height());
    return !b.isEmpty();
}

void CWnd::ScheduleFlush()
{
    // One request per turn of the event loop however many invalidations come before it.
    if (m_bFlushPosted || !m_pWidget)
        return;
    m_bFlushPosted = true;
    QCoreApplication::postEvent(m_pWidget, new QEvent(kFlushInvalid), Qt::LowEventPriority);
}

void CWnd::FlushInvalid()
{
    m_bFlushPosted = false;
    if (m_pWidget && m_invalid && !m_invalid->IsEmpty())
        m_pWidget->update(m_invalid->Region());
}

void CWnd::RunPendingPaint()
{
    EnsureClientImage();
    if (!m_hWnd || !m_invalid || m_invalid->IsEmpty() || m_bPainting || IsDrawingLocked())
        return;
    HWND hwnd = m_hWnd;
    QRegion painting = m_invalid->Region();
    m_bPainting = true;
    m_bBeganPaint = false;
    SendMessage(WM_PAINT);
    if (FromHandle(hwnd) != this)
        return;
    m_bPainting = false;
    // A handler that made no paint context still validates, as WM_PAINT must; but only what was
    // invalid when it began.
    if (!m_bBeganPaint)
        m_invalid->Set(m_invalid->Region() - painting);
    if (!m_invalid->IsEmpty())
        ScheduleFlush();  // invalidated while painting: painted at the next turn
}

void CWnd::UpdateWindow()
{
    RunPendingPaint();
    ShowClientImage();
}

void CWnd::ShowClientImage()
{
    if (m_pWidget)
        m_pWidget->update();
}

namespace {

// Moves the pixels of the image's rectangle (in its own pixels) by dx, dy, in place.
void MovePixels(QImage& image, const QRect& destination, int dx, int dy)
{
    if (destination.isEmpty())
        return;
    const int bytes = destination.width() * 4;
    auto copyRow = [&](int y) {
        uchar* to = image.scanLine(y) + destination.left() * 4;
        const uchar* from = image.constScanLine(y - dy) + (destination.left() - dx) * 4;
        std::memmove(to, from, size_t(bytes));
    };
    if (dy > 0)
        for (int y = destination.bottom(); y >= destination.top(); --y)
            copyRow(y);
    else
        for (int y = destination.top(); y <= destination.bottom(); ++y)
            copyRow(y);
}

}  // namespace

void CWnd::ScrollWindow(int dx, int dy, const RECT* rect, const RECT* clipRect)
{
    if (!m_pWidget || (dx == 0 && dy == 0))
        return;
    if (!m_bCustom) {
        m_pWidget->scroll(dx, dy, rect ? ToWidgetRect(*rect) : m_pWidget->rect());
        return;
    }
    QImage* image = GetClientImage();
    const QRect client(QPoint(0, 0), ClientSize());
    QRect area = rect ? ToWidgetRect(*rect).normalized() & client : client;
    QRect limit = clipRect ? ToWidgetRect(*clipRect).normalized() & client : client;
    QRect destination = area.translated(dx, dy) & area & limit;
    const qreal ratio = image->devicePixelRatio();
    MovePixels(*image, QRect(destination.topLeft() * ratio, destination.size() * ratio), int(dx * ratio), int(dy * ratio));
    // What waited to be painted moves with its pixels; what the move uncovered waits too.
    QRegion invalid = m_invalid ? m_invalid->Region() : QRegion();
    QRegion moved = (invalid & area).translated(dx, dy) & destination;
    invalid = (invalid - destination) | moved | (QRegion(area & limit) - destination);
    if (!m_invalid)
        m_invalid = std::make_unique<InvalidArea>();
    m_invalid->Set(invalid);
    m_bEraseInvalid = m_bEraseInvalid || !invalid.isEmpty();
    if (!rect) {
        for (QObject* child : m_pWidget->children())
            if (child->isWidgetType() && !static_cast<QWidget*>(child)->isWindow() && !IsOwnBarWidget(static_cast<QWidget*>(child)))
                static_cast<QWidget*>(child)->move(static_cast<QWidget*>(child)->pos() + QPoint(dx, dy));
    }
    ScheduleFlush();
    m_pWidget->update(area & limit);
}

CFont* CWnd::GetFont() const
{
    if (!m_hWnd)
        return m_pFont;
    return reinterpret_cast<CFont*>(const_cast<CWnd*>(this)->SendMessage(WM_GETFONT));
}

CFont* CWnd::WidgetFont() const
{
    if (m_pFont || !m_pWidget)
        return m_pFont;
    if (!m_widgetFont)
        m_widgetFont = std::make_unique<CFont>();
    if (!m_widgetFont->IsValid() || m_widgetFont->GetQFont() != m_pWidget->font())
        m_widgetFont->CreateFromQFont(m_pWidget->font());
    return m_widgetFont.get();
}

// A control has no client image (it draws itself): its context measures text and draws nowhere.
CDC* CWnd::GetDC() { return m_pWidget ? new CClientDC(this) : nullptr; }

int CWnd::ReleaseDC(CDC* dc)
{
    delete dc;
    return 1;
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs, void*)
{
    if (!m_pWidget)
        return 0;
    if (WndBridge::SetManualTimer(this, id, elapseMs))
        return id;
    QTimer*& timer = m_timers[id];
    if (!timer) {
        timer = new QTimer(m_pWidget);
        HWND hwnd = m_hWnd;
        QObject::connect(timer, &QTimer::timeout, [hwnd, id] {
            if (CWnd* wnd = CWnd::FromHandle(hwnd)) {
                MSG msg{hwnd, WM_TIMER, id, 0, {}};
                WndBridge::Deliver(wnd, msg, false);
            }
        });
    }
    timer->start(int(elapseMs));
    return id;
}

BOOL CWnd::KillTimer(UINT_PTR id)
{
    if (WndBridge::KillManualTimer(this, id))
        return TRUE;
    auto it = m_timers.find(id);
    if (it == m_timers.end())
        return FALSE;
    delete it->second;
    m_timers.erase(it);
    return TRUE;
}

int CWnd::MessageBox(const char* text, const char* caption, UINT type)
{
    return CModalRunner::Get().RunMessageBox(this, text ? text : "", caption, type);
}

BOOL CWnd::EnableToolTips(BOOL enable)
{
    m_bToolTips = enable;
    return TRUE;
}

// --- device contexts on the client image ---------------------------------------------------

CClientDC::CClientDC(CWnd* wnd) : m_pWnd(wnd)
{
    if (QImage* image = wnd ? wnd->GetClientImage() : nullptr) {
        AttachDevice(image);
        // The window's own scroll bars are no part of its client area.
        const QSize client = wnd->ClientSize();
        if (client != wnd->m_pWidget->size())
            IntersectClipRect(0, 0, client.width(), client.height());
    }
}

CClientDC::~CClientDC()
{
    ReleaseDevice();
    if (m_pWnd && m_pWnd->m_hWnd)
        m_pWnd->ShowClientImage();
}

CPaintDC::CPaintDC(CWnd* wnd) : m_pWnd(wnd)
{
    QImage* image = wnd->GetClientImage();
    QRegion invalid = wnd->m_invalid ? wnd->m_invalid->Region() : QRegion();
    QRect b = invalid.boundingRect();
    m_ps.rcPaint = CRect(b.left(), b.top(), b.left() + b.width(), b.top() + b.height());
    m_ps.fErase = wnd->m_bEraseInvalid;
    wnd->m_bBeganPaint = true;
    // Painting validates what it began with; what is invalidated from here on waits for the next.
    if (wnd->m_invalid)
        wnd->m_invalid->Clear();
    if (!image)
        return;
    AttachDevice(image);
    CRgn clip;
    clip.CreateFromRegion(invalid);
    SelectClipRgn(&clip);
    if (wnd->m_bEraseInvalid) {
        wnd->m_bEraseInvalid = false;
        wnd->SendMessage(WM_ERASEBKGND, WPARAM(static_cast<CDC*>(this)));
    }
}

CPaintDC::~CPaintDC() { ReleaseDevice(); }

UINT DragQueryFile(HDROP drop, UINT index, char* buffer, UINT size)
{
    if (!g_liveDrops.count(drop))
        return 0;
    const auto& paths = reinterpret_cast<DroppedFiles*>(drop)->paths;
    if (index == 0xFFFFFFFF)
        return UINT(paths.size());
    if (index >= paths.size())
        return 0;
    const std::string& path = paths[index];
    if (!buffer)
        return UINT(path.size());
    if (size == 0)
        return 0;
    const std::size_t n = std::min<std::size_t>(path.size(), size - 1);
    std::memcpy(buffer, path.data(), n);
    buffer[n] = 0;
    return UINT(n);
}

void DragFinish(HDROP drop)
{
    if (g_liveDrops.erase(drop))
        delete reinterpret_cast<DroppedFiles*>(drop);
}
