/*
 * Splits an XML stream into tokens with one character of lookahead, and offers readers for whole
 * elements. Next yields one token at a time, with a name or text in m_token and an attribute's
 * value in m_value, both cleared by the following call. m_nDepth counts the open elements;
 * ReadText, ReadElement and SkipToEnd remember it on entry and stop at the end tag that drops
 * below it, so they must be called right after the element's start token.
 */
#include "CXmlLexer.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "CException.h"

namespace {

bool IsWhite(int ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r';
}

// The longest entity name between "&" and ";".
constexpr int kMaxEntityLength = 31;

}  // namespace

void CXmlLexer::Fail(const char* message)
{
    char position[64];
    std::snprintf(position, sizeof position, "XML Parse Error at line %d col %d\n", m_nLine,
                  m_nColumn + 1);
    m_strError = CString(message) + position;
    ThrowFormatError();
}

// Moves the lookahead on by one byte, refilling the buffer when it is used up; -1 marks the end of
// input. Bytes pass through unsigned char, so 0xFF cannot be taken for -1.
void CXmlLexer::Advance()
{
    if (m_nChar == '\n') {
        ++m_nLine;
        m_nColumn = -1;
    }
    if (m_buffer[m_nBufferPos] == '\0') {
        m_nBufferPos = 0;
        if (!std::fgets(m_buffer, sizeof m_buffer, m_pStream)) {
            m_buffer[0] = '\0';
            m_nChar = -1;
            return;
        }
    }
    // fgets stops at a newline, so a NUL inside the line would hide the rest of it: read as the
    // end of the line.
    m_nChar = static_cast<unsigned char>(m_buffer[m_nBufferPos++]);
    ++m_nColumn;
}

void CXmlLexer::SkipWhite()
{
    // -2 means that nothing has been read yet, so the first character is fetched here.
    if (m_nChar == -2)
        Advance();
    while (IsWhite(m_nChar))
        Advance();
}

void CXmlLexer::Append(std::string& to, int ch)
{
    if (to.size() >= kMaxTokenLength)
        Fail("XML: token too long\n");
    to.push_back(char(ch));
}

int CXmlLexer::Next()
{
    m_token.clear();
    m_value.clear();
    if (m_bInTag)
        return ReadAttribute();
    SkipWhite();
    if (m_nChar == -1) {
        if (m_nDepth == 0)
            return XT_EOF;
        Fail("XML: unexpected EOF\n");
    }
    if (m_nChar != '<') {
        if (m_nDepth == 0)
            Fail("XML: level = 0\n");
        return ReadCharacterData();
    }
    Advance();
    bool endTag = false;
    if (m_nChar == '/') {
        endTag = true;
        Advance();
    } else if (m_nChar == '?') {
        Advance();
        while (m_nChar != '?' && m_nChar != '>') {
            if (m_nChar == -1)
                Fail("XML: unexpected EOF\n");
            Append(m_token, m_nChar);
            Advance();
        }
        if (m_nChar == '?') {
            Advance();
            if (m_nChar != '>')
                Fail("XML: '>' expected\n");
        }
        Advance();
        return XT_PROCESSING;
    }
    // A name also ends at "=": the repeat mark's open line carries its value right after it.
    while (m_nChar != '/' && m_nChar != '>' && m_nChar != '=' && m_nChar != -1 &&
           !IsWhite(m_nChar)) {
        Append(m_token, m_nChar);
        Advance();
    }
    SkipWhite();
    if (m_nChar == -1)
        Fail("XML: unexpected EOF\n");
    // A self-closing tag without attributes gives XT_EMPTY alone and leaves the depth untouched;
    // ReadElement passes over it without calling onChild.
    if (m_nChar == '/' || m_nChar == '?') {
        Advance();
        if (m_nChar != '>')
            Fail("XML: '>' expected\n");
        Advance();
        return endTag ? XT_END : XT_EMPTY;
    }
    if (m_nChar == '>') {
        Advance();
        if (endTag) {
            if (m_nDepth == 0)
                Fail("XML: level = 0\n");
            --m_nDepth;
            return XT_END;
        }
        ++m_nDepth;
        return XT_START;
    }
    if (endTag)
        Fail("XML: endFlag expected\n");
    // Attributes follow. The element already counts as open, and its name is kept because
    // attributes overwrite m_token.
    m_bInTag = true;
    m_openName = m_token;
    ++m_nDepth;
    return XT_START;
}

