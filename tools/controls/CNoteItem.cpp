/*
 * Turns a note number, a length and a few flags into a glyph, a height on the staff and an
 * accidental. Draw takes the height from the written note, so a flat spelling moves the head up a
 * step, and the accidental from the sounding note. Pixel sizes come from the font selected in the
 * canvas, so that font must be selected before Draw.
 */
#include "CNoteItem.h"

#include "CNoteCanvas.h"
#include "NotationFont.h"
#include "NoteValueTable.h"

namespace {

constexpr int kSharpGlyph = 0x23;
constexpr int kFlatGlyph = 0x22;
constexpr int kQuarterRow = 4;

}  // namespace

int CNoteItem::StaffPosition(int note)
{
    static constexpr int kStep[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
    // Rounds down for negative notes too, which keeps the table index within 0 to 11: note -1
    // gives octave -1 and index 11.
    const int octave = note >= 0 ? note / 12 : (note - 11) / 12;
    // Note 64 is octave 5, index 4: 2 + 35 - 37 = 0. Note 60 gives -2.
    return kStep[note - octave * 12] + octave * 7 - 37;
}

bool CNoteItem::IsSharpPitchClass(int note)
{
    const int pc = ((note % 12) + 12) % 12;
    return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
}

int CNoteItem::GetWrittenNote() const
{
    // Note 61 becomes 62 and so sits at step -1 as a flat, but at -2 as a sharp.
    return m_nFlatChoice == kFlatChoice && IsSharpPitchClass(m_nNote) ? m_nNote + 1 : m_nNote;
}

void CNoteItem::SetStem(bool chordMember, int value)
{
    if (chordMember == m_bChordMember)
        return;
    m_bChordMember = chordMember;
    m_nStemValue = value;
}

int CNoteItem::GetGlyph() const
{
    int row = NoteValueTable::FindRow(m_nLength);
    if (row < 0)
        return 0;
    // A member whose own value has flags borrows the quarter row, which leaves a head with a plain
    // stem.
    if (m_bChordMember && NoteValueTable::GetBeamCount(row) >= 1)
        row = kQuarterRow;
    const int variant = (m_bStemDown ? 0x10 : 0x00) + (m_bHeadDisplaced ? 0x20 : 0x00);
    return NoteGlyphTable[row].first + variant;
}

void CNoteItem::Draw(CNoteCanvas& canvas) const
{
    const int height = canvas.GetFontHeight();
    const int step = height * 96 / 244 / 4 / 2;  // half a staff space
    const bool flat = m_nFlatChoice == kFlatChoice && IsSharpPitchClass(m_nNote);
    const int accidental = flat ? kFlatGlyph : IsSharpPitchClass(m_nNote) ? kSharpGlyph : 0;
    const int pos = StaffPosition(GetWrittenNote());
    const int glyph = GetGlyph();
    const int width = canvas.GetCharWidth(glyph);
    const int head = width * 30 / 72;  // a head is 30 of a note glyph's 72
    const POINT anchor = GetAnchor();
    const int x = m_bStemDown ? anchor.x - head : anchor.x;
    // One staff step is step + 1 pixels: a font height of 101 gives step 4, so position 2 lies 10
    // pixels above position 0.
    const int y = anchor.y + 1 - pos * (step + 1);
    if (glyph)
        canvas.DrawCharAt(x, y, glyph);
    // One ledger line at the note's own height: middle C, and below or above the grand staff.
    if (pos == -2 || pos < -13 || pos > 9) {
        // The baseline of a character drawn at y, which is the height of the head.
        const int lineY = y + canvas.GetFontAscent();
        canvas.DrawLine(POINT{anchor.x - head / 2, lineY}, POINT{anchor.x - head / 2 + 2 * head, lineY}, RGB(0, 0, 0));
    }
    if (accidental) {
        const int cx = canvas.GetCharWidth(accidental);
        const int cy = canvas.GetFontHeight();
        const int shift = !m_bStemDown ? 0 : m_bHeadDisplaced ? head : head / 2;
        const int k = accidental == kSharpGlyph ? 44 : 40;
        canvas.DrawCharAt(x + shift - head / 2 - cx, y + (cy * k / 244) / 2, accidental);
    }
}
