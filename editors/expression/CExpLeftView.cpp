/*
 * Runs the form where the user picks an expression kind and drawing method and edits a pending
 * shape's start and end values. Combo selections index the shared kind table, which supplies the
 * limits for fields and spins. Typed values pass through a range check in Commit before reaching
 * the body, while spin positions go to it directly. The body does the drawing and applying, so
 * most handlers do nothing without one. During the first set-up a flag keeps the handlers from
 * notifying the body, which is then told once explicitly.
 */
#include "CExpLeftView.h"

#include "CComboBox.h"
#include "CDC.h"
#include "CDialog.h"
#include "CExpBodyView.h"
#include "CKivDoc.h"
#include "CMainFrameLink.h"
#include "CSpinButtonCtrl.h"
#include "KivResourceIds.h"

#include <algorithm>
#include <cstdlib>
#include <string>

IMPLEMENT_DYNCREATE(CExpLeftView)

namespace {

void BuildLeftForm(CDialog& d)
{
    d.AddStatic(0, "显示设置：");
    d.NewRow();
    CComboBox* kinds = d.AddCombo(CExpLeftView::IDC_KIND);
    // Added in table order, because GetKind uses the combo's selection directly as an index into
    // g_expKinds. Sorting or skipping entries here would select the wrong kind.
    for (const SExpKind& kind : g_expKinds)
        kinds->AddString(kind.name);
    d.NewRow();
    d.AddStatic(0, "设置方式：");
    d.NewRow();
    CComboBox* methods = d.AddCombo(CExpLeftView::IDC_METHOD);
    // The order matters here too: OnInitialUpdate selects a method by casting EExpMethod to an
    // index.
    for (const char* method : g_expMethodNames)
        methods->AddString(method);
    d.NewRow();
    // UDS_SETBUDDYINT makes a spin write its position into its edit field, and UDS_NOTHOUSANDS
    // keeps separators out of text that is later parsed as a plain number.
    const DWORD spin = UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS;
    d.AddStatic(0, "启点");
    d.AddEdit(CExpLeftView::IDC_START, "", ES_RIGHT | ES_NUMBER);
    d.AddSpin(CExpLeftView::IDC_START_SPIN, CExpLeftView::IDC_START, spin);
    d.NewRow();
    d.AddStatic(0, "终点");
    d.AddEdit(CExpLeftView::IDC_END, "", ES_RIGHT | ES_NUMBER);
    d.AddSpin(CExpLeftView::IDC_END_SPIN, CExpLeftView::IDC_END, spin);
    d.NewRow();
    d.AddButton(CExpLeftView::IDC_APPLY, " 确定 ");
    d.AddButton(CExpLeftView::IDC_CLOSE, "关闭");
}

}  // namespace

CExpLeftView::CExpLeftView() : CFormView(IDD)
{
    CDialog::RegisterTemplate(IDD, BuildLeftForm);
    HandleControl(CBN_SELCHANGE, IDC_KIND, &CExpLeftView::OnKindChosen);
    HandleControl(CBN_SELCHANGE, IDC_METHOD, &CExpLeftView::OnMethodChosen);
    // A range handler covers every id from first to last, so the start and end ids must stay
    // adjacent, with no other control between them.
    HandleControlRange(EN_KILLFOCUS, IDC_START, IDC_END, &CExpLeftView::OnLeaveField);
    HandleControl(BN_CLICKED, IDC_APPLY, &CExpLeftView::OnApply);
    HandleControl(BN_CLICKED, IDC_CLOSE, &CExpLeftView::OnCloseButton);
}

int CExpLeftView::OnCreate(void* createStruct)
{
    if (CFormView::OnCreate(createStruct) == -1)
        return -1;
    // Attaches the masked-edit members to the edit controls the base class has just created, so
    // this cannot run before CFormView::OnCreate. A failure here makes the creation of the window
    // fail.
    if (!m_start.SubclassDlgItem(IDC_START, this) || !m_end.SubclassDlgItem(IDC_END, this))
        return -1;
    return 0;
}

CRect CExpLeftView::GetControlArea(int cx, int cy) const { return CRect(0, 0, std::max(cx - kDragStrip, 0), cy); }

CComboBox* CExpLeftView::Combo(UINT id) const { return dynamic_cast<CComboBox*>(GetDlgItem(int(id))); }

CSpinButtonCtrl* CExpLeftView::Spin(UINT id) const { return dynamic_cast<CSpinButtonCtrl*>(GetDlgItem(int(id))); }

