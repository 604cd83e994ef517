#pragma once
// A crescendo or decrescendo hairpin over the span its expression event's mark names. Hairpins
// span a range rather than standing at a tick, so the symbol array keeps them in its span set
// as well.
//
// User-interface thread only.
#include "CAbstractScoreItem.h"

class CAccentItem : public CAbstractScoreItem {
public:
    explicit CAccentItem(const CStaffPitchMap* staff) : CAbstractScoreItem(staff) {}
    CAccentItem(const CAccentItem& other) = default;

    int GetKind() const override { return SIK_ACCENT; }
    std::unique_ptr<CAbstractScoreItem> Clone() const override { return std::make_unique<CAccentItem>(*this); }
};