int CXmlLexer::ReadAttribute()
{
    SkipWhite();
    if (m_nChar == -1)
        Fail("XML: unexpected EOF\n");
    // Self-closing after attributes: the depth raised at the start is taken back and the saved
    // name returned, so callers see a normal end.
    if (m_nChar == '/') {
        Advance();
        if (m_nChar != '>')
            Fail("XML: '>' expected\n");
        Advance();
        m_bInTag = false;
        --m_nDepth;
        m_token = m_openName;
        return XT_END;
    }
    while (m_nChar != '=' && m_nChar != '>' && m_nChar != '/' && m_nChar != -1 &&
           !IsWhite(m_nChar)) {
        Append(m_token, m_nChar);
        Advance();
    }
    SkipWhite();
    if (m_nChar == '=') {
        Advance();
        SkipWhite();
        if (m_nChar == '"') {
            Advance();
            // A newline also ends a quoted value, so a missing quote cannot swallow the following
            // lines.
            while (m_nChar != '"' && m_nChar != '\n' && m_nChar != -1) {
                Append(m_value, m_nChar);
                Advance();
            }
            if (m_nChar == '"')
                Advance();
        } else {
            while (m_nChar != '>' && m_nChar != -1 && !IsWhite(m_nChar)) {
                Append(m_value, m_nChar);
                Advance();
            }
        }
        SkipWhite();
    }
    if (m_nChar == '>') {
        Advance();
        m_bInTag = false;
    }
    return XT_ATTRIBUTE;
}

int CXmlLexer::ReadCharacterData()
{
    while (m_nChar != '<' && m_nChar != -1) {
        if (m_nChar != '&') {
            Append(m_token, m_nChar);
            Advance();
            continue;
        }
        std::string entity;
        Advance();
        while (m_nChar != ';') {
            if (m_nChar == -1 || m_nChar == '<' || int(entity.size()) >= kMaxEntityLength)
                Fail("XML: ';' expected\n");
            entity.push_back(char(m_nChar));
            Advance();
        }
        Advance();
        // Only lt and amp are decoded; any other entity name becomes a single '?'.
        Append(m_token, entity == "lt" ? '<' : entity == "amp" ? '&' : '?');
    }
    return XT_TEXT;
}

CString CXmlLexer::ReadText()
{
    // Only text directly inside the element counts; if child elements split it, the last run
    // replaces the earlier ones.
    const int depth = m_nDepth;
    std::string text;
    for (;;) {
        const int token = Next();
        if (token == XT_TEXT && m_nDepth == depth)
            text = m_token;
        else if ((token == XT_END && m_nDepth < depth) || token == XT_EOF)
            break;
    }
    CString result(std::move(text));
    result.Trim();
    return result;
}

int CXmlLexer::ReadInt()
{
    return ToInt(std::string(ReadText().c_str()));
}

int CXmlLexer::ToInt(const std::string& text)
{
    // Text without a leading number gives 0, and values out of range stick to the limits:
    // 3000000000 becomes 2147483647.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return int(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// onChild runs right after a child's start token. It must either read through the child's end tag
// and return true, or read nothing and return false. Attributes are passed on without a depth
// test, so those of a child left unread would reach onAttribute.
void CXmlLexer::ReadElement(const char* context, const std::function<void()>& onAttribute,
                            const std::function<bool()>& onChild,
                            const std::function<void()>& onText)
{
    const int depth = m_nDepth;
    for (;;) {
        const int token = Next();
        if ((token == XT_END && m_nDepth < depth) || token == XT_EOF)
            return;
        if (token == XT_ATTRIBUTE && onAttribute)
            onAttribute();
        else if (token == XT_START && !(onChild && onChild()))
            SkipElement(context);
        else if (token == XT_TEXT && m_nDepth == depth && onText)
            onText();
    }
}

void CXmlLexer::SkipElement(const char* context)
{
    char notice[160];
    // Built before skipping, which overwrites m_token.
    std::snprintf(notice, sizeof notice, "%s: unknown tag <%.80s> at line %d", context,
                  m_token.c_str(), m_nLine + 1);
    m_notices.emplace_back(notice);
    SkipToEnd();
}

void CXmlLexer::SkipToEnd()
{
    // With depth 3 on entry, a nested element goes to 4 and back to 3, which does not stop the
    // loop; the element's own end gives 2 and does.
    const int depth = m_nDepth;
    for (int token = Next(); token != XT_EOF && (token != XT_END || m_nDepth >= depth);
         token = Next()) {
    }
}
