#pragma once
// The tone lane's header cell left of the lane: the caption of the roll's track and, under it,
// the tone track's name. User-interface thread.
#include "CRuntimeClass.h"
#include "CView.h"

class CToneBodyView;

class CToneLeftView : public CView {
    DECLARE_DYNCREATE(CToneLeftView)
public:
    void SetBodyView(CToneBodyView* lane) { m_pToneLane = lane; }
    CToneBodyView* GetBodyView() const { return m_pToneLane; }
    void OnDraw(CDC* dc) override;

protected:
    BOOL OnEraseBkgnd(CDC* dc) override { return TRUE; }

private:
    CToneBodyView* m_pToneLane = nullptr;
};
