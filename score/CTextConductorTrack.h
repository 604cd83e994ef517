#pragma once
// A conductor lane that shows its track's events as short text labels, each at the x of its
// tick: the lane's height comes from the text font (text height + 4), a label stands 2 pixels
// right of its tick and 2 below the lane's top, and a rule closes the lane at its bottom.
//
// The editing all text lanes share: with the arrow tool a press selects the label under it and
// takes the lane's selected events for a drag (their outlines follow the mouse; a release more
// than 3 pixels away drops them), the arrow keys move the selected labels (a held key makes one
// undo step of its whole run), and the eraser erases a label. Events that a move lands on are
// handed to the document's animated edit: they blink and go, in the same undo step. Every target
// of a move is checked before anything moves: the whole selection moves or none of it.
//
// The hooks after the row base's operations are where the concrete lanes supply their events,
// texts, limits and storage. Texts of meta events are CP936 bytes of their data length; the
// labels show them converted (bytes that are no CP936 text show as replacement characters).
//
// The lane holds nothing of the song but pointers that live for one press or one key run, and
// its lists keep references on what they hold. Points are the view's linear layout points; the
// view maps them for its folded layout (CKivMultiTrView::LinearToFolded). User-interface thread.
#include "CAbstractConductorTrack.h"
#include "CMusicTrack.h"
#include "STickRange.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CEventList;
class CInPlaceEdit;
class CKivDoc;
class CMusicEvent;
class CMusicTrack;
class CStUndoRegisterTrack;

class CTextConductorTrack : public CAbstractConductorTrack {
public:
    // Pixels: the outline border, how far a release must lie from the press (in x or y) to drop,
    // and the margin invalidated around a label.
    static constexpr int kOutlineBorder = 1;
    static constexpr int kDropThreshold = 3;
    static constexpr int kLabelMargin = 2;
    // A label's text stands this far right of its tick's x and below the lane's top.
    static constexpr int kLabelInset = 2;
    // The edit state of an event being inserted by an animated edit: not drawn meanwhile.
    static constexpr WORD kStateInserting = 4;

    CTextConductorTrack(CKivMultiTrView* view, CTrack* track);
    ~CTextConductorTrack() override;

    // ---- The row base's ----
    void DrawAtLeft(CScoreCanvas& dc) override;
    // As wide as the bars are now, whatever laid them out since the lane was measured.
    CSize GetExtent() const override;
    void Recalc(CScoreCanvas& dc) override;
    bool OnLButtonDown(CScoreCanvas& dc, UINT flags, CPoint point) override;
    bool OnMouseMove(CScoreCanvas& dc, UINT flags, CPoint point) override;
    bool OnLButtonUp(CScoreCanvas& dc, UINT flags, CPoint point) override;
    bool OnKeyDown(CScoreCanvas& dc, UINT ch, UINT repeat, UINT flags) override;
    bool OnKeyUp(CScoreCanvas& dc, UINT ch, UINT repeat, UINT flags) override;
    void OnSettingsChanged() override;
    CScoreCanvas::EFont GetRowFont() const override { return CScoreCanvas::EFont::Text; }
    // Selects the text font for the events; DrawSelection puts it back.
    void DrawBackground(CScoreCanvas& dc) override;
    void DrawSelection(CScoreCanvas& dc) override;
    void DrawEvent(CScoreCanvas& dc, CMidiEvent* event) override;
    void DrawLabel(CScoreCanvas& dc) override;

