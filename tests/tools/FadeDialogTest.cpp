// The master-volume fade from the mixer's fade button: OK and Save enabled by the rule 100 ms
// after the last edit, OK playing the ramp over the song without changing it, Save writing it
// into the master-volume track as one undo step, refused past bar 999, and not while playing.
#include "CDlgFade.h"
#include "CKivCmdStack.h"
#include "CPart.h"
#include "CVolumeEvent.h"
#include "CVolumeTrack.h"
#include "MasterVolumes.h"
#include "MixerFixture.h"

#include <functional>
#include <map>

namespace {

using namespace kiv::test;

// The six position fields and the two values, as typed.
struct SInput {
    // Bar, beat and tick, kept as text so that a case can also hold an empty field or a number out
    // of range.
    const char* start[3];
    const char* end[3];
    const char* values[2];
};

// Opens the fade dialog the way a user does, through the mixer's two buttons: one arms the fade,
// which enables the other, and that one opens the dialog. Time is moved by hand through the manual
// timers, so the 100 ms delay is exact.
class FadeDialog : public MixerFixture {
protected:
    void SetUp() override
    {
        MixerFixture::SetUp();
        m_pTimers = std::make_unique<kiv::CManualTimers>();
        // The last input is kept outside the dialog and would carry over from one test to the
        // next, so it is cleared before and after each.
        CDlgFade::Remembered() = {};
        Click(&m_mixer->m_fadeArmed, QPoint(5, 5));
        ASSERT_TRUE(m_mixer->IsFadeArmed());
        ASSERT_TRUE(m_mixer->m_fade.IsWindowEnabled());
    }
    void TearDown() override
    {
        CDlgFade::Remembered() = {};
        m_pTimers.reset();
        MixerFixture::TearDown();
    }

    // Sets the eight fields one after another. Each is an edit of its own, so the delay counts
    // from the last one and the buttons follow only after the timers have been advanced.
    static void Type(CDialog& d, const SInput& input)
    {
        const UINT fields[8] = {CDlgFade::IDC_START_BAR, CDlgFade::IDC_START_BEAT, CDlgFade::IDC_START_TICK, CDlgFade::IDC_END_BAR,
                                CDlgFade::IDC_END_BEAT,  CDlgFade::IDC_END_TICK,   CDlgFade::IDC_START_VALUE, CDlgFade::IDC_END_VALUE};
        const char* texts[8] = {input.start[0], input.start[1], input.start[2], input.end[0],
                                input.end[1],   input.end[2],   input.values[0], input.values[1]};
        for (int i = 0; i < 8; ++i)
            d.SetDlgItemText(int(fields[i]), texts[i]);
    }
    static bool Enabled(CDialog& d, UINT id) { return d.GetDlgItem(int(id))->IsWindowEnabled() != FALSE; }
    static void Press(CDialog& d, UINT id)
    {
        d.SendMessage(WM_COMMAND, MAKELONG(WORD(id), WORD(BN_CLICKED)), LPARAM(d.GetDlgItem(int(id))->m_hWnd));
    }
    // Opens the fade dialog from the mixer and runs the script in it.
    void OpenFade(std::function<void(CDialog&)> script)
    {
        // The click opens a modal dialog and returns once it has closed, so the script has to be
        // queued first.
        QueueDialogScript(std::move(script));
        Click(&m_mixer->m_fade, QPoint(5, 5));
    }
    std::map<int, int> MasterVolumes() { return MasterVolumesOf(Song()); }
    int Steps() const { return m_doc->GetUndoStack()->GetCount(); }

