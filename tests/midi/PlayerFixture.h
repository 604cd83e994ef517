#pragma once
// A player on its own MIDI thread over the capture port, with a song of sixteen MIDI tracks and a
// receiver of its notices that the test can wait on.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "CBeatMap.h"
#include "CKeySigMap.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CNotifyTarget.h"
#include "CPlaybackClock.h"
#include "CSimplePlayer.h"
#include "CSong.h"
#include "CTempoMap.h"
#include "EPlayerNotify.h"
#include "MidiMessages.h"
#include "PortTableFixture.h"
#include "SongGlobals.h"

class WaitableNoticeLog : public CNotifyTarget {
public:
    using Notice = std::pair<WPARAM, LPARAM>;

    BOOL PostNotify(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_KIV_PLAYER_NOTIFY)
            return TRUE;
        std::lock_guard lock(m_mutex);
        m_notices.emplace_back(wParam, lParam);
        m_changed.notify_all();
        return TRUE;
    }
    // Waits until a notice with the code has come (true), at most the timeout.
    bool WaitFor(WPARAM code, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] {
            for (const Notice& notice : m_notices) {
                if (notice.first == code)
                    return true;
            }
            return false;
        });
    }
    // Waits until the notices received so far (all of them, since the last Take) satisfy the
    // predicate (true), at most the timeout.
    template <class Pred>
    bool WaitUntil(Pred pred, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return pred(std::as_const(m_notices)); });
    }
    std::vector<Notice> Take()
    {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_notices, {});
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Notice> m_notices;
};

// A clock the test moves by hand while the MIDI thread reads it.
class SharedManualClock : public CPlaybackClock {
public:
    kiv::MidiStamp Now() override { return now.load(std::memory_order_relaxed); }
    void Pause(DWORD milliseconds) override
    {
        now.fetch_add(kiv::MidiStamp(milliseconds) * 1'000'000, std::memory_order_relaxed);
    }

    std::atomic<kiv::MidiStamp> now{5'000'000'000};
};

class PlayerFixture : public PortTableFixture {
protected:
    static constexpr int kBar = 1920;

    void SetUp() override
    {
        PortTableFixture::SetUp();
        RestoreSongGlobals();
        m_pEntry->SetResetKind(RESET_NONE);
        m_song = MakeSixteenTrackSong();
    }
    void TearDown() override
    {
        m_player.reset();
        m_song.reset();
        RestoreSongGlobals();
        PortTableFixture::TearDown();
    }
    void MakePlayer() { m_player = std::make_unique<CSimplePlayer>(m_song.get(), &m_notices); }

    CMidiTrack& Track(int index) { return *static_cast<CMidiTrack*>(GetTrackAt(m_song->GetTracks(), index)); }
    CMidiEvent* PutNote(int trackIndex, int tick, int key = 60, int length = 240)
    {
        auto* note = new CMidiEvent(0, 0, tick, MEK_NOTE, key, 100, 0, length);
        CSongLock lock = m_song->Lock();
        EXPECT_TRUE(m_song->InsertTrackEvent(&Track(trackIndex), note));
        return note;
    }

    WaitableNoticeLog m_notices;
    std::unique_ptr<CSong> m_song;
    std::unique_ptr<CSimplePlayer> m_player;
};
