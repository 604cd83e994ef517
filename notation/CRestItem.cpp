#include "CRestItem.h"

#include <algorithm>

#include "CScoreCanvas.h"
#include "CScoreRowLayout.h"
#include "NoteValueTable.h"
#include "ScoreRect.h"
#include "TripletGrid.h"

using namespace kiv::score;

void CRestItem::SetEvent(CMidiEvent* event)
{
    if (event)
        CAbstractScoreItem::SetEvent(event);
    m_bCollision = true;
}

bool CRestItem::IsTripletRest() const
{
    return TripletGrid::IsOnTripletGrid(GetTick(), GetLength())
        && NoteValueTable::IsTripletRow(NoteValueTable::FindRow(GetLength()));
}

CString CRestItem::Describe() const
{
    return FormatString("%s\r\n[%s] %s", CAbstractScoreItem::Describe().c_str(),
                        NoteValueTable::GetRestName(GetLength()).c_str(), m_bCollision ? "Collision" : "Gray");
}

int CRestItem::GetRestGlyph(int length)
{
    int row = NoteValueTable::FindRow(length);
    if (row < 0)
        return 0;
    if (NoteValueTable::IsTripletRow(row))
        row = NoteValueTable::FindRow(NoteValueTable::GetPlainUnit(row));
    static constexpr int kCodes[NoteValueTable::kRowCount] = {'I', 'J', 'J', 'K', 'K', 'L', 'K', 'L',
                                                             'M', 'L', 'M', 'N', 'M', 'N', 'O'};
    return kCodes[row];
}

void CRestItem::Layout(CScoreCanvas& dc, int)
{
    const CScoreRowLayout* row = GetRow();
    if (GetLength() <= 0 || !row)
        return;
    m_dotPosition = POINT{GetX(), GetY()};
    SetStem(0);
    m_nGlyph = GetRestGlyph(GetLength());
    m_glyphSize = SIZE{dc.GetCharWidth(m_nGlyph), dc.GetFontHeight()};
    m_nGlyphAscent = dc.GetFontAscent();
    const int x = GetX() + row->TickToX(GetTick()) - m_glyphSize.cx * 15 / 72;
    const int y = GetY() + row->GetFirstStaffHeight() - m_nGlyphAscent + PlacementShift(*row);
    const int dotY = m_dotPosition.y + PlacementShift(*row);
    SetPosition(x, y);
    // The dot glyph's cell four line spacings above the staff puts its ink in the staff's third
    // space, right of the rest (the glyph's own advance sets it off).
    m_dotPosition = POINT{x, dotY - 8 * row->GetStepHeight()};
}

int CRestItem::PlacementShift(const CScoreRowLayout& row) const
{
    if (m_nPlacement == kPlacementHigher)
        return -row.GetLineSpacing();
    if (m_nPlacement == kPlacementLower)
        return 2 * row.GetLineSpacing();
    return 0;
}

void CRestItem::GetInkPieces(CScoreCanvas& dc, std::vector<SInkPiece>& out) const
{
    const CScoreRowLayout* row = GetRow();
    const int valueRow = NoteValueTable::FindRow(GetLength());
    if (GetLength() <= 0 || !row || valueRow < 0)
        return;
    const int width = dc.GetCharWidth(GetRestGlyph(GetLength()));
    const int cell = dc.GetFontHeight();
    const CScoreRowLayout::SRestMetrics m = row->GetRestMetrics(valueRow);
    const int staffTop = row->GetStaffTopLeft(0).y - row->GetRowOrigin().y + PlacementShift(*row);
    // As Layout and GetBounds place the glyph: its baseline on the staff's bottom line.
    const int x = -width * 15 / 72 + m.left * width / 72;
    const int top = staffTop + row->GetFirstStaffHeight() - m.top * cell / 244;
    out.push_back({MakeRect(x, top, x + m.width * width / 72, top + m.height * cell / 244), false});
    if (NoteValueTable::IsDottedRow(valueRow)) {
        // The dot glyph's ink lies 38 to 47 of 244ths right of its start and up to 12 above its
        // baseline; Layout puts the glyph's cell four line spacings above the staff's top.
        const int dotX = -width * 15 / 72;
        const int line = staffTop - 8 * row->GetStepHeight() + dc.GetFontAscent();
        out.push_back({MakeRect(dotX + 38 * cell / 244, line - 12 * cell / 244, dotX + (47 * cell + 243) / 244, line), true});
    }
}

RECT CRestItem::GetTupletNumberRect(CScoreCanvas& dc) const
{
    const CScoreRowLayout* row = GetRow();
    const int valueRow = NoteValueTable::FindRow(GetLength());
    if (!row || valueRow < 0)
        return RECT{};
    const CScoreRowLayout::SRestMetrics m = row->GetRestMetrics(valueRow);
    CScoreFontScope font(dc, CScoreCanvas::EFont::Text);
    const SIZE text = dc.GetTextExtent("3");
    const POINT origin = row->GetRowOrigin();
    const int left = origin.x + GetX() + m.left * m_glyphSize.cx / 72 + text.cx / 2;
    const int top = origin.y + GetY() + m_nGlyphAscent - text.cy - (m.top + m.height) * m_glyphSize.cy / 244;
    return MakeRect(left, top, left + text.cx, top + text.cy);
}

void CRestItem::Draw(CScoreCanvas& dc)
{
    const CScoreRowLayout* row = GetRow();
    if (!row || (GetX() == 0 && GetY() == 0 && m_nGlyphAscent == 0 && m_glyphSize.cx == 0 && m_glyphSize.cy == 0))
        return;
    if (m_glyphSize.cy == 0)
        return;
    const POINT origin = row->GetRowOrigin();
    const COLORREF colour = GetDrawColor(dc);
    {
        CScoreFontScope font(dc, CScoreCanvas::EFont::Score);
        CScoreGlyphColourScope glyphs(dc, colour);
        dc.DrawNoteGlyph(origin.x + GetX(), origin.y + GetY(), m_nGlyph);
        if (NoteValueTable::IsDottedRow(NoteValueTable::FindRow(GetLength())))
            dc.DrawNoteGlyph(origin.x + m_dotPosition.x, origin.y + m_dotPosition.y, 0xA2);
    }
    if (IsTripletRest()) {
        const RECT rect = GetTupletNumberRect(dc);
        CScoreFontScope font(dc, CScoreCanvas::EFont::Text);
        dc.DrawText(rect.left, rect.top, "3", colour);
    }
}

RECT CRestItem::GetBounds(CScoreCanvas& dc)
{
    const CScoreRowLayout* row = GetRow();
    const int valueRow = NoteValueTable::FindRow(GetLength());
    if (!row || valueRow < 0)
        return RECT{};
    const CScoreRowLayout::SRestMetrics m = row->GetRestMetrics(valueRow);
    const POINT origin = row->GetRowOrigin();
    const int left = origin.x + GetX() + m.left * m_glyphSize.cx / 72;
    const int top = origin.y + GetY() + m_nGlyphAscent - m.top * m_glyphSize.cy / 244;
    RECT box = MakeRect(left, top, left + m.width * m_glyphSize.cx / 72, top + m.height * m_glyphSize.cy / 244);
    if (NoteValueTable::IsDottedRow(valueRow)) {
        CScoreFontScope font(dc, CScoreCanvas::EFont::Score);
        box.right = std::max<int>(box.right, box.left + dc.GetCharWidth(0xA2) * 45 / 72);
    }
    if (IsTripletRest())
        box = Union(box, GetTupletNumberRect(dc));
    return Inflate(Normalized(box), 1, 1);
}
