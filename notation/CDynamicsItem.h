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

    // The mark's glyph (89 ppp to 96 fff; 0 for a value without a mark) at the tick, its
    // baseline where the row placed the symbol.
    void Layout(CScoreCanvas& dc, int arg) override;
    void Draw(CScoreCanvas& dc) override;
    // The glyph's advance wide, the mark's visible height tall, on its baseline.
    RECT GetBounds(CScoreCanvas& dc) override;
    // The mark lies in [0, song end).
    bool IsInside(CScoreCanvas& dc) override;
    // The glyph of a dynamics value.
    static int GetGlyph(int value);
    int GetGlyph() const { return m_nGlyph; }

private:
    int m_nGlyph = 0;
    SIZE m_glyphSize{0, 0};
    int m_nGlyphAscent = 0;
    int m_nMarkHeight = 0;
};
