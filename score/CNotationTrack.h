#pragma once
// The score's row of one MIDI track: one staff, or two staves one above the other, before any
// note is drawn. It lays out the row's height (caption band, shared margins, staff height and
// line spacing from the score font), maps notes to staff steps and y under the track's clefs,
// octave sign and the song's key signatures (the pitch map it derives from), draws the staff
// lines, bar lines (double where the signature changes, the final bar at the song's end), the
// header with clef, key and time signature and octave sign, the signatures of the bars where they
// change, the caption and the tone labels, and answers the hit tests, tool tips and cursors over
// those parts.
//
// The staff row that fills itself with symbols, the drum staff and the guitar TAB row derive
// from it. Coordinates are the view's layout coordinates; the header is drawn and hit-tested with
// the row's x at 0 (the view's header strip). User-interface thread.
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "CAbstractScoreTrack.h"
#include "CEventList.h"
#include "CMusicTrack.h"
#include "CScoreRowLayout.h"
#include "CStaffPitchMap.h"
#include "StaffReach.h"
#include "KivResourceIds.h"

class CKivDoc;
class CMidiTrack;
class CMusicEvent;
class CScale;
class CStUndoRegister;

class CNotationTrack : public CAbstractScoreTrack, public CStaffPitchMap, public CScoreRowLayout {
public:
    // The tool tips' and header cursors' kinds.
    enum : UINT { CURSOR_TONE = IDC_SET_TONE, CURSOR_KEY = IDC_KEY_SIGNATURE, CURSOR_CLEF = IDC_CLEF, CURSOR_TIME = IDC_TIME_SIGNATURE };

    CNotationTrack(CKivMultiTrView* view, CTrack* track);
    ~CNotationTrack() override;

    CMidiTrack* GetMidiTrack() const { return m_pMidiTrack; }
    ERowClass GetRowClass() const override { return ERowClass::Staff; }

    // ---- The row base's operations ----
    // As wide as the bars are now, whatever laid them out since the row was measured.
    CSize GetExtent() const override;
    // The staves move with the row.
    void SetOrigin(CPoint origin) override;
    CPoint GetTopLeft(CScoreCanvas* dc) const override;
    int GetItemY(int x, int y) const override;
    void RectToTickRange(CScoreCanvas& dc, CRect& rect, bool wholeMeasures) override;
    void Recalc(CScoreCanvas& dc) override;
    bool OnSetCursor(CScoreCanvas& dc, CPoint point) override;
    bool IsDragging() const override { return m_bResizing || m_pPressedToneEvent != nullptr; }
    void SetShowToneNames(bool show) override { m_bShowToneNames = show; }
    bool GetToolTipText(CScoreCanvas& dc, UINT flags, CPoint point, CString& text) override;
    // The tone labels of the program changes in the ticks: where they stand and the text each
    // shows (cut to its room), for the paint to draw.
    void LayOutRange(CScoreCanvas& dc, const STickRange& range) override;
    CScoreCanvas::EFont GetRowFont() const override { return CScoreCanvas::EFont::Score; }
    CScoreCanvas::EFont CallGetRowFont() const override { return CScoreCanvas::EFont::Text; }
    void DrawBackground(CScoreCanvas& dc) override;
    void DrawEvent(CScoreCanvas& dc, CMidiEvent* event) override;
    void DrawLabel(CScoreCanvas& dc) override;

    // ---- Editing (CNotationTrackEdit.cpp) ----
    // The arrow presses a tone label (selected, then dragged along the bars) or the staff-height
    // grip; the eraser takes the tone label under the point.
    bool OnLButtonDown(CScoreCanvas& dc, UINT flags, CPoint point) override;
    bool OnMouseMove(CScoreCanvas& dc, UINT flags, CPoint point) override;
    // The dragged tones land where their frames stand, as one undo step; the tones already there
    // blink and go in the same step.
    bool OnLButtonUp(CScoreCanvas& dc, UINT flags, CPoint point) override;
    bool OnCancelMode(CScoreCanvas& dc, CPoint point) override;
    // Left and Right move the selected tones of the track by half a quarter, as one undo step.
    bool OnKeyDown(CScoreCanvas& dc, UINT ch, UINT repeat, UINT flags) override;
    // In the row: a tone label's dialog, a bar's time signature, a new tone in the tone line. On
    // the header: the staff settings (clef), the time signature, the track's name in place.
    bool OnLButtonDblClk(CScoreCanvas& dc, UINT flags, CPoint point) override;
    // A new name (not the same text) is one undo step of the track.
    void EndInPlaceEdit(CScoreCanvas& dc, const SGridDispInfo* notice) override;
    // The time signature of the bar (the key side is not edited here); false past bar 999.
    virtual bool EditMeasureSignature(int measure, bool keySide);
    // A new tone through the tone dialog where the tone line was double-clicked.
    virtual bool InsertToneAt(CScoreCanvas& dc, CPoint point);