    // ---- The text lanes' hooks ----
    virtual int GetTextHeight() const { return m_nTextHeight; }
    virtual int GetLaneHeight() const { return m_nLaneHeight; }
    // The rule on the lane's last pixel row across the client (not while printing).
    virtual void DrawBottomLine(CScoreCanvas& dc);
    virtual CPoint GetLabelPos(CScoreCanvas& dc, int tick);
    virtual CPoint GetEventLabelPos(CScoreCanvas& dc, CMusicEvent* event);
    // {0, 0, cx, cy} of the text in the text font.
    virtual CRect MeasureLabel(CScoreCanvas& dc, const CString& text);
    // Where the view shows a linear layout point (the folded layout's page).
    virtual CPoint MapEditPoint(CPoint point);
    virtual CRect GetLabelRect(CScoreCanvas& dc, CMusicEvent* event);
    // The label of the event (null: of a new event).
    virtual CString FormatEventText(CMusicEvent* event);
    virtual CMusicEvent* EventAtPoint(CScoreCanvas& dc, CPoint point) { return nullptr; }
    // Fits a drag or edit rectangle to the label band: during a drag its top and bottom become
    // the drag rectangle's.
    virtual void GetLaneMetrics(CScoreCanvas& dc, CRect& rect);
    virtual void NormalizeLabelText(CString& text) {}
    // Where the key moves the event: Left and Right to the start of the bar before or after.
    // changed: a move that changes something other than the tick (a lyric's verse).
    virtual int MoveTargetTick(CScoreCanvas& dc, UINT key, CMusicEvent* event, bool& changed);
    // Moves the event to the tick within the track; false when it does not move.
    virtual bool MoveEvent(CMusicTrack* track, CMusicEvent* event, int tick);
    virtual bool MoveEventInTrack(CScoreCanvas& dc, CMusicEvent* event, int tick, const CRect& rect);
    // Whether the event may move: to the target tick (a key move), or with the mouse at the
    // point (a drag, target -1).
    virtual bool CanMoveEvent(CScoreCanvas& dc, CMusicEvent* event, CPoint point, int target);
    // The tick under a point, not snapped.
    virtual int PointToLabelTick(CScoreCanvas& dc, CPoint point);
    virtual bool IsOffBarLine(CScoreCanvas& dc, CPoint point, int tick);
    // The arrow tool, off the bar lines (tick -1: the tick under the point).
    virtual bool CanEditAt(CScoreCanvas& dc, CPoint point, int tick);
    virtual bool CanMoveToTick(CMusicEvent* event, int tick);
    // After a move: which moved events landed on others of the lane (moved) and those others
    // (colliding); true when any.
    virtual bool CollectCollisions(CMusicTrack* track, CEventList& held, CEventList& moved, CEventList& colliding);
    // The track's other events at the event's tick.
    virtual bool FindCollisions(CMusicEvent* event, CMusicTrack* track, CEventList& out);
    // Takes the selected labels and their outlines for a drag; false when the pressed label is
    // not among them.
    virtual bool BeginLabelDrag(CScoreCanvas& dc);
    virtual bool DrawDragOutlines(CScoreCanvas& dc, CPoint delta);
    // Moves every dragged label to where its outline stands; true when any moved.
    virtual bool MoveDraggedLabels(CScoreCanvas& dc);
    // Takes the track's selected events (with an undo register opened for them) when none are
    // held yet; true when events are held.
    virtual bool CollectSelectedEvents(CMusicTrack* track);
    // The song's first event (tick 0) of the lane leaves the list and the selection.
    virtual void RemoveStartEvent(CEventList& list);
    // What a drop changes besides ticks (a lyric's verse); true when anything changed.
    virtual bool DropLabel(CScoreCanvas& dc, CMusicEvent* event) { return false; }
    virtual bool DropLabels(CScoreCanvas& dc, CEventList& list) { return false; }
    // Tells the views that the track changed over the range (code 11).
    virtual void NotifyChange(CKivDoc* doc, int trackId, STickRange range);
    // Moves that landed on other events: those blink and go in an animated edit, which takes
    // the pending register.
    virtual void CommitEventChange(CKivDoc* doc, std::unique_ptr<CEventList> moved,
                                   std::unique_ptr<CEventList> colliding, STickRange span);

    // The events a drag or key run holds, or null.
    const CEventList* GetHeldEvents() const { return m_pHeld.get(); }
    // Whether the song's texts now stack otherwise than the lane's height was laid out for (a
    // stacking lane's): the view then lays its lanes out again.
    bool StackLinesChanged();

protected:
    // For the lanes whose labels stand on steps of their measures (tempo, master volume): the tip
    // naming the step nearest the point, off the bar lines and before the last bar, from the
    // string whose %s takes the place; and the lane rectangle's edges moved onto such steps.
    bool GetStepPlaceTip(CScoreCanvas& dc, CPoint point, int step, UINT stringId, CString& text);
    void SnapLaneEdgesToSteps(CScoreCanvas& dc, CRect& rect, int step);

    // What an in-place editor of the lane was opened for: the text it opened on (null for a new
    // one, and on the tempo and master-volume lanes, which find theirs by the tick), its tick and
    // its verse line (lyrics). The editor keeps it as its own data, so that a click made while it
    // is open, which may open another editor, cannot change what this one stores.
    struct SEditTarget {
        CMidiEvent* event = nullptr;
        int tick = 0;
        int verse = 0;
    };
    // An editor's own data: the target, and the lane that opened the editor for it.
    struct SEditorData;
    // What an ending in-place editor held, read while it was still open.
    struct SEditEnd {
        CString text;     // as it ended
        CString initial;  // as it opened
        // What the editor was opened for, when this lane opened it.
        std::optional<SEditTarget> target;
        UINT key = 0;     // the notice's exit key
        CRect window;     // screen coordinates
    };
    // Reads the open editor, then closes it through the row base. False when none was open;
    // true also without a notice (closed from outside), which stores nothing: the notice the
    // editor sent first has done so.
    bool TakeEditorEnd(CScoreCanvas& dc, const SGridDispInfo* notice, SEditEnd& end);
    // Opens the editor over a rectangle where the view shows it, with the text, for the target,
    // which the editor keeps; null when none opened.
    CInPlaceEdit* OpenEditor(CScoreCanvas& dc, const CRect& rect, const CString& text, const SEditTarget& target);
    // The rectangle moved to where the view shows its top-left.
    CRect MapEditRect(const CRect& linear);
    // A meta event's text (CP936 bytes of its data length) as the program shows it, and a text
    // as meta events keep it; StoredLength counts its CP936 bytes.
    static CString TextOfEvent(const CMidiEvent* event);
    static std::string StoredText(const CString& text);
    static int StoredLength(const CString& text) { return int(StoredText(text).size()); }

