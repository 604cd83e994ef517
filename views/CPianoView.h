#pragma once
// The piano roll: the notes of one MIDI track as bars on a time axis, the 128 keys as rows from
// key 127 at the top, each note from its start tick to its last tick in its key's row, coloured
// by its velocity. The rows come from a key-column drawer (a CPianoDrawer, on the drum track,
// the track with id 9, a CDrumDrawer) that the keyboard pane at its left draws too. The roll also
// draws and hit-tests the program-change labels of the tone lane above it, and keeps the lane and
// the keyboard in step with its scrolling, layout and zoom.
//
// Painting goes straight into the window's image, which reaches the screen only once painting is
// done, so outlines drawn with XOR on the window never flicker against the roll. The roll still
// makes a picture of its client size at every resize: when memory runs out there it says so and
// paints nothing new until a later size has its picture. Only the visible ticks of
// each part are walked, from as far back as the part's longest note reaches (kept per part beside
// the song, forgotten at every change the document announces), so a long note is drawn and found
// wherever it shows and a repaint costs what is visible, not what the song holds.
//
// The roll's origin is (0, 0): layout coordinates are time-area x and row y. User-interface
// thread.
#include "CRuntimeClass.h"
#include "CKivView.h"
#include "COffscreenSurface.h"

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "CEventList.h"
#include "CNoteDragFeedback.h"

class CDrumDrawer;
class CEventList;
class CMidiEvent;
class CMidiTrack;
class CMusicEvent;
class CPart;
class CPianoLeftView;
class CNoteKeyMove;
class CToneBodyView;

class CPianoView : public CKivView {
    DECLARE_DYNCREATE(CPianoView)
public:
    static constexpr int kMinZoomX = 30;
    static constexpr int kMaxZoomX = 100;
    static constexpr int kMinZoomY = 50;
    static constexpr int kMaxZoomY = 110;
    static constexpr int kZoomStep = 10;
    static constexpr int kDefaultZoomX = 50;
    static constexpr int kDefaultZoomY = 90;
    // A note that starts up to this many ticks before a range may reach into it; longer notes
    // widen the walk of their part.
    static constexpr int kLookBack = 1920;
    static constexpr COLORREF kBackground = RGB(255, 255, 255);
    static constexpr COLORREF kShadedRow = RGB(240, 240, 240);
    static constexpr COLORREF kNoteFrame = RGB(1, 1, 10);
    static constexpr COLORREF kBlinkColour = RGB(255, 0, 255);
    // The zoom pair kept in the profile.
    static constexpr const char* kSettingsSection = "PianoView";
    static constexpr const char* kSettingsEntry = "Piano:Settings";

    CPianoView();
    ~CPianoView() override;

    // ---- The shown track and the panes kept in step ----
    // Shows the track (nothing when it is shown already): the selection goes, the key column
    // fits the track (drum rows on the drum track), the song's active track becomes it.
    void SetTrack(CMidiTrack* track);
    CMidiTrack* GetTrack() const { return m_pTrack; }
    // The track with id 9 (track number 10), whatever its kind.
    bool IsDrumTrack() const;
    CDrumDrawer* GetDrawer() const { return m_pDrawer.get(); }
    void SetToneLane(CToneBodyView* lane) { m_pToneLane = lane; }
    CToneBodyView* GetToneLane() const { return m_pToneLane; }
    void SetKeyboardPane(CPianoLeftView* pane) { m_pKeyboard = pane; }
    CPianoLeftView* GetKeyboardPane() const { return m_pKeyboard; }
    // The track's port and channel (-1 without a track).
    void GetTrackPortChannel(int& port, int& channel) const;
    // "Tr%d:%s" of the track.
    CString GetTrackToneLabel() const;

    // ---- Geometry (layout coordinates) ----
    // From the tick's x to the x of the note's last tick, over the key's row.
    virtual CRect GetNoteRect(int tick, int length, int key) const;
    // A note's rectangle; empty for any other event.
    virtual CRect GetEventRect(const CMusicEvent* event) const;
    // The key whose row lies under y, or -1.
    virtual int YToKey(int y) const;
    // The top or the bottom of the row under y, whichever is nearer (the top on a tie); y itself
    // where no row lies.
    virtual int NearestRowEdge(int y) const;
    // The note of the shown track sounding in the ticks of the point's pixel column, in the row
    // under it (the one started first), or null; only the row's height is tested, never the
    // bar's drawn width.
    CMidiEvent* NoteAt(int x, int y) const;
    // Invalidates the note's client rectangle grown by 2 pixels and answers it; empty for null.
    CRect InvalidateNote(const CMidiEvent* event, bool erase);
    // The longest note of the part, at least kLookBack.
    int GetLookBack(const CPart* part) const;

