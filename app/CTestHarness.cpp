#include "CTestHarness.h"

#include "CAboutDlg.h"
#include "CKivDoc.h"
#include "CMDIChildWnd.h"
#include "CMainFrame.h"
#include "CModalRunner.h"
#include "CWinApp.h"
#include "Desktop.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

FILE* g_log = nullptr;
bool g_active = false;

CString ScreenshotPrefix()
{
    const char* prefix = std::getenv("KIV_TEST_SCREENSHOT");
    return prefix ? CString(prefix) : CString();
}

// The top-level menu the pictures show open: File unless KIV_TEST_MENU names another position.
int ScreenshotMenu()
{
    const char* menu = std::getenv("KIV_TEST_MENU");
    return menu && *menu ? std::atoi(menu) : 0;
}

void Grab(const char* name)
{
    // Everything shown so far reaches the screen first.
    for (int i = 0; i < 5; ++i)
        if (CWinApp* app = AfxGetApp())
            app->PumpMessage();
    const CString path = ScreenshotPrefix() + "-" + name + ".png";
    kiv::GrabScreen(path);
    CTestHarness::Log("screenshot " + path);
}

// Watches the main window from the end of the start-up: logs it once it shows, then quits or
// plays as the environment asks.
class CHarnessWnd : public CWnd {
public:
    explicit CHarnessWnd(CMainFrame* frame) : m_frame(frame->m_hWnd) {}
    BOOL Start()
    {
        if (!Create(nullptr, nullptr, WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0))
            return FALSE;
        SetTimer(kPoll, 10);
        return TRUE;
    }

protected:
    void OnTimer(UINT_PTR id) override
    {
        auto* frame = dynamic_cast<CMainFrame*>(CWnd::FromHandle(m_frame));
        if (!frame) {
            DestroyWindow();
            return;
        }
        if (id == kClose) {
            CloseProgram(frame);
            return;
        }
        if (id == kShot) {
            TakeNextPicture(frame);
            return;
        }
        if (id != kPoll || !frame->IsWindowExposed())
            return;
        KillTimer(kPoll);
        CTestHarness::Log("title " + frame->GetWindowText());
        CTestHarness::Log(FormatString("editor %d", frame->GetEditorKind()));
        if (CMDIChildWnd* child = frame->MDIGetActive()) {
            CRect shown;
            child->GetWindowRect(&shown);
            const CRect client = frame->GetMDIClientRect();
            CTestHarness::Log(FormatString("editor frame %dx%d in %dx%d", shown.Width(), shown.Height(), client.Width(), client.Height()));
        }
        CTestHarness::Log("ready");
        if (!ScreenshotPrefix().IsEmpty()) {
            SetTimer(kShot, 1000);
        } else if (const char* play = std::getenv("KIV_TEST_PLAY"); play && *play) {
            if (CKivDoc* doc = frame->GetActiveKivDocument())
                doc->TogglePlay();
            SetTimer(kClose, UINT(std::atoi(play)));
        } else if (const char* quit = std::getenv("KIV_TEST_QUIT"); quit && *quit == '1') {
            CloseProgram(frame);
        } else {
            // Nothing more to watch: the program runs on until its user closes it, and this
            // window, which nothing closes with it, goes now.
            DestroyWindow();
        }
    }
    void PostNcDestroy() override { delete this; }

private:
    // The main window closes (and with it the program); this window's work is done.
    void CloseProgram(CMainFrame* frame)
    {
        frame->PostMessage(WM_CLOSE);
        DestroyWindow();
    }
    // The main window, its File menu (or the one asked for) open, then the about box; then the
    // window closes.
    void TakeNextPicture(CMainFrame* frame)
    {
        switch (m_nShot++) {
        case 0:
            Grab("main");
            frame->ShowMenuBarPopup(ScreenshotMenu());
            break;
        case 1:
            Grab("menu");
            frame->ShowMenuBarPopup(-1);
            m_pAbout = std::make_unique<CAboutDlg>(frame);
            m_pAbout->Create(CAboutDlg::IDD, frame);
            m_pAbout->ShowWindow(SW_SHOW);
            m_pAbout->CenterWindow(frame);
            break;
        default:
            Grab("about");
            m_pAbout->DestroyWindow();
            m_pAbout.reset();
            CloseProgram(frame);
            break;
        }
    }

    static constexpr UINT_PTR kPoll = 1;
    static constexpr UINT_PTR kClose = 2;
    static constexpr UINT_PTR kShot = 3;
    HWND m_frame;
    int m_nShot = 0;
    std::unique_ptr<CAboutDlg> m_pAbout;
};

}  // namespace

void CTestHarness::Begin()
{
    const char* path = std::getenv("KIV_TEST_LOG");
    if (!path || !*path)
        return;
    g_active = true;
    g_log = std::strcmp(path, "-") == 0 ? stdout : std::fopen(path, "a");
    CModalRunner& runner = CModalRunner::Get();
    runner.SetScripted(true);
    if (const char* answers = std::getenv("KIV_TEST_ANSWERS")) {
        for (const char* p = answers; *p;) {
            runner.QueueMessageBoxAnswer(std::atoi(p));
            const char* comma = std::strchr(p, ',');
            if (!comma)
                break;
            p = comma + 1;
        }
    }
    runner.SetMessageBoxObserver([](const CModalRunner::ShownBox& box) {
        CString text = box.text;
        text.Replace("\n", "\\n");
        Log("box " + text);
    });
}

bool CTestHarness::IsActive() { return g_active; }

void CTestHarness::Log(const CString& line)
{
    if (!g_log)
        return;
    std::fprintf(g_log, "%s\n", line.c_str());
    std::fflush(g_log);
}

void CTestHarness::Started(CMainFrame* frame)
{
    if ((!g_active && ScreenshotPrefix().IsEmpty()) || !frame)
        return;
    auto* watcher = new CHarnessWnd(frame);
    if (!watcher->Start())
        delete watcher;
}

void CTestHarness::SplashShown()
{
    if (!ScreenshotPrefix().IsEmpty())
        Grab("splash");
}

void CTestHarness::End()
{
    if (g_log && g_log != stdout)
        std::fclose(g_log);
    g_log = nullptr;
}
