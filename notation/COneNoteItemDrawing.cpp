// The layout and drawing of a note head with what hangs on it. The glyphs' geometry is the
// notation font's (NotationGlyphs), in its units: 244 to the cell, a note glyph advancing 72; the
// font's baseline is the note's line, so a head's glyph stands with its baseline on the step it
// shows.
#include "COneNoteItem.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "CMidiEvent.h"
#include "CScoreCanvas.h"
#include "CScoreRowLayout.h"
#include "CStaffPitchMap.h"
#include "NotationGlyphs.h"
#include "NoteValueTable.h"
#include "ScoreRect.h"
#include "ScoreTime.h"

using namespace kiv::score;

namespace {

// Flags keep this clear of their note's line: the part of the stem next to the head carries none.
constexpr int kFlagClear = 16;

// The first unit of a head: by the stem's direction and the head's side of it (the stem stands at
// the head's edge, 29 to 30 from a note glyph's start).
int HeadStartUnits(int stem, bool otherSide)
{
    // The other side mirrors the head across the stem: 0 becomes 30 with the stem up, 29 becomes
    // -1 with it down.
    if (otherSide)
        return stem ? -1 : 30;
    return stem ? 29 : 0;
}

// The glyph family letter of a note-value row: "A" whole, "B" half, "C" quarter, "D" eighth,
// "E" 16th, "F" 32nd, "G" 64th; 0 outside the table.
int FamilyGlyph(int row)
{
    // Indexed by the rows of NoteValueTable, which mix plain, dotted and triplet values; that is
    // why the letters do not simply ascend. A change to the row order there has to be repeated
    // here and in the row numbers tested below.
    static constexpr int kCodes[NoteValueTable::kRowCount] = {'A', 'B', 'B', 'C', 'C', 'D', 'C', 'D',
                                                             'E', 'D', 'E', 'F', 'E', 'F', 'G'};
    return row >= 0 && row < NoteValueTable::kRowCount ? kCodes[row] : 0;
}

// The length a triplet row's symbol is drawn as; the length itself elsewhere.
int PlainLength(int length)
{
    const int row = NoteValueTable::FindRow(length);
    // A triplet eighth thus takes the glyph of a plain eighth. A dotted length stays as it is,
    // since its row already maps to the plain family letter.
    return NoteValueTable::IsTripletRow(row) ? NoteValueTable::GetPlainUnit(row) : length;
}

}  // namespace

int COneNoteItem::GetNoteGlyph(int length, int stem, bool headSide)
{
    // A quarter with its stem down and its head on the other side is 67 + 16 + 32 = 115.
    return FamilyGlyph(NoteValueTable::FindRow(length)) + (stem ? 16 : 0) + (headSide ? 32 : 0);
}

int COneNoteItem::GetBeamedHeadGlyph(int length, int stem, bool headSide)
{
    const int row = NoteValueTable::FindRow(length);
    if (row == NoteValueTable::kWholeRow)
        return 'A';
    // Rows 1 and 2 are the two half-note rows, hence hollow; from row 3 on heads are filled. A
    // beamed eighth with its stem down gives 170 + 16 = 186.
    const int head = row >= 3 ? 170 : 169;
    return head + (stem ? 16 : 0) + (headSide ? 32 : 0);
}

int COneNoteItem::GetStemGlyph(int length, int stem, bool headSide)
{
    // The stems stand beside the note families "B" to "G": half and quarter share one.
    const int family = FamilyGlyph(NoteValueTable::FindRow(length));
    // One test covers both the whole note and the 0 of a length outside the table.
    if (family <= 'A')
        return 0;
    // A 16th, family "E", with its stem down gives 0xA4 + 1 + 16 = 0xB5.
    return (family <= 'C' ? 0xA3 : 0xA4 + family - 'D') + (stem ? 16 : 0) + (headSide ? 32 : 0);
}

int COneNoteItem::ChooseGlyph(int length, int stem, bool headSide, bool beamedHead) const
{
    return beamedHead ? GetBeamedHeadGlyph(length, stem, headSide) : GetNoteGlyph(length, stem, headSide);
}

