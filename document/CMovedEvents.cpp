#include "CMovedEvents.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "CArchive.h"
#include "CException.h"
#include "SpareVector.h"

namespace {

constexpr size_t kNumbersPerEvent = CMovedEvents::kNumbersPerEvent;
constexpr int kMostNumberBytes = CMovedEvents::kMostNumberBytes;

std::int64_t UnZigZag(std::uint64_t z)
{
    return std::int64_t(z >> 1) ^ -std::int64_t(z & 1);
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

void CMovedEvents::PutHeader(std::vector<BYTE>& bytes, std::size_t header, std::size_t count)
{
    PutWord(bytes, header, std::int32_t(count));
    PutWord(bytes, header + sizeof(std::int32_t), std::int32_t(bytes.size() - header - 2 * sizeof(std::int32_t)));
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
    // Each number adds to the event before's (its distance moved, for the key it goes to).
    SEvent last{};
    events.clear();
    events.reserve(size_t(count));
    for (std::int32_t i = 0; i < count; ++i) {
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
        last = {AsInt(last.serial + d[0]), AsInt(last.part + d[1]), AsInt(fromKey), AsInt(d[3]), AsInt(toKey),
                AsInt(d[5]), AsInt(toKey + d[6])};
        events.push_back(last);
    }
    if (at != end)
        ThrowFormatError();
}
