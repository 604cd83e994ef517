#pragma once
// The header column left of the conductor lanes: the ruler's corner and each lane's label (its
// track's name), lined up with the lanes of its body view. User-interface thread.
#include "CRuntimeClass.h"
#include "CView.h"

class CConductorView;

class CConductorLeftView : public CView {
    DECLARE_DYNCREATE(CConductorLeftView)
public:
    // Links both ways: the body knows its header too.
    void SetBodyView(CConductorView* body);
    CConductorView* GetBodyView() const { return m_pBody; }

    void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;
    void OnDraw(CDC* dc) override;

protected:
    BOOL OnEraseBkgnd(CDC* dc) override { return TRUE; }

private:
    CConductorView* m_pBody = nullptr;
};
