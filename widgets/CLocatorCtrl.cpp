/*
 * Shows and edits a position as three fields, 000:00:000. The state and the rules for keys lie in
 * m_fields; this window passes it clicks, keys and focus changes, and gets back a bit mask of
 * changed fields, which Redraw turns into invalid rectangles. Field notices travel the other way,
 * through the callback set in the constructor, to the parent window.
 */
#include "CLocatorCtrl.h"

#include "CClientDC.h"
#include "CPaintDC.h"
#include "KeyState.h"

CLocatorCtrl::CLocatorCtrl()
{
    m_fields.SetNotice([this](int code, const int* values) {
        // The fields can be set before Create or after the window has gone; then there is no
        // parent to tell.
        if (m_hWnd)
            if (CWnd* parent = GetParent())
                parent->SendMessage(WM_KIV_LOCATOR_FIELD, WPARAM(code), LPARAM(values));
    });
}

BOOL CLocatorCtrl::Create(const RECT& rect, CWnd* parent, UINT id, CFont* font)
{
    m_pFont = font;
    if (!CWnd::Create("EDIT", nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, rect, parent, id))
        return FALSE;
    SetFont(font, FALSE);
    return TRUE;
}

void CLocatorCtrl::SetSong(const CMBTOwner* song)
{
    m_fields.SetSong(song);
    Redraw(CLocatorFields::kAllFields);
}

void CLocatorCtrl::SetFields(int measure, int beat, int tick) { Redraw(m_fields.SetFields(measure, beat, tick)); }

void CLocatorCtrl::StepField(int field, int delta)
{
    Redraw(m_fields.StepField(field, delta));
    // Paints at once, as WM_PAINT otherwise waits until the message queue is empty.
    UpdateWindow();
}

void CLocatorCtrl::Redraw(int changedFields)
{
    if (!m_hWnd || changedFields == 0)
        return;
    // The field rectangles are not measured yet, so the whole window is repainted.
    if (m_bLayoutPending) {
        Invalidate();
        return;
    }
    // Bit f stands for field f: a mask of 5 repaints fields 0 and 2.
    for (int f = 0; f < CLocatorFields::COUNT; ++f)
        if (changedFields & (1 << f)) {
            CRect r = m_rects[std::size_t(f)];
            r.right += 8;  // the ":" after it
            InvalidateRect(&r);
        }
}

// Needs the drawing font selected in dc, as OnPaint does before the call. With digits 8 wide and
// colons 4, the fields are 24, 16 and 24 wide and start at 0, 28 and 48 from the left of the
// centred text.
void CLocatorCtrl::LayOut(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    const int d = dc->GetTextExtent("0").cx;
    const int c = dc->GetTextExtent(":").cx;
    const int h = dc->GetTextExtent("000:00:000").cy;
    const int total = dc->GetTextExtent("000:00:000").cx;
    int x = client.left + (client.Width() - total) / 2;
    const int y = client.top + (client.Height() - h) / 2;
    const int widths[CLocatorFields::COUNT] = {3 * d, 2 * d, 3 * d};
    for (int f = 0; f < CLocatorFields::COUNT; ++f) {
        m_rects[std::size_t(f)] = CRect(x, y, x + widths[f], y + h);
        x += widths[f] + c;
    }
    m_bLayoutPending = false;
}

void CLocatorCtrl::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, RGB(255, 255, 255));
    CFont* old = m_pFont ? dc.SelectObject(m_pFont) : nullptr;
    if (m_bLayoutPending)
        LayOut(&dc);
    dc.SetTextColor(RGB(0, 0, 0));
    for (int f = 0; f < CLocatorFields::COUNT; ++f) {
        const CRect& r = m_rects[std::size_t(f)];
        const bool selected = m_fields.GetFieldInfo(f).selected;
        dc.SetBkMode(selected ? OPAQUE : TRANSPARENT);
        dc.SetBkColor(RGB(0, 255, 0));
        if (selected)
            dc.FillSolidRect(&r, RGB(0, 255, 0));
        CRect text = r;
        dc.DrawText(m_fields.Text(f), &text, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
        if (f < CLocatorFields::TICK) {
            dc.SetBkMode(TRANSPARENT);
            CRect colon(r.right, r.top, r.right + 8, r.bottom);
            dc.DrawText(":", &colon, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOCLIP);
        }
    }
    if (old)
        dc.SelectObject(old);
}

void CLocatorCtrl::OnLButtonDown(UINT flags, CPoint p)
{
    // Comes first, so that FocusGained has run before the click selects a field.
    SetFocus();
    // Stays -1 when the click lands on a colon or the margin.
    int hit = -1;
    for (int f = 0; f < CLocatorFields::COUNT; ++f)
        if (m_rects[std::size_t(f)].PtInRect(p))
            hit = f;
    Redraw(m_fields.Click(hit));
    UpdateWindow();
}

void CLocatorCtrl::OnSetFocus(CWnd*)
{
    m_fields.FocusGained();
}

void CLocatorCtrl::OnKillFocus(CWnd* next)
{
    Redraw(m_fields.FocusLost());
    CWnd::OnKillFocus(next);
}

void CLocatorCtrl::OnKeyDown(UINT vk, UINT, UINT)
{
    int changed = 0;
    // A negative state means that Shift is down; KeyDown fills changed with the mask to repaint.
    if (m_fields.KeyDown(vk, GetKeyState(VK_SHIFT) < 0, &changed)) {
        Redraw(changed);
        UpdateWindow();
    }
}

void CLocatorCtrl::OnChar(UINT ch, UINT, UINT)
{
    if (ch >= '0' && ch <= '9') {
        Redraw(m_fields.TypeDigit(int(ch - '0')));
        UpdateWindow();
    }
}

BOOL CLocatorCtrl::OnSetCursor(CWnd*, UINT, UINT)
{
    SetCursorShape(StdCursor::Arrow);
    // TRUE ends the cursor handling, so the arrow stays.
    return TRUE;
}
