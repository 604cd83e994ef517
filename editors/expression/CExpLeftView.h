#pragma once
// The expression editor's left form (108 pixels wide): the kind shown ("显示设置："), the way a
// shape is drawn ("设置方式："), the start and end values of a pending line or curve ("启点",
// "终点", with their spins), the apply button (" 确定 ") and the close button ("关闭"). The value
// fields, spins and apply button are enabled only while a line or curve waits to be applied, and
// are empty otherwise. A value entered outside the kind's range is put back within it and not
// applied until it is committed again (leaving the field, Enter). A press in the 10-pixel strip at
// its right edge starts a drawing at the body's left edge. User-interface thread.
#include "CFormView.h"
#include "CMaskedIntegerEdit.h"
#include "CRuntimeClass.h"
#include "ExpressionKinds.h"

#include <utility>

class CComboBox;
class CExpBodyView;
class CSpinButtonCtrl;

class CExpLeftView : public CFormView {
    DECLARE_DYNCREATE(CExpLeftView)
public:
    enum : UINT {
        IDD = 2857,
        IDC_KIND = 1770,
        IDC_METHOD = 1771,
        IDC_START = 1772,
        IDC_END = 1773,
        IDC_APPLY = 3284,
        IDC_CLOSE = 3285,
        IDC_START_SPIN = 3288,
        IDC_END_SPIN = 3289,
    };
    static constexpr int kWidth = 108;
    // The strip at the right edge whose presses go to the body.
    static constexpr int kDragStrip = 10;

    CExpLeftView();

    void SetBody(CExpBodyView* body) { m_pBody = body; }
    // The selections of the kind and method combos (-1 for none).
    int GetKindIndex() const;
    int GetMethod() const;
    // The chosen kind's range and label prefixes; {0, 0} without one.
    std::pair<int, int> GetValueRange(char* minPrefix = nullptr, char* maxPrefix = nullptr) const;
    int GetDefaultValue() const;
    // The value (kept within the kind's range) into the field and its spin.
    void SetStartValue(int value);
    void SetEndValue(int value);
    std::pair<int, int> GetStartEndValues() const;
    // Without enable the value fields are emptied; the fields, spins and apply button follow.
    void EnableValueControls(bool enable);
    // The combos, and the value controls while a line or curve is pending; the close button
    // stays enabled.
    void EnableControls(bool enable);
    // Limits the field's number to the kind's range: false when it was in range (nothing
    // changes), else the field shows the limited number and the answer is whether it was out of
    // range (an empty field becomes the limited 0, in range).
    bool ClampEditText(CMaskedIntegerEdit& field);
    CMaskedIntegerEdit& GetStartField() { return m_start; }
    CMaskedIntegerEdit& GetEndField() { return m_end; }

    void OnInitialUpdate() override;
    void OnUpdate(CView*, LPARAM, CObject*) override {}
    void OnDraw(CDC* dc) override;

protected:
    CRect GetControlArea(int cx, int cy) const override;
    int OnCreate(void* createStruct) override;
    void OnLButtonDown(UINT flags, CPoint p) override;
    void OnVScroll(UINT code, UINT pos, CWnd* scrollBar) override;
    // Enter commits the focused value field; Esc does nothing.
    void OnOK() override;

private:
    const SExpKind* GetKind() const;
    CComboBox* Combo(UINT id) const;
    CSpinButtonCtrl* Spin(UINT id) const;
    void OnKindChosen();
    void OnMethodChosen();
    void OnLeaveField(UINT id);
    // The field's number to the body's start or end point, unless it had to be limited.
    void Commit(CMaskedIntegerEdit& field);
    void OnApply();
    void OnCloseButton();

    CMaskedIntegerEdit m_start{9};
    CMaskedIntegerEdit m_end{9};
    CExpBodyView* m_pBody = nullptr;
    bool m_bInitialising = true;
};
