/*
 * Converts text between UTF-8, CP936 and UTF-16LE with iconv. Each conversion drives
 * Converter::Run, which converts up to the first bytes it cannot handle and moves the input view
 * there; the caller then gives up, or adds a replacement, skips some input and runs again. Pure
 * ASCII bypasses iconv in the CP936 functions, because its bytes are the same in both encodings.
 */
#include "Cp936.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace kiv {
namespace {

// iconv descriptors are not safe to share between threads (the MIDI thread decodes file texts
// too), so each thread keeps its own, opened on first use.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from))
    {
        // iconv_open signals failure with -1, not null. Throwing here means the destructor never
        // sees that value, and the thread_local object is built anew at the next call.
        if (m_cd == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
    }
    ~Converter() { iconv_close(m_cd); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    enum class Stop { Ok, Invalid, Incomplete };

    // Converts as much as it can into out; stops at the first byte sequence it cannot convert
    // and leaves `in` pointing there.
    Stop Run(std::string_view& in, std::string& out)
    {
        // Puts the descriptor back in its initial state, since an earlier run may have stopped
        // partway through a text.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char buf[1024];
        Stop stop = Stop::Ok;
        while (srcLeft > 0) {
            char* dst = buf;
            size_t dstLeft = sizeof buf;
            size_t r = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
            out.append(buf, dst - buf);
            if (r != size_t(-1))
                continue;
            // Only buf was full; its content is already in out, so the next pass starts with an
            // empty buffer.
            if (errno == E2BIG)
                continue;
            // EINVAL means the input ends inside a character. The callers here treat both kinds of
            // stop alike.
            stop = errno == EINVAL ? Stop::Incomplete : Stop::Invalid;
            break;
        }
        char* dst = buf;
        size_t dstLeft = sizeof buf;
        // Writes out whatever the descriptor still holds back, also after an early stop, so the
        // text before the stop is complete.
        iconv(m_cd, nullptr, nullptr, &dst, &dstLeft);
        out.append(buf, dst - buf);
        in = std::string_view(src, srcLeft);
        return stop;
    }

private:
    iconv_t m_cd;
};

Converter& FromCp936() { thread_local Converter c("UTF-8", "CP936"); return c; }
Converter& ToCp936() { thread_local Converter c("CP936", "UTF-8"); return c; }
Converter& FromUtf16() { thread_local Converter c("UTF-8", "UTF-16LE"); return c; }
// Naming the byte order keeps iconv from putting a byte order mark before the text.
Converter& ToUtf16() { thread_local Converter c("UTF-16LE", "UTF-8"); return c; }

bool IsAscii(std::string_view s)
{
    for (unsigned char ch : s)
        if (ch >= 0x80)
            return false;
    return true;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the UTF-8 sequence that starts with this byte, 1 for a stray byte.
size_t Utf8SequenceLength(unsigned char lead)
{
    // Tested from the longest down: 0xE4 fails the first test and gives 3, while a continuation
    // byte such as 0x9F falls through to 1.
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

}  // namespace

bool IsValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The top bits of the lead byte give the number of continuation bytes: 0xE4 >> 4 is 14, so
        // 2. A continuation byte in lead position, or 0xF8 and above, gives -1.
        const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // i + extra is the index of the last continuation byte and must lie inside the text, so a
        // sequence cut off at the end is refused before it is read.
        if (extra < 0 || (extra > 0 && i + extra >= text.size()))
            return false;
        for (int k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += std::size_t(extra) + 1;
    }
    return true;
}

std::string FileNameToText(std::string_view name)
{
    return IsValidUtf8(name) ? std::string(name) : Cp936ToUtf8(name);
}

std::string Cp936ToUtf8(std::string_view cp936)
{
    if (IsAscii(cp936))
        return std::string(cp936);
    std::string out;
    // Two CP936 bytes commonly become three in UTF-8; this is only an estimate, and out grows when
    // it falls short.
    out.reserve(cp936.size() * 3 / 2);
    while (!cp936.empty()) {
        if (FromCp936().Run(cp936, out) == Converter::Stop::Ok)
            break;
        out += kReplacement;
        // A lead byte followed by a bad trail: drop the lead only, the trail may be ASCII.
        cp936.remove_prefix(1);
    }
    return out;
}

std::optional<std::string> Utf8ToCp936(std::string_view utf8)
{
    if (IsAscii(utf8))
        return std::string(utf8);
    std::string out;
    // Text converted before the stop is discarded, so the caller gets the whole text or nothing.
    if (ToCp936().Run(utf8, out) != Converter::Stop::Ok)
        return std::nullopt;
    return out;
}

std::string Utf8ToCp936Lossy(std::string_view utf8)
{
    if (IsAscii(utf8))
        return std::string(utf8);
    std::string out;
    while (!utf8.empty()) {
        if (ToCp936().Run(utf8, out) == Converter::Stop::Ok)
            break;
        out += '?';
        // Skipping the whole sequence gives one '?' for a character rather than one for each of
        // its bytes; min covers a sequence cut short at the end.
        utf8.remove_prefix(std::min(utf8.size(), Utf8SequenceLength(static_cast<unsigned char>(utf8[0]))));
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16)
{
    std::string bytes;
    bytes.reserve(utf16.size() * 2);
    // Shifting puts the low byte first whatever the machine's own byte order: 0x4E2D becomes 2D
    // 4E.
    for (char16_t u : utf16) {
        bytes += char(u & 0xFF);
        bytes += char(u >> 8);
    }
    std::string_view in(bytes);
    std::string out;
    while (!in.empty()) {
        if (FromUtf16().Run(in, out) == Converter::Stop::Ok)
            break;
        out += kReplacement;
        // Drops a single code unit, so the unit after an unpaired surrogate still gets converted.
        in.remove_prefix(std::min<size_t>(in.size(), 2));
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8)
{
    std::string_view in(utf8);
    std::string bytes;
    while (!in.empty()) {
        if (ToUtf16().Run(in, bytes) == Converter::Stop::Ok)
            break;
        // This is U+FFFD with its low byte first, as bytes holds UTF-16LE.
        bytes += "\xFD\xFF";
        in.remove_prefix(std::min(in.size(), Utf8SequenceLength(static_cast<unsigned char>(in[0]))));
    }
    std::u16string out;
    out.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        out += char16_t(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
    return out;
}

}  // namespace kiv
