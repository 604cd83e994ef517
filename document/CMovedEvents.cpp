#include "CMovedEvents.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "CArchive.h"
#include "CException.h"
#include "SpareVector.h"

namespace {

// Each event takes a byte a number at least.
constexpr size_t kNumbersPerEvent = 7;
// A 64-bit number takes ten bytes at most, seven bits each.
constexpr int kMostNumberBytes = 10;

// Small either side of 0: a sign bit at the bottom.
std::uint64_t ZigZag(std::int64_t value)
{
    return (std::uint64_t(value) << 1) ^ std::uint64_t(value >> 63);
}

std::int64_t UnZigZag(std::uint64_t z)
{
    return std::int64_t(z >> 1) ^ -std::int64_t(z & 1);
}

// Writes the number at `at` and returns where the next one goes.
BYTE* PutNumber(BYTE* at, std::int64_t value)
{
    std::uint64_t z = ZigZag(value);
    while (z >= 0x80) {
        *at++ = BYTE(z | 0x80);
        z >>= 7;
    }
    *at++ = BYTE(z);
    return at;
}

std::int64_t TakeNumber(const BYTE*& at, const BYTE* end)
{
    // A block's numbers are mostly a byte each.
    if (at != end && !(*at & 0x80))
        return UnZigZag(*at++);
    std::uint64_t z = 0;
    for (int shift = 0, n = 0;; shift += 7, ++n) {
        if (at == end || n == kMostNumberBytes)
            ThrowFormatError();
        const BYTE b = *at++;
        z |= std::uint64_t(b & 0x7F) << shift;
        if (!(b & 0x80))
            break;
    }
    return UnZigZag(z);
}

int AsInt(std::int64_t value)
{
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        ThrowFormatError();
    return int(value);
}

void PutWord(std::vector<BYTE>& bytes, size_t at, std::int32_t value)
{
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

}  // namespace

CMovedEvents::CMovedEvents(std::vector<BYTE>& bytes) : m_bytes(bytes), m_nHeader(bytes.size())
{
    m_bytes.resize(m_nHeader + 2 * sizeof(std::int32_t));
}

void CMovedEvents::Add(const SEvent& e)
{
    if (m_chunk.size() - m_nChunk < kNumbersPerEvent * kMostNumberBytes)
        Flush();
    const std::int64_t numbers[kNumbersPerEvent] = {
        std::int64_t(e.serial) - m_last.serial,
        std::int64_t(e.part) - m_last.part,
        std::int64_t(e.fromKey) - m_last.fromKey,
        e.fromRank,
        (std::int64_t(e.toKey) - e.fromKey) - (std::int64_t(m_last.toKey) - m_last.fromKey),
        e.toRank,
        std::int64_t(e.toTick) - e.toKey,
    };
    BYTE* at = m_chunk.data() + m_nChunk;
    // A block's event: every number a byte.
    std::uint64_t zigzags[kNumbersPerEvent];
    std::uint64_t any = 0;
    for (size_t k = 0; k < kNumbersPerEvent; ++k)
        any |= zigzags[k] = ZigZag(numbers[k]);
    if (any < 0x80) {
        for (std::uint64_t z : zigzags)
            *at++ = BYTE(z);
    } else {
        for (std::int64_t number : numbers)
            at = PutNumber(at, number);
    }
    m_nChunk = size_t(at - m_chunk.data());
    m_last = e;
    ++m_nCount;
}

void CMovedEvents::Flush()
{
    m_bytes.insert(m_bytes.end(), m_chunk.data(), m_chunk.data() + m_nChunk);
    m_nChunk = 0;
}

void CMovedEvents::Finish()
{
    Flush();
    PutWord(m_bytes, m_nHeader, m_nCount);
    PutWord(m_bytes, m_nHeader + sizeof(std::int32_t), std::int32_t(m_bytes.size() - m_nHeader - 2 * sizeof(std::int32_t)));
}

void CMovedEvents::Read(CArchive& ar, std::vector<SEvent>& events)
{
    std::int32_t count = 0, length = 0;
    ar >> count >> length;
    if (count < 0 || length < 0 || ULONGLONG(length) > ar.BytesLeft() || size_t(count) > size_t(length) / kNumbersPerEvent)
        ThrowFormatError();
    kiv::CSpareVector<BYTE> spare;
    std::vector<BYTE>& packed = *spare;
    packed.resize(static_cast<size_t>(length));
    ar.ReadExact(packed.data(), packed.size());
    const BYTE* at = packed.data();
    const BYTE* end = at + packed.size();
    events.clear();
    events.reserve(size_t(count));
    for (std::int32_t i = 0; i < count; ++i) {
        // Each number adds to the event before's (its distance moved, for the key it goes to).
        const SEvent last = events.empty() ? SEvent{} : events.back();
        std::int64_t d[kNumbersPerEvent];
        // A block's event: every number a byte.
        if (end - at >= std::ptrdiff_t(kNumbersPerEvent) && (at[0] | at[1] | at[2] | at[3] | at[4] | at[5] | at[6]) < 0x80) {
            for (std::int64_t& number : d)
                number = UnZigZag(*at++);
        } else {
            for (std::int64_t& number : d)
                number = TakeNumber(at, end);
        }
        const std::int64_t fromKey = last.fromKey + d[2];
        const std::int64_t toKey = fromKey + (std::int64_t(last.toKey) - last.fromKey) + d[4];
        events.push_back({AsInt(last.serial + d[0]), AsInt(last.part + d[1]), AsInt(fromKey), AsInt(d[3]), AsInt(toKey),
                          AsInt(d[5]), AsInt(toKey + d[6])});
    }
    if (at != end)
        ThrowFormatError();
}
