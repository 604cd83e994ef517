#pragma once
// A level meter over the skin: its background bitmap with the bar bitmap laid over the left part
// of it, as wide as the level in percent of the meter's width. User-interface thread.
#include "CBitmapManager.h"
#include "CStatic.h"

class CSkinPeakMeter : public CStatic {
public:
    void SetBitmaps(UINT background, UINT bar);
    virtual void LoadSkin();
    // Limited to 0..100; repaints at once.
    void SetLevel(int percent);
    int GetLevel() const { return m_nLevel; }

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }

private:
    enum { BACKGROUND, BAR };
    CSkinBitmaps<2> m_bitmaps;
    int m_nLevel = 0;
};
