/*
 * Draws score symbols, text and shapes on a device context and answers questions about the size of
 * its two fonts. PushFont and PushClip keep stacks that PopFont, PopClip and finally the
 * destructor unwind, so the context gets back its font, clip and text colour. Measures are looked
 * up by the font pushed last; they come from a table made beforehand by MeasureFonts or are filled
 * in when first asked for. Shapes are moved by the context's drawing offset before they reach it.
 */
#include "CDCScoreCanvas.h"

#include "CDC.h"
#include "CFont.h"
#include "DrawHelpers.h"

#include <string>

#include <algorithm>

// The given measures are copied, so the caller's table need not outlive the canvas and is not
// changed by it.
CDCScoreCanvas::CDCScoreCanvas(CDC* dc, CFont* scoreFont, CFont* textFont, const SScoreFontMeasures* measures)
    : m_pDC(dc), m_pScoreFont(scoreFont), m_pTextFont(textFont),
      m_metrics(measures ? measures->fonts : std::array<SScoreFontMeasures::SFont, 2>{Unmeasured(), Unmeasured()}),
      m_initialTextColour(dc->GetTextColor())
{
}

SScoreFontMeasures::SFont CDCScoreCanvas::Unmeasured()
{
    SScoreFontMeasures::SFont font;
    // The mark is -1 and not 0, because a failed measurement is stored as 0 and is then not tried
    // again.
    font.height = -1;
    font.ascent = -1;
    font.widths.fill(-1);
    font.extents.fill(SIZE{-1, -1});
    return font;
}

CDCScoreCanvas::~CDCScoreCanvas()
{
    // Clips go first: restoring a saved state also brings back the font and text colour of the
    // moment it was saved. Popping the fonts or setting the colour before that would let an older
    // selection return and stay on the context.
    while (!m_savedStates.empty())
        PopClip();
    while (!m_displacedFonts.empty())
        PopFont();
    m_pDC->SetTextColor(m_initialTextColour);
}

std::vector<int> CDCScoreCanvas::FontBasis(CDC* dc, CFont* scoreFont, CFont* textFont)
{
    std::vector<int> basis;
    for (CFont* font : {scoreFont, textFont}) {
        LOGFONT lf{};
        if (!font || !font->GetLogFont(&lf)) {
            // A missing font leaves a single -1, so two null fonts and a null context give -1, -1,
            // 0.
            basis.push_back(-1);
            continue;
        }
        basis.insert(basis.end(), {int(lf.lfHeight), int(lf.lfWidth), int(lf.lfWeight), int(lf.lfItalic), int(lf.lfCharSet)});
        for (size_t i = 0; i < sizeof lf.lfFaceName && lf.lfFaceName[i]; ++i)
            basis.push_back(static_cast<unsigned char>(lf.lfFaceName[i]));
        // The zero ends the face name, so that its last bytes cannot be confused with the numbers
        // of the next font.
        basis.push_back(0);
    }
    // The same font measures otherwise on another device (a printer's resolution).
    basis.push_back(dc ? dc->GetDeviceCaps(LOGPIXELSY) : 0);
    return basis;
}

SScoreFontMeasures CDCScoreCanvas::MeasureFonts(CDC* dc, CFont* scoreFont, CFont* textFont)
{
    SScoreFontMeasures measures;
    measures.basis = FontBasis(dc, scoreFont, textFont);
    CFont* fonts[2] = {scoreFont, textFont};
    for (size_t i = 0; i < 2; ++i) {
        SScoreFontMeasures::SFont& measured = measures.fonts[i];
        // A null font selects nothing, and its entry then holds the measures of whatever font the
        // context has.
        CFont* old = fonts[i] ? dc->SelectObject(fonts[i]) : nullptr;
        TEXTMETRIC tm;
        if (dc->GetTextMetrics(&tm)) {
            measured.height = int(tm.tmAscent + tm.tmDescent);
            measured.ascent = int(tm.tmAscent);
        }
        dc->GetCharWidth(0, 255, measured.widths.data());
        for (size_t code = 0; code < measured.extents.size(); ++code)
            measured.extents[code] = dc->GetTextExtent(CString(std::string(1, char(code))));
        if (fonts[i])
            dc->SelectObject(old);
    }
    return measures;
}

