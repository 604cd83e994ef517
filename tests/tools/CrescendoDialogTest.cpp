// The crescendo dialog over a new song: OK only for a span whose start lies before its end and
// that reaches into no other hairpin's ramp on the track the hairpin goes to; the value controls
// in step; the position ranges from the time signature in force; OK hands the record back.
#include "CBeatMap.h"
#include "CDlgCrescend.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CSliderCtrl.h"
#include "CSpinButtonCtrl.h"
#include "CTempoTrack.h"
#include "CVolumeTrack.h"
#include "DialogFixture.h"
#include "DocumentFixture.h"

#include <functional>

namespace {

using C = CDlgCrescend;

// Each test plays the user through a script: it fills m_span as a caller would, queues the script,
// then lets DoModal run it against the open dialog. Positions are measure, beat and tick, the
// first two counted from 1 and the tick from 0. A 4/4 bar holds 1920 ticks, so 2:2:0 is tick 2400.
// The hairpin goes to the active track, track 0 after SetUp, unless a target track is set. A
// script has to be queued before its dialog opens, or TearDown reports an unexpected one.
class CrescendoDialog : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        NewSong();
        Song().SetActiveTrack(Track(0));
    }
    void TearDown() override
    {
        EXPECT_EQ(CModalRunner::Get().UnexpectedCount(), 0);
        DocumentFixture::TearDown();
    }
    CMidiTrack* Track(int id) { return static_cast<CMidiTrack*>(m_doc->GetTrack(id)); }
    // A crescendo's ramp on the track over [from, to], as the palette writes it.
    void AddRamp(CMidiTrack* track, int from, int to)
    {
        CEventList ramp;
        // The assertions here return from AddRamp alone; the calling test goes on with the failure
        // recorded.
        ASSERT_TRUE(Song().CreateExpressionRamp(3, {from, to}, {40, 100}, ramp, track));
        for (const auto& entry : ramp)
            ASSERT_TRUE(Song().InsertTrackEvent(track, static_cast<CMidiEvent*>(entry.second)));
    }
    static void SetTime(CDialog& d, UINT edit, int value) { d.SetDlgItemText(int(edit), CString(std::to_string(value))); }
    static bool OkEnabled(CDialog& d) { return d.GetDlgItem(IDOK)->IsWindowEnabled() != FALSE; }
    void Run(C& dialog, std::function<void(CDialog&)> script)
    {
        QueueDialogScript(std::move(script));
        dialog.DoModal();
    }
};

TEST_F(CrescendoDialog, OkNeedsTheStartBeforeTheEnd)
{
    C dialog(m_doc.get());
    dialog.m_span = {2, 1, 0, 50, 2, 1, 0, 100};
    Run(dialog, [](CDialog& d) {
        EXPECT_FALSE(OkEnabled(d)) << "2:1:0 to 2:1:0";
        SetTime(d, C::IDC_END_TICK, 1);
        EXPECT_TRUE(OkEnabled(d)) << "2:1:0 to 2:1:1";
        // The edits add up: the start is now tick 2400 while the end is still 1921.
        SetTime(d, C::IDC_START_BEAT, 2);
        EXPECT_FALSE(OkEnabled(d)) << "2:2:0 to 2:1:1";
        SetTime(d, C::IDC_END_MEASURE, 3);
        EXPECT_TRUE(OkEnabled(d)) << "2:2:0 to 3:1:1";
    });
}

TEST_F(CrescendoDialog, ASpanIntoAnotherHairpinIsRefusedButAnEditedOneMayKeepItsOwn)
{
    AddRamp(Track(0), 1920, 3839);  // bar 2
    // With ticks 1920 to 3839 taken, the first span ends at 1840 and passes, while the second ends
    // at 2400 and is refused. A null target stands for the active track 0. The last row repeats
    // the second span on Track(1), which carries no ramp.
    struct Case {
        const char* name;
        SHairpinSpan span;
        bool editing;
        CTrack* target;
        bool ok;
    } cases[] = {
        {"before it", {1, 1, 0, 50, 1, 4, 400, 100}, false, nullptr, true},
        {"reaching into it", {1, 1, 0, 50, 2, 2, 0, 100}, false, nullptr, false},
        {"inside it", {2, 2, 0, 50, 2, 3, 0, 100}, false, nullptr, false},
        {"editing it over its own span", {2, 1, 0, 50, 2, 4, 479, 100}, true, nullptr, true},
        {"on another track it is no obstacle", {1, 1, 0, 50, 2, 2, 0, 100}, false, Track(1), true},
    };
    for (const Case& c : cases) {
        C dialog(m_doc.get());
        dialog.m_span = c.span;
        dialog.m_bEditing = c.editing;
        dialog.SetTargetTrack(c.target);
        Run(dialog, [&](CDialog& d) { EXPECT_EQ(OkEnabled(d), c.ok) << c.name; });
    }

    // An edited hairpin in bar 1 stretched into the one of bar 2.
    AddRamp(Track(0), 0, 1919);
    C dialog(m_doc.get());
    dialog.m_span = {1, 1, 0, 50, 1, 4, 479, 100};
    dialog.m_bEditing = 1;
    Run(dialog, [](CDialog& d) {
        EXPECT_TRUE(OkEnabled(d));
        // Only the measure changes, so the end jumps to 2:4:479, tick 3839, across the whole of
        // the other ramp.
        SetTime(d, C::IDC_END_MEASURE, 2);
        EXPECT_FALSE(OkEnabled(d)) << "it now reaches the next hairpin";
    });
}

