#pragma once
// A dynamics mark (ppp to fff) where an expression event (controller 11) carries one; the mark
// comes from the event's value (DynamicsTable).
//
// User-interface thread only.
#include "CAbstractScoreItem.h"

class CDynamicsItem : public CAbstractScoreItem {
public:
    explicit CDynamicsItem(const CStaffPitchMap* staff) : CAbstractScoreItem(staff) {}
    CDynamicsItem(const CDynamicsItem& other) = default;

    int GetKind() const override { return SIK_DYNAMICS; }
    std::unique_ptr<CAbstractScoreItem> Clone() const override { return std::make_unique<CDynamicsItem>(*this); }
    // "Dynamics - [mf] " after the base text when an event is bound.
    CString Describe() const override;
};
