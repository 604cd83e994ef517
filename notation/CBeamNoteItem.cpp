#include "CBeamNoteItem.h"

#include <algorithm>
#include <vector>

#include "CScoreCanvas.h"
#include "CScoreRowLayout.h"
#include "NotationGlyphs.h"
#include "NoteValueTable.h"
#include "ScoreRect.h"
#include "ScoreTime.h"

using namespace kiv::score;

namespace {

CSingleNoteItem* FirstMember(CSingleNoteItem* item)
{
    while (item->GetGroupPrevious())
        item = item->GetGroupPrevious();
    return item;
}

// The layout point of a member (its row's origin plus its position).
POINT At(const CSingleNoteItem& item)
{
    const CScoreRowLayout* row = item.GetRow();
    const POINT origin = row ? row->GetRowOrigin() : POINT{0, 0};
    return POINT{origin.x + item.GetX(), origin.y + item.GetY()};
}

int PlainBeamLength(int length)
{
    const int row = NoteValueTable::FindRow(length);
    return NoteValueTable::IsTripletRow(row) ? NoteValueTable::GetPlainUnit(row) : length;
}

int BeamCountOf(const CSingleNoteItem& m)
{
    return NoteValueTable::GetBeamCount(NoteValueTable::FindRow(PlainBeamLength(m.GetLength())));
}

// The member at the next tick of the group, else null: a chord's further notes share the beams
// of its first one.
CSingleNoteItem* NextTickMember(CSingleNoteItem* m)
{
    CSingleNoteItem* s = m->GetGroupNext();
    while (s && s->GetTick() <= m->GetTick())
        s = s->GetGroupNext();
    return s;
}

// Ticks of the value whose beams end with the level (0: the eighth's).
int LevelValue(int level)
{
    return NoteValueTable::kWholeTicks / 8 >> level;
}

// Every level of a member's value that neither neighbour shares is a partial beam, so that each
// note reads its own value. It points into the group at its ends; within the group to the note
// the member makes one value of the level above with: a member that starts such a value points
// forward (a thirty-second before a dotted sixteenth), any other back (the thirty-second after
// one). Values count from the measure's start, as the beats do.
void PlanPartialBeams(CSingleNoteItem* first)
{
    const int measureStart = GetMeasureAt(first->GetTick()).start;
    CSingleNoteItem* previous = nullptr;
    for (CSingleNoteItem* m = first; m;) {
        CSingleNoteItem* next = NextTickMember(m);
        if (SBeamGeometry* g = m->GetBeamGeometry()) {
            g->stubsLeft = g->stubsRight = 0;
            const int count = BeamCountOf(*m);
            const int before = previous ? BeamCountOf(*previous) : 0;
            const int after = next ? BeamCountOf(*next) : 0;
            for (int level = 1; level < count && level < 8; ++level) {
                if (before > level || after > level)
                    continue;
                const bool forward = !previous || (next && (m->GetTick() - measureStart) % (2 * LevelValue(level)) == 0);
                (forward ? g->stubsRight : g->stubsLeft) |= static_cast<unsigned char>(1u << level);
            }
        }
        previous = m;
        m = next;
    }
}

int StubLength(const CSingleNoteItem& m)
{
    return m.GetHeadOffset() > 0 ? m.GetHeadOffset() : 2;
}

// The beam line of the group: with the stem down the lowest stem end, with the stem up the
// highest step's height above the bottom line.
int BeamLine(CSingleNoteItem* first, bool down, int stepHeight)
{
    int line = INT_MIN;
    for (CSingleNoteItem* m = first; m; m = m->GetGroupNext()) {
        const int value = down ? At(*m).y + m->GetGlyphAscent() + m->GetStemLength() : m->GetStep() * stepHeight;
        line = std::max(line, value);
    }
    return line;
}

void PlaceStem(CSingleNoteItem& m, int beamLine)
{
    SBeamGeometry* g = m.GetBeamGeometry();
    const CScoreRowLayout* row = m.GetRow();
    if (!g || !row)
        return;
    g->beamLine = beamLine;
    const POINT at = At(m);
    const int head = m.GetHeadWidth();
    int x = at.x + head;
    if (head == 15 || (head % 2 == 0 && head != 12))
        x -= 1;
    const int y0 = at.y + m.GetGlyphAscent();
    if (m.GetStem()) {
        g->stemTop = POINT{x, y0 - m.GetHeadHeight() / 4 + 1};
        g->stemBottom = POINT{x, beamLine};
    } else {
        // The step's height as the beam line counts it (a TAB note's is its string's line).
        g->stemTop = POINT{x, y0 - m.GetHeadHeight() / 2 - m.GetStemLength() + m.GetStep() * row->GetStepHeight() - beamLine};
        g->stemBottom = POINT{x, y0 - m.GetHeadHeight() / 4};
    }
}

}  // namespace

