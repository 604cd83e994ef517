/*
 * Places, draws and hit-tests one repeat mark of a score row. Layout has to run first: it may move
 * the item's tick to an edge of its measure, turns the position into the top left of the glyph's
 * cell relative to the row, and keeps the glyph and text sizes. Draw and GetBounds work from those
 * kept values and add the row origin. Endings at one tick share a bracket, so their items look
 * each other up through the repeat track to agree on which one draws it. IsInside uses no kept
 * size, only the tick, the measure and the track's marks.
 */
#include "CRepeatItem.h"

#include <algorithm>

#include "CEventList.h"
#include "CRepeatEvent.h"
#include "CRepeatTrack.h"
#include "CScoreCanvas.h"
#include "CScoreRowLayout.h"
#include "NotationGlyphs.h"
#include "ScoreRect.h"
#include "ScoreTime.h"

using namespace kiv::score;

namespace {

constexpr int kDotsGlyph = 126;
constexpr int kBarPairGlyph = 121;

// Where the jump marks laid below the staff hang: their cell's top this many units above the
// lowest staff's bottom line.
constexpr int kJumpMarkCellTop = 84;
// The box of a mark of no known type, in units above its baseline (it draws nothing).
constexpr int kUnknownMarkBox = 48;

bool IsEnding(int type) { return type >= RMT_FIRST_ENDING && type <= RMT_FOURTH_ENDING; }

// The marks' numbers joined: "1,2".
CString JoinNumbers(const std::vector<CRepeatEvent*>& marks)
{
    CString text;
    for (size_t i = 0; i < marks.size(); ++i) {
        if (i)
            text += ",";
        text.AppendFormat("%d", marks[i]->GetNumber());
    }
    return text;
}

}  // namespace

int CRepeatItem::GetMarkGlyph(int type)
{
    return type >= 1 && type <= 12 ? kRepeatMarkGlyphs[type - 1] : 0;
}

CRepeatEvent* CRepeatItem::GetRepeatEvent() const { return dynamic_cast<CRepeatEvent*>(GetEvent()); }

int CRepeatItem::GetMarkType() const
{
    const CRepeatEvent* mark = GetRepeatEvent();
    return mark ? mark->GetMarkType() : 0;
}

// Reads the current position as an offset and replaces it with the final one, so a second pass
// needs the position set afresh or the staff offsets are added twice. No font is selected for the
// glyph sizes: they come from the font dc holds on entry, which has to be the notation font.
// Without a row nothing changes, and a glyph height still at 0 keeps Draw from painting.
void CRepeatItem::Layout(CScoreCanvas& dc, int)
{
    const CScoreRowLayout* row = GetRow();
    if (!row)
        return;
    const int type = GetMarkType();
    const int glyph = GetMarkGlyph(type);
    m_nGlyphWidth = dc.GetCharWidth(glyph);
    m_nGlyphHeight = dc.GetFontHeight();
    // The glyphs stand on their baseline like every glyph of the notation font: the offset from
    // a cell's top to its baseline is the font's ascent.
    m_nGlyphOffset = dc.GetFontAscent();
    const SMeasure measure = GetMeasureAt(GetTick());
    const int h = m_nGlyphHeight, w = m_nGlyphWidth;
    const int staff = row->GetFirstStaffHeight();
    // The bar line before the measure: the last tick of the one before (from the second on).
    const int startX = measure.index > 0 ? row->TickToX(measure.start - 1) : row->TickToX(GetTick());
    int x = GetX(), y = GetY();
    // The mark's box stands on its baseline and reaches the top of its glyph's ink.
    m_nBoxHeight = type >= 1 && type <= 12 ? UnitsToPixelsUp(NotationGlyphs().repeatMarks[type - 1].top, h) : UnitsToPixels(kUnknownMarkBox, h);
    switch (type) {
    case RMT_REPEAT_START:
        x += startX;
        y += staff;
        break;
    case RMT_REPEAT_END:
        // The tick moves first because the next line asks for the x of the new tick. With that
        // tick at 300, a glyph 20 wide and an entry x of 0, the mark starts at 280.
        SetTick(measure.Last());
        x += row->TickToX(GetTick()) - w;
        y += staff;
        break;
    case RMT_DAL_SEGNO:
    case RMT_DA_CAPO:
    case RMT_FINE:
        SetTick(measure.Last());
        x += row->TickToX(GetTick()) - w;
        // The added m_nGlyphOffset cancels the one taken off in SetPosition below, so this line
        // sets the cell's top, not the baseline: a staff 40 high and a mark height of 30 pixels
        // put it 10 below the entry y.
        y += (row->HasSecondStaff() ? row->GetLowestStaffHeight() : staff) + m_nGlyphOffset - UnitsToPixels(kJumpMarkCellTop, h);
        break;
    case RMT_SEGNO:
    case RMT_CODA:
        // The first measure's bar line and signatures lie under the header, and only the room the
        // bar keeps before its first tick shows: the mark stands in it, wider ones from its start
        // as they stand from the bar line elsewhere.
        x += measure.index > 0 ? startX : row->TickToX(GetTick()) - std::min(w, row->GetBarLeadRoom());
        break;
    case RMT_TO_CODA:
        SetTick(measure.Last());
        x += row->TickToX(GetTick()) - w;
        break;
    default:
        if (IsEnding(type)) {
            SetTick(measure.start);
            x += startX;
        } else {
            x += row->TickToX(GetTick());
        }
        break;
    }
    // Up to here y is the baseline. The stored position is the cell's top, so other methods get
    // the baseline back as GetY() + m_nGlyphOffset.
    SetPosition(x, y - m_nGlyphOffset);
    MeasureTexts(dc, type);
}

