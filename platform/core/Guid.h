#pragma once
// A 16-byte identifier laid out as the system's GUID: the first three fields are numbers (their
// text form is big-endian hexadecimal), the last eight bytes are kept in order.
#include <cstring>
#include <string>
#include <string_view>

#include "WinTypes.h"

struct GUID {
    DWORD Data1 = 0;
    WORD Data2 = 0;
    WORD Data3 = 0;
    BYTE Data4[8] = {};

    friend bool operator==(const GUID& a, const GUID& b)
    {
        return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
               std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
    }
};

namespace kiv {

// The registry text form, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in capitals.
std::string GuidToString(const GUID& guid);
// Parses exactly that form (hexadecimal digits in either case); anything else answers false and
// leaves guid alone.
bool GuidFromString(std::string_view text, GUID& guid);

}  // namespace kiv
