#pragma once
// A dialog built in code: the template registered under the dialog's id adds its controls by id
// (rows of controls, the Parts giving ids and texts rather than positions). DoModal runs through
// the modal runner, so tests script it. Each control is a window object of its class owned by
// the dialog, found by GetDlgItem and taken over by a member object with SubclassDlgItem.
#include "CWnd.h"

#include <functional>
#include <memory>
#include <vector>

class CButton;
class CComboBox;
class CEdit;
class CProgressCtrl;
class CSliderCtrl;
class CSpinButtonCtrl;
class CStatic;
class QDialog;
class QVBoxLayout;
class QHBoxLayout;

class CDataExchange {
public:
    CDataExchange(CWnd* dlg, BOOL save) : m_pDlgWnd(dlg), m_bSaveAndValidate(save) {}
    // Marks the exchange failed (bad input); UpdateData then answers FALSE.
    void Fail() { m_bFailed = TRUE; }
    CWnd* m_pDlgWnd;
    BOOL m_bSaveAndValidate;
    BOOL m_bFailed = FALSE;
};
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, CString& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
void DDX_Control(CDataExchange* dx, int id, CWnd& control);

class CDialog : public CWnd {
public:
    using Template = std::function<void(CDialog&)>;
    static void RegisterTemplate(UINT idd, Template build);

    explicit CDialog(UINT idd = 0, CWnd* parent = nullptr);
    ~CDialog() override;
    virtual INT_PTR DoModal();
    // Modeless: the window lives until DestroyWindow.
    virtual BOOL Create(UINT idd, CWnd* parent = nullptr);
    virtual BOOL OnInitDialog();
    // Enter presses the focused push button, or else the default one (IDOK when none is marked);
    // Esc is IDCANCEL. A control that answers WM_GETDLGCODE with DLGC_WANTALLKEYS keeps them.
    BOOL PreTranslateMessage(MSG* msg) override;
    virtual void OnOK();
    virtual void OnCancel();
    void EndDialog(int result);
    int GetModalResult() const { return m_nModalResult; }
    BOOL UpdateData(BOOL save = TRUE);
    virtual void DoDataExchange(CDataExchange*) {}
    UINT GetTemplateId() const { return m_nIDTemplate; }
    // The interactive modal loop; the modal runner calls it when no script runs.
    INT_PTR RunModalLoop();

    UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const;
    void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE);
    CString GetDlgItemText(int id) const;
    void SetDlgItemText(int id, const char* text);
    void CheckDlgButton(int id, UINT check);
    UINT IsDlgButtonChecked(int id) const;
    void CheckRadioButton(int first, int last, int check);
    int GetCheckedRadioButton(int first, int last) const;

    // Building (used by templates): controls go left to right into the current row.
    void NewRow();
    CStatic* AddStatic(UINT id, const char* text);
    CButton* AddButton(UINT id, const char* text, DWORD buttonStyle = 0);
    CEdit* AddEdit(UINT id, const char* text = "");
    CSpinButtonCtrl* AddSpin(UINT id, UINT buddyId);
    CSliderCtrl* AddSlider(UINT id);
    CComboBox* AddCombo(UINT id);
    CProgressCtrl* AddProgress(UINT id);
    // Any window object made by the template (the dialog owns it and creates its window).
    CWnd* AddCustom(std::unique_ptr<CWnd> control, UINT id, int width, int height);
    void AddOkCancel(const char* okText = "确定", const char* cancelText = "取消");
    // Gives a control its size in the rows (a picture known only once the dialog has opened);
    // the dialog grows or shrinks to fit.
    void SetControlSize(UINT id, int width, int height);

protected:
    void PostNcDestroy() override {}
    BOOL CreateDialogWindow(CWnd* parent);
    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;

private:
    template <class T>
    T* Own(std::unique_ptr<T> control);
    QHBoxLayout* Row();

    QDialog* m_pDialog = nullptr;
    QVBoxLayout* m_pLayout = nullptr;
    QHBoxLayout* m_pRow = nullptr;
    std::vector<std::unique_ptr<CWnd>> m_controls;
    int m_nModalResult = -1;
    bool m_bModal = false;
};