    struct SDragEntry {
        CRect rect;   // where the label's outline stands, linear layout
        CRect drawn;  // the outline drawn last, client coordinates; empty when none
        CMusicEvent* event;
    };
    // Where the entry's event goes: its own tick while its outline stands where its label starts
    // (one pixel holds several ticks), else DropTick of the outline's left edge.
    int EntryDropTick(CScoreCanvas& dc, const SDragEntry& entry);

    CKivDoc* GetDoc() const;
    CMusicTrack* GetMusicTrack() const;
    // Client coordinates of a linear layout rectangle where the view shows it.
    CRect ToClient(const CRect& linear);
    void InvalidateLinear(const CRect& linear, int margin);
    void InvalidateLabel(CScoreCanvas& dc, CMusicEvent* event);
    // The event's label in its colour (black while printing), unless it is being inserted by
    // the running animated edit.
    void DrawLabelOf(CScoreCanvas& dc, CMusicEvent* event);
    // The tick whose label starts at a layout x, and the x where a tick's label starts. Outlines
    // and editors stand where the label stands, so a label dropped where it was stays put.
    int LabelXToTick(CScoreCanvas& dc, int x) const { return RowXToTick(&dc, x - kLabelInset); }
    int TickToLabelX(CScoreCanvas& dc, int tick) const { return TickToRowX(&dc, tick) + kLabelInset; }
    // The tick of a label dropped with its left edge at a layout x: on the snap grid when the
    // grid is shown.
    int DropTick(CScoreCanvas& dc, int x);
    // {first tick, end of the last event} of the held events; {0, 0} without.
    STickRange HeldSpan() const;
    // CollectSelectedEvents for a lane whose first event never moves: that event is left out,
    // and a selection of it alone holds nothing.
    bool CollectSelectedButStart(CMusicTrack* track);
    // EventAtPoint for a lane that draws one label per event of the track, right of its tick.
    CMusicEvent* LabelAtPoint(CScoreCanvas& dc, CMusicTrack* track, CPoint point);
    // The event if the track still holds it at the tick, else null: an editor's text may have
    // gone, or moved, while the editor was open.
    CMidiEvent* HeldAt(CMidiEvent* event, int tick) const;

    // Texts that share a tick and a stack (StackOf) stand one under another, a text line each,
    // so that a file's several texts at one tick can be read instead of printing over each other.
    // StackLines is the most texts a stack has, at least 1, counted again only when a part's list
    // changed or after ForgetStackLines, since every layout asks; a stacking lane lays its height
    // out for LayOutStackLines, which keeps the count. The line of an event is the number of
    // texts of its stack before it at its tick (0 for one the track does not hold: a dragged
    // copy, and for every event while the lane is laid out for one line).
    int StackLines();
    int LayOutStackLines() { return m_nLaidOutLines = StackLines(); }
    int StackLineOf(const CMusicEvent* event);
    void ForgetStackLines() { m_stackWatch = CPartListsWatch(); }
    // The stack at its tick that an event stands in (0 to 3), or -1 for one the lane does not
    // show: one stack a tick unless a lane says otherwise.
    virtual int StackOf(const CMusicEvent* event) const { return 0; }

    // Tells the views of a finished move: the lane over its range, and every track between the
    // old and the new end when the song's end moved.
    void AnnounceMove(CKivDoc* doc, STickRange range, int oldEnd, int newEnd);
    // Back to idle: no press, no held events, the pending register cancelled.
    void ResetDrag();
    // Ends the pending register with the change recorded (the song changed) or not.
    void FinishPending(bool changed);

    CPoint m_pressPoint{0, 0};
    CPoint m_lastPoint{0, 0};
    CPoint m_grabOffset{0, 0};
    CRect m_pressRect{0, 0, 0, 0};
    CRect m_dragRect{0, 0, 0, 0};
    CMusicEvent* m_pPressed = nullptr;
    bool m_bKeyMoved = false;
    std::unique_ptr<CEventList> m_pHeld;
    std::unique_ptr<CStUndoRegisterTrack> m_pPending;
    STickRange m_span{0, 0};
    int m_nEndAtTake = 0;
    std::vector<SDragEntry> m_drag;
    bool m_bFirstOutline = false;
    std::unique_ptr<CEventList> m_pBlinking;
    // The arrow key of a key move while it moves the labels; 0 for a drag.
    UINT m_nMoveKey = 0;
    int m_nLaneHeight = 0;
    int m_nTextHeight = 0;

private:
    CPartListsWatch m_stackWatch;
    int m_nStackLines = 1;
    // The stack lines the lane's height was laid out for; 0 for a lane that does not stack.
    int m_nLaidOutLines = 0;
};
