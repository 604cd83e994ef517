/*
 * Runs dialogs whose controls are made in code, with Qt widgets behind a Windows-style message
 * interface. A builder registered under an id is looked up when the dialog opens, so registration
 * has to come first; it calls the Add functions, which create controls that the dialog then owns
 * and lays out. DoModal creates the window, calls OnInitDialog and waits through the modal runner
 * until EndDialog records a result, while Create opens the same kind of object modeless.
 * UpdateData drives the DDX and DDV functions, which share one CDataExchange holding the last
 * prepared control and the failure flag.
 */
#include "CDialog.h"

#include "CButton.h"
#include "CComboBox.h"
#include "CDC.h"
#include "CEdit.h"
#include "CModalRunner.h"
#include "CProgressCtrl.h"
#include "CSliderCtrl.h"
#include "CSpinButtonCtrl.h"
#include "CStatic.h"
#include "CStringTable.h"
#include "CWinApp.h"
#include "ControlState.h"

#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unordered_map>

namespace {

std::unordered_map<UINT, CDialog::Template>& Templates()
{
    // Built on the first call, so a registration made during static initialisation elsewhere finds
    // the map ready whatever the order of the units.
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
    // Goes straight to QDialog::done, because accept and reject are overridden to send commands
    // and would lead back to OnOK or OnCancel instead of ending the dialog.
    void Finish(int result) { QDialog::done(result); }

private:
    CDialog* m_owner;
};

// The client size and style of a placed template. Having an entry in Placements is what makes
// Create choose CreatePlacedWindow.
struct SPlacement {
    SIZE client;
    DWORD style;
};

std::unordered_map<UINT, SPlacement>& Placements()
{
    static std::unordered_map<UINT, SPlacement> placements;
    return placements;
}

}  // namespace

void CDialog::RegisterTemplate(UINT idd, Template build)
{
    Templates()[idd] = std::move(build);
    // Drops the placement an earlier RegisterPlacedTemplate may have left under this id; otherwise
    // Create would still open a placed window and the builder's rows and groups would be ignored.
    Placements().erase(idd);
}

void CDialog::RegisterPlacedTemplate(UINT idd, SIZE client, DWORD style, Template build)
{
    Templates()[idd] = std::move(build);
    Placements()[idd] = SPlacement{client, style};
}

CDialog::CDialog(UINT idd, CWnd* parent) : m_nIDTemplate(idd), m_pParentWnd(parent)
{
    // A pointer to a virtual member function dispatches on the object's real type, so a derived
    // class that overrides OnOK or OnCancel gets these commands without registering them again.
    HandleCommand(IDOK, &CDialog::OnOK);
    HandleCommand(IDCANCEL, &CDialog::OnCancel);
}

CDialog::~CDialog()
{
    // The window has to go while the members are still alive, since OnDestroy uses m_icons. At
    // this point virtual calls no longer reach a derived class's overrides.
    if (m_hWnd)
        DestroyWindow();
}

BOOL CDialog::CreateDialogWindow(CWnd* parent, DWORD style)
{
    const bool child = style & WS_CHILD;
    // A child dialog is embedded in its parent's widget, so it cannot be made before that widget
    // exists.
    if (child && (!parent || !parent->GetWidget()))
        return FALSE;
    // With no parent given, the main window becomes the owner, unlike a placed dialog, which then
    // has none.
    CWnd* owner = parent ? parent : AfxGetMainWnd();
    m_bPlaced = false;
    m_pDialog = new DialogWidget(this, owner ? owner->GetWidget() : nullptr);
    // A QDialog is a top-level window by default even when it has a parent; the plain widget flag
    // embeds it instead.
    if (child)
        m_pDialog->setWindowFlags(Qt::Widget);
    // Starts again with the dialog's own box alone, with no row yet. This must happen before the
    // builder runs, because Row takes the last box without checking that there is one.
    m_boxes.assign(1, Box{new QVBoxLayout(m_pDialog), nullptr});
    // Destroys the controls of an earlier opening, so pointers returned by the Add functions then
    // must not be used after the dialog is opened again.
    m_controls.clear();
    // Attached before the builder runs, because the controls it adds are created as children of
    // this window.
    if (!AttachWidget(m_pDialog, child ? parent : nullptr, m_nIDTemplate, style))
        return FALSE;
    // An id with no template is not an error: the dialog opens without controls.
    auto it = Templates().find(m_nIDTemplate);
    if (it != Templates().end())
        it->second(*this);
    // A WM_INITDIALOG handler that answers -1 makes the creation fail.
    return SendMessage(WM_INITDIALOG) != LRESULT(-1);
}


