#pragma once
// The score canvas on a device context: the view's two fonts selected on request, drawing
// through the shell's drawing helpers (which add the context's drawing offset), clips kept with
// the context's saved states. Whatever it selected is selected back when it ends. User-interface
// thread.
#include "CScoreCanvas.h"

#include <array>
#include <vector>

class CFont;

// What the score's drawing reads of the view's two fonts: each one's height and ascent, the
// advance of every glyph code and the extent of every text of one character (a triplet's "3").
// The layout pass measures it where the fonts change; a paint reads it and measures nothing.
struct SScoreFontMeasures {
    struct SFont {
        int height = 0;
        int ascent = 0;
        std::array<int, 256> widths{};
        std::array<SIZE, 128> extents{};
    };
    // Score, then text.
    std::array<SFont, 2> fonts;
    // The fonts as measured (LOGFONT heights, widths, weights and faces): a table of others is
    // no table of these.
    std::vector<int> basis;
};

class CDCScoreCanvas final : public CScoreCanvas {
public:
    // With measures, what is asked of the fonts is read from them (a paint); without, the
    // context measures it (the layout, hit tests, printing).
    CDCScoreCanvas(CDC* dc, CFont* scoreFont, CFont* textFont, const SScoreFontMeasures* measures = nullptr);
    ~CDCScoreCanvas();
    CDCScoreCanvas(const CDCScoreCanvas&) = delete;
    CDCScoreCanvas& operator=(const CDCScoreCanvas&) = delete;

    // The two fonts measured on the context.
    static SScoreFontMeasures MeasureFonts(CDC* dc, CFont* scoreFont, CFont* textFont);
    // What decides the fonts' measures: measures of another basis are stale.
    static std::vector<int> FontBasis(CDC* dc, CFont* scoreFont, CFont* textFont);

    int GetFontHeight() const override;
    int GetCharWidth(int code) const override;
    bool IsPrinting() const override;
    void DrawNoteGlyph(int x, int y, int code) override;
    void DrawCharAt(int x, int y, int code) override;

    void PushFont(EFont font) override;
    void PopFont() override;
    int GetFontAscent() const override;
    SIZE GetTextExtent(const CString& text) const override;
    COLORREF SetGlyphColour(COLORREF colour) override;
    void DrawLine(POINT from, POINT to, COLORREF colour) override;
    void DrawPolyline(const POINT* points, int count, COLORREF colour) override;
    void FillRect(const RECT& r, COLORREF colour) override;
    void FillPolygon(const POINT* points, int count, COLORREF colour) override;
    void DrawBezier(const POINT (&points)[4], COLORREF colour) override;
    void DrawText(int x, int y, const CString& text, COLORREF colour) override;
    void PushClip(const RECT& r) override;
    void PopClip() override;
    bool IsVisible(const RECT& r) const override;
    POINT GetDrawOffset() const override;
    POINT SetDrawOffset(POINT offset) override;
    CDC* GetDC() const override { return m_pDC; }

private:
    // The metrics of the view's two fonts, measured once a canvas (a layout asks them for every
    // symbol) unless given: a height, ascent, width or extent of -1 is not measured yet.
    static SScoreFontMeasures::SFont Unmeasured();
    // The metrics of the font selected through the canvas, or null when the context's own font
    // is selected.
    SScoreFontMeasures::SFont* CurrentMetrics() const;
    CDC* m_pDC;
    CFont* m_pScoreFont;
    CFont* m_pTextFont;
    std::vector<CFont*> m_displacedFonts;
    std::vector<EFont> m_selected;
    mutable std::array<SScoreFontMeasures::SFont, 2> m_metrics;
    std::vector<int> m_savedStates;
    // The context's text colour when the canvas began; put back at its end.
    COLORREF m_initialTextColour;
};
