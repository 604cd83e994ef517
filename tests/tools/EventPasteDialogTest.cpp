// The event list's position dialog: spin clicks that carry and borrow across beats and measures,
// values typed out of their limits corrected in place, the caption of each mode and the
// measure-only form.
#include "CBeatEvent.h"
#include "CBeatMap.h"
#include "CDlgEventPaste.h"
#include "CEdit.h"
#include "CKivSong.h"
#include "CMBT.h"
#include "CSpinButtonCtrl.h"
#include "DialogFixture.h"
#include "SongGlobals.h"

#include <memory>
#include <string>

namespace {

using Dialog = CDlgEventPaste;

// The measure arithmetic depends on the global beat map, which a test may change. The song-wide
// globals are therefore restored both before and after each test.
class EventPasteDialog : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        // The globals are reset before the song is made and, in TearDown, after it is gone, so no
        // song exists while they change.
        RestoreSongGlobals();
        m_song = std::make_unique<CKivSong>();
    }
    void TearDown() override
    {
        m_song.reset();
        RestoreSongGlobals();
        DialogFixture::TearDown();
    }
    // The three fields as the dialog shows them.
    static std::string Fields(CDialog& d)
    {
        return std::string(d.GetDlgItemText(Dialog::IDC_MEASURE).c_str()) + ":" + d.GetDlgItemText(Dialog::IDC_BEAT).c_str() +
               ":" + d.GetDlgItemText(Dialog::IDC_TICK).c_str();
    }
    // Runs the dialog on the position; the script sees it open; the answer and the position
    // given back.
    std::pair<INT_PTR, std::string> Run(int measure, int beat, int tick, int mode, bool measureOnly,
                                        const std::function<void(CDialog&)>& script)
    {
        // The mode and the measure-only form are set before DoModal, because the dialog builds its
        // caption and enables its fields from them when it opens.
        Dialog dialog(m_song.get());
        dialog.SetPosition(CMBT(m_song.get(), measure, beat, tick));
        dialog.m_nMode = mode;
        if (measureOnly)
            dialog.SetMeasureOnly();
        // A modal result of -1 means that the script has not ended the dialog. It is then
        // cancelled, so that a script which only looks at the fields needs no ending of its own.
        CModalRunner::Get().QueueDialog([&script](CDialog& d) {
            script(d);
            return d.GetModalResult() == -1 ? INT_PTR(IDCANCEL) : INT_PTR(d.GetModalResult());
        });
        const INT_PTR answer = dialog.DoModal();
        CMBT position(m_song.get());
        dialog.GetPosition(position);
        return {answer, std::to_string(position.m_nMeasure) + ":" + std::to_string(position.m_nBeat) + ":" +
                            std::to_string(position.m_nTick)};
    }

    std::unique_ptr<CKivSong> m_song;
};

TEST_F(EventPasteDialog, SpinClicksCarryAndBorrowAcrossBeatsAndMeasures)
{
    // 3/4 from bar 3.
    CBeatMap::GetGlobal()->InsertBeat(2 * 1920, 3, 4);
    // A beat has 480 ticks, so 2:4:479 plus one tick carries twice, to 3:1:0. Bar 3 has three
    // beats, so 3:3 plus a beat is 4:1, while going back from 3:1 borrows from the four beats of
    // bar 2. At 1:1:0 and at measure 999 a click that would leave the range changes nothing.
    struct Case {
        int measure, beat, tick;
        UINT spin;
        int direction;
        const char* shown;
    } cases[] = {
        {2, 4, 479, Dialog::IDC_TICK_SPIN, +1, "3:1:0"},     {3, 1, 0, Dialog::IDC_BEAT_SPIN, -1, "2:4:0"},
        {999, 1, 0, Dialog::IDC_MEASURE_SPIN, +1, "999:1:0"}, {1, 1, 0, Dialog::IDC_TICK_SPIN, -1, "1:1:0"},
        {3, 3, 0, Dialog::IDC_BEAT_SPIN, +1, "4:1:0"},       {1, 2, 10, Dialog::IDC_TICK_SPIN, +1, "1:2:11"},
        {4, 1, 0, Dialog::IDC_MEASURE_SPIN, -1, "3:1:0"},
    };
    for (const Case& c : cases) {
        // Filled while the dialog is open, as the test is about the fields and not about the
        // position given back.
        std::string shown;
        Run(c.measure, c.beat, c.tick, Dialog::MODE_PASTE, false, [&](CDialog& d) {
            static_cast<CSpinButtonCtrl*>(d.GetDlgItem(int(c.spin)))->Step(c.direction);
            shown = Fields(d);
        });
        EXPECT_EQ(shown, c.shown) << c.measure << ":" << c.beat << ":" << c.tick << " spin " << c.spin << " " << c.direction;
    }
}

TEST_F(EventPasteDialog, OkCorrectsAValueOutOfItsLimitsAndWaitsForTheNextOk)
{
    std::string corrected;
    bool stayedOpen = false;
    const auto [answer, position] = Run(2, 1, 0, Dialog::MODE_INSERT, false, [&](CDialog& d) {
        // Bar 2 is 4/4, so beat 7 is brought down to 4. Text that is no number becomes tick 0.
        d.SetDlgItemText(Dialog::IDC_BEAT, "7");
        d.SetDlgItemText(Dialog::IDC_TICK, "junk");
        // The first OK only corrects the fields and leaves the dialog open, so the user sees the
        // changed values. The second finds them in range and closes it.
        static_cast<Dialog&>(d).OnOK();
        stayedOpen = d.GetModalResult() == -1;
        corrected = Fields(d);
        static_cast<Dialog&>(d).OnOK();
    });
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(corrected, "2:4:0");
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(position, "2:4:0");
}

TEST_F(EventPasteDialog, EachModeNamesItsOperationAndMeasureOnlyKeepsTheBeatAndTick)
{
    // The index is the mode's number, so the order of these captions has to follow modes 0 to 2.
    const char* captions[] = {"插入开始位置", "保存开始位置", "覆盖开始位置"};
    for (int mode = 0; mode < 3; ++mode) {
        std::string caption;
        Run(1, 1, 0, mode, false, [&](CDialog& d) { caption = d.GetDlgItemText(Dialog::IDC_CAPTION).c_str(); });
        EXPECT_EQ(caption, captions[mode]);
    }
    // Both start as true, so the checks fail if the script does not run.
    bool beatEnabled = true, tickEnabled = true;
    // Only the measure is typed over. Beat 3 and tick 100 must come back unchanged although their
    // fields are disabled.
    const auto [answer, position] = Run(2, 3, 100, Dialog::MODE_INSERT, true, [&](CDialog& d) {
        // The field and its spin button must both be disabled, as either one alone could still
        // change the value.
        beatEnabled = d.GetDlgItem(Dialog::IDC_BEAT)->IsWindowEnabled() || d.GetDlgItem(Dialog::IDC_BEAT_SPIN)->IsWindowEnabled();
        tickEnabled = d.GetDlgItem(Dialog::IDC_TICK)->IsWindowEnabled() || d.GetDlgItem(Dialog::IDC_TICK_SPIN)->IsWindowEnabled();
        d.SetDlgItemText(Dialog::IDC_MEASURE, "5");
        static_cast<Dialog&>(d).OnOK();
    });
    EXPECT_FALSE(beatEnabled);
    EXPECT_FALSE(tickEnabled);
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(position, "5:3:100");
}

}  // namespace
