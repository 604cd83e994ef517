#pragma once
// The staff row of a MIDI track: the notation row filled with the track's symbols. It keeps the
// staff's interpretee (its symbol array and interpreter, with the row as the pitch map), rebuilds
// the symbols of a tick range after a change (widened to whole measures and over every tie,
// slur and beam group that reaches into it), lays out what it draws, finds the symbol under a
// point, selects by rubber band, and keeps the one note that staff editing sounds.
//
// A hidden row only remembers that it must rebuild, and does so when it is shown again. Showing
// the song never changes it. User-interface thread.
#include <climits>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "CNotationTrack.h"
#include "CStaffInterpretee.h"

class CAbstractScoreItem;
class CKivDoc;
class CEventList;
class CNoteKeyMove;
class CStaffInsertTracker;
class CScoreItemArray;
class CSingleNoteItem;
class CStaveNotationTrack;

// Where the staff's pencil symbols come from: the palette's symbol of its choice for the row
// (null while its page on show offers none). Until a palette installs its own, the pencil writes
// the piano roll's note input (quarter notes).
using ScoreItemSource = std::function<std::unique_ptr<CAbstractScoreItem>(CStaveNotationTrack*)>;
void SetScoreItemSource(ScoreItemSource source);

// The one note that staff editing sounds at a time: {key, port, channel}, all -1 when none.
struct StaffAudition {
    int key = -1;
    int port = -1;
    int channel = -1;
};
// The process-wide record every staff row shares.
StaffAudition& GetStaffAudition();

class CStaveNotationTrack : public CNotationTrack {
public:
    CStaveNotationTrack(CKivMultiTrView* view, CTrack* track);
    ~CStaveNotationTrack() override;

    // ---- The row base's operations ----
    // The notation row's, then the symbols laid out anew when they are drawn.
    void Recalc(CScoreCanvas& dc) override;
    // Makes the interpretee on the first call; a forced relayout interprets the whole song when
    // nothing was interpreted yet or the staff's clefs or octave sign changed since (a new
    // font or bar layout only lays the symbols out again).
    void Relayout(CScoreCanvas& dc, CPoint origin, bool force) override;
    // Interprets the measures of the ticks and the one on either side, and lays their symbols
    // out.
    void LayOutRange(CScoreCanvas& dc, const STickRange& range) override;
    // The symbols of the row's range (those of events an animated edit is about to insert are
    // left out), then the selection.
    void DrawSelection(CScoreCanvas& dc) override;
    // With a selection range: the symbols whose heads or boxes meet the rectangle.
    void SelectEventsInRange(CScoreCanvas& dc, const CRect& rect) override;
    // No tool tip over a symbol with the arrow tool.
    bool GetToolTipText(CScoreCanvas& dc, UINT flags, CPoint point, CString& text) override;
    bool OnSetCursor(CScoreCanvas& dc, CPoint point) override;

    // ---- Editing with the arrow and the eraser (CStaveNotationTrackEdit.cpp) ----
    // Arrow: a press on a symbol selects it (a note sounds and may be dragged to other pitches);
    // eraser: the symbol under the point goes. Elsewhere the press is the view's.
    bool OnLButtonDown(CScoreCanvas& dc, UINT flags, CPoint point) override;
    // Arrow with the button down: the pressed notes follow the pointer's staff step; eraser: the
    // symbol under the point is marked.
    bool OnMouseMove(CScoreCanvas& dc, UINT flags, CPoint point) override;
    // A press without a move selects the pressed symbol alone; a drag ends as one undo step.
    bool OnLButtonUp(CScoreCanvas& dc, UINT flags, CPoint point) override;
    // A note opens the note property dialog; a repeat end asks its repeat count (one undo step,
    // Cancel changes nothing); other symbols do nothing.
    bool OnLButtonDblClk(CScoreCanvas& dc, UINT flags, CPoint point) override;
    // A hairpin's crescendo dialog: on OK its ramp of expression events is written anew over
    // the span chosen (at least one ramp step, start before end), as one undo step.
    virtual bool EditHairpin(CScoreCanvas& dc, CAbstractScoreItem* item);
    // Up and Down move the selected notes a semitone, as one undo step.
    bool OnKeyDown(CScoreCanvas& dc, UINT ch, UINT repeat, UINT flags) override;
    // A drag under way is dropped (nothing recorded) and the eraser's mark cleared.
    bool OnCancelMode(CScoreCanvas& dc, CPoint point) override;
    bool IsDragging() const override;
    // Removes the symbol's event from the song as one undo step (a note through the document's
    // note eraser, which unties its partners); a symbol without a selectable event counts not.
    // True when something went.
    virtual bool EraseItem(CScoreCanvas& dc, CAbstractScoreItem* item);
    // The mark the eraser takes when it is pressed on a repeat mark: of marks of one type in one
    // bar (their glyphs stand one on another, their numbers beside), the last with a number
    // above the pressed one's, else the pressed one.
    CAbstractScoreItem* PickRepeatToErase(CAbstractScoreItem* item, const CScoreItemArray* array) const;
    // The eraser's mark: the event's selected flag set directly (not a selection the document
    // announces) and the symbol painted again.
    virtual void MarkItem(CScoreCanvas& dc, CAbstractScoreItem* item, bool on);
    // The pitch offset in semitones the drag under way gives its notes (0 without one).
    int GetDragDelta() const { return m_nDragDelta; }

