#pragma once
// The reading half of the text form of tracks and events: a pull lexer over a standard I/O
// stream, and the primitives the classes' readers share.
//
// The input is outside data: every token is bounded (kMaxTokenLength), and any malformed input
// ends the read with the archive's format exception (CArchiveException, badSchema) after the
// lexer has kept the reason and position (GetError). Unknown child elements are not an error:
// readers skip them and the lexer keeps one notice line for each (GetNotices).
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "CString.h"

enum EXmlToken : int {
    XT_ERROR = 0,       // never returned: errors throw
    XT_START = 1,       // start tag; attributes may follow; the name in GetToken
    XT_END = 2,         // end tag, or the end of a start tag that closes with a slash
    XT_EMPTY = 3,       // a start tag without attributes that closes with a slash
    XT_PROCESSING = 4,  // "<?...?>", its text in GetToken
    XT_TEXT = 5,        // character data, entities decoded
    XT_ATTRIBUTE = 6,   // name in GetToken, value in GetValue
    XT_EOF = 7,         // end of input outside every element
};

class CXmlLexer {
public:
    // Longest name, value or character data accepted.
    static constexpr std::size_t kMaxTokenLength = 1 << 20;

    // The stream stays the caller's.
    explicit CXmlLexer(FILE* stream) : m_pStream(stream) {}

    int Next();
    const std::string& GetToken() const { return m_token; }
    const std::string& GetValue() const { return m_value; }
    bool IsToken(const char* name) const { return m_token == name; }
    // Elements open at the current token.
    int GetDepth() const { return m_nDepth; }

    // After a start tag: the element's last character data up to its end tag, white space
    // trimmed at both ends; attributes and child elements are passed over.
    CString ReadText();
    // ReadText as a decimal integer; 0 for no number, clamped to the int range.
    int ReadInt();
    // After a start tag: keeps the notice "<context>: unknown tag <name> at line n" and passes
    // over the element.
    void SkipElement(const char* context);
    // Passes over the rest of the element whose start tag was the last token; the token that
    // ended it is its end tag.
    void SkipToEnd();

    // Runs the element whose start tag was the last token up to its end tag: onAttribute for each
    // of its attributes, onChild for each child start tag (it reads the child through, or
    // returns false to have it skipped with a notice under the context name), onText for each of
    // its own character data.
    void ReadElement(const char* context, const std::function<void()>& onAttribute,
                     const std::function<bool()>& onChild,
                     const std::function<void()>& onText = {});
    // The attribute value (GetValue) as ReadInt converts text.
    int GetIntValue() const { return ToInt(m_value); }
    static int ToInt(const std::string& text);

    // Ends the read with the message and the current position (GetError) and the archive's
    // format exception; for readers that find a token's content unusable.
    [[noreturn]] void Fail(const char* message);

    const std::vector<CString>& GetNotices() const { return m_notices; }
    const CString& GetError() const { return m_strError; }

private:
    int Peek() const { return m_nChar; }
    // Moves to the next character; -1 at the end of input.
    void Advance();
    void SkipWhite();
    void Append(std::string& to, int ch);
    int ReadAttribute();
    int ReadCharacterData();

    FILE* m_pStream;
    int m_nLine = 0;
    int m_nColumn = -1;
    int m_nChar = -2;  // -2 before the first character is read
    char m_buffer[512] = {};
    int m_nBufferPos = 0;
    std::string m_token;
    std::string m_value;
    bool m_bInTag = false;
    int m_nDepth = 0;
    std::string m_openName;
    std::vector<CString> m_notices;
    CString m_strError;
};
