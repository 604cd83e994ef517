#pragma once
// The event list of a MIDI track: one row per listed event of the shown track, in the order of
// the track's parts and then of the ticks in each part (overlapping parts are not merged), a
// header row above and an end-of-track row below, on a callback-mode grid that asks this view for
// every cell it paints. The view edits events cell by cell (measure, beat, tick, key, gate time,
// value), inserts a note with Enter, cuts, copies, pastes, repeats, inserts and deletes rows,
// auditions the note clicked, and follows the play position. Every change goes through the
// document (edit primitives, undo registers, update hints).
//
// The rows borrow the song's events: they are rebuilt from the song at every change the
// document announces (Enter's note, which adds one event to a track of any length, only puts its
// row in), and dropped before undo and redo replace the events, so that no row outlives its
// event. While the rows are built, each drum note and program change learns the
// program and bank in force, so that painting a name costs a lookup.
//
// The event-list frame makes the concrete view CEventListView, which also lists the tempo,
// time-signature and master-volume tracks. User-interface thread.
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "CView.h"
#include "EventListTypes.h"
#include "GridDefs.h"

class CBeatMap;
class CEventList;
class CKivDoc;
class CKivSong;
class CMBT;
class CMidiEvent;
class CMidiGridCtrl;
class CMidiTrack;
class CMusicEvent;
class CTrack;
struct STickRange;
class CWndNotifyTarget;

class CMidiEventListView : public CView {
public:
    static constexpr UINT kGridId = 100;
    static constexpr int kHeaderRows = 1;
    static constexpr COLORREF kTimeColour = RGB(255, 0, 0);
    static constexpr COLORREF kNoteColour = RGB(0, 0, 0);
    static constexpr COLORREF kEventColour = RGB(0, 0, 255);
    // The columns of a MIDI track.
    enum EColumn { COL_MEASURE = 0, COL_BEAT = 1, COL_TICK = 2, COL_TYPE = 3, COL_GATE = 4, COL_VALUE = 5, COL_INFO = 6 };
    // Modes of the position dialog: its caption.
    enum EPositionMode { POSITION_INSERT = 0, POSITION_PASTE = 1, POSITION_REPEAT = 2 };

    CMidiEventListView();
    ~CMidiEventListView() override;

    CKivDoc* GetKivDoc() const;
    CMidiGridCtrl* GetGrid() const { return m_pGrid.get(); }
    CTrack* GetShownTrack() const { return m_pTrack; }
    int GetListMode() const { return m_nListMode; }
    WORD GetFilter() const { return m_wFilter; }
    // The number of event rows (header and end rows apart).
    int GetEventRowCount() const { return int(m_rows.size()); }
    // The watcher is told how many event rows each build or remake made, what a change cost the
    // list: a test counts them. Nothing is counted where nobody watches.
    void WatchRowsMade(std::function<void(std::size_t count)> watcher) { m_rowsMadeWatcher = std::move(watcher); }

    // ---- The table ----
    // The first MIDI track (kinds 0 to 2) of the track list, or null.
    virtual CMidiTrack* FindShownTrack();
    virtual int GetColumnFormat(int col) const;
    // Columns after the first four.
    virtual int GetExtraColumnCount() const { return 3; }
    virtual CString GetColumnTitle(int col) const;
    // Black for a note, blue for every other event.
    virtual COLORREF GetEventTextColour(const CMusicEvent* event) const;
    // Shows the track of the id (kinds 0, 1, 2 here); nothing when it is shown already.
    virtual void ShowTrack(int id);
    // The track delta places before or after the shown one in the track list; here nothing:
    // stepping is the frame's view's (CEventListView), which knows every kind it can show.
    virtual void StepTrack(int delta);
    // The range of numbers a cell's editor takes (its spin steps within it).
    virtual void GetEditRange(int col, int& minimum, int& maximum, const CMusicEvent* event) const;
    virtual void UpdateTitle();
    // Fills the list with the events of the selected rows; true when there are any.
    virtual bool CollectSelectedEvents(CEventList& list) const;
    // The position dialog on the position (1-based measure and beat); true on OK, the position
    // then holding the choice.
    virtual bool AskPosition(CMBT& position, int mode);
    // The row and focus column of the row bound to the event; (-1, -1) when none is.
    virtual SCellId FindEventRow(const CMusicEvent* event) const;
    // The first row whose event starts at the tick, else the last one starting before it.
    virtual SCellId FindTickRow(int tick) const;
    virtual void SetupColumns();
    // Rebuilds the rows from the song and the grid's row count.
    virtual void BuildRows();
    // The event of row index + 1 (index counts event rows from 0), null when none.
    CMusicEvent* GetRowEvent(int index) const;

