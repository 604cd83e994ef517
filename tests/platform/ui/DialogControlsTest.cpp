/*
 * Opens a modeless dialog with real controls and drives it by clicks and key presses, then
 * compares what is checked, which ending was asked for and what text is shown. The dialog builds
 * its controls from a template registered under its id, and the fixture creates, shows and
 * destroys it around each test. Its OK and Cancel handlers only write down that they were called,
 * so one dialog can take several endings in a row. Radio buttons are grouped by the order in which
 * the template adds them, with WS_GROUP on the first of each group.
 */
#include "CButton.h"
#include "CDialog.h"
#include "CEdit.h"
#include "UiTestApp.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>

#include <string>
#include <vector>

namespace kiv::test {
namespace {

enum : UINT {
    IDD_CHOICES = 300,
    // The ids within a group must run on without gaps, because the radio calls below name a group
    // by its first and last id.
    IDC_NOTE = 1001, IDC_REST, IDC_CHORD,  // one group
    IDC_UP = 1011, IDC_DOWN,               // another
    IDC_MANUAL = 1021,                     // a plain radio button: the program decides
    IDC_NAME = 1031,
};

// A modeless dialog with two groups of automatic radio buttons, a plain one and an edit.
class CChoices : public CDialog {
public:
    // Registering here puts the template in place before the fixture calls Create with the same
    // id.
    CChoices() : CDialog(IDD_CHOICES)
    {
        RegisterTemplate(IDD_CHOICES, [](CDialog& d) {
            d.AddButton(IDC_NOTE, "音符", DWORD(BS_AUTORADIOBUTTON) | WS_GROUP);
            d.AddButton(IDC_REST, "休止符", BS_AUTORADIOBUTTON);
            d.AddButton(IDC_CHORD, "和弦", BS_AUTORADIOBUTTON);
            d.NewRow();
            d.AddButton(IDC_UP, "上", DWORD(BS_AUTORADIOBUTTON) | WS_GROUP);
            d.AddButton(IDC_DOWN, "下", BS_AUTORADIOBUTTON);
            // WS_GROUP here also closes the group before it, so that the plain button does not
            // belong with up and down.
            d.AddButton(IDC_MANUAL, "手动", DWORD(BS_RADIOBUTTON) | WS_GROUP);
            d.NewRow();
            d.AddEdit(IDC_NAME);
            d.AddOkCancel();
        });
    }
    // Does not call the base class, which would end the dialog.
    void OnOK() override { m_ended.push_back("ok"); }
    void OnCancel() override { m_ended.push_back("cancel"); }
    std::vector<std::string> m_ended;
};

class DialogControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        UiApp();
        ASSERT_TRUE(m_dialog.Create(IDD_CHOICES));
        m_dialog.ShowWindow(SW_SHOW);
        QCoreApplication::processEvents();
    }
    void TearDown() override { m_dialog.DestroyWindow(); }
    void ClickItem(int id)
    {
        CWnd* item = m_dialog.GetDlgItem(id);
        ASSERT_NE(item, nullptr);
        Click(item, QPoint(4, 4));
    }
    std::vector<int> Checked()
    {
        std::vector<int> ids;
        // The ids are tried in template order, so the expected lists must be written in that order
        // too.
        for (int id : {IDC_NOTE, IDC_REST, IDC_CHORD, IDC_UP, IDC_DOWN, IDC_MANUAL})
            if (m_dialog.IsDlgButtonChecked(id))
                ids.push_back(id);
        return ids;
    }
    CChoices m_dialog;
};

TEST_F(DialogControls, RadioButtonsAreExclusiveWithinTheirGroupAsTheUserClicks)
{
    m_dialog.CheckRadioButton(IDC_NOTE, IDC_CHORD, IDC_NOTE);
    m_dialog.CheckRadioButton(IDC_UP, IDC_DOWN, IDC_DOWN);
    // Each step starts from the state the one before left, so the order of the rows matters.
    struct Step {
        int click;
        std::vector<int> checked;
    } steps[] = {
        {IDC_REST, {IDC_REST, IDC_DOWN}},
        {IDC_REST, {IDC_REST, IDC_DOWN}},  // the checked one stays checked
        {IDC_UP, {IDC_REST, IDC_UP}},      // the other group is left alone
        {IDC_CHORD, {IDC_CHORD, IDC_UP}},
        {IDC_MANUAL, {IDC_CHORD, IDC_UP}},  // a plain radio button waits for the program
    };
    for (const Step& s : steps) {
        ClickItem(s.click);
        EXPECT_EQ(Checked(), s.checked) << "after clicking " << s.click;
    }
    // Checking the first button clears IDC_CHORD, left over from the steps, and does not touch the
    // second group.
    m_dialog.CheckRadioButton(IDC_NOTE, IDC_CHORD, IDC_NOTE);
    m_dialog.CheckDlgButton(IDC_MANUAL, BST_CHECKED);
    EXPECT_EQ(Checked(), (std::vector<int>{IDC_NOTE, IDC_UP, IDC_MANUAL}));
    EXPECT_EQ(m_dialog.GetCheckedRadioButton(IDC_NOTE, IDC_CHORD), IDC_NOTE);
    m_dialog.CheckDlgButton(IDC_NOTE, BST_UNCHECKED);  // the program may leave a group empty
    // No checked button in the range gives 0, not an id.
    EXPECT_EQ(m_dialog.GetCheckedRadioButton(IDC_NOTE, IDC_CHORD), 0);
}

TEST_F(DialogControls, EnterAndEscapeEndTheDialogFromItsControls)
{
    CWnd* edit = m_dialog.GetDlgItem(IDC_NAME);
    PressKey(edit, {Qt::Key_Return, Qt::NoModifier, "\r"});
    PressKey(edit, {Qt::Key_Escape, Qt::NoModifier, "\x1b"});
    // Enter on the Cancel button presses that button, so the third entry is "cancel" and not the
    // "ok" that Enter gave from the edit.
    PressKey(m_dialog.GetDlgItem(IDCANCEL), {Qt::Key_Return, Qt::NoModifier, "\r"});  // a focused button is pressed
    EXPECT_EQ(m_dialog.m_ended, (std::vector<std::string>{"ok", "cancel", "cancel"}));
    EXPECT_EQ(m_dialog.GetDlgItemText(IDC_NAME), "");  // no character came from them
}

TEST_F(DialogControls, AButtonShowsTheCaptionTheProgramGivesIt)
{
    m_dialog.SetDlgItemText(IDC_REST, "附点休止符");
    EXPECT_EQ(m_dialog.GetDlgItemText(IDC_REST), "附点休止符");
    // Looks at the Qt widget too, since that is what the user sees.
    EXPECT_EQ(static_cast<QAbstractButton*>(m_dialog.GetDlgItem(IDC_REST)->GetWidget())->text(), "附点休止符");
}

}  // namespace
}  // namespace kiv::test
