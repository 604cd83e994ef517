#pragma once
// The writing half of the text form of tracks and events: indented lines on a standard I/O
// stream. Every operation takes an indentation level, two spaces a level; a level with
// kNoIndent set writes no indentation.
#include <cstdio>

class CString;

class CXmlWriter {
public:
    static constexpr int kNoIndent = 1 << 30;

    // The stream stays the caller's.
    explicit CXmlWriter(FILE* stream) : m_pStream(stream) {}

    // "<" content ">" and a newline.
    void OpenLine(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void CloseLine(int level, const char* name);
    void IntElement(int level, const char* name, int value);
    // The text with "&" and "<" escaped, so that the reader finds the element's end.
    void TextElement(int level, const char* name, const CString& text);
    void Print(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Bytes as character data, "&" and "<" escaped.
    void Escaped(const char* bytes, int count);
    void Indent(int level);

private:

    FILE* m_pStream;
};
