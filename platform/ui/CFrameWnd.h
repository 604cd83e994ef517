#pragma once
// A frame: a Qt main window with a menu bar, control bars, a status bar and a view (or any
// client window). Commands from its menu, accelerators and bars route through the active view
// (which passes them to its document), the frame itself and the application. Menus update their
// items when they open; the bars update at idle time.
#include "CWnd.h"

#include <memory>
#include <span>
#include <vector>

class CView;
class CDocument;
class CControlBar;
class CMenu;
class CStatusBar;
struct CCreateContext;
struct ACCEL;
class QMainWindow;
class QMenuBar;

enum : DWORD { FWS_ADDTOTITLE = 0x00008000 };

class CFrameWnd : public CWnd {
public:
    CFrameWnd();
    ~CFrameWnd() override;

    // Makes the frame with the menu and accelerators registered under the resource id.
    virtual BOOL LoadFrame(UINT resourceId, DWORD style = DWORD(WS_OVERLAPPEDWINDOW) | DWORD(FWS_ADDTOTITLE), CWnd* parent = nullptr,
                           CCreateContext* context = nullptr);
    virtual BOOL OnCreateClient(CCreateContext* context);
    CWnd* CreateView(CCreateContext* context, UINT id = AFX_IDW_PANE_FIRST);
    // The client window fills the frame's centre.
    void SetClientWindow(CWnd* wnd);

    virtual CView* GetActiveView() const { return m_pViewActive; }
    void SetActiveView(CView* view, BOOL notify = TRUE);
    virtual CDocument* GetActiveDocument();
    virtual CFrameWnd* GetActiveFrame() { return this; }
    virtual void InitialUpdateFrame(CDocument* doc, BOOL makeVisible);
    virtual void ActivateFrame(int showCmd = -1);
    virtual void OnUpdateFrameTitle(BOOL addToTitle);
    virtual void RecalcLayout(BOOL notify = TRUE) {}

    void AddControlBar(CControlBar* bar);
    void RemoveControlBar(CControlBar* bar);
    const std::vector<CControlBar*>& GetControlBars() const { return m_bars; }
    // The sides (CBRS_ALIGN_*) of the frame that take docked bars.
    void EnableDocking(DWORD dockStyle) { m_dwDockStyle = dockStyle; }
    DWORD GetDockStyle() const { return m_dwDockStyle; }
    // Docks the bar at the side (AFX_IDW_DOCKBAR_TOP ...; 0: the first its style allows), after
    // the bars already there; toolbars docked one after another share one row.
    void DockControlBar(CControlBar* bar, UINT dockBarId = 0);
    void ShowControlBar(CControlBar* bar, BOOL show, BOOL delay);
    // The layout of the bars (where each is docked or floats, and whether it shows) as one
    // profile value, the byte block "State" of section "<name>-Summary" (so that deleting that
    // section resets it).
    void SaveBarState(const char* profileName);
    // Restores what SaveBarState kept; a bar left floating outside the screen's work area comes
    // back inside it. FALSE (and the layout unchanged) without a stored or with a damaged value.
    BOOL LoadBarState(const char* profileName);
    CStatusBar* GetStatusBar() const;
    virtual CWnd* GetMessageBar();
    void SetMessageText(const char* text);
    void SetMessageText(UINT stringId);
    void SetAccelerators(std::span<const ACCEL> table);
    // Update of the visible bars' command items; the application calls it at idle time.
    virtual void OnIdleUpdateCmdUI();

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    // A menu item or an accelerator whose update greys it does nothing, whichever way it came (a
    // key, a menu shown before the state changed).
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    QMainWindow* GetMainWindow() const { return m_pMainWindow; }
    // The resource id the frame was loaded with (its document template's, for a child frame).
    UINT GetResourceId() const { return m_nIDResource; }
    // The frame's menu bar, null without one.
    CMenu* GetMenu() const { return m_pMenu.get(); }
    // Opens the menu bar's pop-up at the position as the keyboard does (F10 and the arrows);
    // -1 closes it.
    BOOL ShowMenuBarPopup(int position);
    // Updates every item of the menu through this frame's command route (and each of its
    // pop-ups when it opens).
    void UpdateMenu(CMenu& menu);

protected:
    // The status bar's lock-key indicators (ID_INDICATOR_CAPS, _NUM, _SCRL, _KANA).
    void OnUpdateKeyIndicator(CCmdUI* ui);
    void OnClose() override;
    void OnDestroy() override;
    void PostNcDestroy() override { delete this; }
    // Makes the widget of the frame; child frames wrap it into an MDI sub-window.
    virtual BOOL CreateFrameWidget(CWnd* parent, DWORD style);
    void BuildMenu(UINT resourceId);

    QMainWindow* m_pMainWindow = nullptr;
    CView* m_pViewActive = nullptr;
    std::vector<CControlBar*> m_bars;
    DWORD m_dwDockStyle = 0;
    std::span<const ACCEL> m_accelerators;
    UINT m_nIDResource = 0;
    CWnd* m_pClient = nullptr;
    std::unique_ptr<CMenu> m_pMenu;
};
