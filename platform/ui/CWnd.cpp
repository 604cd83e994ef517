#include "CWnd.h"

#include "CClientDC.h"
#include "CModalRunner.h"
#include "CPaintDC.h"
#include "CFrameWnd.h"
#include "WndBridge.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QResizeEvent>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <QWidget>

#include <atomic>
#include <cstring>

namespace {

std::unordered_map<HWND, CWnd*> g_windows;          // user-interface thread only
std::unordered_map<const QWidget*, CWnd*> g_widgets;  // user-interface thread only
std::atomic<std::uintptr_t> g_nextHandle{1};
std::atomic<QObject*> g_dispatcher{nullptr};
int g_depth = 0;
CWnd* g_cursorWnd = nullptr;

constexpr QEvent::Type kPostedMessage = QEvent::Type(QEvent::User + 1);

struct PostedMessage : QEvent {
    PostedMessage(HWND h, UINT m, WPARAM w, LPARAM l) : QEvent(kPostedMessage), hwnd(h), msg(m), wParam(w), lParam(l) {}
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// The widget of a custom window: shows the client image, running OnPaint first for what is invalid.
class ClientWidget : public QWidget {
public:
    ClientWidget(CWnd* owner, QWidget* parent) : QWidget(parent), m_owner(owner)
    {
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    CWnd* m_owner;
    std::function<void(QPaintEvent*)> m_paint;

protected:
    void paintEvent(QPaintEvent* e) override { m_paint(e); }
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

UINT VirtualKey(const QKeyEvent* e)
{
    int k = e->key();
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return UINT('A' + (k - Qt::Key_A));
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        return (e->modifiers() & Qt::KeypadModifier) ? VK_NUMPAD0 + UINT(k - Qt::Key_0) : UINT('0' + (k - Qt::Key_0));
    if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return VK_F1 + UINT(k - Qt::Key_F1);
    switch (k) {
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
    case Qt::Key_Asterisk: return VK_MULTIPLY;
    case Qt::Key_Plus: return VK_ADD;
    case Qt::Key_Minus: return (e->modifiers() & Qt::KeypadModifier) ? UINT(VK_SUBTRACT) : 0xBDu;
    case Qt::Key_Period: return (e->modifiers() & Qt::KeypadModifier) ? UINT(VK_DECIMAL) : 0xBEu;
    case Qt::Key_Slash: return VK_DIVIDE;
    default: return 0;
    }
}

Qt::CursorShape ToQtCursor(StdCursor c)
{
    switch (c) {
    case StdCursor::SizeWE: return Qt::SizeHorCursor;
    case StdCursor::SizeNS: return Qt::SizeVerCursor;
    case StdCursor::Cross: return Qt::CrossCursor;
    case StdCursor::Hand: return Qt::PointingHandCursor;
    case StdCursor::Wait: return Qt::WaitCursor;
    case StdCursor::IBeam: return Qt::IBeamCursor;
    case StdCursor::No: return Qt::ForbiddenCursor;
    case StdCursor::SizeAll: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
    }
}

QRect ToQRect(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

class Dispatcher : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() != kPostedMessage)
            return QObject::event(e);
        auto* pm = static_cast<PostedMessage*>(e);
        if (CWnd* wnd = CWnd::FromHandle(pm->hwnd)) {
            MSG msg{pm->hwnd, pm->msg, pm->wParam, pm->lParam, {}};
            WndBridge::Deliver(wnd, msg, false);
        }
        return true;
    }

