#pragma once
// A canvas that passes on the glyphs of what is drawn on it alone (heads with their stems and
// flags, signs, dots, rests): the lines, beams, ties and numbers that join or mark symbols are
// left out, for tests of where the glyphs' ink lies.
#include "CScoreCanvas.h"

namespace kiv::test {

class GlyphInkCanvas : public CScoreCanvas {
public:
    explicit GlyphInkCanvas(CScoreCanvas& target) : m_target(target) {}
    int GetFontHeight() const override { return m_target.GetFontHeight(); }
    int GetCharWidth(int code) const override { return m_target.GetCharWidth(code); }
    bool IsPrinting() const override { return m_target.IsPrinting(); }
    void DrawNoteGlyph(int x, int y, int code) override { m_target.DrawNoteGlyph(x, y, code); }
    void DrawCharAt(int x, int y, int code) override { m_target.DrawCharAt(x, y, code); }
    void PushFont(EFont font) override { m_target.PushFont(font); }
    void PopFont() override { m_target.PopFont(); }
    int GetFontAscent() const override { return m_target.GetFontAscent(); }
    SIZE GetTextExtent(const CString& text) const override { return m_target.GetTextExtent(text); }
    COLORREF SetGlyphColour(COLORREF colour) override { return m_target.SetGlyphColour(colour); }
    void DrawLine(POINT, POINT, COLORREF) override {}
    void DrawPolyline(const POINT*, int, COLORREF) override {}
    void FillRect(const RECT&, COLORREF) override {}
    void FillPolygon(const POINT*, int, COLORREF) override {}
    void DrawBezier(const POINT (&)[4], COLORREF) override {}
    void DrawText(int, int, const CString&, COLORREF) override {}
    void PushClip(const RECT& r) override { m_target.PushClip(r); }
    void PopClip() override { m_target.PopClip(); }
    bool IsVisible(const RECT& r) const override { return m_target.IsVisible(r); }
    POINT GetDrawOffset() const override { return m_target.GetDrawOffset(); }
    POINT SetDrawOffset(POINT offset) override { return m_target.SetDrawOffset(offset); }

private:
    CScoreCanvas& m_target;
};

}  // namespace kiv::test
