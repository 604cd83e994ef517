/*
 * Keeps a lane of short texts that snap to bar starts, and edits them in place. A double click
 * turns the point into a pair, the event found there (or null) and a tick, which travels with the
 * editor as its target. EndInPlaceEdit reads that pair back and removes, rewrites or creates the
 * event within one undo step. GetLabelRect builds on GetEventLabelPos and FormatEventText, so
 * overriding either one also moves or resizes the editor over an existing label.
 */
#include "CMemoConductorTrack.h"

#include "CBeatMap.h"
#include "CEventList.h"
#include "CKivDoc.h"
#include "CKivMultiTrView.h"
#include "CKivSong.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CModalRunner.h"
#include "CPart.h"
#include "CStUndoRegister.h"
#include "CStringTable.h"
#include "EEditTool.h"
#include "KivResourceIds.h"

#include <algorithm>
#include <iterator>

CMemoConductorTrack::CMemoConductorTrack(CKivMultiTrView* view, CTrack* track) : CTextConductorTrack(view, track) {}

CString CMemoConductorTrack::FormatEventText(CMusicEvent* event) { return TextOfEvent(dynamic_cast<CMidiEvent*>(event)); }

void CMemoConductorTrack::Recalc(CScoreCanvas& dc)
{
    CTextConductorTrack::Recalc(dc);
    // Set after the base call so that this height stands: three stacked lines of 12 pixels give 3
    // * 12 + 4 = 40.
    m_nLaneHeight = LayOutStackLines() * GetTextHeight() + 4;
}

CPoint CMemoConductorTrack::GetEventLabelPos(CScoreCanvas& dc, CMusicEvent* event)
{
    return GetLabelPos(dc, event->GetTick()) + CPoint(0, StackLineOf(event) * GetTextHeight());
}

CRect CMemoConductorTrack::GetLabelRect(CScoreCanvas& dc, CMusicEvent* event)
{
    CRect rect = MeasureLabel(dc, FormatEventText(event));
    rect.OffsetRect(GetEventLabelPos(dc, event));
    return rect;
}

CMusicEvent* CMemoConductorTrack::EventAtPoint(CScoreCanvas& dc, CPoint point)
{
    return LabelAtPoint(dc, dynamic_cast<CMusicTrack*>(m_pTrack), point);
}

void CMemoConductorTrack::GetLaneMetrics(CScoreCanvas& dc, CRect& rect)
{
    CTextConductorTrack::GetLaneMetrics(dc, rect);
    // Shifts the whole rectangle, keeping its width: a left edge at 130 in a bar starting at 100
    // moves by -30. Ticks before the song count as 0.
    const int bar = CKivView::BarOfTick(std::max(LabelXToTick(dc, rect.left), 0));
    rect.OffsetRect(TickToLabelX(dc, CKivView::BarStartTick(bar)) - rect.left, 0);
}

int CMemoConductorTrack::PointToLabelTick(CScoreCanvas& dc, CPoint point)
{
    const int tick = CTextConductorTrack::PointToLabelTick(dc, point);
    return CKivView::BarStartTick(CKivView::BarOfTick(std::max(tick, 0)));
}

bool CMemoConductorTrack::ValidateLabelText(const CString& text)
{
    if (StoredLength(text) <= kMaxBytes)
        return true;
    CString message;
    message.Format(kiv::LoadResString(IDS_TEXT_TOO_LONG).c_str(), kMaxBytes);
    AfxMessageBox(message, MB_OK);
    return false;
}

CMidiEvent* CMemoConductorTrack::FindLabelEventAt(CScoreCanvas& dc, CPoint point)
{
    if (auto* label = dynamic_cast<CMidiEvent*>(EventAtPoint(dc, point)))
        return label;
    auto* track = dynamic_cast<CMidiTrack*>(m_pTrack);
    const int tick = std::max(RowXToTick(&dc, point.x), 0);
    CPart* part = track ? track->GetPartAt(tick) : nullptr;
    if (!part)
        return nullptr;
    const int start = CKivView::BarStartTick(CKivView::BarOfTick(tick));
    // Only events exactly on the bar's first tick are candidates; one elsewhere in the bar is
    // found through its label alone.
    const auto [first, last] = part->GetEvents().equal_range(start);
    if (first == last)
        return nullptr;
    // Above the first line's text counts as the first line.
    const int line = (point.y - GetLabelPos(dc, start).y) / std::max(GetTextHeight(), 1);
    auto it = first;
    if (line > 0 && std::distance(first, last) > line)
        std::advance(it, line);
    return dynamic_cast<CMidiEvent*>(it->second);
}