    // ---- The tone-label drag ----
    // Every selected tone of the row follows the pressed label by the same ticks, shown as frames
    // until the button goes up. The selected tones of other tracks are listed for the view, which
    // drags them on their own rows (BeginToneDrag there) and records the drop of all the rows as
    // one undo step.
    // The row joins a drag pressed on another row at the point: its tones in the list follow.
    // False, the row left idle, when the list holds none of its tones.
    virtual bool BeginToneDrag(CScoreCanvas& dc, const CEventList& events, CMidiEvent* pressed);
    void SetDragPoint(CPoint point) { m_dragPoint = point; }
    CMidiEvent* GetPressedToneEvent() const { return m_pPressedToneEvent; }
    bool IsToneDragging() const { return m_pPressedToneEvent != nullptr; }
    // The selected tones of other tracks at the press (null without a press on a label).
    const CEventList* GetOtherToneEvents() const { return m_pOtherToneEvents.get(); }
    // The ticks the tones move by: the pressed row takes them from the pointer; the rows that
    // follow are given them (their frames move at once).
    int GetToneDragDelta() const { return m_nToneDelta; }
    void SetToneDragDelta(CScoreCanvas& dc, int delta);
    // Whether every tone of the drag, those of the other tracks too, lands before bar 999 (else
    // message 408). The drag moves all its tones or none.
    bool CheckToneDrop();
    // What the drop of a drag over several rows leaves for the view, which makes the overwritten
    // tones blink and go in its own undo step: the tones that landed on others, the tones they
    // overwrite (with their bank selects) and the ticks of both; null lists when none.
    CEventList* GetMovedToneEvents() const { return m_pMovedToneEvents.get(); }
    CEventList* GetOverwrittenToneEvents() const { return m_pOverwrittenToneEvents.get(); }
    STickRange GetOverwriteRange() const { return m_overwriteRange; }
    void ForgetMovedToneEvents() { m_pMovedToneEvents.reset(); }
    void ForgetOverwrittenToneEvents() { m_pOverwrittenToneEvents.reset(); }
    // A drop's one undo step: the tones it overwrote blink and go under its register; a drop
    // that overwrote nothing commits the register as it is.
    static void SubmitToneDrop(CKivDoc& doc, std::unique_ptr<CEventList> moved,
                               std::unique_ptr<CEventList> overwritten, const STickRange& range,
                               std::unique_ptr<CStUndoRegister> reg);