void CRepeatItem::MeasureTexts(CScoreCanvas& dc, int type)
{
    m_textSize = m_zeroSize = SIZE{0, 0};
    m_nCommaWidth = 0;
    m_numberX.clear();
    const CRepeatEvent* mark = GetRepeatEvent();
    if (!mark)
        return;
    CScoreFontScope font(dc, CScoreCanvas::EFont::Text);
    if (IsEnding(type)) {
        std::vector<CRepeatEvent*> endings;
        CollectEndings(endings);
        m_zeroSize = dc.GetTextExtent("0");
        m_nCommaWidth = dc.GetTextExtent(", ").cx;
        int x = 0;
        // Each entry sums the widths before it: with numbers 6 wide and a separator 5 wide, three
        // endings start at 0, 11 and 22.
        for (size_t i = 0; i < endings.size(); ++i) {
            if (i)
                x += m_nCommaWidth;
            m_numberX.push_back(x);
            x += dc.GetTextExtent(FormatString("%d", endings[i]->GetMarkType() - RMT_FIRST_ENDING + 1)).cx;
        }
    } else if (type == RMT_REPEAT_END) {
        if (mark->GetNumber() >= 2)
            m_textSize = dc.GetTextExtent(FormatString("x%d Times", mark->GetNumber()));
    } else if (mark->GetNumber() >= 2) {
        m_textSize = dc.GetTextExtent(FormatString("%d", mark->GetNumber()));
    }
}

void CRepeatItem::CollectEndings(std::vector<CRepeatEvent*>& endings) const
{
    endings.clear();
    const CScoreRowLayout* row = GetRow();
    const CRepeatTrack* track = row ? row->GetRepeatTrack() : nullptr;
    if (!track)
        return;
    CEventList found(true);
    track->GetEvents(found, GetTick(), RMT_ANY_ENDING);
    for (const auto& entry : found)
        if (auto* mark = dynamic_cast<CRepeatEvent*>(entry.second))
            endings.push_back(mark);
    // The stable sort keeps two endings of the same type in the track's order, so measuring,
    // drawing and hit testing walk them alike.
    std::stable_sort(endings.begin(), endings.end(),
                     [](const CRepeatEvent* a, const CRepeatEvent* b) { return a->GetMarkType() < b->GetMarkType(); });
}