bool CMemoConductorTrack::OnLButtonDblClk(CScoreCanvas& dc, UINT, CPoint point)
{
    CKivDoc* doc = GetDoc();
    if (!doc || doc->GetEditTool() != EDIT_TOOL_ARROW)
        return false;
    int tick = PointToLabelTick(dc, point);
    // A tick that fails the limit check still counts as handled, so the click ends here without an
    // editor.
    if (!CheckMeasureLimit(tick))
        return true;
    CRect rect;
    CString text;
    CMidiEvent* event = FindLabelEventAt(dc, point);
    if (event) {
        // The editor stands on the label it edits.
        tick = event->GetTick();
        rect = GetLabelRect(dc, event);
        text = FormatEventText(event);
    } else {
        // The X's only give an empty editor its size; its text stays empty.
        rect = MeasureLabel(dc, "XXXXXXXX");
        rect.OffsetRect(GetLabelPos(dc, tick));
        GetLaneMetrics(dc, rect);
    }
    OpenEditor(dc, MapEditRect(rect), text, {event, tick});
    return true;
}

void CMemoConductorTrack::EndInPlaceEdit(CScoreCanvas& dc, const SGridDispInfo* notice)
{
    SEditEnd end;
    if (!TakeEditorEnd(dc, notice, end) || !end.target || !notice || end.key == VK_ESCAPE)
        return;
    const SEditTarget& target = *end.target;
    CString text = end.text;
    if (!text.IsEmpty()) {
        if (!ValidateLabelText(text))
            return;
        NormalizeLabelText(text);
    }
    CKivDoc* doc = GetDoc();
    auto* track = dynamic_cast<CMidiTrack*>(m_pTrack);
    // Compares the text as typed, before normalizing, so an untouched text is never rewritten just
    // because normalizing would alter it.
    if (end.text == end.initial || !doc || !track || !m_pSong)
        return;
    const int tick = target.tick;
    const std::string bytes = StoredText(text);
    // The text the editor opened on, unless it has gone meanwhile: then a new one.
    CMidiEvent* existing = HeldAt(target.event, tick);
    if (text.IsEmpty() && !existing)
        return;  // nothing to remove: no undo step
    // Read before anything changes, because UpdateEnd may move the end and AnnounceMove needs both
    // values.
    const int oldEnd = m_pSong->GetSongEnd();
    // Made before PreparePart, so that the register precedes every change below. Each path from
    // here on must end in Cancel or Commit.
    const auto reg = MakeTrackRegister(*doc, *track);
    CPart* part = m_pSong->PreparePart(track, tick);
    if (!part) {
        reg->Cancel();
        return;
    }
    // An empty text without an event has already returned, so the last branch always has something
    // to store.
    if (existing && text.IsEmpty()) {
        m_pSong->RemoveEvent(existing, part, false, false, false);
    } else if (existing) {
        existing->SetData(reinterpret_cast<const BYTE*>(bytes.data()), int(bytes.size()));
    } else {
        auto* event = new CMidiEvent(track->GetPort(), track->GetChannel(), tick, MEK_META, int(bytes.size()),
                                     reinterpret_cast<const BYTE*>(bytes.data()));
        // The type comes from a virtual method, so a derived lane can store another type through
        // this same path.
        event->SetA(GetTextMetaType());
        event->SetTrack(track, true);
        m_pSong->AddEventToPart(event, part);
    }
    m_pSong->UpdateEnd(false);
    AnnounceMove(doc, {tick, tick + 2}, oldEnd, m_pSong->GetSongEnd());
    reg->Commit();
}
