#pragma once
// A level meter over the skin: its background bitmap with the bar bitmap laid over the left part
// of it, as wide as the level in percent of the meter's width. User-interface thread.
#include "CStatic.h"

class CBitmap;

class CSkinPeakMeter : public CStatic {
public:
    ~CSkinPeakMeter() override;
    void SetBitmaps(UINT background, UINT bar);
    virtual void LoadSkin();
    // Limited to 0..100; repaints at once.
    void SetLevel(int percent);
    int GetLevel() const { return m_nLevel; }

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }

private:
    void ReleaseBitmaps();
    UINT m_nBackgroundId = 0;
    UINT m_nBarId = 0;
    CBitmap* m_pBackground = nullptr;
    CBitmap* m_pBar = nullptr;
    int m_nLevel = 0;
};
