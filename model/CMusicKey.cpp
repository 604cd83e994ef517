/*
 * Turns a clef code into a notation font glyph, measures and draws it, and carries the code
 * through the archive and XML. Width and drawing both take their glyph from GetGlyph, so they
 * agree for every code.
 */
#include "CMusicKey.h"

#include "CArchive.h"
#include "CGlyphCanvas.h"
#include "CXmlLexer.h"
#include "CXmlWriter.h"

namespace {
constexpr int kTrebleGlyph = 0x26;
constexpr int kBassGlyph = 0x27;
constexpr int kCClefGlyph = 0x25;
constexpr int kNeutralGlyph = 0x24;
}  // namespace

int CMusicKey::GetGlyph() const
{
    if (m_nCode >= 3 && m_nCode <= 8)
        return kBassGlyph;
    if (m_nCode >= 9 && m_nCode <= 12)
        return kCClefGlyph;
    if (m_nCode == 13)
        return kNeutralGlyph;
    // Also catches -1, the staff not shown: nothing here skips drawing it.
    return kTrebleGlyph;
}

int CMusicKey::GetGlyphWidth(const CGlyphCanvas& canvas) const
{
    return canvas.GetCharWidth(GetGlyph());
}

void CMusicKey::Draw(CGlyphCanvas& canvas, POINT point) const
{
    // The one C-clef glyph serves the staff positions of codes 9 to 12 by moving it: 96/488 of
    // the font height is a staff line step in the notation font.
    int height = canvas.GetFontHeight();
    // With a font height of 488, code 9 adds 96 to y and code 12 subtracts 48; 10 and 11 stay at
    // the given point.
    int y = point.y;
    if (m_nCode == 9)
        y += height * 96 / 488;
    else if (m_nCode == 12)
        y -= height * 96 / 976;
    if (canvas.IsPrinting() || m_nPlainDrawing)
        canvas.DrawCharAt(point.x, y, GetGlyph());
    else
        canvas.DrawNoteGlyph(point.x, y, GetGlyph());
}

void CMusicKey::Store(CArchive& ar) const
{
    ar << std::int32_t(m_nCode);
}

void CMusicKey::Load(CArchive& ar)
{
    std::int32_t code = 0;
    ar >> code;
    // Checked before the assignment, so a rejected code never reaches the field.
    if (code < kNoStaff || code > kLastCode)
        ThrowFormatError();
    m_nCode = code;
}

void CMusicKey::WriteXml(int level, CXmlWriter& writer) const
{
    writer.IntElement(level, "key", m_nCode);
}

void CMusicKey::ReadXml(CXmlLexer& lexer)
{
    m_nCode = lexer.ReadInt();
}
