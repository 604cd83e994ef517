// Combo boxes: items with data, searching, inserting and deleting, no selection, the edit of a
// drop-down, what the parent hears, and owner-drawn items in their own colours.
#include "CComboBox.h"
#include "CDC.h"
#include "NoticeDialog.h"
#include "UiTestApp.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>

#include <map>

namespace kiv::test {
namespace {

enum : UINT { IDD_COMBOS = 320, IDC_LIST = 1101, IDC_EDITABLE = 1102, IDC_SORTED = 1103, IDC_PAINTED = 1104 };

// Items drawn in colours of their own: red for item 0, blue for item 1; the selection field
// drawn entirely in green.
class CPaintedCombo : public CComboBox {
public:
    // Notes each call before painting, so a test can check both which item was asked for in which
    // state and which pixels came out. Items other than 0 and 1 stay white.
    void DrawItem(DRAWITEMSTRUCT* dis) override
    {
        drawn.push_back({int(dis->itemID), dis->itemState});
        COLORREF colour = RGB(255, 255, 255);
        // The state is tested before the item number because the selection field is drawn with the
        // number of the selected item. With item 0 selected, the other order would paint the field
        // red instead of green.
        if (dis->itemState & ODS_COMBOBOXEDIT)
            colour = RGB(0, 160, 0);
        else if (dis->itemID == 0)
            colour = RGB(220, 0, 0);
        else if (dis->itemID == 1)
            colour = RGB(0, 0, 220);
        dis->pDC->FillSolidRect(&dis->rcItem, colour);
    }
    // The row height that the open list is measured against later.
    void MeasureItem(MEASUREITEMSTRUCT* mis) override { mis->itemHeight = 24; }
    struct Drawn {
        int item;
        UINT state;
    };
    // Grows with each draw and is not emptied by the class, so back() is the latest draw.
    std::vector<Drawn> drawn;
};

void BuildCombos(CDialog& d)
{
    d.AddCombo(IDC_LIST, CBS_DROPDOWNLIST, 160);
    d.AddCombo(IDC_EDITABLE, CBS_DROPDOWN, 160);
    d.NewRow();
    d.AddCombo(IDC_SORTED, DWORD(CBS_DROPDOWNLIST) | CBS_SORT);
    d.AddCombo(IDC_PAINTED, DWORD(CBS_DROPDOWNLIST) | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 160);
}

class ComboBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        UiApp();
        ASSERT_TRUE(m_dialog.Open());
        // The control has to exist before it can be subclassed, so this follows Open. From here on
        // the owner-draw calls reach m_painted's overrides.
        m_painted.SubclassDlgItem(IDC_PAINTED, &m_dialog);
    }
    void TearDown() override { m_dialog.DestroyWindow(); }
    // The cast is unchecked: the id must be that of a combo in the template.
    CComboBox* Combo(UINT id) { return static_cast<CComboBox*>(m_dialog.GetDlgItem(int(id))); }
    std::vector<CString> Texts(CComboBox* combo)
    {
        std::vector<CString> texts;
        for (int i = 0; i < combo->GetCount(); ++i)
            texts.push_back(combo->GetLBText(i));
        return texts;
    }
    CNoticeDialog m_dialog{IDD_COMBOS, BuildCombos};
    CPaintedCombo m_painted;
};

