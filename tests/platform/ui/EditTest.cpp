// Edits: the limit in bytes of the program's multibyte text, digits only, selection and
// replacement, and what the parent hears.
#include "CEdit.h"
#include "CDC.h"
#include "NoticeDialog.h"
#include "UiTestApp.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QWidget>

#include <algorithm>

namespace kiv::test {
namespace {

// Works a plain edit and a digits-only edit in an open dialog by keys, messages and direct calls,
// then checks the text, the selection, the notices and the picture. The limit and the digit rule
// bind what is typed, pasted or replaced, but not what SetWindowText sets, so tests can start from
// a text that breaks them. Selection positions count characters, while the limit counts bytes. The
// dialog keeps its controls' notices until a test takes them, and a new dialog for each test keeps
// limits and texts from carrying over.
enum : UINT { IDD_EDITS = 330, IDC_TEXT = 1201, IDC_DIGITS = 1202 };

void BuildEdits(CDialog& d)
{
    d.AddEdit(IDC_TEXT);
    d.AddEdit(IDC_DIGITS, "", ES_NUMBER);
}

class Edit : public ::testing::Test {
protected:
    void SetUp() override
    {
        UiApp();
        ASSERT_TRUE(m_dialog.Open());
    }
    void TearDown() override { m_dialog.DestroyWindow(); }
    // The cast holds only for the ids that BuildEdits adds as edits.
    CEdit* EditOf(UINT id) { return static_cast<CEdit*>(m_dialog.GetDlgItem(int(id))); }
    // Types the text at the caret, a character at a time.
    void Type(CEdit* edit, const QString& text)
    {
        // Goes by UTF-16 units, so a character outside the basic plane would arrive as two halves;
        // the texts here have none.
        for (QChar c : text)
            PressKey(edit, {0, Qt::NoModifier, QString(c)});
    }
    void Paste(CEdit* edit, const QString& text)
    {
        // Overwrites the clipboard, then pastes by key, so the path from the keyboard is tested
        // rather than CEdit::Paste.
        QGuiApplication::clipboard()->setText(text);
        PressKey(edit, {Qt::Key_V, Qt::ControlModifier});
    }
    void CaretToEnd(CEdit* edit) { PressKey(edit, {Qt::Key_End}); }
    CNoticeDialog m_dialog{IDD_EDITS, BuildEdits};
};

TEST_F(Edit, TheLimitCountsBytesOfTheSongFilesText)
{
    CEdit* edit = EditOf(IDC_TEXT);
    // Six bytes are three Chinese characters at two bytes each in the program's encoding, although
    // the UTF-8 of this source takes three bytes for each.
    edit->LimitText(6);
    EXPECT_EQ(edit->GetLimitText(), 6);
    // The input goes in at the end of the text set before. "ab" leaves four of the six bytes, room
    // for two characters of 音乐会; "音" leaves four as well, so a paste of 12345 keeps 1234.
    struct Case {
        const char* before;
        bool paste;
        const char* input;
        const char* after;
    } cases[] = {
        {"", false, "abcdefg", "abcdef"},       // typing stops at six bytes
        {"", false, "音乐会", "音乐会"},          // three characters of two bytes each
        {"", false, "音乐会x", "音乐会"},
        {"ab", false, "音乐会", "ab音乐"},
        {"abcde", false, "音", "abcde"},        // a two-byte character does not fit in one
        {"", true, "abc音乐会", "abc音"},       // a paste keeps what fits
        {"音", true, "12345", "音1234"},
    };
    for (const Case& c : cases) {
        edit->SetWindowText(c.before);
        CaretToEnd(edit);
        c.paste ? Paste(edit, QString::fromUtf8(c.input)) : Type(edit, QString::fromUtf8(c.input));
        EXPECT_EQ(edit->GetWindowText(), c.after) << c.before << " + " << c.input;
    }
}

TEST_F(Edit, ALongerTextSetByTheProgramStaysWholeAndOnlyShrinks)
{
    CEdit* edit = EditOf(IDC_TEXT);
    edit->LimitText(4);
    edit->SetWindowText("交响乐团");  // eight bytes
    EXPECT_EQ(edit->GetWindowText(), "交响乐团");
    CaretToEnd(edit);
    Type(edit, "x");
    EXPECT_EQ(edit->GetWindowText(), "交响乐团");
    // Backspace takes a whole character, from eight bytes to six, which is still above the limit
    // of four.
    PressKey(edit, {Qt::Key_Backspace});
    EXPECT_EQ(edit->GetWindowText(), "交响乐");
    // Over the limit, the only room for a paste is what the selection gives back, here the two
    // bytes of the first character.
    edit->SetSel(0, 1);
    Paste(edit, "ab");  // two bytes for two: the length stays
    EXPECT_EQ(edit->GetWindowText(), "ab响乐");
    CaretToEnd(edit);
    Type(edit, "c");  // still over the limit: nothing more goes in
    EXPECT_EQ(edit->GetWindowText(), "ab响乐");
}

TEST_F(Edit, DigitsOnlyRefusesEverythingElse)
{
    CEdit* edit = EditOf(IDC_DIGITS);
    // The last character is a full-width four: a digit in Unicode, but not one of 0 to 9, and
    // refused like the letter, the sign and the space.
    Type(edit, "1a2-3 ４");
    EXPECT_EQ(edit->GetWindowText(), "123");
    Paste(edit, "45x");
    EXPECT_EQ(edit->GetWindowText(), "123") << "a paste with other characters is refused whole";
    // Only what goes in is checked, so the sign already there does not keep the 8 out.
    edit->SetWindowText("-7");  // the program may set any text
    CaretToEnd(edit);
    Type(edit, "8");
    EXPECT_EQ(edit->GetWindowText(), "-78");
}

TEST_F(Edit, SelectionAndReplacement)
{
    CEdit* edit = EditOf(IDC_TEXT);
    edit->SetWindowText("小节数");
    // Positions lie between characters, not bytes, so 1 to 2 is the middle character.
    edit->SetSel(1, 2);
    int start = 0, end = 0;
    edit->GetSel(start, end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(1, 2));
    edit->ReplaceSel("调");
    EXPECT_EQ(edit->GetWindowText(), "小调数");
    edit->GetSel(start, end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(2, 2)) << "the caret follows the new text";
    // An end of -1 means the end of the text; GetSel gives back the real positions, 0 and 3.
    edit->SetSel(0, -1);
    edit->GetSel(start, end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(0, 3));
    // The three characters already fill the six bytes, so nothing of the replacement at the end
    // fits.
    edit->LimitText(6);
    edit->SetSel(3, 3);
    edit->ReplaceSel("乐谱");  // as typing would: what fits
    EXPECT_EQ(edit->GetWindowText(), "小调数");
}

TEST_F(Edit, TheClipboardCommandsWorkOnTheSelectionWithinTheTypingRules)
{
    CEdit* edit = EditOf(IDC_TEXT);
    edit->SetWindowText("谱曲123");
    edit->SetSel(2, 5);
    edit->Copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "123");
    edit->Cut();
    EXPECT_EQ(edit->GetText(), "谱曲");
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "123");
    edit->SetSel(0, 0);
    edit->Paste();
    EXPECT_EQ(edit->GetText(), "123谱曲");
    // Three digits and two characters of two bytes make seven, so this limit leaves no room.
    edit->LimitText(7);
    edit->SetSel(7, 7);
    edit->Paste();
    EXPECT_EQ(edit->GetText(), "123谱曲") << "nothing past the limit";
    CEdit* digits = EditOf(IDC_DIGITS);
    QGuiApplication::clipboard()->setText("4a");
    digits->Paste();
    EXPECT_EQ(digits->GetText(), "") << "digits only";
    QGuiApplication::clipboard()->setText("42");
    digits->Paste();
    EXPECT_EQ(digits->GetText(), "42");
}

