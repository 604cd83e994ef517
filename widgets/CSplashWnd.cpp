/*
 * Shows a picture with a status line while the program loads. Show allocates the single instance,
 * and from then on the window owns the object: a key, a mouse press or the timer leads to Hide,
 * whose DestroyWindow ends in PostNcDestroy, which clears s_pInstance and deletes the object.
 * Painting is forced with UpdateWindow, because loading may run before any message loop does.
 */
#include "CSplashWnd.h"

#include "CClientDC.h"
#include "CFont.h"
#include "CPaintDC.h"
#include "CWinApp.h"
#include "DrawHelpers.h"
#include "ProgramDirectory.h"

namespace {

constexpr UINT_PTR kCloseTimer = 1;
constexpr UINT kCloseAfterMs = 750;
constexpr int kTextMargin = 8;

}  // namespace

CSplashWnd* CSplashWnd::s_pInstance = nullptr;
BOOL CSplashWnd::s_bEnabled = TRUE;

void CSplashWnd::Enable(BOOL enable) { s_bEnabled = enable; }

void CSplashWnd::Show(CWnd* parent)
{
    if (!s_bEnabled || s_pInstance)
        return;
    auto* splash = new CSplashWnd;
    s_pInstance = splash;
    if (!splash->Open(parent)) {
        // Without a window PostNcDestroy never runs.
        s_pInstance = nullptr;
        delete splash;
        return;
    }
    splash->UpdateWindow();
}

BOOL CSplashWnd::Open(CWnd* parent)
{
    if (!m_dib.Load(CString(kiv::GetDataDirectory() + "about.bmp")))
        return FALSE;
    // The size is in tenths of a point: 90 is 9 points.
    m_font.CreatePointFont(90, "宋体");
    const CSize size = m_dib.GetSize();
    if (!Create(nullptr, nullptr, WS_POPUP | WS_VISIBLE, CRect(0, 0, size.cx, size.cy), parent, 0))
        return FALSE;
    CenterWindow();
    // No KillTimer is needed, since Windows removes the timer with its window.
    SetTimer(kCloseTimer, kCloseAfterMs);
    return TRUE;
}

void CSplashWnd::Hide()
{
    // Members must not be touched after this call; the code below uses only the main window.
    DestroyWindow();  // the object goes with its window (PostNcDestroy)
    if (CWnd* main = AfxGetMainWnd(); main && main->m_hWnd)
        main->UpdateWindow();
}

BOOL CSplashWnd::FilterMessage(MSG* msg)
{
    if (!s_pInstance)
        return FALSE;
    switch (msg->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
        s_pInstance->Hide();
        return TRUE;
    default:
        return FALSE;
    }
}

void CSplashWnd::SetStatusText(const char* text)
{
    CSplashWnd* splash = s_pInstance;
    if (!splash)
        return;
    // The text is kept even without a window, so a later paint can show it.
    splash->m_strStatus = text ? text : "";
    if (!splash->m_hWnd)
        return;
    CRect strip = splash->GetStatusRect();
    splash->InvalidateRect(&strip);
    splash->UpdateWindow();
}

CRect CSplashWnd::GetStatusRect()
{
    CRect client;
    GetClientRect(&client);
    // Measured at first use, when the window exists to supply a device context.
    if (m_nStatusHeight < 0) {
        CClientDC dc(this);
        CFont* old = dc.SelectObject(&m_font);
        m_nStatusHeight = dc.GetTextExtent("正").cy;
        dc.SelectObject(old);
    }
    const int height = m_nStatusHeight;
    return CRect(client.left + kTextMargin, client.bottom - kTextMargin - height, client.right, client.bottom - kTextMargin);
}

void CSplashWnd::OnPaint()
{
    CPaintDC dc(this);
    const CSize size = m_dib.GetSize();
    m_dib.Draw(&dc, 0, 0, size.cx, size.cy);
    CFont* old = dc.SelectObject(&m_font);
    CRect strip = GetStatusRect();
    strip.OffsetRect(dc.GetDrawOffset());
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(255, 255, 255));
    dc.DrawText(m_strStatus, &strip, DT_LEFT | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX);
    dc.SelectObject(old);
}

void CSplashWnd::OnTimer(UINT_PTR id)
{
    // Hide deletes this object, so nothing may follow it here.
    if (id == kCloseTimer)
        Hide();
}

BOOL CSplashWnd::OnSetCursor(CWnd*, UINT, UINT)
{
    // Answering TRUE keeps default handling from putting another cursor back.
    SetCursorShape(StdCursor::Wait);
    return TRUE;
}

void CSplashWnd::PostNcDestroy()
{
    // Show clears the pointer itself when Open fails, so it is reset only while it still names
    // this object.
    if (s_pInstance == this)
        s_pInstance = nullptr;
    delete this;
}
