#pragma once
// A note head with what hangs on it: the note it is drawn as in the key (its display note), its
// accidental, its place in a chord or beam group, its triplet mark and its slur partners.
//
// User-interface thread only.
#include "CAbstractScoreItem.h"

class CScoreRowLayout;

class COneNoteItem : public CAbstractScoreItem {
public:
    // accidental values
    static constexpr int kNoAccidental = 0;
    static constexpr int kSharp = 1;
    static constexpr int kFlat = -1;
    static constexpr int kNatural = 9;

    explicit COneNoteItem(const CStaffPitchMap* staff) : CAbstractScoreItem(staff) {}
    // The spelling, accidental, triplet mark and glyph metrics; no slur partners, no chord or
    // group state.
    COneNoteItem(const COneNoteItem& other);
    // Slur partners forget this note.
    ~COneNoteItem() override;

    int GetKind() const override { return SIK_ONE_NOTE; }
    std::unique_ptr<CAbstractScoreItem> Clone() const override;
    bool IsUntied() const override { return true; }

    // Binds the event, then spells it (ComputeSpelling) and takes its stored triplet mark.
    void SetEvent(CMidiEvent* event) override;
    // Binds the other's event with the other's spelling, accidental, stem and triplet mark: what
    // SetEvent would work out again.
    void TakeNoteOf(const COneNoteItem& other);
    // The event's stem byte, with 2 (automatic) resolved by the staff: 1 down, 0 up.
    int GetEventStem() const override;
    int GetDisplayNote() const override { return m_nDisplayNote; }
    int GetEventNote() const override;
    // The staff step of the display note.
    int GetStep() const override;

    // Chord and beam state: beamed members draw bare heads; the anchor is the note the stem
    // reaches (-1 outside a chord or group, when the event's stem decides); the tuplet note is
    // the one member that shows a triplet's "3". Changes only when beamed differs from the flag
    // held.
    void SetBeamState(bool beamed, int anchorNote, int tupletNote);
    // All three as given, whatever the flag held.
    void TakeBeamState(bool beamed, int anchorNote, int tupletNote)
    {
        m_bBeamed = beamed;
        m_nStemAnchorNote = anchorNote;
        m_nTupletNumberNote = tupletNote;
    }
    bool IsBeamed() const { return m_bBeamed; }
    // A plain piece the interpreter cut from a note of the beam group's class stands for a note
    // of that class until its beam pass, which gives it that class again when a beam takes it and
    // otherwise leaves it plain for good, as such a note would have been made. Copies do not
    // keep the mark.
    bool IsBeamStandIn() const { return m_bBeamStandIn; }
    void SetBeamStandIn(bool standIn) { m_bBeamStandIn = standIn; }
    int GetStemAnchorNote() const { return m_nStemAnchorNote; }
    int GetTupletNumberNote() const { return m_nTupletNumberNote; }

    // kNoAccidental, kSharp, kFlat or kNatural.
    int GetAccidental() const { return m_nAccidental; }
    // The key signature (or an earlier note of the measure) already accounts for the note.
    bool IsSpelledByKey() const { return m_bSpelledByKey; }
    void SetSpelledByKey(bool spelled) { m_bSpelledByKey = spelled; }
    void SetNaturalSign() { m_nAccidental = kNatural; }
    bool HasNaturalSign() const { return m_nAccidental == kNatural; }
    bool HasSharpOrFlat() const;
    virtual bool ShowsAccidental() const;

    // The interpreter's triplet mark of the event for this note; the event's stored mark until
    // the interpreter says otherwise. The song's events are never marked by showing them.
    bool HasTripletMark() const { return m_bTripletMark; }
    void SetTripletMark(bool mark) { m_bTripletMark = mark; }
    // Marked symbols (being entered) by their length's row, others by the triplet mark.
    bool IsTripletNote() const;
    // A triplet of a triplet value, and in a chord only the note that carries the chord's number.
    bool ShowsTupletNumber() const;

    COneNoteItem* GetSlurFrom() const { return m_pSlurFrom; }
    COneNoteItem* GetSlurTo() const { return m_pSlurTo; }
    // Makes the item (a note symbol, else nothing) the start of the slur that ends here, and
    // tells it; the old partner forgets this note.
    void SetSlurFrom(CAbstractScoreItem* item);
    void SetSlurTo(CAbstractScoreItem* item);

    // The display note and accidental of the event in the staff's key at the symbol's tick.
    void ComputeSpelling(const CMidiEvent& event);

    CString Describe() const override;

