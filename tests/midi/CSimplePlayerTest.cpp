// The player and its MIDI thread: playing through the real thread and timer, locate rules, stop,
// the end of the thread, and the commands the thread carries out.
#include "PlayerFixture.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "CDirectMusic.h"
#include "CDirectMusicPort.h"
#include "CMidiDeviceDX.h"
#include "MemoryMidiPorts.h"
#include "ThreadMessageQueue.h"

namespace {

using namespace std::chrono_literals;

// Drives a real player, its MIDI thread and timer against a captured output port and a log of
// notices. Calls on the player become commands that its thread handles later and in order, so a
// test waits for a notice before it looks at the song or the captured bytes. A command that posts
// no notice is followed by one that does, often a Locate. Song data shared with the thread is
// touched under the song lock once the thread may be using it. Other tests cover a thread that
// ends early, one that hangs, and one denied a raised priority.
class CSimplePlayerTest : public PlayerFixture {};

// Turns each message into text such as "90 3C 64", so that a failed comparison prints readable
// bytes.
std::vector<std::string> HexAll(const Messages& messages)
{
    std::vector<std::string> text;
    for (const Bytes& bytes : messages) {
        std::string line;
        for (BYTE b : bytes) {
            // Four chars hold the longest piece: a space, two hex digits and the terminating null.
            // The space is left out while the line is still empty.
            char part[4];
            std::snprintf(part, sizeof part, "%s%02X", line.empty() ? "" : " ", b);
            line += part;
        }
        text.push_back(line);
    }
    return text;
}

// Four notes start 120 ticks apart and last 100, so each release goes out before the next note
// begins. Keys 60 to 63 appear as 3C to 3F, and a release is a 90 message with velocity 00.
TEST_F(CSimplePlayerTest, PlaysASongThroughTheTimerAndStopsAtItsEnd)
{
    // A one-bar song: two seconds.
    for (int i = 0; i < 4; ++i)
        PutNote(0, i * 120, 60 + i, 100);
    {
        CSongLock lock = m_song->Lock();
        ASSERT_EQ(m_song->GetSongEnd(), kBar);
    }
    MakePlayer();
    m_player->Locate(0, true);
    m_player->StartTimer();
    ASSERT_TRUE(m_notices.WaitFor(PLAYER_NOTIFY_STOPPED));
    EXPECT_FALSE(m_player->IsPlaying());
    std::vector<WPARAM> codes;
    // Position and device reset notices are dropped, so that just the order of the others is
    // compared. The test calls Locate once, so the second LOCATED_PLAY comes with the start of the
    // timer.
    for (const auto& notice : m_notices.Take()) {
        if (notice.first != PLAYER_NOTIFY_POSITION && notice.first != PLAYER_NOTIFY_DEVICES_RESET)
            codes.push_back(notice.first);
    }
    EXPECT_EQ(codes, (std::vector<WPARAM>{PLAYER_NOTIFY_LOCATED_PLAY, PLAYER_NOTIFY_LOCATED_PLAY,
                                          PLAYER_NOTIFY_STARTED, PLAYER_NOTIFY_PLAYING, PLAYER_NOTIFY_STOPPED}));
    std::vector<std::string> notes;
    for (const std::string& text : HexAll(Captured())) {
        if (text[0] == '9')
            notes.push_back(text);
    }
    EXPECT_EQ(notes, (std::vector<std::string>{"90 3C 64", "90 3C 00", "90 3D 64", "90 3D 00", "90 3E 64",
                                               "90 3E 00", "90 3F 64", "90 3F 00"}));
    // The timer was stopped by the scheduler itself: Stop finds nothing playing.
    const auto before = std::chrono::steady_clock::now();
    // Stop answers false after stopping a playing song too, so it is the time limit below that
    // shows it did not wait here.
    EXPECT_FALSE(m_player->Stop());
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
}

TEST_F(CSimplePlayerTest, LocateSetsThePositionAndAnEmptyRangeButNotWhilePlaying)
{
    MakePlayer();
    m_song->SetNoteRange(40, 50);
    // With false the answer is LOCATED, with true LOCATED_PLAY. This call also collapses the range
    // to 960..960 and clears the note range, whose low end goes from 40 to -1.
    m_player->Locate(960, false);
    ASSERT_TRUE(m_notices.WaitFor(PLAYER_NOTIFY_LOCATED));
    EXPECT_EQ(m_notices.Take(), (std::vector<WaitableNoticeLog::Notice>{{PLAYER_NOTIFY_LOCATED, 960}}));
    EXPECT_EQ(m_song->GetPosition(CSong::POS_CURRENT), 960);
    EXPECT_EQ(m_song->GetPosition(CSong::POS_RANGE_START), 960);
    EXPECT_EQ(m_song->GetPosition(CSong::POS_RANGE_END), 960);
    EXPECT_EQ(m_song->GetNoteRangeLow(), -1);

    // A range stays as it is.
    m_song->SetPosition(CSong::POS_RANGE_END, 3 * kBar);
    m_player->Locate(480, true);
    ASSERT_TRUE(m_notices.WaitFor(PLAYER_NOTIFY_LOCATED_PLAY));
    EXPECT_EQ(m_song->GetPosition(CSong::POS_RANGE_START), 960);

    // While playing, Locate changes nothing.
    PutNote(0, 0, 60, 4 * kBar);
    // Start and end are both 960 again, so the range is empty before playing starts. The four-bar
    // note keeps the song going during the checks below.
    m_song->SetPosition(CSong::POS_RANGE_END, 960);
    m_player->StartTimer();
    ASSERT_TRUE(m_notices.WaitFor(PLAYER_NOTIFY_STARTED));
    ASSERT_TRUE(m_player->IsPlaying());
    m_notices.Take();
    m_player->Locate(1920, false);
    // A refused Locate posts nothing that could be waited for, so the thread gets a fixed time in
    // which a wrong notice would show up.
    std::this_thread::sleep_for(50ms);
    for (const auto& notice : m_notices.Take())
        EXPECT_NE(notice.first, PLAYER_NOTIFY_LOCATED);
    EXPECT_FALSE(m_player->Stop());
}

// IsPlaying must be true as soon as StartTimer returns, not when the thread gets round to it.
// Otherwise the Locate inside the block would be accepted and the position would be 960 instead of
// 0.
TEST_F(CSimplePlayerTest, PlayingFromTheStartRequestOnBeforeTheThreadHasBegun)
{
    MakePlayer();
    {
        // The MIDI thread cannot begin while the song is locked here.
        CSongLock lock = m_song->Lock();
        m_player->StartTimer();
        EXPECT_TRUE(m_player->IsPlaying());
        m_player->Locate(960, false);  // refused: playing
    }
    // The wait comes after the block because the thread needs the song lock to begin; waiting with
    // the lock held could not succeed.
    ASSERT_TRUE(m_notices.WaitFor(PLAYER_NOTIFY_STARTED));
    EXPECT_EQ(m_song->GetPosition(CSong::POS_CURRENT), 0);
    EXPECT_FALSE(m_player->Stop());
    EXPECT_FALSE(m_player->IsPlaying());
}

TEST_F(CSimplePlayerTest, StopWithoutATimerAnswersAtOnce)
{
    MakePlayer();
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(m_player->Stop());
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
}

TEST_F(CSimplePlayerTest, APlayerWhoseThreadHasEndedIsDestroyedAtOnce)
{
    MakePlayer();
    // Ends the thread's loop without the player's doing, so the destructor meets a thread that is
    // already gone and must not wait for its answer.
    ASSERT_TRUE(kiv::PostThreadMessage(m_player->GetThreadId(), WM_QUIT, 0, 0));
    std::this_thread::sleep_for(50ms);
    const auto before = std::chrono::steady_clock::now();
    m_player.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
}

// A receiver that keeps the MIDI thread inside its notice until the test lets it go, as a
// device or receiver that hangs would.
class HoldingListener : public CNotifyTarget {
public:
    BOOL PostNotify(UINT, WPARAM, LPARAM) override
    {
        std::unique_lock lock(m_mutex);
        m_bEntered = true;
        m_changed.notify_all();
        // Waiting gives up the mutex, which lets WaitEntered and Release take it meanwhile. The
        // released flag is never reset, so later notices pass straight through.
        m_changed.wait(lock, [this] { return m_bReleased; });
        return TRUE;
    }
    bool WaitEntered()
    {
        std::unique_lock lock(m_mutex);
        // Answers false if no notice has arrived within ten seconds, so a broken player fails the
        // test instead of hanging it.
        return m_changed.wait_for(lock, 10s, [this] { return m_bEntered; });
    }
    void Release()
    {
        std::lock_guard lock(m_mutex);
        m_bReleased = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    // Serves both conditions, entered and released; each waiter therefore checks its own flag on
    // waking.
    std::condition_variable m_changed;
    bool m_bEntered = false;
    bool m_bReleased = false;
};

// A song that says when it goes.
class WatchedSong : public CSong {
public:
    explicit WatchedSong(std::atomic<bool>& gone) : m_gone(gone) {}
    // Runs before the CSong destructor, so the flag means that destruction has begun. It is atomic
    // because the song may be destroyed on another thread than the one that reads it.
    ~WatchedSong() override { m_gone.store(true); }

private:
    std::atomic<bool>& m_gone;
};

// The receiver blocks the thread inside the first Locate's notice, and the player is destroyed
// meanwhile. The destructor must give up after its timeout, show one error and leave the song
// alive for the thread, which still has the second Locate to handle.
TEST_F(CSimplePlayerTest, AThreadThatDoesNotEndIsReportedAndLeftToEndByItselfWithItsSong)
{
    HoldingListener listener;
    WaitableNoticeLog later;
    // The timeout is shared by all players, so the old value is kept and put back at the end.
    const DWORD timeout = CSimplePlayer::GetQuitTimeout();
    CSimplePlayer::SetQuitTimeout(100);
    std::atomic<bool> songGone{false};
    auto song = std::make_unique<WatchedSong>(songGone);
    auto player = std::make_unique<CSimplePlayer>(song.get(), &listener);
    player->AddListener(&later);
    // Hands the song's ownership to the player; the raw pointer given to the constructor stays
    // valid because the object itself does not move.
    player->GiveSong(std::move(song));
    player->Locate(0, false);
    ASSERT_TRUE(listener.WaitEntered());
    // Queued behind the notice under way: the thread reads the song once it is let go.
    player->Locate(960, false);
    const auto before = std::chrono::steady_clock::now();
    player.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
    ASSERT_EQ(m_alerts.Shown().size(), 1u);
    EXPECT_EQ(m_alerts.Shown()[0].kind, EMidiAlert::Error);
    EXPECT_EQ(CSimplePlayer::CountAbandonedThreads(), 1);
    // The thread is still held in the notice, so this short join has to fail and the song has to
    // be there still.
    EXPECT_FALSE(CSimplePlayer::JoinAbandonedThreads(10ms));
    EXPECT_FALSE(songGone.load());
    listener.Release();
    // The join must come before the test ends, because the listener the thread is leaving and the
    // flag the song writes to are locals here.
    EXPECT_TRUE(CSimplePlayer::JoinAbandonedThreads(10s));
    EXPECT_EQ(CSimplePlayer::CountAbandonedThreads(), 0);
    EXPECT_TRUE(songGone.load());
    // The receivers went with the player: nothing reached them after it.
    EXPECT_TRUE(later.Take().empty());
    CSimplePlayer::SetQuitTimeout(timeout);
}

TEST(CSimplePlayerPriorityTest, AMidiThreadLeftAtNormalPriorityIsToldOnce)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer stops a forked child that starts threads";
#endif
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run as a user without the right to raise a thread";
    // A child process as a user who may raise no thread, with players that have no song.
    const pid_t child = fork();
    if (child == 0) {
        const rlimit none{0, 0};
        constexpr uid_t kNobody = 65534;
        // The group is changed before the user, because after setuid the process no longer has the
        // right to change it. Exit code 64 lies outside the four result bits, 0 to 15, and so
        // marks a failed setup.
        if (setrlimit(RLIMIT_RTPRIO, &none) != 0 || setrlimit(RLIMIT_NICE, &none) != 0 || setgid(kNobody) != 0
            || setuid(kNobody) != 0)
            _exit(64);
        const bool before = CSimplePlayer::TakeLowPriorityNotice();
        // Creates a player and destroys it at once; the notice it leaves behind can still be taken
        // afterwards.
        std::make_unique<CSimplePlayer>(nullptr, nullptr).reset();
        const bool first = CSimplePlayer::TakeLowPriorityNotice();
        const bool again = CSimplePlayer::TakeLowPriorityNotice();
        std::make_unique<CSimplePlayer>(nullptr, nullptr).reset();
        const bool afterSecondPlayer = CSimplePlayer::TakeLowPriorityNotice();
        // Packs the four answers into the exit code. Only the first take after the first player
        // may be true, which gives 1 << 1 = 2; a repeated notice would add 4 or 8. _exit skips the
        // exit handlers inherited from the test process.
        _exit(int(before) | int(first) << 1 | int(again) << 2 | int(afterSecondPlayer) << 3);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 64) << "could not become an unprivileged user";
    EXPECT_EQ(WEXITSTATUS(status), 1 << 1) << "bits: before, first, again, after a second player";
}

// The tempo scale goes last because its notice shows that the mixer commands before it, which post
// none, have been handled.
TEST_F(CSimplePlayerTest, MixerCommandsReachTheOpenEntries)
{
    MakePlayer();
    m_player->SetChannelVolume(0, 3, 90);
    m_player->SetChannelVolume(0, 3, 90);  // the sent record drops the repeat
    m_player->SetChannelPan(0, 3, 20);
    m_player->SetChannelReverb(5, 3, 20);  // an entry without a device
    m_player->SetReverb(50);
    m_player->SetMasterVolume(0x2000);
    m_player->SetTempoScale(150);
    ASSERT_TRUE(m_notices.WaitFor(PLAYER_NOTIFY_TEMPO_SCALE));
    const std::vector<std::string> sent = HexAll(Captured());
    // One volume, one pan, sixteen reverb messages for channels 0 to 15, and one master volume: 19
    // in all. The repeated volume and the entry without a device add nothing.
    ASSERT_EQ(sent.size(), 1u + 1u + 16u + 1u);
    EXPECT_EQ(sent[0], "B3 07 5A");
    EXPECT_EQ(sent[1], "B3 0A 14");
    EXPECT_EQ(sent[2], "B0 5B 32");
    EXPECT_EQ(sent[17], "BF 5B 32");
    // The 14-bit value 0x2000 travels as two 7-bit halves, low first: 00, then 0x2000 >> 7 = 40.
    EXPECT_EQ(sent[18], "F0 7F 7F 04 01 00 40 F7");
    EXPECT_EQ(m_notices.Take(), (std::vector<WaitableNoticeLog::Notice>{{PLAYER_NOTIFY_TEMPO_SCALE, 150}}));
    // The entry without a device keeps a record of controller values although no bytes went out
    // for it.
    EXPECT_EQ(GetPortEntry(5)->GetSentController(3, 91), 40);
}

TEST_F(CSimplePlayerTest, TransposeLeavesTheDrumTrackAlone)
{
    MakePlayer();
    // The notice carries the 30 that was asked for, while the tracks other than the drum track end
    // up with 24.
    m_player->SetTranspose(30);
    ASSERT_TRUE(m_notices.WaitFor(PLAYER_NOTIFY_TRANSPOSE));
    EXPECT_EQ(m_notices.Take(), (std::vector<WaitableNoticeLog::Notice>{{PLAYER_NOTIFY_TRANSPOSE, 30}}));
    CSongLock lock = m_song->Lock();
    for (CTrack* track : m_song->GetTracks()) {
        auto* midi = static_cast<CMidiTrack*>(track);
        EXPECT_EQ(midi->GetTransposition(), midi->GetId() == CSong::kDrumTrackId ? 0 : 24) << midi->GetId();
    }
}

TEST_F(CSimplePlayerTest, TheRecordFlagNeedsARecordTrack)
{
    MakePlayer();
    m_player->SetRecording(true);
    m_player->Locate(0, false);  // a command after it, to know it has been handled
    ASSERT_TRUE(m_notices.WaitFor(PLAYER_NOTIFY_LOCATED));
    EXPECT_FALSE(m_song->IsRecording());
    {
        CSongLock lock = m_song->Lock();
        Track(0).SetRecord(true);
        Track(0).SetSelected(true);
    }
    // Clears the first LOCATED notice; left in the log, it could satisfy the next wait before the
    // second SetRecording has been handled.
    m_notices.Take();
    m_player->SetRecording(true);
    m_player->Locate(0, false);
    ASSERT_TRUE(m_notices.WaitFor(PLAYER_NOTIFY_LOCATED));
    EXPECT_TRUE(m_song->IsRecording());

    // Recording starts with the timer: notice 9 after the start.
    m_notices.Take();
    m_song->SetMetronome(false);
    m_player->StartTimer();
    ASSERT_TRUE(m_notices.WaitFor(PLAYER_NOTIFY_RECORD_STARTED));
    EXPECT_FALSE(m_player->Stop());
}

TEST_F(CSimplePlayerTest, ResetDevicesAndAllNotesOffCommands)
{
    {
        CSongLock lock = m_song->Lock();
        m_song->SetResetKind(RESET_GM);
    }
    m_pEntry->SetResetKind(RESET_GM);
    MakePlayer();
    m_player->ResetDevices(true);
    ASSERT_TRUE(m_notices.WaitFor(PLAYER_NOTIFY_DEVICES_RESET));
    m_player->AllNotesOff();
    m_player->Locate(0, false);
    ASSERT_TRUE(m_notices.WaitFor(PLAYER_NOTIFY_LOCATED));
    const std::vector<std::string> sent = HexAll(Captured());
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0], "F0 7E 7F 09 01 F7");
    // Skipping the two digits of the status byte matches the message on whatever channel it was
    // sent. Two rounds of 16 channels make 32.
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const std::string& s) { return s.substr(2) == " 7B 00"; }),
              32);  // the command's and the locate's
}

