/*
 * Draws one drum note over the staff picture of the base class. DrawContent moves the staff down,
 * lets the base draw it, then selects a font of its own for the guide lines and the head. The base
 * call must come first, because it sets the upper label's rectangle from which the note is placed.
 */
#include "CDrumNoteCtrl.h"

#include "CNoteCanvas.h"
#include "CScoreLabel.h"

namespace {

constexpr int kCrossHead = 0xA1;
constexpr int kCircledCrossHead = 0xE1;
constexpr int kBlackHead = 0xAA;
constexpr int kWidthReference = 0x27;
constexpr int kLowest = -3;
constexpr int kHighest = 11;

// Pixels that put the head of each position (-3 to 11) on its line or space.
constexpr int kCorrection[kHighest - kLowest + 1] = {2, 1, 2, 1, 1, -1, -1, -1, -2, -3, -3, -4, -4, -4, -4};

int HeadGlyph(int pos)
{
    switch (pos) {
    case -1: case 8: case 10: case 11: return kCrossHead;
    case 9: return kCircledCrossHead;
    default: return kBlackHead;
    }
}

}  // namespace

void CDrumNoteCtrl::SetDrumPosition(int pos)
{
    m_nPosition = pos;
    Repaint();
}

void CDrumNoteCtrl::DrawContent(CNoteCanvas& canvas, const RECT& content)
{
    RECT staff = content;
    // The rectangle moves without changing height: a content 80 high gives 80 / 8 - 2 = 8 pixels
    // down.
    const int shift = (content.bottom - content.top) / 8 - 2;
    staff.top += shift;
    staff.bottom += shift;
    CKeyNoteCtrl::DrawContent(canvas, staff);
    canvas.SelectNotationFont(StaffFontHeight(staff.bottom - staff.top - 2));
    if (m_nPosition != kNoNote)
        DrawDrumNote(canvas, m_nPosition, content);
    canvas.RestoreFont();
}

void CDrumNoteCtrl::DrawDrumNote(CNoteCanvas& canvas, int pos, const RECT& client) const
{
    const int width = canvas.GetCharWidth(kWidthReference);
    const int height = canvas.GetFontHeight();  // of the staff glyph, as of every glyph
    const int ascent = canvas.GetFontAscent();
    const int space = height * 96 / 244 / 4;
    const RECT& label = Upper().GetRect();
    const COLORREF magenta = RGB(255, 0, 255);
    for (int y : {label.top + ascent - (11 * space) / 2 - 1, label.top + ascent + space + 1})
        canvas.DrawLine(POINT{client.left, y}, POINT{client.right, y}, magenta);
    // Checked only after the guide lines are drawn, so they also appear for a position outside the
    // table; the check keeps the kCorrection index in range.
    if (pos < kLowest || pos > kHighest)
        return;
    const int x = label.left + 10 + width * 70 / 72;
    // Position 2 with a space of 6 gives top - 1 - 6, seven pixels above the label's top.
    const int y = label.top + kCorrection[pos - kLowest] - (space * pos) / 2;
    canvas.DrawCharAt(x, y, HeadGlyph(pos));
}