int CExpLeftView::GetKindIndex() const
{
    CComboBox* kinds = Combo(IDC_KIND);
    return kinds ? kinds->GetCurSel() : -1;
}

int CExpLeftView::GetMethod() const
{
    CComboBox* methods = Combo(IDC_METHOD);
    return methods ? methods->GetCurSel() : -1;
}

const SExpKind* CExpLeftView::GetKind() const
{
    const int index = GetKindIndex();
    // The combo gives -1 when nothing is selected, so both bounds are checked before indexing.
    return index >= 0 && index < kExpKindCount ? &g_expKinds[size_t(index)] : nullptr;
}

std::pair<int, int> CExpLeftView::GetValueRange(char* minPrefix, char* maxPrefix) const
{
    const SExpKind* kind = GetKind();
    if (minPrefix)
        *minPrefix = kind ? kind->bottomPrefix : 0;
    if (maxPrefix)
        *maxPrefix = kind ? kind->topPrefix : 0;
    return kind ? std::pair{kind->minimum, kind->maximum} : std::pair{0, 0};
}

int CExpLeftView::GetDefaultValue() const
{
    const SExpKind* kind = GetKind();
    return kind ? kind->defaultValue : 0;
}

void CExpLeftView::SetStartValue(int value)
{
    // Without a kind the range is {0, 0}, so any value becomes 0. std::clamp needs low not above
    // high, which the kind table must guarantee.
    const auto [low, high] = GetValueRange();
    value = std::clamp(value, low, high);
    if (CSpinButtonCtrl* spin = Spin(IDC_START_SPIN))
        spin->SetPos(value);
    m_start.SetWindowText(std::to_string(value).c_str());
}

void CExpLeftView::SetEndValue(int value)
{
    const auto [low, high] = GetValueRange();
    value = std::clamp(value, low, high);
    if (CSpinButtonCtrl* spin = Spin(IDC_END_SPIN))
        spin->SetPos(value);
    m_end.SetWindowText(std::to_string(value).c_str());
}

std::pair<int, int> CExpLeftView::GetStartEndValues() const { return {m_start.GetValue(), m_end.GetValue()}; }

void CExpLeftView::EnableValueControls(bool enable)
{
    // Empties the fields before disabling them; OnLeaveField relies on a disabled field having
    // nothing to commit.
    if (!enable) {
        m_start.SetWindowText("");
        m_end.SetWindowText("");
    }
    for (UINT id : {IDC_START, IDC_END, IDC_START_SPIN, IDC_END_SPIN, IDC_APPLY})
        if (CWnd* control = GetDlgItem(int(id)))
            control->EnableWindow(enable);
}

void CExpLeftView::EnableControls(bool enable)
{
    for (UINT id : {IDC_KIND, IDC_METHOD})
        if (CWnd* control = GetDlgItem(int(id)))
            control->EnableWindow(enable);
    // A freehand stroke has no start and end values to edit, so only the other methods count as
    // pending.
    const bool pending = m_pBody && m_pBody->IsShapeValid() && m_pBody->GetMethod() != EExpMethod::Freehand;
    EnableValueControls(enable && pending);
}

bool CExpLeftView::ClampEditText(CMaskedIntegerEdit& field)
{
    const SExpKind* kind = GetKind();
    if (!kind)
        return false;
    const std::string text = field.GetText().c_str();
    // strtol gives 0 for empty text and saturates on overflow, so an overlong number still ends up
    // at a limit below.
    const long value = std::strtol(text.substr(0, 128).c_str(), nullptr, 10);
    const long limited = std::clamp<long>(value, kind->minimum, kind->maximum);
    // For a range of 0 to 127, "64" is left untouched and gives false, "200" becomes "127" and
    // gives true, and an empty field becomes "0" but gives false, so Commit goes on to use it.
    if (value == limited && !text.empty())
        return false;
    field.SetWindowText(std::to_string(limited).c_str());
    return value != limited;
}

void CExpLeftView::OnInitialUpdate()
{
    CFormView::OnInitialUpdate();
    if (m_bInitialising) {
        if (CComboBox* kinds = Combo(IDC_KIND))
            kinds->SetCurSel(kExpKindVelocity);
        if (CComboBox* methods = Combo(IDC_METHOD))
            methods->SetCurSel(int(EExpMethod::Line));
        // The flag is still set, so this only prepares the fields, spins and value controls. The
        // body is notified separately below.
        OnKindChosen();
        // The body learns the first kind (and labels its axis) as it will every later one.
        if (m_pBody)
            m_pBody->OnKindChanged();
        EnableValueControls(false);
        m_bInitialising = false;
    }
}

