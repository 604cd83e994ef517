#pragma once
// A rest of a staff: a gap the interpreter filled, or a stored rest event. Its collision flag
// says whether it takes part in the input: set, it is visible, selectable and counts as content
// of its measure; clear, it is drawn grey and cannot be selected. The interpreter sets the flag
// exactly while the score is entered from the left.
//
// User-interface thread only.
#include "CAbstractScoreItem.h"

class CRestItem : public CAbstractScoreItem {
public:
    // placement values
    static constexpr int kPlacementNormal = 0;
    static constexpr int kPlacementHigher = 1;  // one line spacing higher
    static constexpr int kPlacementLower = 2;   // two line spacings lower

    explicit CRestItem(const CStaffPitchMap* staff) : CAbstractScoreItem(staff) {}
    CRestItem(const CRestItem& other) = default;

    int GetKind() const override { return SIK_REST; }
    std::unique_ptr<CAbstractScoreItem> Clone() const override { return std::make_unique<CRestItem>(*this); }
    bool CallIsNoteKind() const override { return m_bCollision; }
    bool IsVisible() const override { return CAbstractScoreItem::IsVisible() && m_bCollision; }
    bool CanSelect() const override { return m_bCollision; }
    // Binds a stored rest (a null event keeps the one bound) and sets the collision flag.
    void SetEvent(CMidiEvent* event) override;

    bool GetCollision() const { return m_bCollision; }
    void SetCollision(bool collision) { m_bCollision = collision; }
    int GetPlacement() const { return m_nPlacement; }
    void SetPlacement(int placement) { m_nPlacement = placement; }
    // Line spacings the rest stands further out than its placement takes it (higher or lower),
    // clear of another voice's symbols on the staff; nothing at the normal placement.
    int GetClearance() const { return m_nClearance; }
    void SetClearance(int lines) { m_nClearance = lines; }
    // A triplet value on the triplet grid: the rest shows a "3".
    bool IsTripletRest() const;

    // "...\r\n[4分休止符] Collision" or "Gray".
    CString Describe() const override;

    // The rest glyph ("I" whole to "O" 64th, a triplet by its plain value; 0 outside the note
    // values) with its baseline on the staff's bottom line, moved by the placement.
    void Layout(CScoreCanvas& dc, int arg) override;
    // The glyph, the dot of a dotted value, a triplet rest's "3".
    void Draw(CScoreCanvas& dc) override;
    // The rest's ink by the font's rest metrics, with the dot and the "3", inflated by 1.
    RECT GetBounds(CScoreCanvas& dc) override;
    // The rest's ink, and its dot (guarded).
    void GetInkPieces(CScoreCanvas& dc, std::vector<SInkPiece>& out) const override;
    static int GetRestGlyph(int length);
    // The rest's ink at the normal placement, in the notation font's units above the staff's
    // bottom line (NotationGlyphs): {bottom, top}, the space its dot stands in included; {0, 0}
    // outside the note values.
    std::pair<double, double> GetInkUnits() const;
    // How many line spacings a placement with that clearance moves a rest up (down when negative).
    static int PlacementLines(int placement, int clearance);
    int GetGlyph() const { return m_nGlyph; }
    POINT GetDotPosition() const { return m_dotPosition; }

private:
    RECT GetTupletNumberRect(CScoreCanvas& dc) const;
    // How far the placement and the clearance move the rest down (up when negative).
    int PlacementShift(const CScoreRowLayout& row) const;
    int m_nGlyph = 0;
    SIZE m_glyphSize{0, 0};
    int m_nGlyphAscent = 0;
    POINT m_dotPosition{0, 0};
    bool m_bCollision = false;
    int m_nPlacement = kPlacementNormal;
    int m_nClearance = 0;
};
