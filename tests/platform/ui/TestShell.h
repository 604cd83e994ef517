#pragma once
// A small application on the window layer: an MDI main frame with a menu, a toolbar and a
// status bar, child frames with views of one document kind. Each level takes one command so
// that the route can be seen; the tests and the screenshot program share it.
#include "CCmdUI.h"
#include "CDC.h"
#include "CDocument.h"
#include "CMDIChildWnd.h"
#include "CMDIFrameWnd.h"
#include "CStatusBar.h"
#include "CToolBar.h"

#include <functional>
#include "CView.h"
#include "CWinApp.h"

#include <vector>

namespace kiv::test {

enum : UINT {
    IDR_TEST_MAIN = 100,
    IDR_TEST_DOC = 101,
    ID_VIEW_CMD = 32001,
    ID_DOC_CMD = 32002,
    ID_FRAME_CMD = 32003,
    ID_APP_CMD = 32004,
    ID_NOBODY_CMD = 32005,   // no handler anywhere: greyed
    ID_DISABLED_CMD = 32006, // handled, but its update disables it
    WM_TEST_POSTED = WM_APP + 7,
};

// Every handled command is logged as "<level>:<id>".
std::vector<CString>& CommandLog();
void RegisterTestResources();

class CTestDoc : public CDocument {
public:
    CTestDoc();
    void OnDocCmd() { CommandLog().push_back("doc"); }
};

class CTestView : public CView {
public:
    CTestView();
    void OnDraw(CDC* dc) override;
    void OnViewCmd() { CommandLog().push_back("view"); }
    LRESULT OnPosted(WPARAM w, LPARAM l);
    std::vector<std::pair<WPARAM, bool>> m_posted;  // value, arrived on the user-interface thread
};

class CTestChildFrame : public CMDIChildWnd {};

class CTestMainFrame : public CMDIFrameWnd {
public:
    CTestMainFrame();
    BOOL CreateAll();
    void OnFrameCmd() { CommandLog().push_back("frame"); }
    void OnDisabledCmd() { CommandLog().push_back("disabled"); }
    void OnUpdateDisabled(CCmdUI* ui) { ui->Enable(FALSE); }
    CToolBar m_wndToolBar;
    CStatusBar m_wndStatusBar;
};

class CTestApp : public CWinApp {
public:
    CTestApp();
    void OnAppCmd() { CommandLog().push_back("app"); }
    BOOL OnIdle(LONG count) override
    {
        ++m_idleCount;
        if (m_onIdle)
            m_onIdle();
        return CWinApp::OnIdle(count);
    }
    int m_idleCount = 0;
    std::function<void()> m_onIdle;
};

}  // namespace kiv::test