TEST_F(Edit, ChangesAndFocusAreTold)
{
    CEdit* text = EditOf(IDC_TEXT);
    CEdit* digits = EditOf(IDC_DIGITS);
    text->SetWindowText("a");
    text->SetWindowText("a");  // no change, no notice
    Type(text, "b");
    // One notice comes from the first SetWindowText and one from the typed b.
    EXPECT_EQ(m_dialog.TakeCodes(IDC_TEXT), (std::vector<int>{EN_CHANGE, EN_CHANGE}));
    // The digits edit gets the focus first, in an active window, so that moving it to the text
    // edit and back are two real changes.
    m_dialog.GetWidget()->activateWindow();
    digits->SetFocus();
    QCoreApplication::processEvents();
    // Taking the notices empties the record, so the lists compared below come only from the two
    // focus moves that follow.
    m_dialog.Take(IDC_DIGITS);
    m_dialog.Take(IDC_TEXT);
    text->SetFocus();
    digits->SetFocus();
    EXPECT_EQ(m_dialog.TakeCodes(IDC_TEXT), (std::vector<int>{EN_SETFOCUS, EN_KILLFOCUS}));
    EXPECT_EQ(m_dialog.TakeCodes(IDC_DIGITS), (std::vector<int>{EN_KILLFOCUS, EN_SETFOCUS}));
}