    // ---- Note entry with the pencil (CStaveNotationTrackEntry.cpp) ----
    // Where the floating symbol goes for a point: the staff's written note and the key it means
    // in the key signature there, and the tick (the grid's, or from the left the measure's entry
    // point). False where no note can stand.
    struct SNotePosition {
        int staff = 1;
        int note = 0;
        int key = 0;
        int tick = 0;
    };
    virtual bool HitNotePosition(CScoreCanvas& dc, CPoint point, SNotePosition& out);
    // The position on the grid, whatever the input method (marks that stand where clicked).
    bool HitGridPosition(CScoreCanvas& dc, CPoint point, SNotePosition& out);
    // The position at the nearer edge of the beat under the point (repeat marks stand on beats).
    bool HitNotePositionSnapped(CScoreCanvas& dc, CPoint point, SNotePosition& out);
    // Whether the floating symbol may go where it stands: before bar 1000, inside the row, and
    // from the left only into a measure with room for it.
    bool PlaceInputItem(CScoreCanvas& dc, CAbstractScoreItem* item) override;
    // The palette's next symbol (a quarter note until the palette offers one) at the tick, its
    // event bound to the row's track; null when the palette offers none.
    virtual std::unique_ptr<CAbstractScoreItem> CreateInputItem(CScoreCanvas& dc, int tick);
    // Puts the symbol's note into the song at the tracker's place as one undo step: where
    // clicked, or from the left (the measure stays packed from its start, what follows the new
    // note moves on). False, with nothing changed, when it cannot go.
    virtual bool InsertNote(CScoreCanvas& dc, CAbstractScoreItem* item);
    // A rest: from the left only, its stored rest event packed into the measure as a note is
    // (the stem byte remembers a rest drawn low). False, nothing changed, otherwise.
    virtual bool InsertRest(CScoreCanvas& dc, CAbstractScoreItem* item);
    // A repeat mark into the song's repeat-mark lane at the mark's place in its measure (a repeat
    // end asks its count first), one undo step; false when the type is full or the count is
    // cancelled.
    virtual bool InsertRepeat(CScoreCanvas& dc, CAbstractScoreItem* item);
    // A dynamic mark: its expression event, marked as a dynamic, where clicked.
    virtual bool InsertDynamics(CScoreCanvas& dc, CAbstractScoreItem* item);
    virtual bool InsertAccent(CScoreCanvas& dc, CAbstractScoreItem* item);
    // The symbol's event on the row's track (its port and channel) at the symbol's tick, as one
    // undo step; the caret and the song position go there.
    virtual bool AddItemEvent(CScoreCanvas& dc, CAbstractScoreItem* item);
    // A new note symbol of the row's kind for the palette's choice (the drum and TAB rows have
    // their own notes).
    virtual std::unique_ptr<CSingleNoteItem> NewInputNoteItem();
    // A shown floating symbol is replaced by the palette's new choice where the old one stood.
    void RenewInputSymbol(CScoreCanvas& dc);
    // The floating symbol ends; entry where clicked (method 1) keeps no stored rests.
    void SetInputMethod(CScoreCanvas& dc, int method) override;
    // Unstored (stored false): the stored rest events of the row's track leave the song, the rests
    // computed again. Storing keeps the computed rests out of the song: showing a song never
    // changes it. Whether the song changed.
    virtual bool SetRestsStored(CScoreCanvas& dc, bool stored);
    // From the left: the tick a new symbol at the tick enters at, -1 when its measure is full.
    int FromLeftInsertTick(int tick, bool noteLike) const;
    CStaffInsertTracker& GetTracker() const { return *m_pTracker; }
    // The pencil shows its floating symbol at the point (show) or ends it; whether one shows.
    bool TrackerButton(CScoreCanvas& dc, bool show, CPoint point);
    // The notes the floating note would join as a chord (those at its tick on the staff under
    // the pointer, in the pointer's bar) light up (on); the notes lit before go back to their
    // colour, whatever the floating symbol has become since. False when none changed.
    bool HighlightChord(CScoreCanvas& dc, bool on);

