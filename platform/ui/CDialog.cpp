#include "CDialog.h"

#include "CButton.h"
#include "CComboBox.h"
#include "CEdit.h"
#include "CModalRunner.h"
#include "CProgressCtrl.h"
#include "CSliderCtrl.h"
#include "CSpinButtonCtrl.h"
#include "CStatic.h"
#include "CWinApp.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cstdlib>
#include <unordered_map>

namespace {

std::unordered_map<UINT, CDialog::Template>& Templates()
{
    static std::unordered_map<UINT, CDialog::Template> templates;
    return templates;
}

// Enter, Esc and the close box become the dialog's IDOK and IDCANCEL commands, so that
// OnOK and OnCancel decide whether it ends.
class DialogWidget : public QDialog {
public:
    DialogWidget(CDialog* owner, QWidget* parent) : QDialog(parent), m_owner(owner) {}
    void accept() override { m_owner->SendMessage(WM_COMMAND, IDOK); }
    void reject() override { m_owner->SendMessage(WM_COMMAND, IDCANCEL); }
    void Finish(int result) { QDialog::done(result); }

private:
    CDialog* m_owner;
};

}  // namespace

void CDialog::RegisterTemplate(UINT idd, Template build) { Templates()[idd] = std::move(build); }

CDialog::CDialog(UINT idd, CWnd* parent) : m_nIDTemplate(idd), m_pParentWnd(parent)
{
    HandleCommand(IDOK, &CDialog::OnOK);
    HandleCommand(IDCANCEL, &CDialog::OnCancel);
}

CDialog::~CDialog()
{
    if (m_hWnd)
        DestroyWindow();
}

BOOL CDialog::CreateDialogWindow(CWnd* parent)
{
    CWnd* owner = parent ? parent : AfxGetMainWnd();
    m_pDialog = new DialogWidget(this, owner ? owner->GetWidget() : nullptr);
    m_pLayout = new QVBoxLayout(m_pDialog);
    m_pRow = nullptr;
    m_controls.clear();
    if (!AttachWidget(m_pDialog, nullptr, m_nIDTemplate, WS_POPUP))
        return FALSE;
    auto it = Templates().find(m_nIDTemplate);
    if (it != Templates().end())
        it->second(*this);
    return SendMessage(WM_INITDIALOG) != LRESULT(-1);
}


INT_PTR CDialog::DoModal()
{
    m_nModalResult = -1;
    m_bModal = true;
    if (!CreateDialogWindow(m_pParentWnd) || !OnInitDialog()) {
        m_bModal = false;
        if (m_hWnd)
            DestroyWindow();
        return m_nModalResult == -1 ? IDCANCEL : m_nModalResult;
    }
    INT_PTR result = CModalRunner::Get().RunDialog(*this);
    if (m_nModalResult != -1)
        result = m_nModalResult;
    m_bModal = false;
    if (m_hWnd)
        DestroyWindow();
    return result;
}

INT_PTR CDialog::RunModalLoop()
{
    if (m_nModalResult != -1)
        return m_nModalResult;
    auto* dialog = static_cast<QDialog*>(GetWidget());
    dialog->exec();
    return m_nModalResult;
}

