#pragma once
// The tone lane: the thin band above the piano roll that shows the program changes of the roll's
// track as labels at their ticks (the tone's name with its bank select) and edits them. The arrow
// tool selects labels and drags them along the time axis, the eraser deletes them, a double click
// opens the tone dialog for a label or makes a new tone where it falls, and the left and right
// arrow keys move the selected tones by an eighth note. A tone moves with the bank selects at its
// tick, and only the roll's track's tones move, each move one undo step.
//
// The lane lays out no bars: it reads the window's bar layout, which the roll lays out, and scrolls
// with the window's one horizontal bar; the roll draws and hit-tests its labels. It edits only while the song's tone
// track is selected (the lane is then open). It paints through an off-screen bitmap. User-
// interface thread.
#include "CRuntimeClass.h"
#include "CKivView.h"
#include "COffscreenSurface.h"

#include <vector>

class CMidiEvent;
class CMidiTrack;
class CPianoView;
class CToneLeftView;

class CToneBodyView : public CKivView {
    DECLARE_DYNCREATE(CToneBodyView)
public:
    // The band's height while the lane is open.
    static constexpr int kOpenHeight = 32;
    // New tones and key moves snap to eighth notes.
    static constexpr int kToneStep = 240;

    CToneBodyView();
    ~CToneBodyView() override;

    void SetPianoView(CPianoView* view) { m_pPianoView = view; }
    CPianoView* GetPianoView() const { return m_pPianoView; }
    void SetHeaderView(CWnd* header) override;
    CToneLeftView* GetToneHeader() const { return m_pHeader; }
    // The roll's scroll sizes changed: the lane takes its width and the band's height.
    void SetScrollExtent(SIZE size);
    // The roll's bar selection mirrored (bar-unit tool): the difference is inverted on screen.
    void ShowMeasureSelection(const CRect& rect);
    CRect GetMeasureSelection() const { return m_measureSelection; }
    // Whether the song's tone track is selected: the lane then takes the mouse.
    bool IsToneTrackSelected() const;

    // ---- Overrides ----
    void GetBarMargins(CDC* dc, int bar, int& left, int& right) const override;
    BOOL LayoutBars(CDC* dc, int bars) override;
    BOOL Relayout(int bars) override;
    // The roll laid the bars out again or a bar line was dragged: the lane repaints at once.
    void OnBarLayoutChanged(int bar) override;
    int GetBarScrollX(int bar) const override;
    bool GetToolTipText(UINT flags, int layoutX, int layoutY, CString& text) override;
    // Where the tip offers a new tone, the arrow with the tone sign.
    HCURSOR GetArrowToolCursor(CPoint layout) override;
    CScrollBar* GetScrollBarCtrl(int bar) const override;
    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;
    void OnDraw(CDC* dc) override;

protected:
    void OnSize(UINT type, int cx, int cy) override;
    void OnLButtonDown(UINT flags, CPoint p) override;
    void OnMouseMove(UINT flags, CPoint p) override;
    void OnLButtonUp(UINT flags, CPoint p) override;
    void OnLButtonDblClk(UINT flags, CPoint p) override;
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
    BOOL OnEraseBkgnd(CDC* dc) override { return TRUE; }
    LRESULT OnToneNotify(WPARAM code, LPARAM value);
    void OnZoom(UINT id);

private:
    struct SDragEntry {
        CRect rect;  // client
        CMidiEvent* event;
    };
    // Whether the mouse may edit now: a roll and a document, not busy, the tone track selected.
    bool CanEdit() const;
    CMidiTrack* GetShownTrack() const;
    // Drops the dragged labels at their outlines' ticks; false when an animated edit took the
    // drop over (its tones collided with others).
    bool CommitDrag();
    // The label rectangle of an event in client coordinates, grown by 2.
    CRect LabelClientRect(const CMidiEvent* event);
    // The caret and the song position go to the tick.
    void LocateTo(int tick);
    // The tick under a layout x snapped to the eighth notes of its measure.
    int SnapToToneStep(int layoutX) const;

    CPianoView* m_pPianoView = nullptr;
    CToneLeftView* m_pHeader = nullptr;
    CMidiEvent* m_pClicked = nullptr;
    bool m_bDragArmed = false;
    bool m_bMoved = false;
    CPoint m_lastPoint;
    std::vector<SDragEntry> m_drag;
    CRect m_measureSelection;
    COffscreenSurface m_surface;
};