int COneNoteItem::GetAccidentalGlyph() const
{
    int accidental = m_nAccidental;
    if (GetFlag39()) {
        // A note being entered shows the sign chosen for it; none chosen is a natural.
        const int choice = GetEvent() ? static_cast<signed char>(GetEvent()->GetEnh()) : 0;
        accidental = choice == 0 ? kNatural : choice;
    }
    switch (accidental) {
    case kSharp: return kSharpGlyph;
    case kFlat: return kFlatGlyph;
    case kNatural: return kNaturalGlyph;
    default: return 0;
    }
}

bool COneNoteItem::HasLedgerLines() const { return GetStaff() && GetStaff()->NeedsLedgerLines(m_nDisplayNote); }

POINT COneNoteItem::GetDrawPoint() const
{
    // Item positions are held relative to the row, so the row's origin is added at each use.
    // Without a row the bare position comes back.
    const CScoreRowLayout* row = GetRow();
    const POINT origin = row ? row->GetRowOrigin() : POINT{0, 0};
    return POINT{origin.x + GetX(), origin.y + GetY()};
}

// Stores nothing, so GetInkPieces can measure a note that has not been laid out. Both callers
// check the staff first, because it is dereferenced here without a test.
COneNoteItem::SHeadLayout COneNoteItem::MeasureHead(CScoreCanvas& dc, const CScoreRowLayout& row) const
{
    SHeadLayout head;
    // With an anchor, the chord or group has already set the stem and the event's own direction
    // must not override it.
    head.stem = m_nStemAnchorNote == -1 ? GetEventStem() : GetStem();
    const int glyphLength = PlainLength(GetLength());
    const bool headSide = GetValue32() != 0;
    // Lengths without beams, such as quarters, keep the full glyph with its stem even in a beamed
    // chord.
    const bool bare = IsBeamed() && NoteValueTable::GetBeamCount(NoteValueTable::FindRow(GetLength())) > 0;
    head.glyph = ChooseGlyph(glyphLength, head.stem, headSide, bare);
    head.glyphSize = SIZE{dc.GetCharWidth(head.glyph), dc.GetFontHeight()};
    head.ascent = dc.GetFontAscent();
    // Across, a note glyph's parts take their share of its advance.
    const SNotationGlyphs& glyphs = NotationGlyphs();
    const double headUnits = glyphs.head.right - glyphs.head.left;
    // Both results are cut to whole pixels. If the head took 30 of 72 units, a glyph 36 pixels
    // wide would give a head of 15 and an offset of 7.
    head.headWidth = int(head.glyphSize.cx * headUnits / glyphs.noteAdvance);
    head.headOffset = int(head.glyphSize.cx * (headUnits / 2) / glyphs.noteAdvance);
    head.headHeight = UnitsToPixels(glyphs.head.top - glyphs.head.bottom, head.glyphSize.cy);
    head.stemLength = UnitsToPixels(glyphs.stemLength, head.glyphSize.cy);
    // Puts the head's left edge half a head before the tick for either stem. With width 15 and
    // offset 7 the glyph starts at -7 for stem up and at -22 for stem down, where the head begins
    // 15 further right.
    head.at.x = -(head.stem ? head.headWidth : 0) - head.headOffset;
    // NoteToY grows upwards, so it is taken from the staff height. Subtracting the ascent turns
    // the baseline position into the top of the glyph's cell, which is what drawing expects.
    head.at.y = row.GetFirstStaffHeight() - row.NoteToY(m_nDisplayNote)
        - row.GetLineSpacing() * CStaffPitchMap::ClefOffset(GetStaff()->GetFirstClef()) - head.ascent;
    return head;
}

void COneNoteItem::Layout(CScoreCanvas& dc, int)
{
    // Without a row or staff the metrics and position of the last layout remain.
    const CScoreRowLayout* row = GetRow();
    if (!row || !GetStaff())
        return;
    const SHeadLayout head = MeasureHead(dc, *row);
    // The chosen stem is stored because the boxes and drawing below read it back instead of asking
    // the event again.
    SetStem(head.stem);
    m_nGlyph = head.glyph;
    m_glyphSize = head.glyphSize;
    m_nGlyphAscent = head.ascent;
    m_nHeadWidth = head.headWidth;
    m_nHeadOffset = head.headOffset;
    m_nHeadHeight = head.headHeight;
    m_nStemLength = head.stemLength;
    // Adds to the position already held, so an offset set beforehand carries over. A second layout
    // needs the position reset first, or the tick's x is counted twice.
    SetPosition(GetX() + row->TickToX(GetTick()) + head.at.x, GetY() + head.at.y);
}

