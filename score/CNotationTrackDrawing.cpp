// CNotationTrack's drawing: staff lines, bar lines, the header, the signatures where they change,
// the caption and the tone labels.
#include "CNotationTrack.h"

#include "CBeatMap.h"
#include "CKeySigMap.h"
#include "CKeySigTrack.h"
#include "CKivMultiTrView.h"
#include "CKivSong.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CScale.h"
#include "CToneTrack.h"
#include "MusicUtils.h"
#include "ToneLabels.h"

#include <algorithm>

namespace {

constexpr COLORREF kInk = RGB(0, 0, 0);
// The tick grid a tone label's left edge snaps to in GetToneLabelRect. Only the drawn place is
// rounded; the event keeps its own tick.
constexpr int kToneStep = 240;
constexpr int kBarGlyph = '|';
// DrawBoldBarLine takes only the widths of these two glyphs as its measure; the lines themselves
// are drawn as a filled rectangle and a thin line.
constexpr int kBarPairAtStart = 121;
constexpr int kBarPairAtEnd = 122;

// Answers 1 or 2 and nothing more, so the centring of the time signature expects numbers below
// 100.
int Digits(int number) { return number >= 10 ? 2 : 1; }

}  // namespace

// ---- The content ----

void CNotationTrack::DrawBackground(CScoreCanvas& dc)
{
    if (!m_pMidiTrack)
        return;
    // The score font has to stay selected through the whole method: the gap of the double bar line
    // and the baselines of the signatures come from its glyph widths and ascent.
    CScoreFontScope score(dc, CScoreCanvas::EFont::Score);
    DrawStaffLines(dc, m_staffOrigin[0], m_nFirstStaffLines);
    if (HasSecondStaff())
        DrawStaffLines(dc, m_staffOrigin[1], m_nSecondStaffLines);
    DrawBarLines(dc);
    DrawMeasureSignatures(dc);
}

void CNotationTrack::DrawStaffLines(CScoreCanvas& dc, CPoint origin, int count)
{
    // The span for the header strip, from the row's x across the header's width. Outside the
    // header the view replaces both ends with the span of the lanes, which is why DrawLabel has to
    // set m_bDrawingHeader first.
    int left = origin.x, right = origin.x + m_pView->GetHeaderWidth();
    if (!m_bDrawingHeader)
        m_pView->GetLaneLineSpan(dc, left, right);
    for (int i = 0; i < count; ++i) {
        const int y = origin.y + i * m_nLineSpacing;
        dc.DrawLine(CPoint(left, y), CPoint(right, y), kInk);
    }
}

// Walks the bars and closes each with a line at its last tick, doubled where the next bar changes
// time signature or key. The song's final bar line is drawn last, over the plain one at the same
// x.
void CNotationTrack::DrawBarLines(CScoreCanvas& dc)
{
    const STickRange range = GetDrawnTicks(dc);
    const int from = m_pView->GetLayoutMode() == CKivView::LAYOUT_FOLDED ? range.from : GetRowStartTick(&dc);
    // Rounds the end up to a bar start, so the bar that holds range.to still gets its closing
    // line. With bars of 1920 ticks, a range ending at 2000 gives 3840: bar 1 is closed at 3839,
    // and bar 2 ends the loop because it starts after 2000.
    int to = range.to;
    if (const int toBar = CKivView::BarOfTick(to); to != CKivView::BarStartTick(toBar))
        to = CKivView::BarStartTick(toBar + 1);
    const int songEnd = m_pSong ? m_pSong->GetSongEnd() : 0;
    const int gap = 2 * dc.GetCharWidth(kBarGlyph);
    const CBeatMap* beats = CBeatMap::GetGlobal();
    for (int bar = CKivView::BarOfTick(from); bar < CKivView::kLastBar; ++bar) {
        const int start = CKivView::BarStartTick(bar);
        // A bar after the range is not the row's to close (in a system of the folded layout it
        // belongs to the next system).
        if (start > range.to)
            break;
        const int end = CKivView::BarStartTick(bar + 1) - 1;
        // The line stands at the bar's last tick, not at the next bar's first one: between the two
        // lies the next bar's left margin, where its signatures go.
        const int x = TickToRowX(&dc, end);
        dc.DrawLine(CPoint(x, m_nStaffTopY), CPoint(x, m_nStaffBottomY + 1), kInk);
        // The song's end is exclusive. The bar that ends there is not compared with what follows,
        // since it gets the bold final line instead of a double one.
        if (end + 1 < songEnd) {
            int numerator = 4, denominator = 4, nextNumerator = 4, nextDenominator = 4;
            beats->GetBeatAt(start, numerator, denominator);
            beats->GetBeatAt(end + 1, nextNumerator, nextDenominator);
            // Compares the staff's own keys, as DrawSignatureChange does, so the double line and
            // the new key signature appear under the same condition.
            const bool keyChanges = StaffKeyAt(start) != StaffKeyAt(end + 1);
            // The second line stands two '|' widths to the right. DrawSignatureChange leaves
            // three, so with a width of 4 the line is 8 along and the signature starts at 12,
            // clear of it.
            if (numerator != nextNumerator || denominator != nextDenominator || keyChanges)
                dc.DrawLine(CPoint(x + gap, m_nStaffTopY), CPoint(x + gap, m_nStaffBottomY + 1), kInk);
        }
        if (end > to)
            break;
    }
    if (songEnd > 0 && songEnd - 1 >= range.from && songEnd - 1 <= range.to)
        DrawBoldBarLine(dc, songEnd - 1, true);
}