// Like any window, an edit answers a device context; it measures in the font selected into it.
TEST_F(Edit, AnswersADeviceContextThatMeasuresInItsFont)
{
    CEdit* edit = EditOf(IDC_TEXT);
    CDC* dc = edit->GetDC();
    ASSERT_NE(dc, nullptr);
    // The context measures in the font selected into it, so the edit's font has to go in before
    // the text is measured.
    dc->SelectObject(edit->GetFont());
    const CSize digits = dc->GetTextExtent("000");
    EXPECT_GT(digits.cx, 0);
    EXPECT_GT(digits.cy, 0);
    EXPECT_EQ(dc->GetTextExtent("000000").cx, 2 * digits.cx);
    const CRect box(0, 0, 10, 10);
    dc->FillSolidRect(&box, RGB(255, 0, 0));  // drawing goes nowhere, harmlessly
    EXPECT_EQ(edit->ReleaseDC(dc), 1);
}

// The first and last column of the edit's picture that hold text (dark pixels), in logical pixels
// (the picture has ratio x ratio pixels each on a scaled screen), -1 when none.
std::pair<int, int> InkColumns(CEdit* edit)
{
    const QImage image = edit->GetWidget()->grab().toImage();
    const int ratio = std::max(1, qRound(image.devicePixelRatio()));
    // Leaves out three logical pixels on every side, so that a dark frame is not taken for text.
    const int border = 3 * ratio;
    int first = -1, last = -1;
    // Each column is left at its first dark pixel; first is set once, while last moves on to the
    // rightmost column with ink.
    for (int x = border; x < image.width() - border; ++x)
        for (int y = border; y < image.height() - border; ++y)
            if (qGray(image.pixel(x, y)) < 100) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    if (first < 0)
        return {-1, -1};
    // Whole-number division leads back to logical pixels: at ratio 2, column 25 becomes 12.
    return {first / ratio, last / ratio};
}

TEST_F(Edit, AlignmentAndMarginsPlaceTheText)
{
    // The last case differs from the first only by its margin of 30, so the two pictures can be
    // compared directly.
    struct Case {
        DWORD style;
        UINT leftMargin;
    } cases[] = {{ES_LEFT, 0}, {ES_CENTER, 0}, {ES_RIGHT, 0}, {ES_LEFT, 30}};
    std::vector<std::pair<int, int>> ink;
    for (const Case& c : cases) {
        CEdit edit;
        ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | c.style, CRect(10, 10, 210, 34), &m_dialog, 1300));
        edit.SetWindowText("12");
        edit.SetMargins(c.leftMargin, 0);
        EXPECT_EQ(LOWORD(edit.GetMargins()), c.leftMargin);
        ink.push_back(InkColumns(&edit));
        // Frees the id 1300 for the edit of the next round.
        edit.DestroyWindow();
    }
    // The edit is 200 wide, so its middle is 100. The first inked column plus half the ink's width
    // gives the middle of the text, with six pixels allowed for the shapes of the digits.
    const int width = ink[0].second - ink[0].first;
    EXPECT_LT(ink[0].first, 20) << "left";
    EXPECT_NEAR(ink[1].first + width / 2, 100, 6) << "centred";
    EXPECT_GT(ink[2].second, 185) << "right";
    EXPECT_EQ(ink[3].first - ink[0].first, 30) << "the margin moves the text";
}

