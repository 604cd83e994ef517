/*
 * Converts a snapshot's header between its fields and a fixed block of bytes. Serialize serves
 * both directions, so its two branches must keep the same offsets. The bytes are shifted by hand,
 * which makes the layout independent of the machine's byte order.
 */
#include "CCmdPacket.h"

#include <cstring>

#include "CArchive.h"

// Scope and kind keep only their low 8 bits, so 300 would become 44.
CCmdPacket::CCmdPacket(int scope, int kind, int hintCode, int track, int value, void* data)
    : scope(BYTE(scope)),
      kind(BYTE(kind)),
      track(std::int16_t(track)),
      hintCode(hintCode),
      value(value),
      data(data)
{
}

namespace {

void Put32(BYTE* out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[i] = BYTE(v >> (8 * i));
}

std::uint32_t Get32(const BYTE* in)
{
    return std::uint32_t(in[0]) | std::uint32_t(in[1]) << 8 | std::uint32_t(in[2]) << 16 |
           std::uint32_t(in[3]) << 24;
}

}  // namespace

void CCmdPacket::Serialize(CArchive& ar)
{
    // One raw block, written and read whole.
    BYTE header[kHeaderBytes];
    if (ar.IsStoring()) {
        header[0] = scope;
        header[1] = kind;
        // Going through the unsigned type keeps negative ids: -3 is stored as FD FF and reads back
        // as -3.
        header[2] = BYTE(std::uint16_t(track));
        header[3] = BYTE(std::uint16_t(track) >> 8);
        Put32(header + 4, std::uint32_t(hintCode));
        Put32(header + 8, std::uint32_t(value));
        ar.Write(header, kHeaderBytes);
    } else {
        ar.ReadExact(header, kHeaderBytes);
        scope = header[0];
        kind = header[1];
        track = std::int16_t(std::uint16_t(header[2] | header[3] << 8));
        hintCode = std::int32_t(Get32(header + 4));
        value = std::int32_t(Get32(header + 8));
    }
}
