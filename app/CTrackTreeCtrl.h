#pragma once
// The track list's rows: one per track of the active document, in the song's display order. A
// row shows the track's selection tick (its icon), its label ("Tr 3: name" for the ordinary
// tracks, the name alone for the conductor and notation lanes) and the mute, solo and record
// target columns "M", "S" and "T". The guitar TAB staff is one group row ("TAB Tr%d - Tr%d")
// above (or below) its six string tracks, which are indented; the group row acts for all six.
//
// What reacts depends on the editor kind (EEditorKind) the main frame reports: which rows react
// to clicks at all (IsRowSelectable) and whose tick may be clicked (IsRowEnabled): in the score
// the ticks choose the tracks shown, in the piano roll the conductor lanes shown, in the event
// list no tick can be clicked. A row click makes its track the song's current track; a
// double-click on a label renames the track (one undo step); dragging a row reorders the tracks
// (the TAB group with its strings), which the song file keeps, so the document is modified.
//
// User-interface thread.
#include "CTreeListCtrl.h"

class CKivDoc;
class CKivSong;
class CMidiTrack;
class CTrack;

class CTrackTreeCtrl : public CTreeListCtrl {
public:
    enum : int { COLUMN_NAME = 0, COLUMN_MUTE = 1, COLUMN_SOLO = 2, COLUMN_RECORD = 3 };
    // The images of bitmap 205 the rows show.
    enum : int {
        IMAGE_BLANK = 0, IMAGE_MUTED = 1, IMAGE_SOLO = 2, IMAGE_RECORD = 3, IMAGE_NOT_MUTED = 5,
        IMAGE_NOT_SOLO = 6, IMAGE_NOT_RECORD = 7, IMAGE_UNTICKED = 8, IMAGE_TICKED = 9, IMAGE_TAB = 10,
        // A tick that cannot be clicked shows the image this much further on.
        IMAGE_DISABLED_SHIFT = 4,
    };
    // The longest name a rename takes, in bytes of the song file's text (CP936).
    static constexpr int kMaxNameBytes = 63;

    CTrackTreeCtrl();
    ~CTrackTreeCtrl() override;

    // The report list without a header, single selection, label editing, its columns and
    // images.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) override;

    CKivDoc* GetDocument() const { return m_pDocument; }
    int GetEditorKind() const { return m_nEditorKind; }

    // Refills the rows from the document's song (none: empty); with redraw, drawn once at the end.
    void Rebuild(CKivDoc* document, bool withRedraw);
    // Appends the track's row.
    void AddTrackRow(CTrack* track, bool update);
    // Shows the track's label again (its name changed); the TAB group's stays.
    void UpdateTrackRow(int trackId);
    // Selects and focuses the rows of the track.
    void SelectTrackRow(int trackId);
    // The editor kind (0 keeps the last one) decides the rows' tick images and, in the piano
    // roll and the event list, the row selected: the track that editor shows.
    void MarkRowsForEditor(int editorKind, bool redraw);
    bool IsRowEnabled(const CTrack* track) const;
    bool IsRowSelectable(const CTrack* track) const;
    // The tick click (toggle) and the plain row click (the track becomes current).
    void ToggleTrack(int row, bool toggle);
    // The track of a row, or null.
    CTrack* GetRowTrack(int row) const;
    // The row showing the track with the id, or -1.
    int FindTrackRow(int trackId) const;
    // True while the control tells the document's views of its own change (a rename, a new
    // order): the document then leaves the control's row as it is.
    bool IsSendingUpdate() const { return m_bSendingUpdate; }

    // ---- The tree-list's operations ----
    void SetRowFlag(int index, bool flag) override;
    LRESULT OnIconClick(int index, const NMITEMACTIVATE* notice) override;
    LRESULT OnCellClick(int index, int subItem, const NMITEMACTIVATE* notice) override;
    BOOL DrawSubItem(int index, int subItem, NMLVCUSTOMDRAW* record) override;
    BOOL CanBeginDrag(const NMLISTVIEW* notice) override;
    BOOL IsDropAllowed() override;
    void MoveRow(int source, int target) override;

protected:
    LRESULT OnClickNotice(const NMITEMACTIVATE* notice) override;
    LRESULT OnBeginLabelEdit(NMLVDISPINFO* info) override;
    LRESULT OnEndLabelEdit(NMLVDISPINFO* info) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;

private:
    CKivSong* Song() const;
    // The row's label: "Tr%2d: " and the name for an ordinary track, the name for the others.
    CString LabelOf(const CTrack* track) const;
    CString TabGroupLabel() const;
    // The TAB staff's string tracks: up to six tracks of kind 2 walking the display order from
    // the first one (empty without a TAB staff).
    std::vector<CMidiTrack*> TabStrings() const;
    bool IsTabGroup(const CTrack* track) const;
    // The row's tick image: enabled in the current editor or not.
    int TickImage(int row) const;
    void CorrectRowImage(int row);
    // The song's selected flag of the track, told to the views (hint 22).
    void SetTrackSelected(CTrack* track, bool selected);
    void MakeCurrent(CTrack* track);
    // The column actions of "M", "S" and "T".
    void ClickMute(CTrack* track);
    void ClickSolo(CTrack* track);
    void ClickRecord(CTrack* track);
    // The row of the TAB group and the rows up to its sixth string: the end (one past the last).
    int TabGroupEnd(int groupRow) const;
    // The first row of an ordinary track, or -1.
    int FirstMidiRow() const;
    LRESULT OnAutoSize(WPARAM, LPARAM);
    // The display order from the rows; the views and the mixer follow.
    void StoreDisplayOrder();
    // Sends an update whose sender is this control.
    void SendOwnUpdate(int code, int track);

    CKivDoc* m_pDocument = nullptr;
    int m_nEditorKind = 0;
    bool m_bSendingUpdate = false;
    bool m_bAutoSizePosted = false;
};