    // ---- Geometry ----
    void DrawBoldBarLine(CScoreCanvas& dc, int tick, bool atEnd) override;
    // The lowest staff's height: a second staff of more than five lines is taller.
    virtual int GetStaffHeight() const;
    virtual CPoint GetStaffOrigin(int which) const { return m_staffOrigin[which == 1 ? 1 : 0]; }
    // The distance between the staves, in line spacings.
    virtual int GetStaffGap() const { return 2; }
    virtual int GetStaffAccidentals() const;
    bool HasSecondStaff() const override;
    virtual int StepToY(int step) const { return step * m_nStepHeight; }
    // The height of the note above the first staff's bottom line, for its step on a treble staff.
    virtual int NoteToY(int x, int note, bool* sharp = nullptr) const;
    // The note of the step under y (steps counted from the first staff's bottom line, each band
    // one step high, rounding down); withClef adds the first clef's offset.
    virtual int YToNote(int x, int y, bool withClef) const;
    // The note of the line or space nearest the point, on the first staff under its clef.
    virtual int PointToNote(CPoint point) const;
    // The y, or the highest below it, whose note at the tick (PointToNote) keeps its head and
    // sign clear of the tone labels over it.
    int ClampToNoteRoom(CScoreCanvas& dc, int tick, int y);
    // The same on a staff whose bottom line lies at the y, under the clef.
    int StaffPointToNote(int bottomLine, int clef, int y) const;
    virtual int NoteToYTop(int x) const { return NoteToY(x, 127); }
    virtual int NoteToYBottom(int x) const { return NoteToY(x, 0); }
    virtual bool HitTestClef(CScoreCanvas& dc, CPoint point);
    virtual bool HitTestName(CScoreCanvas& dc, CPoint point);
    // The program change whose tone label holds the point (while tone names show), or null.
    virtual CMidiEvent* FindEventAt(CScoreCanvas& dc, CPoint point);
    // The header's time-signature box; out the row's first bar's start tick and the signature
    // starting there (or null).
    virtual bool HitTestTimeSignature(CScoreCanvas& dc, CPoint point, CMusicEvent** event, int* tick);
    // The header's key-signature box (only with a key-signature track); out as above.
    virtual bool HitTestKeySignature(CScoreCanvas& dc, CPoint point, CMusicEvent** event, int* tick);
    // The row-height grip at the last staff's bottom line and the first staff's top line (arrow
    // tool only).
    virtual bool HitTestLowerEdge(CScoreCanvas& dc, CPoint point);
    // 1 on the first staff, 2 on the second, else 0.
    virtual int HitStaff(CPoint point, bool withMargins) const;
    // The bar whose signature area (the left margin at its start) holds the point, or -1; keySide
    // tells the key's half (left) from the time signature's.
    virtual int HitMeasureSignatureArea(CScoreCanvas& dc, CPoint point, bool* keySide);
    virtual bool HitTestToneBand(CScoreCanvas& dc, CPoint point);
    virtual CRect GetClefBox(CScoreCanvas& dc);
    virtual CRect GetKeySignatureBox(CScoreCanvas& dc, const CScale* scale = nullptr);
    virtual CRect GetTimeSignatureBox(CScoreCanvas& dc);
    virtual CRect GetTrackNameRect(CScoreCanvas& dc);
    virtual CRect GetToneBandRect(CScoreCanvas& dc);
    virtual CRect GetToneLabelRect(CScoreCanvas& dc, const CMidiEvent* event, const CString& text);
    // The first tick and bar the row shows (the view says).
    virtual int GetRowStartTick(CScoreCanvas* dc);
    virtual int GetRowStartMeasure(CScoreCanvas* dc);
    // The width of header strip the row needs for clef, key and time signature side by side,
    // with the widest key signature of the song.
    int GetHeaderNeed(CScoreCanvas& dc);
    // The room above the first staff the row's notes need: the shared margin at the least, as
    // far as the notes reach beyond the caption band, and below the tone labels where notes
    // stand under one. Differs from GetTopMargin when the notes or the labels moved since the
    // row was laid out.
    int GetTopMarginNeeded(CScoreCanvas& dc);

    // ---- Drawing ----
    virtual void DrawTrackName(CScoreCanvas& dc);
    virtual void DrawToneCaption(CScoreCanvas& dc, CPoint point);
    virtual void DrawStaffLines(CScoreCanvas& dc, CPoint origin, int count);
    virtual void DrawStaffHeader(CScoreCanvas& dc);
    virtual void DrawSecondStaffHeader(CScoreCanvas& dc);
    virtual void DrawClef(CScoreCanvas& dc, int staff, CPoint origin);
    virtual int DrawKeySignature(CScoreCanvas& dc, int clef, const CScale& scale, CPoint origin);
    virtual void DrawTimeSignatureAtRowStart(CScoreCanvas& dc, int which);
    virtual void DrawTimeSignatureDigits(CScoreCanvas& dc, int numerator, int denominator, CPoint origin, int width);
    virtual void DrawKeySignatureAtRowStart(CScoreCanvas& dc, int which);
    // The key signature starting at the bar on both staves at the area's x; answers its width.
    virtual int DrawKeySignatureAt(CScoreCanvas& dc, int tick, int x);
    virtual void DrawMeasureSignatures(CScoreCanvas& dc);
    virtual void DrawSignatureChange(CScoreCanvas& dc, int measure);
    virtual void DrawBarLines(CScoreCanvas& dc);
    virtual void DrawOctaveLabel(CScoreCanvas& dc, CPoint origin);
    virtual void DrawToneLabel(CScoreCanvas& dc, const CMidiEvent* event);
    virtual CString GetToneName(const CMidiEvent* event, int msb, int lsb) const;
    // "name(msb:lsb)", or the name alone for bank 0:0.
    CString GetToneLabelText(const CMidiEvent* event) const;

