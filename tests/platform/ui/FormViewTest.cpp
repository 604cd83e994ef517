// Form views: a registered template's controls made as the view's children in its control area,
// their notices reaching the view, Enter and Esc as its OK and Cancel commands, and up-down
// controls whose range runs below zero.
#include "CButton.h"
#include "CComboBox.h"
#include "CDC.h"
#include "CDialog.h"
#include "CEdit.h"
#include "CFormView.h"
#include "CSpinButtonCtrl.h"
#include "UiTestApp.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

#include <vector>

namespace kiv::test {
namespace {

// Opens a form view from a registered dialog template inside a plain host window, then checks
// where its controls lie, what the view hears of them and how a spin control steps the edit beside
// it. The view's overrides put OK, Cancel, commands and scrolling into one list in order of
// arrival, which the tests compare after acting. The template has to be registered before the form
// is created, since the form knows it only by its id. Destroying the host takes the form and its
// controls along.
enum : UINT {
    IDD_TEST_FORM = 332, IDC_KIND = 1221, IDC_VALUE = 1222, IDC_VALUE_SPIN = 1223, IDC_APPLY = 1224,
};

// The spin is tied to the edit by the edit's id, so its position appears as the edit's text and
// the edit's arrow keys step it.
void BuildForm(CDialog& d)
{
    d.AddStatic(0, "显示设置：");
    d.NewRow();
    d.AddCombo(IDC_KIND);
    d.NewRow();
    d.AddEdit(IDC_VALUE, "", ES_RIGHT);
    d.AddSpin(IDC_VALUE_SPIN, IDC_VALUE);
    d.NewRow();
    d.AddButton(IDC_APPLY, "确定");
}

// Keeps what it hears; a strip of the given width at its right edge stays free of controls.
class CTestForm : public CFormView {
public:
    struct Notice {
        UINT message;
        UINT id;
        int code;
        // Filled only by scroll notices, with the position; the other entries leave it 0.
        int value;
        bool operator==(const Notice&) const = default;
    };
    static constexpr UINT kOk = 1, kCancel = 2;

    CTestForm() : CFormView(IDD_TEST_FORM) {}
    std::vector<Notice> notices;
    // Set before the form is created, so that the first layout already keeps the strip free.
    int strip = 0;

protected:
    // A form 120 wide with a strip of 10 gives its controls a width of 110.
    CRect GetControlArea(int cx, int cy) const override { return CRect(0, 0, cx - strip, cy); }
    // The base class is not called, so pressing OK is only recorded and the form stays open;
    // OnCancel does the same.
    void OnOK() override { notices.push_back({WM_COMMAND, kOk, 0, 0}); }
    void OnCancel() override { notices.push_back({WM_COMMAND, kCancel, 0, 0}); }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        const int code = short(HIWORD(wParam));
        // Commands from a control carry its window in lParam. Focus notices are left out, so a
        // test can move the focus without adding entries.
        if (lParam && code != EN_SETFOCUS && code != EN_KILLFOCUS)
            notices.push_back({WM_COMMAND, LOWORD(wParam), code, 0});
        return CFormView::OnCommand(wParam, lParam);
    }
    void OnVScroll(UINT code, UINT pos, CWnd* bar) override
    {
        // The position arrives unsigned; the cast to short brings back the sign, so 57345 is read
        // as -8191. A null bar is recorded as id 0.
        notices.push_back({WM_VSCROLL, bar ? UINT(bar->GetDlgCtrlID()) : 0u, int(code), int(short(pos))});
    }
    // Left empty because the form is a member of the fixture: a view that deletes itself once its
    // window is gone, as MFC's views do, would free memory that was not allocated on its own.
    void PostNcDestroy() override {}
};

std::ostream& operator<<(std::ostream& os, const CTestForm::Notice& n)
{
    return os << "{msg " << n.message << " id " << n.id << " code " << n.code << " value " << n.value << "}";
}

class FormView : public ::testing::Test {
protected:
    static constexpr int kWidth = 120;
    static constexpr int kHeight = 234;

    void SetUp() override
    {
        UiApp();
        CDialog::RegisterTemplate(IDD_TEST_FORM, BuildForm);
        ASSERT_TRUE(m_host.Create(nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 300), nullptr, 0));
        m_form.strip = 10;
        ASSERT_TRUE(m_form.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, kWidth, kHeight), &m_host, 7));
        m_host.GetWidget()->activateWindow();
        QCoreApplication::processEvents();
        Combo()->AddString("Reverb");
        Combo()->AddString("PitchBend");
        // Drops what creating, activating and filling the form may have added, so each test starts
        // from an empty list.
        m_form.notices.clear();
    }
    void TearDown() override { m_host.DestroyWindow(); }
    CComboBox* Combo() { return static_cast<CComboBox*>(m_form.GetDlgItem(IDC_KIND)); }
    CEdit* Value() { return static_cast<CEdit*>(m_form.GetDlgItem(IDC_VALUE)); }
    CSpinButtonCtrl* Spin() { return static_cast<CSpinButtonCtrl*>(m_form.GetDlgItem(IDC_VALUE_SPIN)); }
    // The control's rectangle in the form's client coordinates.
    CRect Placed(UINT id)
    {
        CRect r;
        // This gives screen coordinates, which are turned into the form's own so that they can be
        // held against its width and height.
        m_form.GetDlgItem(int(id))->GetWindowRect(&r);
        m_form.ScreenToClient(&r);
        return r;
    }
    CWnd m_host;
    CTestForm m_form;
};

