#pragma once
// Stamped MIDI messages on their way from the senders to a synthesizer's audio renderer, in a
// fixed ring of bytes: a send never waits and never allocates, and the renderer reads without a
// lock. One sender at a time (the port's owner serialises the senders), one reader at a time.
#include <atomic>
#include <cstddef>
#include <memory>

#include "MidiStamp.h"
#include "WinTypes.h"

namespace kiv {

class MidiStampQueue {
public:
    // Holds messages of at most MaxLength() bytes in capacityBytes bytes; capacityBytes is
    // rounded up to a power of two.
    explicit MidiStampQueue(size_t capacityBytes);
    ~MidiStampQueue();
    MidiStampQueue(const MidiStampQueue&) = delete;
    MidiStampQueue& operator=(const MidiStampQueue&) = delete;

    size_t MaxLength() const;

    // Sender. Appends the message; false, and nothing queued, when it does not fit in the free
    // space.
    bool Push(MidiStamp stamp, const BYTE* data, size_t length);

    struct Message {
        MidiStamp stamp = 0;
        const BYTE* data = nullptr;
        size_t length = 0;
    };
    // Reader: the oldest message, left in the queue; its bytes stay valid until Pop. False when
    // the queue is empty.
    bool Front(Message& message);
    // Reader: removes the message Front returned.
    void Pop();

private:
    void CopyOut(size_t index, void* to, size_t length) const;

    std::unique_ptr<BYTE[]> m_ring;
    size_t m_mask;
    // Bytes written and read since the start; they only grow, and their difference is the fill.
    // The sender publishes with release what the reader acquires, and the other way round.
    alignas(64) std::atomic<size_t> m_written{0};
    alignas(64) std::atomic<size_t> m_read{0};
    // Reader only: a message that wraps round the ring's end is copied here whole.
    std::unique_ptr<BYTE[]> m_unwrapped;
    size_t m_frontSize = 0;  // the size of the record Front returned; 0 when none
};

}  // namespace kiv
