#pragma once
// The staff row of a MIDI track: the notation row filled with the track's symbols. It keeps the
// staff's interpretee (its symbol array and interpreter, with the row as the pitch map), rebuilds
// the symbols of a tick range after a change (widened to whole measures and over every tie,
// slur and beam group that reaches into it), lays out what it draws, finds the symbol under a
// point, selects by rubber band, and keeps the one note that staff editing sounds.
//
// A hidden row only remembers that it must rebuild, and does so when it is shown again. Showing
// the song never changes it. User-interface thread.
#include <memory>
#include <utility>

#include "CNotationTrack.h"
#include "CStaffInterpretee.h"

class CAbstractScoreItem;
class CScoreItemArray;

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
    // The staff, bar lines and signatures, then the symbols of the drawn range laid out.
    void DrawBackground(CScoreCanvas& dc) override;
    // The symbols of the row's range (those of events an animated edit is about to insert are
    // left out), then the selection.
    void DrawSelection(CScoreCanvas& dc) override;
    // With a selection range: the symbols whose heads or boxes meet the rectangle.
    void SelectEventsInRange(CScoreCanvas& dc, const CRect& rect) override;
    // No tool tip over a symbol with the arrow tool.
    bool GetToolTipText(CScoreCanvas& dc, UINT flags, CPoint point, CString& text) override;
    bool OnSetCursor(CScoreCanvas& dc, CPoint point) override;

    // ---- Symbols ----
    // Rebuilds the symbols of the tick range; answers the range rebuilt ({1, 0} when nothing
    // was: the row is hidden, or shows no MIDI track).
    virtual std::pair<int, int> Reinterpret(std::pair<int, int> range);
    // Every symbol of the event, in the event's measure and the next, along its tie chains.
    virtual bool FindItemsOfEvent(const CMidiEvent* event, CScoreItemArray& out) const;
    virtual CAbstractScoreItem* FindItemOfEvent(const CMidiEvent* event) const;
    // The row's symbols; null before the first layout.
    virtual CScoreItemArray* GetItemArray() const;
    virtual CScoreItemArray* GetStaffItems(int staff) const { return GetItemArray(); }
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

private:
    class CRowInterpretee;
    // The clefs and octave sign the symbols were interpreted with.
    int StaffSettingsKey() const;

    std::unique_ptr<CRowInterpretee> m_pInterpretee;
    CAbstractScoreItem* m_pPressedItem = nullptr;
    CAbstractScoreItem* m_pHoverItem = nullptr;
    // StaffSettingsKey of the last whole interpretation; -1 before the first.
    int m_nInterpretedSettings = -1;
};
