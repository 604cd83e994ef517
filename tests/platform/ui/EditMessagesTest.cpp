// An edit's clipboard and text as messages: the keys, the context menu and the program send
// WM_CUT, WM_COPY, WM_PASTE, WM_CLEAR and WM_SETTEXT to the window object serving the edit,
// whose Default does the edit's own work and whose refusal leaves the text alone.
#include "CEdit.h"
#include "NoticeDialog.h"
#include "UiTestApp.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenu>

#include <functional>
#include <vector>

namespace kiv::test {
namespace {

// Drives an edit by keys, by its context menu and by program calls, and checks that each way
// arrives as exactly one window message whose default processing does the work. The watching edit
// stands between the message and CEdit: it notes the clipboard and text messages, then passes them
// on or swallows them. Every case of the table runs once passed on and once refused, from the same
// text, selection and clipboard. The dialog has to be open before the edit is taken over, since
// the control is looked up in it by id.
enum : UINT { IDD_EDIT_MESSAGES = 331, IDC_FIELD = 1211 };

void BuildField(CDialog& d) { d.AddEdit(IDC_FIELD, "", 0, 160); }

// Takes the edit over, notes the messages and passes them on unless refusing.
class CWatchingEdit : public CEdit {
public:
    std::vector<UINT> heard;
    bool refuse = false;

protected:
    // The message is noted before the refusal is decided, so a refused one is still heard.
    // Messages outside the list go to CEdit even while refusing, which keeps focus, keys and
    // painting at work.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_CUT:
        case WM_COPY:
        case WM_PASTE:
        case WM_CLEAR:
        case WM_SETTEXT:
            heard.push_back(message);
            // Leaving without the base call is the whole refusal, for the edit's own cut, copy,
            // paste, clear and set text happen below CEdit::WindowProc.
            if (refuse)
                return 0;
            break;
        default: break;
        }
        return CEdit::WindowProc(message, wParam, lParam);
    }
};

class EditMessages : public ::testing::Test {
protected:
    void SetUp() override
    {
        UiApp();
        ASSERT_TRUE(m_dialog.Open());
        ASSERT_TRUE(m_edit.SubclassDlgItem(IDC_FIELD, &m_dialog));
    }
    void TearDown() override { m_dialog.DestroyWindow(); }
    // The text "abcdef" with "cd" selected, the clipboard holding "XY".
    void Prepare()
    {
        // This sends WM_SETTEXT, which the edit notes and may refuse: refuse must be false on
        // entry, and heard is cleared last so that only the action under test is left in it.
        m_edit.SetWindowText("abcdef");
        m_edit.SetSel(2, 4);
        QGuiApplication::clipboard()->setText("XY");
        m_edit.heard.clear();
    }
    // Chooses the entry of the edit's context menu whose text Qt gives the source text.
    void ChooseFromMenu(const char* source)
    {
        QWidget* widget = m_edit.GetWidget();
        const QPoint at(5, 5);
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
        QApplication::sendEvent(widget, &e);
        // The menu is looked up as the active popup, so it has to be still open when sendEvent
        // returns.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << "the context menu";
        // Going through Qt's own translation finds the entry whatever language is loaded.
        const QString wanted = QCoreApplication::translate("QLineEdit", source);
        QAction* chosen = nullptr;
        // An entry may carry its shortcut after a tab, as in "&Paste", tab, "Ctrl+V"; only the
        // part before the tab is compared.
        for (QAction* action : menu->actions())
            if (action->text().section(QLatin1Char('\t'), 0, 0) == wanted)
                chosen = action;
        ASSERT_NE(chosen, nullptr) << source;
        chosen->trigger();
        menu->close();
        QCoreApplication::processEvents();
    }
    CNoticeDialog m_dialog{IDD_EDIT_MESSAGES, BuildField};
    CWatchingEdit m_edit;
};

