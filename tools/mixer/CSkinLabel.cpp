/*
 * Draws a label's text over the parent's background and passes mouse events on to a skinned
 * parent. SetText changes the window text and invalidates; OnPaint reads that text back, so the
 * window text is the only store of what is shown. The class suppresses erasing, hence OnPaint must
 * lay the background before the text.
 */
#include "CSkinLabel.h"

#include "CDC.h"
#include "CPaintDC.h"
#include "CSkinDialog.h"

#include <string>

void CSkinLabel::SetText(const char* text)
{
    const CString wanted(text ? text : "");
    if (GetWindowText() == wanted)
        return;
    std::string shown = wanted.c_str();
    if (shown.empty()) {
        shown = "        ";
    } else {
        // DrawText takes a single & as an underline mark and && as one ampersand, so A&B is stored
        // as A&&B; resuming at + 2 skips the pair just made.
        for (std::size_t at = shown.find('&'); at != std::string::npos; at = shown.find('&', at + 2))
            shown.insert(at, "&");
    }
    SetWindowText(shown.c_str());
    Invalidate(TRUE);
}

void CSkinLabel::Reload()
{
    if (GetParent())
        Invalidate(TRUE);
}

void CSkinLabel::OnPaint()
{
    CPaintDC dc(this);
    if (CSkinDialog* parent = SkinParentOf(this))
        parent->PaintBackgroundUnder(this, &dc);
    const CString text = GetWindowText();
    if (text.IsEmpty())
        return;
    CRect client;
    GetClientRect(&client);
    CFont* before = dc.SelectObject(GetFont());
    dc.SetTextColor(m_crText);
    const int mode = dc.SetBkMode(TRANSPARENT);
    // Centred on the line: a font's line box may be a little taller than the label.
    dc.DrawText(text, &client, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
    dc.SetBkMode(mode);
    if (before)
        dc.SelectObject(before);
}

void CSkinLabel::OnLButtonUp(UINT flags, CPoint point)
{
    CStatic::OnLButtonUp(flags, point);
    if (CSkinDialog* parent = SkinParentOf(this))
        parent->OnSkinLabelClick(UINT(GetDlgCtrlID()));
}

void CSkinLabel::OnMouseMove(UINT, CPoint point)
{
    if (CSkinDialog* parent = SkinParentOf(this))
        parent->OnSkinMouseMove(UINT(GetDlgCtrlID()), point);
}