TEST_F(ComboBox, ItemsKeepTheirDataThroughInsertsAndDeletes)
{
    CComboBox* combo = Combo(IDC_LIST);
    EXPECT_EQ(combo->GetCurSel(), CB_ERR);
    // The index AddString returns is used at once to attach the item's second letter as data: 'M',
    // 'S' and 'G'. The letters later tell which data moved with which text.
    for (const char* text : {"GM", "GS", "XG"})
        combo->SetItemData(combo->AddString(text), DWORD_PTR(text[1]));
    EXPECT_EQ(combo->GetCurSel(), CB_ERR) << "adding selects nothing";
    EXPECT_EQ(combo->InsertString(1, "未设置"), 1);
    combo->SetItemData(1, 0xBEEF);
    // An index of -1 appends: four items are there, so the new one gets index 4. Past the end, as
    // with 9 below, nothing is inserted.
    EXPECT_EQ(combo->InsertString(-1, "末尾"), 4);
    EXPECT_EQ(combo->InsertString(9, "太远"), CB_ERR);
    EXPECT_EQ(Texts(combo), (std::vector<CString>{"GM", "未设置", "GS", "XG", "末尾"}));
    // "GS" was pushed from 1 to 2 by the insert, and its 'S' went along.
    EXPECT_EQ(combo->GetItemData(2), DWORD_PTR('S'));
    EXPECT_EQ(combo->GetItemData(1), DWORD_PTR(0xBEEF));
    // The data comes back unsigned, so the error value has to be cast to compare equal.
    EXPECT_EQ(combo->GetItemData(7), DWORD_PTR(CB_ERR));

    combo->SetCurSel(3);
    // The answer is the number of items left, four of five, not the index deleted. Valid indexes
    // are then 0 to 3, which is why deleting 4 fails next.
    EXPECT_EQ(combo->DeleteString(1), 4);
    EXPECT_EQ(combo->DeleteString(4), CB_ERR);
    EXPECT_EQ(combo->GetItemData(2), DWORD_PTR('G'));
    // "XG" was selected at 3 and slid to 2 with the delete; the selection follows the item, not
    // the number.
    EXPECT_EQ(combo->GetLBText(combo->GetCurSel()), "XG");
    // Clearing the selection answers CB_ERR although it does what was asked, so the return value
    // alone can't tell it from a refused index such as 4 below.
    EXPECT_EQ(combo->SetCurSel(-1), CB_ERR);
    EXPECT_EQ(combo->GetCurSel(), CB_ERR);
    EXPECT_EQ(combo->GetWindowText(), "");
    EXPECT_EQ(combo->SetCurSel(4), CB_ERR);
}

TEST_F(ComboBox, SearchesIgnoreCaseStartAfterTheIndexAndWrapAround)
{
    CComboBox* combo = Combo(IDC_LIST);
    for (const char* text : {"GM 系统开", "GS 重置", "gm", "XG 系统开"})
        combo->AddString(text);
    // The search begins at the item behind "after" and goes round to the top. From 2, the prefix
    // "GM" tries 3 and then finds 0; from 0, "gm" finds 2. The index 9 lies outside the list and
    // searches from the top. An exact "GM" passes over item 0, whose text is longer, and an empty
    // prefix fits the first item.
    struct Case {
        bool exact;
        int after;
        const char* text;
        int found;
    } cases[] = {
        {true, -1, "gm", 2},        {true, -1, "GM", 2},  {true, -1, "gs 重置", 1}, {true, -1, "GS", CB_ERR},
        {false, -1, "gm", 0},       {false, 0, "gm", 2},  {false, 2, "GM", 0},     {false, -1, "xg 系", 3},
        {false, -1, "", 0},         {true, 3, "gm 系统开", 0}, {false, 9, "GS", 1},
    };
    for (const Case& c : cases) {
        int found = c.exact ? combo->FindStringExact(c.after, c.text) : combo->FindString(c.after, c.text);
        EXPECT_EQ(found, c.found) << (c.exact ? "exact " : "prefix ") << c.after << " " << c.text;
    }
    // A selection must be there first, or the failed search would have nothing to leave alone.
    combo->SetCurSel(1);
    EXPECT_EQ(combo->SelectString(-1, "nothing"), CB_ERR);
    EXPECT_EQ(combo->GetCurSel(), 1) << "a failed search leaves the selection";
    EXPECT_EQ(combo->SelectString(-1, "x"), 3);
    EXPECT_EQ(combo->GetCurSel(), 3);
}

TEST_F(ComboBox, SortedListsKeepCaseInsensitiveOrder)
{
    CComboBox* combo = Combo(IDC_SORTED);
    for (const char* text : {"tuba", "Alto", "horn", "alto", "Bass"})
        combo->AddString(text);
    // Order by character code would put "Bass" before "alto". The two spellings of alto compare
    // equal and stand in the order they were added.
    EXPECT_EQ(Texts(combo), (std::vector<CString>{"Alto", "alto", "Bass", "horn", "tuba"}));
}

