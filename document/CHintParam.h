#pragma once
// The 32-bit hint value of a document update as its two halves: the code (EKivHint, low word)
// and the track id or parameter (high word, signed, so that special tracks and
// KIVHINT_ALL_TRACKS come back negative). Senders build the value, receivers split it.
#include <cstdint>

#include "WinTypes.h"

class CHintParam {
public:
    CHintParam(int code, int track) : code(std::int16_t(code)), track(std::int16_t(track)) {}
    explicit CHintParam(LPARAM hint)
        : code(std::int16_t(hint & 0xFFFF)), track(std::int16_t((hint >> 16) & 0xFFFF))
    {
    }
    virtual ~CHintParam() = default;

    LPARAM Value() const { return LPARAM(DWORD(std::uint16_t(code)) | (DWORD(std::uint16_t(track)) << 16)); }

    std::int16_t code;
    std::int16_t track;
};

// The hint value of a code and a track id or parameter.
inline LPARAM MakeHint(int code, int track = 0)
{
    return CHintParam(code, track).Value();
}