    std::unique_ptr<kiv::CManualTimers> m_pTimers;
    kiv::CManualTimers& m_timers() { return *m_pTimers; }
};

// From tick 0 to tick 1920, one 4/4 bar, with the volume falling from 100 to 0.
constexpr SInput kOneBarDown{{"1", "1", "0"}, {"2", "1", "0"}, {"100", "0"}};

TEST_F(FadeDialog, OkAndSaveFollowTheInput100msAfterTheLastEdit)
{
    // Positions are compared as ticks and not field by field: 1:5:0 is the same tick 1920 as
    // 2:1:0, and 1:1:900 lies after 1:2:0 at tick 480. Values are clamped before the comparison,
    // so 300 and 127 are equal and make no ramp.
    struct Case {
        const char* name;
        SInput input;
        bool ok;
    } cases[] = {
        {"a bar from 100 to 0", kOneBarDown, true},
        {"equal values", {{"1", "1", "0"}, {"2", "1", "0"}, {"64", "64"}}, false},
        {"equal positions", {{"2", "1", "0"}, {"1", "5", "0"}, {"0", "127"}}, false},
        {"a beat of 0", {{"1", "0", "0"}, {"2", "1", "0"}, {"100", "0"}}, false},
        {"an empty bar", {{"", "1", "0"}, {"2", "1", "0"}, {"100", "0"}}, false},
        {"the end before the start", {{"3", "1", "0"}, {"2", "1", "0"}, {"100", "0"}}, false},
        {"a value past 127 counts as 127", {{"1", "1", "0"}, {"1", "3", "0"}, {"300", "127"}}, false},
        {"ticks beyond the beat carry on", {{"1", "1", "900"}, {"1", "2", "0"}, {"0", "127"}}, false},
    };
    OpenFade([&](CDialog& d) {
        for (const Case& c : cases) {
            Type(d, c.input);
            m_timers().Advance(99);
            m_timers().Advance(1);
            EXPECT_EQ(Enabled(d, IDOK), c.ok) << c.name;
            EXPECT_EQ(Enabled(d, CDlgFade::IDC_SAVE), c.ok) << c.name;
        }
        // A change waits 100 ms after the last edit.
        Type(d, kOneBarDown);
        m_timers().Advance(100);
        ASSERT_TRUE(Enabled(d, IDOK));
        // Equal values make the input invalid, but the next edit starts the delay afresh. At 60 +
        // 60 ms the first edit is 120 ms old and the second only 60, so the buttons keep their old
        // state until 40 ms more have passed.
        d.SetDlgItemText(CDlgFade::IDC_END_VALUE, "100");
        m_timers().Advance(60);
        d.SetDlgItemText(CDlgFade::IDC_END_BEAT, "2");
        m_timers().Advance(60);
        EXPECT_TRUE(Enabled(d, IDOK)) << "not yet";
        m_timers().Advance(40);
        EXPECT_FALSE(Enabled(d, IDOK));
    });
}

TEST_F(FadeDialog, OkPlaysTheRampOverTheSongWithoutChangingIt)
{
    const std::vector<BYTE> before = SongBytes();
    OpenFade([&](CDialog& d) {
        Type(d, kOneBarDown);
        m_timers().Advance(100);
        Press(d, IDOK);
    });
    ASSERT_FALSE(m_mixer->GetFadeRamp().empty());
    // The ramp's points hold a tick and a value, and both ends must be exactly the ones typed.
    EXPECT_EQ(m_mixer->GetFadeRamp().front(), (struct_masterfade{0, 100}));
    EXPECT_EQ(m_mixer->GetFadeRamp().back(), (struct_masterfade{1920, 0}));
    EXPECT_EQ(Song().GetMixerRange(), std::make_pair(0, 1920)) << "the temporary events stand for the track's";
    EXPECT_TRUE(SongBytes() == before);
    EXPECT_EQ(Steps(), 0);
    EXPECT_EQ(CDlgFade::Remembered().endBar, 2) << "the input is remembered";

    // A second click on the arming button takes the temporary ramp away; -1, -1 stands for no
    // range.
    Click(&m_mixer->m_fadeArmed, QPoint(5, 5));
    EXPECT_FALSE(m_mixer->IsFadeArmed());
    EXPECT_EQ(Song().GetMixerRange(), std::make_pair(-1, -1)) << "disarmed: the song's own master volume again";
}

TEST_F(FadeDialog, SaveWritesTheRampIntoTheMasterVolumeTrackAsOneUndoStep)
{
    // An event at tick 500, inside the ramp from 0 to 1920, shows that saving replaces what was
    // there, and undo must bring it back.
    auto* old = new CVolumeEvent;
    old->SetVolume(33);
    ASSERT_TRUE(Song().GetVolumeTrack()->PutEvent(Song(), 500, old));
    Song().GetVolumeTrack()->SetSelected(true);  // undo selects the track it restores
    const std::vector<BYTE> before = SongBytes();
    // Save asks before it writes, so the answer has to be waiting before the dialog opens.
    CModalRunner::Get().QueueMessageBoxAnswer(IDOK);
    OpenFade([&](CDialog& d) {
        Type(d, kOneBarDown);
        m_timers().Advance(100);
        Press(d, CDlgFade::IDC_SAVE);
    });
    const std::map<int, int> volumes = MasterVolumes();
    EXPECT_EQ(volumes.count(500), 0u) << "the events in the ramp's range make way";
    EXPECT_EQ(volumes.at(0), 100);
    EXPECT_EQ(volumes.at(1920), 0);
    EXPECT_GT(volumes.size(), 30u);
    // Removing the old event and writing the whole ramp count as a single step, so one undo is
    // enough to get the earlier bytes back.
    EXPECT_EQ(Steps(), 1);
    EXPECT_FALSE(m_mixer->IsFadeArmed()) << "saved: disarmed";
    EXPECT_FALSE(m_mixer->m_fade.IsWindowEnabled());
    const std::vector<BYTE> after = SongBytes();
    m_doc->OnEditUndo();
    EXPECT_TRUE(SongBytes() == before) << "undo";
    m_doc->OnEditRedo();
    EXPECT_TRUE(SongBytes() == after) << "redo";
}

TEST_F(FadeDialog, ARampPastBar999IsRefusedAndChangesNothing)
{
    const std::vector<BYTE> before = SongBytes();
    CModalRunner::Get().QueueMessageBoxAnswer(IDOK);  // the question
    CModalRunner::Get().QueueMessageBoxAnswer(IDOK);  // message 408
    OpenFade([&](CDialog& d) {
        // The input is a valid ramp, so Save is enabled. The limit of 999 bars is checked only
        // after the question has been answered, which is why two boxes are expected.
        Type(d, {{"999", "1", "0"}, {"1000", "1", "0"}, {"100", "0"}});
        m_timers().Advance(100);
        ASSERT_TRUE(Enabled(d, CDlgFade::IDC_SAVE));
        Press(d, CDlgFade::IDC_SAVE);
    });
    const std::vector<CString> boxes = BoxTexts();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes.back(), "小节数超过了 999。无法进行此项操作。");
    EXPECT_TRUE(SongBytes() == before);
    EXPECT_EQ(Steps(), 0);
    EXPECT_TRUE(m_mixer->IsFadeArmed()) << "the fade stays armed";
}

