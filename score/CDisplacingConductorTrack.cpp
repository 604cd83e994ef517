#include "CDisplacingConductorTrack.h"

#include "CEventList.h"
#include "CMusicEvent.h"

bool CDisplacingConductorTrack::CanMoveEvent(CScoreCanvas&, CMusicEvent* event, CPoint, int target)
{
    return target != 0 && (!event || event->GetTick() != 0);
}

bool CDisplacingConductorTrack::CollectSelectedEvents(CMusicTrack* track)
{
    if (m_pHeld)
        return true;
    ClearDisplaced();
    if (!CTextConductorTrack::CollectSelectedEvents(track))
        return false;
    RemoveStartEvent(*m_pHeld);
    if (m_pHeld->empty()) {
        m_pHeld.reset();
        FinishPending(false);
        return false;
    }
    m_span = HeldSpan();
    return true;
}

bool CDisplacingConductorTrack::CollectCollisions(CMusicTrack*, CEventList&, CEventList& moved, CEventList& colliding)
{
    if (m_displaced.empty())
        return false;
    for (const auto& [mover, displaced] : m_displaced) {
        mover->SetState(kStateInserting);
        CMusicEvent* copy = mover->Clone();
        moved.Insert(copy, copy->GetTick());
        colliding.Insert(displaced, displaced->GetTick());
    }
    return true;
}

void CDisplacingConductorTrack::ClearDisplaced()
{
    m_displaced.clear();
    m_pDisplacedHold.reset();
}