    // ---- Showing, selecting, following ----
    // Rebuilds the rows keeping the focus and the selection; the palette hears the range. With
    // the event the change only added, its row goes in among the others where it can; with the
    // ticks the change touched, only their rows are looked at for events it moved. onlyTouched:
    // the change filed or took out events under the touched ticks alone, whose rows alone are
    // made again where they can be.
    void RefreshList(const CMusicEvent* added = nullptr, const STickRange* touched = nullptr, bool onlyTouched = false);
    // Selects the row of the event at the tick (or before it), the last event row at and after
    // the song's end.
    void FollowTick(int tick);
    // Selects the whole row, scrolled into view, with the focus in it.
    void SelectRow(int row, int col);
    void SelectFirstRow();
    // The event bound to a cell (null for the header and the end rows).
    CMusicEvent* GetEventAt(int row, int col) const;
    // Whether the filter word lists the event.
    bool PassesFilter(const CMusicEvent* event) const;
    // The type column's text, and the information column's of an event row.
    CString GetTypeText(const CMusicEvent* event) const;
    CString GetInfoText(int index) const;
    // A tick as measure, beat and tick (0-based) on the program's beat map.
    static void TickToMBT(int tick, int& measure, int& beat, int& tickInBeat);

    // ---- Editing (CMidiEventListEdit.cpp) ----
    // Enter on a cell: a note after the focus row's event.
    virtual void InsertAfterFocus();
    // A double-click's dialog on the event (the note's properties, a program change's tone).
    void OpenEventDialog(CMusicEvent* event, int row, int col);
    // The property dialog of a double-clicked note.
    void EditNoteProperties(CMidiEvent* note);
    // The tone dialog on a program change, its bank selects made where they are missing and
    // the bank chosen differs from the one in force; true when the song changed or OK was chosen.
    bool EditProgramTone(CMidiEvent* program);
    // The note sounding since the last click stops.
    void StopAudition();
    bool IsAuditioning() const { return m_audition.sounding; }

    // The filter, the track stepping and the edit commands, as the menus send them.
    void OnTrackOrFilter(UINT id);
    void OnUpdateTrackOrFilter(CCmdUI* ui);
    virtual void OnEditCut();
    virtual void OnEditCopy();
    virtual void OnEditPaste();
    virtual void OnEditRepeat();
    virtual void OnEditInsert();
    virtual void OnEditDelete();

    // The grid's cell data: the owner's callback (userValue is the view).
    static BOOL CellDataCallback(SGridDispInfo* info, LPARAM userValue);
    // Orders two cells by their events' ticks; 0 when either has none.
    static int CompareEventTicks(const CGridCellBase* first, const CGridCellBase* second, LPARAM userValue);

    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;
    void OnDraw(CDC* dc) override {}
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

protected:
    // One event row: the event, its tick when the rows were built, and for a program change or a
    // note the program and bank in force there (walking the parts in order).
    struct SEventRow {
        CMusicEvent* event;
        int tick;
        short program;
        BYTE bankMsb;
        BYTE bankLsb;
    };

    // Creates the grid once: settings, two rows, the columns.
    void CreateGrid();
    // Registers the view's window with the document's player, once.
    void ListenToPlayer();
    // Follows the selection (hint 4) and blinks the rows (hint 16) of the events of the notice.
    virtual void SyncSelection(LPARAM hint, CObject* hintObject);
    // Inverts the row's data cells on the grid's picture.
    void InvertRow(int row);
    // The edit tool's cursor, selection and editing rules on the grid (hint 8).
    void ApplyEditTool(int tool);
    // The rows are dropped: cells show nothing until the next rebuild.
    void DropRows();
    // Appends a row; programs and banks come from the walk's running state.
    void AddRow(CMusicEvent* event, short program, BYTE msb, BYTE lsb);
    // Puts the row of an event the song just took into the built rows, as BuildRows would have
    // placed and filled it, and those of the notes it pushed; false when the change did more (a
    // new part, other events moved) or a row's place cannot be told from its neighbours: the
    // rows are then rebuilt. touched (may be null): the ticks the change filed or took events
    // under.
    bool InsertAddedRow(const CMusicEvent* added, const STickRange* touched);
    // Puts the row of a listed event of the track in after the nearest listed event before it in
    // its part; false when there is none or its row is not found.
    bool PlaceRow(const CMidiTrack& track, const CMusicEvent* event);
    // Makes again the rows of the events filed under the touched ticks of a one-part MIDI track,
    // the program and bank in force taken from the row before them; false where what is in force
    // after them is no longer what their next row shows, or the rows are not in tick order or not
    // the list's: the rows, which may then be half made, are to be rebuilt.
    bool RemakeTouchedRows(const STickRange& touched);
    void ClearRows();
    bool IsArrowTool() const;
    bool IsPlayerBusy() const;
    // The time cell's limits at the event's position (measure 1..999, beat 1..numerator, tick
    // 0..beat length - 1); the field is 0 measure, 1 beat, 2 tick.
    static void TimeFieldLimits(int field, const CMBT& position, int& minimum, int& maximum);
    // Where the number typed into a time cell moves the event: the new tick, or -1 when the
    // event stays (no change, or it would leave the song's 999 measures).
    int TypedTick(const CMusicEvent* event, int field, int number) const;
    // The palette hears the song's selected range.
    void TellPalette();

