#pragma once
// The thin container inside an editor window's vertical scroll form that holds the editor's
// tiles and lends them the forms' scroll bars. The base holds one tile over its whole client area
// (the score view, named by the derived class through GetTileClass) and passes it the scroll
// requests, the zoom commands, the mouse wheel and the arrow keys; when it is resized it restacks
// the panes of the split view above its form so that the other panes keep their heights. The
// piano window's tiling view (CPianoTilingView) lays out several tiles itself.
//
// Tiles are child views made by class (CreateTile) and destroyed with the container. User-
// interface thread.
#include "CRuntimeClass.h"
#include "CView.h"

struct CCreateContext;

class CTilingView : public CView {
public:
    static constexpr UINT kTileId = 0xE903;

    CTilingView();

    // Makes a view of the class as the child with the id, destroying a child that has it. Without
    // a context the document of the frame's active view (else this view's) is given it and its
    // initial update follows at once; with one, the caller sends the initial update later. False
    // when no view could be made.
    virtual BOOL CreateTile(UINT id, const CRuntimeClass* viewClass, const CRect& rect, const CCreateContext* context,
                            DWORD style);
    CWnd* GetTile() const { return m_pTile; }

    // Asks the parent (the form answers its bar and asks up for the other).
    CScrollBar* GetScrollBarCtrl(int bar) const override;
    // Arrow keys go to the view that works with them (an edit box keeps its own).
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnInitialUpdate() override;
    void OnDraw(CDC* dc) override {}

protected:
    // The class of the single tile; none in the base, whose creation then fails.
    virtual const CRuntimeClass* GetTileClass() const { return nullptr; }
    // Where an arrow key addressed to the window goes; null drops it.
    virtual CWnd* GetArrowKeyTarget(CWnd* addressed) const;
    // Before a scroll request reaches the tile: a pending in-place edit ends there.
    virtual void EndPendingEdit();
    // A context for tiles joined to this view's document, sending no initial update.
    void FillTileContext(CCreateContext& context) const;

    int OnCreate(void* createStruct) override;
    void OnSize(UINT type, int cx, int cy) override;
    BOOL OnEraseBkgnd(CDC* dc) override { return TRUE; }
    void OnHScroll(UINT code, UINT pos, CWnd* scrollBar) override;
    void OnVScroll(UINT code, UINT pos, CWnd* scrollBar) override;
    BOOL OnMouseWheel(UINT flags, short delta, CPoint screenPoint) override;
    // The zoom commands 33083 to 33086 go on to the tile.
    virtual void OnZoom(UINT id);

    CWnd* m_pTile = nullptr;
};