void COneNoteItem::GetInkPieces(CScoreCanvas& dc, std::vector<SInkPiece>& out) const
{
    const CScoreRowLayout* row = GetRow();
    if (!row || !GetStaff() || GetLength() <= 0)
        return;
    // Measured afresh instead of read from the members. The pieces are counted from the tick's x
    // across and from the row origin down.
    SHeadLayout head = MeasureHead(dc, *row);
    const int valueRow = NoteValueTable::FindRow(GetLength());
    const bool groupMember = GetKind() == SIK_BEAM_NOTE;
    if (groupMember)
        head.glyph = ChooseGlyph(PlainLength(GetLength()), head.stem, GetValue32() != 0, true);
    const int cell = head.glyphSize.cy;
    // Pixels of units from a point: the near edge rounded down, the far one up.
    auto units = [cell](double n) { return UnitsToPixels(n, cell); };
    // Edges are rounded outwards so that the box covers partly filled pixels. Font units grow
    // upwards and screen pixels downwards, hence the minus signs on the bottoms.
    auto unitsUp = [cell](double n) { return UnitsToPixelsUp(n, cell); };
    const SNotationGlyphs& glyphs = NotationGlyphs();
    const int x = head.at.x;
    const int line = row->GetStaffTopLeft(0).y - row->GetRowOrigin().y + head.at.y + head.ascent;
    const SGlyphInk& ink = valueRow == NoteValueTable::kWholeRow ? glyphs.wholeHead : glyphs.head;
    // Taking off the head's own left bearing lets the ink offsets added below start from the
    // head's edge.
    const double headStart = HeadStartUnits(head.stem, GetValue32() != 0) - glyphs.head.left;
    out.push_back(
        {MakeRect(x + units(headStart + ink.left), line - unitsUp(ink.top), x + unitsUp(headStart + ink.right), line + unitsUp(-ink.bottom)),
         true});
    if (const int glyph = ShowsAccidental() ? GetAccidentalGlyph() : 0) {
        // A natural takes the sharp's width, as in GetAccidentalRect and DrawAccidental; the three
        // must agree or the reserved space and the drawn sign drift apart.
        const int left = AccidentalX(dc.GetCharWidth(glyph == kNaturalGlyph ? kSharpGlyph : glyph), x, head.stem, head.headWidth,
                                     head.headOffset);
        const SGlyphInk sign = SignInk(glyph);
        const int baseline = line + SignBaselineDrop(glyph, cell);
        out.push_back({MakeRect(left + units(sign.left), baseline - unitsUp(sign.top), left + unitsUp(sign.right), baseline + unitsUp(-sign.bottom)),
                       true});
    }
    // The dot ignores the head's side, so a displaced head does not move it.
    const int dotStart = HeadStartUnits(head.stem, false);
    if (NoteValueTable::IsDottedRow(valueRow))
        out.push_back({MakeRect(x + units(dotStart + glyphs.dot.left), line - unitsUp(glyphs.dot.top), x + unitsUp(dotStart + glyphs.dot.right),
                                line - units(glyphs.dot.bottom)),
                       true});
    // Flags are counted on the plain length, so a triplet eighth gets those of an eighth.
    const int plainRow = NoteValueTable::FindRow(PlainLength(GetLength()));
    const int flagCount = NoteValueTable::GetBeamCount(plainRow);
    if (!groupMember && !IsBeamed() && flagCount > 0) {
        const int clear = units(kFlagClear);
        // Flag counts 1 to 4 map to entries 0 to 3; the cap keeps larger counts inside the arrays.
        const size_t which = size_t(std::min(flagCount, 4) - 1);
        const RECT flags = head.stem ? MakeRect(x + units(glyphs.flagsDown[which].left), line + clear, x + unitsUp(glyphs.flagsDown[which].right),
                                                line + unitsUp(-glyphs.flagsDown[which].bottom))
                                     : MakeRect(x + units(glyphs.flagsUp[which].left), line - unitsUp(glyphs.flagsUp[which].top),
                                                x + unitsUp(glyphs.flagsUp[which].right), line - clear);
        // False marks the flags as unguarded, unlike the head, sign and dot.
        out.push_back({flags, false});
    }
}

