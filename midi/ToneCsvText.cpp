/*
 * Reads double-byte text line by line and searches it without mistaking a second byte for a
 * separator. ReadToneLine blanks a line whose byte pairs are malformed; the searches then step
 * through the text with CharLength and compare only at character starts. ToneFirstField builds on
 * that search and returns a view into the caller's line, which must outlive it.
 */
#include "ToneCsvText.h"

#include <climits>

#include "CArchive.h"

namespace kiv {
namespace {

// The longest row of a page is 128 cells of short names; anything far longer is not a tone file.
constexpr std::size_t kMaxLineBytes = 64 * 1024;

bool IsLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
bool IsTrailByte(unsigned char b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }
bool IsSpace(unsigned char b) { return b == ' ' || (b >= '\t' && b <= '\r'); }

// Checks byte ranges only, not whether a pair is an assigned character; a lone 0x80 passes as a
// single byte.
bool IsCp936(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b == 0xFF)
            return false;
        if (IsLeadByte(b)) {
            if (i + 1 >= text.size() || !IsTrailByte(static_cast<unsigned char>(text[i + 1])))
                return false;
            ++i;
        }
    }
    return true;
}

std::size_t CharLength(std::string_view text, std::size_t i)
{
    return IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
}

}  // namespace

bool ReadToneLine(CArchive& ar, std::string& line)
{
    line.clear();
    bool tooLong = false;
    bool any = false;
    char ch;
    while (ar.Read(&ch, 1) == 1) {
        any = true;
        if (ch == '\n')
            break;
        // Surplus bytes are still consumed up to the line feed, so the next call starts on the
        // next row.
        if (line.size() < kMaxLineBytes)
            line += ch;
        else
            tooLong = true;
    }
    if (!any)
        return false;
    // Trailing bytes of double-byte characters are never white space, so a byte-wise trim
    // cannot cut a character.
    std::size_t first = 0;
    std::size_t last = line.size();
    while (first < last && IsSpace(static_cast<unsigned char>(line[first])))
        ++first;
    while (last > first && IsSpace(static_cast<unsigned char>(line[last - 1])))
        --last;
    line = line.substr(first, last - first);
    if (tooLong || !IsCp936(line))
        line.clear();
    return true;
}

std::size_t FindToneChar(std::string_view text, char ch, std::size_t from)
{
    // Starts at 0 even for a larger from, since character boundaries are known only by walking
    // from the beginning.
    for (std::size_t i = 0; i < text.size(); i += CharLength(text, i)) {
        if (i >= from && text[i] == ch)
            return i;
    }
    return std::string_view::npos;
}

bool ToneLineContains(std::string_view line, std::string_view text)
{
    for (std::size_t i = 0; i < line.size(); i += CharLength(line, i)) {
        if (line.substr(i).starts_with(text))
            return true;
    }
    return false;
}

int ToneAtoi(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsSpace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Tested after each digit, so the long long cannot overflow. The digits of -2147483648
        // also end here and give INT_MIN, the exact value.
        if (value > INT_MAX)
            return negative ? INT_MIN : INT_MAX;
    }
    return int(negative ? -value : value);
}

std::string_view ToneFirstField(std::string_view line)
{
    const std::size_t comma = FindToneChar(line, ',');
    if (comma == std::string_view::npos)
        return {};
    const std::string_view rest = line.substr(comma + 1);
    // Without a second comma the length is npos, which takes the whole rest: "1,Piano" gives
    // "Piano".
    return rest.substr(0, FindToneChar(rest, ','));
}

}  // namespace kiv