INT_PTR CDialog::DoModal()
{
    // -1 means not ended yet, here and in RunModalLoop, so it cannot serve as a result passed to
    // EndDialog.
    m_nModalResult = -1;
    // Set before the window is made, so that an EndDialog called during initialisation already
    // takes the modal branch.
    m_bModal = true;
    // FALSE from OnInitDialog abandons the dialog before the modal runner is called.
    if (!CreateDialogWindow(m_pParentWnd) || !OnInitDialog()) {
        m_bModal = false;
        if (m_hWnd)
            DestroyWindow();
        // A result set during the failed start is kept: EndDialog(5) followed by FALSE from
        // OnInitDialog returns 5, while a plain failure returns IDCANCEL.
        return m_nModalResult == -1 ? IDCANCEL : m_nModalResult;
    }
    INT_PTR result = CModalRunner::Get().RunDialog(*this);
    // A result recorded by EndDialog takes precedence over what the runner answered.
    if (m_nModalResult != -1)
        result = m_nModalResult;
    m_bModal = false;
    if (m_hWnd)
        DestroyWindow();
    return result;
}

INT_PTR CDialog::RunModalLoop()
{
    // The dialog may already have been ended in OnInitDialog; exec would then show it again and
    // wait for a second end.
    if (m_nModalResult != -1)
        return m_nModalResult;
    auto* dialog = static_cast<QDialog*>(GetWidget());
    // Blocks until EndDialog finishes the dialog. The return value of exec is not needed, as
    // EndDialog has stored the result by then.
    dialog->exec();
    return m_nModalResult;
}

BOOL CDialog::Create(UINT idd, CWnd* parent)
{
    // The id given here replaces the one from the constructor, for the template lookup as well as
    // for the window.
    m_nIDTemplate = idd;
    m_pParentWnd = parent;
    const auto placed = Placements().find(idd);
    const BOOL made = placed != Placements().end() ? CreatePlacedWindow(parent, placed->second.client, placed->second.style)
                                                   : CreateDialogWindow(parent);
    if (!made || !OnInitDialog())
        return FALSE;
    return TRUE;
}

