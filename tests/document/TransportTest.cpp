// The document's transport with a real player over the capture port, its clock moved by hand:
// Space, S and Esc in sequence, what holds a start back, the locate commands at the song's edges,
// the record target, the Play menu's states, the song kept from edits from the start request on,
// and a start in mid-song sending the song's own programs first.
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "CCmdUI.h"
#include "CDocModalScope.h"
#include "CEditRequest.h"
#include "CKivCmdStack.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CRecordablePlayer.h"
#include "DocumentFixture.h"
#include "EKivHint.h"
#include "KivResourceIds.h"
#include "PlayerFixture.h"
#include "RecordingView.h"
#include "SchedulerFixture.h"

namespace {

constexpr int kLastSongBar = 4;  // the song has bars 0 to 4

class TransportTest : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        m_frame.playerListener = &m_notices;
        m_doc = std::make_unique<CKivDoc>(m_frame, m_clock);
        m_doc->m_bAutoDelete = FALSE;
        NewSong();
        AddNote(0, kLastSongBar * kBar);
        Song().SetActiveTrack(&Track(0));
        m_doc->AddView(&m_view);
        m_frame.calls.clear();
        m_notices.Take();
    }
    void TearDown() override
    {
        m_doc->GetPlayer()->Stop();
        m_doc->RemoveView(&m_view);
        DocumentFixture::TearDown();
    }

    CMidiTrack& Track(int index) { return static_cast<CMidiTrack&>(*GetTrackAt(Song().GetTracks(), index)); }
    CMidiEvent* AddNote(int trackIndex, int tick, int key = 60)
    {
        auto* note = new CMidiEvent(0, 0, tick, MEK_NOTE, key, 100, 0, 240);
        CSongLock lock = Song().Lock();
        EXPECT_TRUE(Song().InsertTrackEvent(&Track(trackIndex), note));
        Song().UpdateEnd(false);
        return note;
    }
    int Position() { return Song().GetPosition(CSong::POS_CURRENT); }
    bool Playing() { return m_doc->IsPlayerBusy(); }
    // Waits until playback has begun at the position (the clock stands still meanwhile).
    void WaitUntilPlaying()
    {
        ASSERT_TRUE(m_notices.WaitFor(PLAYER_NOTIFY_PLAYING));
        m_notices.Take();
    }
    // Moves the clock on and waits for the period that takes the position there (960 ticks a
    // second).
    void PlayTicks(int ticks)
    {
        const int target = Position() + ticks;
        m_clock.now.fetch_add(kiv::MidiStamp(ticks) * 1'000'000'000 / 960, std::memory_order_relaxed);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (Position() < target && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        ASSERT_EQ(Position(), target);
    }

    SharedManualClock m_clock;
    WaitableNoticeLog m_notices;
    RecordingView m_view;
};

TEST_F(TransportTest, SpaceSpaceEscThenSpaceEscReturnsToWherePlayingFirstBegan)
{
    m_doc->GetPlayer()->Locate(kBar, false);
    m_doc->TogglePlay();  // Space
    EXPECT_TRUE(Playing());
    EXPECT_EQ(m_doc->GetPlayStartTick(), kBar);
    WaitUntilPlaying();
    PlayTicks(480);

    m_doc->TogglePlay();  // Space: a plain stop keeps the start
    EXPECT_FALSE(Playing());
    EXPECT_EQ(Position(), kBar + 480);
    EXPECT_EQ(m_doc->GetPlayStartTick(), kBar);
    m_doc->StopAndReturn();  // Esc: idle, nothing
    EXPECT_EQ(m_frame.CountOf("SetPlayedRange"), 0);
    EXPECT_EQ(Position(), kBar + 480);

    m_doc->TogglePlay();  // Space: on from where it stopped
    WaitUntilPlaying();
    EXPECT_EQ(m_doc->GetPlayStartTick(), kBar);
    PlayTicks(480);
    m_doc->StopAndReturn();  // Esc
    EXPECT_FALSE(Playing());
    EXPECT_EQ(m_frame.CountOf("SetPlayedRange"), 1);
    EXPECT_EQ(m_frame.playedStart, kBar);
    EXPECT_EQ(m_frame.playedEnd, kBar + 960);
    EXPECT_EQ(Position(), kBar);
    EXPECT_EQ(m_doc->GetPlayStartTick(), -1);
    ASSERT_TRUE(m_notices.WaitFor(PLAYER_NOTIFY_LOCATED_PLAY));
}

