/*
 * Keeps a note's string and fret in step with its MIDI event, and lays out, draws and hit-tests
 * the fret number that stands in for a notehead. SetEvent takes the place from the event; SetStep
 * and SetString choose a string and can let the fret follow from the note, while ChangeFret goes
 * the other way and rewrites the note from the fret. Layout has to run before Draw or HitTest,
 * since it stores the text position, size and fret they work from, relative to the row's origin.
 */
#include "CTabNoteItem.h"

#include <algorithm>

#include "CBeamNoteItem.h"
#include "CMidiEvent.h"
#include "CScoreCanvas.h"
#include "CScoreRowLayout.h"
#include "NoteValueTable.h"
#include "ScoreRect.h"

using namespace kiv::score;

namespace {

constexpr UINT kTabKeyUp = 38;
constexpr UINT kTabKeyDown = 40;
constexpr COLORREF kTabBackground = RGB(255, 255, 255);

}  // namespace

// Leaving out m_bDragging gives the copy its default of false; a field added to the class must be
// added here too, or copies lose it.
CTabNoteItem::CTabNoteItem(const CTabNoteItem& other)
    : CSingleNoteItem(other), m_textPos(other.m_textPos), m_textSize(other.m_textSize), m_nTextFret(other.m_nTextFret),
      m_nFret(other.m_nFret), m_nString(other.m_nString), m_nChosenString(other.m_nChosenString)
{
}

std::unique_ptr<CSingleNoteItem> CTabNoteItem::CopyAsClass(bool beamGroup) const
{
    return NoteOfClass(*this, beamGroup);
}

void CTabNoteItem::PlaceOnString(int string)
{
    // GetFretOnString replaces the -1 when the string reaches the note: note 64 on string 2 (open
    // 59) gives fret 5, note 50 there leaves no fret.
    STabPosition position{-1, std::clamp(string, 1, GuitarTuning::kStrings)};
    GetFretOnString(GetEventNote(), position);
    m_nString = position.string;
    m_nFret = position.fret;
}

void CTabNoteItem::SetEvent(CMidiEvent* event)
{
    CSingleNoteItem::SetEvent(event);
    if (!event)
        return;
    // Only the string is read from the attribute; the fret is worked out again from the note.
    for (const CAttribute& attribute : event->GetAttributes())
        if (attribute.GetType() == kTabAttribute) {
            m_nChosenString = std::clamp(attribute.GetY(), 1, GuitarTuning::kStrings);
            break;
        }
    // With neither an attribute nor an earlier choice the default place applies, and
    // m_nChosenString stays -1 so that a later SetEvent works it out afresh.
    if (m_nChosenString == -1) {
        STabPosition position;
        GetDefaultTabPosition(event->GetA(), position);
        m_nString = position.string;
        m_nFret = position.fret;
    } else {
        PlaceOnString(m_nChosenString);
    }
    SetStem(m_nString <= 2 ? 1 : 0);
}

int CTabNoteItem::GetEventStem() const { return m_nString >= 1 && m_nString <= 3 ? 1 : 0; }

int CTabNoteItem::GetStep() const { return (GuitarTuning::kStrings - m_nString) * 2; }

void CTabNoteItem::SetStep(int step)
{
    // Integer division puts an odd step on the line below it: step 3 is string 5, step 10 string
    // 1, and step 12 is clamped to string 1.
    m_nChosenString = std::clamp(GuitarTuning::kStrings - step / 2, 1, GuitarTuning::kStrings);
    PlaceOnString(m_nChosenString);
}

void CTabNoteItem::SetString(int string, bool withFret)
{
    // Without withFret the old fret stays, whether or not it gives the event's note on the new
    // string.
    m_nString = m_nChosenString = std::clamp(string, 1, GuitarTuning::kStrings);
    if (withFret)
        PlaceOnString(m_nString);
}

