/*
 * Records which event pushed out which during an edit and turns the pairs into collision lists.
 * HoldDisplaced adds pairs, CollectCollisions reads them without clearing, and
 * CollectSelectedEvents drops them when a new selection is gathered.
 */
#include "CDisplacingConductorTrack.h"

#include "CEventList.h"
#include "CMusicEvent.h"

bool CDisplacingConductorTrack::CanMoveEvent(CScoreCanvas&, CMusicEvent* event, CPoint, int target)
{
    return target != 0 && (!event || event->GetTick() != 0);
}

bool CDisplacingConductorTrack::CollectSelectedEvents(CMusicTrack* track)
{
    // While m_pHeld is set the pairs gathered so far must survive, so nothing is cleared.
    if (m_pHeld)
        return true;
    ClearDisplaced();
    return CollectSelectedButStart(track);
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

void CDisplacingConductorTrack::HoldDisplaced(CMusicEvent* mover, CMusicEvent* displaced)
{
    if (!m_pDisplacedHold)
        m_pDisplacedHold = std::make_unique<CEventList>();
    // Insert before Release: with the order reversed, the event could be destroyed before the hold
    // has its reference.
    m_pDisplacedHold->Insert(displaced, displaced->GetTick());
    displaced->Release();  // the song's reference, handed over; the hold keeps its own
    m_displaced.emplace_back(mover, displaced);
}

void CDisplacingConductorTrack::ClearDisplaced()
{
    m_displaced.clear();
    m_pDisplacedHold.reset();
}