SScoreFontMeasures::SFont* CDCScoreCanvas::CurrentMetrics() const
{
    if (m_selected.empty())
        return nullptr;
    // The index follows the order in which MeasureFonts fills the table: score 0, text 1.
    return &m_metrics[m_selected.back() == EFont::Score ? 0 : 1];
}

int CDCScoreCanvas::GetFontHeight() const
{
    SScoreFontMeasures::SFont* metrics = CurrentMetrics();
    if (metrics && metrics->height >= 0)
        return metrics->height;
    TEXTMETRIC tm;
    const int height = m_pDC->GetTextMetrics(&tm) ? int(tm.tmAscent + tm.tmDescent) : 0;
    // Without a pushed font there is no entry to fill, so the context is asked on each call.
    if (metrics)
        metrics->height = height;
    return height;
}

int CDCScoreCanvas::GetFontAscent() const
{
    SScoreFontMeasures::SFont* metrics = CurrentMetrics();
    if (metrics && metrics->ascent >= 0)
        return metrics->ascent;
    TEXTMETRIC tm;
    const int ascent = m_pDC->GetTextMetrics(&tm) ? int(tm.tmAscent) : 0;
    if (metrics)
        metrics->ascent = ascent;
    return ascent;
}

int CDCScoreCanvas::GetCharWidth(int code) const
{
    SScoreFontMeasures::SFont* metrics = CurrentMetrics();
    if (!metrics || code < 0 || code > 255)
        return GetCharExtent(m_pDC, UINT(code), nullptr, nullptr).cx;
    // A reference into the table, so the width measured below is kept for the next call with this
    // code.
    int& width = metrics->widths[size_t(code)];
    if (width < 0)
        width = GetCharExtent(m_pDC, UINT(code), nullptr, nullptr).cx;
    return width;
}

bool CDCScoreCanvas::IsPrinting() const { return m_pDC->IsPrinting(); }

// The :: picks the free helper; without it the member of the same name would hide it.
void CDCScoreCanvas::DrawNoteGlyph(int x, int y, int code) { ::DrawNoteGlyph(m_pDC, x, y, UINT(code), TRANSPARENT); }

void CDCScoreCanvas::DrawCharAt(int x, int y, int code) { ::DrawCharAt(m_pDC, x, y, UINT(code), TRANSPARENT); }

// A null in the displaced list means the push changed nothing. Pushing Score, Score, Text stores
// the context's font, null and the score font; the pops then select the score font, nothing, and
// the context's font.
void CDCScoreCanvas::PushFont(EFont font)
{
    // The font selected already stays: symbols push theirs one by one, by the thousand a paint.
    if (!m_selected.empty() && m_selected.back() == font)
        m_displacedFonts.push_back(nullptr);
    else
        m_displacedFonts.push_back(m_pDC->SelectObject(font == EFont::Score ? m_pScoreFont : m_pTextFont));
    m_selected.push_back(font);
}

void CDCScoreCanvas::PopFont()
{
    if (m_displacedFonts.empty())
        return;
    if (m_displacedFonts.back())
        m_pDC->SelectObject(m_displacedFonts.back());
    m_displacedFonts.pop_back();
    m_selected.pop_back();
}

SIZE CDCScoreCanvas::GetTextExtent(const CString& text) const
{
    // The cast keeps codes above 127 positive: byte 0xE9 becomes 233, not -23. That is past the
    // 128 extents, so the context measures it, while "3" is read from entry 51.
    const int code = text.GetLength() == 1 ? static_cast<unsigned char>(text[0]) : -1;
    // A longer text is the layout's to measure: a paint that asks measures it here.
    SScoreFontMeasures::SFont* metrics = CurrentMetrics();
    if (!metrics || code < 0 || code >= int(metrics->extents.size()))
        return m_pDC->GetTextExtent(text);
    SIZE& extent = metrics->extents[size_t(code)];
    if (extent.cx < 0)
        extent = m_pDC->GetTextExtent(text);
    return extent;
}

