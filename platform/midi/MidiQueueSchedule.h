#pragma once
// Where a stamped message bound for a device with a timed queue (the ALSA sequencer's) goes: out
// at once, or onto the queue at a time of the queue's own clock. A message never overtakes one
// sent before it: while messages may still wait on the queue, a later one goes behind them even
// when its stamp is earlier or it has none. One sender at a time.
#include <cstdint>

#include "MidiStamp.h"

namespace kiv {

class MidiQueueSchedule {
public:
    // Nanoseconds on the queue's clock, which reads 0 when the queue starts.
    using QueueTime = std::int64_t;
    static constexpr QueueTime kAtOnce = -1;

    // The steady time at which the queue's clock read 0; set when the queue starts and again
    // whenever the two clocks are compared, as they drift apart.
    void SetQueueZero(MidiStamp queueZero) { m_queueZero = queueZero; }

    // A message stamped stamp (0: none) sent at steady time now: kAtOnce, or the queue time to
    // deliver it at.
    QueueTime Place(MidiStamp stamp, MidiStamp now);

    // Whether a message placed on the queue may not have been delivered yet at now.
    bool MayBeWaiting(MidiStamp now) const;

private:
    MidiStamp m_queueZero = 0;
    QueueTime m_last = kAtOnce;  // the latest queue time placed
};

}  // namespace kiv
