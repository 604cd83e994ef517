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
#include <climits>

CMemoConductorTrack::CMemoConductorTrack(CKivMultiTrView* view, CTrack* track) : CTextConductorTrack(view, track) {}

CString CMemoConductorTrack::FormatEventText(CMusicEvent* event) { return TextOfEvent(dynamic_cast<CMidiEvent*>(event)); }

void CMemoConductorTrack::Recalc(CScoreCanvas& dc)
{
    CTextConductorTrack::Recalc(dc);
    m_nLaneHeight = CountLines() * GetTextHeight() + 4;
}

int CMemoConductorTrack::CountLines()
{
    auto* track = dynamic_cast<CMusicTrack*>(m_pTrack);
    if (!m_linesWatch.Changed(track))
        return m_nLines;
    m_nLines = 1;
    if (!track)
        return m_nLines;
    for (const auto& [start, part] : track->GetParts()) {
        int run = 0;
        int tick = INT_MIN;
        for (const auto& [at, event] : part->GetEvents()) {
            run = at == tick ? run + 1 : 1;
            tick = at;
            m_nLines = std::max(m_nLines, run);
        }
    }
    return m_nLines;
}

int CMemoConductorTrack::LineOf(const CMusicEvent* event)
{
    // Most tracks hold one text a tick: every label stands on the first line.
    if (CountLines() == 1)
        return 0;
    auto* track = dynamic_cast<CMusicTrack*>(m_pTrack);
    CPart* part = track ? track->GetPartAt(event->GetTick()) : nullptr;
    if (!part)
        return 0;
    int line = 0;
    for (auto [it, last] = part->GetEvents().equal_range(event->GetTick()); it != last; ++it, ++line)
        if (it->second == event)
            return line;
    return 0;
}

CPoint CMemoConductorTrack::GetEventLabelPos(CScoreCanvas& dc, CMusicEvent* event)
{
    return GetLabelPos(dc, event->GetTick()) + CPoint(0, LineOf(event) * GetTextHeight());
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
    auto* track = dynamic_cast<CMidiTrack*>(m_pTrack);
    const int tick = std::max(RowXToTick(&dc, point.x), 0);
    CPart* part = track ? track->GetPartAt(tick) : nullptr;
    if (!part)
        return nullptr;
    const int start = CKivView::BarStartTick(CKivView::BarOfTick(tick));
    const CEventList& events = part->GetEvents();
    const auto it = events.lower_bound(start);
    return it != events.end() && it->first == start ? dynamic_cast<CMidiEvent*>(it->second) : nullptr;
}

bool CMemoConductorTrack::OnLButtonDblClk(CScoreCanvas& dc, UINT, CPoint point)
{
    CKivDoc* doc = GetDoc();
    if (!doc || doc->GetEditTool() != EDIT_TOOL_ARROW)
        return false;
    int tick = PointToLabelTick(dc, point);
    if (!CheckMeasureLimit(tick))
        return true;
    CRect rect;
    CString text;
    if (CMidiEvent* event = FindLabelEventAt(dc, point)) {
        tick = event->GetTick();
        rect = GetLabelRect(dc, event);
        text = FormatEventText(event);
    } else {
        rect = MeasureLabel(dc, "XXXXXXXX");
        rect.OffsetRect(GetLabelPos(dc, tick));
    }
    // Fitted where the rows see it, then shown where the view shows it.
    GetLaneMetrics(dc, rect);
    OpenEditor(dc, MapEditRect(rect), text, TickData(tick));
    return true;
}

void CMemoConductorTrack::EndInPlaceEdit(CScoreCanvas& dc, const SGridDispInfo* notice)
{
    SEditEnd end;
    if (!TakeEditorEnd(dc, notice, end) || !notice || end.key == VK_ESCAPE)
        return;
    CString text = end.text;
    if (!text.IsEmpty()) {
        if (!ValidateLabelText(text))
            return;
        NormalizeLabelText(text);
    }
    CKivDoc* doc = GetDoc();
    auto* track = dynamic_cast<CMidiTrack*>(m_pTrack);
    if (end.text == end.initial || !doc || !track || !m_pSong)
        return;
    const int tick = DataTick(end.data);
    const std::string bytes = StoredText(text);
    // The event the text replaces: the first of its part at exactly the tick.
    CMidiEvent* existing = nullptr;
    if (CPart* part = track->GetPartAt(tick)) {
        const auto it = part->GetEvents().lower_bound(tick);
        if (it != part->GetEvents().end() && it->first == tick)
            existing = dynamic_cast<CMidiEvent*>(it->second);
    }
    if (text.IsEmpty() && !existing)
        return;  // nothing to remove: no undo step
    const int oldEnd = m_pSong->GetSongEnd();
    const auto reg = MakeTrackRegister(*doc, *track);
    CPart* part = m_pSong->PreparePart(track, tick);
    if (!part) {
        reg->Cancel();
        return;
    }
    if (existing && text.IsEmpty()) {
        m_pSong->RemoveEvent(existing, part, false, false, false);
    } else if (existing) {
        existing->SetData(reinterpret_cast<const BYTE*>(bytes.data()), int(bytes.size()));
    } else {
        auto* event = new CMidiEvent(track->GetPort(), track->GetChannel(), tick, MEK_META, int(bytes.size()),
                                     reinterpret_cast<const BYTE*>(bytes.data()));
        event->SetA(GetTextMetaType());
        event->SetTrack(track, true);
        m_pSong->AddEventToPart(event, part);
    }
    m_pSong->UpdateEnd(false);
    AnnounceMove(doc, {tick, tick + 2}, oldEnd, m_pSong->GetSongEnd());
    reg->Commit();
}
