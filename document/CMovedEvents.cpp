#include "CMovedEvents.h"

#include <bit>
#include <cstdint>
#include <cstring>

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
        // A block's event: every number a byte, read as one word in straight code (half a
        // million an undo).
        std::uint64_t word = 0;
        const bool wordLeft = end - at >= std::ptrdiff_t(sizeof word);
        if (wordLeft) {
            std::memcpy(&word, at, sizeof word);
            if constexpr (std::endian::native == std::endian::big)
                word = __builtin_bswap64(word);
        }
        if (wordLeft && (word & 0x0080808080808080) == 0) {
            d[0] = UnZigZag(word & 0xFF);
            d[1] = UnZigZag(word >> 8 & 0xFF);
            d[2] = UnZigZag(word >> 16 & 0xFF);
            d[3] = UnZigZag(word >> 24 & 0xFF);
            d[4] = UnZigZag(word >> 32 & 0xFF);
            d[5] = UnZigZag(word >> 40 & 0xFF);
            d[6] = UnZigZag(word >> 48 & 0xFF);
            at += kNumbersPerEvent;
        } else {
            for (std::int64_t& number : d)
                number = TakeNumber(at, end);
        }
        // A damaged number may take up to 64 bits: the sums wrap rather than overflow, and one
        // that wraps lands far outside int, where the test below refuses it.
        const auto add = [](std::int64_t a, std::int64_t b) { return std::int64_t(std::uint64_t(a) + std::uint64_t(b)); };
        const std::int64_t fromKey = add(last.fromKey, d[2]);
        const std::int64_t toKey = add(add(fromKey, std::int64_t(last.toKey) - last.fromKey), d[4]);
        const std::int64_t serial = add(last.serial, d[0]), part = add(last.part, d[1]), toTick = add(toKey, d[6]);
        // Each within int, told by one test: offset by 2^31 (unsigned, so that it too wraps),
        // none may need more than 32 bits.
        const auto offset = [](std::int64_t value) { return std::uint64_t(value) + (std::uint64_t(1) << 31); };
        if ((offset(serial) | offset(part) | offset(fromKey) | offset(d[3]) | offset(toKey) | offset(d[5]) |
             offset(toTick)) >> 32)
            ThrowFormatError();
        last = {int(serial), int(part), int(fromKey), int(d[3]), int(toKey), int(d[5]), int(toTick)};
        events.push_back(last);
    }
    if (at != end)
        ThrowFormatError();
}