    // ---- Symbols ----
    // Rebuilds the symbols of the tick range; answers the range rebuilt ({1, 0} when nothing
    // was: the row is hidden, or shows no MIDI track).
    virtual std::pair<int, int> Reinterpret(std::pair<int, int> range);
    // Whether the keys the staff shows changed in a rebuild since the last call: its height may
    // have, and the rows below it move.
    bool TakeReachChange();
    // Every symbol of the event, in the event's measure and the next, along its tie chains.
    virtual bool FindItemsOfEvent(const CMidiEvent* event, CScoreItemArray& out) const;
    virtual CAbstractScoreItem* FindItemOfEvent(const CMidiEvent* event) const;
    // The row's symbols; null before the first layout. A staff row interprets on demand: only
    // the measures asked for so far hold their symbols (EnsureInterpreted).
    virtual CScoreItemArray* GetItemArray() const;
    // Interprets what of the tick range is not interpreted yet (nothing for a row that
    // interprets its whole track); whoever reads the symbols of a range asks for it first.
    void EnsureInterpreted(std::pair<int, int> range) const;
    virtual CScoreItemArray* GetStaffItems(int staff) const { return GetItemArray(); }
    // Draws an array of the row's symbols over the tick range shown.
    void DrawItems(CScoreCanvas& dc, CScoreItemArray& items);
    // A second array of symbols a row lays out and draws with its own (the drum staff's lower
    // voice, the TAB row's tablature), and the staff it is laid out on.
    virtual CScoreItemArray* GetSecondItems() const { return nullptr; }
    virtual int GetSecondItemsStaff() const { return 0; }
    virtual CScoreItemArray* FindArrayOfItem(const CAbstractScoreItem* item) const;
    // The symbol under a point of the layout; tick receives the point's tick snapped to 30
    // ticks from its measure's start.
    virtual CAbstractScoreItem* ItemAtPoint(CScoreCanvas& dc, CPoint point, int* tick);
    // Asks the view to paint the symbol again.
    virtual void RedrawItem(CScoreCanvas& dc, CAbstractScoreItem* item);
    // Selects the events of the symbols (of the array, within the song's selection range) whose
    // heads (notes) or boxes (other symbols) meet the rectangle, with the chord notes at a hit
    // note's tick whose heads lie within the rectangle's height, and the program changes whose
    // labels it meets. A rectangle over the staff's full height takes every pitch.
    virtual void RubberBandSelect(CScoreCanvas& dc, CRect rect, const CScoreItemArray& array);
    // The start and the last tick of the symbol lie in one measure.
    virtual bool IsWithinOneMeasure(const CAbstractScoreItem* item) const;
    // The symbol does not start inside a stored rest (one bound to a rest event).
    virtual bool IsClearOfStoredRest(const CAbstractScoreItem* item) const;
    // No other note on the symbol's staff position starts at its tick.
    virtual bool HasNoSamePitchAtTick(const CAbstractScoreItem* item) const;

    // The symbol the arrow tool pressed and the one marked under the eraser; a rebuild that
    // deletes either forgets it.
    CAbstractScoreItem* GetPressedItem() const { return m_pPressedItem; }
    void SetPressedItem(CAbstractScoreItem* item) { m_pPressedItem = item; }
    CAbstractScoreItem* GetHoverItem() const { return m_pHoverItem; }
    void SetHoverItem(CAbstractScoreItem* item) { m_pHoverItem = item; }

    // Sounds the key through the view on the row's port and channel, unless a note sounds or the
    // key lies outside 0..127; ends the sounding note.
    void StartStaffAudition(int key);
    void StopStaffAudition();

    CStaffInterpretee* GetInterpretee() const;