    bool eventFilter(QObject* obj, QEvent* e) override
    {
        if (!obj->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(obj);
        CWnd* wnd = CWnd::FromWidget(widget);
        if (!wnd)
            return false;
        MSG msg;
        msg.hwnd = wnd->m_hWnd;
        QPoint global = QCursor::pos();
        msg.pt = POINT{global.x(), global.y()};
        bool input = true;
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: {
            auto* me = static_cast<QMouseEvent*>(e);
            bool down = e->type() != QEvent::MouseButtonRelease;
            bool dbl = e->type() == QEvent::MouseButtonDblClick;
            switch (me->button()) {
            case Qt::LeftButton: msg.message = dbl ? WM_LBUTTONDBLCLK : down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
            case Qt::RightButton: msg.message = dbl ? WM_RBUTTONDBLCLK : down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
            case Qt::MiddleButton: msg.message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
            default: return false;
            }
            QPoint p = me->position().toPoint();
            msg.wParam = KeyFlags(me->modifiers(), me->buttons());
            msg.lParam = MAKELPARAM(p.x(), p.y());
            QPoint g = me->globalPosition().toPoint();
            msg.pt = POINT{g.x(), g.y()};
            break;
        }
        case QEvent::MouseMove: {
            auto* me = static_cast<QMouseEvent*>(e);
            QPoint p = me->position().toPoint();
            MSG cursor{wnd->m_hWnd, WM_SETCURSOR, WPARAM(wnd->m_hWnd), MAKELPARAM(1, WM_MOUSEMOVE), msg.pt};
            g_cursorWnd = wnd;
            WndBridge::Deliver(wnd, cursor, false);
            g_cursorWnd = nullptr;
            if (!CWnd::FromHandle(msg.hwnd))
                return true;
            msg.message = WM_MOUSEMOVE;
            msg.wParam = KeyFlags(me->modifiers(), me->buttons());
            msg.lParam = MAKELPARAM(p.x(), p.y());
            break;
        }
        case QEvent::Leave: msg.message = WM_MOUSELEAVE; break;
        case QEvent::Wheel: {
            auto* we = static_cast<QWheelEvent*>(e);
            QPoint g = we->globalPosition().toPoint();
            msg.message = WM_MOUSEWHEEL;
            msg.wParam = WPARAM(MAKELONG(WORD(KeyFlags(we->modifiers(), we->buttons())), WORD(short(we->angleDelta().y()))));
            msg.lParam = MAKELPARAM(g.x(), g.y());
            break;
        }
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* ke = static_cast<QKeyEvent*>(e);
            bool down = e->type() == QEvent::KeyPress;
            bool alt = ke->modifiers() & Qt::AltModifier;
            msg.message = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
            msg.wParam = VirtualKey(ke);
            msg.lParam = LPARAM((ke->isAutoRepeat() ? 0x40000000 : 0) | (down ? 0 : 0xC0000000) | 1);
            if (!msg.wParam && ke->text().isEmpty())
                return false;
            bool consumed = true;
            bool translated = false;
            if (msg.wParam)
                consumed = !WndBridge::Deliver(wnd, msg, true, &translated);
            // As with the classic loop, a key taken as an accelerator makes no character.
            if (down && !alt && !translated && !ke->text().isEmpty() && CWnd::FromHandle(msg.hwnd)) {
                QString text = ke->text();
                MSG ch{msg.hwnd, WM_CHAR, WPARAM(text.at(0).unicode()), msg.lParam, msg.pt};
                consumed = !WndBridge::Deliver(wnd, ch, true);
            }
            return consumed;
        }
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            input = false;
            msg.message = e->type() == QEvent::FocusIn ? WM_SETFOCUS : WM_KILLFOCUS;
            break;
        case QEvent::ContextMenu: {
            auto* ce = static_cast<QContextMenuEvent*>(e);
            msg.message = WM_CONTEXTMENU;
            msg.wParam = WPARAM(wnd->m_hWnd);
            msg.lParam = MAKELPARAM(ce->globalPos().x(), ce->globalPos().y());
            break;
        }
        case QEvent::Resize: {
            // The client image follows the size first, so OnSize may draw at the new size.
            QSize size = static_cast<QResizeEvent*>(e)->size();
            wnd->GetClientImage();
            msg.message = WM_SIZE;
            msg.wParam = widget->isMaximized() ? SIZE_MAXIMIZED : widget->isMinimized() ? SIZE_MINIMIZED : SIZE_RESTORED;
            msg.lParam = MAKELPARAM(size.width(), size.height());
            WndBridge::Deliver(wnd, msg, false);
            return false;  // Qt lays out the widget's children in any case
        }
        case QEvent::Show:
        case QEvent::Hide:
            msg.message = WM_SHOWWINDOW;
            msg.wParam = e->type() == QEvent::Show;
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
            input = false;
            msg.message = WM_CLOSE;
            WndBridge::Deliver(wnd, msg, false);
            e->ignore();
            return true;
        case QEvent::ToolTip: {
            CWnd* parent = wnd->GetParent();
            if (!parent || !parent->ToolTipsEnabled() || !wnd->GetDlgCtrlID())
                return false;
            NMTTDISPTEXT info;
            info.hdr.hwndFrom = wnd->m_hWnd;  // the tool is named by its window
            info.hdr.idFrom = UINT_PTR(wnd->m_hWnd);
            info.hdr.code = TTN_NEEDTEXT;
            info.uFlags = TTF_IDISHWND;
            parent->SendMessage(WM_NOTIFY, 0, LPARAM(&info));
            const char* text = info.lpszText ? info.lpszText : info.szText;
            if (*text)
                QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), QString::fromUtf8(text), widget);
            return true;
        }
        default:
            return false;
        }
        return !WndBridge::Deliver(wnd, msg, input);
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
}

