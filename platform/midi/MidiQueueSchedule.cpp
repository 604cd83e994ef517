#include "MidiQueueSchedule.h"

#include <algorithm>

namespace kiv {

namespace {

// How long after its time a queued message may still be on its way: the queue's timer ticks
// coarsely (a millisecond, or a jiffy on older kernels).
constexpr MidiStamp kDeliveryLag = 10'000'000;

}  // namespace

MidiQueueSchedule::QueueTime MidiQueueSchedule::Place(MidiStamp stamp, MidiStamp now)
{
    if (stamp <= now && !MayBeWaiting(now))
        return kAtOnce;
    // A time already past on the queue's clock is delivered at once, after what waits before it.
    const QueueTime at = std::max({stamp > 0 ? stamp - m_queueZero : 0, m_last, QueueTime(0)});
    m_last = at;
    return at;
}

bool MidiQueueSchedule::MayBeWaiting(MidiStamp now) const
{
    return m_last != kAtOnce && now < m_queueZero + m_last + kDeliveryLag;
}

}  // namespace kiv