    // ---- What the symbols ask of their row ----
    CScoreRowLayout* GetRowLayout() const override { return const_cast<CNotationTrack*>(this); }
    POINT GetRowOrigin() const override { return GetOrigin(); }
    RECT GetRowRect() const override { return GetRect(); }
    POINT GetStaffTopLeft(int staff) const override { return GetStaffOrigin(staff); }
    int GetFirstStaffHeight() const override { return m_nStaffHeight; }
    int GetLowestStaffHeight() const override { return GetStaffHeight(); }
    using CAbstractScoreTrack::TickToRowX;
    int NoteToY(int note) const override { return NoteToY(0, note); }
    int TickToX(int tick) const override { return CAbstractScoreTrack::TickToX(tick); }
    int TickToRowX(int tick) const override { return CAbstractScoreTrack::TickToRowX(nullptr, tick); }
    int GetRowStartTick() const override;
    int GetRowEndTick() const override { return GetTickRange().to; }
    int GetVisibleWidth() const override;
    int GetBarLeftMargin(int tick) const override;
    int GetBarLeadRoom() const override;
    int GetSongEndTick() const override;
    const CRepeatTrack* GetRepeatTrack() const override;
    void InvalidateLayoutRect(const RECT& rect, bool erase) override;

    // ---- Numbers of the last layout ----
    int GetLabelBandHeight() const { return m_nLabelBandHeight; }
    // The room above the first staff (below the caption band) and below the last one: the
    // view's shared margins, or more where the notes reach further.
    int GetTopMargin() const { return m_nTopMargin; }
    int GetBottomMargin() const { return m_nBottomMargin; }
    int GetStaffLineHeight() const { return m_nStaffHeight; }
    int GetLineSpacing() const override { return m_nLineSpacing; }
    int GetStepHeight() const override { return m_nStepHeight; }
    int GetHeaderGap() const { return m_nHeaderGap; }
    int GetStaffTopY() const { return m_nStaffTopY; }
    int GetStaffBottomY() const { return m_nStaffBottomY; }
    int GetFirstStaffLines() const { return m_nFirstStaffLines; }
    int GetSecondStaffLines() const { return m_nSecondStaffLines; }
    UINT GetHoverCursor() const { return m_nHoverCursor; }
    bool IsShowingToneNames() const { return m_bShowToneNames; }

protected:
    // How far the row's notes reach past its staves (nothing in a row without notes).
    virtual SStaffReach MeasureReach(const SStaffGeometry& geometry) const { return SStaffReach{}; }
    // How far the heads and signs of notes of the keys given would reach past the row's staves.
    virtual SStaffReach MeasureHeadsOf(const NoteKeySet& keys, const SStaffGeometry& geometry) const { return SStaffReach{}; }
    // Whether the header shows the song's key signature (a drum staff shows none and keeps no
    // room for it).
    virtual bool ShowsKeySignature() const { return true; }
    // The key signature in force at the tick as a scale (empty without a key-signature track);
    // with cancelAtChange, a key without accidentals that starts at the tick shows the naturals of
    // the key before it.
    CScale KeyAt(int tick, bool cancelAtChange) const;
    // Where the header's key and time signatures start (header coordinates, staff which), and
    // the room a key signature takes there.
    int HeaderKeyX(CScoreCanvas& dc, int which);
    int HeaderTimeX(CScoreCanvas& dc, int which);
    int HeaderKeyRoom(CScoreCanvas& dc, const CScale& key);
    // The height and the staves' origins from the margins.
    void PlaceStaves();
    // Calls visit with each program change of the ticks whose tone label the row draws, the
    // label's text and its rectangle (layout coordinates).
    using ToneLabelVisit = std::function<void(const CMidiEvent* event, const CString& text, const CRect& rect)>;
    void ForEachToneLabel(CScoreCanvas& dc, int fromTick, int toTick, const ToneLabelVisit& visit);
    // Header coordinates (the row's x at 0) around a header test or drawing.
    class CHeaderScope {
    public:
        explicit CHeaderScope(CNotationTrack& row) : m_row(row), m_saved(row.GetOrigin())
        {
            row.SetOrigin(CPoint(0, m_saved.y));
        }
        ~CHeaderScope() { m_row.SetOrigin(m_saved); }
        CHeaderScope(const CHeaderScope&) = delete;
        CHeaderScope& operator=(const CHeaderScope&) = delete;

