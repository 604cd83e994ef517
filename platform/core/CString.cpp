/*
 * Searches, cuts, edits, compares and formats text held in one std::string, working on single
 * bytes. Cutting and editing force int positions and counts into range through Clamp instead of
 * refusing them, while the searches answer -1 for a start out of range. Since nothing here looks
 * for character boundaries, callers must pick positions that do not fall inside a multibyte UTF-8
 * character. All formatting goes through FormatV, which the variadic functions share.
 */
#include "CString.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <strings.h>

namespace {

// Negative values become 0 and large ones become max: with max 5, -3 gives 0 and 9 gives 5.
size_t Clamp(int v, size_t max)
{
    return v <= 0 ? 0 : std::min(size_t(v), max);
}

bool IsSpace(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f';
}

}  // namespace

CString CString::Left(int count) const
{
    return CString(m_s.substr(0, Clamp(count, m_s.size())));
}

CString CString::Right(int count) const
{
    size_t n = Clamp(count, m_s.size());
    return CString(m_s.substr(m_s.size() - n));
}

CString CString::Mid(int first) const
{
    return CString(m_s.substr(Clamp(first, m_s.size())));
}

CString CString::Mid(int first, int count) const
{
    size_t f = Clamp(first, m_s.size());
    // The count is limited to what follows f: on a 5-byte string, Mid(3, 10) takes 2 bytes.
    return CString(m_s.substr(f, Clamp(count, m_s.size() - f)));
}

int CString::Find(char ch, int start) const
{
    // A start equal to the length is refused here, as no byte can stand there; the substring
    // search below accepts it.
    if (start < 0 || size_t(start) >= m_s.size())
        return -1;
    size_t p = m_s.find(ch, size_t(start));
    return p == std::string::npos ? -1 : int(p);
}

int CString::Find(std::string_view sub, int start) const
{
    // At the very end only an empty sub can match, and the answer is then the length.
    if (start < 0 || size_t(start) > m_s.size())
        return -1;
    size_t p = m_s.find(sub, size_t(start));
    return p == std::string::npos ? -1 : int(p);
}

int CString::ReverseFind(char ch) const
{
    size_t p = m_s.rfind(ch);
    return p == std::string::npos ? -1 : int(p);
}

int CString::FindOneOf(std::string_view chars) const
{
    size_t p = m_s.find_first_of(chars);
    return p == std::string::npos ? -1 : int(p);
}

int CString::Replace(std::string_view from, std::string_view to)
{
    // An empty pattern would match without moving pos forward, and the loop below would never end.
    if (from.empty())
        return 0;
    int n = 0;
    std::string out;
    size_t pos = 0;
    // The search goes on in the old text after each match, so replacements are not searched again:
    // "aaa" with "aa" to "b" gives "ba" and the answer 1.
    for (size_t hit; (hit = m_s.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
        out.append(m_s, pos, hit - pos);
        out += to;
        ++n;
    }
    // m_s stays untouched up to this point, so from and to may be views into this same string.
    if (n > 0) {
        out.append(m_s, pos);
        m_s = std::move(out);
    }
    return n;
}

int CString::Replace(char from, char to)
{
    int n = 0;
    for (char& ch : m_s)
        if (ch == from) {
            ch = to;
            ++n;
        }
    return n;
}

int CString::Remove(char ch)
{
    size_t before = m_s.size();
    std::erase(m_s, ch);
    return int(before - m_s.size());
}

int CString::Insert(int index, std::string_view s)
{
    m_s.insert(Clamp(index, m_s.size()), s);
    return GetLength();
}

int CString::Delete(int index, int count)
{
    size_t i = Clamp(index, m_s.size());
    m_s.erase(i, Clamp(count, m_s.size() - i));
    return GetLength();
}

CString& CString::MakeUpper()
{
    for (char& ch : m_s)
        if (ch >= 'a' && ch <= 'z')
            ch = char(ch - 'a' + 'A');
    return *this;
}

CString& CString::MakeLower()
{
    for (char& ch : m_s)
        if (ch >= 'A' && ch <= 'Z')
            ch = char(ch - 'A' + 'a');
    return *this;
}

CString& CString::Trim()
{
    return TrimRight().TrimLeft();
}

CString& CString::TrimLeft()
{
    size_t i = 0;
    while (i < m_s.size() && IsSpace(m_s[i]))
        ++i;
    m_s.erase(0, i);
    return *this;
}

CString& CString::TrimRight()
{
    while (!m_s.empty() && IsSpace(m_s.back()))
        m_s.pop_back();
    return *this;
}

CString& CString::TrimLeft(char ch)
{
    size_t i = 0;
    while (i < m_s.size() && m_s[i] == ch)
        ++i;
    m_s.erase(0, i);
    return *this;
}

CString& CString::TrimRight(char ch)
{
    while (!m_s.empty() && m_s.back() == ch)
        m_s.pop_back();
    return *this;
}

int CString::Compare(std::string_view other) const
{
    int c = std::string_view(m_s).compare(other);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int CString::CompareNoCase(std::string_view other) const
{
    size_t n = std::min(m_s.size(), other.size());
    for (size_t i = 0; i < n; ++i) {
        // Without the cast, bytes from 0x80 up could reach tolower as negative values, which it
        // does not accept.
        int a = std::tolower(static_cast<unsigned char>(m_s[i]));
        int b = std::tolower(static_cast<unsigned char>(other[i]));
        if (a != b)
            return a < b ? -1 : 1;
    }
    // When the common length matches, the shorter string sorts first: "ab" against "ABC" gives -1.
    return m_s.size() == other.size() ? 0 : (m_s.size() < other.size() ? -1 : 1);
}

void CString::FormatV(const char* format, va_list args)
{
    va_list copy;
    // vsnprintf uses up the list it is given, so the measuring pass gets a copy and args stays
    // fresh for the writing pass.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // A formatting error leaves the string empty rather than with its former text.
    if (n < 0) {
        m_s.clear();
        return;
    }
    // The extra byte takes the terminating NUL, which the resize drops again. Writing to a
    // separate buffer also lets an argument point into this string's own text.
    std::string out(size_t(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(size_t(n));
    m_s = std::move(out);
}

void CString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::AppendFormat(const char* format, ...)
{
    // Formatting into a separate string keeps the present text, which FormatV would replace, and
    // lets the arguments refer to it.
    CString tail;
    va_list args;
    va_start(args, format);
    tail.FormatV(format, args);
    va_end(args);
    m_s += tail.m_s;
}

CString FormatString(const char* format, ...)
{
    CString s;
    va_list args;
    va_start(args, format);
    s.FormatV(format, args);
    va_end(args);
    return s;
}
