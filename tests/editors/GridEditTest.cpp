// Editing in place: how the editor opens and ends, what it tells its owner, numeric mode, and how
// the grid applies an edit in both modes with the owner's vetoes.
#include "GridFixture.h"

#include <QInputMethodEvent>

namespace kiv::test {
namespace {

// A window holding an editor of its own, as the score's rows do, that keeps each end notice.
class CEditHost : public CWnd {
public:
    // One end notice as the host received it. The text is a copy, so it can still be read once the
    // editor that sent it has gone.
    struct End {
        int row, col;
        UINT key;
        std::string text;
    };
    std::vector<End> ends;

protected:
    // Each notice is viewed through SGridDispInfo, but beyond the header nothing is read until the
    // code is known to be NM_INPLACE_ENDEDIT. The key that ended the edit travels in item.param.
    // All notices are answered with 0, so this host never refuses an edit.
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* result) override
    {
        auto* info = reinterpret_cast<SGridDispInfo*>(lParam);
        if (info->hdr.code == NM_INPLACE_ENDEDIT)
            ends.push_back({info->item.row, info->item.col, UINT(info->item.param), info->item.text.c_str()});
        *result = 0;
        return TRUE;
    }
};

class InPlaceEdit : public ::testing::Test {
protected:
    void SetUp() override
    {
        UiApp();
        ASSERT_TRUE(m_host.Create(nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 100), nullptr, 0));
        // Qt gives a widget the keyboard focus only in an active window, and one of the tests ends
        // an edit by taking the focus away.
        m_host.GetWidget()->activateWindow();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        m_host.DestroyWindow();
        QApplication::processEvents();
    }
    // Opens an editor on the host as if firstKey had started the edit: VK_LBUTTON stands for a
    // click, a character for typing. That key decides both the starting text and whether the plain
    // arrows end the edit, so tests that step or move inside the editor open it with VK_LBUTTON.
    CInPlaceEdit* Open(UINT firstKey, const char* text = "64")
    {
        auto* edit = new CInPlaceEdit(&m_host, CRect(10, 10, 110, 30), ES_LEFT, 0xE900, 0, 0, text, firstKey);
        QApplication::processEvents();  // a typed first key is posted
        return edit;
    }
    CEditHost m_host;
};

// Runs one ending per case and compares the text and key reported. The starting text is "64";
// opening with '7' replaces it, so Down reports "7", while Escape reports "64" again. Ctrl+Left
// ends even an edit begun by a click, where a plain Left would only move the caret.
TEST_F(InPlaceEdit, EachWayOfEndingIsTold)
{
    struct Case {
        const char* name;
        UINT firstKey;
        KeyStroke key;
        const char* text;  // what the owner is told
        UINT lastKey;
    } cases[] = {
        {"enter", VK_RETURN, {Qt::Key_Return, Qt::NoModifier, "\r"}, "64", VK_RETURN},
        {"tab", VK_RETURN, {Qt::Key_Tab, Qt::NoModifier, "\t"}, "64", VK_TAB},
        {"a typed digit, then down", '7', {Qt::Key_Down}, "7", VK_DOWN},
        {"escape puts the text back", '7', {Qt::Key_Escape, Qt::NoModifier, "\x1b"}, "64", VK_ESCAPE},
        {"page down", VK_RETURN, {Qt::Key_PageDown}, "64", VK_NEXT},
        {"ctrl+left after a click", VK_LBUTTON, {Qt::Key_Left, Qt::ControlModifier}, "64", VK_LEFT},
    };
    for (const Case& c : cases) {
        m_host.ends.clear();
        CInPlaceEdit* edit = Open(c.firstKey);
        // Taken before the key is sent, because the key ends the edit and the pointer must not be
        // used after that. The handle can still be looked up to see that the window is gone.
        const HWND hwnd = edit->m_hWnd;
        KeyOn(edit, c.key);
        // Stops the test here if nothing was reported, since the next lines index the first entry.
        ASSERT_EQ(m_host.ends.size(), 1u) << c.name;
        EXPECT_EQ(m_host.ends[0].text, c.text) << c.name;
        EXPECT_EQ(m_host.ends[0].key, c.lastKey) << c.name;
        EXPECT_EQ(CWnd::FromHandle(hwnd), nullptr) << c.name << ": the editor went";
    }
}

