#pragma once
// A repeat mark of the song's repeat-mark track shown on a staff: a repeat's bar line and dots
// with its count, an ending's bracket with its numbers, or the glyph of a jump or its target.
//
// User-interface thread only.
#include <vector>

#include "CAbstractScoreItem.h"

class CRepeatEvent;

class CRepeatItem : public CAbstractScoreItem {
public:
    explicit CRepeatItem(const CStaffPitchMap* staff) : CAbstractScoreItem(staff) {}
    CRepeatItem(const CRepeatItem& other) = default;

    int GetKind() const override { return SIK_REPEAT; }
    std::unique_ptr<CAbstractScoreItem> Clone() const override { return std::make_unique<CRepeatItem>(*this); }

    // The bound repeat mark, or null.
    CRepeatEvent* GetRepeatEvent() const;
    // The mark's type (1-12), 0 without a mark.
    int GetMarkType() const;
    // The glyph of a mark type: 123 repeat start ... 138 fine; 0 for any other type.
    static int GetMarkGlyph(int type);

    // Places the mark in its measure: the starts at the measure's start, the ends right-aligned
    // at its last tick (the symbol's tick moves there), on the staff line its type stands on.
    void Layout(CScoreCanvas& dc, int arg) override;
    // A repeat's bar line and dots with its count, an ending's bracket with its numbers, or the
    // mark's glyph with the numbers of the marks it pairs with.
    void Draw(CScoreCanvas& dc) override;
    RECT GetBounds(CScoreCanvas& dc) override;
    // An ending is hit on its own number of a bracket shared with others.
    bool HitTest(CScoreCanvas& dc, POINT point) override;
    // Whether the mark may stand where it is: at its measure's edge for the bar-line marks, at
    // most one of a type in a measure, no jumps that contradict each other.
    bool IsInside(CScoreCanvas& dc) override;
    // "Repeat - <base text> count=<number>".
    CString Describe() const override;

    int GetGlyphWidth() const { return m_nGlyphWidth; }
    int GetGlyphOffset() const { return m_nGlyphOffset; }
    int GetBoxHeight() const { return m_nBoxHeight; }

private:
    // The endings of the repeat track at the symbol's tick, sorted by type.
    void CollectEndings(std::vector<CRepeatEvent*>& endings) const;
    // The texts the mark shows beside its glyph, measured in the text font: a repeat end's count,
    // the number of a jump's first mark, an ending bracket's numbers.
    void MeasureTexts(CScoreCanvas& dc, int type);
    void DrawEndingBracket(CScoreCanvas& dc);
    int m_nGlyphWidth = 0;
    int m_nGlyphHeight = 0;
    // The cell's top above the glyph's baseline: the font's ascent.
    int m_nGlyphOffset = 0;
    int m_nBoxHeight = 0;
    // A repeat end's "xN Times" or the number of another mark: its extent in the text font.
    SIZE m_textSize{0, 0};
    // An ending bracket drawn by this mark: the extent of "0" (the inset and the bracket's
    // height), and where each ending's number starts, from the bracket's inset on.
    SIZE m_zeroSize{0, 0};
    int m_nCommaWidth = 0;
    std::vector<int> m_numberX;
};
