/*
 * Puts the note previews' fonts, clipping and lines on a device context. Each selected font goes
 * on a stack with the font it replaced, so selections nest and are undone last first.
 */
#include "CDCNoteCanvas.h"

#include "CDC.h"
#include "DrawHelpers.h"
#include "NotationFont.h"

CDCNoteCanvas::CDCNoteCanvas(CDC* dc) : m_pDC(dc), m_glyphs(dc) {}

CDCNoteCanvas::~CDCNoteCanvas()
{
    while (!m_fonts.empty())
        RestoreFont();
}

int CDCNoteCanvas::GetFontAscent() const
{
    TEXTMETRIC tm;
    return m_pDC->GetTextMetrics(&tm) ? tm.tmAscent : 0;
}

void CDCNoteCanvas::SelectNotationFont(int height)
{
    auto font = std::make_unique<CFont>();
    CreateNotationFont(*font, height);
    CFont* previous = m_pDC->SelectObject(font.get());
    m_fonts.push_back({std::move(font), previous});
}

void CDCNoteCanvas::RestoreFont()
{
    if (m_fonts.empty())
        return;
    // The previous font goes back into the context before pop_back deletes ours, because a GDI
    // font must not be deleted while selected.
    m_pDC->SelectObject(m_fonts.back().previous);
    m_fonts.pop_back();
}

void CDCNoteCanvas::PushClip(const RECT& r)
{
    m_pDC->SaveDC();
    CRect clip(r);
    // IntersectClipRect gets the drawing offset added here, so the clip lines up with the glyphs.
    clip.OffsetRect(m_pDC->GetDrawOffset());
    m_pDC->IntersectClipRect(&clip);
}

void CDCNoteCanvas::PopClip() { m_pDC->RestoreDC(-1); }

void CDCNoteCanvas::DrawLine(POINT from, POINT to, COLORREF colour) { DrawLineColor(m_pDC, from, to, colour); }