TEST_F(ComboBox, TheParentHearsWhatTheUserDoesButNotWhatTheProgramDoes)
{
    CComboBox* list = Combo(IDC_LIST);
    for (const char* text : {"一", "二", "三"})
        list->AddString(text);
    list->SetCurSel(0);
    EXPECT_TRUE(m_dialog.Take(IDC_LIST).empty());
    // A key press stands for the user: the selection moves from 0 to 1 and one notice is sent,
    // unlike the SetCurSel above.
    PressKey(list, {Qt::Key_Down});
    EXPECT_EQ(list->GetCurSel(), 1);
    EXPECT_EQ(m_dialog.TakeCodes(IDC_LIST), (std::vector<int>{CBN_SELCHANGE}));

    // Opening and closing the list is told to the parent even when the program does it.
    list->ShowDropDown(TRUE);
    EXPECT_TRUE(list->GetDroppedState());
    list->ShowDropDown(FALSE);
    EXPECT_FALSE(list->GetDroppedState());
    EXPECT_EQ(m_dialog.TakeCodes(IDC_LIST), (std::vector<int>{CBN_DROPDOWN, CBN_CLOSEUP}));

    CComboBox* editable = Combo(IDC_EDITABLE);
    editable->AddString("Flute");
    editable->SetWindowText("Fl");
    EXPECT_TRUE(m_dialog.Take(IDC_EDITABLE).empty());
    QLineEdit* edit = static_cast<QComboBox*>(editable->GetWidget())->lineEdit();
    ASSERT_NE(edit, nullptr);
    // The key goes straight to the inner line edit, where a user's typing arrives.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_U, Qt::NoModifier, "u");
    QApplication::sendEvent(edit, &key);
    EXPECT_EQ(editable->GetWindowText(), "Flu");
    EXPECT_EQ(m_dialog.TakeCodes(IDC_EDITABLE), (std::vector<int>{CBN_EDITCHANGE}));
    // "Flu" begins "Flute", yet typing selects no item.
    EXPECT_EQ(editable->GetCurSel(), CB_ERR);

    editable->SetFocus();
    // The notices from taking the focus the first time are thrown away, so that just the two moves
    // below are counted.
    m_dialog.Take(IDC_LIST);
    m_dialog.Take(IDC_EDITABLE);
    list->SetFocus();
    editable->SetFocus();
    EXPECT_EQ(m_dialog.TakeCodes(IDC_LIST), (std::vector<int>{CBN_SETFOCUS, CBN_KILLFOCUS}));
    EXPECT_EQ(m_dialog.TakeCodes(IDC_EDITABLE), (std::vector<int>{CBN_KILLFOCUS, CBN_SETFOCUS}));
}

TEST_F(ComboBox, OwnerDrawnItemsShowTheirOwnColours)
{
    for (const char* text : {"底鼓", "军鼓", "踩镲"})
        m_painted.AddString(text);
    m_painted.SetCurSel(0);
    QWidget* widget = m_painted.GetWidget();
    QImage field = widget->grab().toImage();
    // The point is in widget units; the image may hold several pixels for each, hence the scaling
    // by the device pixel ratio.
    const QPoint middle(widget->width() / 3, widget->height() / 2);
    EXPECT_EQ(field.pixelColor(middle * field.devicePixelRatio()).rgb() & 0xFFFFFF, 0x00A000u)
        << "the selection field is drawn as the combo's edit";
    ASSERT_FALSE(m_painted.drawn.empty());
    EXPECT_EQ(m_painted.drawn.back().item, 0);
    EXPECT_TRUE(m_painted.drawn.back().state & ODS_COMBOBOXEDIT);

    m_painted.ShowDropDown(TRUE);
    QAbstractItemView* view = static_cast<QComboBox*>(widget)->view();
    ASSERT_TRUE(view->isVisible());
    QImage list = view->viewport()->grab().toImage();
    const double ratio = list.devicePixelRatio();
    auto colourOf = [&](int item) {
        QRect r = view->visualRect(view->model()->index(item, 0));
        // Samples three quarters of the way across the row, at 120 in a row 160 wide. The mask
        // drops the alpha byte, leaving red, green, blue: RGB(0, 0, 220) reads as 0x0000DC.
        return list.pixelColor((r.center() + QPoint(r.width() / 4, 0)) * ratio).rgb() & 0xFFFFFF;
    };
    EXPECT_EQ(view->visualRect(view->model()->index(1, 0)).height(), 24);
    EXPECT_EQ(colourOf(1), 0x0000DCu);
    EXPECT_EQ(colourOf(2), 0xFFFFFFu);
    bool selectedSeen = false;
    // Draws of the selection field are left out, since they concern item 0 as well and would not
    // show that the list drew it.
    for (const CPaintedCombo::Drawn& d : m_painted.drawn)
        selectedSeen |= d.item == 0 && (d.state & ODS_SELECTED) && !(d.state & ODS_COMBOBOXEDIT);
    EXPECT_TRUE(selectedSeen) << "the list draws the selected item with ODS_SELECTED";
    m_painted.ShowDropDown(FALSE);
}

}  // namespace
}  // namespace kiv::test
