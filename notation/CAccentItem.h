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
    // The metrics and glyph, not the hairpin's points (its next layout sets them).
    std::unique_ptr<CAbstractScoreItem> Clone() const override;

    // Binds the event, then takes the glyph of its first crescendo (0x28) or decrescendo (0x29)
    // mark; an event with neither keeps the glyph.
    void SetEvent(CMidiEvent* event) override;
    // The hairpin just above the staff, over the ticks of the event's mark: its apex at the
    // left for a crescendo, at the right for a decrescendo, its wide end as open as the font's
    // crescendo glyph.
    void Layout(CScoreCanvas& dc, int arg) override;
    // One polyline when the hairpin lies within the shown band, else the two strokes cut at
    // the band's edges.
    void Draw(CScoreCanvas& dc) override;
    RECT GetBounds(CScoreCanvas& dc) override;
    CString Describe() const override;
    int GetGlyph() const { return m_nGlyph; }
    // First end, apex, second end, relative to the row origin.
    const POINT* GetHairpin() const { return m_points; }

private:
    int m_nGlyph = 0;
    SIZE m_glyphSize{0, 0};
    int m_nGlyphAscent = 0;
    int m_nOpeningHeight = 0;
    POINT m_points[3]{};
};
