#pragma once
// A frame: a Qt main window with a menu bar, control bars, a status bar and a view (or any
// client window). Commands from its menu, accelerators and bars route through the active view
// (which passes them to its document), the frame itself and the application. Menus update their
// items when they open; the bars update at idle time.
#include "CWnd.h"

#include <span>
#include <vector>

class CView;
class CDocument;
class CControlBar;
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
    CStatusBar* GetStatusBar() const;
    virtual CWnd* GetMessageBar();
    void SetMessageText(const char* text);
    void SetMessageText(UINT stringId);
    void SetAccelerators(std::span<const ACCEL> table);
    // Update of the visible bars' command items; the application calls it at idle time.
    virtual void OnIdleUpdateCmdUI();

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    QMainWindow* GetMainWindow() const { return m_pMainWindow; }

protected:
    void OnClose() override;
    void OnDestroy() override;
    void PostNcDestroy() override { delete this; }
    // Makes the widget of the frame; child frames wrap it into an MDI sub-window.
    virtual BOOL CreateFrameWidget(CWnd* parent, DWORD style);
    void BuildMenu(UINT resourceId);
    void UpdateMenuItems(class QMenu* menu);

    QMainWindow* m_pMainWindow = nullptr;
    CView* m_pViewActive = nullptr;
    std::vector<CControlBar*> m_bars;
    std::span<const ACCEL> m_accelerators;
    UINT m_nIDResource = 0;
    CWnd* m_pClient = nullptr;
};
