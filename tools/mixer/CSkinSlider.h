#pragma once
// A trackbar drawn from the skin: the channel bitmap stretched over it and the thumb bitmap over
// its thumb, with the dimming mesh between them when the mesh flag is set. Its tip, while the
// mouse rests on it and while it is dragged (following the mouse), has the text its parent
// answers (TTN_NEEDTEXT for the slider); the release tells the parent TB_ENDTRACK with the
// position (OnSkinSliderScroll). A double-click on the thumb sends NM_DBLCLK. User-interface
// thread.
#include "CBitmapManager.h"
#include "CSliderCtrl.h"

#include <memory>

class CToolTipCtrl;

class CSkinSlider : public CSliderCtrl {
public:
    CSkinSlider();
    ~CSkinSlider() override;

    // The third argument is not used.
    void SetBitmaps(UINT channel, UINT thumb, BOOL redraw = TRUE);
    virtual void LoadSkin();
    // The tip shown while dragging (empty when none).
    CString GetTrackingTipText() const;
    BOOL IsTracking() const { return m_pTracking != nullptr; }

    BOOL m_bMesh = FALSE;

protected:
    void PreSubclassWindow() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnDestroy() override;

private:
    enum { CHANNEL, THUMB };
    void EndTracking();
    // The tracking tip at the cursor, 32 pixels down, with the parent's text.
    void FollowCursor();

    CSkinBitmaps<2> m_bitmaps;
    std::unique_ptr<CToolTipCtrl> m_pTracking;
};
