// Player notices: delivery order, one copy per receiver, removal, closing.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

#include "CBroadcaster.h"
#include "CNotifyTarget.h"
#include "EPlayerNotify.h"
#include "MidiMessages.h"

namespace {

using Notice = std::tuple<UINT, WPARAM, LPARAM>;

// Receivers that record or block stand in for windows, and a broadcaster sends them notices from
// the test's thread or from a worker. What each receiver recorded shows the order, the number of
// copies and where delivery stopped. The recording one guards its list with a mutex, as notices
// can arrive on a worker thread while the test's own thread is running. The holding one stops the
// broadcasting thread inside a delivery, so that closing can be tried at a known moment. A last
// test pins message numbers and the packing of notice values.
class RecordingTarget : public CNotifyTarget {
public:
    BOOL PostNotify(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        std::lock_guard lock(m_mutex);
        m_notices.emplace_back(message, wParam, lParam);
        return TRUE;
    }
    std::vector<Notice> Notices()
    {
        // Returns a copy made under the lock, so the caller can look through it without holding
        // the mutex.
        std::lock_guard lock(m_mutex);
        return m_notices;
    }

private:
    std::mutex m_mutex;
    std::vector<Notice> m_notices;
};

TEST(CBroadcasterTest, NoticesFromAWorkerArriveInOrderOncePerReceiver)
{
    CBroadcaster broadcaster;
    RecordingTarget first, second, coming;
    broadcaster.AddWindow(&first);
    broadcaster.AddWindow(&second);
    // The same receiver a second time: it must still get each notice once, or its list would not
    // equal the expected one below.
    broadcaster.AddWindow(&first);

    constexpr int kCount = 500;
    std::thread worker([&] {
        for (int i = 0; i < kCount; ++i)
            broadcaster.Broadcast(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_POSITION, i);
    });
    // A receiver that comes and goes meanwhile sees an ordered part of the stream.
    for (int i = 0; i < 100; ++i) {
        broadcaster.AddWindow(&coming);
        broadcaster.RemoveWindow(&coming);
    }
    // After the join all 500 broadcasts have returned, so the lists are complete when compared.
    worker.join();

    std::vector<Notice> expected;
    for (int i = 0; i < kCount; ++i)
        expected.emplace_back(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_POSITION, i);
    EXPECT_EQ(first.Notices(), expected);
    EXPECT_EQ(second.Notices(), expected);
    const std::vector<Notice> part = coming.Notices();
    // Strictly rising numbers rule out both swapped and repeated notices, while gaps are fine,
    // since the receiver was away at times. It may have got none at all; starting at 1 makes the
    // loop skip an empty list.
    for (size_t i = 1; i < part.size(); ++i)
        EXPECT_LT(std::get<2>(part[i - 1]), std::get<2>(part[i]));
}

TEST(CBroadcasterTest, ARemovedReceiverGetsOnlyTheNoticesBeforeItsRemoval)
{
    CBroadcaster broadcaster;
    RecordingTarget stays, leaves;
    // With no receiver added, Broadcast returns FALSE; with two it returns TRUE below.
    EXPECT_EQ(broadcaster.Broadcast(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_STARTED, 0), FALSE);
    broadcaster.AddWindow(&leaves);
    broadcaster.AddWindow(&stays);
    EXPECT_EQ(broadcaster.Broadcast(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_LOCATED, 960), TRUE);
    broadcaster.RemoveWindow(&leaves);
    broadcaster.Broadcast(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_STOPPED, 0);
    EXPECT_EQ(leaves.Notices(), (std::vector<Notice>{{WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_LOCATED, 960}}));
    EXPECT_EQ(stays.Notices(), (std::vector<Notice>{{WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_LOCATED, 960},
                                                    {WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_STOPPED, 0}}));
}

// Holds the broadcasting thread inside its first notice until released.
class HoldingTarget : public RecordingTarget {
public:
    BOOL PostNotify(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        {
            std::unique_lock lock(m_mutex);
            m_bEntered = true;
            m_changed.notify_all();
            // Waiting gives up the mutex, so Release can take it and set the flag. This mutex is
            // the class's own and is let go before the base records the notice under its separate
            // one.
            m_changed.wait(lock, [this] { return m_bReleased; });
        }
        return RecordingTarget::PostNotify(message, wParam, lParam);
    }
    void WaitEntered()
    {
        std::unique_lock lock(m_mutex);
        // The flag is checked before sleeping, so it does not matter if the worker got into
        // PostNotify first.
        m_changed.wait(lock, [this] { return m_bEntered; });
    }
    void Release()
    {
        std::lock_guard lock(m_mutex);
        m_bReleased = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_bEntered = false;
    bool m_bReleased = false;
};

TEST(CBroadcasterTest, AClosedBroadcasterReachesNoReceiverNotEvenTheRestOfABroadcastUnderWay)
{
    using namespace std::chrono_literals;
    CBroadcaster broadcaster;
    HoldingTarget holding;
    RecordingTarget after;
    broadcaster.AddWindow(&holding);
    broadcaster.AddWindow(&after);
    std::thread worker([&] { broadcaster.Broadcast(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_STOPPED, 0); });
    // Without this wait Close could run before the worker's broadcast had begun, and would find
    // nothing to wait for.
    holding.WaitEntered();
    // The receiver under way does not return: Close gives up waiting for it.
    EXPECT_FALSE(broadcaster.Close(10ms));
    holding.Release();
    worker.join();
    // The notice already being delivered is still recorded once the receiver is released; the one
    // meant for the next receiver is dropped.
    EXPECT_EQ(holding.Notices().size(), 1u);
    EXPECT_TRUE(after.Notices().empty());
    EXPECT_EQ(broadcaster.Broadcast(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_LOCATED, 0), FALSE);
    EXPECT_EQ(holding.Notices().size(), 1u);
    // With no broadcast under way, Close answers at once that none is.
    EXPECT_TRUE(broadcaster.Close(0ms));
}

TEST(PlayerNotifyTest, MessageNumbersAndPackedValues)
{
    EXPECT_EQ(WM_KIV_PLAYER_NOTIFY, 0x83E8u);
    EXPECT_EQ(WM_KIV_MIDI_COMMAND, 0x844Cu);
    EXPECT_EQ(WM_KIV_TIMER_COMMAND, 0x84B0u);
    struct Case {
        LPARAM value;
        DWORD expected;
    } cases[] = {
        {PlayerNotifyEventValue(2, 3, 0x45, 0x12), 0x02034512},
        {PlayerNotifyEventValue(-1, 4, 7, 100), 0xFF040764},
        {PlayerNotifyEventValue(300, 3, 0x1FF, -1), 0x2C03FFFF},
        {PlayerNotifyInputValue(1, 0x90, 60, 100), 0x0190643C},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DWORD(c.value), c.expected);
}

}  // namespace