    // ---- Drawing ----
    // The note in the colour its state and velocity give from the base colour; with a clip
    // rectangle (layout) only when it meets it. The context's drawing offset applies.
    void DrawNote(CDC* dc, const CMidiEvent* event, COLORREF base, const CRect* clip);
    // The note colour of the shown track (the drum colour on the drum track).
    COLORREF GetTrackNoteColour() const;

    // ---- Tone labels (drawn in the tone lane with this view's geometry and font) ----
    // The labels of the shown track's program changes in the range widened to whole bars.
    void DrawToneLabels(CDC* dc, const STickRange& range);
    void DrawToneLabel(CDC* dc, const CMidiEvent* event, const CRect* clip);
    // The rectangle (layout) the label of the program change takes as drawn: on the lane's lower
    // line, or the upper one when the label before would run into it, cut to the room before
    // the next label on its line (ToneLabels.h). Hit tests use it too.
    CRect GetToneLabelRect(CDC* dc, const CMidiEvent* event);
    // The shown track's program change in the bar under the point whose label holds it, or null.
    CMidiEvent* ToneLabelAt(CDC* dc, CPoint layout);
    // The label text of a program change: the tone's name (the drum set's on the drum track)
    // from the port's tone definition, with the bank as "(msb:lsb)" unless it is 0:0 and named.
    CString GetToneLabelText(const CMidiEvent* event) const;

    // ---- Caret key, centring and the drum set ----
    int GetCurrentKey() const { return m_nCurrentKey; }
    void SetCurrentKey(int key) { m_nCurrentKey = key; }
    // The caret's mark at the top of the current key's row.
    void UpdateCaretKey();
    // Scrolls vertically so that key 60 lies in the middle; it becomes the current key.
    void ScrollToCenterKey();
    // The drum set the drum column names (bank: MSB high, LSB low byte).
    void SetDrumSet(int program, int bank);
    // The drum set of the last program change at or before the tick (drum track, player idle).
    void UpdateDrumSetAt(int tick);
    int GetDrumProgram() const { return m_nDrumProgram; }
    int GetDrumBank() const { return m_nDrumBank; }

    // ---- Zoom ----
    // The axis's buttons for the value and the player: 0 both enabled (or the player busy, both
    // disabled), -1 zooming out would pass the minimum, 1 zooming in would pass the maximum.
    int CheckZoomLimit(bool horizontal, int step);
    CRect GetSelectionRect() const { return m_selection; }

    // ---- The arrow keys (CPianoViewKeys.cpp) ----
    // The selected notes of the shown track move a snap-grid step in time or a key up or down;
    // the strokes from the first key-down to a key-up are one undo step, the document's note move
    // (CNoteKeyMove), open in between. Up and down clamp each note to 0..127.
    // Sets the key (clamped to 0..127) and resets the spelling; false when it stays.
    bool ShiftNoteKey(CMidiEvent* note, int delta);
    // The tick a time step in the direction (-1, +1) takes the note to: the snap grid's nearest
    // line from one grid step away.
    int GetKeyStepTick(const CMidiEvent* note, int direction) const;
    // Refiles the note one time step away; false when it stays or the step would take it before
    // tick 0 or into bar 999.
    bool ShiftNoteTime(CMidiEvent* note, int direction);
    // Ends an arrow-key sequence: nothing moved, its register is cancelled; else the notes the
    // move now overlaps go (blinking first when animate and no other request runs) and the move
    // is recorded as one undo step.
    void EndKeyMove(bool animate);
    bool IsKeyMoveOpen() const { return m_pKeyMove != nullptr; }