// Works from the bar that holds the tick, so a tick inside the bar serves as well as its first or
// last. At the end the thick line closes the bar with the thin one to its left; at the start the
// thick line stands on the previous bar's closing line with the thin one to its right.
void CNotationTrack::DrawBoldBarLine(CScoreCanvas& dc, int tick, bool atEnd)
{
    const int w = dc.GetCharWidth(atEnd ? kBarPairAtEnd : kBarPairAtStart) * 12 / 20;
    const int bar = CKivView::BarOfTick(tick);
    int thick = 0, thin = 0;
    if (atEnd) {
        const int x = TickToRowX(&dc, CKivView::BarStartTick(bar + 1) - 1);
        // With a glyph width of 10, w is 6. For x at 500 the thick line fills 495 up to 501, so it
        // covers the plain bar line at 500, and the thin one stands at 490.
        thick = x - (w - 1);
        thin = thick - (w - 1);
    } else {
        const int x = TickToRowX(&dc, CKivView::BarStartTick(bar) - 1);
        thick = x;
        thin = x + 2 * (w - 1);
    }
    // A glyph width of 1 makes w 0 by integer division; the thick line then takes 2 units instead
    // of vanishing.
    dc.FillRect(CRect(thick, m_nStaffTopY, thick + (w < 1 ? 2 : w), m_nStaffBottomY + 1), kInk);
    dc.DrawLine(CPoint(thin, m_nStaffTopY), CPoint(thin, m_nStaffBottomY + 1), kInk);
}

void CNotationTrack::DrawMeasureSignatures(CScoreCanvas& dc)
{
    const int last = std::min(CKivView::BarOfTick(GetDrawnTicks(dc).to), CKivView::kLastBar);
    // Starts one bar after the row's first, because the signatures in force at the row's start are
    // drawn in the header.
    for (int bar = GetRowStartMeasure(&dc) + 1; bar <= last; ++bar)
        DrawSignatureChange(dc, bar);
}

// Lays the bar's new signatures out from left to right in its left margin: the key first, then the
// time signature centred in the width that remains.
void CNotationTrack::DrawSignatureChange(CScoreCanvas& dc, int measure)
{
    int left = 0, right = 0;
    GetViewBarMargins(measure, &dc, left, right);
    int x = GetOrigin().x + m_pView->GetBarX(measure);
    // The bar's first symbols reach back into the room every bar keeps before its first tick:
    // the signatures stand left of it.
    int width = left - GetBarLeadRoom();
    if (measure != m_pView->GetFirstVisibleBar()) {
        // Room for the double bar line before it.
        const int room = 3 * dc.GetCharWidth(kBarGlyph);
        x += room;
        width -= room;
    }
    const int start = CKivView::BarStartTick(measure);
    // The song's key change is none on a staff whose own key it only confirms.
    if (m_pSong && m_pSong->GetKeySigTrack() && CKeySigTrack::FindEventAt(start) &&
        StaffKeyAt(start) != StaffKeyAt(start - 1)) {
        const int keyWidth = DrawKeySignatureAt(dc, start, x);
        x += keyWidth;
        // For example, a margin of 60 with a lead room of 10 leaves 50; a '|' width of 4 takes 12
        // for the double line, leaving 38; a key 14 wide leaves 24 for the time signature, 26
        // right of the bar's x.
        width -= keyWidth;
    }
    const CBeatMap* beats = CBeatMap::GetGlobal();
    // Bar 0 has no bar before it to compare with. An entry that repeats the signature already in
    // force, such as 3/4 after 3/4, draws nothing.
    if (measure > 0 && beats->FindByStartTick(start) != beats->end()) {
        int numerator = 4, denominator = 4, before = 4, beforeDenominator = 4;
        beats->GetBeatAt(start, numerator, denominator);
        beats->GetBeatAt(start - 1, before, beforeDenominator);
        if (numerator != before || denominator != beforeDenominator)
            for (int staff = 0; staff < (HasSecondStaff() ? 2 : 1); ++staff)
                DrawTimeSignatureDigits(dc, numerator, denominator, CPoint(x, m_staffOrigin[staff].y), width);
    }
}