void CRepeatItem::DrawEndingBracket(CScoreCanvas& dc)
{
    CScoreRowLayout* row = GetRow();
    std::vector<CRepeatEvent*> endings;
    CollectEndings(endings);
    // A list that is not empty proves that the row and its repeat track exist, so neither is
    // tested again below.
    if (endings.empty())
        return;
    // One bracket a tick: the first ending of the track's order draws it.
    if (endings.size() > 1) {
        // The track is searched again because endings is sorted by type, while the owner is the
        // first entry as the track returns it. Items bound to the other endings stop here, so the
        // numbers are not painted twice.
        CEventList found(true);
        row->GetRepeatTrack()->GetEvents(found, GetTick(), RMT_ANY_ENDING);
        if (found.empty() || found.begin()->second != GetEvent())
            return;
    }
    const SMeasure measure = GetMeasureAt(GetTick());
    const POINT origin = row->GetRowOrigin();
    const int x0 = row->TickToRowX(measure.start) - (GetTick() > 0 ? row->GetBarLeftMargin(GetTick()) : 0);
    const int x1 = row->TickToRowX(measure.Last());
    CScoreFontScope font(dc, CScoreCanvas::EFont::Text);
    const SIZE zero = m_zeroSize;
    // GetY() + m_nGlyphOffset is the baseline, so the line runs one digit height above it:
    // baseline 100 and a digit 14 high give 86.
    const int lineY = origin.y + GetY() + m_nGlyphOffset - zero.cy;
    bool anySelected = false;
    // The numbers stand where the layout measured them (the endings it found at the tick).
    for (size_t i = 0; i < endings.size() && i < m_numberX.size(); ++i) {
        const int x = x0 + zero.cx + m_numberX[i];
        if (i)
            dc.DrawText(x - m_nCommaWidth, lineY, ", ", RGB(0, 0, 0));
        const CString number = FormatString("%d", endings[i]->GetMarkType() - RMT_FIRST_ENDING + 1);
        // This item's own number follows GetDrawColor. For the others only the events are at hand,
        // so their colour comes from the event's selection, which is ignored when printing.
        const COLORREF colour = endings[i] == GetEvent() ? GetDrawColor(dc) : (endings[i]->IsSelected() && !dc.IsPrinting() ? RGB(255, 0, 0) : RGB(0, 0, 0));
        dc.DrawText(x, lineY, number, colour);
        anySelected = anySelected || endings[i]->IsSelected();
    }
    const COLORREF pen = anySelected && !dc.IsPrinting() ? RGB(255, 0, 0) : RGB(0, 0, 0);
    dc.DrawLine(POINT{x0, lineY}, POINT{x1, lineY}, pen);
    dc.DrawLine(POINT{x0, lineY}, POINT{x0, lineY + zero.cy - 2}, pen);
}