BOOL CDialog::CreatePlacedWindow(CWnd* parent, SIZE client, DWORD style)
{
    // Without a parent a top-level one is a window of its own, owned by none (it may go behind
    // the main window and stays when that is minimised), as a modeless dialog made without an
    // owner is.
    const bool child = style & WS_CHILD;
    CWnd* owner = parent;
    if (child && !owner)
        return FALSE;
    // Set before the builder runs: with no boxes in a placed window, this flag keeps the layout
    // calls and Own away from Row.
    m_bPlaced = true;
    m_pDialog = nullptr;
    m_boxes.clear();
    m_controls.clear();
    SetBackgroundColor(GetSysColor(COLOR_BTNFACE));
    // Created hidden even if the style asks for a visible window, so that it appears only after
    // its controls are made and WM_INITDIALOG is handled.
    if (!CWnd::Create("#32770", nullptr, style & ~WS_VISIBLE, CRect(0, 0, client.cx, client.cy), owner, m_nIDTemplate))
        return FALSE;
    auto it = Templates().find(m_nIDTemplate);
    if (it != Templates().end())
        it->second(*this);
    if (SendMessage(WM_INITDIALOG) == LRESULT(-1))
        return FALSE;
    if (style & WS_VISIBLE)
        ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CDialog::OnInitDialog()
{
    // Fills the controls from the members. An override that skips this base version has to call
    // UpdateData(FALSE) itself if it relies on data exchange.
    UpdateData(FALSE);
    return TRUE;
}

namespace {

bool IsPushButton(const CWnd* wnd)
{
    // BS_PUSHBUTTON is 0, so a null window or a control of another class could match by its style
    // bits alone; the cast to CButton rules those out.
    DWORD kind = wnd ? wnd->GetStyle() & BS_TYPEMASK : 0;
    return dynamic_cast<const CButton*>(wnd) && (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON);
}

}  // namespace

BOOL CDialog::PreTranslateMessage(MSG* msg)
{
    if (msg->message != WM_KEYDOWN || (msg->wParam != VK_RETURN && msg->wParam != VK_ESCAPE))
        return CWnd::PreTranslateMessage(msg);
    CWnd* target = FromHandle(msg->hwnd);
    // The control with the focus is asked first. FALSE leaves the key to it, for instance in an
    // edit that takes Enter as a new line.
    if (target && target != this && (target->SendMessage(WM_GETDLGCODE, msg->wParam, LPARAM(msg)) & DLGC_WANTALLKEYS))
        return FALSE;
    CWnd* button = nullptr;
    if (msg->wParam == VK_ESCAPE) {
        button = GetDlgItem(IDCANCEL);
    } else if (IsPushButton(target)) {
        button = target;
    } else {
        // The loop does not stop at the first match, so if several buttons are marked as default,
        // the one added last is pressed.
        for (const auto& control : m_controls)
            if (IsPushButton(control.get()) && (control->GetStyle() & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
                button = control.get();
        if (!button)
            button = GetDlgItem(IDOK);
    }
    // A disabled button uses up the key without a command, so Enter cannot confirm a dialog whose
    // default button is greyed out.
    if (button && !button->IsWindowEnabled())
        return TRUE;
    // Without a matching button the command is still sent, with a null handle, so a dialog that
    // has no Cancel button can be left with Esc.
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
    // Stored before the window closes, because the modal loop returns this value as soon as exec
    // ends.
    m_nModalResult = result;
    if (auto* dialog = dynamic_cast<DialogWidget*>(GetWidget()); dialog && m_bModal) {
        // Tells OnClose that a close arriving while Finish runs is the real end and not the user's
        // close box, which would be turned into another Cancel.
        m_bEnding = true;
        dialog->Finish(result);
        m_bEnding = false;
    } else if (!m_bModal) {
        // A modeless dialog is only hidden; its window stays until DestroyWindow is called.
        ShowWindow(SW_HIDE);
    }
}

void CDialog::OnClose()
{
    if (m_bEnding)
        CWnd::OnClose();
    else
        SendMessage(WM_COMMAND, IDCANCEL);
}

BOOL CDialog::UpdateData(BOOL save)
{
    // A new exchange for each call, so a failure in an earlier one does not block this one.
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
    // The whole trimmed text must be a number: " 12 " gives 12, while "12a" stops at the a and
    // fails, as does an empty text. "-3" passes only when isSigned is set.
    bool ok = item && !text.IsEmpty() && end && *end == '\0' && (isSigned || value >= 0);
    if (translated)
        *translated = ok;
    // Failure also returns 0, so a caller that must tell it from a real 0 has to pass translated.
    return ok ? UINT(value) : 0;
}

void CDialog::SetDlgItemInt(int id, UINT value, BOOL isSigned)
{
    // The same bits print differently: a value of -5 passed as UINT shows "-5" when signed and
    // "4294967291" when not.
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

BOOL CDialog::SetDlgItemIcon(int id, UINT iconResourceId)
{
    CWnd* item = GetDlgItem(id);
    auto* picture = dynamic_cast<CStatic*>(item);
    auto* button = dynamic_cast<CButton*>(item);
    // Loaded only when there is a control to show it, so no icon is left without a place.
    HICON icon = picture || button ? LoadIconResource(iconResourceId) : nullptr;
    if (!icon)
        return FALSE;
    // Icons add up here: setting another one on the same control does not free the earlier one
    // until the window is destroyed.
    m_icons.push_back(icon);
    if (picture)
        picture->SetIcon(icon);
    else
        button->SetIcon(icon);
    return TRUE;
}

void CDialog::OnDestroy()
{
    CWnd::OnDestroy();
    for (HICON icon : m_icons)
        DestroyIcon(icon);
    // Emptied so that opening the dialog again does not lead to the same handles being destroyed
    // twice.
    m_icons.clear();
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
    // Relies on the ids of the group being consecutive: (10, 12, 11) clears 10, checks 11 and
    // clears 12. An id without a button is passed over.
    for (int id = first; id <= last; ++id)
        CheckDlgButton(id, id == check ? BST_CHECKED : BST_UNCHECKED);
}

int CDialog::GetCheckedRadioButton(int first, int last) const
{
    for (int id = first; id <= last; ++id)
        if (IsDlgButtonChecked(id))
            return id;
    // No button in the range is checked; 0 therefore should not be the id of a radio button.
    return 0;
}

std::vector<CButton*> CDialog::GetRadioGroup(int firstId) const
{
    std::vector<CButton*> group;
    CWnd* first = GetDlgItem(firstId);
    std::vector<CWnd*> children = ChildWindowsInOrder(this);
    // If firstId names no control, the search finds nothing and the group is empty.
    auto it = std::find(children.begin(), children.end(), first);
    for (; it != children.end(); ++it) {
        // The first control normally carries WS_GROUP itself, so it must not end its own group.
        if (*it != first && ((*it)->GetStyle() & WS_GROUP))
            break;
        // Other kinds of controls are passed over without ending the group: radio, static, radio,
        // then a control with WS_GROUP gives two buttons.
        if (auto* button = dynamic_cast<CButton*>(*it); button && (button->GetStyle() & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
            group.push_back(button);
    }
    return group;
}

QHBoxLayout* CDialog::Row()
{
    Box& box = m_boxes.back();
    // The row is made only when something goes into it, so calling NewRow twice in succession
    // leaves no empty row.
    if (!box.row) {
        box.row = new QHBoxLayout;
        if (box.spacing >= 0)
            box.row->setSpacing(box.spacing);
        box.layout->addLayout(box.row);
    }
    return box.row;
}

void CDialog::NewRow()
{
    // Only forgets the current row, which stays in its box; the next Row call makes a new one. A
    // placed dialog has no boxes, hence the check.
    if (!m_boxes.empty())
        m_boxes.back().row = nullptr;
}

void CDialog::PushBox(QVBoxLayout* box) { m_boxes.push_back(Box{box, nullptr, -1}); }

void CDialog::PopBox()
{
    // The dialog's own box is never removed, so an unmatched EndGroup or EndColumn does no harm to
    // the layout. This also covers the empty list of a placed dialog.
    if (m_boxes.size() > 1)
        m_boxes.pop_back();
}

void CDialog::BeginGroup(const char* title)
{
    if (m_bPlaced)
        return;
    // A frame only: not a window of its own, so the controls in it stay the dialog's children.
    auto* frame = new QGroupBox(QString::fromUtf8(title ? title : ""), m_pDialog);
    // The frame has to join the outer row before its own box is pushed, since Row works on the
    // last box.
    Row()->addWidget(frame);
    PushBox(new QVBoxLayout(frame));
}

void CDialog::EndGroup() { PopBox(); }

void CDialog::BeginColumn()
{
    if (m_bPlaced)
        return;
    auto* column = new QVBoxLayout;
    Row()->addLayout(column);
    PushBox(column);
}

void CDialog::EndColumn() { PopBox(); }

void CDialog::AddStretch()
{
    if (!m_bPlaced)
        Row()->addStretch(1);
}

void CDialog::SetBoxSpacing(int pixels)
{
    if (m_bPlaced)
        return;
    Box& box = m_boxes.back();
    box.spacing = pixels;
    box.layout->setSpacing(pixels);
}

template <class T>
T* CDialog::Own(std::unique_ptr<T> control)
{
    // Taken before the move, which leaves the unique_ptr empty; the returned pointer stays owned
    // by m_controls.
    T* raw = control.get();
    if (m_bPlaced) {
        // The width (or size) the template gave is where the control starts; the program then
        // places and sizes it freely.
        QWidget* widget = raw->GetWidget();
        // A widget without a layout can report a hint of -1 by -1, so the size is raised to at
        // least one pixel each way.
        const QSize hint = widget->sizeHint().expandedTo(QSize(1, 1));
        // A minimum set by the Add function wins over the hint: a button added with width 80
        // starts 80 wide at its natural height.
        const QSize start(widget->minimumWidth() > 0 ? widget->minimumWidth() : hint.width(),
                          widget->minimumHeight() > 0 ? widget->minimumHeight() : hint.height());
        // Lifts the limits that a fixed width or minimum size imposed, or later resizing would be
        // held to them. It must follow the reading of the minimum above.
        widget->setMinimumSize(0, 0);
        widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        widget->setGeometry(0, 0, start.width(), start.height());
    } else {
        Row()->addWidget(raw->GetWidget());
    }
    m_controls.push_back(std::move(control));
    return raw;
}

CStatic* CDialog::AddStatic(UINT id, const char* text, DWORD style, int width)
{
    auto c = std::make_unique<CStatic>();
    c->Create(text, WS_CHILD | WS_VISIBLE | style, CRect(), this, id);
    if (width > 0)
        c->GetWidget()->setFixedWidth(width);
    return Own(std::move(c));
}

CButton* CDialog::AddButton(UINT id, const char* text, DWORD buttonStyle, int width)
{
    auto c = std::make_unique<CButton>();
    c->Create(text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | buttonStyle, CRect(), this, id);
    if (width > 0)
        c->GetWidget()->setFixedWidth(width);
    return Own(std::move(c));
}

CEdit* CDialog::AddEdit(UINT id, const char* text, DWORD style, int width)
{
    auto c = std::make_unique<CEdit>();
    c->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, CRect(), this, id);
    c->SetWindowText(text);
    if (width > 0)
        c->GetWidget()->setFixedWidth(width);
    return Own(std::move(c));
}

CSpinButtonCtrl* CDialog::AddSpin(UINT id, UINT buddyId, DWORD style)
{
    auto c = std::make_unique<CSpinButtonCtrl>();
    c->Create(WS_CHILD | WS_VISIBLE | style, CRect(), this, id);
    // The buddy is looked up by id right now, so the template has to add it before the spin
    // control.
    c->SetBuddy(GetDlgItem(int(buddyId)));
    return Own(std::move(c));
}

CSliderCtrl* CDialog::AddSlider(UINT id, DWORD style, int length)
{
    auto c = std::make_unique<CSliderCtrl>();
    c->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, CRect(), this, id);
    // The length applies along the slider's own axis, as a minimum: the layout may stretch the
    // slider further.
    if (length > 0) {
        if (style & TBS_VERT)
            c->GetWidget()->setMinimumHeight(length);
        else
            c->GetWidget()->setMinimumWidth(length);
    }
    return Own(std::move(c));
}

CComboBox* CDialog::AddCombo(UINT id, DWORD style, int width)
{
    auto c = std::make_unique<CComboBox>();
    c->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, CRect(), this, id);
    if (width > 0)
        c->GetWidget()->setMinimumWidth(width);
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
    // Also gives Own the starting size in a placed dialog, where a blank widget would have no
    // useful hint.
    control->GetWidget()->setMinimumSize(width, height);
    return Own(std::move(control));
}

void CDialog::SetControlSize(UINT id, int width, int height)
{
    CWnd* control = GetDlgItem(int(id));
    if (!control || !control->GetWidget())
        return;
    control->GetWidget()->setFixedSize(width, height);
    // Needed only with a layout; m_pDialog is null in a placed dialog, whose window keeps its
    // size.
    if (m_pDialog)
        m_pDialog->adjustSize();
}

void CDialog::AddOkCancel(const char* okText, const char* cancelText)
{
    NewRow();
    // The stretch comes before the buttons and so pushes both to the end of the row.
    AddStretch();
    AddButton(IDOK, okText, BS_DEFPUSHBUTTON);
    AddButton(IDCANCEL, cancelText);
    NewRow();
}

// ---- Data exchange ----

namespace {

// An unchecked cast: the exchange must have been made for a CDialog, as UpdateData does.
CDialog* DialogOf(CDataExchange* dx) { return static_cast<CDialog*>(dx->m_pDlgWnd); }

// The control of an exchange, prepared for its failure; null once the exchange has failed or
// when the dialog has no such control.
template <class Control>
Control* ExchangedControl(CDataExchange* dx, int id)
{
    if (dx->m_bFailed)
        return nullptr;
    dx->PrepareCtrl(id);
    return dynamic_cast<Control*>(dx->m_pDlgWnd->GetDlgItem(id));
}

// The prompt's text with %1 and %2 replaced.
CString Prompt(UINT id, const CString& first = CString(), const CString& second = CString())
{
    std::string text = kiv::LoadResString(id).c_str();
    // Replaces the first occurrence of each mark: "%1 to %2" with 1 and 99 becomes "1 to 99".
    for (auto [mark, value] : {std::pair{"%1", &first}, std::pair{"%2", &second}})
        if (std::size_t at = text.find(mark); at != std::string::npos)
            text.replace(at, 2, value->c_str());
    return CString(text);
}

}  // namespace

void CDataExchange::PrepareCtrl(int id)
{
    m_idLastControl = id;
    m_bEditLastControl = false;
}

void CDataExchange::PrepareEditCtrl(int id)
{
    m_idLastControl = id;
    m_bEditLastControl = true;
}

void CDataExchange::Fail()
{
    m_bFailed = TRUE;
    // An id of 0 means that no control was prepared, and the focus then stays where it is.
    CWnd* control = m_idLastControl ? m_pDlgWnd->GetDlgItem(m_idLastControl) : nullptr;
    if (!control)
        return;
    control->SetFocus();
    if (auto* edit = dynamic_cast<CEdit*>(control); edit && m_bEditLastControl)
        edit->SetSel(0, -1);
}

void DDX_Text(CDataExchange* dx, int id, int& value)
{
    if (dx->m_bFailed)
        return;
    CDialog* dlg = DialogOf(dx);
    dx->PrepareEditCtrl(id);
    if (!dx->m_bSaveAndValidate) {
        dlg->SetDlgItemInt(id, UINT(value));
        return;
    }
    BOOL ok = FALSE;
    // On failure the member keeps its old value, as it is assigned only after a successful parse.
    int v = int(dlg->GetDlgItemInt(id, &ok));
    if (ok) {
        value = v;
        return;
    }
    // Shown before Fail, so that the focus is put on the control after the message box has closed.
    AfxMessageBox(Prompt(IDP_PARSE_INT), MB_OK | MB_ICONEXCLAMATION);
    dx->Fail();
}

void DDX_Text(CDataExchange* dx, int id, CString& value)
{
    if (dx->m_bFailed)
        return;
    CDialog* dlg = DialogOf(dx);
    // This exchange does not fail by itself, but preparing the control lets a check that follows
    // return to it.
    dx->PrepareEditCtrl(id);
    if (dx->m_bSaveAndValidate)
        value = dlg->GetDlgItemText(id);
    else
        dlg->SetDlgItemText(id, value);
}

void DDX_Check(CDataExchange* dx, int id, int& value)
{
    if (dx->m_bFailed)
        return;
    CDialog* dlg = DialogOf(dx);
    dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate)
        value = int(dlg->IsDlgButtonChecked(id));
    else
        dlg->CheckDlgButton(id, UINT(value));
}

void DDX_Radio(CDataExchange* dx, int firstId, int& index)
{
    if (dx->m_bFailed)
        return;
    CDialog* dlg = DialogOf(dx);
    dx->PrepareCtrl(firstId);
    std::vector<CButton*> group = dlg->GetRadioGroup(firstId);
    if (dx->m_bSaveAndValidate) {
        index = -1;
        // The index is the position within the group, not the id: the third button gives 2. Should
        // several be checked, the last one counts.
        for (std::size_t i = 0; i < group.size(); ++i)
            if (group[i]->GetCheck())
                index = int(i);
        return;
    }
    // An index of -1, or one past the end, matches no button and clears the whole group.
    for (std::size_t i = 0; i < group.size(); ++i)
        group[i]->SetCheck(int(i) == index ? BST_CHECKED : BST_UNCHECKED);
}

void DDX_CBIndex(CDataExchange* dx, int id, int& index)
{
    auto* combo = ExchangedControl<CComboBox>(dx, id);
    if (!combo)
        return;
    if (dx->m_bSaveAndValidate)
        index = combo->GetCurSel();
    else
        combo->SetCurSel(index);
}

void DDX_CBString(CDataExchange* dx, int id, CString& value)
{
    auto* combo = ExchangedControl<CComboBox>(dx, id);
    if (!combo)
        return;
    if (dx->m_bSaveAndValidate) {
        value = combo->GetWindowText();
        return;
    }
    // The search with -1 begins at the first item; only when nothing matches is the text itself
    // set.
    if (combo->SelectString(-1, value) == CB_ERR)
        combo->SetWindowText(value);
}

void DDX_Slider(CDataExchange* dx, int id, int& pos)
{
    auto* slider = ExchangedControl<CSliderCtrl>(dx, id);
    if (!slider)
        return;
    if (dx->m_bSaveAndValidate)
        pos = slider->GetPos();
    else
        slider->SetPos(pos);
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    // Runs in both directions, but a member that already has a window is left alone, so the first
    // exchange attaches it and later ones do nothing.
    if (!control.m_hWnd)
        control.SubclassDlgItem(UINT(id), dx->m_pDlgWnd);
}

void DDV_MinMaxInt(CDataExchange* dx, int value, int min, int max)
{
    // Both ends belong to the range: with 1 to 99, 99 passes and 100 fails. The value has already
    // been stored by the exchange before this check, so after a failure the member can hold a
    // number outside the range.
    if (dx->m_bFailed || !dx->m_bSaveAndValidate || (value >= min && value <= max))
        return;
    AfxMessageBox(Prompt(IDP_PARSE_INT_RANGE, CString(std::to_string(min)), CString(std::to_string(max))), MB_OK | MB_ICONEXCLAMATION);
    dx->Fail();
}