void WndBridge::Unregister(CWnd* wnd)
{
    g_windows.erase(wnd->m_hWnd);
    if (wnd->m_pWidget)
        g_widgets.erase(wnd->m_pWidget);
    wnd->m_hWnd = nullptr;
}

bool WndBridge::OnUiThread()
{
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

int WndBridge::Depth() { return g_depth; }

bool WndBridge::Deliver(CWnd* wnd, MSG& msg, bool preTranslate, bool* translated)
{
    HWND hwnd = wnd->m_hWnd;
    ++g_depth;
    if (preTranslate) {
        for (CWnd* w = wnd; w; w = w->GetParent()) {
            if (w->PreTranslateMessage(&msg)) {
                if (translated)
                    *translated = true;
                --g_depth;
                return false;
            }
            if (!CWnd::FromHandle(hwnd)) {
                --g_depth;
                return false;
            }
        }
    }
    const MSG* savedMsg = wnd->m_pCurrentMsg;
    bool savedPass = wnd->m_bPassToQt;
    wnd->m_pCurrentMsg = &msg;
    wnd->m_bPassToQt = false;
    wnd->WindowProc(msg.message, msg.wParam, msg.lParam);
    bool pass = false;
    if (CWnd::FromHandle(hwnd) == wnd) {
        pass = wnd->m_bPassToQt;
        wnd->m_bPassToQt = savedPass;
        wnd->m_pCurrentMsg = savedMsg;
    }
    --g_depth;
    return pass;
}

BOOL PostMessageToHandle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    QObject* d = g_dispatcher.load(std::memory_order_acquire);
    if (!d || !hwnd)
        return FALSE;
    QCoreApplication::postEvent(d, new PostedMessage(hwnd, message, wParam, lParam));
    return TRUE;
}

void SetCursorShape(StdCursor cursor)
{
    CWnd* wnd = g_cursorWnd ? g_cursorWnd : CWnd::GetCapture();
    if (wnd && wnd->GetWidget())
        wnd->GetWidget()->setCursor(ToQtCursor(cursor));
}

// --- CWnd ----------------------------------------------------------------------------------

CWnd::CWnd() = default;