void CRepeatItem::Draw(CScoreCanvas& dc)
{
    CScoreRowLayout* row = GetRow();
    const CRepeatEvent* mark = GetRepeatEvent();
    if (!row || !mark || m_nGlyphHeight == 0)
        return;
    const int type = mark->GetMarkType();
    const POINT origin = row->GetRowOrigin();
    const COLORREF colour = GetDrawColor(dc);
    const int x = origin.x + GetX(), y = origin.y + GetY();
    CScoreFontScope font(dc, CScoreCanvas::EFont::Score);
    CScoreGlyphColourScope glyphs(dc, colour);
    // The upper dots use the cell top from Layout. For the second staff the cell top is worked out
    // from that staff's bottom; GetStaffTopLeft already holds the row origin, so origin.y is not
    // added.
    auto dotsOnEveryStaff = [&](int dotsX) {
        dc.DrawNoteGlyph(dotsX, y, kDotsGlyph);
        if (row->HasSecondStaff())
            dc.DrawNoteGlyph(dotsX, row->GetStaffTopLeft(1).y + row->GetLowestStaffHeight() - m_nGlyphOffset, kDotsGlyph);
    };
    switch (type) {
    case RMT_REPEAT_START:
        if (GetMeasureAt(GetTick()).index == 0)
            return;
        row->DrawBoldBarLine(dc, GetTick(), false);
        dotsOnEveryStaff(x + dc.GetCharWidth(kBarPairGlyph) + 2);
        return;
    case RMT_REPEAT_END: {
        row->DrawBoldBarLine(dc, GetTick(), true);
        dotsOnEveryStaff(x);
        if (mark->GetNumber() >= 2) {
            CScoreFontScope text(dc, CScoreCanvas::EFont::Text);
            const CString count = FormatString("x%d Times", mark->GetNumber());
            const SIZE size = m_textSize;
            const int lowestBottom = row->GetStaffTopLeft(row->HasSecondStaff() ? 1 : 0).y
                + (row->HasSecondStaff() ? row->GetLowestStaffHeight() : row->GetFirstStaffHeight());
            dc.DrawText(x, lowestBottom + size.cy / 2, count, colour);
        }
        return;
    }
    case RMT_FINE: dc.DrawNoteGlyph(x, y, GetMarkGlyph(type)); return;
    default: break;
    }
    if (IsEnding(type)) {
        if (GetFlag39())
            dc.DrawNoteGlyph(x, y, GetMarkGlyph(type));
        else
            DrawEndingBracket(dc);
        return;
    }
    // Marks of this type at the same tick share one list, so numbers 2 and 3 print as "2,3". The
    // text starts one extent of this mark's own number right of the glyph, with its bottom on the
    // baseline.
    if (mark->GetNumber() >= 2 && row->GetRepeatTrack()) {
        CEventList found(true);
        row->GetRepeatTrack()->GetEvents(found, GetTick(), type);
        std::vector<CRepeatEvent*> marks;
        for (const auto& entry : found)
            if (auto* m = dynamic_cast<CRepeatEvent*>(entry.second))
                marks.push_back(m);
        CScoreFontScope text(dc, CScoreCanvas::EFont::Text);
        const SIZE first = m_textSize;
        dc.DrawText(x + m_nGlyphWidth + first.cx, y + m_nGlyphOffset - first.cy, JoinNumbers(marks), colour);
    }
    dc.DrawNoteGlyph(x, y, GetMarkGlyph(type));
}

RECT CRepeatItem::GetBounds(CScoreCanvas& dc)
{
    const CScoreRowLayout* row = GetRow();
    const CRepeatEvent* mark = GetRepeatEvent();
    if (!row || !mark)
        return RECT{};
    const int type = mark->GetMarkType();
    const POINT origin = row->GetRowOrigin();
    const int left = origin.x + GetX();
    const int top = origin.y + GetY() + m_nGlyphOffset - m_nBoxHeight;
    RECT box = MakeRect(left, top, left + m_nGlyphWidth, top + m_nBoxHeight);
    const int secondBottom = row->HasSecondStaff() ? row->GetStaffTopLeft(1).y + row->GetLowestStaffHeight() : box.bottom;
    if (type == RMT_REPEAT_START || type == RMT_REPEAT_END) {
        box.bottom = secondBottom;
        if (type == RMT_REPEAT_END && mark->GetNumber() >= 2) {
            const SIZE size = m_textSize;
            const int textTop = origin.y + GetY() + m_nGlyphOffset;
            box = Union(box, MakeRect(left, textTop, left + size.cx, textTop + size.cy));
        }
    } else if (IsEnding(type)) {
        box.right = row->TickToRowX(GetMeasureAt(GetTick()).Last());
    } else if (mark->GetNumber() >= 2) {
        const SIZE size = m_textSize;
        const int numberLeft = left + m_nGlyphWidth;
        const int numberTop = origin.y + GetY() + m_nGlyphOffset;
        box = Union(box, MakeRect(numberLeft, numberTop, numberLeft + (mark->GetNumber() + 1) * size.cx, numberTop + size.cy));
    }
    return box;
}

