// CPianoView's painting: the key rows, the grid, the notes and the caret into the window's image,
// and the tone labels it draws for the tone lane.
#include "CPianoView.h"

#include "CBeatMap.h"
#include "CCaret.h"
#include "CDC.h"
#include "CDCObjectGuard.h"
#include "CDrumDrawer.h"
#include "CEventList.h"
#include "CInstrument.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "Cp936.h"
#include "DrawHelpers.h"
#include "EEditTool.h"
#include "EventUtils.h"
#include "MusicUtils.h"
#include "ShellUtils.h"
#include "ToneFiles.h"
#include "ToneLabels.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The base colour at the velocity's share, never below a fifth of it.
COLORREF VelocityColour(COLORREF base, int velocity)
{
    const int percent = std::max(std::clamp(velocity, 0, 127) * 100 / 127, 20);
    return RGB(GetRValue(base) * percent / 100, GetGValue(base) * percent / 100, GetBValue(base) * percent / 100);
}

// The colour inside a note's frame: selected, blinking, or its velocity's share of the track's.
COLORREF NoteFill(const CMidiEvent& note, COLORREF base)
{
    if (note.IsSelected())
        return InvertColor(base);
    if (note.GetState() & 1)
        return CPianoView::kBlinkColour;
    return VelocityColour(base, note.GetB());
}

// A note tied from the one before it carries a mark on its left edge.
bool HasTieMark(const CMidiEvent& note) { return note.IsTied() && note.GetTieFrom() != -1; }

}  // namespace

void CPianoView::OnDraw(CDC* dc)
{
    CKivDoc* doc = GetKivDoc();
    CRect clip;
    // Without its picture (memory ran out at the last size) the roll keeps what it showed.
    if (!doc || !m_pTrack || !m_surface.GetDC() || m_bRelayingOut || dc->GetClipBox(&clip) == NULLREGION || clip.IsRectEmpty())
        return;
    // Straight into the window's image, which the screen shows only once painting is done: a copy
    // through a picture of our own would cost as much again as the painting at a screen scale of 2.
    const STickRange notes = RectToTickRange(clip, true);
    const STickRange grid = RectToTickRange(clip, false);
    DrawKeyRows(dc, clip);
    if (doc->GetEditTool() != EDIT_TOOL_TRACK_UNIT)
        DrawGrid(dc, grid);
    if (!m_selection.IsRectEmpty())
        InvertClipRect(dc, m_selection);
    DrawNotes(dc, notes, clip);
    if (m_pGhost && doc->GetEditTool() == EDIT_TOOL_PENCIL)
        m_pGhost->Draw(dc, &clip);
    if (m_pCaret)
        m_pCaret->Draw(dc);
}

void CPianoView::DrawKeyRows(CDC* dc, const CRect& clip)
{
    // Each pixel is filled once, the plain strips between the shaded rows and the rows themselves:
    // filling the whole area first and the rows over it cost half as much again.
    const CPoint offset = dc->GetDrawOffset();
    auto fill = [&](int top, int bottom, COLORREF colour) {
        if (top >= bottom)
            return;
        CRect strip(clip.left, top, clip.right, bottom);
        strip.OffsetRect(offset);
        dc->FillSolidRect(&strip, colour);
    };
    const bool drum = IsDrumTrack();
    int filled = clip.top;  // all above it is painted
    for (int key = CDrumDrawer::kKeys - 1; key >= 0; --key) {
        CRect row;
        const int colour = m_pDrawer->GetRowRect(key, row);
        const bool shaded = drum ? key % 2 == 0 : colour == CDrumDrawer::KEY_BLACK;
        if (!shaded || row.bottom <= clip.top || row.top >= clip.bottom)
            continue;
        fill(filled, std::min(row.top, clip.bottom), kBackground);
        fill(std::max(row.top, clip.top), std::min(row.bottom, clip.bottom), kShadedRow);
        filled = std::max(filled, std::min(row.bottom, clip.bottom));
    }
    fill(filled, clip.bottom, kBackground);
}

void CPianoView::DrawNotes(CDC* dc, const STickRange& range, const CRect& clip)
{
    CKivDoc* doc = GetKivDoc();
    CKivSong* song = GetSong();
    if (!song || song->GetSongEnd() <= 0)
        return;
    const int to = std::min(range.to + kLookBack, song->GetSongEnd() - 1);
    const bool requestRuns = doc->IsBusy(CKivDoc::BUSY_EDIT_REQUEST);
    const COLORREF colour = GetTrackNoteColour();
    // A note drawn right after one of the same key, time and colour paints the same pixels again:
    // a file may pile thousands of notes of one key on one tick, one over the other.
    const CMidiEvent* drawn = nullptr;
    const auto paintsAsDrawn = [&](const CMidiEvent& note) {
        return drawn && note.GetTick() == drawn->GetTick() && note.GetLength() == drawn->GetLength() && note.GetA() == drawn->GetA()
            && NoteFill(note, colour) == NoteFill(*drawn, colour) && HasTieMark(note) == HasTieMark(*drawn);
    };
    for (const auto& [start, part] : m_pTrack->GetParts()) {
        const CEventList& events = part->GetEvents();
        const int from = std::max(range.from - GetLookBack(part.get()), 0);
        if (from > to)
            continue;
        const auto last = events.upper_bound(to);
        for (auto it = events.lower_bound(from); it != last; ++it) {
            const auto* note = dynamic_cast<const CMidiEvent*>(it->second);
            // Notes a running edit is about to insert show only once they are in.
            if (!note || note->GetKind() != MEK_NOTE || (requestRuns && (note->GetState() & 4)) || paintsAsDrawn(*note))
                continue;
            DrawNote(dc, note, colour, &clip);
            drawn = note;
        }
    }
}

