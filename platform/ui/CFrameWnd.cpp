/*
 * Runs a frame window on a QMainWindow: it builds the menu from resource items, hosts a client
 * view, docks control bars and routes commands. LoadFrame creates the widget first, since menu,
 * title and client all need it. Menu choices and shortcuts both arrive as WM_COMMAND in OnCommand,
 * which asks whether the command is enabled before running it. OnCmdMsg carries the question and
 * the command alike to the active view, then the frame, then the application. Menu items are
 * updated when their pop-up opens, visible bars when the program is idle.
 */
#include "CFrameWnd.h"

#include "ActionCmdUI.h"
#include "CMenu.h"
#include "CControlBar.h"
#include "CDocTemplate.h"
#include "CDocument.h"
#include "CRuntimeClass.h"
#include "CStatusBar.h"
#include "CStringTable.h"
#include "CView.h"
#include "KeyState.h"
#include "CWinApp.h"
#include "Desktop.h"
#include "UiResources.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

CFrameWnd::CFrameWnd()
{
    HandleUpdateUIRange(ID_INDICATOR_CAPS, ID_INDICATOR_KANA, &CFrameWnd::OnUpdateKeyIndicator);
}

void CFrameWnd::OnUpdateKeyIndicator(CCmdUI* ui)
{
    int key = 0;
    switch (ui->m_nID) {
    case ID_INDICATOR_CAPS: key = VK_CAPITAL; break;
    case ID_INDICATOR_NUM: key = VK_NUMLOCK; break;
    case ID_INDICATOR_SCRL: key = VK_SCROLL; break;
    case ID_INDICATOR_KANA: key = VK_KANA; break;
    // An id inside the range but without a key here is left to the next handler.
    default: ui->m_bContinueRouting = TRUE; return;
    }
    // The low bit of GetKeyState is the toggle state (the lamp), not whether the key is held down.
    ui->Enable(GetKeyState(key) & 1);
}
CFrameWnd::~CFrameWnd() = default;

BOOL CFrameWnd::CreateFrameWidget(CWnd* parent, DWORD style)
{
    m_pMainWindow = new QMainWindow(parent ? parent->GetWidget() : nullptr, parent ? Qt::Window : Qt::WindowFlags());
    m_pMainWindow->resize(800, 600);
    // The window starts hidden whatever the style says; ActivateFrame shows it once its contents
    // are there.
    return AttachWidget(m_pMainWindow, parent, 0, style & ~WS_VISIBLE);
}