CWnd::~CWnd()
{
    if (m_pWidget) {
        // Destroyed as an object while its window lives: the window goes too, without
        // PostNcDestroy (the object is already being destroyed).
        for (auto& [id, timer] : m_timers)
            delete timer;
        m_timers.clear();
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

BOOL CWnd::Create(const char*, const char* windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    auto* widget = new ClientWidget(this, parent ? parent->GetWidget() : nullptr);
    widget->m_paint = [this, widget](QPaintEvent* e) {
        RunPendingPaint();
        QPainter p(widget);
        if (m_clientImage)
            p.drawImage(e->rect(), *m_clientImage, QRectF(QPointF(e->rect().topLeft()) * m_clientImage->devicePixelRatio(),
                                                          QSizeF(e->rect().size()) * m_clientImage->devicePixelRatio()));
    };
    m_bCustom = true;
    widget->setGeometry(ToQRect(rect));
    if (windowName)
        widget->setWindowTitle(QString::fromUtf8(windowName));
    return AttachWidget(widget, parent, id, style);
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
    QObject::connect(widget, &QObject::destroyed, [this, widget] {
        // Deleted by Qt with its parent: the object outlives its window.
        if (m_pWidget == widget) {
            m_timers.clear();
            m_pWidget = nullptr;
            g_widgets.erase(widget);
            g_windows.erase(m_hWnd);
            m_hWnd = nullptr;
            PostNcDestroy();
        }
    });
    if (m_bCustom) {
        EnsureClientImage();
        Invalidate();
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
    m_pWidget = widget;
    m_hWnd = hwnd;
    m_nID = old->m_nID;
    m_dwStyle = old->m_dwStyle;
    m_bCustom = old->m_bCustom;
    m_clientImage = std::move(old->m_clientImage);
    m_invalid = std::move(old->m_invalid);
    g_windows[hwnd] = this;
    g_widgets[widget] = this;
    QObject::disconnect(widget, &QObject::destroyed, nullptr, nullptr);
    QObject::connect(widget, &QObject::destroyed, [this, widget] {
        if (m_pWidget == widget) {
            m_timers.clear();
            m_pWidget = nullptr;
            g_widgets.erase(widget);
            g_windows.erase(m_hWnd);
            m_hWnd = nullptr;
            PostNcDestroy();
        }
    });
    old->m_pWidget = nullptr;
    old->m_hWnd = nullptr;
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
    QObject::disconnect(m_pWidget, &QObject::destroyed, nullptr, nullptr);
    WndBridge::Unregister(this);
    m_pWidget = nullptr;
}

BOOL CWnd::DestroyWindow()
{
    if (!m_pWidget)
        return FALSE;
    QWidget* widget = m_pWidget;
    // Children hear WM_DESTROY after their parent, as they are still alive when it runs.
    SendMessage(WM_DESTROY);
    std::vector<CWnd*> children;
    for (QWidget* child : widget->findChildren<QWidget*>())
        if (CWnd* c = FromWidget(child))
            children.push_back(c);
    for (CWnd* c : children)
        if (c->m_pWidget)
            c->SendMessage(WM_DESTROY);
    for (auto& [id, timer] : m_timers)
        delete timer;
    m_timers.clear();
    if (GetCapture() == this)
        ReleaseCapture();
    DetachWidget();
    for (CWnd* c : children) {
        if (c->m_pWidget) {
            c->DetachWidget();
            c->PostNcDestroy();
        }
    }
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
    if (!m_hWnd)
        return 0;
    if (!WndBridge::OnUiThread()) {
        PostMessage(message, wParam, lParam);
        return 0;
    }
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
    case WM_KEYDOWN: OnKeyDown(flags, LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_KEYUP: OnKeyUp(flags, LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_CHAR: OnChar(flags, LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_SETFOCUS: OnSetFocus(nullptr); return 0;
    case WM_KILLFOCUS: OnKillFocus(nullptr); return 0;
    case WM_CONTEXTMENU: OnContextMenu(FromHandle(HWND(wParam)), p); return 0;
    case WM_SETCURSOR: return OnSetCursor(FromHandle(HWND(wParam)), LOWORD(lParam), HIWORD(lParam));
    case WM_HSCROLL: OnHScroll(LOWORD(wParam), HIWORD(wParam), FromHandle(HWND(lParam))); return 0;
    case WM_VSCROLL: OnVScroll(LOWORD(wParam), HIWORD(wParam), FromHandle(HWND(lParam))); return 0;
    case WM_COMMAND: return OnCommand(wParam, lParam);
    case WM_NOTIFY: {
        LRESULT result = 0;
        OnNotify(wParam, lParam, &result);
        return result;
    }
    default: handled = false; return 0;
    }
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM, LPARAM)
{
    // Reaching here for the event being delivered hands it to the Qt widget's own processing.
    if (m_pCurrentMsg && m_pCurrentMsg->message == message)
        m_bPassToQt = true;
    return 0;
}

LRESULT CWnd::Default()
{
    if (!m_pCurrentMsg)
        return 0;
    return DefWindowProc(m_pCurrentMsg->message, m_pCurrentMsg->wParam, m_pCurrentMsg->lParam);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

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
        m_pWidget->unsetCursor();
    return FALSE;
}

void CWnd::GetClientRect(RECT* r) const
{
    *r = m_pWidget ? CRect(0, 0, m_pWidget->width(), m_pWidget->height()) : CRect();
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

namespace {

// A top-level window's rectangle includes its frame, Qt's geometry does not; these margins
// are the difference (left, top, extra width, extra height).
QRect FrameMargins(const QWidget* w)
{
    QRect frame = w->frameGeometry(), inner = w->geometry();
    return QRect(inner.x() - frame.x(), inner.y() - frame.y(), frame.width() - inner.width(), frame.height() - inner.height());
}

}  // namespace

void CWnd::MoveWindow(int x, int y, int w, int h, BOOL repaint)
{
    if (!m_pWidget)
        return;
    if (m_pWidget->isWindow()) {
        QRect m = FrameMargins(m_pWidget);
        m_pWidget->move(x, y);
        m_pWidget->resize(std::max(0, w - m.width()), std::max(0, h - m.height()));
    } else {
        m_pWidget->setGeometry(x, y, w, h);
    }
    if (repaint)
        Invalidate();
}

BOOL CWnd::SetWindowPos(const CWnd*, int x, int y, int cx, int cy, UINT flags)
{
    if (!m_pWidget)
        return FALSE;
    // Where the window is now, in the coordinates MoveWindow takes.
    CRect r;
    if (m_pWidget->isWindow())
        GetWindowRect(&r);
    else
        r = CRect(m_pWidget->x(), m_pWidget->y(), m_pWidget->x() + m_pWidget->width(), m_pWidget->y() + m_pWidget->height());
    if (!(flags & SWP_NOMOVE))
        r = CRect(CPoint(x, y), r.Size());
    if (!(flags & SWP_NOSIZE))
        r = CRect(r.TopLeft(), CSize(cx, cy));
    MoveWindow(&r, !(flags & SWP_NOREDRAW));
    return TRUE;
}

void CWnd::ClientToScreen(POINT* p) const
{
    if (!m_pWidget)
        return;
    QPoint g = m_pWidget->mapToGlobal(QPoint(p->x, p->y));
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
    QPoint c = m_pWidget->mapFromGlobal(QPoint(p->x, p->y));
    *p = POINT{c.x(), c.y()};
}

void CWnd::ScreenToClient(RECT* r) const
{
    CPoint tl(r->left, r->top), br(r->right, r->bottom);
    ScreenToClient(&tl);
    ScreenToClient(&br);
    *r = CRect(tl, br);
}

BOOL CWnd::GetWindowPlacement(WINDOWPLACEMENT* wp) const
{
    if (!m_pWidget)
        return FALSE;
    *wp = WINDOWPLACEMENT{};
    wp->showCmd = m_pWidget->isMinimized() ? SW_SHOWMINIMIZED : m_pWidget->isMaximized() ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    QRect n = m_pWidget->geometry();
    if (m_pWidget->isWindow()) {
        if (!m_pWidget->normalGeometry().isEmpty())
            n = m_pWidget->normalGeometry();
        QRect m = FrameMargins(m_pWidget);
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

BOOL CWnd::ShowWindow(int cmd)
{
    if (!m_pWidget)
        return FALSE;
    BOOL wasVisible = m_pWidget->isVisible();
    switch (cmd) {
    case SW_HIDE: m_pWidget->hide(); break;
    case SW_SHOWMAXIMIZED: m_pWidget->showMaximized(); break;
    case SW_SHOWMINIMIZED: m_pWidget->showMinimized(); break;
    case SW_RESTORE: case SW_SHOWNORMAL: if (m_pWidget->isWindow()) m_pWidget->showNormal(); else m_pWidget->show(); break;
    default: m_pWidget->show(); break;
    }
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
    m_pWidget->setEnabled(enable);
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const { return m_pWidget && m_pWidget->isEnabled(); }

CWnd* CWnd::SetFocus()
{
    CWnd* old = GetFocus();
    if (m_pWidget)
        m_pWidget->setFocus(Qt::OtherFocusReason);
    return old;
}

CWnd* CWnd::GetFocus() { return FromWidget(QApplication::focusWidget()); }

CWnd* CWnd::SetCapture()
{
    CWnd* old = GetCapture();
    if (m_pWidget)
        m_pWidget->grabMouse();
    return old;
}

CWnd* CWnd::GetCapture() { return FromWidget(QWidget::mouseGrabber()); }

BOOL CWnd::ReleaseCapture()
{
    if (QWidget* w = QWidget::mouseGrabber())
        w->releaseMouse();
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
    m_pFont = font;
    if (m_pWidget && font)
        m_pWidget->setFont(MakeQFont(font->LogFont()));
    if (redraw)
        Invalidate();
}

void CWnd::EnsureClientImage()
{
    if (!m_bCustom || !m_pWidget)
        return;
    qreal dpr = m_pWidget->devicePixelRatioF();
    QSize size = QSize(std::max(1, m_pWidget->width()), std::max(1, m_pWidget->height())) * dpr;
    if (m_clientImage && m_clientImage->size() == size)
        return;
    auto image = std::make_unique<QImage>(size, QImage::Format_RGB32);
    image->setDevicePixelRatio(dpr);
    image->fill(QColor(GetRValue(m_background), GetGValue(m_background), GetBValue(m_background)));
    if (m_clientImage) {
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
    QRect area = r ? ToQRect(*r) : m_pWidget->rect();
    if (m_bCustom) {
        if (!m_invalid)
            m_invalid = std::make_unique<QRegion>();
        *m_invalid |= area;
        m_bEraseInvalid = m_bEraseInvalid || erase;
    }
    m_pWidget->update(area);
}

void CWnd::ValidateRect(const RECT* r)
{
    if (!m_invalid)
        return;
    if (r)
        *m_invalid -= QRegion(ToQRect(*r));
    else
        *m_invalid = QRegion();
}

BOOL CWnd::GetUpdateRect(RECT* r) const
{
    QRect b = m_invalid ? m_invalid->boundingRect() : QRect();
    if (r)
        *r = CRect(b.left(), b.top(), b.left() + b.width(), b.top() + b.height());
    return !b.isEmpty();
}

void CWnd::RunPendingPaint()
{
    EnsureClientImage();
    if (!m_hWnd || !m_invalid || m_invalid->isEmpty())
        return;
    SendMessage(WM_PAINT);
    if (m_invalid)
        *m_invalid = QRegion();  // a handler that did not paint still validates, as WM_PAINT must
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

CDC* CWnd::GetDC() { return m_bCustom ? new CClientDC(this) : nullptr; }

int CWnd::ReleaseDC(CDC* dc)
{
    delete dc;
    return 1;
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs, void*)
{
    if (!m_pWidget)
        return 0;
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
    if (QImage* image = wnd ? wnd->GetClientImage() : nullptr)
        AttachDevice(image);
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
    QRegion invalid = wnd->m_invalid ? *wnd->m_invalid : QRegion();
    QRect b = invalid.boundingRect();
    m_ps.rcPaint = CRect(b.left(), b.top(), b.left() + b.width(), b.top() + b.height());
    m_ps.fErase = wnd->m_bEraseInvalid;
    if (!image)
        return;
    CRgn clip;
    clip.CreateRectRgn(0, 0, 0, 0);
    CRgn area;
    area.CreateRectRgnIndirect(&m_ps.rcPaint);
    clip.CombineRgn(&area, &area, RGN_COPY);
    AttachDevice(image);
    SelectClipRgn(&clip);
    if (wnd->m_bEraseInvalid) {
        wnd->m_bEraseInvalid = false;
        wnd->SendMessage(WM_ERASEBKGND, WPARAM(static_cast<CDC*>(this)));
    }
    if (wnd->m_invalid)
        *wnd->m_invalid = QRegion();
}

CPaintDC::~CPaintDC() { ReleaseDevice(); }
