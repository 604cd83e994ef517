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

// Writes the number at `at` and returns where the next one goes.
BYTE* PutNumber(BYTE* at, std::int64_t value)
{
    // Small either side of 0: a sign bit at the bottom.
    std::uint64_t z = (std::uint64_t(value) << 1) ^ std::uint64_t(value >> 63);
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
    if (at != end && !(*at & 0x80)) {
        const BYTE b = *at++;
        return std::int64_t(b >> 1) ^ -std::int64_t(b & 1);
    }
    std::uint64_t z = 0;
    for (int shift = 0, n = 0;; shift += 7, ++n) {
        if (at == end || n == kMostNumberBytes)
            ThrowFormatError();
        const BYTE b = *at++;
        z |= std::uint64_t(b & 0x7F) << shift;
        if (!(b & 0x80))
            break;
    }
    return std::int64_t(z >> 1) ^ -std::int64_t(z & 1);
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
    // Packed in place, then appended at once: half a million events a push.
    BYTE packed[kNumbersPerEvent * kMostNumberBytes];
    BYTE* at = packed;
    at = PutNumber(at, std::int64_t(e.serial) - m_last.serial);
    at = PutNumber(at, std::int64_t(e.part) - m_last.part);
    at = PutNumber(at, std::int64_t(e.fromKey) - m_last.fromKey);
    at = PutNumber(at, e.fromRank);
    at = PutNumber(at, (std::int64_t(e.toKey) - e.fromKey) - (std::int64_t(m_last.toKey) - m_last.fromKey));
    at = PutNumber(at, e.toRank);
    at = PutNumber(at, std::int64_t(e.toTick) - e.toKey);
    m_bytes.insert(m_bytes.end(), packed, at);
    m_last = e;
    ++m_nCount;
}

void CMovedEvents::Finish()
{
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
    std::int64_t serial = 0, part = 0, fromKey = 0, distance = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        serial += TakeNumber(at, end);
        part += TakeNumber(at, end);
        fromKey += TakeNumber(at, end);
        const std::int64_t fromRank = TakeNumber(at, end);
        distance += TakeNumber(at, end);
        const std::int64_t toRank = TakeNumber(at, end);
        const std::int64_t toKey = fromKey + distance;
        const std::int64_t toTick = toKey + TakeNumber(at, end);
        events.push_back({AsInt(serial), AsInt(part), AsInt(fromKey), AsInt(fromRank), AsInt(toKey), AsInt(toRank),
                          AsInt(toTick)});
        // The sums stay those of int32 values, as they were written.
        serial = events.back().serial;
        part = events.back().part;
        fromKey = events.back().fromKey;
        distance = std::int64_t(events.back().toKey) - events.back().fromKey;
    }
    if (at != end)
        ThrowFormatError();
}
