/*
 * Places, draws and measures one rest, with its dot and its triplet number. The length picks a row
 * of the note-value table, and that row decides the glyph, the ink and whether a dot is drawn.
 * Layout stores the glyph, its size and both positions relative to the row; Draw, GetBounds and
 * GetTupletNumberRect add the row origin to them. GetInkUnits and GetInkPieces use none of these
 * stored values, so they can answer before Layout has run.
 */
#include "CRestItem.h"

#include <algorithm>

#include "CScoreCanvas.h"
#include "CScoreRowLayout.h"
#include "NotationGlyphs.h"
#include "NoteValueTable.h"
#include "ScoreRect.h"
#include "TripletGrid.h"

using namespace kiv::score;

namespace {

// The ink that a rest of the note-value row measures by: its glyph's, and for a triplet row that
// of the next shorter value's rest (the row draws its plain value's rest but has always been
// measured so).
SGlyphInk RestInkOfRow(int row)
{
    if (row < 0 || row >= NoteValueTable::kRowCount)
        return SGlyphInk{};
    // A triplet row reads the row after it, so the table must not end with one. The glyph then
    // serves as an index without a further test, so each row's nominal has to map to a rest glyph.
    const int glyph = CRestItem::GetRestGlyph(NoteValueTable::kRows[NoteValueTable::IsTripletRow(row) ? row + 1 : row].nominal);
    return NotationGlyphs().rests[glyph - kFirstRestGlyph];
}

// Pixels of an ink's edge across a glyph of the advance given: as the note glyph's advance
// holds its units.
int AcrossPixels(double units, int advance) { return int(units * advance / NotationGlyphs().noteAdvance); }

}  // namespace

// A null event keeps the event already bound, but the rest is marked as a collision either way,
// which Describe then reports in place of "Gray".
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

// A triplet length takes the glyph of its plain value, as Draw adds the "3" separately; the dot is
// separate too. A length that fits no row gives 0.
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

// Treats the position on entry as an offset and overwrites it, so m_dotPosition has to take its
// copy before SetPosition runs. The glyph's baseline lands on the staff's bottom line, and the
// placement shift moves rest and dot together. A length of 0 or less, or no row, leaves the
// earlier layout values as they were.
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
    // The glyph starts a little before its tick: at a width of 24 the shift is 24 * 15 / 72 = 5
    // pixels.
    const int x = GetX() + row->TickToX(GetTick()) - m_glyphSize.cx * 15 / 72;
    const int y = GetY() + row->GetFirstStaffHeight() - m_nGlyphAscent + PlacementShift(*row);
    const int dotY = m_dotPosition.y + PlacementShift(*row);
    SetPosition(x, y);
    // The dot glyph's cell four line spacings above the staff puts its ink in the staff's third
    // space, right of the rest (the glyph's own advance sets it off).
    m_dotPosition = POINT{x, dotY - 8 * row->GetStepHeight()};
}

std::pair<double, double> CRestItem::GetInkUnits() const
{
    const int valueRow = NoteValueTable::FindRow(GetLength());
    if (valueRow < 0)
        return {0, 0};
    const SGlyphInk ink = RestInkOfRow(valueRow);
    if (!NoteValueTable::IsDottedRow(valueRow))
        return {ink.bottom, ink.top};
    // The dot stands in the staff's third space (Layout).
    const double space = NotationGlyphs().staffHeight / 4;
    // The range only ever widens: with a staff height of 72 a space is 18, so ink from 20 to 50
    // becomes 20 to 54.
    return {std::min(ink.bottom, 2 * space), std::max(ink.top, 3 * space)};
}

int CRestItem::PlacementLines(int placement, int clearance)
{
    if (placement == kPlacementHigher)
        return 1 + clearance;
    if (placement == kPlacementLower)
        return -(2 + clearance);
    return 0;
}

int CRestItem::PlacementShift(const CScoreRowLayout& row) const
{
    // Lines count upward while y grows downward, hence the minus sign: placed higher with a
    // clearance of 1 and a line spacing of 8, the shift is -16.
    return -PlacementLines(m_nPlacement, m_nClearance) * row.GetLineSpacing();
}