    // ---- Mouse editing (CPianoViewMouse.cpp) ----
    // The base view's drag states and those of the roll.
    enum EDragState { DRAG_NONE = 0, DRAG_BAR_LINE = 1, DRAG_MOVE = 2, DRAG_RESIZE = 3, DRAG_BAND = 4 };
    // Ends a running bar-line drag, move, lengthening or rubber band where it is: its outline is
    // taken off the window, the capture and the auto-scroll timer go, nothing is edited, and the
    // notes it held are let go. Whatever replaces or re-lays the song's events (undo, redo, bars, the shown
    // track) calls it first, so no drag outlives the notes it was made on.
    void CancelMouseDrag();
    CNoteDragFeedback* GetGhost() const { return m_pGhost.get(); }
    // The shown track's note with the serial, or null; the focused note when it is still there.
    CMidiEvent* FindTrackNote(int serial) const;
    CMidiEvent* GetFocusedNote() const { return FindTrackNote(m_nFocusedNote); }
    void RefreshPencilFeedback(CPoint point) override;
    bool GetToolTipText(UINT flags, int layoutX, int layoutY, CString& text) override;

    // ---- Selection tools (CPianoViewSelect.cpp) ----
    bool OnClickTime(int clientX, int clientY) override;
    void SelectTrackAt(CPoint layout) override;
    // The conductor view's bar-unit marking (layout x), mirrored by the tone lane.
    void SetMeasureSelection(int left, int right);
    CRect GetBandRect() const { return m_band; }
    bool IsBandActive() const { return m_bBandActive; }

    // ---- Overrides ----
    void SetScrollSizes(int mapMode, SIZE total, SIZE page = CSize(0, 0), SIZE line = CSize(0, 0)) override;
    void ScrollToPosition(POINT p) override;
    void ClearSelection() override;
    std::unique_ptr<CCaret> CreateCaret() override;
    void GetBarMargins(CDC* dc, int bar, int& left, int& right) const override;
    CSize GetLayoutSize(CDC* dc = nullptr) const override;
    int GetRulerHeight() const override;
    void OnBarWidthsChanged(int bar, int width) override;
    BOOL Relayout(int bars) override;
    int GetFirstBarLeftMargin() const override { return 0; }
    bool HasNoHeaderView() const override { return false; }
    CPoint GetOrigin() const override { return CPoint(0, 0); }
    void AddSignatureRoom(CDC* dc, bool withKeyRoom) override {}
    int GetBarScrollX(int bar) const override;
    int SetCaretTick(int tick, CDC* dc = nullptr, const CRect* clip = nullptr) override;
    void SetZoom(CSize zoom) override;
    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;
    void OnDraw(CDC* dc) override;
    // Activated: the main window hears the shown track (WM_KIV_CURRENT_TRACK).
    void OnActivateView(BOOL activate, CView* activated, CView* deactivated) override;

protected:
    void OnSize(UINT type, int cx, int cy) override;
    void OnHScroll(UINT code, UINT pos, CWnd* scrollBar) override;
    BOOL OnEraseBkgnd(CDC* dc) override { return TRUE; }
    void OnDestroy() override;
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    void OnKeyUp(UINT vk, UINT repeat, UINT flags) override;
    void OnKillFocus(CWnd* next) override;
    LRESULT OnPianoPlayerNotify(WPARAM code, LPARAM value);

    // ---- Mouse editing (CPianoViewMouse.cpp) ----
    void OnLButtonDown(UINT flags, CPoint p) override;
    void OnMouseMove(UINT flags, CPoint p) override;
    void OnLButtonUp(UINT flags, CPoint p) override;
    void OnLButtonDblClk(UINT flags, CPoint p) override;
    void OnRButtonDown(UINT flags, CPoint p) override;
    void OnContextMenu(CWnd* wnd, CPoint screenPoint) override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
    void OnMouseLeave() override;
    void OnCaptureChanged(CWnd* newHolder) override;
    void OnTimer(UINT_PTR id) override;
    // A new ghost note of the palette's input item at the layout point (false: none offered).
    bool MakeGhostNote(CPoint layout);
    void InsertGhostNote(CPoint layout);
    void EraseNoteAt(CPoint layout);
    // The note whose right-edge strip holds the layout point (the focused note first, then the
    // one whose edge is nearest), or null.
    CMidiEvent* EdgeNoteAt(CPoint layout) const;
    bool BeginResize(CPoint client);
    void TrackResize(CPoint client);
    void CommitResize();
    bool BeginMove(CPoint client);
    void CollectSelectedForMove(CMidiEvent* focused);
    void TrackMove(CPoint client);
    void SelectClickedNote();
    void CommitMove();
    // The keyboard pane stops or sounds a key (-1: only stops).
    void SoundKey(int key);
    // The ghost hidden and its event let go.
    void DropGhost();
    // The focused note held (a reference) while a press works on it; -1 lets it go.
    void SetFocusedNote(CMidiEvent* note);
    // The note the running drag was started on, while the shown track still holds it.
    CMidiEvent* GetDraggedNote() const;
    // True when the shown track holds the event itself (not a copy an undo left).
    bool IsInShownTrack(const CMidiEvent* note) const;
    // Takes the outlines of a move or a lengthening off the window.
    void EraseDragOutlines();