RECT COneNoteItem::GetHeadRect() const
{
    const POINT at = GetDrawPoint();
    // The pixel taken off lets head and stem share a column. With a head width of 15 the box
    // starts at 14 for stem down and 0 for stem up; on the other side these become -1 and 15,
    // matching HeadStartUnits.
    int x = at.x + (GetStem() ? m_nHeadWidth - 1 : 0);
    if (GetValue32())
        x += GetStem() ? -m_nHeadWidth : m_nHeadWidth;
    const int line = at.y + m_nGlyphAscent;
    const SGlyphInk& head = NotationGlyphs().head;
    // Within the ink: heads a third apart touch, never overlap.
    return MakeRect(x, line - UnitsToPixels(head.top, m_glyphSize.cy), x + m_nHeadWidth, line + UnitsToPixels(-head.bottom, m_glyphSize.cy));
}

int COneNoteItem::AccidentalX(int width) const
{
    return AccidentalX(width, GetDrawPoint().x, GetStem(), m_nHeadWidth, m_nHeadOffset);
}

int COneNoteItem::AccidentalX(int width, int glyphX, int stem, int headWidth, int headOffset)
{
    // The sign stands left of the head, whichever side of the stem the head is on: a head with
    // its stem down lies a head's width right of the glyph's start.
    const int headLeft = glyphX + (stem ? headWidth : 0);
    // Leaves half the head offset as a gap. A glyph at 100 with stem down, head width 15 and
    // offset 7 has its head at 115; a sign 10 wide then starts at 115 - 10 - 3 = 102.
    return headLeft - width - headOffset / 2;
}

RECT COneNoteItem::GetAccidentalRect(CScoreCanvas& dc) const
{
    if (!ShowsAccidental())
        return RECT{};
    const int glyph = GetAccidentalGlyph();
    if (!glyph)
        return RECT{};
    // Selects the score font itself, since callers such as GetBounds may have another one
    // selected.
    CScoreFontScope font(dc, CScoreCanvas::EFont::Score);
    const int width = dc.GetCharWidth(glyph == kNaturalGlyph ? kSharpGlyph : glyph);
    const POINT at = GetDrawPoint();
    const int x = AccidentalX(width);
    // Where the sign's ink lies: its glyph's baseline where DrawAccidental puts it.
    const int cell = m_glyphSize.cy;
    const int baseline = at.y + m_nGlyphAscent + SignBaselineDrop(glyph, cell);
    const SGlyphInk sign = SignInk(glyph);
    return MakeRect(x, baseline - UnitsToPixelsUp(sign.top, cell), x + width, baseline + UnitsToPixelsUp(-sign.bottom, cell));
}

void COneNoteItem::DrawAccidental(CScoreCanvas& dc)
{
    const int glyph = GetAccidentalGlyph();
    if (!glyph)
        return;
    // Measured with the font in force, so the caller has to have selected the score font, as Draw
    // does.
    const int width = dc.GetCharWidth(glyph == kNaturalGlyph ? kSharpGlyph : glyph);
    const POINT at = GetDrawPoint();
    const int x = AccidentalX(width);
    // The glyph's cell stands where the note's does, moved down so that the sign's middle sits on
    // the head's line.
    dc.DrawNoteGlyph(x, at.y + SignBaselineDrop(glyph, m_glyphSize.cy), glyph);
}

