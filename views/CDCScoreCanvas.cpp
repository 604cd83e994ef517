#include "CDCScoreCanvas.h"

#include "CDC.h"
#include "DrawHelpers.h"

CDCScoreCanvas::CDCScoreCanvas(CDC* dc, CFont* scoreFont, CFont* textFont)
    : m_pDC(dc), m_pScoreFont(scoreFont), m_pTextFont(textFont)
{
}

CDCScoreCanvas::~CDCScoreCanvas()
{
    while (!m_savedStates.empty())
        PopClip();
    while (!m_displacedFonts.empty())
        PopFont();
}

int CDCScoreCanvas::GetFontHeight() const
{
    TEXTMETRIC tm;
    if (!m_pDC->GetTextMetrics(&tm))
        return 0;
    return tm.tmAscent + tm.tmDescent;
}

int CDCScoreCanvas::GetFontAscent() const
{
    TEXTMETRIC tm;
    return m_pDC->GetTextMetrics(&tm) ? int(tm.tmAscent) : 0;
}

int CDCScoreCanvas::GetCharWidth(int code) const { return GetCharExtent(m_pDC, UINT(code), nullptr, nullptr).cx; }

bool CDCScoreCanvas::IsPrinting() const { return m_pDC->IsPrinting(); }

void CDCScoreCanvas::DrawNoteGlyph(int x, int y, int code) { ::DrawNoteGlyph(m_pDC, x, y, UINT(code), TRANSPARENT); }

void CDCScoreCanvas::DrawCharAt(int x, int y, int code) { ::DrawCharAt(m_pDC, x, y, UINT(code), TRANSPARENT); }

void CDCScoreCanvas::PushFont(EFont font)
{
    m_displacedFonts.push_back(m_pDC->SelectObject(font == EFont::Score ? m_pScoreFont : m_pTextFont));
}

void CDCScoreCanvas::PopFont()
{
    if (m_displacedFonts.empty())
        return;
    m_pDC->SelectObject(m_displacedFonts.back());
    m_displacedFonts.pop_back();
}

SIZE CDCScoreCanvas::GetTextExtent(const CString& text) const { return m_pDC->GetTextExtent(text); }

void CDCScoreCanvas::DrawLine(POINT from, POINT to, COLORREF colour) { DrawLineColor(m_pDC, from, to, colour); }

void CDCScoreCanvas::FillRect(const RECT& r, COLORREF colour)
{
    CRect at(r);
    at.OffsetRect(m_pDC->GetDrawOffset());
    const COLORREF background = m_pDC->GetBkColor();
    m_pDC->FillSolidRect(&at, colour);
    m_pDC->SetBkColor(background);
}

void CDCScoreCanvas::DrawText(int x, int y, const CString& text, COLORREF colour)
{
    TextOutColor(m_pDC, x, y, text, colour, TRANSPARENT);
}

void CDCScoreCanvas::PushClip(const RECT& r)
{
    m_savedStates.push_back(m_pDC->SaveDC());
    CRect at(r);
    at.OffsetRect(m_pDC->GetDrawOffset());
    m_pDC->IntersectClipRect(&at);
}

void CDCScoreCanvas::PopClip()
{
    if (m_savedStates.empty())
        return;
    m_pDC->RestoreDC(m_savedStates.back());
    m_savedStates.pop_back();
}

bool CDCScoreCanvas::IsVisible(const RECT& r) const
{
    CRect at(r);
    at.OffsetRect(m_pDC->GetDrawOffset());
    return m_pDC->RectVisible(&at);
}

POINT CDCScoreCanvas::GetDrawOffset() const { return m_pDC->GetDrawOffset(); }

POINT CDCScoreCanvas::SetDrawOffset(POINT offset) { return m_pDC->SetDrawOffset(offset); }