void CPianoView::DrawNote(CDC* dc, const CMidiEvent* event, COLORREF base, const CRect* clip)
{
    if (!event || event->GetKind() != MEK_NOTE)
        return;
    CRect r = GetEventRect(event);
    // A note of a tick or two is as narrow as a pixel; it still shows.
    r.right = std::max(r.right, r.left + 1);
    CRect meet;
    if (clip && !meet.IntersectRect(r, *clip))
        return;
    const COLORREF fill = NoteFill(*event, base);
    const COLORREF background = dc->GetBkColor();
    CRect at = r;
    at.OffsetRect(dc->GetDrawOffset());
    // The frame's colour under the whole bar, the fill inside it: the framed bar in two fills.
    dc->FillSolidRect(&at, kNoteFrame);
    at.DeflateRect(1, 1);
    if (!at.IsRectEmpty())
        dc->FillSolidRect(&at, fill);
    if (HasTieMark(*event)) {
        // The mark of a note tied from the one before it, on its left edge.
        const int d = std::max(r.Height() / 2, 2);
        const CPoint centre(r.left, (r.top + r.bottom) / 2);
        CRect mark(centre.x - d, centre.y - d / 2, centre.x + d, centre.y + d / 2);
        mark.OffsetRect(dc->GetDrawOffset());
        dc->FillSolidRect(&mark, RGB(0, 0, 0));
    }
    dc->SetBkColor(background);
}

// ---- Tone labels ----

CString CPianoView::GetToneLabelText(const CMidiEvent* event) const
{
    int msb = 0, lsb = 0;
    FindBankSelect(m_pTrack, event, msb, lsb, nullptr, nullptr);
    return FormatToneLabel(GetProgramToneName(event, msb, lsb, IsDrumTrack()), msb, lsb);
}

CRect CPianoView::PlaceToneLabel(CDC* dc, const CMidiEvent* event, CString* text)
{
    const CString whole = GetToneLabelText(event);
    const auto measure = [dc](const CString& t) { return int(dc->GetTextExtent(t).cx); };
    const int height = dc->GetTextExtent(whole).cy;
    const int bottom = GetBorderSize().cy + GetRulerHeight() - 1;
    // The lane is as tall as the ruler: two lines of its text, one above the other.
    const int lineStep = std::abs(int(m_textFont.LogFont().lfHeight)) + GetRulerMargin();
    SToneLabelPlace place{0, std::min(measure(whole), kToneLabelMaxWidth)};
    if (m_pTrack) {
        SToneLabelGeometry geometry;
        geometry.left = [this](const CMidiEvent* e) { return TickToX(e->GetTick()) + 2; };
        geometry.width = [&](const CMidiEvent* e) { return e == event ? measure(whole) : measure(GetToneLabelText(e)); };
        geometry.tickAt = [this](int x) { return XToTick(std::max(x - 2, 0)); };
        geometry.lines = std::max(1, bottom / std::max(lineStep, 1));
        place = PlaceToneLabelOf(*m_pTrack, event, geometry);
    }
    const CString shown = FitToneLabel(whole, place.width, measure);
    if (text)
        *text = shown;
    const int left = TickToX(event->GetTick()) + 2;
    const int lineBottom = bottom - place.line * lineStep;
    return CRect(left, lineBottom - height, left + measure(shown), lineBottom);
}

CRect CPianoView::GetToneLabelRect(CDC* dc, const CMidiEvent* event)
{
    CDCObjectGuard font(dc, dc->SelectObject(&m_textFont));
    return PlaceToneLabel(dc, event, nullptr);
}

void CPianoView::DrawToneLabel(CDC* dc, const CMidiEvent* event, const CRect* clip)
{
    CString text;
    const CRect r = PlaceToneLabel(dc, event, &text);
    CRect meet;
    if (clip && !meet.IntersectRect(r, *clip))
        return;
    TextOutColor(dc, r.left, r.top, text, GetNoteColor(event, false), TRANSPARENT);
}

void CPianoView::DrawToneLabels(CDC* dc, const STickRange& range)
{
    if (!m_pTrack)
        return;
    const int from = BarStartTick(BarOfTick(range.from));
    const int to = BarStartTick(BarOfTick(range.to) + 1) - 1;
    CRect clip;
    dc->GetClipBox(&clip);
    CDCObjectGuard font(dc, dc->SelectObject(&m_textFont));
    for (const auto& [start, part] : m_pTrack->GetParts()) {
        const CEventList& events = part->GetEvents();
        const auto last = events.upper_bound(to);
        for (auto it = events.lower_bound(from); it != last; ++it)
            if (const auto* event = dynamic_cast<const CMidiEvent*>(it->second); event && event->GetKind() == MEK_PROGRAM_CHANGE)
                DrawToneLabel(dc, event, nullptr);
    }
}

CMidiEvent* CPianoView::ToneLabelAt(CDC* dc, CPoint layout)
{
    if (!m_pTrack || !dc)
        return nullptr;
    const int bar = std::min(XToBar(layout.x - GetOrigin().x), kLastBar);
    const int from = BarStartTick(bar);
    const int to = BarStartTick(bar + 1) - 1;
    for (const auto& [start, part] : m_pTrack->GetParts()) {
        const CEventList& events = part->GetEvents();
        const auto last = events.upper_bound(to);
        for (auto it = events.lower_bound(from); it != last; ++it) {
            auto* event = dynamic_cast<CMidiEvent*>(it->second);
            if (!event || event->GetKind() != MEK_PROGRAM_CHANGE || !GetToneLabelRect(dc, event).PtInRect(layout))
                continue;
            if (!event->GetTrack())
                event->SetTrack(m_pTrack, false);
            return event;
        }
    }
    return nullptr;
}