BOOL CFrameWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context)
{
    m_nIDResource = resourceId;
    if (!CreateFrameWidget(parent, style))
        return FALSE;
    BuildMenu(resourceId);
    m_accelerators = kiv::FindAccelerators(resourceId);
    CString title;
    // The resource string may hold several parts separated by newlines, of which the first is the
    // title: "Song\nDoc" gives "Song".
    if (kiv::LoadResString(resourceId, title))
        SetWindowText(title.Left(title.Find('\n') < 0 ? title.GetLength() : title.Find('\n')));
    // A client refused by a derived frame takes the half-built window down again.
    if (!OnCreateClient(context)) {
        DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

void CFrameWnd::BuildMenu(UINT resourceId)
{
    std::span<const SMenuItem> items = kiv::FindMenu(resourceId);
    if (items.empty())
        return;
    QMenuBar* bar = m_pMainWindow->menuBar();
    std::vector<QMenu*> open;  // the pop-up at each depth
    for (std::size_t i = 0; i < items.size(); ++i) {
        const SMenuItem& item = items[i];
        // Cuts the list back to the item's parents. For File (0), Recent (1), a (2), Exit (1), the
        // last item shrinks it from two menus to one, so Exit goes into File. Depth may grow by
        // one at a time, or the list would get null menus.
        open.resize(std::size_t(item.depth));
        // The table has no mark for a pop-up: an item is one when the item after it lies deeper. A
        // top-level item with nothing below it is left out.
        bool popup = i + 1 < items.size() && items[i + 1].depth > item.depth;
        QString text = QString::fromUtf8(item.text ? item.text : "");
        if (popup) {
            QMenu* menu = item.depth == 0 ? bar->addMenu(text) : open.back()->addMenu(text);
            open.push_back(menu);
        } else if (!open.empty()) {
            if (!item.text) {
                open.back()->addSeparator();
                continue;
            }
            // The command id travels in the action's data, where the triggered handler and
            // UpdateMenu read it.
            open.back()->addAction(text)->setData(item.id);
        }
    }
    // One connection for every item, those the program inserts later (recent files) included.
    // The command is posted, as the window system posts a menu's choice: it runs once the menu
    // has finished with its signal, so a command that closes the window (Exit) does not pull the
    // menu away from under it.
    HWND hwnd = m_hWnd;
    // The handle is captured instead of the frame's pointer and looked up at each choice, so a
    // frame already gone is simply not found.
    QObject::connect(bar, &QMenuBar::triggered, bar, [hwnd](QAction* action) {
        if (CWnd* frame = CWnd::FromHandle(hwnd); frame && !action->menu())
            frame->PostMessage(WM_COMMAND, action->data().toUInt());
    });
    m_pMenu = CMenu::Wrap(bar);
    // A menu closed with Esc leaves Qt's bar holding the keys, its title marked, so that the next
    // Space or Enter opens the menu again instead of reaching the window that had them. Once no
    // menu is open any more (Left and Right open the next one), the bar lets them go back.
    for (QAction* title : bar->actions())
        if (QMenu* menu = title->menu())
            QObject::connect(menu, &QMenu::aboutToHide, bar, [bar] {
                // While aboutToHide runs, the menu is still closing and a neighbour may be about
                // to open. The next turn of the event loop can tell whether any pop-up is left.
                QTimer::singleShot(0, bar, [bar] {
                    if (bar->hasFocus() && !QApplication::activePopupWidget()) {
                        // Esc is what makes QMenuBar leave its keyboard mode and return the focus
                        // to the widget that had it.
                        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                        QApplication::sendEvent(bar, &esc);
                    }
                });
            });
    for (QMenu* menu : bar->findChildren<QMenu*>()) {
        // Marks the menu as connected, so that UpdateMenu does not connect it a second time.
        menu->setProperty("kivUpdates", true);
        QObject::connect(menu, &QMenu::aboutToShow, menu, [hwnd, menu] {
            if (auto* frame = dynamic_cast<CFrameWnd*>(CWnd::FromHandle(hwnd))) {
                std::unique_ptr<CMenu> view = CMenu::Wrap(menu);
                frame->UpdateMenu(*view);
            }
        });
    }
}

BOOL CFrameWnd::ShowMenuBarPopup(int position)
{
    QMenuBar* bar = m_pMainWindow ? m_pMainWindow->menuBar() : nullptr;
    if (!bar)
        return FALSE;
    const QList<QAction*> actions = bar->actions();
    // A negative position closes the open menu and clears the highlight; 0 and up open the menu at
    // that place in the bar.
    if (position < 0) {
        if (QAction* open = bar->activeAction(); open && open->menu())
            open->menu()->hide();
        bar->setActiveAction(nullptr);
        return TRUE;
    }
    if (position >= actions.size())
        return FALSE;
    bar->setActiveAction(actions[position]);
    return TRUE;
}

void CFrameWnd::UpdateMenu(CMenu& menu)
{
    auto* widget = menu.GetWidget();
    // The count and the actions are read afresh in each round, because an update handler may
    // insert or remove items while the loop runs.
    for (UINT i = 0; i < UINT(menu.GetMenuItemCount()); ++i) {
        QAction* action = widget->actions()[int(i)];
        if (action->isSeparator())
            continue;
        if (QMenu* sub = action->menu()) {
            // A pop-up of a pop-up (TrackPopupMenu's menus) updates when it opens.
            if (!sub->property("kivUpdates").toBool()) {
                sub->setProperty("kivUpdates", true);
                HWND hwnd = m_hWnd;
                QObject::connect(sub, &QMenu::aboutToShow, sub, [hwnd, sub] {
                    if (auto* frame = dynamic_cast<CFrameWnd*>(CWnd::FromHandle(hwnd))) {
                        std::unique_ptr<CMenu> view = CMenu::Wrap(sub);
                        frame->UpdateMenu(*view);
                    }
                });
            }
            continue;
        }
        ActionCmdUI ui(action);
        ui.m_nID = action->data().toUInt();
        ui.m_nIndex = i;
        ui.m_pMenu = &menu;
        ui.DoUpdate(this, TRUE);
        // A handler that changed the menu can move the index past its own items: if it sets 6
        // while item 3 is updated, the loop goes on with item 7.
        i = ui.m_nIndex;
    }
}

BOOL CFrameWnd::OnCreateClient(CCreateContext* context)
{
    // The view becomes active without notification, as the frame is still being made. From then on
    // commands and the frame's title find the view's document.
    if (context && context->m_newView) {
        if (auto* view = dynamic_cast<CView*>(CreateView(context)))
            SetActiveView(view, FALSE);
    }
    return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* context, UINT id)
{
    CView* view = context->m_newView ? context->m_newView() : CreateViewOfClass(context->m_pNewViewClass);
    if (!view)
        return nullptr;
    // The document has the view in its list before the window exists, so code run by Create
    // already finds it there.
    if (context->m_pCurrentDoc)
        context->m_pCurrentDoc->AddView(view);
    if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), this, id))
        return nullptr;  // the view deleted itself with its failed window
    SetClientWindow(view);
    return view;
}