// Follows the caret through "64": it starts at 2, Left moves it to 1, and typing 5 gives "654"
// with the caret at 2, so Delete takes the 4 and leaves "65".
TEST_F(InPlaceEdit, AClickLeavesTheArrowsToTheEditor)
{
    CInPlaceEdit* edit = Open(VK_LBUTTON);
    int start = 0, end = 0;
    edit->GetSel(start, end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(2, 2)) << "the caret at the end";
    KeyOn(edit, {Qt::Key_Left});
    KeyOn(edit, {Qt::Key_5, Qt::NoModifier, "5"});
    EXPECT_EQ(edit->GetWindowText(), "654");
    EXPECT_TRUE(m_host.ends.empty());
    SendKey(edit->GetWidget(), QEvent::KeyPress, {Qt::Key_Delete});
    EXPECT_EQ(edit->GetWindowText(), "65") << "Delete is the editor's";
    m_host.SetFocus();  // the focus leaving ends it with no key
    ASSERT_EQ(m_host.ends.size(), 1u);
    EXPECT_EQ(m_host.ends[0].key, 0u);
    EXPECT_EQ(m_host.ends[0].text, "65");
}

// A character replaces the text and Backspace removes its last character, both leaving the caret
// after what remains. Space and Down keep the text and select all of it. The last case passes the
// code point of 音; its caret position of 1 shows that positions count characters, not UTF-8 bytes.
TEST_F(InPlaceEdit, TheFirstKeyDecidesHowTheTextStarts)
{
    struct Case {
        UINT key;
        const char* text;
        std::pair<int, int> selection;
    } cases[] = {
        {'7', "7", {1, 1}}, {VK_BACK, "6", {1, 1}}, {VK_SPACE, "64", {0, 2}}, {VK_DOWN, "64", {0, 2}}, {0x97F3, "音", {1, 1}},
    };
    for (const Case& c : cases) {
        CInPlaceEdit* edit = Open(c.key);
        EXPECT_EQ(edit->GetWindowText(), c.text) << c.key;
        int start = 0, end = 0;
        edit->GetSel(start, end);
        EXPECT_EQ(std::make_pair(start, end), c.selection) << c.key;
        // Closes this case's editor so that the next one opens on a host without an editor.
        edit->EndEdit();
    }
}

// Stepping stops at the limits: 126 with three Ups gives 127, and -8190 with three Downs gives
// -8192. Of "-a 3" typed after "12" only the 3 is taken when the minimum is 0. With a negative
// minimum '-' is accepted wherever the caret stands, hence "5-".
TEST_F(InPlaceEdit, NumbersStepWithinTheirRangeAndRefuseOtherCharacters)
{
    struct Case {
        int minimum, maximum;
        const char* start;
        int ups;
        int downs;
        const char* typed;
        const char* after;
    } cases[] = {
        {0, 127, "126", 3, 0, "", "127"},
        {0, 127, "1", 0, 4, "", "0"},
        {0, 127, "12", 0, 0, "-a 3", "123"},
        {-8192, 8191, "5", 0, 0, "-", "5-"},  // '-' may be typed where negatives are allowed
        {-8192, 8191, "-8190", 0, 3, "", "-8192"},
    };
    for (const Case& c : cases) {
        CInPlaceEdit* edit = Open(VK_LBUTTON, c.start);
        // The range is set after Open has delivered the first key, so it governs only the steps
        // and characters that follow.
        edit->SetNumeric(c.minimum, c.maximum);
        edit->SetSpin(TRUE);
        for (int i = 0; i < c.ups; ++i)
            KeyOn(edit, {Qt::Key_Up});
        for (int i = 0; i < c.downs; ++i)
            KeyOn(edit, {Qt::Key_Down});
        for (QChar ch : QString(c.typed))
            KeyOn(edit, {0, Qt::NoModifier, QString(ch)});
        EXPECT_EQ(edit->GetWindowText(), c.after) << c.start;
        // Cases that only type make no claim about the caret at this point; hiding it is tied to
        // stepping.
        if (c.ups + c.downs > 0) {
            EXPECT_TRUE(edit->IsCaretHidden()) << "stepping hides the caret";
        }
        // Any case that stepped has hidden the caret, and moving it with Left must show it again.
        KeyOn(edit, {Qt::Key_Left});
        EXPECT_FALSE(edit->IsCaretHidden());
        EXPECT_TRUE(m_host.ends.empty()) << "the arrows of a clicked editor stay inside";
        edit->EndEdit();
        // EndEdit reports an end too, which would break the next case's check that nothing has
        // ended.
        m_host.ends.clear();
    }
}

