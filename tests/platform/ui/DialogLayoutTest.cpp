// Dialog templates with framed groups and columns, radio groups across them, and the data
// exchange with its failure prompts.
#include "CButton.h"
#include "CComboBox.h"
#include "CEdit.h"
#include "CModalRunner.h"
#include "CSliderCtrl.h"
#include "NoticeDialog.h"
#include "UiTestApp.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace kiv::test {
namespace {

enum : UINT {
    IDD_LAYOUT = 310,
    IDC_A1 = 1001, IDC_A2, IDC_A3,  // one group, in a frame and in the column beside it
    IDC_B1 = 1011, IDC_B2,          // another, in a second frame
    IDC_NUMBER = 1021, IDC_LIST = 1022, IDC_NAMES = 1023, IDC_LEVEL = 1024,
};

// The order of the Add calls decides which radio buttons belong together; frames and columns only
// place them. IDC_A3 stands outside the first frame but comes before the next WS_GROUP, so it
// belongs with IDC_A1 and IDC_A2.
void BuildLayout(CDialog& d)
{
    d.BeginGroup("第一组");
    d.AddButton(IDC_A1, "一", DWORD(BS_AUTORADIOBUTTON) | WS_GROUP);
    d.NewRow();
    d.AddButton(IDC_A2, "二", BS_AUTORADIOBUTTON);
    d.EndGroup();
    d.BeginColumn();
    d.AddButton(IDC_A3, "三", BS_AUTORADIOBUTTON);
    d.NewRow();
    d.BeginGroup("第二组");
    d.AddButton(IDC_B1, "上", DWORD(BS_AUTORADIOBUTTON) | WS_GROUP);
    d.AddButton(IDC_B2, "下", BS_AUTORADIOBUTTON);
    d.EndGroup();
    d.EndColumn();
    d.NewRow();
    // WS_GROUP on the edit ends the second radio group after IDC_B2.
    d.AddEdit(IDC_NUMBER, "", WS_GROUP);
    d.AddCombo(IDC_LIST);
    d.AddCombo(IDC_NAMES, CBS_DROPDOWN);
    d.AddSlider(IDC_LEVEL);
    d.AddOkCancel();
}

// The members the exchange fills, with a range on the number.
class CLayoutDialog : public CNoticeDialog {
public:
    CLayoutDialog() : CNoticeDialog(IDD_LAYOUT, BuildLayout) {}
    // Runs in both directions: UpdateData(FALSE) carries the members to the controls,
    // UpdateData(TRUE) brings them back. A failure stops it on the spot, so the fields listed
    // after the bad one keep their old members.
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Radio(dx, IDC_A1, m_choice);
        DDX_Text(dx, IDC_NUMBER, m_number);
        // Must come right after the exchange of its own field, whose edit gets the focus when the
        // check fails. Both limits are allowed: 64 passes, 0 and 65 do not.
        DDV_MinMaxInt(dx, m_number, 1, 64);
        DDX_CBIndex(dx, IDC_LIST, m_listIndex);
        DDX_CBString(dx, IDC_NAMES, m_name);
        DDX_Slider(dx, IDC_LEVEL, m_level);
    }
    // The position within the radio group counted from 0, not an id: 1 is IDC_A2, and -1 means
    // none is checked.
    int m_choice = 1;
    int m_number = 8;
    int m_listIndex = 2;
    CString m_name = "fl";
    int m_level = 30;
};

class DialogLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        UiApp();
        CModalRunner::Get().Reset();
        ASSERT_TRUE(m_dialog.Open());
        // The lists can be filled only once the controls exist. Three items are needed for the
        // starting index 2 to select something.
        for (const char* text : {"钢琴", "吉他", "贝斯"})
            Combo(IDC_LIST)->AddString(text);
        for (const char* text : {"Oboe", "Flute", "Fagott"})
            Combo(IDC_NAMES)->AddString(text);
        static_cast<CSliderCtrl*>(m_dialog.GetDlgItem(IDC_LEVEL))->SetRange(0, 127);
    }
    void TearDown() override
    {
        m_dialog.DestroyWindow();
        EXPECT_EQ(CModalRunner::Get().UnexpectedCount(), 0);
    }
    CComboBox* Combo(UINT id) { return static_cast<CComboBox*>(m_dialog.GetDlgItem(int(id))); }
    void ClickItem(UINT id) { Click(m_dialog.GetDlgItem(int(id)), QPoint(4, 4)); }
    std::vector<UINT> Checked()
    {
        std::vector<UINT> ids;
        for (UINT id : {IDC_A1, IDC_A2, IDC_A3, IDC_B1, IDC_B2})
            if (m_dialog.IsDlgButtonChecked(int(id)))
                ids.push_back(id);
        return ids;
    }
    // Asks the dialog's widget which child holds its focus, which Qt remembers even while the
    // window is not the active one.
    bool HasFocus(UINT id) { return m_dialog.GetWidget()->focusWidget() == m_dialog.GetDlgItem(int(id))->GetWidget(); }
    CLayoutDialog m_dialog;
};

TEST_F(DialogLayout, ControlsInFramesAndColumnsAreTheDialogsOwnAndTellIt)
{
    for (UINT id : {IDC_A1, IDC_A2, IDC_A3, IDC_B1, IDC_B2, IDC_NUMBER, IDC_LIST, IDC_LEVEL}) {
        CWnd* item = m_dialog.GetDlgItem(int(id));
        ASSERT_NE(item, nullptr) << id;
        // The parent must be the dialog itself and not a frame around the control, or its notices
        // would go elsewhere.
        EXPECT_EQ(item->GetParent(), &m_dialog) << id;
    }
    ClickItem(IDC_B2);
    EXPECT_EQ(m_dialog.TakeCodes(IDC_B2), (std::vector<int>{BN_CLICKED}));
}

TEST_F(DialogLayout, ARadioGroupRunsAcrossFramesAndColumnsInTheOrderOfMaking)
{
    // The steps build on each other, each starting from what the last one left checked.
    struct Step {
        UINT click;
        std::vector<UINT> checked;
    } steps[] = {
        {IDC_A1, {IDC_A1}},
        {IDC_A3, {IDC_A3}},           // beside the frame, still the first group
        {IDC_B1, {IDC_A3, IDC_B1}},   // the second group starts with its WS_GROUP
        {IDC_A2, {IDC_A2, IDC_B1}},
        {IDC_B2, {IDC_A2, IDC_B2}},
    };
    for (const Step& s : steps) {
        ClickItem(s.click);
        EXPECT_EQ(Checked(), s.checked) << "after clicking " << s.click;
    }
    // The group comes in the order of making, so the button outside the frame is third.
    std::vector<CButton*> group = m_dialog.GetRadioGroup(IDC_A1);
    ASSERT_EQ(group.size(), 3u);
    EXPECT_EQ(group[2]->GetDlgCtrlID(), int(IDC_A3));
    EXPECT_EQ(m_dialog.GetRadioGroup(IDC_B1).size(), 2u);
}

