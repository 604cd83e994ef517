#pragma once
// The track list bar ("音轨列表", bar id 201), docked at the frame's left: a sizing bar whose
// track tree (CTrackTreeCtrl) shows the active document's tracks with their mute, solo and
// record columns and the row of the current track. The main frame hands it the document and the
// editor kind and asks it to refresh; the document's updates refresh single rows.
// User-interface thread.
#include "CResizableBar.h"
#include "CTrackTreeCtrl.h"

class CKivDoc;
class CView;

class CTrackListBar : public CResizableBar {
public:
    static constexpr UINT kTreeId = 1549;

    CTrackListBar();
    ~CTrackListBar() override;
    // The bar, then its tree filling it.
    BOOL Create(const char* title, CWnd* parent, UINT id, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_LEFT) override;

    // The document whose tracks the list shows (null: none); the rows are built again.
    void SetDocument(CKivDoc* document) { m_tree.Rebuild(document, true); }
    CKivDoc* GetDocument() const { return m_tree.GetDocument(); }
    // Redraws the rows for the editor kind; with rebuild refills them from the song first.
    void RefreshList(bool rebuild);
    // Selects the row of the track with the id (the current track).
    void SelectTrack(int trackId) { m_tree.SelectTrackRow(trackId); }
    // Shows the track's row again (its name changed).
    void UpdateTrackRow(int trackId) { m_tree.UpdateTrackRow(trackId); }
    // The rows' ticks as the editor kind (EEditorKind) allows them.
    void MarkRowsForEditor(int editorKind, bool redraw) { m_tree.MarkRowsForEditor(editorKind, redraw); }
    // True while the sender of a document update is the list's own control (which sends with no
    // view: it is no view).
    bool IsListControl(const CView* sender) const { return !sender && m_tree.IsSendingUpdate(); }
    CTrackTreeCtrl& GetTree() { return m_tree; }

    // Enter and Esc in the rename's edit are the edit's, not the frame's.
    BOOL PreTranslateMessage(MSG* msg) override;

private:
    CTrackTreeCtrl m_tree;
};