TEST_F(FormView, TheTemplatesControlsAreTheViewsChildrenWithinItsControlArea)
{
    for (UINT id : {IDC_KIND, IDC_VALUE, IDC_VALUE_SPIN, IDC_APPLY}) {
        CWnd* control = m_form.GetDlgItem(int(id));
        ASSERT_NE(control, nullptr) << id;
        EXPECT_EQ(control->GetParent(), &m_form) << id;
        EXPECT_TRUE(control->IsWindowVisible()) << id;
        const CRect r = Placed(id);
        EXPECT_GE(r.left, 0) << id;
        EXPECT_LE(r.right, kWidth - m_form.strip) << id << ": the strip stays free";
        EXPECT_LE(r.bottom, kHeight) << id;
    }
    EXPECT_LT(Placed(IDC_KIND).bottom, Placed(IDC_VALUE).top) << "rows from the top";
    EXPECT_LT(Placed(IDC_VALUE).right, Placed(IDC_VALUE_SPIN).right) << "the spin beside its buddy";
    // A wider form lays the controls out again.
    const int before = Placed(IDC_KIND).Width();
    // The 60 pixels more go to the control area, from 110 to 170, and the combo box grows with it.
    m_form.MoveWindow(0, 0, kWidth + 60, kHeight);
    QCoreApplication::processEvents();
    EXPECT_GT(Placed(IDC_KIND).Width(), before);
    // Where no control is, the form shows the dialog's face.
    m_form.Invalidate();
    m_form.UpdateWindow();
    // The column is 175 in a form now 180 wide, inside the strip that begins at 170, so no control
    // covers it.
    EXPECT_EQ(ClientPixel(&m_form, kWidth + 55, kHeight - 2), ToRgb(GetSysColor(COLOR_BTNFACE)));
}

TEST_F(FormView, ControlsNoticesReachTheView)
{
    Value()->SetFocus();
    PressKey(Value(), {Qt::Key_5, Qt::NoModifier, "5"});
    Click(m_form.GetDlgItem(IDC_APPLY), QPoint(5, 5));
    Combo()->SetFocus();
    PressKey(Combo(), {Qt::Key_Down});
    using N = CTestForm::Notice;
    const std::vector<N> expected = {{WM_COMMAND, IDC_VALUE, EN_CHANGE, 0}, {WM_COMMAND, IDC_APPLY, BN_CLICKED, 0},
                                     {WM_COMMAND, IDC_KIND, CBN_SELCHANGE, 0}};
    std::vector<N> seen;
    // Keeps just the three kinds under test, as the controls may send others in between.
    // BN_CLICKED is 0, the code that OK and Cancel entries carry too, so a stray one of those
    // would show up here.
    for (const N& n : m_form.notices)
        if (n.code == EN_CHANGE || n.code == BN_CLICKED || n.code == CBN_SELCHANGE)
            seen.push_back(n);
    EXPECT_EQ(seen, expected);
}

TEST_F(FormView, EnterAndEscAreTheFormsOkAndCancelUnlessAButtonOrAControlTakesThem)
{
    using N = CTestForm::Notice;
    Value()->SetFocus();
    PressKey(Value(), {Qt::Key_Return});
    PressKey(Value(), {Qt::Key_Escape});
    EXPECT_EQ(m_form.notices, (std::vector<N>{{WM_COMMAND, CTestForm::kOk, 0, 0}, {WM_COMMAND, CTestForm::kCancel, 0, 0}}));
    m_form.notices.clear();
    CWnd* apply = m_form.GetDlgItem(IDC_APPLY);
    apply->SetFocus();
    PressKey(apply, {Qt::Key_Return});
    EXPECT_EQ(m_form.notices, (std::vector<N>{{WM_COMMAND, IDC_APPLY, BN_CLICKED, 0}})) << "the focused button is pressed";
    m_form.notices.clear();
    apply->EnableWindow(FALSE);
    // The button had the focus when it was disabled, so the edit is given it explicitly before
    // Enter is pressed.
    Value()->SetFocus();
    PressKey(Value(), {Qt::Key_Return});
    EXPECT_EQ(m_form.notices, (std::vector<N>{{WM_COMMAND, CTestForm::kOk, 0, 0}}));
}

TEST_F(FormView, AnUpDownControlStepsThroughNegativePositionsToItsMinimum)
{
    CSpinButtonCtrl* spin = Spin();
    spin->SetRange(-8192, 8191);
    spin->SetPos(-8190);
    EXPECT_EQ(Value()->GetWindowText(), "-8190");
    // GetPos packs the position into the low word and an error flag into the high one. -8190 is
    // held there as 57346, and the cast to short restores it.
    EXPECT_EQ(short(LOWORD(spin->GetPos())), -8190);
    EXPECT_EQ(HIWORD(spin->GetPos()), 0);
    Value()->SetFocus();
    // Three steps from -8190 reach -8191, then -8192, and the third stays there but is still told
    // to the form, hence the repeated last value in the list below.
    for (int i = 0; i < 3; ++i)
        PressKey(Value(), {Qt::Key_Down});
    EXPECT_EQ(Value()->GetWindowText(), "-8192") << "held at the minimum";
    std::vector<int> positions;
    for (const CTestForm::Notice& n : m_form.notices)
        if (n.message == WM_VSCROLL && n.id == IDC_VALUE_SPIN)
            positions.push_back(n.value);
    EXPECT_EQ(positions, (std::vector<int>{-8191, -8192, -8192}));
    // The program can put a number outside the range into the edit; GetPos reads the edit's text
    // and reports this by a high word other than 0.
    Value()->SetWindowText("-9000");
    EXPECT_NE(HIWORD(spin->GetPos()), 0) << "below the range";
    // The next step starts from the text as it now stands, not from the last position stepped to,
    // so Up leads from -12 to -11.
    Value()->SetWindowText("-12");
    PressKey(Value(), {Qt::Key_Up});
    EXPECT_EQ(Value()->GetWindowText(), "-11");
}

}  // namespace
}  // namespace kiv::test