// Gives the y of the first and last ledger line and their count. With a count of 0 the other two
// can be out of order, so callers test the count first.
void COneNoteItem::LedgerExtent(int& top, int& bottom, int& count) const
{
    count = 0;
    top = bottom = 0;
    const CScoreRowLayout* row = GetRow();
    if (!row || row->GetLineSpacing() <= 0)
        return;
    const int spacing = row->GetLineSpacing();
    const int headY = GetDrawPoint().y + m_nGlyphAscent;
    const int staffTop = row->GetStaffTopLeft(0).y;
    if (headY < staffTop) {
        // The added pixel absorbs rounding. With the staff top at 100 and spacing 8, a head at 84
        // gives 17 / 8 = 2 lines, at 92 and 84; one at 96 gives 5 / 8 = 0.
        count = (staffTop - headY + 1) / spacing;
        bottom = staffTop - spacing;
        top = staffTop - count * spacing;
        return;
    }
    int reference = staffTop + row->GetFirstStaffHeight();
    // The head one spacing below the upper staff still falls through and gets its line. With the
    // bottom line at 132 and spacing 8, that is y 140; from 141 down to the second staff there are
    // none.
    if (row->HasSecondStaff() && headY > reference + spacing) {
        // Between the staves of a grand staff a head needs none; under the second staff its
        // lines count from that staff's bottom line.
        const int secondTop = row->GetStaffTopLeft(1).y;
        if (headY < secondTop)
            return;
        reference = secondTop + row->GetLowestStaffHeight();
    }
    // Heads within a staff end here.
    if (headY <= reference)
        return;
    count = (headY - reference + 1) / spacing;
    top = reference + spacing;
    bottom = reference + count * spacing;
}

void COneNoteItem::DrawLedgerLines(CScoreCanvas& dc)
{
    int top, bottom, count;
    LedgerExtent(top, bottom, count);
    const CScoreRowLayout* row = GetRow();
    if (count <= 0 || !row)
        return;
    // The lines stick out half a head on each side, or 2 pixels when the head is too narrow for a
    // half.
    const int half = m_nHeadWidth / 2 > 0 ? m_nHeadWidth / 2 : 2;
    const int headX = GetDrawPoint().x + (GetStem() ? m_nHeadWidth : 0);
    const COLORREF colour = GetDrawColor(dc);
    // The loop ends because a positive count implies a positive spacing: LedgerExtent reports 0
    // lines otherwise.
    for (int y = top; y <= bottom; y += row->GetLineSpacing())
        dc.DrawLine(POINT{headX - half, y}, POINT{headX + m_nHeadWidth + half, y}, colour);
}

RECT COneNoteItem::GetTupletNumberRect(CScoreCanvas& dc)
{
    CScoreFontScope font(dc, CScoreCanvas::EFont::Text);
    const SIZE text = dc.GetTextExtent("3");
    const POINT at = GetDrawPoint();
    const int x0 = at.x + m_nHeadWidth;
    const int y0 = at.y + m_nGlyphAscent;
    // The stem's x is one head width from the glyph's start. With stem up the digit is centred on
    // it; with stem down it moves right, over the head.
    const int left = GetStem() ? x0 + text.cx / 2 : x0 - text.cx / 2;
    // The number stands above the note in both cases: over the head for stem down, over the stem's
    // tip for stem up.
    const int top = GetStem() ? y0 - m_nHeadHeight - text.cy : y0 - text.cx / 2 - m_nStemLength - text.cy;
    return MakeRect(left, top, left + text.cx, top + text.cy);
}

void COneNoteItem::DrawTupletNumberAt(CScoreCanvas& dc, const RECT& rect)
{
    CScoreFontScope font(dc, CScoreCanvas::EFont::Text);
    dc.DrawText(rect.left, rect.top, "3", GetDrawColor(dc));
}

void COneNoteItem::GetStemPiece(CScoreCanvas&, POINT& from, POINT& to) const
{
    const int k = m_nHeadWidth == 15 || (m_nHeadWidth % 2 == 0 && m_nHeadWidth != 12) ? 1 : 0;
    const POINT at = GetDrawPoint();
    // Both ends start equal, and they stay so for the anchor note itself or a note without an
    // anchor. Draw takes equal ends as nothing to draw.
    from = to = POINT{at.x + m_nHeadWidth - k, at.y + m_nGlyphAscent};
    const CScoreRowLayout* row = GetRow();
    if (!row || m_nStemAnchorNote < 0 || m_nDisplayNote == m_nStemAnchorNote)
        return;
    // The head height is added so that the line runs past the anchor's line. Notes 16 pixels apart
    // with heads 8 high give a reach of 24.
    const int reach = std::abs(row->NoteToY(m_nStemAnchorNote) - row->NoteToY(m_nDisplayNote)) + m_nHeadHeight;
    to.y += GetStem() ? reach : -reach;
}

