/*
 * Wraps one std::string as a value type whose positions and counts are int. Implicit constructors
 * and the conversion to const char* let it pass between C strings, views and std::string without
 * casts. Cutting returns new strings, while editing changes the object in place; the trimming and
 * case calls return the object itself so that they chain. Pointers and views it hands out hold
 * only until the text is changed or the object is destroyed.
 */
#pragma once
// The program's string: UTF-8 inside, byte-indexed (lengths and positions count bytes).
// The shape follows what the program's code expects of a framework string; conversion to the
// code page of files happens only at the archive and the file readers (Cp936.h).
#include <compare>
#include <cstdarg>
#include <string>
#include <string_view>

#include "WinTypes.h"

class CString {
public:
    CString() = default;
    // Null becomes empty text, because std::string must not be built from a null pointer.
    CString(const char* s) : m_s(s ? s : "") {}
    CString(std::string s) : m_s(std::move(s)) {}
    CString(std::string_view s) : m_s(s) {}
    // Copies length bytes without looking for a terminator, so s must have that many readable;
    // zero or less gives an empty string.
    CString(const char* s, int length) : m_s(s, length > 0 ? size_t(length) : 0) {}
    CString(char ch, int repeat = 1) : m_s(repeat > 0 ? size_t(repeat) : 0, ch) {}

    int GetLength() const { return int(m_s.size()); }
    bool IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }
    // A negative index turns into a huge size_t, so at() throws std::out_of_range for it just as
    // for an index at or past the length.
    char GetAt(int i) const { return m_s.at(size_t(i)); }
    void SetAt(int i, char ch) { m_s.at(size_t(i)) = ch; }
    char operator[](int i) const { return GetAt(i); }

    // Variadic calls such as Format do not apply this conversion: a CString meant for %s must be
    // passed as c_str().
    operator const char*() const { return m_s.c_str(); }
    const char* c_str() const { return m_s.c_str(); }
    const std::string& str() const { return m_s; }
    std::string& str() { return m_s; }
    std::string_view view() const { return m_s; }

    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;

    // -1 when not found.
    int Find(char ch, int start = 0) const;
    int Find(std::string_view sub, int start = 0) const;
    int ReverseFind(char ch) const;
    int FindOneOf(std::string_view chars) const;

    int Replace(std::string_view from, std::string_view to);
    int Replace(char from, char to);
    int Remove(char ch);
    // Insert and Delete both answer the new length in bytes, not the number of bytes changed.
    int Insert(int index, std::string_view s);
    int Delete(int index, int count = 1);

    CString& MakeUpper();
    CString& MakeLower();
    CString& Trim();
    CString& TrimLeft();
    CString& TrimRight();
    CString& TrimLeft(char ch);
    CString& TrimRight(char ch);

    int Compare(std::string_view other) const;
    int CompareNoCase(std::string_view other) const;

    // The hidden this counts as argument 1 in the attribute, so the format is 2 and the first
    // checked value is 3.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Uses up args: the caller must not read from it afterwards, but still has to call va_end.
    void FormatV(const char* format, va_list args);
    void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));

    CString& operator+=(const CString& s) { m_s += s.m_s; return *this; }
    CString& operator+=(const char* s) { if (s) m_s += s; return *this; }
    CString& operator+=(char ch) { m_s += ch; return *this; }
    CString& operator+=(std::string_view s) { m_s += s; return *this; }

    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_s + b.m_s); }
    friend CString operator+(const CString& a, const char* b) { return CString(a.m_s + (b ? b : "")); }
    friend CString operator+(const char* a, const CString& b) { return CString((a ? a : "") + b.m_s); }
    friend CString operator+(const CString& a, char b) { return CString(a.m_s + b); }

    friend bool operator==(const CString& a, const CString& b) { return a.m_s == b.m_s; }
    // A null pointer compares equal to an empty string, matching the constructor.
    friend bool operator==(const CString& a, const char* b) { return a.m_s == (b ? b : ""); }
    friend std::strong_ordering operator<=>(const CString& a, const CString& b) { return a.m_s <=> b.m_s; }

private:
    std::string m_s;
};

// A printf-formatted string in one call.
CString FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
