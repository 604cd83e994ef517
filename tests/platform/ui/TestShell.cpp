/*
 * Builds the test application in two stages: RegisterTestResources() files the menu, accelerators
 * and toolbar under one id, and CreateAll() then loads the main frame and its bars from that id.
 * The constructors of application, frame, document and view each bind their own command to a
 * handler that adds a word to the shared CommandLog(), so a test can read which level took a
 * command. The view also paints a fixed picture and notes on which thread posted messages reach
 * it.
 */
#include "TestShell.h"

#include "CDocTemplate.h"
#include "UiResources.h"

#include <QCoreApplication>
#include <QThread>

namespace kiv::test {

// One log for all levels, made on first use and kept for the life of the process; a test that
// counts entries has to clear it first.
std::vector<CString>& CommandLog()
{
    static std::vector<CString> log;
    return log;
}

namespace {

// The first field is the depth: an entry at 0 opens a menu and those at 1 belong to it. An entry
// at 1 with no id and no text is a separator. The text after the tab is for show; the key itself
// works through kMainAccel.
constexpr SMenuItem kMainMenu[] = {
    {0, 0, "文件(&F)"},
    {1, ID_APP_CMD, "应用命令(&A)"},
    {1, 0, nullptr},
    {1, ID_NOBODY_CMD, "无人处理"},
    {0, 0, "编辑(&E)"},
    {1, ID_VIEW_CMD, "视图命令\tCtrl+V"},
    {1, ID_DOC_CMD, "文档命令"},
    {1, ID_FRAME_CMD, "框架命令"},
    {1, ID_DISABLED_CMD, "禁用命令"},
};
constexpr ACCEL kMainAccel[] = {
    {FVIRTKEY | FCONTROL, WORD('V'), ID_VIEW_CMD},
};
// The 0 is a gap and has no picture, so six buttons share the strip below in this order.
constexpr UINT kToolbarButtons[] = {ID_VIEW_CMD, ID_DOC_CMD, 0, ID_FRAME_CMD, ID_APP_CMD, ID_NOBODY_CMD, ID_DISABLED_CMD};
// Six pictures side by side, each 16 wide and 15 high, hence the width of 96. A new button needs
// its picture at the matching place and 16 more in width.
constexpr const char* kToolbarSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="96" height="15">)"
    R"(<rect x="2" y="2" width="12" height="11" fill="#2060c0"/>)"
    R"(<circle cx="24" cy="7.5" r="6" fill="#20a040"/>)"
    R"(<path d="M34 13 L40 2 L46 13 Z" fill="#c08020"/>)"
    R"(<rect x="50" y="5" width="12" height="5" fill="#a02060"/>)"
    R"(<path d="M66 2 L78 13 M78 2 L66 13" stroke="#404040" stroke-width="2"/>)"
    R"(<rect x="82" y="2" width="12" height="11" fill="none" stroke="#808080"/></svg>)";
constexpr UINT kIndicators[] = {ID_SEPARATOR};

}  // namespace

// Has to run before CreateAll(), which looks up the menu and the toolbar under the same id.
void RegisterTestResources()
{
    kiv::RegisterMenu(IDR_TEST_MAIN, kMainMenu);
    kiv::RegisterAccelerators(IDR_TEST_MAIN, kMainAccel);
    kiv::RegisterToolBar(IDR_TEST_MAIN, SToolBarResource{kToolbarButtons, 16, 15, kToolbarSvg});
}

CTestDoc::CTestDoc() { HandleCommand(ID_DOC_CMD, &CTestDoc::OnDocCmd); }

CTestView::CTestView()
{
    HandleCommand(ID_VIEW_CMD, &CTestView::OnViewCmd);
    HandleMessage(WM_TEST_POSTED, &CTestView::OnPosted);
}

void CTestView::OnDraw(CDC* dc)
{
    CRect box(10, 10, 30, 20);
    dc->FillSolidRect(&box, RGB(255, 0, 0));
    CPen blue(PS_SOLID, 0, RGB(0, 0, 255));
    CPen* old = dc->SelectObject(&blue);
    dc->MoveTo(0, 40);
    dc->LineTo(50, 40);
    // The pen is a local object, so the old one goes back into the device context before it ends.
    // The font below is treated the same way.
    dc->SelectObject(old);
    CFont font;
    font.CreatePointFont(120, "宋体");
    CFont* oldFont = dc->SelectObject(&font);
    dc->SetBkMode(TRANSPARENT);
    dc->TextOut(10, 50, "乐谱视图：中文显示");
    dc->SelectObject(oldFont);
}

LRESULT CTestView::OnPosted(WPARAM w, LPARAM)
{
    // Notes with each value whether the handler ran on the application's thread, so that a test
    // posting from another thread can check where the message arrived.
    m_posted.emplace_back(w, QThread::currentThread() == QCoreApplication::instance()->thread());
    return 0;
}

CTestMainFrame::CTestMainFrame()
{
    HandleCommand(ID_FRAME_CMD, &CTestMainFrame::OnFrameCmd);
    HandleCommand(ID_DISABLED_CMD, &CTestMainFrame::OnDisabledCmd);
    // This command has a handler as well, so what greys it is the update handler and not a missing
    // target.
    HandleUpdateUI(ID_DISABLED_CMD, &CTestMainFrame::OnUpdateDisabled);
}

// Stops at the first part that fails. The frame comes first because both bars are created as its
// children.
BOOL CTestMainFrame::CreateAll()
{
    if (!LoadFrame(IDR_TEST_MAIN))
        return FALSE;
    if (!m_wndToolBar.Create(this) || !m_wndToolBar.LoadToolBar(IDR_TEST_MAIN))
        return FALSE;
    // The count must match the length of kIndicators.
    if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(kIndicators, 1))
        return FALSE;
    SetWindowText("测试程序");
    return TRUE;
}

CTestApp::CTestApp() : CWinApp("KivTest")
{
    SetRegistryKey("Vantomar");
    HandleCommand(ID_APP_CMD, &CTestApp::OnAppCmd);
    // The three functions make a new document, child frame and view each time the template calls
    // them.
    AddDocTemplate(new CMultiDocTemplate(
        IDR_TEST_DOC, [] { return new CTestDoc; }, [] { return new CTestChildFrame; }, [] { return new CTestView; }));
}

}  // namespace kiv::test