TEST_F(TransportTest, SpaceStartsNothingWhileSomethingHoldsItBackButAlwaysStops)
{
    CMidiEvent* doomed = AddNote(1, 0);
    struct Case {
        const char* name;
        std::function<void()> hold, release;
    };
    std::unique_ptr<CDocModalScope> dialog;
    const Case cases[] = {
        {"a modal edit tool", [&] { m_doc->SetEditLock(1, FALSE); }, [&] { m_doc->SetEditLock(0, FALSE); }},
        {"a modal dialog", [&] { dialog = std::make_unique<CDocModalScope>(m_doc.get()); }, [&] { dialog.reset(); }},
        {"an edit request blinking",
         [&] {
             auto list = std::make_unique<CEventList>();
             list->Add(doomed);
             const STickRange range{0, 239};
             auto request = std::make_unique<CEditRequest>(m_doc.get());
             request->SetDelete(std::move(list), &range);
             ASSERT_TRUE(m_doc->SubmitEditRequest(std::move(request)));
         },
         [&] { m_frame.RunCallbackTimer(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.hold();
        m_doc->TogglePlay();
        m_doc->PlaySoloTrack();
        Command(ID_PLAY_START);
        EXPECT_FALSE(Playing());
        c.release();
    }

    // A playing song stops even under the edit lock.
    m_doc->TogglePlay();
    WaitUntilPlaying();
    m_doc->SetEditLock(1, FALSE);
    m_doc->TogglePlay();
    EXPECT_FALSE(Playing());
}

TEST_F(TransportTest, SPlaysTheActiveMidiTrackAlone)
{
    // Nothing for a track that is not a MIDI track, none at all, or with a tool window active.
    Song().SetActiveTrack(Song().GetTabTrack());
    m_doc->PlaySoloTrack();
    Song().SetActiveTrack(nullptr);
    m_doc->PlaySoloTrack();
    Song().SetActiveTrack(&Track(3));
    m_frame.toolWindowActive = true;
    m_doc->PlaySoloTrack();
    EXPECT_FALSE(Playing());
    EXPECT_EQ(Song().GetSingleTrackId(), CSong::kAllTracks);

    m_frame.toolWindowActive = false;
    m_doc->PlaySoloTrack();
    EXPECT_TRUE(Playing());
    EXPECT_EQ(Song().GetSingleTrackId(), Track(3).GetId());
    WaitUntilPlaying();
    // The Play menu's "play this track" stops it, and plays the track alone again.
    Command(ID_PLAY_TRACK);
    EXPECT_FALSE(Playing());
    EXPECT_EQ(Song().GetSingleTrackId(), CSong::kAllTracks);
    Command(ID_PLAY_TRACK);
    EXPECT_EQ(Song().GetSingleTrackId(), Track(3).GetId());
}

TEST_F(TransportTest, TheLocateCommandsStopAtTheSongsEdgesAndDropTheMarks)
{
    ASSERT_EQ(Song().GetSongEnd(), (kLastSongBar + 1) * kBar);
    struct Case {
        int from;
        UINT command;
        int to;
    };
    const Case cases[] = {
        {960, ID_PLAY_PREV_BAR, 0},                         // the first bar stays
        {2 * kBar + 100, ID_PLAY_PREV_BAR, kBar},
        {kLastSongBar * kBar + 10, ID_PLAY_NEXT_BAR, (kLastSongBar + 1) * kBar},
        {7 * kBar, ID_PLAY_NEXT_BAR, (kLastSongBar + 1) * kBar},  // never past the song's end
        {kBar, ID_PLAY_NEXT_BAR, 2 * kBar},
        {3000, ID_PLAY_TO_HEAD, 0},
        {100, ID_PLAY_TO_END, kLastSongBar * kBar},             // the last bar's start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        SCOPED_TRACE(c.from);
        m_doc->GetPlayer()->Locate(c.from, false);
        Song().SetPosition(CSong::POS_RANGE_START, 0);
        Song().SetPosition(CSong::POS_RANGE_END, 3 * kBar);
        Track(0).GetParts().begin()->second->GetEvents().begin()->second->SetSelected(true);
        m_frame.calls.clear();
        m_view.updates.clear();
        m_doc->TogglePlay();
        m_doc->TogglePlay();
        ASSERT_NE(m_doc->GetPlayStartTick(), -1);

        Command(c.command);
        EXPECT_EQ(Position(), c.to);
        EXPECT_EQ(m_doc->GetPlayStartTick(), -1);
        EXPECT_EQ(Song().GetPosition(CSong::POS_RANGE_START), c.to);
        EXPECT_EQ(Song().GetPosition(CSong::POS_RANGE_END), c.to);
        EXPECT_EQ(m_frame.CountOf("ClearEditorSelections"), 1);
        ASSERT_EQ(m_view.updates.size(), 1u);
        EXPECT_EQ(m_view.updates[0].code, KIVHINT_SELECTION);
        EXPECT_EQ(m_view.updates[0].eventCount, 1);
    }

    // An editor's click on a time moves the active view's caret and the player, not while playing.
    m_doc->LocateTo(960);
    EXPECT_EQ(m_frame.locatedTicks, (std::vector<int>{960}));
    EXPECT_EQ(Position(), 960);
    m_doc->TogglePlay();
    WaitUntilPlaying();
    m_doc->LocateTo(3000);
    Command(ID_PLAY_TO_HEAD);
    EXPECT_EQ(m_frame.locatedTicks.size(), 1u);
    EXPECT_EQ(Position(), 960);
}

TEST_F(TransportTest, RecordingNeedsOneRecordTarget)
{
    Song().SetLoop(true);
    Command(ID_PLAY_RECORD);
    EXPECT_EQ(BoxTexts(), (std::vector<CString>{"未设置录音用音轨"}));
    EXPECT_EQ(CModalRunner::Get().MessageBoxesShown()[0].type & MB_ICONMASK, UINT(MB_ICONHAND));
    EXPECT_TRUE(Song().IsLoop());
    EXPECT_FALSE(State(ID_PLAY_RECORD).m_bEnabled);

    // One target at a time; special tracks are never one.
    m_doc->SetTrackRecordFlag(2, TRUE);
    m_doc->SetTrackRecordFlag(5, TRUE);
    m_doc->SetTrackRecordFlag(STI_TAB, TRUE);
    EXPECT_FALSE(Track(2).IsRecord());
    EXPECT_TRUE(Track(5).IsRecord());
    EXPECT_EQ(m_doc->FindRecordTarget(), &Track(5));

    GetPortEntry(2)->SetDevice(m_pDevice.get());  // an input to record from
    Command(ID_PLAY_RECORD);
    EXPECT_FALSE(Song().IsLoop());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Song().IsRecording() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_TRUE(Song().IsRecording());
    EXPECT_EQ(State(ID_PLAY_RECORD).m_nCheck, 1);
    EXPECT_EQ(State(ID_PLAY_LOOP).m_bEnabled, FALSE);

    // The target gone, the record flag left behind goes too.
    m_doc->SetTrackRecordFlag(5, FALSE);
    const CCmdUI record = State(ID_PLAY_RECORD);
    EXPECT_FALSE(record.m_bEnabled);
    EXPECT_EQ(record.m_nCheck, 0);
    EXPECT_FALSE(Song().IsRecording());
    GetPortEntry(2)->SetDevice(nullptr);
}

TEST_F(TransportTest, ThePlayMenuFollowsThePlayerAndTheEditLock)
{
    m_doc->SetTrackRecordFlag(1, TRUE);
    Song().SetLoop(true);
    const UINT idleOnly[] = {ID_PLAY_START, ID_PLAY_TRACK, ID_PLAY_SOUND_OFF, ID_PLAY_PREV_BAR, ID_PLAY_NEXT_BAR,
                             ID_PLAY_RECORD, ID_PLAY_TO_HEAD, ID_PLAY_TO_END};
    struct Case {
        const char* name;
        bool playing;
        int lock;
    };
    for (const Case& c : {Case{"idle", false, 0}, Case{"playing", true, 0}, Case{"edit lock", false, 1}}) {
        SCOPED_TRACE(c.name);
        if (c.playing) {
            m_doc->TogglePlay();
            WaitUntilPlaying();
        }
        m_doc->SetEditLock(c.lock, FALSE);
        const bool open = c.lock == 0;
        EXPECT_EQ(bool(State(ID_PLAY_TOGGLE).m_bEnabled), open);
        EXPECT_EQ(bool(State(ID_PLAY_STOP).m_bEnabled), open && c.playing);
        EXPECT_EQ(bool(State(ID_PLAY_STOP_RETURN).m_bEnabled), open && c.playing);
        for (UINT id : idleOnly)
            EXPECT_EQ(bool(State(id).m_bEnabled), open && !c.playing) << id;
        if (open) {
            EXPECT_TRUE(State(ID_PLAY_LOOP).m_bEnabled);
            EXPECT_EQ(State(ID_PLAY_LOOP).m_nCheck, 1);
        }
        m_doc->SetEditLock(0, FALSE);
        if (c.playing)
            m_doc->TogglePlay();
    }
    Command(ID_PLAY_LOOP);
    EXPECT_FALSE(Song().IsLoop());
    EXPECT_EQ(State(ID_PLAY_LOOP).m_nCheck, 0);
}

TEST_F(TransportTest, FromTheStartRequestOnNothingEditsTheSong)
{
    CMidiEvent* note = AddNote(1, 0);
    note->SetSelected(true);
    const std::vector<BYTE> before = SongBytes();
    {
        // The MIDI thread cannot begin while the song is held here: the start is only requested.
        CSongLock lock = Song().Lock();
        m_doc->TogglePlay();
        EXPECT_TRUE(m_doc->IsBusy(CKivDoc::BUSY_PLAYING));
        m_doc->OnEditDelete();
        EXPECT_FALSE(m_doc->TransposeSelection(1));
        EXPECT_FALSE(State(ID_EDIT_UNDO).m_bEnabled);
        EXPECT_FALSE(State(ID_FILE_SAVE).m_bEnabled);
        EXPECT_EQ(SongBytes(), before);
    }
    WaitUntilPlaying();
    EXPECT_EQ(m_doc->GetUndoStack()->GetCount(), 0);
}

TEST_F(TransportTest, PlayingFromBarTwentySendsTheSongsProgramsBeforeTheFirstNote)
{
    // The new song's program change of track 1 at bar 1 becomes 24 (nylon guitar).
    for (const auto& entry : Track(0).GetParts().begin()->second->GetEvents())
        if (auto* midi = dynamic_cast<CMidiEvent*>(entry.second); midi && midi->GetKind() == MEK_PROGRAM_CHANGE)
            midi->SetA(24);
    AddNote(0, 19 * kBar, 64);
    m_doc->GetPlayer()->Locate(19 * kBar, false);
    Captured();
    m_doc->TogglePlay();
    WaitUntilPlaying();
    std::vector<std::string> sent;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::find(sent.begin(), sent.end(), "90 40 64") == sent.end() && std::chrono::steady_clock::now() < deadline) {
        for (const Bytes& bytes : Captured())
            sent.push_back(Hex(bytes));
        std::this_thread::yield();
    }
    const auto note = std::find(sent.begin(), sent.end(), "90 40 64");
    ASSERT_NE(note, sent.end());
    EXPECT_NE(std::find(sent.begin(), note, "C0 18"), note);
    EXPECT_NE(std::find(sent.begin(), note, "B0 0B 64"), note);  // expression 100 of the new song
}

}  // namespace
