#pragma once
// A pane holding a conductor header column beside its lanes, as high as the lanes: after every
// size message it takes the lanes' height and asks the split view above it to restack its panes.
// No window of the program places one; the piano window makes its own two tiles. User-interface
// thread.
#include "CRect.h"
#include "CRuntimeClass.h"
#include "CView.h"

class CConductorLeftView;
class CConductorView;

class CConductorTilingView : public CView {
    DECLARE_DYNCREATE(CConductorTilingView)
public:
    static constexpr int kHeaderWidth = 108;
    static constexpr UINT kHeaderId = 0xE900;
    static constexpr UINT kBodyId = 0xE901;

    // The creation places of the header and the body in a rectangle, scaled from a 500 x 300
    // design with a 108-wide header and a 50-high band in whole steps; a rectangle too small or
    // too large for those steps gives empty places (the first size message lays them out).
    static void CalcPaneRects(const CRect& rect, CRect& header, CRect& body);

    CConductorLeftView* GetHeader() const { return m_pHeader; }
    CConductorView* GetBody() const { return m_pBody; }

    void OnUpdate(CView*, LPARAM, CObject*) override {}
    void OnDraw(CDC*) override {}
    void OnInitialUpdate() override;
    CScrollBar* GetScrollBarCtrl(int bar) const override;

protected:
    int OnCreate(void* createStruct) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnHScroll(UINT code, UINT pos, CWnd* scrollBar) override;
    void OnVScroll(UINT, UINT, CWnd*) override {}
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }

private:
    CConductorLeftView* m_pHeader = nullptr;
    CConductorView* m_pBody = nullptr;
};