// Runs on the note where the slur ends and needs both notes laid out, as it reads their head
// boxes.
void COneNoteItem::DrawSlur(CScoreCanvas& dc)
{
    if (!m_pSlurFrom)
        return;
    auto end = [this](const COneNoteItem& note) {
        const RECT head = note.GetHeadRect();
        return POINT{(head.left + head.right) / 2, head.bottom + m_nHeadHeight / 2};
    };
    const POINT a = end(*m_pSlurFrom), b = end(*this);
    const int quarter = (b.x - a.x) / 4;
    // The inner points lie a quarter in from each end and a head height lower, so the curve sags.
    // Ends at x 100 and 180 give inner points at 120 and 160.
    const POINT curve[4] = {a, {a.x + quarter, a.y + m_nHeadHeight}, {b.x - quarter, b.y + m_nHeadHeight}, b};
    dc.DrawBezier(curve, GetDrawColor(dc));
}

bool COneNoteItem::PaintsHeadAs(const COneNoteItem& other, const CScoreCanvas& dc) const
{
    // Everything Draw reads: the point, the glyph and its metrics, the sign, the dot (by the
    // length), the ledger lines (by the staff and the display note), the stem piece of a chord.
    const auto stemPiece = [](const COneNoteItem& note) {
        return note.IsBeamed() && NoteValueTable::FindRow(note.GetLength()) > 0;
    };
    // Anything new that Draw reads has to be compared here too, or two different heads pass as the
    // same. The anchors may differ when neither note draws a stem piece. A slur or a triplet
    // number on either note makes the answer false.
    return GetRow() && GetRow() == other.GetRow() && GetStaff() == other.GetStaff() && GetX() == other.GetX()
        && GetY() == other.GetY() && GetLength() == other.GetLength() && GetStem() == other.GetStem()
        && GetValue32() == other.GetValue32() && m_nGlyph == other.m_nGlyph && m_glyphSize.cx == other.m_glyphSize.cx
        && m_glyphSize.cy == other.m_glyphSize.cy && m_nGlyphAscent == other.m_nGlyphAscent
        && m_nHeadWidth == other.m_nHeadWidth && m_nHeadHeight == other.m_nHeadHeight && m_nHeadOffset == other.m_nHeadOffset
        && m_nDisplayNote == other.m_nDisplayNote && stemPiece(*this) == stemPiece(other)
        && (!stemPiece(*this) || m_nStemAnchorNote == other.m_nStemAnchorNote)
        && m_nAccidental == other.m_nAccidental && ShowsAccidental() == other.ShowsAccidental() && !ShowsTupletNumber()
        && !other.ShowsTupletNumber() && !m_pSlurFrom && !m_pSlurTo && !other.m_pSlurFrom && !other.m_pSlurTo
        && GetDrawColor(dc) == other.GetDrawColor(dc);
}

void COneNoteItem::DrawHead(CScoreCanvas& dc, POINT at) { dc.DrawNoteGlyph(at.x, at.y, m_nGlyph); }