int CNotationTrack::DrawKeySignatureAt(CScoreCanvas& dc, int tick, int x)
{
    const CScale scale = KeyAt(tick, true);
    const int ascent = dc.GetFontAscent();
    // Text is placed by its top, so subtracting the ascent puts the glyphs' baseline on the
    // staff's bottom line. Clefs and the header's key signatures are placed the same way.
    DrawKeySignature(dc, GetFirstClef(), scale, CPoint(x, m_staffOrigin[0].y + m_nStaffHeight - ascent));
    if (HasSecondStaff())
        DrawKeySignature(dc, m_pMidiTrack->GetClef(1).GetCode(), scale,
                         CPoint(x, m_staffOrigin[1].y + m_nStaffHeight - ascent));
    // The width under the first clef stands for both staves; the caller moves the time signature
    // right by it.
    return scale.GetWidth(dc, GetFirstClef());
}

int CNotationTrack::DrawKeySignature(CScoreCanvas& dc, int clef, const CScale& scale, CPoint origin)
{
    return scale.Draw(dc, clef, origin, true);
}

void CNotationTrack::DrawTimeSignatureDigits(CScoreCanvas& dc, int numerator, int denominator, CPoint origin, int width)
{
    const int d = dc.GetCharWidth('0');
    const int ascent = dc.GetFontAscent();
    // Each number is centred in the width (a single digit beside two stands under their
    // middle): a number of two digits keeps within the room the bar keeps for two.
    auto draw = [&](int number, int baseline) {
        // In a width of 40 with digits 10 wide, the 12 of 12/8 starts 10 in and the 8 starts 15
        // in, so both share one middle.
        int x = origin.x + (width - Digits(number) * d) / 2;
        const int y = baseline - ascent;
        CString text;
        text.Format("%d", number);
        for (char c : text.str()) {
            if (dc.IsPrinting())
                dc.DrawCharAt(x, y, c);
            else
                dc.DrawNoteGlyph(x, y, c);
            x += d;
        }
    };
    // The numerator's baseline is the middle of the staff and the denominator's is the bottom
    // line, so each number has one half of the staff.
    draw(numerator, origin.y + m_nStaffHeight / 2);
    draw(denominator, origin.y + m_nStaffHeight);
}

// ---- The header ----

void CNotationTrack::DrawLabel(CScoreCanvas& dc)
{
    if (!m_pMidiTrack)
        return;
    // Moves the row, staves included, to x 0 until the method returns; the destructor puts the
    // origin back. The track name below relies on it too.
    CHeaderScope header(*this);
    // Has to be cleared again before leaving: while it is set, DrawStaffLines spans the header
    // strip instead of the lanes.
    m_bDrawingHeader = true;
    {
        CScoreFontScope score(dc, CScoreCanvas::EFont::Score);
        DrawStaffHeader(dc);
        if (HasSecondStaff())
            DrawSecondStaffHeader(dc);
    }
    DrawTrackName(dc);
    m_bDrawingHeader = false;
}

void CNotationTrack::DrawStaffHeader(CScoreCanvas& dc)
{
    const int shift = m_pMidiTrack->GetStaffOption();
    DrawStaffLines(dc, m_staffOrigin[0], m_nFirstStaffLines);
    DrawClef(dc, 0, m_staffOrigin[0]);
    DrawKeySignatureAtRowStart(dc, 1);
    DrawTimeSignatureAtRowStart(dc, 1);
    // A staff option of 1 on a row with two staves puts the sign at the second staff, drawn by
    // DrawSecondStaffHeader, so it shows once. Other values except 0 show it at the first staff.
    if (shift != 0 && !(HasSecondStaff() && shift == 1))
        DrawOctaveLabel(dc, m_staffOrigin[0]);
}

