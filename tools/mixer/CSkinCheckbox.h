#pragma once
// A check box drawn from the skin: its checked state is the button's pushed highlight. A press
// toggles it at once and tells the parent once (BN_CLICKED); the release says nothing and the box
// never takes the focus. Without a checked (pressed) image the parent's background shows while
// it is checked. With the mesh flag the dimming mesh is laid over it, its grid anchored at the
// parent's client origin so that neighbouring dimmed controls share one pattern.
// User-interface thread.
#include "CSkinButton.h"

class CImageList;

class CSkinCheckbox : public CSkinButton {
public:
    CSkinCheckbox();
    ~CSkinCheckbox() override;

    void SetSkin(UINT normal, UINT pressed, UINT disabled, const CString& tooltip);
    BOOL GetCheck();
    void SetCheck(BOOL check);
    void DrawItem(DRAWITEMSTRUCT* item) override;

    BOOL m_bMesh = FALSE;

protected:
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override { OnLButtonDown(flags, point); }
    void OnLButtonUp(UINT, CPoint) override {}
    void OnSetFocus(CWnd*) override {}

private:
    void Toggle();
};

// Lays the mesh over the rectangle of the context in 8-pixel tiles whose grid starts at -origin
// (the context's point (0, 0) lies at origin in the coordinates the grid is anchored to).
void DrawMesh(CDC* dc, const CImageList& mesh, const CRect& area, CPoint origin);
// The image list of the mesh (bitmap 824, white transparent).
bool MakeMeshImageList(CImageList& mesh);