TEST_F(CrescendoDialog, TheHairpinGoesOnAMidiTrackOnly)
{
    struct Case {
        const char* name;
        // The tempo and volume tracks fit this pointer type too, so the type alone does not mark a
        // MIDI track. The last two rows show that a given target outranks the active track, for
        // better and for worse.
        CMidiTrack* active;
        CTrack* target;
        bool ok;
    } cases[] = {
        {"the tempo track active", Song().GetTempoTrack(), nullptr, false},
        {"the master-volume track active", Song().GetVolumeTrack(), nullptr, false},
        {"no track active", nullptr, nullptr, false},
        {"a conductor track active, a MIDI track given", Song().GetTempoTrack(), Track(2), true},
        {"a conductor track given", Track(0), Song().GetVolumeTrack(), false},
    };
    for (const Case& c : cases) {
        Song().SetActiveTrack(c.active);
        C dialog(m_doc.get());
        // A valid span with no ramp in its way, so the track alone decides the outcome.
        dialog.m_span = {1, 1, 0, 50, 2, 1, 0, 100};
        dialog.SetTargetTrack(c.target);
        Run(dialog, [&](CDialog& d) { EXPECT_EQ(OkEnabled(d), c.ok) << c.name; });
    }
}

TEST_F(CrescendoDialog, SliderSpinAndNumberFollowEachOtherAndOkHandsTheRecordBack)
{
    C dialog(m_doc.get());
    dialog.m_span = {1, 1, 0, 50, 1, 3, 0, 100};
    // Queued without Run, which would drop the DoModal result checked below.
    QueueDialogScript([](CDialog& d) {
        auto* start = static_cast<CSliderCtrl*>(d.GetDlgItem(C::IDC_START_VALUE_SLIDER));
        auto* end = static_cast<CSliderCtrl*>(d.GetDlgItem(C::IDC_END_VALUE_SLIDER));
        EXPECT_EQ(std::make_pair(start->GetRangeMin(), start->GetRangeMax()), std::make_pair(0, 127));
        EXPECT_EQ(start->GetPos(), 50);
        EXPECT_EQ(d.GetDlgItemText(C::IDC_END_VALUE), "100");
        d.SetDlgItemText(C::IDC_START_VALUE, "20");
        EXPECT_EQ(start->GetPos(), 20) << "typing moves the slider";
        end->SetPos(120);
        // This stands in for the message a trackbar sends its parent when the thumb is moved: the
        // code in the low word, the position in the high word, and the slider's handle to tell
        // which one moved.
        d.SendMessage(WM_HSCROLL, MAKELONG(TB_THUMBPOSITION, 120), LPARAM(end->m_hWnd));
        EXPECT_EQ(d.GetDlgItemText(C::IDC_END_VALUE), "120") << "the slider moves the number";
        EXPECT_EQ(LOWORD(static_cast<CSpinButtonCtrl*>(d.GetDlgItem(C::IDC_END_VALUE_SPIN))->GetPos()), 120);
        EXPECT_TRUE(d.GetDlgItem(IDOK)->IsWindowEnabled()) << "the values never decide OK";
        d.SetDlgItemText(C::IDC_END_TICK, "240");
        d.SendMessage(WM_COMMAND, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    const SHairpinSpan& s = dialog.m_span;
    EXPECT_EQ((std::vector<int>{s.startMeasure, s.startBeat, s.startTick, s.startValue, s.endMeasure, s.endBeat, s.endTick, s.endValue}),
              (std::vector<int>{1, 1, 0, 20, 1, 3, 240, 120}));
}

TEST_F(CrescendoDialog, ThePositionsRangeOverTheTimeSignatureInForce)
{
    InsertSignature(1920, 3, 4);  // 3/4 from bar 2
    C dialog(m_doc.get());
    dialog.m_span = {1, 2, 0, 50, 2, 2, 0, 100};
    Run(dialog, [](CDialog& d) {
        auto range = [&d](UINT spin) {
            int low = 0, high = 0;
            static_cast<CSpinButtonCtrl*>(d.GetDlgItem(int(spin)))->GetRange(low, high);
            return std::make_pair(low, high);
        };
        EXPECT_EQ(range(C::IDC_START_MEASURE_SPIN), std::make_pair(1, 999));
        // The start lies in bar 1, still 4/4, and the end in bar 2, so the two beat ranges differ
        // within one dialog.
        EXPECT_EQ(range(C::IDC_START_BEAT_SPIN), std::make_pair(1, 4));
        EXPECT_EQ(range(C::IDC_END_BEAT_SPIN), std::make_pair(1, 3));
        EXPECT_EQ(range(C::IDC_END_TICK_SPIN), std::make_pair(0, 479));
        const std::vector<UDACCEL> accel = static_cast<CSpinButtonCtrl*>(d.GetDlgItem(C::IDC_END_TICK_SPIN))->GetAccel();
        // Has to be an ASSERT, as front() on an empty vector is undefined.
        ASSERT_EQ(accel.size(), 1u);
        EXPECT_EQ(accel.front().nInc, 30u) << "ticks step by 30";
    });
}

}  // namespace
