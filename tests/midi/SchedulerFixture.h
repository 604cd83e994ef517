#pragma once
// A scheduler driven by hand: a clock the test moves, periods the test runs, a song of sixteen
// MIDI tracks, the port table over the capture port (entry 0) and a recorder of the notices.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CBeatMap.h"
#include "CKeySigMap.h"
#include "CMidiEvent.h"
#include "CMidiThreadCore.h"
#include "CMidiTrack.h"
#include "CNotifyTarget.h"
#include "CPart.h"
#include "CPlaybackClock.h"
#include "CSong.h"
#include "CTempoMap.h"
#include "CThreadMessage.h"
#include "EPlayerNotify.h"
#include "MidiMessages.h"
#include "PortTableFixture.h"
#include "SongGlobals.h"
#include "Thread.h"
#include "ThreadMessageQueue.h"

class ManualClock : public CPlaybackClock {
public:
    kiv::MidiStamp Now() override { return now; }
    void Pause(DWORD milliseconds) override
    {
        now += kiv::MidiStamp(milliseconds) * 1'000'000;
        pauses.push_back(milliseconds);
    }

    kiv::MidiStamp now = 5'000'000'000;
    std::vector<DWORD> pauses;
};

using Notice = std::pair<WPARAM, LPARAM>;
using Notices = std::vector<Notice>;

class NoticeLog : public CNotifyTarget {
public:
    BOOL PostNotify(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_KIV_PLAYER_NOTIFY)
            notices.emplace_back(wParam, lParam);
        return TRUE;
    }
    Notices Take() { return std::exchange(notices, {}); }

    Notices notices;
};

// Captured messages as hex text ("90 3C 64"), easier to read in a failure than byte vectors.
inline std::string Hex(const Bytes& bytes)
{
    std::string text;
    for (BYTE b : bytes) {
        char part[4];
        std::snprintf(part, sizeof part, "%s%02X", text.empty() ? "" : " ", b);
        text += part;
    }
    return text;
}

class SchedulerFixture : public PortTableFixture {
protected:
    static constexpr int kBar = 1920;
    static constexpr kiv::MidiStamp kMs = 1'000'000;

    void SetUp() override
    {
        PortTableFixture::SetUp();
        RestoreSongGlobals();
        // Most cases leave the reset out: it only adds its pause and its message to every start.
        m_pEntry->SetResetKind(RESET_NONE);
        m_song = MakeSixteenTrackSong();
        m_core = std::make_unique<CMidiThreadCore>(m_clock);
        m_core->SetSong(m_song.get());
        // The scheduler posts its timer-stop command here; the queue exists from the first peek.
        kiv::ThreadMessage none;
        kiv::PeekThreadMessage(none, false);
        m_core->SetThreadId(kiv::CurrentThreadId());
        m_core->AddWindow(&m_notices);
    }
    void TearDown() override
    {
        TakeTimerStops();
        m_core.reset();
        m_song.reset();
        RestoreSongGlobals();
        PortTableFixture::TearDown();
    }

    CMidiTrack& Track(int index) { return *static_cast<CMidiTrack*>(GetTrackAt(m_song->GetTracks(), index)); }
    CMidiEvent* Put(CMidiTrack& track, CMidiEvent* event)
    {
        EXPECT_TRUE(m_song->InsertTrackEvent(&track, event));
        return event;
    }
    CMidiEvent* PutNote(int trackIndex, int tick, int key = 60, int length = 480, int velocity = 100)
    {
        return Put(Track(trackIndex), new CMidiEvent(0, 0, tick, MEK_NOTE, key, velocity, 0, length));
    }
    CMidiEvent* PutControl(int trackIndex, int tick, int controller, int value)
    {
        return Put(Track(trackIndex), new CMidiEvent(0, 0, tick, MEK_CONTROL_CHANGE, controller, value, 0, 0));
    }

    // The timer starts: what the MIDI thread's OnStarted does for the scheduler.
    void Start(int position = 0)
    {
        m_song->SetPosition(CSong::POS_CURRENT, position);
        m_core->Start();
    }
    // Runs periods of periodMs each.
    void Periods(int count, int periodMs = 10)
    {
        for (int i = 0; i < count; ++i) {
            m_clock.now += periodMs * kMs;
            m_core->Tick();
        }
    }
    // Runs 10 ms periods until the scheduler stops (at most limit of them); answers how many ran.
    int PlayToStop(int limit = 100000)
    {
        int count = 0;
        while (m_core->GetState() != CMidiThreadCore::STATE_STOPPED && count < limit) {
            Periods(1);
            ++count;
        }
        return count;
    }
    // The timer-stop commands the scheduler posted to its thread (this one).
    int TakeTimerStops()
    {
        int stops = 0;
        kiv::ThreadMessage message;
        while (kiv::PeekThreadMessage(message, true)) {
            std::unique_ptr<CThreadMessage> command(CThreadMessage::FromLParam(message.lParam));
            if (message.message == WM_KIV_TIMER_COMMAND && command
                && command->GetSubCommand() == TIMER_COMMAND_STOP)
                ++stops;
        }
        return stops;
    }
    // The captured messages as hex text; channel-voice messages only with voiceOnly.
    static std::vector<std::string> CapturedText()
    {
        std::vector<std::string> text;
        for (const Bytes& bytes : Captured())
            text.push_back(Hex(bytes));
        return text;
    }
    // The captured note-ons and note-offs (as note-ons of velocity 0), as hex text.
    static std::vector<std::string> CapturedNotes()
    {
        std::vector<std::string> text;
        for (const Bytes& bytes : Captured()) {
            if (!bytes.empty() && (bytes[0] & 0xF0) == 0x90)
                text.push_back(Hex(bytes));
        }
        return text;
    }
    std::vector<WPARAM> NoticeCodes()
    {
        std::vector<WPARAM> codes;
        for (const Notice& notice : m_notices.Take())
            codes.push_back(notice.first);
        return codes;
    }
    LPARAM CoreAddress() const { return reinterpret_cast<LPARAM>(m_core.get()); }

    ManualClock m_clock;
    NoticeLog m_notices;
    std::unique_ptr<CSong> m_song;
    std::unique_ptr<CMidiThreadCore> m_core;
};