void CFrameWnd::SetClientWindow(CWnd* wnd)
{
    CWnd* old = m_pClient;
    // Set before the old window is destroyed, so that code running during its destruction sees the
    // new client.
    m_pClient = wnd;
    if (QWidget* oldWidget = old ? old->GetWidget() : nullptr; old != wnd && oldWidget && m_pMainWindow->centralWidget() == oldWidget) {
        // The window replaced goes the classic way (WM_DESTROY while it is still in the frame),
        // not by Qt deleting it later.
        old->DestroyWindow();
        // The old widget may be deleted by now, so its address is compared and not followed. If it
        // is still the central widget it is taken out, since setCentralWidget would schedule its
        // deletion once more.
        if (m_pMainWindow->centralWidget() == oldWidget)
            m_pMainWindow->takeCentralWidget();  // its deletion waits for the event loop
    }
    if (wnd && wnd->GetWidget()) {
        m_pMainWindow->setCentralWidget(wnd->GetWidget());
        wnd->GetWidget()->show();  // moving it into the frame hid it
    }
}

void CFrameWnd::SetActiveView(CView* view, BOOL notify)
{
    CView* old = m_pViewActive;
    if (old == view)
        return;
    // Stored before the notices, so both views already see the new one as active. The old view is
    // told first, then the new one.
    m_pViewActive = view;
    if (notify && old)
        old->OnActivateView(FALSE, view, old);
    if (notify && view)
        view->OnActivateView(TRUE, view, old);
}

CDocument* CFrameWnd::GetActiveDocument()
{
    CView* view = GetActiveView();
    return view ? view->GetDocument() : nullptr;
}

void CFrameWnd::InitialUpdateFrame(CDocument* doc, BOOL makeVisible)
{
    // Every view of the frame, nested ones included (the panes of an editor window's containers).
    SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE);
    // The views have their first contents and the title is set before the window is shown.
    OnUpdateFrameTitle(TRUE);
    if (makeVisible)
        ActivateFrame();
}

void CFrameWnd::ActivateFrame(int showCmd) { ShowWindow(showCmd == -1 ? SW_SHOW : showCmd); }

void CFrameWnd::OnUpdateFrameTitle(BOOL)
{
    // Without an active document the title from the resource string stays.
    if (CDocument* doc = GetActiveDocument())
        SetWindowText(doc->GetTitle());
}

void CFrameWnd::AddControlBar(CControlBar* bar)
{
    // The list holds plain pointers and owns no bar. A bar must be taken out before it is deleted,
    // because idle updates and GetStatusBar walk the list.
    bar->m_pDockFrame = this;
    m_bars.push_back(bar);
}

void CFrameWnd::RemoveControlBar(CControlBar* bar) { std::erase(m_bars, bar); }

void CFrameWnd::DockControlBar(CControlBar* bar, UINT dockBarId)
{
    if (!bar || !m_pMainWindow)
        return;
    if (dockBarId == 0) {
        // Without a given side, the bar goes to the first one that both bar and frame allow, in
        // the order top, bottom, left. A bar for top or left in a frame for left or bottom lands
        // on the left. With none in common it goes to the right.
        const DWORD allowed = bar->GetDockStyle() & m_dwDockStyle;
        dockBarId = allowed & CBRS_ALIGN_TOP      ? UINT(AFX_IDW_DOCKBAR_TOP)
                    : allowed & CBRS_ALIGN_BOTTOM ? UINT(AFX_IDW_DOCKBAR_BOTTOM)
                    : allowed & CBRS_ALIGN_LEFT   ? UINT(AFX_IDW_DOCKBAR_LEFT)
                                                  : UINT(AFX_IDW_DOCKBAR_RIGHT);
    }
    bar->DockInto(m_pMainWindow, dockBarId);
}

void CFrameWnd::ShowControlBar(CControlBar* bar, BOOL show, BOOL)
{
    if (bar && bar->GetWidget())
        bar->GetWidget()->setVisible(show);
}

void CFrameWnd::SaveBarState(const char* profileName)
{
    CWinApp* app = AfxGetApp();
    if (!app || !m_pMainWindow)
        return;
    // Qt stores each bar under its object name, so the names must stay the same between runs for
    // LoadBarState to find the bars again.
    const QByteArray state = m_pMainWindow->saveState();
    app->WriteProfileBinary(FormatString("%s-Summary", profileName), "State", state.constData(), UINT(state.size()));
}

