/*
 * Creates the docked bar and fills it with a child window that paints a short note in place of a
 * list. The bar's own window comes first because it is the child's parent. The bar owns the child
 * through m_pContent, and SetContent receives a plain pointer to it.
 */
#include "CTrackListBar.h"

#include "CDC.h"
#include "CPaintDC.h"

namespace {

// What the bar shows until the track list fills it.
class CTrackListNote : public CWnd {
protected:
    void OnPaint() override
    {
        CPaintDC dc(this);
        CRect client;
        GetClientRect(&client);
        dc.FillSolidRect(&client, GetSysColor(COLOR_WINDOW));
        CFont font;
        // The size is in tenths of a point, so 90 is 9 points.
        font.CreatePointFont(90, "宋体", &dc);
        CFont* old = dc.SelectObject(&font);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(GetSysColor(COLOR_GRAYTEXT));
        CRect box = client;
        box.DeflateRect(8, 8);
        dc.DrawText("乐曲的音轨将列在这里。", &box, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
        // The old font goes back before the local one is destroyed, as a selected GDI object must
        // not be deleted.
        dc.SelectObject(old);
    }
};

}  // namespace

CTrackListBar::CTrackListBar() = default;
CTrackListBar::~CTrackListBar() = default;

BOOL CTrackListBar::Create(const char* title, CWnd* parent, UINT id, DWORD style)
{
    if (!CDockPaneBar::Create(title, parent, id, style))
        return FALSE;
    m_pContent = std::make_unique<CTrackListNote>();
    if (!m_pContent->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 180, 300), this, 1))
        return FALSE;
    SetContent(m_pContent.get());
    SetMinimumSize(120, 80);
    return TRUE;
}