    // ---- Layout and drawing ----
    // The head glyph (with stem and flags, or bare for a beamed note) at the tick and the
    // display note's step; the stem follows the event unless a chord or group decided it.
    void Layout(CScoreCanvas& dc, int arg) override;
    // Head, accidental, dot, ledger lines, triplet number, stem piece and slur.
    void Draw(CScoreCanvas& dc) override;
    // The head, its sign and its dot (guarded), and its flags.
    void GetInkPieces(CScoreCanvas& dc, std::vector<SInkPiece>& out) const override;
    // The head with its stem, accidental, dot, ledger lines, triplet number and slur partners.
    RECT GetBounds(CScoreCanvas& dc) override;
    // The head (widened left for a note that starts its measure), relative to the row origin.
    bool HitTest(CScoreCanvas& dc, POINT point) override;
    // Both corners of the head, shrunk by 1, lie inside the row.
    bool IsInside(CScoreCanvas& dc) override;
    // The head's box in layout coordinates.
    RECT GetHeadRect() const;
    // The accidental's box, empty unless it shows.
    RECT GetAccidentalRect(CScoreCanvas& dc) const;
    int GetStemLength() const { return m_nStemLength; }
    int GetHeadHeight() const { return m_nHeadHeight; }
    int GetHeadWidth() const { return m_nHeadWidth; }
    int GetHeadOffset() const { return m_nHeadOffset; }
    int GetGlyphAscent() const { return m_nGlyphAscent; }
    SIZE GetGlyphSize() const { return m_glyphSize; }
    int GetHeadGlyph() const { return m_nGlyph; }
    void SetHeadGlyph(int glyph) { m_nGlyph = glyph; }
    // The glyph of a note of the length with its stem, flags and the offsets of the stem
    // direction (+16 down) and the head side (+32): "A" for a whole note to "G" for a 64th, 0
    // outside the note values.
    static int GetNoteGlyph(int length, int stem, bool headSide);
    // The bare head of a beamed note: hollow 169 or filled 170 with the same offsets, "A" for a
    // whole note.
    static int GetBeamedHeadGlyph(int length, int stem, bool headSide);
    // The stem and flags of a note of the length without a head (0xA3 for a half or quarter to
    // 0xA7 for a 64th) with the same offsets; 0 for a whole note or outside the note values.
    static int GetStemGlyph(int length, int stem, bool headSide);
    // The glyph layout gives this note: the bare head of a beamed member or the whole note. A
    // drum note swaps in cross heads, so it is asked of the note rather than of its length.
    virtual int ChooseGlyph(int length, int stem, bool headSide, bool beamedHead) const;
    // The sign's glyph: sharp 35, flat 34, natural 42; 0 for none.
    int GetAccidentalGlyph() const;
    bool HasLedgerLines() const;
    // The "3" of a triplet and where it stands; a beam group draws one for the group.
    virtual RECT GetTupletNumberRect(CScoreCanvas& dc);
    virtual void DrawTupletNumberAt(CScoreCanvas& dc, const RECT& rect);
    // The stem from a chord's or group's bare head to its anchor note, in layout coordinates.
    void GetStemPiece(CScoreCanvas& dc, POINT& from, POINT& to) const;

protected:
    // What the layout of the note works out before it places it: the stem direction, the glyph
    // and its metrics, and the glyph's point from the x of the tick and the first staff's top.
    struct SHeadLayout {
        int stem = 0;
        int glyph = 0;
        SIZE glyphSize{0, 0};
        int ascent = 0;
        int headWidth = 0;
        int headOffset = 0;
        int headHeight = 0;
        int stemLength = 0;
        POINT at{0, 0};
    };
    // With the row's score font selected.
    SHeadLayout MeasureHead(CScoreCanvas& dc, const CScoreRowLayout& row) const;
    // The row the note is laid out on, and the note's point in layout coordinates.
    POINT GetDrawPoint() const;
    // Whether Draw of this note paints what Draw of the other one painted (neither with a slur
    // or a triplet number).
    bool PaintsHeadAs(const COneNoteItem& other, const CScoreCanvas& dc) const;
    // The head glyph (with its stem unless beamed) at the note's point.
    virtual void DrawHead(CScoreCanvas& dc, POINT at);
    void DrawAccidental(CScoreCanvas& dc);
    // Where a sign of the width starts; for a glyph drawn at x with the head's layout.
    int AccidentalX(int width) const;
    static int AccidentalX(int width, int glyphX, int stem, int headWidth, int headOffset);
    void DrawLedgerLines(CScoreCanvas& dc);
    void DrawSlur(CScoreCanvas& dc);
    // Set while bounds of linked symbols are joined, so that partners do not go round.
    bool m_bBoundsBusy = false;

private:
    // Ordered by size, so that no padding lies between them.
    COneNoteItem* m_pSlurFrom = nullptr;
    COneNoteItem* m_pSlurTo = nullptr;
    int m_nDisplayNote = -1;
    int m_nStemAnchorNote = -1;
    int m_nTupletNumberNote = -1;
    int m_nAccidental = kNoAccidental;
    int m_nGlyph = 0;
    SIZE m_glyphSize{0, 0};
    int m_nGlyphAscent = 0;
    int m_nHeadWidth = 0;
    int m_nHeadHeight = 0;
    int m_nHeadOffset = 0;
    int m_nStemLength = 0;
    bool m_bBeamed = false;
    bool m_bSpelledByKey = false;
    bool m_bTripletMark = false;
    bool m_bBeamStandIn = false;
    // The ledger lines' extent, from the last layout.
    void LedgerExtent(int& top, int& bottom, int& count) const;
};
