// The small dialogs that ask for one value: blank bars and repeat counts (an edit, its up-down
// control and a slider in step), the quantize unit, the lyric lines, the title and author, and
// the score input method. Each opens on the opener's value and gives back what the user chose.
#include "CButton.h"
#include "CDlgBlankBar.h"
#include "CDlgLyric.h"
#include "CDlgQuantize.h"
#include "CDlgRepeatNum.h"
#include "CDlgScoreInputSystem.h"
#include "CDlgSongAuthor.h"
#include "CEdit.h"
#include "CSliderCtrl.h"
#include "CSpinButtonCtrl.h"
#include "CStatic.h"
#include "DialogFixture.h"
#include "WindowTestSupport.h"

#include <QClipboard>
#include <QGuiApplication>

#include <functional>
#include <memory>

namespace {

using namespace kiv::test;
using AmountDialogs = DialogFixture;

// Presses the mouse just inside the control's top left corner, so a choice changes by the path a
// user's click takes and the dialog's own handling runs, which setting the check state directly
// could bypass.
void ClickItem(CDialog& d, int id) { Click(d.GetDlgItem(id), QPoint(4, 4)); }

// Both dialogs derive from CDlgAmount and differ here only in control ids and maximum, so one
// script runs over both. It changes the count through the edit, the slider and the up-down control
// in turn, and after a change reads a different control to prove that they stay in step.
TEST_F(AmountDialogs, CountsStayInTheirRangeWhateverIsTyped)
{
    struct Case {
        const char* name;
        // A factory rather than an object, because the concrete class differs by row while the
        // base pointer is enough for DoModal and m_nCount.
        std::function<std::unique_ptr<CDlgAmount>()> make;
        int edit, spin, slider, maximum;
    } cases[] = {
        {"blank bars", [] { return std::make_unique<CDlgBlankBar>(); }, CDlgBlankBar::IDC_COUNT, CDlgBlankBar::IDC_SPIN,
         CDlgBlankBar::IDC_SLIDER, 64},
        {"repeat count", [] { return std::make_unique<CDlgRepeatNum>(); }, CDlgRepeatNum::IDC_COUNT, CDlgRepeatNum::IDC_SPIN,
         CDlgRepeatNum::IDC_SLIDER, 7},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CDlgAmount> dialog = c.make();
        EXPECT_EQ(dialog->m_nCount, 1) << c.name;
        // The script has to be queued before DoModal, which runs it while the dialog is open.
        // Capturing by reference works because c and dialog outlive that call.
        CModalRunner::Get().QueueDialog([&](CDialog& d) {
            auto* slider = static_cast<CSliderCtrl*>(d.GetDlgItem(c.slider));
            EXPECT_EQ(d.GetDlgItemText(c.edit), "1") << c.name;
            EXPECT_EQ(std::make_pair(slider->GetRangeMin(), slider->GetRangeMax()), std::make_pair(1, c.maximum)) << c.name;
            // Setting the text has to reach the slider at once, without a focus change or OK.
            d.SetDlgItemText(c.edit, "3");
            EXPECT_EQ(slider->GetPos(), 3) << c.name;
            d.SetDlgItemText(c.edit, "abc");  // not a number: the last good count comes back
            EXPECT_EQ(d.GetDlgItemText(c.edit), "3") << c.name;
            // One past the top, 65 blank bars or 8 repeats, is refused rather than cut down to the
            // maximum: the edit goes back to 3 and the slider does not move.
            d.SetDlgItemText(c.edit, CString(std::to_string(c.maximum + 1)));
            EXPECT_EQ(d.GetDlgItemText(c.edit), "3") << c.name;
            EXPECT_EQ(slider->GetPos(), 3) << c.name;
            // Now the slider leads and the edit follows: End jumps to 64 or 7.
            PressKey(slider, {Qt::Key_End});
            EXPECT_EQ(d.GetDlgItemText(c.edit), CString(std::to_string(c.maximum))) << c.name;
            // A step up from the maximum must neither pass it nor wrap round to 1.
            static_cast<CSpinButtonCtrl*>(d.GetDlgItem(c.spin))->Step(+1);
            EXPECT_EQ(slider->GetPos(), c.maximum) << "the slider stops at " << c.maximum;
            // The Down key in the edit counts one down, 64 to 63 or 7 to 6. OK then hands this
            // count to m_nCount.
            PressKey(d.GetDlgItem(c.edit), {Qt::Key_Down});
            EXPECT_EQ(slider->GetPos(), c.maximum - 1) << c.name;
            d.SendMessage(WM_COMMAND, IDOK);
            return INT_PTR(IDOK);
        });
        EXPECT_EQ(dialog->DoModal(), IDOK) << c.name;
        EXPECT_EQ(dialog->m_nCount, c.maximum - 1) << c.name;

        // The same object is opened a second time, so the controls have to be filled from m_nCount
        // again and not from the first run. The edit is changed to 1 before Cancel, so a count
        // still at 2 shows that the edit alone does not write the member.
        dialog->m_nCount = 2;
        CModalRunner::Get().QueueDialog([&](CDialog& d) {
            EXPECT_EQ(d.GetDlgItemText(c.edit), "2") << c.name;
            EXPECT_EQ(static_cast<CSliderCtrl*>(d.GetDlgItem(c.slider))->GetPos(), 2) << c.name;
            d.SetDlgItemText(c.edit, "1");
            d.SendMessage(WM_COMMAND, IDCANCEL);
            return INT_PTR(IDCANCEL);
        });
        EXPECT_EQ(dialog->DoModal(), IDCANCEL) << c.name;
        EXPECT_EQ(dialog->m_nCount, 2) << c.name;
    }
}

// m_nUnit is output only: whatever the opener stored, the sixteenth is checked at opening. An
// opener with 240 therefore gets 240 back only if the eighth is clicked again, and OK without a
// click gives 120.
TEST_F(AmountDialogs, QuantizeAlwaysOpensOnTheSixteenth)
{
    struct Case {
        int before;
        int click;  // 0: leaves the choice as it opened
        int unit;
    } cases[] = {
        {0, 0, 120},
        {240, CDlgQuantize::IDC_EIGHTH, 240},
        {60, CDlgQuantize::IDC_THIRTY_SECOND, 60},
        {240, CDlgQuantize::IDC_SIXTEENTH, 120},
    };
    for (const Case& c : cases) {
        CDlgQuantize dialog;
        dialog.m_nUnit = c.before;
        CModalRunner::Get().QueueDialog([&](CDialog& d) {
            EXPECT_EQ(d.GetCheckedRadioButton(CDlgQuantize::IDC_EIGHTH, CDlgQuantize::IDC_THIRTY_SECOND),
                      int(CDlgQuantize::IDC_SIXTEENTH));
            for (int picture = 2353; picture <= 2355; ++picture)
                EXPECT_NE(static_cast<CStatic*>(d.GetDlgItem(picture))->GetIcon(), nullptr) << "a note picture";
            if (c.click)
                ClickItem(d, c.click);
            d.SendMessage(WM_COMMAND, IDOK);
            return INT_PTR(IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.m_nUnit, c.unit) << c.before << " " << c.click;
    }
}

// Here the stored value does pick the radio, unlike the quantize unit. The ids run on from
// IDC_LINES_1, so IDC_LINES_1 + 1 stands for two lines. Values without a radio, 0 and 5, open with
// none checked, which GetCheckedRadioButton reports as 0; a click then still gives a proper count,
// as 5 becoming 4 shows.
TEST_F(AmountDialogs, LyricLinesOneToFour)
{
    struct Case {
        int before;
        int checked;  // 0: none
        int click;
        bool belowOne;  // the value after OK lies below 1 (the opener makes it 1)
        int after;
    } cases[] = {
        {1, CDlgLyric::IDC_LINES_1, 0, false, 1},
        {4, CDlgLyric::IDC_LINES_4, 0, false, 4},
        {2, CDlgLyric::IDC_LINES_1 + 1, CDlgLyric::IDC_LINES_1 + 2, false, 3},
        {0, 0, 0, true, 0},
        {5, 0, CDlgLyric::IDC_LINES_4, false, 4},
    };
    for (const Case& c : cases) {
        CDlgLyric dialog;
        dialog.m_nLines = c.before;
        CModalRunner::Get().QueueDialog([&](CDialog& d) {
            EXPECT_EQ(d.GetCheckedRadioButton(CDlgLyric::IDC_LINES_1, CDlgLyric::IDC_LINES_4), c.checked) << c.before;
            if (c.click)
                ClickItem(d, c.click);
            d.SendMessage(WM_COMMAND, IDOK);
            return INT_PTR(IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        // For the row starting at 0 only the bound is checked, so its after column is not read and
        // the dialog may return any value below 1.
        if (c.belowOne)
            EXPECT_LT(dialog.m_nLines, 1) << c.before;
        else
            EXPECT_EQ(dialog.m_nLines, c.after) << c.before;
    }
}

// The limit counts bytes, two to a Chinese character, and holds for typing only. The 80-byte title
// is set before the dialog opens and has to survive OK uncut, although the edit's limit is 64.
TEST_F(AmountDialogs, TitleAndAuthorTakeSixtyFourBytesButKeepALongerStoredText)
{
    // Forty Chinese characters: 80 bytes in the song file.
    const CString longTitle("四十个汉字的曲名四十个汉字的曲名四十个汉字的曲名四十个汉字的曲名四十个汉字的曲名");
    struct Case {
        CString title, author;
        const char* typed;  // into the author edit, at its end
        CString titleAfter, authorAfter;
    } cases[] = {
        {"月光", "", "贝多芬", "月光", "贝多芬"},
        {longTitle, "作者", "", longTitle, "作者"},
        // 31 characters and one letter make 63 bytes: one more letter fits, a character does not.
        {"", "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一a", "b音", "",
         "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一ab"},
    };
    for (const Case& c : cases) {
        CDlgSongAuthor dialog;
        dialog.SetTitle(c.title);
        dialog.SetAuthor(c.author);
        CModalRunner::Get().QueueDialog([&](CDialog& d) {
            EXPECT_EQ(d.GetDlgItemText(CDlgSongAuthor::IDC_TITLE), c.title);
            EXPECT_EQ(d.GetDlgItemText(CDlgSongAuthor::IDC_AUTHOR), c.author);
            for (int id : {CDlgSongAuthor::IDC_TITLE, CDlgSongAuthor::IDC_AUTHOR})
                EXPECT_EQ(static_cast<CEdit*>(d.GetDlgItem(id))->GetLimitText(), 64);
            CWnd* author = d.GetDlgItem(CDlgSongAuthor::IDC_AUTHOR);
            // End puts the caret behind the stored text, so the typed characters are appended and
            // do not land in front of it or replace it.
            PressKey(author, {Qt::Key_End});
            // One key press for each UTF-16 unit, with the text carried by the event and no key
            // code. This suffices because the characters typed here take one unit each. In the
            // last row b fills byte 64, and the character after it, needing two more, is dropped.
            for (QChar ch : QString::fromUtf8(c.typed))
                PressKey(author, {0, Qt::NoModifier, QString(ch)});
            d.SendMessage(WM_COMMAND, IDOK);
            return INT_PTR(IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.GetTitle(), c.titleAfter);
        EXPECT_EQ(dialog.GetAuthor(), c.authorAfter);
    }
    // Cancel is tried with an edit that really changed, so the old title coming back shows that
    // GetTitle does not hand out the edit's text.
    CDlgSongAuthor cancelled;
    cancelled.SetTitle("原来");
    CModalRunner::Get().QueueDialog([](CDialog& d) {
        d.SetDlgItemText(CDlgSongAuthor::IDC_TITLE, "新的");
        d.SendMessage(WM_COMMAND, IDCANCEL);
        return INT_PTR(IDCANCEL);
    });
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_EQ(cancelled.GetTitle(), "原来");
}

// Method 0 goes with the from-left radio and 1 with the where-clicked radio. The rows cover both
// values left alone and both switched, so a mapping that is reversed on only one of the two ways,
// in or out, fails.
TEST_F(AmountDialogs, ScoreInputMethodInAndOut)
{
    struct Case {
        int before;
        int checked;
        int click;
        int after;
    } cases[] = {
        {0, CDlgScoreInputSystem::IDC_FROM_LEFT, 0, 0},
        {1, CDlgScoreInputSystem::IDC_WHERE_CLICKED, 0, 1},
        {0, CDlgScoreInputSystem::IDC_FROM_LEFT, CDlgScoreInputSystem::IDC_WHERE_CLICKED, 1},
        {1, CDlgScoreInputSystem::IDC_WHERE_CLICKED, CDlgScoreInputSystem::IDC_FROM_LEFT, 0},
    };
    for (const Case& c : cases) {
        CDlgScoreInputSystem dialog;
        // A fresh dialog starts with method 0 before the opener stores anything.
        EXPECT_EQ(dialog.m_nMethod, 0);
        dialog.m_nMethod = c.before;
        CModalRunner::Get().QueueDialog([&](CDialog& d) {
            EXPECT_EQ(d.GetCheckedRadioButton(CDlgScoreInputSystem::IDC_FROM_LEFT, CDlgScoreInputSystem::IDC_WHERE_CLICKED),
                      c.checked);
            if (c.click)
                ClickItem(d, c.click);
            d.SendMessage(WM_COMMAND, IDOK);
            return INT_PTR(IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.m_nMethod, c.after);
    }
}

}  // namespace
