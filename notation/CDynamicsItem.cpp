/*
 * Turns the value of an expression event into a dynamics glyph and places it on a score row.
 * Layout must run first: it stores the glyph, its metrics and its position, which Draw and
 * GetBounds then read without measuring again. A symbol without a row is neither laid out nor
 * drawn, and does not count as inside.
 */
#include "CDynamicsItem.h"

#include "CMidiEvent.h"
#include "CScoreCanvas.h"
#include "CScoreRowLayout.h"
#include "DynamicsTable.h"
#include "NotationGlyphs.h"
#include "ScoreRect.h"

CString CDynamicsItem::Describe() const
{
    CString text = CAbstractScoreItem::Describe();
    if (const CMidiEvent* event = GetEvent())
        text.AppendFormat("Dynamics - [%s] ", DynamicsTable::GetName(DynamicsTable::FindByValue(event->GetB())).c_str());
    return text;
}

int CDynamicsItem::GetGlyph(int value)
{
    const int index = DynamicsTable::FindByValue(value);
    // With the first glyph at 89, index 3 gives 92.
    return index < 0 ? 0 : kFirstDynamicsGlyph + index;
}

void CDynamicsItem::Layout(CScoreCanvas& dc, int)
{
    const CScoreRowLayout* row = GetRow();
    if (!row)
        return;
    const int value = GetEvent() ? GetEvent()->GetB() : -1;
    m_nGlyph = GetGlyph(value);
    m_glyphSize = SIZE{dc.GetCharWidth(m_nGlyph), dc.GetFontHeight()};
    m_nGlyphAscent = dc.GetFontAscent();
    // The box stands on the baseline and reaches the top of the mark's ink.
    const int index = DynamicsTable::FindByValue(value);
    m_nMarkHeight = index < 0 ? 0 : UnitsToPixelsUp(NotationGlyphs().dynamics[index].top, m_glyphSize.cy);
    // Y moves from the baseline up by the font's ascent, and GetBounds adds the ascent back: a
    // baseline of 40 with an ascent of 30 gives a Y of 10 and a box bottom of 40 again.
    SetPosition(GetX() + row->TickToX(GetTick()), GetY() - m_nGlyphAscent);
}

void CDynamicsItem::Draw(CScoreCanvas& dc)
{
    const CScoreRowLayout* row = GetRow();
    // A height of zero is the state before the first Layout, when no glyph has been chosen.
    if (!row || m_glyphSize.cy == 0)
        return;
    const POINT origin = row->GetRowOrigin();
    CScoreFontScope font(dc, CScoreCanvas::EFont::Score);
    CScoreGlyphColourScope colour(dc, GetDrawColor(dc));
    dc.DrawNoteGlyph(origin.x + GetX(), origin.y + GetY(), m_nGlyph);
}

RECT CDynamicsItem::GetBounds(CScoreCanvas&)
{
    const CScoreRowLayout* row = GetRow();
    if (!row)
        return RECT{};
    const POINT origin = row->GetRowOrigin();
    const int left = origin.x + GetX();
    const int bottom = origin.y + GetY() + m_nGlyphAscent;
    return kiv::score::MakeRect(left, bottom - m_nMarkHeight, left + m_glyphSize.cx, bottom);
}

bool CDynamicsItem::IsInside(CScoreCanvas&)
{
    const CScoreRowLayout* row = GetRow();
    return row && GetTick() >= 0 && GetTick() < row->GetSongEndTick();
}
