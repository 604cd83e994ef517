#pragma once
// A staff's clef: the clef code (0 to 2 treble, 3 to 8 bass, 9 to 12 C clefs, 13 without pitch;
// -1 for a staff that is not shown) and how its glyph is drawn. Only the code is stored.
//
// Threads: user-interface thread only.
#include "CStreamable.h"
#include "WinTypes.h"

class CGlyphCanvas;
class CXmlLexer;
class CXmlWriter;

class CMusicKey : public CStreamable {
public:
    static constexpr int kNoStaff = -1;
    static constexpr int kLastCode = 13;

    CMusicKey() = default;
    explicit CMusicKey(int code) : m_nCode(code) {}

    int GetCode() const { return m_nCode; }
    void SetCode(int code) { m_nCode = code; }
    // Non-zero: drawn as a plain character, never through the glyph cache.
    int GetPlainDrawing() const { return m_nPlainDrawing; }
    void SetPlainDrawing(int plain) { m_nPlainDrawing = plain; }

    // The notation-font character of the clef.
    int GetGlyph() const;
    int GetGlyphWidth(const CGlyphCanvas& canvas) const;
    // The clef glyph at the point (the C clefs 9 and 12 shifted down or up).
    void Draw(CGlyphCanvas& canvas, POINT point) const;

    void Store(CArchive& ar) const override;
    // A code outside -1..13 is a format error.
    void Load(CArchive& ar) override;
    // The text form: the integer element "key" holding the clef code; ReadXml reads the content
    // of that element after its start tag.
    void WriteXml(int level, CXmlWriter& writer) const;
    void ReadXml(CXmlLexer& lexer);

private:
    int m_nCode = 7;
    int m_nPlainDrawing = 0;
};