bool CTabNoteItem::ChangeFret(int delta)
{
    // Clamping comes before the comparison, so fret 22 plus 1 counts as no change and leaves the
    // event untouched. On string 2, fret 3 plus 1 writes note 59 + 4 = 63.
    const int fret = std::clamp(m_nFret + delta, 0, GuitarTuning::kFrets);
    if (fret == m_nFret)
        return false;
    m_nFret = fret;
    CMidiEvent* event = GetEvent();
    if (!event)
        return true;
    CAttributeList& attributes = event->ModifyAttributes();
    for (auto it = attributes.begin(); it != attributes.end(); ++it)
        if (it->GetType() == kTabAttribute) {
            attributes.Erase(it);
            break;
        }
    attributes.Add(CAttribute(kTabAttribute, m_nFret, m_nString, CString()));
    // The key is the fret's: a note spelled otherwise in the key is written anew.
    event->SetA(TabPositionToNote(GetPosition()));
    event->SetEnh(0);
    ComputeSpelling(*event);
    return true;
}

bool CTabNoteItem::OnKeyDown(CScoreCanvas&, UINT ch, UINT, UINT)
{
    if (ch != kTabKeyUp && ch != kTabKeyDown)
        return false;
    // Without this test Up would turn a missing fret (-1) into fret 0 and rewrite the note.
    if (m_nFret == -1)
        return false;
    if (ch == kTabKeyUp && m_nFret < GuitarTuning::kFrets)
        ChangeFret(1);
    else if (ch == kTabKeyDown && m_nFret > 0)
        ChangeFret(-1);
    return true;
}

void CTabNoteItem::CopyTabPosition(const CAbstractScoreItem* other)
{
    const CTabNoteItem* tab = AsTabNoteItem(other);
    if (!tab)
        return;
    m_nFret = tab->m_nFret;
    m_nString = m_nChosenString = std::clamp(tab->m_nChosenString, 1, GuitarTuning::kStrings);
}

int CTabNoteItem::ChooseGlyph(int length, int stem, bool headSide, bool beamedHead) const
{
    if (beamedHead)
        return 0;
    if (NoteValueTable::FindRow(length) == NoteValueTable::kWholeRow)
        return 'A';
    return GetStemGlyph(length, stem, headSide);
}

CString CTabNoteItem::FretText(int fret) const
{
    if (fret == -1)
        return CString("*");
    CString text;
    text.Format("%d", fret);
    return text;
}

CString CTabNoteItem::GetFretText() const { return m_nTextFret == kNoFretText ? CString() : FretText(m_nTextFret); }

void CTabNoteItem::GetInkPieces(CScoreCanvas& dc, std::vector<SInkPiece>& out) const
{
    const CScoreRowLayout* row = GetRow();
    if (!row || !GetStaff() || GetLength() <= 0)
        return;
    const SHeadLayout head = MeasureHead(dc, *row);
    SIZE text;
    {
        CScoreFontScope font(dc, CScoreCanvas::EFont::Text);
        text = dc.GetTextExtent(FretText(m_nFret));
    }
    // As Layout centres the number on its string's line.
    const int x = head.at.x + head.headWidth - text.cx / 2 + (head.stem ? head.headOffset : -head.headOffset);
    const int line = row->GetStaffTopLeft(1).y - row->GetRowOrigin().y + (m_nString - 1) * row->GetLineSpacing();
    out.push_back({MakeRect(x, line - text.cy / 2, x + text.cx, line - text.cy / 2 + text.cy), true});
}

void CTabNoteItem::Layout(CScoreCanvas& dc, int arg)
{
    CSingleNoteItem::Layout(dc, arg);
    const CScoreRowLayout* row = GetRow();
    if (!row)
        return;
    // Recorded together with m_textSize, so that the text drawn still fits its measured box if
    // m_nFret changes before the next layout.
    m_nTextFret = m_nFret;
    {
        CScoreFontScope text(dc, CScoreCanvas::EFont::Text);
        m_textSize = dc.GetTextExtent(GetFretText());
    }
    const POINT origin = row->GetRowOrigin();
    const int line = row->GetStaffTopLeft(1).y - origin.y + (m_nString - 1) * row->GetLineSpacing();
    m_textPos = POINT{GetX() + GetHeadWidth() - m_textSize.cx / 2, line - m_textSize.cy / 2};
    // The stem glyph's baseline goes to the number's top edge, or to its bottom edge when the stem
    // points down. With the line at 40, a text 12 high and an ascent of 30, the text's top is 34
    // and y is 4, or 16 with the stem down.
    int y = m_textPos.y - GetGlyphAscent();
    if (GetStem() == 0) {
        m_textPos.x -= GetHeadOffset();
    } else {
        m_textPos.x += GetHeadOffset();
        y += m_textSize.cy;
    }
    SetPosition(GetX(), y);
}

