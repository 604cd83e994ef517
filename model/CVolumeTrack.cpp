#include "CVolumeTrack.h"

#include "CPart.h"
#include "CSong.h"
#include "CVolumeEvent.h"

CVolumeTrack::CVolumeTrack()
{
    SetKind(TK_VOLUME);
    SetId(STI_VOLUME);
    SetName(GetSpecialTrackName(STI_VOLUME));
}

bool CVolumeTrack::PutEvent(CSong& song, int tick, CMusicEvent* event)
{
    auto* volume = dynamic_cast<CVolumeEvent*>(event);
    if (!volume)
        return false;
    CSongLock lock = song.Lock();
    CPart* part = song.PreparePart(this, tick);
    if (!part)
        return false;
    if (volume->GetTick() != tick)
        volume->SetTick(tick);
    // Bound as a load binds it (the track's port and channel), so that the song saves and opens
    // again to the same bytes whatever record the event came from.
    volume->SetTrack(this, true);
    part->GetEvents().Add(volume);
    return true;
}

bool CVolumeTrack::RemoveEventAt(int tick, bool force)
{
    if (!force && tick == 0)
        return false;
    if (CPart* part = GetPartAt(tick)) {
        CEventList& events = part->GetEvents();
        auto it = events.lower_bound(tick);
        if (it != events.end() && it->first == tick)
            events.EraseAt(it);
    }
    return true;
}

CVolumeEvent* CVolumeTrack::FindEventAt(int tick) const
{
    CPart* part = GetPartAt(tick);
    if (!part)
        return nullptr;
    const CEventList& events = part->GetEvents();
    auto it = events.lower_bound(tick);
    if (it == events.end() || it->first != tick)
        return nullptr;
    return dynamic_cast<CVolumeEvent*>(it->second);
}