// The editor starts empty and 100 pixels wide. The first 25 characters must widen it to the right
// with its left edge fixed; 80 more would carry it beyond the host, so it must stop at the host's
// right edge.
TEST_F(InPlaceEdit, ItGrowsToItsTextButNotPastItsParent)
{
    CInPlaceEdit* edit = Open(VK_LBUTTON, "");
    CRect before;
    edit->GetWindowRect(&before);
    for (int i = 0; i < 25; ++i)
        KeyOn(edit, {0, Qt::NoModifier, "x"});
    CRect grown;
    edit->GetWindowRect(&grown);
    EXPECT_GT(grown.Width(), before.Width());
    EXPECT_EQ(grown.left, before.left);
    for (int i = 0; i < 80; ++i)
        KeyOn(edit, {0, Qt::NoModifier, "x"});
    edit->GetWindowRect(&grown);
    // GetWindowRect gives screen coordinates; only in the host's client coordinates can the right
    // edge be compared with its width of 300.
    m_host.ScreenToClient(&grown);
    EXPECT_EQ(grown.right, 300);
    edit->SetIgnoreTab(TRUE);
    KeyOn(edit, {Qt::Key_Tab, Qt::NoModifier, "\t"});
    EXPECT_TRUE(m_host.ends.empty()) << "a lyric row's editor keeps Tab";
    edit->EndEdit();
}

using GridEdit = GridTest;

// Edits one cell in both storage modes. In callback mode the text read back comes from the owner's
// table, which the owner fills from the editor during the end notice; otherwise the grid's own
// cell holds it.
TEST_F(GridEdit, ATypedDigitReplacesTheCellsText)
{
    for (bool callback : {false, true}) {
        CGridCtrl& g = MakeGrid(8, 4, 1, 1, callback);
        g.SetFocusCell(2, 2);
        Type("7");
        CInPlaceEdit* editor = Editor();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->GetWindowText(), "7");
        EXPECT_TRUE(g.IsCellEditing(2, 2));
        g.GetCell(3, 3);  // another cell asked for meanwhile (the callback grid's shared cell)
        EXPECT_FALSE(g.IsCellEditing(3, 3));
        EXPECT_TRUE(g.GetCell(2, 2)->IsEditing()) << callback;
        EXPECT_EQ(g.GetCell(2, 2)->GetEditWnd(), editor);
        Type("2", editor);
        KeyOn(editor, {Qt::Key_Return, Qt::NoModifier, "\r"});
        EXPECT_EQ(g.GetItemText(2, 2), "72") << callback;
        // The second digit goes to the open editor and raises no notice. The grid's end notice
        // carries 0 as its key although Enter ended the edit.
        EXPECT_EQ(m_owner->Take(), (std::vector<GridNotice>{{NM_GRID_BEGINEDIT, 2, 2, '7'}, {NM_INPLACE_ENDEDIT, 2, 2, 0}}));
        EXPECT_EQ(m_owner->editorTexts.back(), "72") << "the owner reads the editor while it is told";
        EXPECT_FALSE(g.IsCellEditing(2, 2));
        EXPECT_EQ(Editor(), nullptr);
        // MakeGrid replaces the grid object in the next round, so this one's window is destroyed
        // first.
        g.DestroyWindow();
    }
}