TEST_F(DialogLayout, ExchangeShowsTheMembersAndTakesThemBack)
{
    m_dialog.UpdateData(FALSE);
    EXPECT_EQ(Checked(), (std::vector<UINT>{IDC_A2}));
    EXPECT_EQ(m_dialog.GetDlgItemText(IDC_NUMBER), "8");
    EXPECT_EQ(Combo(IDC_LIST)->GetCurSel(), 2);
    EXPECT_EQ(Combo(IDC_NAMES)->GetCurSel(), 1);  // "fl" begins "Flute", whatever the case
    EXPECT_EQ(static_cast<CSliderCtrl*>(m_dialog.GetDlgItem(IDC_LEVEL))->GetPos(), 30);

    ClickItem(IDC_A3);
    m_dialog.SetDlgItemText(IDC_NUMBER, "64");
    // No selection travels back as the index -1.
    Combo(IDC_LIST)->SetCurSel(-1);
    Combo(IDC_NAMES)->SetWindowText("Horn");
    static_cast<CSliderCtrl*>(m_dialog.GetDlgItem(IDC_LEVEL))->SetPos(127);
    ASSERT_TRUE(m_dialog.UpdateData(TRUE));
    // IDC_A3 is the third button of its group, hence 2.
    EXPECT_EQ(m_dialog.m_choice, 2);
    EXPECT_EQ(m_dialog.m_number, 64);
    EXPECT_EQ(m_dialog.m_listIndex, -1);
    // "Horn" is not an item of the list, so the name is taken from the text of the edit.
    EXPECT_EQ(m_dialog.m_name, "Horn");
    EXPECT_EQ(m_dialog.m_level, 127);

    // A name no item begins goes into the edit; a group with nothing checked gives -1.
    m_dialog.m_name = "Tuba";
    m_dialog.m_choice = -1;
    m_dialog.UpdateData(FALSE);
    EXPECT_EQ(Combo(IDC_NAMES)->GetWindowText(), "Tuba");
    EXPECT_TRUE(Checked().empty());
    ASSERT_TRUE(m_dialog.UpdateData(TRUE));
    EXPECT_EQ(m_dialog.m_choice, -1);
}

TEST_F(DialogLayout, TheFirstBadValueIsPromptedAndGetsTheFocusBack)
{
    struct Case {
        const char* text;
        CString prompt;
    } cases[] = {
        {"abc", "请输入一个整数。"},
        {"", "请输入一个整数。"},
        {"65", "请输入一个介于 1 和 64 之间的整数。"},
        {"0", "请输入一个介于 1 和 64 之间的整数。"},
    };
    for (const Case& c : cases) {
        // Puts the slider back to 30 from m_level after the 99 of the round before.
        m_dialog.UpdateData(FALSE);
        // Moves the focus away from the number first; otherwise finding it there afterwards would
        // prove nothing.
        m_dialog.GetDlgItem(IDC_LEVEL)->SetFocus();
        m_dialog.SetDlgItemText(IDC_NUMBER, c.text);
        // Differs from the member's 30, so m_level would show it if the exchange went on past the
        // bad number.
        static_cast<CSliderCtrl*>(m_dialog.GetDlgItem(IDC_LEVEL))->SetPos(99);
        // Queued beforehand because the prompt comes up inside UpdateData, which waits for its
        // answer.
        CModalRunner::Get().QueueMessageBoxAnswer(IDOK);
        EXPECT_FALSE(m_dialog.UpdateData(TRUE)) << c.text;
        ASSERT_FALSE(CModalRunner::Get().MessageBoxesShown().empty());
        EXPECT_EQ(CModalRunner::Get().MessageBoxesShown().back().text, c.prompt) << c.text;
        EXPECT_TRUE(HasFocus(IDC_NUMBER)) << c.text;
        auto* edit = static_cast<CEdit*>(m_dialog.GetDlgItem(IDC_NUMBER));
        int start = -1, end = -1;
        edit->GetSel(start, end);
        EXPECT_EQ(start, 0) << c.text;
        // The whole text is selected, so that typing replaces it: 0 to 3 for "abc", 0 to 0 for the
        // empty text.
        EXPECT_EQ(end, int(QString::fromUtf8(c.text).size())) << c.text;
        EXPECT_EQ(m_dialog.m_level, 30) << "the exchange ends at the failure: " << c.text;
    }
    // OK keeps the dialog's members as they were when the number is bad.
    m_dialog.SetDlgItemText(IDC_NUMBER, "100");
    // 100 is above the limit of 64, so OK raises the prompt again and needs an answer of its own.
    CModalRunner::Get().QueueMessageBoxAnswer(IDOK);
    m_dialog.SendMessage(WM_COMMAND, IDOK);
    EXPECT_EQ(m_dialog.Take(IDOK).back().value, FALSE);
}

}  // namespace
}  // namespace kiv::test
