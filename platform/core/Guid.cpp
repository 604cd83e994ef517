/*
 * Turns a GUID into its braced text form and back. Reading checks the length and punctuation
 * first, so the digit fields can then be taken from fixed positions, and it fills a local GUID
 * that replaces the caller's only once every field has parsed.
 */
#include "Guid.h"

#include <cstdio>

namespace kiv {
namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The value of count hexadecimal digits at text[pos], or -1 when one is not a digit.
long long HexField(std::string_view text, std::size_t pos, std::size_t count)
{
    // The wide type holds eight digits, up to FFFFFFFF, and still leaves -1 free to mean failure.
    // The caller must make sure that pos + count lies within text.
    long long value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        const int digit = HexValue(text[i]);
        if (digit < 0)
            return -1;
        // Each digit moves the earlier ones up one place: "2F" gives 2, then 2 * 16 + 15 = 47.
        value = value * 16 + digit;
    }
    return value;
}

}  // namespace

std::string GuidToString(const GUID& guid)
{
    // The form has 38 characters, and the last byte is for the terminating NUL.
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  unsigned(guid.Data1), unsigned(guid.Data2), unsigned(guid.Data3), guid.Data4[0],
                  guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                  guid.Data4[6], guid.Data4[7]);
    return text;
}

bool GuidFromString(std::string_view text, GUID& guid)
{
    if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' || text[14] != '-' ||
        text[19] != '-' || text[24] != '-')
        return false;
    GUID parsed;
    const long long data1 = HexField(text, 1, 8);
    const long long data2 = HexField(text, 10, 4);
    const long long data3 = HexField(text, 15, 4);
    if (data1 < 0 || data2 < 0 || data3 < 0)
        return false;
    parsed.Data1 = DWORD(data1);
    parsed.Data2 = WORD(data2);
    parsed.Data3 = WORD(data3);
    // The last eight bytes: two before the fourth hyphen, six after it.
    static constexpr std::size_t kBytePos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        const long long byte = HexField(text, kBytePos[i], 2);
        if (byte < 0)
            return false;
        parsed.Data4[i] = BYTE(byte);
    }
    guid = parsed;
    return true;
}

}  // namespace kiv