void CDCScoreCanvas::DrawLine(POINT from, POINT to, COLORREF colour) { DrawLineColor(m_pDC, from, to, colour); }

COLORREF CDCScoreCanvas::SetGlyphColour(COLORREF colour) { return m_pDC->SetTextColor(colour); }

namespace {

// The points moved by the context's drawing offset.
std::vector<POINT> Shifted(CDC* dc, const POINT* points, int count)
{
    const CPoint offset = dc->GetDrawOffset();
    // A negative count gives an empty list instead of an invalid range.
    std::vector<POINT> shifted(points, points + std::max(count, 0));
    for (POINT& p : shifted) {
        p.x += offset.x;
        p.y += offset.y;
    }
    return shifted;
}

}  // namespace

void CDCScoreCanvas::DrawPolyline(const POINT* points, int count, COLORREF colour)
{
    if (count < 2)
        return;
    const std::vector<POINT> at = Shifted(m_pDC, points, count);
    CPen pen(PS_SOLID, 0, colour);
    CPen* old = m_pDC->SelectObject(&pen);
    m_pDC->Polyline(at.data(), count);
    // The old pen must be back before the local one goes out of scope, since GDI does not delete a
    // pen that is still selected.
    m_pDC->SelectObject(old);
}

void CDCScoreCanvas::FillPolygon(const POINT* points, int count, COLORREF colour)
{
    if (count < 3)
        return;
    const std::vector<POINT> at = Shifted(m_pDC, points, count);
    // Polygon outlines with the pen as well as filling with the brush, so both take the same
    // colour.
    CPen pen(PS_SOLID, 0, colour);
    CBrush brush(colour);
    CPen* oldPen = m_pDC->SelectObject(&pen);
    CBrush* oldBrush = m_pDC->SelectObject(&brush);
    m_pDC->Polygon(at.data(), count);
    m_pDC->SelectObject(oldBrush);
    m_pDC->SelectObject(oldPen);
}

void CDCScoreCanvas::DrawBezier(const POINT (&points)[4], COLORREF colour)
{
    const std::vector<POINT> at = Shifted(m_pDC, points, 4);
    CPen pen(PS_SOLID, 0, colour);
    CPen* old = m_pDC->SelectObject(&pen);
    m_pDC->PolyBezier(at.data(), 4);
    m_pDC->SelectObject(old);
}

void CDCScoreCanvas::FillRect(const RECT& r, COLORREF colour)
{
    CRect at(r);
    at.OffsetRect(m_pDC->GetDrawOffset());
    // FillSolidRect leaves its colour behind as the background colour, so the earlier one is kept
    // and put back.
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
    // The state is saved before the clip is narrowed, so that PopClip can undo it. Clips nest by
    // intersection: 0 to 100 and then 50 to 200 leaves 50 to 100. A font pushed after this must be
    // popped before PopClip, which restores the context's font but not the canvas's own font
    // lists.
    m_savedStates.push_back(m_pDC->SaveDC());
    CRect at(r);
    at.OffsetRect(m_pDC->GetDrawOffset());
    m_pDC->IntersectClipRect(&at);
}

void CDCScoreCanvas::PopClip()
{
    if (m_savedStates.empty())
        return;
    // This also undoes a SetGlyphColour made since the matching PushClip.
    m_pDC->RestoreDC(m_savedStates.back());
    m_savedStates.pop_back();
}

bool CDCScoreCanvas::IsVisible(const RECT& r) const
{
    CRect at(r);
    // Shifted as in PushClip, so the rectangle is tested in the same coordinates as the clip.
    at.OffsetRect(m_pDC->GetDrawOffset());
    return m_pDC->RectVisible(&at);
}

POINT CDCScoreCanvas::GetDrawOffset() const { return m_pDC->GetDrawOffset(); }

POINT CDCScoreCanvas::SetDrawOffset(POINT offset) { return m_pDC->SetDrawOffset(offset); }