TEST_F(CSimplePlayerTest, TheThreadWakesForInputOnceTheInputDeviceIsSet)
{
    CDirectMusicPort* port = CDirectMusic::FindPort(kiv::MemoryMidiPorts::kInputPortId);
    ASSERT_NE(port, nullptr);
    CMidiDeviceDX device("input", port);
    CPortEntry* input = GetPortEntry(2);
    input->SetFlags(MIDI_DEVICE_INPUT);
    input->SetDevice(&device);
    ASSERT_EQ(input->GetDevice(), &device);
    // ReadInput calls this once for each message it hands over, with the address of the counter as
    // context. It captures nothing, so it converts to a plain function pointer.
    auto count = [](const BYTE*, DWORD, void* context) { ++*static_cast<int*>(context); };

    // The device is open but not the thread's input: what arrives stays unread.
    MakePlayer();
    kiv::MemoryMidiPorts::FeedInput({0x90, 0x3C, 0x40});
    std::this_thread::sleep_for(100ms);
    int left = 0;
    // Reading here also takes the message out of the port, so the second half starts with nothing
    // unread.
    port->ReadInput(count, &left);
    EXPECT_EQ(left, 1);

    // Once it is, the thread reads what arrives.
    m_player->SetInputDevice(&device);
    // Its notice shows that the thread has already handled SetInputDevice before the next bytes
    // arrive.
    m_player->Locate(0, false);
    ASSERT_TRUE(m_notices.WaitFor(PLAYER_NOTIFY_LOCATED));
    kiv::MemoryMidiPorts::FeedInput({0x90, 0x3E, 0x40});
    std::this_thread::sleep_for(500ms);
    left = 0;
    port->ReadInput(count, &left);
    EXPECT_EQ(left, 0);

    // The player goes first, so its thread no longer uses the device; then the entry lets go of
    // it, because the device is a local that ends with this test.
    m_player.reset();
    input->SetDevice(nullptr);
}

}  // namespace