// Tells endings that share a bracket apart; other marks use the base test. The point is relative
// to the row origin, so the bounds are moved back by it.
bool CRepeatItem::HitTest(CScoreCanvas& dc, POINT point)
{
    const CScoreRowLayout* row = GetRow();
    if (!row || !IsEnding(GetMarkType()))
        return CAbstractScoreItem::HitTest(dc, point);
    const POINT origin = row->GetRowOrigin();
    const RECT bounds = Offset(GetBounds(dc), -origin.x, -origin.y);
    if (point.y < bounds.top || point.y >= bounds.bottom)
        return false;
    int left = row->TickToRowX(GetMeasureAt(GetTick()).start) - origin.x - (GetTick() > 0 ? row->GetBarLeftMargin(GetTick()) : 0);
    if (point.x < left)
        return false;
    std::vector<CRepeatEvent*> endings;
    CollectEndings(endings);
    if (endings.size() <= 1)
        return Contains(bounds, point);
    CScoreFontScope font(dc, CScoreCanvas::EFont::Text);
    // left becomes the right edge of each number's stretch, and the first edge at or beyond the
    // point decides. From 100 with stretches 11 wide, x 105 belongs to the first ending and 115 to
    // the second; past the last stretch nothing is hit, although the bracket goes on.
    for (const CRepeatEvent* ending : endings) {
        left += dc.GetTextExtent(FormatString("%d, ", ending->GetMarkType() - RMT_FIRST_ENDING + 1)).cx;
        if (left >= point.x)
            return ending == GetEvent();
    }
    return false;
}

bool CRepeatItem::IsInside(CScoreCanvas&)
{
    const CScoreRowLayout* row = GetRow();
    const CRepeatTrack* track = row ? row->GetRepeatTrack() : nullptr;
    const int type = GetMarkType();
    if (!track)
        return false;
    const SMeasure measure = GetMeasureAt(GetTick());
    const std::pair<int, int> range{measure.start, measure.Last()};
    const int end = row->GetSongEndTick();
    const int tick = GetTick();
    auto none = [&](std::initializer_list<int> types) {
        for (int t : types)
            if (track->CountType(t, range) != 0)
                return false;
        return true;
    };
    switch (type) {
    // Layout leaves a start's tick alone, so it must already be the measure's first, whereas a
    // repeat end or a fine meets its tick test once Layout has moved it to the last one.
    case RMT_REPEAT_START: return none({RMT_REPEAT_START}) && measure.index >= 1 && tick < end && tick == measure.start;
    case RMT_REPEAT_END: return none({RMT_REPEAT_END}) && tick < end && tick == measure.Last();
    // A segno may share a measure with a dal segno, and a coda with a to coda, since neither list
    // names its partner. Jumps may stand on the song's end tick, but their targets have to lie
    // before it. None of these five looks for a second mark of its own type.
    case RMT_DAL_SEGNO: return tick <= end && none({RMT_DA_CAPO, RMT_CODA, RMT_TO_CODA, RMT_FINE});
    case RMT_SEGNO: return tick < end && none({RMT_DA_CAPO, RMT_CODA, RMT_TO_CODA, RMT_FINE});
    case RMT_DA_CAPO: return tick <= end && none({RMT_DAL_SEGNO, RMT_SEGNO, RMT_CODA, RMT_TO_CODA, RMT_FINE});
    case RMT_CODA: return tick < end && none({RMT_DAL_SEGNO, RMT_SEGNO, RMT_DA_CAPO});
    case RMT_TO_CODA: return tick <= end && none({RMT_DAL_SEGNO, RMT_SEGNO, RMT_DA_CAPO});
    case RMT_FINE:
        // Fine is counted without a range, so the limit of one is not confined to this measure.
        return tick <= end && tick == measure.Last() && track->CountType(RMT_FINE) == 0
            && none({RMT_DA_CAPO, RMT_DAL_SEGNO});
    default:
        if (IsEnding(type))
            return tick < end && none({type});
        return true;
    }
}

CString CRepeatItem::Describe() const
{
    const CRepeatEvent* mark = GetRepeatEvent();
    if (!mark)
        return FormatString("Repeat - %s Failed dynamic_cast!!", CAbstractScoreItem::Describe().c_str());
    return FormatString("Repeat - %s count=%d", CAbstractScoreItem::Describe().c_str(), mark->GetNumber());
}