    // Cells (the fill operations set text, param, format, state and colours).
    virtual void FillHeaderCell(SGridItem& item);
    virtual void FillEventCell(SGridItem& item);
    virtual void FillEndCell(SGridItem& item);
    virtual void FillEventRow(const CMusicEvent* event, SGridItem& item);
    virtual void FillEventColumn(const CMusicEvent* event, SGridItem& item);
    virtual void FillTimeCell(const CMusicEvent* event, SGridItem& item);
    virtual void FillTypeCell(const CMusicEvent* event, SGridItem& item);
    virtual void FillGateCell(const CMusicEvent* event, SGridItem& item);
    virtual void FillValueCell(const CMusicEvent* event, SGridItem& item);
    virtual void FillInfoCell(const CMusicEvent* event, SGridItem& item);

    // Grid notices.
    virtual void OnGridSelChanging(NMHDR* hdr, LRESULT* result);
    virtual void OnGridSelChanged(NMHDR* hdr, LRESULT* result);
    virtual void OnGridBeginEdit(NMHDR* hdr, LRESULT* result);
    virtual void OnGridEndEdit(NMHDR* hdr, LRESULT* result);
    virtual void OnGridClick(NMHDR* hdr, LRESULT* result);
    virtual void OnGridDblClk(NMHDR* hdr, LRESULT* result);
    // The end of an in-place edit of a MIDI or master-volume event; result 0.
    void EndEventEdit(int row, int col, int number);
    // The text an edit ended with: the open editor's, else the cell's.
    CString EditedText(int row, int col) const;
    // The one-track delete of the selected rows (Delete, and Cut after its copy).
    void DeleteSelectedRows();
    // The target of paste, repeat and insert: the focus row's position (1:1:0 on the end row or
    // an empty list); false when the focus is elsewhere.
    bool GetTargetPosition(CMBT& position) const;
    // The clipboard's events and the tick the user chose for them in the position dialog
    // (mode: EPositionMode); false when the dialog was cancelled or there is nothing to place.
    bool ReadClipboardAt(int mode, int& tick, CEventList& list);
    // True when the focus cell's editor is open: the edit commands act on its text.
    CWnd* GetOpenEditor() const;

    void OnSize(UINT type, int cx, int cy) override;
    BOOL OnEraseBkgnd(CDC* dc) override { return TRUE; }
    void OnSetFocus(CWnd* old) override;
    void OnDestroy() override;
    LRESULT OnPlayerNotify(WPARAM code, LPARAM value);

    std::unique_ptr<CMidiGridCtrl> m_pGrid;
    CKivSong* m_pSong = nullptr;
    CTrack* m_pTrack = nullptr;
    WORD m_wFilter = 0;
    int m_nEditTool = 0;
    int m_nListMode = ELM_MIDI;
    std::vector<SEventRow> m_rows;
    // Whether the rows' ticks never descend (they do where parts overlap): searches by tick
    // are then binary.
    bool m_bRowsInTickOrder = true;
    std::function<void(std::size_t)> m_rowsMadeWatcher;
    // The rows as they stood before an undo or redo, for the notice that follows it, and their
    // order and part count.
    std::vector<SEventRow> m_heldRows;
    bool m_bHeldRowsInTickOrder = true;
    std::size_t m_nHeldRowParts = 0;
    // The shown track's part count when the rows were built: a change that made a part reorders
    // rows beyond the one it added.
    std::size_t m_nRowParts = 0;
    // The note Enter is placing: the notice of its change adds its row alone.
    const CMusicEvent* m_pAdding = nullptr;
    // The note a click sounds until the button goes up: kept by value, so that no edit can leave
    // it dangling.
    struct SAudition {
        bool sounding = false;
        int port = 0;
        int channel = 0;
        int key = 0;
    } m_audition;
    // The cell whose editor is being opened: its type cell shows the bare key number.
    SCellId m_editingCell;
    std::unique_ptr<CWndNotifyTarget> m_pListener;
};