void CNotationTrack::DrawSecondStaffHeader(CScoreCanvas& dc)
{
    DrawStaffLines(dc, m_staffOrigin[1], m_nSecondStaffLines);
    DrawClef(dc, 1, m_staffOrigin[1]);
    DrawKeySignatureAtRowStart(dc, 2);
    DrawTimeSignatureAtRowStart(dc, 2);
    if (m_pMidiTrack->GetStaffOption() == 1)
        DrawOctaveLabel(dc, m_staffOrigin[1]);
}

void CNotationTrack::DrawClef(CScoreCanvas& dc, int staff, CPoint origin)
{
    m_pMidiTrack->GetClef(staff).Draw(dc, CPoint(origin.x, origin.y + m_nStaffHeight - dc.GetFontAscent()));
}

void CNotationTrack::DrawKeySignatureAtRowStart(CScoreCanvas& dc, int which)
{
    if (!m_pSong || !m_pSong->GetKeySigTrack())
        return;
    // The parameter counts staves from 1, while the origins and clefs count from 0.
    const int staff = which == 2 ? 1 : 0;
    const CScale scale = KeyAt(GetRowStartTick(&dc), true);
    const CPoint at(HeaderKeyX(dc, which), m_staffOrigin[staff].y + m_nStaffHeight - dc.GetFontAscent());
    CRect box = GetKeySignatureBox(dc, &scale);
    // The box is measured relative to the drawing point and moved there, so a key signature
    // outside the area being painted is skipped.
    box.OffsetRect(at);
    if (dc.IsVisible(box))
        DrawKeySignature(dc, m_pMidiTrack->GetClef(staff).GetCode(), scale, at);
}

void CNotationTrack::DrawTimeSignatureAtRowStart(CScoreCanvas& dc, int which)
{
    int numerator = 4, denominator = 4;
    // A row start before tick 0 is looked up as tick 0.
    CBeatMap::GetGlobal()->GetBeatAt(std::max(GetRowStartTick(&dc), 0), numerator, denominator);
    const CRect box = GetTimeSignatureBox(dc);
    DrawTimeSignatureDigits(dc, numerator, denominator, CPoint(HeaderTimeX(dc, which), m_staffOrigin[which == 2 ? 1 : 0].y),
                            box.Width());
}

void CNotationTrack::DrawOctaveLabel(CScoreCanvas& dc, CPoint origin)
{
    const int shift = m_pMidiTrack->GetStaffOption();
    if (shift == 0)
        return;
    CScoreFontScope text(dc, CScoreCanvas::EFont::Text);
    const CString label(shift < 0 ? "8va" : "8vb");
    // Measured by Recalc and 0 by 0 until then, so the sign can only be aligned to the right after
    // a layout.
    const CSize size = m_octaveLabelSize;
    // The marks of the row's first bar (a dynamic over its first note) reach back into the room
    // the bar keeps before its first tick: the sign ends before it, as the time signature does.
    const int x = m_pView->GetHeaderWidth() - std::max(m_nHeaderGap, GetBarLeadRoom()) - size.cx;
    // A negative option sets the sign directly on top of the staff, a positive one 2 below its
    // bottom line.
    const int y = shift < 0 ? origin.y - size.cy : origin.y + m_nStaffHeight + 2;
    dc.DrawText(x, y, label, kInk);
}

void CNotationTrack::DrawTrackName(CScoreCanvas& dc)
{
    CString caption;
    m_pView->FormatTrackLabel(caption, m_pTrack);
    CScoreFontScope text(dc, CScoreCanvas::EFont::Text);
    const CPoint at(GetOrigin().x + 2, GetOrigin().y);
    dc.DrawText(at.x, at.y, caption, kInk);
    // The caption's second line starts one text height plus 2 below the name, so the text font has
    // to be selected at this point.
    if (m_bShowToneNames)
        DrawToneCaption(dc, CPoint(at.x, at.y + dc.GetFontHeight() + 2));
}

void CNotationTrack::DrawToneCaption(CScoreCanvas& dc, CPoint point)
{
    if (const CToneTrack* tone = m_pSong ? m_pSong->GetToneTrack() : nullptr)
        dc.DrawText(point.x, point.y, tone->GetName(), kInk);
}

// ---- Tone labels ----

void CNotationTrack::DrawEvent(CScoreCanvas& dc, CMidiEvent* event)
{
    // Passing these tests is not enough for a label to show: DrawToneLabel also needs a place for
    // it from the last LayOutRange.
    if (event->GetKind() == MEK_PROGRAM_CHANGE && m_bShowToneNames && (m_nStyleFlags & 8) && event->GetState() != 4)
        DrawToneLabel(dc, event);
}