    private:
        CNotationTrack& m_row;
        CPoint m_saved;
    };
    // The point's x in the header strip when it lies there, else -1.
    int HeaderX(CPoint point) const;
    // One step of the staff-height drag: the shared margins change for every staff.
    void ResizeStep(CPoint point);
    // The row's selected tones (and the pressed one) become the dragged labels; the other
    // tracks' selected tones are listed for the view.
    void BeginLabelDrag(CScoreCanvas& dc, CPoint point);
    // A dragged label's frame in client coordinates, moved by the ticks.
    CRect ToneFrameRect(CScoreCanvas& dc, const CRect& label, const CMidiEvent* tone, int delta);
    // Draws the frames at the ticks (XOR): drawn again where they are, they are gone.
    void DrawToneFrames(CScoreCanvas& dc, int delta);
    // Moves the dragged tones by the drag's ticks; false when nothing moved.
    bool DropTones(CScoreCanvas& dc);
    // Frames off, labels dropped, the drag forgotten.
    void EndToneDrag(CScoreCanvas& dc);

    int m_nLabelBandHeight = 0;
    int m_nTopMargin = 0;
    int m_nBottomMargin = 0;
    int m_nStaffHeight = 0;
    int m_nLineSpacing = 0;
    int m_nStepHeight = 1;
    int m_nHeight = 0;
    CPoint m_staffOrigin[2];
    int m_nStaffTopY = 0;
    int m_nStaffBottomY = 0;
    CMidiTrack* m_pMidiTrack;
    CKivDoc* m_pDocument;
    int m_nFirstStaffLines = 5;
    int m_nSecondStaffLines = 5;
    // A drag of the row's height is under way: the last y (INT_MIN before the first move) and
    // the largest height the margins and the staff may reach.
    bool m_bResizing = false;
    int m_nResizeLastY = 0;
    int m_nResizeLimit = 0;
    // The tone-label drag: the pressed tone, the press point, the dragged labels (linear layout,
    // where they stood at the press), the ticks they move by and whether their frames show; the
    // earliest tick of every dragged tone (other rows' too) keeps them all at tick 0 or later.
    struct SToneDragRect {
        CRect rect;
        CMidiEvent* event;
    };
    CMidiEvent* m_pPressedToneEvent = nullptr;
    CPoint m_dragPoint{0, 0};
    std::vector<SToneDragRect> m_dragRects;
    int m_nToneDelta = 0;
    bool m_bFramesShown = false;
    int m_nDragMinTick = 0;
    // A drag over several rows: the view records the drop.
    bool m_bSpansRows = false;
    std::unique_ptr<CEventList> m_pOtherToneEvents;
    std::unique_ptr<CEventList> m_pMovedToneEvents;
    std::unique_ptr<CEventList> m_pOverwrittenToneEvents;
    STickRange m_overwriteRange{0, 0};
    bool m_bShowToneNames = true;
    // The ticks that hold a program change of the track, in order, each once, gathered again
    // only when its lists change: every row's recalculation asks where the labels stand, and a
    // walk of the whole song for each made every scroll and zoom step of a long song slow.
    std::vector<int> m_toneTicks;
    CPartListsWatch m_toneTicksWatch;
    int m_nHeaderGap = 0;
    // The staff's geometry of the last layout, and how far a head with its sign reaches above its
    // line in its score font.
    SStaffGeometry m_geometry;
    UINT m_nHoverCursor = 0;
    // Set while the header is drawn: staff lines span the header strip.
    bool m_bDrawingHeader = false;
    // The octave sign's label as Recalc measured it.
    SIZE m_octaveLabelSize{0, 0};
    // The tone labels the last layout placed: the rectangle (linear layout) and the text shown,
    // by program change.
    struct SToneLabel {
        CRect rect;
        CString text;
    };
    std::unordered_map<const CMidiEvent*, SToneLabel> m_toneLabels;
};