TEST_F(EditMessages, KeysMenuAndProgramReachTheWindowAsMessagesThatDefaultCarriesOut)
{
    // Wraps a key press as an action without arguments, so that keys, menu entries and program
    // calls fit one table. The key and modifiers are captured by value because the action runs
    // after this call has ended.
    const auto key = [this](int k, Qt::KeyboardModifiers mods) { return [this, k, mods] { PressKey(&m_edit, {k, mods}); }; };
    struct Case {
        const char* name;
        std::function<void()> act;
        UINT message;
        const char* text;       // after the edit's own processing
        const char* clipboard;  // after it
    } cases[] = {
        {"Ctrl+V", key(Qt::Key_V, Qt::ControlModifier), WM_PASTE, "abXYef", "XY"},
        {"Shift+Insert", key(Qt::Key_Insert, Qt::ShiftModifier), WM_PASTE, "abXYef", "XY"},
        {"Ctrl+X", key(Qt::Key_X, Qt::ControlModifier), WM_CUT, "abef", "cd"},
        {"Shift+Delete", key(Qt::Key_Delete, Qt::ShiftModifier), WM_CUT, "abef", "cd"},
        {"Ctrl+C", key(Qt::Key_C, Qt::ControlModifier), WM_COPY, "abcdef", "cd"},
        {"Ctrl+Insert", key(Qt::Key_Insert, Qt::ControlModifier), WM_COPY, "abcdef", "cd"},
        {"menu Paste", [this] { ChooseFromMenu("&Paste"); }, WM_PASTE, "abXYef", "XY"},
        {"menu Cut", [this] { ChooseFromMenu("Cu&t"); }, WM_CUT, "abef", "cd"},
        {"menu Copy", [this] { ChooseFromMenu("&Copy"); }, WM_COPY, "abcdef", "cd"},
        {"menu Delete", [this] { ChooseFromMenu("Delete"); }, WM_CLEAR, "abef", "XY"},
        {"SetWindowText", [this] { m_edit.SetWindowText("new"); }, WM_SETTEXT, "new", "XY"},
        {"SetDlgItemText", [this] { m_dialog.SetDlgItemText(IDC_FIELD, "other"); }, WM_SETTEXT, "other", "XY"},
    };
    for (bool refuse : {false, true}) {
        for (const Case& c : cases) {
            // Refusal is lifted while the text is prepared and set again only for the action
            // itself.
            m_edit.refuse = false;
            Prepare();
            m_edit.refuse = refuse;
            c.act();
            // The whole list is compared, so a cut that also sent the window a WM_COPY or WM_CLEAR
            // would fail.
            EXPECT_EQ(m_edit.heard, std::vector<UINT>{c.message}) << c.name;
            const QString clipboard = QGuiApplication::clipboard()->text();
            if (refuse) {
                EXPECT_EQ(m_edit.GetWindowText(), "abcdef") << c.name << " refused";
                EXPECT_EQ(clipboard, "XY") << c.name << " refused";
            } else {
                EXPECT_EQ(m_edit.GetWindowText(), c.text) << c.name;
                EXPECT_EQ(clipboard, QString::fromUtf8(c.clipboard)) << c.name;
            }
        }
    }
}

TEST_F(EditMessages, ClearWithoutASelectionAndSetTextKeepTheEditsRules)
{
    Prepare();
    m_edit.SetSel(3, 3);
    m_edit.SendMessage(WM_CLEAR);
    EXPECT_EQ(m_edit.GetWindowText(), "abcdef") << "nothing selected, nothing cleared";
    m_edit.LimitText(4);
    m_edit.SetWindowText("longer than four");
    EXPECT_EQ(m_edit.GetWindowText(), "longer than four") << "the program's text stays whole";
    m_edit.SetWindowText("ab");
    // From 0 to -1 selects everything, so the paste replaces "ab" and has all four bytes of the
    // limit to itself.
    m_edit.SetSel(0, -1);
    QGuiApplication::clipboard()->setText("123456");
    m_edit.SendMessage(WM_PASTE);
    EXPECT_EQ(m_edit.GetWindowText(), "1234") << "a paste keeps to the limit";
}

}  // namespace
}  // namespace kiv::test