TEST_F(Edit, CharactersAndKeysTheProgramSendsAreTypedAtTheCaret)
{
    CEdit* edit = EditOf(IDC_TEXT);
    edit->LimitText(4);
    edit->SetWindowText("ac");
    edit->SetSel(2, 2);
    // The caret goes from 2 to 1, between a and c, which is where the b lands.
    edit->SendMessage(WM_KEYDOWN, VK_LEFT);
    edit->SendMessage(WM_CHAR, 'b');
    EXPECT_EQ(edit->GetWindowText(), "abc");
    edit->SendMessage(WM_KEYDOWN, VK_END);
    // Backspace comes as a character, whereas Delete below is a key without one and comes as
    // WM_KEYDOWN.
    edit->SendMessage(WM_CHAR, VK_BACK);
    EXPECT_EQ(edit->GetWindowText(), "ab");
    edit->SendMessage(WM_KEYDOWN, VK_HOME);
    edit->SendMessage(WM_KEYDOWN, VK_DELETE);
    EXPECT_EQ(edit->GetWindowText(), "b");
    // A posted character waits in the queue until the events run. The caret is still at 0 after
    // Home and Delete, so x goes before b.
    edit->PostMessage(WM_CHAR, 'x');
    QCoreApplication::processEvents();
    EXPECT_EQ(edit->GetWindowText(), "xb");
    // 0x97F3 is the code point of 音. With x and b it makes four bytes, the full limit, so the y
    // that follows finds no room.
    edit->SendMessage(WM_IME_CHAR, 0x97F3);  // an input method's character goes on as WM_CHAR
    EXPECT_EQ(edit->GetWindowText(), "x音b");
    edit->SendMessage(WM_CHAR, 'y');
    EXPECT_EQ(edit->GetWindowText(), "x音b") << "within the limit";
    edit->SendMessage(WM_CHAR, VK_RETURN);
    EXPECT_EQ(edit->GetWindowText(), "x音b") << "control characters type nothing";
    CEdit* digits = EditOf(IDC_DIGITS);
    digits->SendMessage(WM_CHAR, 'a');
    digits->SendMessage(WM_CHAR, '7');
    EXPECT_EQ(digits->GetWindowText(), "7");
}

TEST_F(Edit, AHiddenCaretIsNotDrawn)
{
    CEdit* edit = EditOf(IDC_TEXT);
    // The caret shows only in the focused edit of an active window, so both are arranged before
    // the first picture is taken.
    m_dialog.GetWidget()->activateWindow();
    edit->SetFocus();
    QCoreApplication::processEvents();
    const QImage shown = edit->GetWidget()->grab().toImage();
    EXPECT_TRUE(edit->HideCaret());
    EXPECT_TRUE(edit->IsCaretHidden());
    EXPECT_NE(edit->GetWidget()->grab().toImage(), shown);
    edit->ShowCaret();
    EXPECT_FALSE(edit->IsCaretHidden());
    EXPECT_EQ(edit->GetWidget()->grab().toImage(), shown);
}

// An edit that keeps Enter and Esc from its dialog, as in-place editors do.
class CAllKeysEdit : public CEdit {
protected:
    UINT OnGetDlgCode() override { return DLGC_WANTALLKEYS; }
};

TEST_F(Edit, AnEditKeepsEnterFromItsDialogOnlyWhenItAsksForAllKeys)
{
    CEdit* plain = EditOf(IDC_TEXT);
    // The usual answer claims characters and arrows but not all keys, which leaves Enter to the
    // dialog.
    EXPECT_EQ(plain->SendMessage(WM_GETDLGCODE), LRESULT(DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL));
    PressKey(plain, {Qt::Key_Return});
    EXPECT_EQ(m_dialog.TakeCodes(IDOK).size(), 1u) << "the dialog's default button";
    CAllKeysEdit keeper;
    ASSERT_TRUE(keeper.Create(WS_CHILD | WS_VISIBLE, CRect(10, 60, 110, 80), &m_dialog, 1301));
    PressKey(&keeper, {Qt::Key_Return});
    // The earlier check took the plain edit's IDOK out of the record, so an empty list here speaks
    // for the keeper alone.
    EXPECT_TRUE(m_dialog.TakeCodes(IDOK).empty());
    keeper.DestroyWindow();
}

}  // namespace
}  // namespace kiv::test
