/*
 * Shows the two limits of the value axis as right-aligned labels, one at each end of the pane.
 * SetBody registers the pane with the body, so that the body can reach it to set the labels.
 */
#include "CExpRightView.h"

#include "CDialog.h"
#include "CExpBodyView.h"

#include <string>

IMPLEMENT_DYNCREATE(CExpRightView)

namespace {

constexpr int kLabelHeight = 16;
constexpr int kMargin = 2;

void BuildRightForm(CDialog& d)
{
    // These texts stand only until the label setters replace them.
    d.AddStatic(CExpRightView::IDC_MAX_LABEL, "127", SS_RIGHT);
    d.NewRow();
    d.AddStatic(CExpRightView::IDC_MIN_LABEL, "0", SS_RIGHT);
}

// 127 with prefix 'R' gives "R127"; a prefix of 0 adds no character, so 0 gives "0".
CString LabelText(int value, char prefix)
{
    std::string text = prefix ? std::string(1, prefix) : std::string();
    return CString(text + std::to_string(value));
}

}  // namespace

CExpRightView::CExpRightView() : CFormView(IDD) { CDialog::RegisterTemplate(IDD, BuildRightForm); }

void CExpRightView::SetBody(CExpBodyView* body)
{
    m_pBody = body;
    if (body)
        body->SetRightPane(this);
}

void CExpRightView::SetMinLabel(int value, char prefix)
{
    if (CWnd* label = GetDlgItem(IDC_MIN_LABEL))
        label->SetWindowText(LabelText(value, prefix));
}

void CExpRightView::SetMaxLabel(int value, char prefix)
{
    if (CWnd* label = GetDlgItem(IDC_MAX_LABEL))
        label->SetWindowText(LabelText(value, prefix));
}

void CExpRightView::OnSize(UINT type, int cx, int cy)
{
    CFormView::OnSize(type, cx, cy);
    // The labels stand at the ends of the value axis: its top row and its bottom row.
    if (CWnd* top = GetDlgItem(IDC_MAX_LABEL))
        top->MoveWindow(kMargin, kMargin, cx - 2 * kMargin, kLabelHeight);
    // Measured up from the bottom edge: in a client area 234 high, the label starts at 234 - 2 -
    // 16 = 216.
    if (CWnd* bottom = GetDlgItem(IDC_MIN_LABEL))
        bottom->MoveWindow(kMargin, cy - kMargin - kLabelHeight, cx - 2 * kMargin, kLabelHeight);
}