namespace BeamGroup {

void Layout(CScoreCanvas& dc, CSingleNoteItem& member)
{
    SBeamGeometry* g = member.GetBeamGeometry();
    if (!g || !member.GetRow())
        return;
    const int plain = PlainBeamLength(member.GetLength());
    member.SetHeadGlyph(member.ChooseGlyph(plain, member.GetStem(), member.GetValue32() != 0, true));
    const int t = UnitsToPixels(NotationGlyphs().beamThickness, member.GetGlyphSize().cy);
    g->thickness = g->thicknessAbs = t;
    g->gap = t < 2 ? 2 : t;
    g->beamCount = BeamCountOf(member);
    if (member.GetStem()) {
        g->thickness = -g->thickness;
        g->gap = -g->gap;
    }
    // The members are laid out in tick order, so the last one knows the whole group: it gives
    // every stem the group's beam line.
    if (member.GetGroupNext())
        return;
    CSingleNoteItem* first = FirstMember(&member);
    const int line = BeamLine(first, member.GetStem() != 0, member.GetRow()->GetStepHeight());
    for (CSingleNoteItem* m = first; m; m = m->GetGroupNext())
        PlaceStem(*m, line);
    PlanPartialBeams(first);
}

void Draw(CScoreCanvas& dc, CSingleNoteItem& member)
{
    SBeamGeometry* g = member.GetBeamGeometry();
    if (!g || !member.GetRow() || member.GetGlyphSize().cy == 0)
        return;
    dc.DrawLine(g->stemTop, g->stemBottom, member.GetDrawColor(dc));
    if (member.GetGroupNext())
        return;
    const bool down = member.GetStem() != 0;
    constexpr COLORREF kBlack = RGB(0, 0, 0);
    for (CSingleNoteItem* r = FirstMember(&member); r;) {
        CSingleNoteItem* s = NextTickMember(r);
        if (!s)
            break;
        SBeamGeometry* gr = r->GetBeamGeometry();
        SBeamGeometry* gs = s->GetBeamGeometry();
        if (!gr || !gs) {
            r = s;
            continue;
        }
        int left, right, y;
        if (down) {
            left = gr->stemBottom.x;
            right = gs->stemBottom.x;
            y = std::max(gr->stemBottom.y, gs->stemBottom.y);
        } else {
            left = gr->stemTop.x;
            right = gs->stemTop.x;
            y = std::min(gr->stemTop.y, gs->stemTop.y);
        }
        // The first level joins every member; a further one joins the two where both have it,
        // else it is the partial beam of the one that has it, toward the other.
        const int d = gr->beamCount, e = gs->beamCount;
        const int thickness = gr->thickness, step = gr->thickness + gr->gap;
        for (int i = 0; i < std::max(d, e); ++i, y += step) {
            int l = left, rr = right;
            if (i > 0 && !(d > i && e > i)) {
                if (gr->stubsRight >> i & 1)
                    rr = left + StubLength(*r);
                else if (gs->stubsLeft >> i & 1)
                    l = right - StubLength(*s);
                else
                    continue;
            }
            const POINT poly[4] = {{l, y}, {rr, y}, {rr, y + thickness}, {l, y + thickness}};
            dc.FillPolygon(poly, 4, kBlack);
        }
        r = s;
    }
}

RECT Bounds(CScoreCanvas& dc, CSingleNoteItem& member, const RECT& own)
{
    SBeamGeometry* g = member.GetBeamGeometry();
    if (!g)
        return own;
    RECT box = own;
    static bool busy = false;
    if (!busy) {
        busy = true;
        for (CSingleNoteItem* m = FirstMember(&member); m; m = m->GetGroupNext())
            if (m != &member)
                box = Union(box, m->COneNoteItem::GetBounds(dc));
        busy = false;
    }
    const int top = std::min(g->stemTop.y, g->stemBottom.y) - g->thicknessAbs;
    const int bottom = std::max(g->stemTop.y, g->stemBottom.y) + g->thicknessAbs;
    box.top = std::min<int>(box.top, top);
    box.bottom = std::max<int>(box.bottom, bottom);
    return box;
}

RECT TupletNumberRect(CScoreCanvas& dc, CSingleNoteItem& member, const RECT& own)
{
    RECT box = own;
    for (CSingleNoteItem* m = FirstMember(&member); m; m = m->GetGroupNext())
        if (m != &member)
            box = Union(box, m->COneNoteItem::GetTupletNumberRect(dc));
    SBeamGeometry* g = member.GetBeamGeometry();
    if (g && !member.GetStem())
        box = Offset(box, 0, std::min<int>(0, g->stemTop.y - g->thicknessAbs - box.bottom));
    else if (g)
        box = Offset(box, 0, std::max<int>(0, g->stemBottom.y + g->thicknessAbs - box.top));
    return box;
}

void DrawTupletNumber(CScoreCanvas& dc, CSingleNoteItem& member, const RECT& rect)
{
    if (member.GetGroupNext())
        return;
    CScoreFontScope font(dc, CScoreCanvas::EFont::Text);
    const SIZE text = dc.GetTextExtent("3");
    dc.DrawText((rect.left + rect.right - text.cx) / 2, rect.top, "3", RGB(0, 0, 0));
}

}  // namespace BeamGroup