void CExpLeftView::OnKindChosen()
{
    const SExpKind* kind = GetKind();
    for (CMaskedIntegerEdit* field : {&m_start, &m_end}) {
        // Without a kind the fields fall back to nine digits and no minus sign.
        field->GetNumeric().SetDigitLimit(kind ? kind->digits : 9);
        field->GetNumeric().SetNegativeAllowed(kind && kind->negative);
    }
    const auto [low, high] = GetValueRange();
    for (UINT id : {IDC_START_SPIN, IDC_END_SPIN})
        if (CSpinButtonCtrl* spin = Spin(id))
            spin->SetRange(short(low), short(high));
    EnableValueControls(false);
    if (!m_bInitialising && m_pBody) {
        m_pBody->OnKindChanged();
        m_pBody->Redraw(true);
    }
}

void CExpLeftView::OnMethodChosen()
{
    if (m_bInitialising || !m_pBody)
        return;
    m_pBody->OnMethodChanged();
    m_pBody->Redraw(true);
}

void CExpLeftView::Commit(CMaskedIntegerEdit& field)
{
    // A number that had to be limited is only shown, which lets the user see the correction before
    // committing it again.
    if (ClampEditText(field) || !m_pBody)
        return;
    if (&field == &m_start)
        m_pBody->SetStartPointValue(field.GetValue());
    else
        m_pBody->SetEndPointValue(field.GetValue());
}

void CExpLeftView::OnLeaveField(UINT id)
{
    // Emptied fields are disabled ones: nothing was entered.
    CMaskedIntegerEdit& field = id == IDC_START ? m_start : m_end;
    if (field.IsWindowEnabled())
        Commit(field);
}

void CExpLeftView::OnOK()
{
    CWnd* focus = GetFocus();
    // The cast is sound because the pointer has just been matched against the two members.
    if (focus == &m_start || focus == &m_end)
        Commit(*static_cast<CMaskedIntegerEdit*>(focus));
}

void CExpLeftView::OnVScroll(UINT code, UINT, CWnd* scrollBar)
{
    auto* spin = dynamic_cast<CSpinButtonCtrl*>(scrollBar);
    // Only the final position message of a spin is handled here; everything else goes to the base
    // class.
    if (!spin || !m_pBody || code != SB_THUMBPOSITION) {
        CFormView::OnVScroll(code, 0, scrollBar);
        return;
    }
    // Only the low word is the position. Reading it as a signed short restores negative values:
    // 0xFFFF becomes -1.
    const int value = short(LOWORD(spin->GetPos()));
    if (spin->GetDlgCtrlID() == int(IDC_START_SPIN))
        m_pBody->SetStartPointValue(value);
    else if (spin->GetDlgCtrlID() == int(IDC_END_SPIN))
        m_pBody->SetEndPointValue(value);
}

void CExpLeftView::OnApply()
{
    if (m_pBody)
        m_pBody->Apply();
}

void CExpLeftView::OnCloseButton()
{
    // Drops the pending shape before the panel is hidden, so that it is not still waiting when the
    // panel is shown again.
    if (m_pBody)
        m_pBody->ClearShape();
    // The main window hides the panel, as its menu item does.
    if (auto* doc = dynamic_cast<CKivDoc*>(GetDocument()))
        doc->GetFrame().PostCommand(ID_VIEW_DISPLAY_SETTINGS);
}

void CExpLeftView::OnDraw(CDC* dc)
{
    CFormView::OnDraw(dc);
    CRect client;
    GetClientRect(&client);
    // Leaves the drag strip outside the button-like frame.
    client.right -= kDragStrip;
    dc->DrawFrameControl(&client, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_TRANSPARENT);
}

void CExpLeftView::OnLButtonDown(UINT flags, CPoint p)
{
    CRect client;
    GetClientRect(&client);
    if (!m_pBody || p.x < client.right - kDragStrip) {
        CFormView::OnLButtonDown(flags, p);
        return;
    }
    // Converts through screen coordinates because the two panes have different origins. The body
    // then handles the press as its own, at a point beyond its left edge.
    ClientToScreen(&p);
    m_pBody->ScreenToClient(&p);
    m_pBody->OnLButtonDown(flags, p);
}
