// The copy-values dialog over a new song with the in-memory ports, filled and read back as the
// mixer's strips do: the OK rule, the titles, the remembered boxes and direction; mixer to song
// (control changes and the master volume at the song's position, one undo step per copy) and song
// to mixer (the values in force at the position, sent to the ports, the song untouched).
#include "CDlgCopyValues.h"
#include "CKivCmdStack.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CVolumeEvent.h"
#include "CVolumeTrack.h"
#include "DialogFixture.h"
#include "MasterVolumes.h"
#include "DocumentFixture.h"
#include "WindowTestSupport.h"

#include <QApplication>
#include <QHelpEvent>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

namespace {

using namespace kiv::test;
using V = CDlgCopyValues;
using Record = V::Record;

// The boxes in one list for loops. The master volume is the one that is enabled only when all
// tracks are copied, so loops that click have to treat it apart.
constexpr UINT kBoxes[] = {V::IDC_MASTER_VOLUME, V::IDC_TRACK_VOLUME, V::IDC_PAN, V::IDC_REVERB, V::IDC_CHORUS, V::IDC_DELAY};

// Drives the dialog as the mixer does: fill m_records and m_nMaster, run DoModal, then Apply, and
// compare the song's bytes, its control changes, the undo count and what the ports received. The
// ticked boxes and the direction live in V::Choices(), which is shared by the dialogs, so it is
// put back to its defaults around a test; a test may also set it before opening a dialog.
class CopyValuesDialog : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        NewSong();
        V::Choices() = {};
        Captured();
    }
    void TearDown() override
    {
        // Checked for each test, so a dialog or box that a test did not expect fails it even if
        // its other checks pass.
        EXPECT_EQ(CModalRunner::Get().UnexpectedCount(), 0);
        V::Choices() = {};
        DocumentFixture::TearDown();
    }

    CMidiTrack* Track(int id) { return static_cast<CMidiTrack*>(m_doc->GetTrack(id)); }
    void AddControl(int track, int tick, int controller, int value)
    {
        // A failed ASSERT leaves only this helper; the test goes on, but is marked as failed.
        ASSERT_TRUE(Song().InsertTrackEvent(Track(track), new CMidiEvent(0, 0, tick, MEK_CONTROL_CHANGE, controller, value, 0, 0)));
    }
    // The values of the track's control changes at the tick, by controller, in list order.
    std::multimap<int, int> ControlsAt(int track, int tick)
    {
        // A multimap, so that two changes of one controller at the same tick both show up. With a
        // plain map a copy that added a second volume instead of changing the first would go
        // unnoticed.
        std::multimap<int, int> values;
        for (const auto& part : Track(track)->GetParts())
            for (auto [it, end] = part.second->GetEvents().equal_range(tick); it != end; ++it)
                if (auto* e = dynamic_cast<CMidiEvent*>(it->second); e && e->GetKind() == MEK_CONTROL_CHANGE)
                    values.emplace(e->GetA(), e->GetB());
        return values;
    }
    // The master volumes of the song's lane, by tick.
    std::map<int, int> MasterVolumes() { return MasterVolumesOf(Song()); }
    static void SetBox(CDialog& d, UINT box, bool on)
    {
        // A click toggles, so it is sent only when the box is not yet as wanted. A disabled box
        // ignores the click and stays as it was.
        if ((d.IsDlgButtonChecked(int(box)) != 0) != on) {
            CWnd* button = d.GetDlgItem(int(box));
            Click(button, QPoint(8, button->GetWidget()->height() / 2));
        }
    }
    // Runs the dialog as an opener does: OK (after the script) then Apply.
    BOOL Copy(V& dialog, std::function<void(CDialog&)> script = {})
    {
        // The script runs first and OK is pressed after it, so a script given to Copy should not
        // end the dialog itself.
        QueueDialogScript([script = std::move(script)](CDialog& d) {
            if (script)
                script(d);
            d.SendMessage(WM_COMMAND, IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        // In these tests Apply returns FALSE after mixer to song and TRUE after song to mixer.
        return dialog.Apply();
    }
    int Steps() const { return m_doc->GetUndoStack()->GetCount(); }
    // The caller takes the bytes before the copy and starts with an empty undo stack. One undo has
    // to restore those bytes exactly, which fails if the copy was split into several steps, and
    // one redo has to give the copied state again. The song is left redone, so a test can go on
    // from there.
    void ExpectUndoRedo(const std::vector<BYTE>& before, const char* name)
    {
        const std::vector<BYTE> after = SongBytes();
        EXPECT_EQ(Steps(), 1) << name;
        m_doc->OnEditUndo();
        EXPECT_TRUE(SongBytes() == before) << name << ": undo";
        m_doc->OnEditRedo();
        EXPECT_TRUE(SongBytes() == after) << name << ": redo";
    }
};

// OK depends on the mode as well as on the boxes. For one track or a TAB group the master volume
// box is disabled and does not count even when it is ticked, so another value has to be chosen.
// The last row has a box ticked and is refused for the edit lock alone.
TEST_F(CopyValuesDialog, OkNeedsAChosenValueAndAnIdleDocument)
{
    struct Case {
        const char* name;
        int mode;
        std::vector<UINT> ticked;
        bool busy;
        bool ok;
    } cases[] = {
        {"all tracks, every box", V::MODE_ALL_TRACKS, {V::IDC_MASTER_VOLUME, V::IDC_TRACK_VOLUME, V::IDC_PAN}, false, true},
        {"all tracks, no box", V::MODE_ALL_TRACKS, {}, false, false},
        {"all tracks, the master volume alone", V::MODE_ALL_TRACKS, {V::IDC_MASTER_VOLUME}, false, true},
        {"one track, the master volume alone", V::MODE_TRACK, {V::IDC_MASTER_VOLUME}, false, false},
        {"a TAB group, the master volume alone", V::MODE_TAB_GROUP, {V::IDC_MASTER_VOLUME}, false, false},
        {"one track, the delay", V::MODE_TRACK, {V::IDC_DELAY}, false, true},
        {"the edit lock", V::MODE_ALL_TRACKS, {V::IDC_TRACK_VOLUME}, true, false},
    };
    for (const Case& c : cases) {
        V::Choices() = {};
        // Set for each row, so the lock of one row cannot reach another; the last row ends locked,
        // hence the release after the loop.
        m_doc->SetEditLock(c.busy ? 1 : 0, FALSE);
        V dialog(m_doc.get());
        dialog.SetTarget(c.mode, 0, "Piano");
        QueueDialogScript([&](CDialog& d) {
            EXPECT_EQ(d.GetDlgItem(V::IDC_MASTER_VOLUME)->IsWindowEnabled() != 0, c.mode == V::MODE_ALL_TRACKS) << c.name;
            // Boxes that can be clicked are cleared first, because a new set of choices starts
            // with them ticked.
            for (UINT box : kBoxes)
                if (box != V::IDC_MASTER_VOLUME || c.mode == V::MODE_ALL_TRACKS)
                    SetBox(d, box, false);
            for (UINT box : c.ticked)  // the master volume, disabled outside mode 0, stays as remembered
                SetBox(d, box, true);
            EXPECT_EQ(d.GetDlgItem(IDOK)->IsWindowEnabled() != 0, c.ok) << c.name;
        });
        dialog.DoModal();
    }
    m_doc->SetEditLock(0, FALSE);
}

// The track index counts from 0 and the title from 1, so index 2 reads Tr3. For a TAB group the
// name alone identifies the target.
TEST_F(CopyValuesDialog, TheTitleNamesWhatIsCopied)
{
    struct Case {
        int mode, index;
        const char* name;
        CString title;
    } cases[] = {
        {V::MODE_ALL_TRACKS, 0, "", "全音轨的采样"},
        {V::MODE_TRACK, 2, "钢琴", "Tr3的钢琴采样"},
        {V::MODE_TAB_GROUP, 0, "吉他", "TAB 吉他采样"},
    };
    for (const Case& c : cases) {
        V dialog(m_doc.get());
        dialog.SetTarget(c.mode, c.index, c.name);
        QueueDialogScript([&](CDialog& d) { EXPECT_EQ(d.GetWindowText(), c.title); });
        dialog.DoModal();
    }
}

TEST_F(CopyValuesDialog, EachBoxTellsWhatItCopiesInItsTip)
{
    struct Case {
        UINT box;
        CString tip;
        CString status;
    } cases[] = {
        {V::IDC_MASTER_VOLUME, "全局音量", "整首曲子的音量"}, {V::IDC_TRACK_VOLUME, "音轨音量", "音轨的音量"},
        {V::IDC_PAN, "声音定位", "声音的定位(听见的方向)"},    {V::IDC_REVERB, "混响", "混响效果"},
        {V::IDC_CHORUS, "合声", "合声效果"},                   {V::IDC_DELAY, "延迟", "延迟效果"},
    };
    V dialog(m_doc.get());
    QueueDialogScript([&](CDialog& d) {
        for (const Case& c : cases) {
            QWidget* box = d.GetDlgItem(int(c.box))->GetWidget();
            // The tip event is sent straight to the box, which avoids waiting for the hover delay.
            // Both texts are static and are overwritten by the next box, so they are compared
            // right after each event.
            QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), box->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(box, &help);
            EXPECT_EQ(CToolTipDlg::s_strToolTip, c.tip) << c.box;
            EXPECT_EQ(CToolTipDlg::s_strStatus, c.status) << c.box;
        }
    });
    dialog.DoModal();
}

// The first dialog lives in its own scope and is never confirmed, so what the second shows must
// have been stored in V::Choices() without an OK. The second copies one track, where the master
// volume box is disabled, and still shows that box as it was left.
TEST_F(CopyValuesDialog, TheBoxesAndTheDirectionAreRememberedForTheNextCopy)
{
    {
        V dialog(m_doc.get());
        QueueDialogScript([](CDialog& d) {
            for (UINT box : kBoxes)
                EXPECT_TRUE(d.IsDlgButtonChecked(int(box))) << box;
            EXPECT_TRUE(d.IsDlgButtonChecked(V::IDC_TO_SONG));
            SetBox(d, V::IDC_REVERB, false);
            SetBox(d, V::IDC_MASTER_VOLUME, false);
            Click(d.GetDlgItem(V::IDC_TO_MIXER), QPoint(8, d.GetDlgItem(V::IDC_TO_MIXER)->GetWidget()->height() / 2));
        });
        dialog.DoModal();
    }
    V dialog(m_doc.get());
    dialog.SetTarget(V::MODE_TRACK, 0, "");
    QueueDialogScript([](CDialog& d) {
        EXPECT_FALSE(d.IsDlgButtonChecked(V::IDC_REVERB));
        EXPECT_FALSE(d.IsDlgButtonChecked(V::IDC_MASTER_VOLUME));
        EXPECT_TRUE(d.IsDlgButtonChecked(V::IDC_CHORUS));
        EXPECT_TRUE(d.IsDlgButtonChecked(V::IDC_TO_MIXER));
        EXPECT_FALSE(d.IsDlgButtonChecked(V::IDC_TO_SONG));
    });
    dialog.DoModal();
}

// A record holds volume, reverb, chorus, delay and pan in this order, so {90, 30, 20, 10, 70}
// becomes controller 7 at 90, 91 at 30, 93 at 20, 94 at 10 and 10 at 70. The second copy at the
// same tick must leave five control changes, not ten.
TEST_F(CopyValuesDialog, MixerToSongTwiceAtOneTickChangesTheControlChangesThere)
{
    Song().SetPosition(CSong::POS_CURRENT, 1920);
    for (const Record& values : {Record{90, 30, 20, 10, 70}, Record{95, 31, 21, 11, 71}}) {
        const std::vector<BYTE> before = SongBytes();
        // The second round would otherwise count the first round's step as well.
        m_doc->GetUndoStack()->Clear();
        V dialog(m_doc.get());
        dialog.SetTarget(V::MODE_TRACK, 3, "");
        dialog.m_records[3] = values;
        EXPECT_FALSE(Copy(dialog));
        EXPECT_EQ(ControlsAt(3, 1920),
                  (std::multimap<int, int>{{7, values[0]}, {10, values[4]}, {91, values[1]}, {93, values[2]}, {94, values[3]}}));
        ExpectUndoRedo(before, "one track");
    }
    EXPECT_TRUE(ControlsAt(2, 1920).empty()) << "the other tracks keep theirs";
}

// With pan and chorus off, only controllers 7, 91 and 94 reach the song. On the way back these
// three records are replaced by the song's values, while the other two keep the mixer's own number
// with kNoPart set: chorus stays 3 and pan 5, both flagged, and neither is sent.
TEST_F(CopyValuesDialog, AValueWhoseBoxIsNotTickedTakesNoPart)
{
    Song().SetPosition(CSong::POS_CURRENT, 480);
    V::Choices().values[V::VALUE_PAN] = false;
    V::Choices().values[V::VALUE_CHORUS] = false;
    V toSong(m_doc.get());
    toSong.SetTarget(V::MODE_TRACK, 0, "");
    toSong.m_records[0] = {90, 30, 20, 10, 70};
    Copy(toSong);
    EXPECT_EQ(ControlsAt(0, 480), (std::multimap<int, int>{{7, 90}, {91, 30}, {94, 10}}));

    V::Choices().toSong = false;
    V toMixer(m_doc.get());
    toMixer.SetTarget(V::MODE_TRACK, 0, "");
    toMixer.m_records[0] = {1, 2, 3, 4, 5};
    EXPECT_TRUE(Copy(toMixer));
    EXPECT_EQ(toMixer.m_records[0], (Record{90, 30, 3 | V::kNoPart, 10, 5 | V::kNoPart}));
    EXPECT_EQ(Sent(), (Messages{{0xB0, 7, 90}, {0xB0, 91, 30}, {0xB0, 94, 10}})) << "only what takes part is sent";
}

// The position is inclusive: at 959 the volume is still 50, at 960 it is 70 and the pan 20. Reverb
// has no event before 3000 and reads 40 until then, and chorus has none at all, so it comes from
// the channel. Reading must not alter the song or add an undo step.
TEST_F(CopyValuesDialog, SongToMixerTakesTheLastValuesUpToThePositionAndLeavesTheSongAlone)
{
    AddControl(1, 0, 7, 50);
    AddControl(1, 960, 7, 70);
    AddControl(1, 960, 10, 20);
    AddControl(1, 1920, 7, 90);
    AddControl(1, 3000, 91, 99);
    m_pEntry->SetController(1, 93, 33);  // what the channel plays now
    Captured();
    V::Choices().toSong = false;
    struct Case {
        int position;
        Record values;
    } cases[] = {
        {959, {50, 40, 33, 0, 64}},
        {960, {70, 40, 33, 0, 20}},
        {1919, {70, 40, 33, 0, 20}},
        {5000, {90, 99, 33, 0, 20}},
    };
    for (const Case& c : cases) {
        Song().SetPosition(CSong::POS_CURRENT, c.position);
        const std::vector<BYTE> before = SongBytes();
        V dialog(m_doc.get());
        dialog.SetTarget(V::MODE_TRACK, 1, "");
        EXPECT_TRUE(Copy(dialog)) << c.position;
        EXPECT_EQ(dialog.m_records[1], c.values) << c.position;
        EXPECT_TRUE(SongBytes() == before) << c.position;
        EXPECT_EQ(Steps(), 0) << c.position;
    }
    // The port's last values are those of the last row, the one at 5000.
    EXPECT_EQ(m_pEntry->GetSentController(1, 7), 90);
    EXPECT_EQ(m_pEntry->GetSentController(1, 91), 99);
}

// A track without control changes takes what its channel was last set to, here volume 77 for track
// 4. Where the channel has nothing either, the defaults come: 100, 40, 0, 0 and 64. The records
// start filled with 1, so a value that was not replaced would show.
TEST_F(CopyValuesDialog, BeforeAnyControllerTheChannelsOwnValuesOrTheDefaultsCome)
{
    m_pEntry->SetController(4, 7, 77);
    V::Choices().toSong = false;
    V dialog(m_doc.get());
    for (int index : {4, 5})
        dialog.m_records[std::size_t(index)] = {1, 1, 1, 1, 1};
    EXPECT_TRUE(Copy(dialog));
    EXPECT_EQ(dialog.m_records[4], (Record{77, 40, 0, 0, 64}));
    EXPECT_EQ(dialog.m_records[5], (Record{100, 40, 0, 0, 64}));
}

// No target is set, so the dialog copies all tracks. The strips get their own index as volume,
// which reveals values that land on a wrong track.
TEST_F(CopyValuesDialog, AllTracksCoverEveryStripAndTheMasterVolumeAsOneStep)
{
    auto* seventeenth = new CMidiTrack("Tr17");
    // The record index follows the track id, and this extra track must have id 16 for the checks
    // below. It shares channel 0, so a lookup by channel would mix it up with another track.
    ASSERT_EQ(seventeenth->GetId(), 16);
    seventeenth->SetChannel(0);
    Song().AddTrack(seventeenth, false);
    Song().SetPosition(CSong::POS_CURRENT, 1920);
    // Taken after the extra track was added, so undo has to take back the copy and leave that
    // track in place.
    const std::vector<BYTE> before = SongBytes();
    V dialog(m_doc.get());
    for (int index = 0; index < V::kTracks; ++index)
        dialog.m_records[std::size_t(index)] = {WORD(index), 40, 0, 0, 64};
    dialog.m_nMaster = 88;
    EXPECT_FALSE(Copy(dialog));
    for (int index = 0; index < V::kTracks; ++index)
        EXPECT_EQ(ControlsAt(index, 1920).find(7)->second, index) << index;
    // The 100 at tick 0 comes with the new song; the copy adds 88 at the position and leaves the
    // first one alone.
    EXPECT_EQ(MasterVolumes(), (std::map<int, int>{{0, 100}, {1920, 88}}));
    ExpectUndoRedo(before, "all tracks");

    // Again at tick 0: the song's first master volume gives way, not doubled.
    m_doc->GetUndoStack()->Clear();
    Song().SetPosition(CSong::POS_CURRENT, 0);
    V again(m_doc.get());
    again.m_nMaster = 60;
    Copy(again);
    EXPECT_EQ(MasterVolumes(), (std::map<int, int>{{0, 60}, {1920, 88}}));

    // And back: the master volume in force at the position, the 17th track too.
    V::Choices().toSong = false;
    Song().SetPosition(CSong::POS_CURRENT, 3000);
    V back(m_doc.get());
    EXPECT_TRUE(Copy(back));
    EXPECT_EQ(back.m_nMaster, 88);
    EXPECT_EQ(back.m_records[16][V::VALUE_VOLUME], 16);
    // The port counts the master volume in steps of 128 per unit, so 88 arrives as 11264.
    EXPECT_EQ(m_pEntry->GetMasterVolume(), 88 * 128);
}

// With the box off the dialog still reports 100 in m_nMaster, but the port keeps the volume it
// had. The position, tick 38400, lies behind the part that holds the master volumes; looking up
// the value there must not lengthen the lane or create a part.
TEST_F(CopyValuesDialog, SongToMixerSetsThePortsMasterVolumeOnlyWhenItIsChosen)
{
    V::Choices().toSong = false;
    V::Choices().masterVolume = false;
    Song().SetPosition(CSong::POS_CURRENT, 1920 * 20);  // past the master-volume lane's part
    const int portVolume = m_pEntry->GetMasterVolume();
    const std::vector<BYTE> before = SongBytes();
    V dialog(m_doc.get());
    EXPECT_TRUE(Copy(dialog));
    EXPECT_EQ(dialog.m_nMaster, 100) << "the song's volume in force";
    EXPECT_EQ(m_pEntry->GetMasterVolume(), portVolume);
    EXPECT_TRUE(SongBytes() == before) << "reading adds no part";
}

// m_members lists the group's tracks, with -1 for unused places. Tracks 2, 3 and 4 get volumes 20,
// 30 and 40, track 5 stays empty, and the three tracks are undone together.
TEST_F(CopyValuesDialog, ATabGroupCopyIsOneStep)
{
    Song().SetPosition(CSong::POS_CURRENT, 960);
    const std::vector<BYTE> before = SongBytes();
    V dialog(m_doc.get());
    dialog.SetTarget(V::MODE_TAB_GROUP, 0, "");
    dialog.m_members = {2, 3, 4, -1, -1, -1};
    for (int member : {2, 3, 4})
        dialog.m_records[std::size_t(member)] = {WORD(member * 10), 40, 0, 0, 64};
    EXPECT_FALSE(Copy(dialog));
    for (int member : {2, 3, 4})
        EXPECT_EQ(ControlsAt(member, 960).find(7)->second, member * 10) << member;
    EXPECT_TRUE(ControlsAt(5, 960).empty());
    ExpectUndoRedo(before, "TAB group");
}

// The dialog opens and closes with OK even without a document. Apply then changes no record, and
// its result still follows the direction alone, so TRUE does not prove that values were read.
TEST_F(CopyValuesDialog, WithoutADocumentNothingIsCopied)
{
    for (bool toSong : {true, false}) {
        V::Choices().toSong = toSong;
        V dialog(nullptr);
        dialog.m_records[0] = {1, 2, 3, 4, 5};
        EXPECT_EQ(Copy(dialog), toSong ? FALSE : TRUE);
        EXPECT_EQ(dialog.m_records[0], (Record{1, 2, 3, 4, 5}));
    }
}

}  // namespace
