#pragma once
// A lane whose song keeps one event per tick and whose first event (tick 0) never moves: the
// time-signature and tempo lanes. An event that lands on another displaces it from the song at
// once; the displaced one stays alive, drawn and blinking, until the edit request ends, and the
// request files the pair as a collision. User-interface thread.

#include "CTextConductorTrack.h"

#include <memory>
#include <utility>
#include <vector>

class CDisplacingConductorTrack : public CTextConductorTrack {
public:
    using CTextConductorTrack::CTextConductorTrack;

    bool CanMoveEvent(CScoreCanvas& dc, CMusicEvent* event, CPoint point, int target) override;
    bool CollectCollisions(CMusicTrack* track, CEventList& held, CEventList& moved, CEventList& colliding) override;
    bool FindCollisions(CMusicEvent* event, CMusicTrack* track, CEventList& out) override { return false; }
    bool CollectSelectedEvents(CMusicTrack* track) override;

    // The events the current drag or key run displaced, each with the event that moved there.
    const std::vector<std::pair<CMusicEvent*, CMusicEvent*>>& GetDisplaced() const { return m_displaced; }

protected:
    // Takes over the song's reference to an event the mover displaced, and keeps the pair.
    void HoldDisplaced(CMusicEvent* mover, CMusicEvent* displaced);
    void ClearDisplaced();

    std::vector<std::pair<CMusicEvent*, CMusicEvent*>> m_displaced;
    // Keeps the displaced events alive while they are drawn.
    std::unique_ptr<CEventList> m_pDisplacedHold;
};
