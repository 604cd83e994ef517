/*
 * Formats each piece of XML straight into the stdio stream. It keeps no record of open elements,
 * so callers must close them in the right order and at the right level. TextElement sends its text
 * through Escaped, while names and printf-style content go out as given.
 */
#include "CXmlWriter.h"

#include <cstdarg>

#include "CString.h"

void CXmlWriter::Indent(int level)
{
    // The flag is one bit far above real levels, so it can be combined with one; without this
    // return the loop would run over a billion times.
    if (level & kNoIndent)
        return;
    for (int i = 0; i < level; ++i)
        std::fputs("  ", m_pStream);
}

void CXmlWriter::OpenLine(int level, const char* format, ...)
{
    Indent(level);
    std::fputc('<', m_pStream);
    va_list args;
    va_start(args, format);
    std::vfprintf(m_pStream, format, args);
    va_end(args);
    std::fputs(">\n", m_pStream);
}

void CXmlWriter::CloseLine(int level, const char* name)
{
    Indent(level);
    std::fprintf(m_pStream, "</%s>\n", name);
}

void CXmlWriter::IntElement(int level, const char* name, int value)
{
    Indent(level);
    std::fprintf(m_pStream, "<%s>%d</%s>\n", name, value, name);
}

void CXmlWriter::TextElement(int level, const char* name, const CString& text)
{
    Indent(level);
    std::fprintf(m_pStream, "<%s>", name);
    Escaped(text.c_str(), text.GetLength());
    std::fprintf(m_pStream, "</%s>\n", name);
}

void CXmlWriter::Print(int level, const char* format, ...)
{
    Indent(level);
    va_list args;
    va_start(args, format);
    std::vfprintf(m_pStream, format, args);
    va_end(args);
}

void CXmlWriter::Escaped(const char* bytes, int count)
{
    for (int i = 0; i < count; ++i) {
        if (bytes[i] == '&')
            std::fputs("&amp;", m_pStream);
        else if (bytes[i] == '<')
            std::fputs("&lt;", m_pStream);
        else
            std::fputc(bytes[i], m_pStream);
    }
}