// Gives x relative to the rest's tick and y relative to the row origin, so the caller adds the
// tick's x. The sizes come from the font dc holds, which must be the notation font. The flag in
// each piece is true for the dot.
void CRestItem::GetInkPieces(CScoreCanvas& dc, std::vector<SInkPiece>& out) const
{
    const CScoreRowLayout* row = GetRow();
    const int valueRow = NoteValueTable::FindRow(GetLength());
    if (GetLength() <= 0 || !row || valueRow < 0)
        return;
    const int width = dc.GetCharWidth(GetRestGlyph(GetLength()));
    const int cell = dc.GetFontHeight();
    const SGlyphInk ink = RestInkOfRow(valueRow);
    const int staffTop = row->GetStaffTopLeft(0).y - row->GetRowOrigin().y + PlacementShift(*row);
    // As Layout and GetBounds place the glyph: its baseline on the staff's bottom line.
    const int x = -width * 15 / 72 + AcrossPixels(ink.left, width);
    const int top = staffTop + row->GetFirstStaffHeight() - UnitsToPixels(ink.top, cell);
    out.push_back({MakeRect(x, top, x + AcrossPixels(ink.right - ink.left, width), top + UnitsToPixels(ink.top - ink.bottom, cell)), false});
    if (NoteValueTable::IsDottedRow(valueRow)) {
        // Layout puts the dot glyph's cell four line spacings above the staff's top.
        const SGlyphInk& dot = NotationGlyphs().dot;
        const int dotX = -width * 15 / 72;
        const int line = staffTop - 8 * row->GetStepHeight() + dc.GetFontAscent();
        out.push_back({MakeRect(dotX + UnitsToPixels(dot.left, cell), line - UnitsToPixelsUp(dot.top, cell), dotX + UnitsToPixelsUp(dot.right, cell),
                                line - UnitsToPixels(dot.bottom, cell)),
                       true});
    }
}

RECT CRestItem::GetTupletNumberRect(CScoreCanvas& dc) const
{
    const CScoreRowLayout* row = GetRow();
    const int valueRow = NoteValueTable::FindRow(GetLength());
    if (!row || valueRow < 0)
        return RECT{};
    const SGlyphInk ink = RestInkOfRow(valueRow);
    CScoreFontScope font(dc, CScoreCanvas::EFont::Text);
    const SIZE text = dc.GetTextExtent("3");
    const POINT origin = row->GetRowOrigin();
    // The number stands a rest's height above the rest.
    const int left = origin.x + GetX() + AcrossPixels(ink.left, m_glyphSize.cx) + text.cx / 2;
    // For ink from 20 to 50 units the number's bottom lies 2 * 50 - 20 = 80 units above the
    // baseline, which is 30, the rest's own height, above its top.
    const int top = origin.y + GetY() + m_nGlyphAscent - text.cy - UnitsToPixels(2 * ink.top - ink.bottom, m_glyphSize.cy);
    return MakeRect(left, top, left + text.cx, top + text.cy);
}

void CRestItem::Draw(CScoreCanvas& dc)
{
    const CScoreRowLayout* row = GetRow();
    // Position, ascent and size all at zero mean that no Layout has filled them in yet.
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
    const SGlyphInk ink = RestInkOfRow(valueRow);
    const POINT origin = row->GetRowOrigin();
    const int left = origin.x + GetX() + AcrossPixels(ink.left, m_glyphSize.cx);
    const int top = origin.y + GetY() + m_nGlyphAscent - UnitsToPixels(ink.top, m_glyphSize.cy);
    RECT box = MakeRect(left, top, left + AcrossPixels(ink.right - ink.left, m_glyphSize.cx), top + UnitsToPixels(ink.top - ink.bottom, m_glyphSize.cy));
    if (NoteValueTable::IsDottedRow(valueRow)) {
        CScoreFontScope font(dc, CScoreCanvas::EFont::Score);
        // Makes room for the dot, measured from the ink's left edge: an advance of 72 reaches 45
        // pixels. The maximum keeps a wider rest from being cut.
        box.right = std::max<int>(box.right, box.left + dc.GetCharWidth(0xA2) * 45 / 72);
    }
    if (IsTripletRest())
        box = Union(box, GetTupletNumberRect(dc));
    return Inflate(Normalized(box), 1, 1);
}
