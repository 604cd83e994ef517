#include "CFormView.h"

#include "CButton.h"
#include "CDC.h"
#include "CDialog.h"

#include <QLayout>
#include <QWidget>

namespace {

// The room between the form's edge and its controls.
constexpr int kFormMargin = 4;

bool IsFormPushButton(const CWnd* wnd)
{
    const DWORD kind = wnd ? wnd->GetStyle() & BS_TYPEMASK : 0;
    return dynamic_cast<const CButton*>(wnd) && (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON);
}

}  // namespace

// Runs the template in a dialog window that is never shown; the controls and their layout then
// move into the view (the layout takes its widgets along), while their window objects stay
// owned here.
class CFormView::CTemplateBuilder : public CDialog {
public:
    explicit CTemplateBuilder(UINT idd) : CDialog(idd) {}
    BOOL Build() { return CreateDialogWindow(nullptr); }
};

CFormView::CFormView(UINT idd) : m_nIDTemplate(idd)
{
    HandleCommand(IDOK, &CFormView::OnOKCommand);
    HandleCommand(IDCANCEL, &CFormView::OnCancelCommand);
}

CFormView::~CFormView() = default;

int CFormView::OnCreate(void* createStruct)
{
    if (CView::OnCreate(createStruct) == -1)
        return -1;
    m_pBuilder = std::make_unique<CTemplateBuilder>(m_nIDTemplate);
    if (!m_pBuilder->Build())
        return -1;
    QLayout* layout = m_pBuilder->GetWidget() ? m_pBuilder->GetWidget()->layout() : nullptr;
    if (!layout)
        return -1;
    // A plain widget, not a window of ours: the controls' parent window is the view.
    m_pControls = new QWidget(GetWidget());
    m_pControls->setObjectName(QStringLiteral("kivFormControls"));
    layout->setContentsMargins(kFormMargin, kFormMargin, kFormMargin, kFormMargin);
    m_pControls->setLayout(layout);
    CRect client;
    GetClientRect(&client);
    LayOutControls(client.Width(), client.Height());
    // Controls that were shown in the template show with the form.
    for (QWidget* child : m_pControls->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (CWnd* control = CWnd::FromWidget(child); !control || (control->GetStyle() & WS_VISIBLE))
            child->show();
    m_pControls->show();
    return 0;
}

CRect CFormView::GetControlArea(int cx, int cy) const { return CRect(0, 0, cx, cy); }

void CFormView::LayOutControls(int cx, int cy)
{
    QLayout* layout = m_pControls ? m_pControls->layout() : nullptr;
    if (!layout)
        return;
    const CRect area = GetControlArea(cx, cy);
    m_pControls->setGeometry(area.left, area.top, area.Width(), area.Height());
    // The rows place the controls now and only now: a form may move them afterwards, and a
    // control's new text does not undo that.
    layout->setEnabled(true);
    layout->activate();
    layout->setGeometry(QRect(0, 0, area.Width(), area.Height()));
    layout->setEnabled(false);
}

void CFormView::OnSize(UINT type, int cx, int cy)
{
    CView::OnSize(type, cx, cy);
    if (cx > 0 && cy > 0)
        LayOutControls(cx, cy);
}

void CFormView::OnDraw(CDC* dc)
{
    CRect clip;
    if (dc->GetClipBox(&clip) != NULLREGION)
        dc->FillSolidRect(&clip, GetSysColor(COLOR_BTNFACE));
}

BOOL CFormView::PreTranslateMessage(MSG* msg)
{
    if (msg->message != WM_KEYDOWN || (msg->wParam != VK_RETURN && msg->wParam != VK_ESCAPE))
        return CView::PreTranslateMessage(msg);
    CWnd* target = FromHandle(msg->hwnd);
    if (target && target != this && (target->SendMessage(WM_GETDLGCODE, msg->wParam, LPARAM(msg)) & DLGC_WANTALLKEYS))
        return FALSE;
    if (msg->wParam == VK_RETURN && target != this && IsFormPushButton(target)) {
        if (target->IsWindowEnabled())
            SendMessage(WM_COMMAND, MAKELONG(WORD(target->GetDlgCtrlID()), WORD(BN_CLICKED)), LPARAM(target->m_hWnd));
        return TRUE;
    }
    SendMessage(WM_COMMAND, msg->wParam == VK_RETURN ? IDOK : IDCANCEL);
    return TRUE;
}
