#pragma once
// A dialog drawn from a bitmap of the skin: the background bitmap is painted in the erase step and
// the skinned controls (buttons, check boxes, labels, sliders) tell their parent, which must be
// a skinned dialog, what the user does through the four hooks. With the drag flag set, a press
// on the bare background drags the window (the mixer over the screen, a strip inside the mixer).
//
// The window layer draws each control over its own picture: a control that leaves parts of
// itself undrawn (a check box without a checked image, a label's text, the knob's corners) draws
// the part of its parent's background that lies under it first (PaintBackgroundUnder), which
// is what shows through there. User-interface thread.
#include "CDialog.h"

#include <span>

class CBitmap;

class CSkinDialog : public CDialog {
public:
    // Where one control of a skinned dialog lies (client pixels).
    struct SControlPlace {
        UINT id;
        RECT rect;
    };

    CSkinDialog(UINT idd, CWnd* parent);
    ~CSkinDialog() override;

    // A skinned button child was pressed inside its client area.
    virtual void OnSkinButtonDown(UINT id) {}
    // The mouse moved over a skinned button, label or slider child (the point in its coordinates).
    virtual void OnSkinMouseMove(UINT id, CPoint point) {}
    // A skinned slider child reports a trackbar code (TB_*) and its position.
    virtual void OnSkinSliderScroll(UINT id, UINT code, int position) {}
    // The left button came up over a skinned label child.
    virtual void OnSkinLabelClick(UINT id) {}
    // (Re)loads the background bitmap of the id set and repaints.
    virtual void LoadSkin();

    BOOL OnInitDialog() override;
    // Paints the background as it lies under the child window into the child's context, whose
    // origin is the child's client origin.
    void PaintBackgroundUnder(CWnd* child, CDC* dc);
    // The skin's background of the dialog's own client area at the offset: the background bitmap
    // (a derived dialog adds what it paints over it, such as the dimming mesh).
    virtual void PaintBackground(CDC* dc, CPoint origin);

    UINT GetBackgroundId() const { return m_nBackgroundId; }
    CBitmap* GetBackground() const { return m_pBackground; }
    BOOL IsDraggedByBackground() const { return m_bDragByBackground; }

protected:
    // Puts each control of the table that the dialog has at its place, as the program's own
    // placing (no z-order change, no activation, no WM_WINDOWPOSCHANGING).
    void PlaceControls(std::span<const SControlPlace> places);
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnLButtonDown(UINT flags, CPoint point) override;

    UINT m_nBackgroundId = 0;  // set before the window exists
    BOOL m_bDragByBackground = FALSE;

private:
    CBitmap* m_pBackground = nullptr;
};

// The skinned dialog a control's parent is, or null.
CSkinDialog* SkinParentOf(const CWnd* control);