    // ---- Spacing ----
    // The bars whose symbols were rebuilt, interpreted or forgotten since the window's layout
    // last took them, with the bar before each (its last ticks' ink meets theirs); first after
    // second when none. Taking them clears them: the rooms themselves are the layout's.
    std::pair<int, int> TakeRebuiltBars();
    bool HasRebuiltBars() const { return m_nRebuiltFrom <= m_nRebuiltTo; }
    // On demand: the measures of [from, to] and the measure on either side.
    void EnsureMeasuresAround(int from, int to) const;
    // The usable width each bar of [first, last] needs so that none of the staff's symbols meets
    // another (0: any width will do), measured now with the canvas's fonts; the lead room and
    // the narrowest usable width are the bar layout's.
    std::vector<int> MeasureBarRooms(CScoreCanvas& dc, int first, int last, int leadRoom, int narrowest) const;
    // The pixels the spacing keeps between two ticks' ink.
    int GetInkGap() const;

protected:
    // The staff's symbols and interpreter, made at the first layout (the drum staff's has two
    // voices).
    virtual std::unique_ptr<CStaffInterpretee> CreateInterpretee();
    SStaffReach MeasureReach(const SStaffGeometry& geometry) const override;
    SStaffReach MeasureHeadsOf(const NoteKeySet& keys, const SStaffGeometry& geometry) const override;
    // The keys of the notes the staff shows (the TAB row's are its strings').
    virtual void CollectNoteKeys(NoteKeySet& keys) const;
    // The positions the staff's symbols stand on, and whether it spells notes in keys.
    virtual const CStaffPitchMap& GetSymbolPitchMap() const { return *this; }
    virtual bool RespellsNotes() const { return true; }
    // A symbol a rebuild deletes: the row forgets it as its pressed or marked symbol.
    void ForgetItem(const CAbstractScoreItem* item);
    // Ends a drag and lets the floating symbol and the symbols go: a row whose symbols point at
    // members of its own calls it in its destructor.
    void ReleaseSymbols();

private:
    class CRowInterpretee;
    // The clefs and octave sign the symbols were interpreted with.
    int StaffSettingsKey() const;
    // The bars a rebuild or an interpretation of the tick span touched are measured again.
    void MarkBarsRebuilt(std::pair<int, int> rebuilt) const;
    // The arrow's press on a symbol; false when none lies under the point.
    bool OnToolDown(CScoreCanvas& dc, UINT flags, CPoint point);
    bool OnArrowDrag(CScoreCanvas& dc, UINT flags, CPoint point);
    bool OnToolUp(CScoreCanvas& dc, UINT flags, CPoint point);
    // The notes a drag of the pressed note moves: the selected notes of the song when the
    // pressed one is among them, else the pressed one alone.
    void CollectDragNotes();
    void EndDrag(bool commit);
    // Ends a drag without recording it, its notes back at their keys.
    void AbandonDrag();
    bool OnPencilDown(CScoreCanvas& dc, UINT flags, CPoint point);
    bool OnPencilMove(CScoreCanvas& dc, UINT flags, CPoint point);
    bool OnPencilUp(CScoreCanvas& dc, UINT flags, CPoint point);
    // The tracker's symbol goes into the song; false when it may not.
    bool DropNote(CScoreCanvas& dc);
    // A new floating symbol from the palette, shown at the point.
    bool StartInputItem(CScoreCanvas& dc, CPoint point);
    // The floating symbol goes, and the chord it lit goes out.
    void EndInputItem(CScoreCanvas& dc);
    bool LightNotesAt(CScoreCanvas& dc, int staff, int tick, bool lit);
    // onChord: the pointer is on the notes at the tick (the note joins them or replaces the one
    // of its key) rather than before them (the note goes in front of them).
    bool InsertFromLeft(CMidiEvent* note, int tick, bool onChord);
    enum class ESnap { Grid, FromLeft, Beat };
    bool HitPosition(CScoreCanvas& dc, CPoint point, SNotePosition& out, ESnap snap);
    // Tells the views which events of the track (or, all tracks) changed over the range, widened
    // to the old and new song end when the edit moved it.
    void AnnounceEdit(CKivDoc& doc, int hinted, STickRange range, int oldSongEnd);
    // The tracker's pointer lies at or after the tick.
    bool IsPointerOnChord(int tick) const;
    // The notes of the track starting in the measure of the tick, from the tick on.
    void CollectMeasureNotes(int from, int to, std::vector<CMidiEvent*>& out) const;

    std::unique_ptr<CStaffInterpretee> m_pInterpretee;
    CAbstractScoreItem* m_pPressedItem = nullptr;
    CAbstractScoreItem* m_pHoverItem = nullptr;
    // The press of the arrow tool, in layout coordinates, and the pressed note (a reference
    // held: a rebuild may delete the symbol under the drag, never the event).
    CPoint m_pressPoint{0, 0};
    std::unique_ptr<CEventList> m_pPressedNote;
    // The drag under way: the notes it moves with their keys at the press, the run that moves
    // them as one undo step once the pointer left the pressed note's step, and the offset.
    std::vector<std::pair<CMidiEvent*, int>> m_dragNotes;
    std::unique_ptr<CNoteKeyMove> m_pKeyMove;
    std::unique_ptr<CStaffInsertTracker> m_pTracker;
    // The staff (0: none) and the tick of the notes HighlightChord lit.
    int m_nLitStaff = 0;
    int m_nLitTick = 0;
    bool m_bDragging = false;
    int m_nDragDelta = 0;
    // StaffSettingsKey of the last whole interpretation; -1 before the first.
    int m_nInterpretedSettings = -1;
    // The keys of the track's notes, read once and again after each rebuild of a shown row
    // (a hidden one reads them when it is shown).
    bool RefreshNoteKeys();
    NoteKeySet m_noteKeys;
    bool m_bNoteKeysKnown = false;
    bool m_bReachChanged = false;
    // The bars rebuilt since TakeRebuiltBars (see there).
    mutable int m_nRebuiltFrom = INT_MAX;
    mutable int m_nRebuiltTo = -1;
};