TEST_F(FadeDialog, SaveWaitsForTheAnswerAndIsDisabledWhilePlaying)
{
    // This single answer serves the first dialog. In the second, Save is disabled and no question
    // comes up.
    CModalRunner::Get().QueueMessageBoxAnswer(IDCANCEL);
    OpenFade([&](CDialog& d) {
        Type(d, kOneBarDown);
        m_timers().Advance(100);
        Press(d, CDlgFade::IDC_SAVE);
        EXPECT_EQ(d.GetModalResult(), -1) << "Cancel to the question leaves the dialog open";
        EXPECT_EQ(d.GetDlgItemText(CDlgFade::IDC_END_BAR), "2") << "with the input as it was";
    });
    EXPECT_EQ(Steps(), 0);

    // Playing starts after the first dialog has closed, so the same input is tried once with the
    // song stopped and once with it playing.
    m_doc->TogglePlay();
    ASSERT_TRUE(m_doc->IsPlayerBusy());
    OpenFade([&](CDialog& d) {
        Type(d, kOneBarDown);
        m_timers().Advance(100);
        EXPECT_TRUE(Enabled(d, IDOK)) << "OK still works";
        EXPECT_FALSE(Enabled(d, CDlgFade::IDC_SAVE));
    });
    // Ends playback before the fixture takes down the timers and the mixer.
    m_doc->GetPlayer()->Stop();
}

}  // namespace