RECT CTabNoteItem::GetFretRect() const
{
    const CScoreRowLayout* row = GetRow();
    const POINT origin = row ? row->GetRowOrigin() : POINT{0, 0};
    const int x = origin.x + m_textPos.x, y = origin.y + m_textPos.y;
    return MakeRect(x, y, x + m_textSize.cx, y + m_textSize.cy);
}

void CTabNoteItem::Draw(CScoreCanvas& dc)
{
    const CScoreRowLayout* row = GetRow();
    if (!row || GetGlyphSize().cy == 0)
        return;
    const COLORREF colour = GetDrawColor(dc);
    const POINT at = GetDrawPoint();
    const int valueRow = NoteValueTable::FindRow(GetLength());
    if (IsBeamed()) {
        if (valueRow == 5 || (valueRow >= 7 && valueRow <= 13)) {
            POINT from, to;
            GetStemPiece(dc, from, to);
            if (from.y != to.y)
                dc.DrawLine(from, to, colour);
        }
    } else if (valueRow != NoteValueTable::kWholeRow && GetHeadGlyph() != 0) {
        CScoreFontScope font(dc, CScoreCanvas::EFont::Score);
        CScoreGlyphColourScope glyphs(dc, colour);
        dc.DrawNoteGlyph(at.x, at.y, GetHeadGlyph());
    }
    {
        // The line behind the number is covered, the neighbouring strings' lines are not.
        const RECT box = GetFretRect();
        const int line = (box.top + box.bottom) / 2;
        // A line spacing of 10 gives 4, so the fill runs from line - 4 to line + 5, short of the
        // strings 10 away. Filling after the stem and before the text leaves the digits on top.
        const int half = std::max(row->GetLineSpacing() / 2 - 1, 1);
        dc.FillRect(MakeRect(box.left, line - half, box.right, line + half + 1), kTabBackground);
        CScoreFontScope text(dc, CScoreCanvas::EFont::Text);
        dc.DrawText(box.left, box.top, GetFretText(), colour);
    }
    if (NoteValueTable::IsDottedRow(valueRow)) {
        CScoreFontScope font(dc, CScoreCanvas::EFont::Score);
        CScoreGlyphColourScope glyphs(dc, colour);
        DrawNoteGlyph(dc, at, GetLength(), GetStem());
    }
}

RECT CTabNoteItem::GetBounds(CScoreCanvas&)
{
    RECT box = GetFretRect();
    const POINT at = GetDrawPoint();
    // The stem glyph reaches from the number a stem's length up or down.
    const int top = at.y, bottom = at.y + GetGlyphSize().cy;
    box.left = std::min<int>(box.left, at.x);
    box.right = std::max<int>(box.right, at.x + GetGlyphSize().cx);
    if (GetStem())
        box.bottom = std::max<int>(box.bottom, bottom);
    else
        box.top = std::min<int>(box.top, top);
    return box;
}

bool CTabNoteItem::HitTest(CScoreCanvas&, POINT point)
{
    const CScoreRowLayout* row = GetRow();
    if (!row)
        return false;
    const POINT origin = row->GetRowOrigin();
    // The point is relative to the row, so the origin that GetFretRect added is taken off again;
    // the stem does not count as a hit.
    return Contains(Offset(GetFretRect(), -origin.x, -origin.y), point);
}

CString CTabNoteItem::Describe() const
{
    CString text;
    text.Format("TabItem - Note:%d(8va) Fret=%d String=%d %s", GetDisplayNote(), m_nFret, m_nString,
                static_cast<const char*>(CSingleNoteItem::Describe()));
    return text;
}
