#pragma once
// The track list bar ("音轨列表", bar id 201), docked at the frame's left: the song's tracks with
// their mute, solo and record columns, and the row of the current track. This is the bar with the
// operations the main frame and the document call; the list itself (the tree-list control and
// its track tree) fills it later, until then the bar says what will be there.
#include "CDockPaneBar.h"

#include <memory>

class CKivDoc;
class CView;

class CTrackListBar : public CDockPaneBar {
public:
    CTrackListBar();
    ~CTrackListBar() override;
    BOOL Create(const char* title, CWnd* parent, UINT id, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_LEFT) override;

    // The document whose tracks the list shows (null: none).
    void SetDocument(CKivDoc* document) { m_pDocument = document; }
    CKivDoc* GetDocument() const { return m_pDocument; }
    // Redraws the rows; with rebuild refills them from the song.
    void RefreshList(bool rebuild) {}
    // Selects the row of the track with the id (the current track).
    void SelectTrack(int trackId) {}
    // Redraws the row of the track with the id.
    void UpdateTrackRow(int trackId) {}
    // Marks which rows the editor kind can edit (EEditorKind).
    void MarkRowsForEditor(int editorKind, bool redraw) {}
    // True when the view is the list's own control (the sender of a rename).
    bool IsListControl(const CView* sender) const { return false; }

private:
    std::unique_ptr<CWnd> m_pContent;
    CKivDoc* m_pDocument = nullptr;
};