    // ---- Selection tools (CPianoViewSelect.cpp) ----
    void BeginRangeSelect(CPoint client, int tick);
    void TrackRangeSelect(CPoint client);
    void EndRangeSelect();
    void SelectNotesInRange();
    // Keeps of the list the notes and note-offs whose key k has bottom < k <= top.
    bool CollectNotesInRect(CEventList& list, int from, int to, int top, int bottom);
    void DeselectAll();
    // Inverts on the window what lies in exactly one of the two layout rectangles.
    void InvertXor(const CRect& before, const CRect& after);
    // The layout x of a tick, or of the last tick before bar 999 where the tick's bar is 999 or
    // later.
    int ClampedTickX(int tick) const;

    void DrawKeyRows(CDC* dc, const CRect& clip);
    void DrawNotes(CDC* dc, const STickRange& range, const CRect& clip);
    // A tone label as drawn: its rectangle, and its text cut to its room; the text font selected.
    CRect PlaceToneLabel(CDC* dc, const CMidiEvent* event, CString* text);
    void OnNoteBarColor();
    void OnZoomHorzIn() { ZoomHorizontal(+1); }
    void OnZoomHorzOut() { ZoomHorizontal(-1); }
    void OnZoomVertIn() { ZoomVertical(+1); }
    void OnZoomVertOut() { ZoomVertical(-1); }
    void ZoomHorizontal(int direction);
    void ZoomVertical(int direction);
    // The stored zoom pair, unless Shift and Control are held.
    void LoadSettings();
    // The player's notice to the tone lane (and the linked view): sent and painted at once, or
    // posted.
    void ForwardNotice(WPARAM code, LPARAM value, bool now);
    // A fresh drawer for the track's kind of column.
    void MakeDrawer(bool drum);
    // The first stroke of an arrow-key sequence: the list of the shown track's selected notes and
    // the open register; false when no note is selected or the snapshot failed.
    bool BeginKeyMove();

    std::unique_ptr<CDrumDrawer> m_pDrawer;
    CMidiTrack* m_pTrack = nullptr;
    CToneBodyView* m_pToneLane = nullptr;
    CPianoLeftView* m_pKeyboard = nullptr;
    COffscreenSurface m_surface;
    CRect m_selection;
    int m_nFocusedNote = -1;
    int m_nDrumProgram = 0;
    int m_nDrumBank = 0;
    int m_nCurrentKey = 0;
    // The vertical position ScrollToCenterKey chose last (-1: none yet).
    int m_nCentredY = -1;
    // A moved note with its outline (client coordinates) while a move is dragged; the note is
    // held by m_dragNotes.
    struct SNoteRect {
        CMidiEvent* note;
        CRect rect;
    };
    std::unique_ptr<CNoteDragFeedback> m_pGhost;
    // Holds a reference of every note a drag works on (the focused note first), so none of
    // them can go while the drag runs.
    CEventList m_dragNotes;
    CEventList m_focusHold;
    std::vector<SNoteRect> m_movedNotes;
    CPoint m_pressPoint;
    CPoint m_lastDragPoint;
    CPoint m_grabOffset;
    // The outline of a move or a lengthening on the window (client), empty when none is drawn.
    CRect m_dragRect;
    CRect m_dragOutline;
    bool m_bFirstDragStep = false;
    CPoint m_bandAnchor{-1, -1};
    bool m_bBandActive = false;
    CRect m_band;
    // While a zoom step lays the bars out again: the roll paints once after it, all of it.
    bool m_bRelayingOut = false;
    // Per part, its count of events and its longest note: how far back a walk over the part
    // must start.
    mutable std::unordered_map<const CPart*, std::pair<size_t, int>> m_lookBack;
    // The arrow-key sequence: the notes it moves (one reference each), in their tick order at
    // the first stroke, its open register, the ticks the notes covered then, the song end then.
    std::unique_ptr<CNoteKeyMove> m_pKeyMove;
};