// An answer of -1 refuses. At the begin notice it keeps the editor from opening; at the end notice
// the editor has opened and its text is dropped. Answers stay in the map until changed, so each
// step resets the one before it.
TEST_F(GridEdit, TheOwnersVetoes)
{
    CGridCtrl& g = MakeGrid(8, 4, 1, 1);
    g.SetFocusCell(2, 2);
    m_owner->answers[NM_GRID_BEGINEDIT] = -1;
    Type("5");
    EXPECT_EQ(Editor(), nullptr) << "the edit is refused";
    m_owner->answers[NM_GRID_BEGINEDIT] = 0;
    m_owner->answers[NM_INPLACE_ENDEDIT] = -1;
    Type("5");
    ASSERT_NE(Editor(), nullptr);
    KeyOn(Editor(), {Qt::Key_Return, Qt::NoModifier, "\r"});
    EXPECT_EQ(g.GetItemText(2, 2), "r2c2") << "the old text is back";
    m_owner->answers[NM_INPLACE_ENDEDIT] = 0;
    // Discards the notices of the edits above, so that the next comparison sees only the Escape
    // edit.
    m_owner->Take();

    g.SetNotifyUnchangedEdit(TRUE);  // Escape still ends with a notice of the unchanged text
    Type("5");
    KeyOn(Editor(), {Qt::Key_Escape, Qt::NoModifier, "\x1b"});
    EXPECT_EQ(m_owner->Take(), (std::vector<GridNotice>{{NM_GRID_BEGINEDIT, 2, 2, '5'}, {NM_INPLACE_ENDEDIT, 2, 2, 0}}));
    EXPECT_EQ(m_owner->editorTexts.back(), "r2c2");

    g.GetCell(3, 2)->SetState(CELL_READONLY);
    g.SetFocusCell(3, 2);
    Key(Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(m_owner->Take(), (std::vector<GridNotice>{{NM_GRID_BEGINEDIT, 3, 2, VK_RETURN}})) << "Enter on a read-only cell";
}

// Ending with Tab or Down stores the text, moves the focus and opens an editor there. With column
// 0 fixed and columns 1 to 3 holding data, Tab from (2, 3) goes to (3, 1), and Down from there
// goes to (4, 1).
TEST_F(GridEdit, TabAndArrowsCarryTheEditToTheNextCell)
{
    for (bool callback : {false, true}) {
        CGridCtrl& g = MakeGrid(8, 4, 1, 1, callback);
        g.SetFocusCell(2, 3);
        Type("1");
        KeyOn(Editor(), {Qt::Key_Tab, Qt::NoModifier, "\t"});
        EXPECT_EQ(g.GetItemText(2, 3), "1");
        EXPECT_EQ(g.GetFocusCell(), SCellId(3, 1)) << "the last column wraps to the next row";
        CInPlaceEdit* editor = Editor();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->GetRow(), 3);
        EXPECT_EQ(editor->GetColumn(), 1);
        int start = 0, end = 0;
        editor->GetSel(start, end);
        EXPECT_EQ(std::make_pair(start, end), std::make_pair(0, 4)) << "the next cell's text is selected";
        // The whole text "r3c1" is selected, so the typed 2 replaces it instead of being added to
        // it.
        Type("2", editor);
        KeyOn(editor, {Qt::Key_Down});
        EXPECT_EQ(g.GetItemText(3, 1), "2");
        EXPECT_EQ(g.GetFocusCell(), SCellId(4, 1));
        ASSERT_NE(Editor(), nullptr);
        // Closes the editor that Down opened, so the next typing starts a new edit in the last
        // cell.
        KeyOn(Editor(), {Qt::Key_Escape, Qt::NoModifier, "\x1b"});
        g.SetFocusCell(7, 3);  // the last cell: Tab stays and opens it again
        Type("9");
        KeyOn(Editor(), {Qt::Key_Tab, Qt::NoModifier, "\t"});
        EXPECT_EQ(g.GetFocusCell(), SCellId(7, 3));
        ASSERT_NE(Editor(), nullptr);
        EXPECT_EQ(Editor()->GetRow(), 7);
        KeyOn(Editor(), {Qt::Key_Escape, Qt::NoModifier, "\x1b"});
        g.DestroyWindow();
    }
}

// The state and range are set on the cell before the edit and must reach the editor: three Ups
// from 126 stop at 127, and '-' is refused because the range starts at 0.
TEST_F(GridEdit, NumericCellsStepInTheirRange)
{
    CGridCtrl& g = MakeGrid(8, 4, 1, 1);
    auto* cell = static_cast<CGridCell*>(g.GetCell(2, 2));
    cell->SetText("126");
    cell->SetState(CELL_NUMERIC | CELL_SPIN);
    cell->SetRange(0, 127);
    g.SetFocusCell(2, 2);
    Key(Qt::Key_Return, Qt::NoModifier, "\r");
    CInPlaceEdit* editor = Editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->IsNumeric());
    for (int i = 0; i < 3; ++i)
        KeyOn(editor, {Qt::Key_Up});
    Type("-", editor);
    EXPECT_EQ(editor->GetWindowText(), "127");
    KeyOn(editor, {Qt::Key_Return, Qt::NoModifier, "\r"});
    EXPECT_EQ(g.GetItemText(2, 2), "127");
}

// An input method commits its text without a key press. The grid must treat the committed
// character like a typed one and pass its code point as the key of the begin notice.
TEST_F(GridEdit, AnInputMethodsCharacterOpensTheEditor)
{
    CGridCtrl& g = MakeGrid(8, 4, 1, 1);
    g.SetFocusCell(2, 1);
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("音"));
    QApplication::sendEvent(g.GetWidget(), &commit);
    CInPlaceEdit* editor = Editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetWindowText(), "音");
    EXPECT_EQ(m_owner->Take(), (std::vector<GridNotice>{{NM_GRID_BEGINEDIT, 2, 1, 0x97F3}}));
}

}  // namespace
}  // namespace kiv::test