CString CNotationTrack::GetToneName(const CMidiEvent* event, int msb, int lsb) const
{
    return GetProgramToneName(event, msb, lsb, m_pTrack && m_pTrack->GetId() == CSong::kDrumTrackId);
}

CString CNotationTrack::GetToneLabelText(const CMidiEvent* event) const
{
    // Starts from bank 0:0, for which the label is the tone's name alone.
    int msb = 0, lsb = 0;
    FindBankSelect(m_pMidiTrack, event, msb, lsb, nullptr, nullptr);
    return FormatToneLabel(GetToneName(event, msb, lsb), msb, lsb);
}

// Measures the text, then lets PlaceToneLabelOf choose the line and the room among the
// neighbouring labels. The rectangle can come out narrower than the text; LayOutRange cuts the
// text to fit.
CRect CNotationTrack::GetToneLabelRect(CScoreCanvas& dc, const CMidiEvent* event, const CString& text)
{
    if (!event || event->GetKind() != MEK_PROGRAM_CHANGE)
        return CRect(0, 0, 0, 0);
    // Stays selected until the end because the geometry's callbacks measure the neighbours' labels
    // with the same canvas.
    CScoreFontScope font(dc, CScoreCanvas::EFont::Text);
    const auto measure = [&dc](const CString& t) { return int(dc.GetTextExtent(t).cx); };
    const auto left = [this](const CMidiEvent* e) {
        return TickToX(CBeatMap::GetGlobal()->SnapNearest(e->GetTick(), kToneStep)) + m_staffOrigin[0].x + 2;
    };
    const int height = dc.GetTextExtent(text).cy;
    // Without a MIDI track the label keeps this place: the lower line and its full width.
    SToneLabelPlace place{0, measure(text)};
    if (m_pMidiTrack) {
        // The band over the staff has two lines: the tone's, and above it the track name's,
        // which holds nothing over the bars.
        SToneLabelGeometry geometry;
        geometry.left = left;
        geometry.width = [&](const CMidiEvent* e) { return e == event ? measure(text) : measure(GetToneLabelText(e)); };
        // Undoes the offset that left adds, staff origin plus 2, before asking for the tick; an x
        // left of the staff counts as 0.
        geometry.tickAt = [this](int x) { return m_pView->XToTick(std::max(x - m_staffOrigin[0].x - 2, 0)); };
        geometry.lines = 2;
        place = PlaceToneLabelOf(*m_pMidiTrack, event, geometry);
    }
    const int x = left(event);
    const int bottom = m_staffOrigin[0].y - m_nTopMargin - place.line * height;
    return CRect(x, bottom - height, x + std::min(measure(text), place.width), bottom);
}

void CNotationTrack::LayOutRange(CScoreCanvas& dc, const STickRange& range)
{
    // The map is keyed by event pointers, so each layout starts empty and keeps no entry of an
    // event that has since gone.
    m_toneLabels.clear();
    // With the bar on either side: a paint draws from the bar whose room shows left of the
    // first one shown, and a label reaches into the bars after its own.
    const int from = CKivView::BarStartTick(std::max(CKivView::BarOfTick(range.from) - 1, 0));
    // The end is the last tick of the bar after the range: for a range over bars 4 to 6 the labels
    // of bars 3 to 7 are placed. The minimum keeps the bar number within the view's bars.
    const int to = CKivView::BarStartTick(std::min(CKivView::BarOfTick(range.to) + 2, int(CKivView::kBars))) - 1;
    ForEachToneLabel(dc, from, to, [&](const CMidiEvent* event, const CString& text, const CRect& rect) {
        CScoreFontScope font(dc, CScoreCanvas::EFont::Text);
        m_toneLabels[event] = {rect, FitToneLabel(text, rect.Width(), [&dc](const CString& t) { return int(dc.GetTextExtent(t).cx); })};
    });
}

void CNotationTrack::DrawToneLabel(CScoreCanvas& dc, const CMidiEvent* event)
{
    if (!m_bShowToneNames)
        return;
    // Only what the layout placed: a label is measured against its neighbours, never in a paint.
    const auto placed = m_toneLabels.find(event);
    // A program change outside the bars last laid out, or added since, has no entry and stays
    // without a label until LayOutRange runs again.
    if (placed == m_toneLabels.end() || !dc.IsVisible(placed->second.rect))
        return;
    CScoreFontScope font(dc, CScoreCanvas::EFont::Text);
    dc.DrawText(placed->second.rect.left, placed->second.rect.top, placed->second.text, GetEventColor(event));
}
