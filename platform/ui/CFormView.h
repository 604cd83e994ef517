#pragma once
// A view made of a dialog template's controls (the template registered under its id with
// CDialog::RegisterTemplate): a pane of an editor window that looks and works as a dialog does
// (the expression editor's forms). The controls are made with the view's window, in the
// template's rows, and fill the view's control area (its client, unless a derived view keeps a
// part for itself), laid out again when the view's size changes (and only then, so that a form
// may move a control to a place of its own after the base's OnSize). They are the view's children:
// GetDlgItem finds them, their notices (WM_COMMAND, WM_NOTIFY, a spin's WM_VSCROLL) reach the
// view, and a member may take one over (SubclassDlgItem).
//
// Keys as in a dialog: Enter is the IDOK command (a focused push button is pressed instead) and
// Esc the IDCANCEL command, which call OnOK and OnCancel (nothing by default), unless the
// focused control asks for all keys (WM_GETDLGCODE). A form paints the dialog's face colour
// behind its controls unless it draws its own. User-interface thread.
#include "CView.h"

#include <memory>

class CDialog;
class QWidget;

class CFormView : public CView {
public:
    explicit CFormView(UINT idd);
    ~CFormView() override;

    UINT GetTemplateId() const { return m_nIDTemplate; }
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnDraw(CDC* dc) override;

protected:
    // Enter and Esc.
    virtual void OnOK() {}
    virtual void OnCancel() {}
    // The part of the client (client coordinates) the controls are laid out in.
    virtual CRect GetControlArea(int cx, int cy) const;
    // Places the controls in the template's rows over the control area of a client of that size
    // (at creation and at each size); a form that places some itself does so after it.
    void LayOutControls(int cx, int cy);

    int OnCreate(void* createStruct) override;
    void OnSize(UINT type, int cx, int cy) override;

private:
    class CTemplateBuilder;

    void OnOKCommand() { OnOK(); }
    void OnCancelCommand() { OnCancel(); }

    UINT m_nIDTemplate;
    // Owns the controls' window objects (built by the template); the controls' widgets are the
    // view's, inside m_pControls.
    std::unique_ptr<CTemplateBuilder> m_pBuilder;
    QWidget* m_pControls = nullptr;
};
