/*
 * Files repeat marks in the song's repeat lane and takes them out again, whatever track the caller
 * passes. Paste, Add and MoveTo all run through PutMarks and differ only in whether a mark already
 * at the same tick is replaced. Both PutMarks and Delete hold the song lock throughout, return
 * FALSE when there is no repeat lane, and update the song's end once the lane has changed.
 */
#include "CRepeatEventEdit.h"

#include "CKivSong.h"
#include "CRepeatEvent.h"
#include "CRepeatTrack.h"

namespace {
CRepeatEvent* AsMark(CMusicEvent* event)
{
    return event && event->GetType() == EET_REPEAT ? static_cast<CRepeatEvent*>(event) : nullptr;
}
}  // namespace

CRepeatEventEdit::CRepeatEventEdit(CKivDoc* document) : CEventEdit(document) {}

void CRepeatEventEdit::SnapToMeasure(CRepeatEvent& mark)
{
    CRepeatTrack::SnapToMeasure(mark);
}

BOOL CRepeatEventEdit::PutMarks(CEventList& list, int tick, bool replace)
{
    CKivSong& song = GetSong();
    CSongLock lock = song.Lock();
    CRepeatTrack* lane = song.GetRepeatTrack();
    if (!lane)
        return FALSE;
    // Tested before the first mark is filed, so a refusal leaves the lane as it was.
    if (!MoveWithinBarLimit(list, tick))
        return FALSE;
    for (const auto& entry : list) {
        CRepeatEvent* mark = AsMark(entry.second);
        if (!mark)
            continue;
        // Snapped before the lookup, which must compare the tick the mark will be filed at.
        SnapToMeasure(*mark);
        if (replace) {
            const CRepeatEvent* there = lane->FindAt(mark->GetTick());
            if (there && there->GetTick() == mark->GetTick())
                lane->RemoveEvent(mark->GetTick());
        }
        lane->AddEvent(mark);
    }
    song.UpdateEnd(false);
    return TRUE;
}

BOOL CRepeatEventEdit::Paste(CEventList& list, CTrack* /*track*/, int tick)
{
    return PutMarks(list, tick, true);
}

BOOL CRepeatEventEdit::Add(CEventList& list, CTrack* /*track*/, int tick, BOOL /*force*/)
{
    return PutMarks(list, tick, false);
}

BOOL CRepeatEventEdit::MoveTo(CEventList& list, CTrack* /*track*/, int tick, SPushPlan* /*plan*/)
{
    return PutMarks(list, tick, false);
}

BOOL CRepeatEventEdit::Delete(CEventList& list, CTrack* /*track*/, BOOL /*flag*/)
{
    CKivSong& song = GetSong();
    CSongLock lock = song.Lock();
    CRepeatTrack* lane = song.GetRepeatTrack();
    if (!lane)
        return FALSE;
    CEventList& marks = lane->GetMarks();
    for (const auto& entry : list) {
        const CMusicEvent* mark = entry.second;
        auto found = marks.end();
        // Add and MoveTo replace nothing, so marks can share a tick; the very object is looked for
        // among them.
        for (auto [it, stop] = marks.equal_range(mark->GetTick()); it != stop; ++it) {
            if (it->second == mark) {
                found = it;
                break;
            }
        }
        // A copy of the mark (from a snapshot or the clipboard) names it by its serial.
        if (found == marks.end()) {
            auto bySerial = marks.FindBySerial(mark->GetSerial());
            if (bySerial != marks.end() && bySerial->second->GetTick() == mark->GetTick())
                found = bySerial;
        }
        // A mark found neither way is passed over, and the result is still TRUE.
        if (found != marks.end())
            marks.EraseAt(found);
    }
    song.UpdateEnd(false);
    list.RemoveAll();
    return TRUE;
}
