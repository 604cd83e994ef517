#pragma once
// The expression editor's right form (45 pixels wide): the value axis's labels, the kind's
// maximum at the top and its minimum at the bottom, each with its prefix ("R127" and "L0" for
// the pan). User-interface thread.
#include "CFormView.h"
#include "CRuntimeClass.h"

class CExpBodyView;

class CExpRightView : public CFormView {
    DECLARE_DYNCREATE(CExpRightView)
public:
    enum : UINT { IDD = 2862, IDC_MAX_LABEL = 3282, IDC_MIN_LABEL = 3283 };
    static constexpr int kWidth = 45;

    CExpRightView();

    // Keeps the body and becomes its right pane.
    void SetBody(CExpBodyView* body);
    // The label's text: the prefix (when not 0) and the value.
    void SetMinLabel(int value, char prefix);
    void SetMaxLabel(int value, char prefix);

    void OnUpdate(CView*, LPARAM, CObject*) override {}

protected:
    void OnSize(UINT type, int cx, int cy) override;

private:
    CExpBodyView* m_pBody = nullptr;
};
