#pragma once
// A trackbar drawn from the skin: the channel bitmap stretched over it and the thumb bitmap over
// its thumb, with the dimming mesh between them when the mesh flag is set. While it is dragged a
// tip follows the mouse with the text its parent answers (TTN_NEEDTEXT for the slider), and the
// release tells the parent TB_ENDTRACK with the position (OnSkinSliderScroll). A double-click on
// the thumb sends NM_DBLCLK. User-interface thread.
#include "CSliderCtrl.h"

#include <memory>

class CBitmap;
class CToolTipCtrl;

class CSkinSlider : public CSliderCtrl {
public:
    CSkinSlider();
    ~CSkinSlider() override;

    // The third argument is not used.
    void SetBitmaps(UINT channel, UINT thumb, BOOL redraw = TRUE);
    virtual void LoadSkin();
    INT_PTR OnToolHitTest(CPoint point, TOOLINFO* info) const override;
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
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnDestroy() override;

private:
    void ReleaseBitmaps();
    void EndTracking();
    // The tracking tip at the cursor, 32 pixels down, with the parent's text.
    void FollowCursor();

    UINT m_nChannelId = 0;
    UINT m_nThumbId = 0;
    CBitmap* m_pChannel = nullptr;
    CBitmap* m_pThumb = nullptr;
    std::unique_ptr<CToolTipCtrl> m_pTracking;
};
