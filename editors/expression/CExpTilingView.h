#pragma once
// The expression editor's strip, the display-settings panel the piano and score windows show
// above their editor (CExpressionStrip): the left form, the body and the right form side by
// side, 234 pixels high, the left form 108 pixels wide (as the window's header columns, so that
// the body's bars sit under the editor's) and the right form 45. It attaches the body to the
// editor view whose time axis it follows, and passes the window's horizontal scroll requests to
// the body, which only repaints. User-interface thread.
#include "CExpressionStrip.h"
#include "CRuntimeClass.h"
#include "CView.h"

class CExpBodyView;
class CExpLeftView;
class CExpRightView;

class CExpTilingView : public CView, public CExpressionStrip {
    DECLARE_DYNCREATE(CExpTilingView)
public:
    static constexpr int kHeight = 234;
    static constexpr UINT kLeftId = 0xE900;
    static constexpr UINT kBodyId = 0xE901;
    static constexpr UINT kRightId = 0xE902;

    CExpLeftView* GetLeftPane() const { return m_pLeftPane; }
    CExpBodyView* GetBody() const { return m_pBody; }
    CExpRightView* GetRightPane() const { return m_pRightPane; }

    // ---- CExpressionStrip ----
    void AttachToView(CKivView* view, bool attach) override;
    CWnd* GetMainPane() const override;
    void OnTrackChanged() override;

    // The horizontal bar is the window's; there is no vertical one.
    CScrollBar* GetScrollBarCtrl(int bar) const override;
    void OnInitialUpdate() override;
    void OnUpdate(CView*, LPARAM, CObject*) override {}
    void OnDraw(CDC*) override {}

protected:
    int OnCreate(void* createStruct) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnHScroll(UINT code, UINT pos, CWnd* scrollBar) override;
    void OnVScroll(UINT, UINT, CWnd*) override {}
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }

private:
    CExpLeftView* m_pLeftPane = nullptr;
    CExpBodyView* m_pBody = nullptr;
    CExpRightView* m_pRightPane = nullptr;
};
