/*
 * Shows volume events as number labels and edits them in place. A double click settles on a tick,
 * either that of the label hit or a snapped one, and opens an editor that carries the tick but no
 * event. When the editor closes, the event is looked up again by that tick and is then changed,
 * added or removed under an undo register. Key moves pass through MoveTargetTick, and CanMoveEvent
 * then refuses tick 0.
 */
#include "CVolumeConductorTrack.h"

#include "CBeatMap.h"
#include "CEventList.h"
#include "CInPlaceEdit.h"
#include "CKivDoc.h"
#include "CKivMultiTrView.h"
#include "CKivSong.h"
#include "CMBT.h"
#include "CPart.h"
#include "CStUndoRegister.h"
#include "CStringTable.h"
#include "CVolumeEvent.h"
#include "CVolumeTrack.h"
#include "EEditTool.h"
#include "KivResourceIds.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>

namespace {

constexpr int kMaxVolume = 127;

}  // namespace

CVolumeConductorTrack::CVolumeConductorTrack(CKivMultiTrView* view, CTrack* track) : CTextConductorTrack(view, track) {}

CVolumeTrack* CVolumeConductorTrack::GetVolumeTrack() const { return dynamic_cast<CVolumeTrack*>(m_pTrack); }

CString CVolumeConductorTrack::FormatEventText(CMusicEvent* event)
{
    // The cast gives null both for a null event and for one of another class; the text then stays
    // empty.
    const auto* volume = dynamic_cast<CVolumeEvent*>(event);
    CString text;
    if (volume)
        text.Format("%d", volume->GetVolume());
    return text;
}

CMusicEvent* CVolumeConductorTrack::EventAtPoint(CScoreCanvas& dc, CPoint point)
{
    return LabelAtPoint(dc, GetVolumeTrack(), point);
}

bool CVolumeConductorTrack::OnLButtonDblClk(CScoreCanvas& dc, UINT, CPoint point)
{
    CKivDoc* doc = GetDoc();
    CVolumeTrack* track = GetVolumeTrack();
    if (!doc || doc->GetEditTool() != EDIT_TOOL_ARROW || !track)
        return false;
    // -1 stands for no label hit; both loops and the snapping below test for it.
    int tick = -1;
    CString text;
    CRect rect;
    for (const auto& [start, part] : track->GetParts()) {
        for (const auto& [at, event] : part->GetEvents()) {
            if (!dynamic_cast<CVolumeEvent*>(event))
                continue;
            rect = GetLabelRect(dc, event);
            if (rect.PtInRect(point)) {
                tick = event->GetTick();
                text = FormatEventText(event);
                break;
            }
        }
        if (tick >= 0)
            break;
    }
    if (tick < 0) {
        tick = std::max(0, CBeatMap::GetGlobal()->SnapNearest(RowXToTick(&dc, point.x), kStep));
        // The volume that stands where a new one would go, else a new one.
        if (CVolumeEvent* volume = track->FindEventAt(tick)) {
            text = FormatEventText(volume);
            rect = GetLabelRect(dc, volume);
        } else {
            text = "100";
            rect = MeasureLabel(dc, text);
            rect.OffsetRect(GetLabelPos(dc, tick));
        }
    }
    // True even without an editor: the click counts as handled.
    if (!CheckMeasureLimit(tick))
        return true;
    if (CInPlaceEdit* editor = OpenEditor(dc, MapEditRect(rect), text, {nullptr, tick})) {
        editor->SetNumeric(0, kMaxVolume);
        editor->SetSpin(TRUE);
    }
    return true;
}

void CVolumeConductorTrack::EndInPlaceEdit(CScoreCanvas& dc, const SGridDispInfo* notice)
{
    SEditEnd end;
    // TakeEditorEnd stands first so that the editor's end is taken even when Escape or a missing
    // target then drops the text.
    if (!TakeEditorEnd(dc, notice, end) || !end.target || !notice || end.key == VK_ESCAPE)
        return;
    CKivDoc* doc = GetDoc();
    CVolumeTrack* track = GetVolumeTrack();
    if (!doc || !track || !m_pSong)
        return;
    // Key 0 means that no exit key was pressed. With an exit key an unchanged text still goes on,
    // so the offered "100" can be accepted as it stands.
    const bool changed = end.text != end.initial;
    if (!changed && end.key == 0)
        return;
    const int tick = end.target->tick;
    // Typed "200" gives 127, and text that is no number gives 0.
    const int value = std::clamp(std::atoi(end.text), 0, kMaxVolume);
    CVolumeEvent* existing = track->FindEventAt(tick);
    // Nothing to do: no undo step (the song's first master volume is never removed).
    if (end.text.IsEmpty() ? !existing || tick == 0 : existing && existing->GetVolume() == value)
        return;
    // Made before the first change to the track; each path from here ends in Cancel or Commit.
    const auto reg = MakeTrackRegister(*doc, *track);
    const int oldEnd = m_pSong->GetSongEnd();
    bool done = true;
    if (end.text.IsEmpty()) {
        done = track->RemoveEventAt(tick, false);
    } else if (existing) {
        existing->SetVolume(value);
    } else {
        // The pointer keeps ownership until PutEvent succeeds, so a refused event is freed on
        // leaving the block.
        auto event = std::make_unique<CVolumeEvent>();
        event->SetVolume(value);
        done = track->PutEvent(*m_pSong, tick, event.get());
        if (done)
            event.release();  // the part holds it now
    }
    if (!done) {
        reg->Cancel();
        return;
    }
    // The end must be brought up to date before AnnounceMove, which is given both the old and the
    // new one.
    m_pSong->UpdateEnd(false);
    AnnounceMove(doc, {tick, tick}, oldEnd, m_pSong->GetSongEnd());
    reg->Commit();
}

bool CVolumeConductorTrack::GetToolTipText(CScoreCanvas& dc, UINT, CPoint point, CString& text)
{
    return GetStepPlaceTip(dc, point, kStep, IDS_SET_VOLUME_TIP, text);
}

void CVolumeConductorTrack::GetLaneMetrics(CScoreCanvas& dc, CRect& rect)
{
    CTextConductorTrack::GetLaneMetrics(dc, rect);
    SnapLaneEdgesToSteps(dc, rect, kStep);
}

int CVolumeConductorTrack::MoveTargetTick(CScoreCanvas&, UINT key, CMusicEvent* event, bool& changed)
{
    changed = false;
    if (key != VK_LEFT && key != VK_RIGHT)
        return event->GetTick();
    // Snapping comes before the step, so an event off the grid lands on it: if 250 snaps to 240,
    // Right gives 480 and Left gives 0, a target that CanMoveEvent refuses.
    const int snapped = CBeatMap::GetGlobal()->SnapNearest(event->GetTick(), kStep);
    const int target = key == VK_LEFT ? snapped - kStep : snapped + kStep;
    return target > 0 ? target : 0;
}

bool CVolumeConductorTrack::CanMoveEvent(CScoreCanvas&, CMusicEvent* event, CPoint, int target)
{
    return target != 0 && event && event->GetTick() > 0;
}

bool CVolumeConductorTrack::CollectSelectedEvents(CMusicTrack* track)
{
    return CollectSelectedButStart(track);
}
