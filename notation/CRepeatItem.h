#pragma once
// A repeat mark of the song's repeat-mark track shown on a staff.
//
// User-interface thread only.
#include "CAbstractScoreItem.h"

class CRepeatItem : public CAbstractScoreItem {
public:
    explicit CRepeatItem(const CStaffPitchMap* staff) : CAbstractScoreItem(staff) {}
    CRepeatItem(const CRepeatItem& other) = default;

    int GetKind() const override { return SIK_REPEAT; }
    std::unique_ptr<CAbstractScoreItem> Clone() const override { return std::make_unique<CRepeatItem>(*this); }
};