void COneNoteItem::Draw(CScoreCanvas& dc)
{
    // A cell height of 0 means the note has not been laid out yet.
    if (!GetRow() || m_glyphSize.cy == 0)
        return;
    const COLORREF colour = GetDrawColor(dc);
    const POINT at = GetDrawPoint();
    {
        // The block ends the font and colour scopes before the lines and the triplet number are
        // drawn.
        CScoreFontScope font(dc, CScoreCanvas::EFont::Score);
        CScoreGlyphColourScope glyphs(dc, colour);
        DrawHead(dc, at);
        if (ShowsAccidental())
            DrawAccidental(dc);
        // The head glyph is that of the plain family, so the dot takes a further call.
        if (NoteValueTable::IsDottedRow(NoteValueTable::FindRow(GetLength())))
            DrawNoteGlyph(dc, at, GetLength(), GetStem());
    }
    if (HasLedgerLines())
        DrawLedgerLines(dc);
    if (ShowsTupletNumber())
        DrawTupletNumberAt(dc, GetTupletNumberRect(dc));
    if (IsBeamed() && NoteValueTable::FindRow(GetLength()) > 0) {
        POINT from, to;
        GetStemPiece(dc, from, to);
        if (from.y != to.y)
            dc.DrawLine(from, to, colour);
    }
    // Painting either end paints the slur, so redrawing the first note alone does not lose the
    // curve. A note with slurs on both sides paints the incoming one here; the outgoing one comes
    // with its end note.
    if (m_pSlurFrom)
        DrawSlur(dc);
    else if (m_pSlurTo)
        m_pSlurTo->DrawSlur(dc);
}

RECT COneNoteItem::GetBounds(CScoreCanvas& dc)
{
    RECT box = GetHeadRect();
    // With stem down the head box starts a head's width into the glyph, so the left edge moves
    // back before the glyph's full width is laid from it.
    if (GetStem()) {
        box.bottom += m_nStemLength;
        box.left -= m_nHeadWidth;
    } else {
        box.top -= m_nStemLength;
    }
    box.right = box.left + m_glyphSize.cx;
    box = Union(box, GetAccidentalRect(dc));
    const int row = NoteValueTable::FindRow(GetLength());
    if (NoteValueTable::IsDottedRow(row))
        box.right += m_glyphSize.cx * 45 / 72;
    int top, bottom, count;
    LedgerExtent(top, bottom, count);
    if (count > 0) {
        box.top = std::min<int>(box.top, top);
        // The bottom edge of a box is exclusive; the extra pixel takes in the lowest line.
        box.bottom = std::max<int>(box.bottom, bottom + 1);
    }
    if (ShowsTupletNumber())
        box = Union(box, GetTupletNumberRect(dc));
    if (IsBeamed() && (row == 5 || (row >= 7 && row <= 13))) {
        POINT from, to;
        GetStemPiece(dc, from, to);
        // The stem piece has no width of its own, so one pixel is added, and with stem up its end
        // lies above its start, hence the normalizing.
        box = Union(box, Normalized(MakeRect(from.x, from.y, to.x + 1, to.y)));
    }
    // Partners ask each other for bounds. For a slur from A to B, A asks B, B asks A again, and
    // the busy A answers with its own box alone. In a chain the request passes on, so the result
    // spans all the linked notes.
    if (!m_bBoundsBusy) {
        m_bBoundsBusy = true;
        if (m_pSlurFrom)
            box = Union(box, m_pSlurFrom->GetBounds(dc));
        if (m_pSlurTo)
            box = Union(box, m_pSlurTo->GetBounds(dc));
        m_bBoundsBusy = false;
    }
    return box;
}

bool COneNoteItem::HitTest(CScoreCanvas&, POINT point)
{
    const CScoreRowLayout* row = GetRow();
    if (!row)
        return false;
    const POINT origin = row->GetRowOrigin();
    // The point is relative to the row, so the head's box is brought back from layout coordinates
    // before the two are compared.
    RECT head = Offset(GetHeadRect(), -origin.x, -origin.y);
    if (GetMeasureAt(GetTick()).start == GetTick())
        head.left -= m_nHeadOffset;
    return Contains(head, point);
}

bool COneNoteItem::IsInside(CScoreCanvas&)
{
    const CScoreRowLayout* row = GetRow();
    if (!row)
        return false;
    // Shrinking forgives one pixel: with the row's top at 50 a head starting at 49 still counts as
    // inside, one at 48 does not. Two opposite corners suffice for upright boxes.
    const RECT head = Inflate(GetHeadRect(), -1, -1);
    const RECT band = row->GetRowRect();
    auto inside = [&](int x, int y) { return x >= band.left && x <= band.right && y >= band.top && y <= band.bottom; };
    return inside(head.left, head.top) && inside(head.right, head.bottom);
}