BOOL CDialog::Create(UINT idd, CWnd* parent)
{
    m_nIDTemplate = idd;
    m_pParentWnd = parent;
    if (!CreateDialogWindow(parent) || !OnInitDialog())
        return FALSE;
    return TRUE;
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

namespace {

bool IsPushButton(const CWnd* wnd)
{
    DWORD kind = wnd ? wnd->GetStyle() & BS_TYPEMASK : 0;
    return dynamic_cast<const CButton*>(wnd) && (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON);
}

}  // namespace

BOOL CDialog::PreTranslateMessage(MSG* msg)
{
    if (msg->message != WM_KEYDOWN || (msg->wParam != VK_RETURN && msg->wParam != VK_ESCAPE))
        return CWnd::PreTranslateMessage(msg);
    CWnd* target = FromHandle(msg->hwnd);
    if (target && target != this && (target->SendMessage(WM_GETDLGCODE, msg->wParam, LPARAM(msg)) & DLGC_WANTALLKEYS))
        return FALSE;
    CWnd* button = nullptr;
    if (msg->wParam == VK_ESCAPE) {
        button = GetDlgItem(IDCANCEL);
    } else if (IsPushButton(target)) {
        button = target;
    } else {
        for (const auto& control : m_controls)
            if (IsPushButton(control.get()) && (control->GetStyle() & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
                button = control.get();
        if (!button)
            button = GetDlgItem(IDOK);
    }
    if (button && !button->IsWindowEnabled())
        return TRUE;
    UINT id = button ? UINT(button->GetDlgCtrlID()) : (msg->wParam == VK_ESCAPE ? UINT(IDCANCEL) : UINT(IDOK));
    SendMessage(WM_COMMAND, MAKELONG(WORD(id), WORD(BN_CLICKED)), LPARAM(button ? button->m_hWnd : nullptr));
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::EndDialog(int result)
{
    m_nModalResult = result;
    if (auto* dialog = dynamic_cast<DialogWidget*>(GetWidget()); dialog && m_bModal)
        dialog->Finish(result);
    else if (!m_bModal)
        ShowWindow(SW_HIDE);
}

BOOL CDialog::UpdateData(BOOL save)
{
    CDataExchange dx(this, save);
    DoDataExchange(&dx);
    return !dx.m_bFailed;
}

UINT CDialog::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const
{
    CWnd* item = GetDlgItem(id);
    CString text = item ? item->GetWindowText() : CString();
    text.Trim();
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    bool ok = item && !text.IsEmpty() && end && *end == '\0' && (isSigned || value >= 0);
    if (translated)
        *translated = ok;
    return ok ? UINT(value) : 0;
}

void CDialog::SetDlgItemInt(int id, UINT value, BOOL isSigned)
{
    SetDlgItemText(id, isSigned ? CString(std::to_string(int(value))) : CString(std::to_string(value)));
}

CString CDialog::GetDlgItemText(int id) const
{
    CWnd* item = GetDlgItem(id);
    return item ? item->GetWindowText() : CString();
}

void CDialog::SetDlgItemText(int id, const char* text)
{
    if (CWnd* item = GetDlgItem(id))
        item->SetWindowText(text);
}

void CDialog::CheckDlgButton(int id, UINT check)
{
    if (auto* button = dynamic_cast<CButton*>(GetDlgItem(id)))
        button->SetCheck(int(check));
}

UINT CDialog::IsDlgButtonChecked(int id) const
{
    auto* button = dynamic_cast<CButton*>(GetDlgItem(id));
    return button ? UINT(button->GetCheck()) : 0;
}

void CDialog::CheckRadioButton(int first, int last, int check)
{
    for (int id = first; id <= last; ++id)
        CheckDlgButton(id, id == check ? BST_CHECKED : BST_UNCHECKED);
}

int CDialog::GetCheckedRadioButton(int first, int last) const
{
    for (int id = first; id <= last; ++id)
        if (IsDlgButtonChecked(id))
            return id;
    return 0;
}

QHBoxLayout* CDialog::Row()
{
    if (!m_pRow) {
        m_pRow = new QHBoxLayout;
        m_pLayout->addLayout(m_pRow);
    }
    return m_pRow;
}

void CDialog::NewRow() { m_pRow = nullptr; }

template <class T>
T* CDialog::Own(std::unique_ptr<T> control)
{
    T* raw = control.get();
    Row()->addWidget(raw->GetWidget());
    m_controls.push_back(std::move(control));
    return raw;
}

CStatic* CDialog::AddStatic(UINT id, const char* text)
{
    auto c = std::make_unique<CStatic>();
    c->Create(text, WS_CHILD | WS_VISIBLE, CRect(), this, id);
    return Own(std::move(c));
}

CButton* CDialog::AddButton(UINT id, const char* text, DWORD buttonStyle)
{
    auto c = std::make_unique<CButton>();
    c->Create(text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | buttonStyle, CRect(), this, id);
    return Own(std::move(c));
}

CEdit* CDialog::AddEdit(UINT id, const char* text)
{
    auto c = std::make_unique<CEdit>();
    c->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(), this, id);
    c->SetWindowText(text);
    return Own(std::move(c));
}

CSpinButtonCtrl* CDialog::AddSpin(UINT id, UINT buddyId)
{
    auto c = std::make_unique<CSpinButtonCtrl>();
    c->Create(WS_CHILD | WS_VISIBLE, CRect(), this, id);
    c->SetBuddy(GetDlgItem(int(buddyId)));
    return Own(std::move(c));
}

CSliderCtrl* CDialog::AddSlider(UINT id)
{
    auto c = std::make_unique<CSliderCtrl>();
    c->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(), this, id);
    return Own(std::move(c));
}

CComboBox* CDialog::AddCombo(UINT id)
{
    auto c = std::make_unique<CComboBox>();
    c->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(), this, id);
    return Own(std::move(c));
}

CProgressCtrl* CDialog::AddProgress(UINT id)
{
    auto c = std::make_unique<CProgressCtrl>();
    c->Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 16), this, id);
    return Own(std::move(c));
}

CWnd* CDialog::AddCustom(std::unique_ptr<CWnd> control, UINT id, int width, int height)
{
    control->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, width, height), this, id);
    control->GetWidget()->setMinimumSize(width, height);
    return Own(std::move(control));
}

void CDialog::SetControlSize(UINT id, int width, int height)
{
    CWnd* control = GetDlgItem(int(id));
    if (!control || !control->GetWidget())
        return;
    control->GetWidget()->setFixedSize(width, height);
    if (m_pDialog)
        m_pDialog->adjustSize();
}

void CDialog::AddOkCancel(const char* okText, const char* cancelText)
{
    NewRow();
    Row()->addStretch(1);
    AddButton(IDOK, okText, BS_DEFPUSHBUTTON);
    AddButton(IDCANCEL, cancelText);
    NewRow();
}

void DDX_Text(CDataExchange* dx, int id, int& value)
{
    auto* dlg = static_cast<CDialog*>(dx->m_pDlgWnd);
    if (!dx->m_bSaveAndValidate) {
        dlg->SetDlgItemInt(id, UINT(value));
        return;
    }
    BOOL ok = FALSE;
    int v = int(dlg->GetDlgItemInt(id, &ok));
    if (ok)
        value = v;
    else
        dx->Fail();
}

void DDX_Text(CDataExchange* dx, int id, CString& value)
{
    auto* dlg = static_cast<CDialog*>(dx->m_pDlgWnd);
    if (dx->m_bSaveAndValidate)
        value = dlg->GetDlgItemText(id);
    else
        dlg->SetDlgItemText(id, value);
}

void DDX_Check(CDataExchange* dx, int id, int& value)
{
    auto* dlg = static_cast<CDialog*>(dx->m_pDlgWnd);
    if (dx->m_bSaveAndValidate)
        value = int(dlg->IsDlgButtonChecked(id));
    else
        dlg->CheckDlgButton(id, UINT(value));
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    if (!control.m_hWnd)
        control.SubclassDlgItem(UINT(id), dx->m_pDlgWnd);
}
