#pragma once
// A dialog built in code: the template registered under the dialog's id adds its controls by id
// (rows of controls, framed groups and columns rather than positions). DoModal runs through the
// modal runner, so tests script it. Each control is a window object of its class owned by the
// dialog, a child window of the dialog wherever its group or column puts it, found by GetDlgItem
// and taken over by a member object with SubclassDlgItem (or DDX_Control).
//
// Data exchange (DoDataExchange with the DDX_ and DDV_ functions): UpdateData(FALSE) shows the
// members, UpdateData(TRUE) takes them back and validates. The first failure (text that is not a
// number, a value outside its range) shows its prompt, puts the focus back on the control it
// came from (an edit with its text selected) and ends the exchange; UpdateData answers FALSE and
// OnOK keeps the dialog open.
#include "CWnd.h"
#include "IconHandle.h"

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

// The ids of the exchange's prompts in the string table: text that is not a whole number, and a
// number outside its range (%1 the minimum, %2 the maximum).
enum : UINT { IDP_PARSE_INT = 0xF110, IDP_PARSE_INT_RANGE = 0xF112 };

class CDataExchange {
public:
    CDataExchange(CWnd* dlg, BOOL save) : m_pDlgWnd(dlg), m_bSaveAndValidate(save) {}
    // The control a failure that follows puts the focus back on; an edit gets its text selected.
    void PrepareCtrl(int id);
    void PrepareEditCtrl(int id);
    // Ends the exchange as failed (its prompt shown already): the focus goes back to the control
    // prepared last, the exchanges after it do nothing, and UpdateData answers FALSE.
    void Fail();
    CWnd* m_pDlgWnd;
    BOOL m_bSaveAndValidate;
    BOOL m_bFailed = FALSE;

private:
    int m_idLastControl = 0;
    bool m_bEditLastControl = false;
};
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, CString& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
// The group of automatic radio buttons that starts at firstId (up to the next WS_GROUP): the
// index of the checked one, -1 when none is.
void DDX_Radio(CDataExchange* dx, int firstId, int& index);
// The selected item's index, -1 for none.
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
// The combo's text. Showing it selects the first item it begins (ignoring case), or else puts
// it into the edit of a drop-down with one.
void DDX_CBString(CDataExchange* dx, int id, CString& value);
void DDX_Slider(CDataExchange* dx, int id, int& pos);
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
// After the exchange of the value's control: a value outside [min, max] fails with the range
// prompt.
void DDV_MinMaxInt(CDataExchange* dx, int value, int min, int max);

class CDialog : public CWnd {
public:
    using Template = std::function<void(CDialog&)>;
    static void RegisterTemplate(UINT idd, Template build);
    // A template of controls at pixel places (skinned windows): the dialog is a custom window
    // (OnPaint and OnEraseBkgnd draw it) whose client area is the size given; with WS_CHILD in
    // the style a child window of its parent, otherwise a top-level window (owned by the parent;
    // without one, by none) with a caption when the style has WS_CAPTION. Its controls start at
    // the client's top-left corner at their natural size (or the width given) and the program
    // puts them in place (MoveWindow, SetWindowPos); the row, group and column calls do nothing
    // there. Modeless only (Create).
    static void RegisterPlacedTemplate(UINT idd, SIZE client, DWORD style, Template build);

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
    // Shows the icon resource on the static or button; the dialog keeps the icon until its window
    // goes. FALSE when there is no such control or icon.
    BOOL SetDlgItemIcon(int id, UINT iconResourceId);
    void CheckRadioButton(int first, int last, int check);
    int GetCheckedRadioButton(int first, int last) const;
    // The automatic radio buttons of the group that starts at the control: it and the controls
    // made after it up to the next one with WS_GROUP.
    std::vector<CButton*> GetRadioGroup(int firstId) const;

    // Building (used by templates): controls go left to right into the current row of the
    // current box, and rows stack top to bottom. A group is a framed box with a title, a column a
    // box without a frame beside the others of its row; each holds rows of its own until it
    // ends. Styles add to the control's usual ones (WS_GROUP, WS_DISABLED and the control's own);
    // a width (or a slider's length) of 0 leaves the control its natural size.
    void NewRow();
    void BeginGroup(const char* title);
    void EndGroup();
    void BeginColumn();
    void EndColumn();
    // Room that pushes the controls after it to the end of the row.
    void AddStretch();
    // The gap between the rows of the current box and between the controls of its rows made from
    // now on (a tight grid of cells that draw their own margins).
    void SetBoxSpacing(int pixels);
    CStatic* AddStatic(UINT id, const char* text, DWORD style = 0, int width = 0);
    CButton* AddButton(UINT id, const char* text, DWORD buttonStyle = 0, int width = 0);
    CEdit* AddEdit(UINT id, const char* text = "", DWORD style = 0, int width = 0);
    CSpinButtonCtrl* AddSpin(UINT id, UINT buddyId, DWORD style = UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS);
    CSliderCtrl* AddSlider(UINT id, DWORD style = 0, int length = 0);
    CComboBox* AddCombo(UINT id, DWORD style = CBS_DROPDOWNLIST, int width = 0);
    CProgressCtrl* AddProgress(UINT id);
    // Any window object made by the template (the dialog owns it and creates its window); a plain
    // CWnd gives a blank custom window that a member control takes over.
    CWnd* AddCustom(std::unique_ptr<CWnd> control, UINT id, int width, int height);
    void AddOkCancel(const char* okText = "确定", const char* cancelText = "取消");
    // Gives a control its size in the rows (a picture known only once the dialog has opened);
    // the dialog grows or shrinks to fit.
    void SetControlSize(UINT id, int width, int height);

protected:
    void PostNcDestroy() override {}
    void OnDestroy() override;
    // The close box is Cancel (OnCancel decides); once the dialog ends, its window goes.
    void OnClose() override;
    // A top-level dialog owned by the parent (WS_POPUP), or with WS_CHILD a child window of the
    // parent inside it (a property sheet's page).
    BOOL CreateDialogWindow(CWnd* parent, DWORD style = WS_POPUP);
    // The window of a placed template.
    BOOL CreatePlacedWindow(CWnd* parent, SIZE client, DWORD style);
    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;

private:
    template <class T>
    T* Own(std::unique_ptr<T> control);
    QHBoxLayout* Row();
    void PushBox(QVBoxLayout* box);
    void PopBox();

    QDialog* m_pDialog = nullptr;
    // The boxes being filled, the dialog's own first, each with its current row (null: none yet).
    struct Box {
        QVBoxLayout* layout;
        QHBoxLayout* row;
        int spacing = -1;  // the rows' own gap; -1: the style's
    };
    std::vector<Box> m_boxes;
    std::vector<std::unique_ptr<CWnd>> m_controls;
    std::vector<HICON> m_icons;  // shown by the controls
    int m_nModalResult = -1;
    bool m_bModal = false;
    bool m_bPlaced = false;  // a placed template's window: no layout
    bool m_bEnding = false;  // EndDialog closes the window
};