BOOL CFrameWnd::LoadBarState(const char* profileName)
{
    CWinApp* app = AfxGetApp();
    std::vector<BYTE> bytes;
    if (!app || !m_pMainWindow || !app->GetProfileBinary(FormatString("%s-Summary", profileName), "State", bytes) ||
        bytes.empty())
        return FALSE;
    if (!m_pMainWindow->restoreState(QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()))))
        return FALSE;
    // A bar left floating on a screen that is gone comes back into the work area.
    const CRect work = GetDesktopWorkArea();
    const QRect area(work.left, work.top, work.Width(), work.Height());
    for (CControlBar* bar : m_bars) {
        QWidget* w = bar->GetWidget();
        // Docked bars are no windows of their own and are placed by the main window's layout.
        if (!w || !w->isWindow() || area.isEmpty())
            continue;
        QRect r = w->frameGeometry();
        if (area.contains(r))
            continue;
        // In an area from 0 to 1919, a bar 200 wide found at 2500 moves to 1919 - 200 + 1 = 1720.
        // For a bar wider than the area, std::max keeps the upper limit from falling below the
        // lower one, which std::clamp does not allow; the bar then starts at the left edge.
        r.moveLeft(std::clamp(r.left(), area.left(), std::max(area.left(), area.right() - r.width() + 1)));
        r.moveTop(std::clamp(r.top(), area.top(), std::max(area.top(), area.bottom() - r.height() + 1)));
        w->move(r.topLeft());
    }
    return TRUE;
}

CStatusBar* CFrameWnd::GetStatusBar() const
{
    // With several status bars, the one added first is taken.
    for (CControlBar* bar : m_bars)
        if (auto* s = dynamic_cast<CStatusBar*>(bar))
            return s;
    return nullptr;
}

CWnd* CFrameWnd::GetMessageBar() { return GetStatusBar(); }

void CFrameWnd::SetMessageText(const char* text)
{
    if (CWnd* bar = GetMessageBar())
        bar->SetWindowText(text);
}

void CFrameWnd::SetMessageText(UINT stringId) { SetMessageText(kiv::LoadResString(stringId)); }

// Replaces the table LoadFrame found for the resource; the two are not merged.
void CFrameWnd::SetAccelerators(std::span<const ACCEL> table) { m_accelerators = table; }

void CFrameWnd::OnIdleUpdateCmdUI()
{
    // Hidden bars are skipped and catch up at the first idle time after they are shown.
    for (CControlBar* bar : m_bars)
        if (bar->IsWindowVisible())
            bar->OnUpdateCmdUI(this, TRUE);
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The first to handle the command ends the search, so a view can override the frame, and the
    // frame the application.
    if (CView* view = GetActiveView(); view && view->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const int code = short(HIWORD(wParam));
    // Menu choices and shortcuts come without a window handle in lParam. Notices from controls
    // carry one and go straight on.
    if (!lParam && (code == 0 || code == 1)) {
        CCmdUI state;
        state.m_nID = id;
        // A shortcut works without its menu being opened, so the state is asked for here. A
        // disabled command counts as handled and does nothing.
        OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &state, nullptr);
        if (!state.m_bEnabled)
            return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
}

BOOL CFrameWnd::PreTranslateMessage(MSG* msg)
{
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)
        return FALSE;
    // The modifiers as the key's own event found them.
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    bool alt = msg->message == WM_SYSKEYDOWN;
    for (const ACCEL& a : m_accelerators) {
        // The modifiers must match exactly: an entry for Ctrl+S does not answer to Ctrl+Shift+S.
        // The first matching entry wins.
        if (a.key != msg->wParam || bool(a.fVirt & FSHIFT) != shift || bool(a.fVirt & FCONTROL) != ctrl ||
            bool(a.fVirt & FALT) != alt)
            continue;
        // Goes through OnCommand and its check for disabled commands. The key is used up even if
        // the command does not run.
        SendMessage(WM_COMMAND, a.cmd);
        return TRUE;
    }
    return FALSE;
}

void CFrameWnd::OnClose()
{
    CWinApp* app = AfxGetApp();
    // Closing the main window concerns all documents, and one refused save keeps everything open.
    // Another frame asks its active document alone, and closes at once if it has none.
    if (app && app->m_pMainWnd == this) {
        // The main window takes every document with it: each is offered its save first.
        if (!app->SaveAllModified())
            return;
        app->CloseAllDocuments(FALSE);
    } else if (CDocument* doc = GetActiveDocument(); doc && !doc->CanCloseFrame(this)) {
        return;
    }
    DestroyWindow();
}

void CFrameWnd::OnDestroy()
{
    // Cleared first, so that commands arriving during the rest of the destruction are not routed
    // to a view that is going away.
    m_pViewActive = nullptr;
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this) {
        // Cleared before the quit message, so that code still running does not find a main window
        // that is being destroyed.
        app->m_pMainWnd = nullptr;
        AfxPostQuitMessage(0);  // the main window gone, the application's loop ends
    }
    CWnd::OnDestroy();
}
