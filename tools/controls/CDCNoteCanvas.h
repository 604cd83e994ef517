#pragma once
// The note previews' canvas on a device context: glyphs through the shell's drawing helpers
// (which add the drawing offset), fonts made and deleted here. User-interface thread.
#include "CDCGlyphCanvas.h"
#include "CNoteCanvas.h"

#include <memory>
#include <vector>

class CDC;
class CFont;

class CDCNoteCanvas final : public CNoteCanvas {
public:
    explicit CDCNoteCanvas(CDC* dc);
    // Selects back every font still selected.
    ~CDCNoteCanvas();
    CDCNoteCanvas(const CDCNoteCanvas&) = delete;
    CDCNoteCanvas& operator=(const CDCNoteCanvas&) = delete;

    int GetFontHeight() const override { return m_glyphs.GetFontHeight(); }
    int GetCharWidth(int code) const override { return m_glyphs.GetCharWidth(code); }
    bool IsPrinting() const override { return m_glyphs.IsPrinting(); }
    void DrawNoteGlyph(int x, int y, int code) override { m_glyphs.DrawNoteGlyph(x, y, code); }
    void DrawCharAt(int x, int y, int code) override { m_glyphs.DrawCharAt(x, y, code); }
    int GetFontAscent() const override;
    void SelectNotationFont(int height) override;
    void RestoreFont() override;
    void PushClip(const RECT& r) override;
    void PopClip() override;
    void DrawLine(POINT from, POINT to, COLORREF colour) override;

private:
    struct Selected {
        std::unique_ptr<CFont> font;
        CFont* previous;
    };
    CDC* m_pDC;
    CDCGlyphCanvas m_glyphs;
    std::vector<Selected> m_fonts;
};
