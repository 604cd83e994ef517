#include "CScale.h"

#include <algorithm>

#include "CArchive.h"
#include "CGlyphCanvas.h"
#include "CXmlLexer.h"
#include "CXmlWriter.h"

namespace {
constexpr int kSharpGlyph = 35;
constexpr int kFlatGlyph = 34;
constexpr int kNaturalGlyph = 42;

// Staff positions of the accidentals in order, in half staff spaces downward, per clef code.
// The bass clef (3) and the alto clef (10) take the rows of 4 and 11, which place F sharp on the
// bass staff's fourth line and in the alto staff's top space.
constexpr int kSharpRows[CScale::kClefCodes][CScale::kMaxAccidentals] = {
    {0, 3, -1, 2, 5, 1, 4}, {0, 3, -1, 2, 5, 1, 4}, {0, 3, -1, 2, 5, 1, 4}, {2, 5, 1, 4, 7, 3, 6},
    {2, 5, 1, 4, 7, 3, 6},  {2, 5, 1, 4, 7, 3, 6},  {2, 5, 1, 4, 7, 3, 6},  {4, 0, 3, -1, 2, 5, 1},
    {7, 3, 6, 2, 5, 1, 4},  {5, 8, 4, 7, 3, 6, 2},  {1, 4, 0, 3, 6, 2, 5},  {1, 4, 0, 3, 6, 2, 5},
    {6, 2, 5, 1, 4, 0, 3},  {0, 3, -1, 2, 5, 1, 4},
};
constexpr int kFlatRows[CScale::kClefCodes][CScale::kMaxAccidentals] = {
    {4, 1, 5, 2, 6, 3, 7},  {4, 1, 5, 2, 6, 3, 7},  {4, 1, 5, 2, 6, 3, 7},  {6, 3, 7, 4, 8, 5, 9},
    {6, 3, 7, 4, 8, 5, 9},  {6, 3, 7, 4, 8, 5, 9},  {6, 3, 7, 4, 8, 5, 9},  {1, 5, 2, 6, 3, 7, 4},
    {4, 1, 5, 2, 6, 3, 7},  {2, -1, 3, 0, 4, 1, 5}, {5, 2, 6, 3, 7, 4, 8},  {5, 2, 6, 3, 7, 4, 8},
    {3, 0, 4, 1, 5, 2, 6},  {4, 1, 5, 2, 6, 3, 7},
};
}  // namespace

int CScale::Draw(CGlyphCanvas& canvas, int clef, POINT point, bool draw) const
{
    if (m_nAccidentals == 0)
        return 0;
    const bool sharps = m_nAccidentals > 0;
    const int count = sharps ? std::min(m_nAccidentals, kMaxAccidentals)
                             : -std::max(m_nAccidentals, -kMaxAccidentals);
    const int glyph = m_bNaturals ? kNaturalGlyph : sharps ? kSharpGlyph : kFlatGlyph;
    const int width = canvas.GetCharWidth(glyph);
    const int advance = width - std::max(width / 2, 1);  // accidentals overlap by half a glyph

    if (draw && clef >= 0 && clef < kClefCodes) {
        // The font's cell is 244 units high with a 96-unit staff, so a staff space is
        // height x 96 / 976.
        const int height = canvas.GetFontHeight();
        const int halfStep = height * 96 / 976 / 2;
        const int top = point.y - height * 96 / 244;
        const int base = sharps ? top + height * 44 / 488 : top + height * 40 / 488 - 2;
        const int* rows = sharps ? kSharpRows[clef] : kFlatRows[clef];
        const bool plain = canvas.IsPrinting() || m_bPlainDrawing;
        for (int i = 0; i < count; ++i) {
            int x = point.x + i * advance;
            int y = base + halfStep * rows[i];
            if (plain)
                canvas.DrawCharAt(x, y, glyph);
            else
                canvas.DrawNoteGlyph(x, y, glyph);
        }
    }
    return (count - 1) * advance + width;
}

int CScale::GetWidth(CGlyphCanvas& canvas, int clef) const
{
    return Draw(canvas, clef, POINT{0, 0}, false);
}

int CScale::GetMaxWidth(CGlyphCanvas& canvas) const
{
    return GetWidth(canvas, 0);
}

namespace {
// Added to the stored accidentals of an own key: far from any count a key can have.
constexpr int kOwnKeyMark = 0x100;
}  // namespace

int CScale::StoredValue() const
{
    return m_bOwnKey ? m_nAccidentals + kOwnKeyMark : m_nAccidentals;
}

void CScale::TakeStoredValue(int value)
{
    m_bOwnKey = value >= kOwnKeyMark - kMaxAccidentals && value <= kOwnKeyMark + kMaxAccidentals;
    m_nAccidentals = m_bOwnKey ? value - kOwnKeyMark : value;
}

void CScale::Store(CArchive& ar) const
{
    ar << std::int32_t(StoredValue());
}

void CScale::Load(CArchive& ar)
{
    std::int32_t value = 0;
    ar >> value;
    const int accidentals = value >= kOwnKeyMark - kMaxAccidentals ? value - kOwnKeyMark : value;
    if (accidentals < -kMaxAccidentals || accidentals > kMaxAccidentals)
        ThrowFormatError();
    TakeStoredValue(value);
}

void CScale::WriteXml(int level, CXmlWriter& writer) const
{
    writer.IntElement(level, "scale", StoredValue());
}

void CScale::ReadXml(CXmlLexer& lexer)
{
    TakeStoredValue(lexer.ReadInt());
}
