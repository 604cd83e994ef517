/*
 * Stores records of stamp, length and bytes back to back in a byte ring shared by one writer and
 * one reader. Push copies a whole record before it advances m_written; Front reads the record at
 * m_read, and Pop advances m_read past it, which frees the space. The counters are not reduced to
 * the ring's size; the mask turns them into positions.
 */
#include "MidiStampQueue.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace kiv {

namespace {

// A record: the stamp, the length in bytes (32 bits), then the bytes.
constexpr size_t kHeaderSize = sizeof(MidiStamp) + sizeof(std::uint32_t);

// Starts at 64, so even a capacity of 0 leaves room for the header; 100 gives 128. The power of
// two is what lets m_mask replace a modulo.
size_t RoundUpToPowerOfTwo(size_t n)
{
    size_t power = 64;
    while (power < n)
        power <<= 1;
    return power;
}

}  // namespace

MidiStampQueue::MidiStampQueue(size_t capacityBytes)
    : m_ring(new BYTE[RoundUpToPowerOfTwo(capacityBytes)]),
      m_mask(RoundUpToPowerOfTwo(capacityBytes) - 1),
      m_unwrapped(new BYTE[RoundUpToPowerOfTwo(capacityBytes)])
{
}

MidiStampQueue::~MidiStampQueue() = default;

size_t MidiStampQueue::MaxLength() const
{
    return m_mask + 1 - kHeaderSize;
}

bool MidiStampQueue::Push(MidiStamp stamp, const BYTE* data, size_t length)
{
    if (length > MaxLength())
        return false;
    const size_t written = m_written.load(std::memory_order_relaxed);
    const size_t read = m_read.load(std::memory_order_acquire);
    // written - read is the fill. With 100 of 128 bytes filled, 28 are free, so a message of up to
    // 16 bytes fits behind its 12-byte header.
    if (kHeaderSize + length > m_mask + 1 - (written - read))
        return false;
    const auto length32 = std::uint32_t(length);
    BYTE header[kHeaderSize];
    std::memcpy(header, &stamp, sizeof stamp);
    std::memcpy(header + sizeof stamp, &length32, sizeof length32);
    size_t index = written;
    for (const auto& [from, size] : {std::pair<const BYTE*, size_t>{header, kHeaderSize}, {data, length}}) {
        const size_t at = index & m_mask;
        // Splits a piece at the ring's end: 12 bytes at position 120 of 128 become 8 there and 4
        // at position 0.
        const size_t first = std::min(size, m_mask + 1 - at);
        if (first)
            std::memcpy(&m_ring[at], from, first);
        if (size > first)
            std::memcpy(&m_ring[0], from + first, size - first);
        index += size;
    }
    // Stored last and with release, so a reader that sees the new count also sees the copied
    // bytes.
    m_written.store(index, std::memory_order_release);
    return true;
}

void MidiStampQueue::CopyOut(size_t index, void* to, size_t length) const
{
    const size_t at = index & m_mask;
    const size_t first = std::min(length, m_mask + 1 - at);
    std::memcpy(to, &m_ring[at], first);
    if (length > first)
        std::memcpy(static_cast<BYTE*>(to) + first, &m_ring[0], length - first);
}

bool MidiStampQueue::Front(Message& message)
{
    const size_t read = m_read.load(std::memory_order_relaxed);
    if (m_written.load(std::memory_order_acquire) == read) {
        m_frontSize = 0;
        return false;
    }
    BYTE header[kHeaderSize];
    CopyOut(read, header, kHeaderSize);
    std::uint32_t length = 0;
    std::memcpy(&message.stamp, header, sizeof message.stamp);
    std::memcpy(&length, header + sizeof message.stamp, sizeof length);
    message.length = length;
    const size_t at = (read + kHeaderSize) & m_mask;
    // A message in one piece is handed out in place. The sender cannot overwrite it, since its
    // space counts as filled until Pop.
    if (at + length <= m_mask + 1) {
        message.data = &m_ring[at];
    } else {
        CopyOut(read + kHeaderSize, m_unwrapped.get(), length);
        message.data = m_unwrapped.get();
    }
    m_frontSize = kHeaderSize + length;
    return true;
}

void MidiStampQueue::Pop()
{
    // Without a successful Front there is no record size to skip, so a second Pop in a row does
    // nothing.
    if (m_frontSize == 0)
        return;
    m_read.store(m_read.load(std::memory_order_relaxed) + m_frontSize, std::memory_order_release);
    m_frontSize = 0;
}

}  // namespace kiv
