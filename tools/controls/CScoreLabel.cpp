/*
 * Draws one staff clipped to its rectangle, repeating the staff glyph from left to right and then
 * adding the clef and key signature.
 */
#include "CScoreLabel.h"

#include "CNoteCanvas.h"

namespace {
constexpr int kStaffGlyph = 0x40;
}

CScoreLabel::CScoreLabel(int clef) : m_key(clef)
{
    m_key.SetPlainDrawing(1);
    m_scale.SetPlainDrawing(true);
}

void CScoreLabel::Draw(CNoteCanvas& canvas, bool withStaffLines) const
{
    canvas.PushClip(m_rect);
    if (withStaffLines) {
        const int width = canvas.GetCharWidth(kStaffGlyph);
        // The last glyph may run past the right edge, where the clip cuts it. A width of zero
        // would never advance x, hence the second condition.
        for (int x = m_rect.left; x < m_rect.right && width > 0; x += width)
            canvas.DrawCharAt(x, m_rect.top, kStaffGlyph);
    }
    DrawClefAndKey(canvas);
    canvas.PopClip();
}

void CScoreLabel::DrawClefAndKey(CNoteCanvas& canvas) const
{
    m_key.Draw(canvas, POINT{m_rect.left, m_rect.top});
    m_scale.Draw(canvas, m_key.GetCode(), POINT{m_rect.left + canvas.GetCharWidth(kStaffGlyph), m_rect.top}, true);
}
