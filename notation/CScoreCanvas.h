#pragma once
// What the score's rows and symbols draw on and measure with: the glyph canvas of the model's
// clef and key-signature drawing, with the view's two fonts, the glyphs' colour, text, lines,
// polylines, filled rectangles and polygons, Bézier curves, clipping and the drawing offset. The score view draws through a canvas over its device context
// (CDCScoreCanvas); tests put one in its place that records what is drawn where.
//
// Coordinates are layout coordinates: the canvas adds its drawing offset to every coordinate it
// draws at or clips to (as the shell's drawing helpers do), never to a measurement. Fonts, clips
// and offsets nest: each push is undone by its pop, in reverse order. User-interface thread.
#include "CGlyphCanvas.h"
#include "CString.h"
#include "WinTypes.h"

#include <optional>

class CDC;

class CScoreCanvas : public CGlyphCanvas {
public:
    // The view's fonts: the notation font at the view's zoom, and the 9-point text font.
    enum class EFont { Score, Text };

    // Selects one of the view's fonts until the matching PopFont.
    virtual void PushFont(EFont font) = 0;
    virtual void PopFont() = 0;
    // The ascent of the selected font (the notation font's baseline is a staff's bottom line).
    virtual int GetFontAscent() const = 0;
    // The size of a line of text in the selected font.
    virtual SIZE GetTextExtent(const CString& text) const = 0;

    // The colour glyphs are drawn in from now on; answers the one before.
    virtual COLORREF SetGlyphColour(COLORREF colour) = 0;

    // A line in the colour, its end point excluded.
    virtual void DrawLine(POINT from, POINT to, COLORREF colour) = 0;
    // Lines through the points in turn.
    virtual void DrawPolyline(const POINT* points, int count, COLORREF colour) = 0;
    virtual void FillRect(const RECT& r, COLORREF colour) = 0;
    // The polygon filled and outlined in the colour.
    virtual void FillPolygon(const POINT* points, int count, COLORREF colour) = 0;
    // A cubic Bézier curve from points[0] to points[3], pulled by points[1] and points[2].
    virtual void DrawBezier(const POINT (&points)[4], COLORREF colour) = 0;
    // Text in the selected font and the colour, its cell's top-left at (x, y), on a transparent
    // background.
    virtual void DrawText(int x, int y, const CString& text, COLORREF colour) = 0;

    // Drawing stays inside the rectangle (and inside the clips pushed before) until PopClip.
    virtual void PushClip(const RECT& r) = 0;
    virtual void PopClip() = 0;
    // Whether anything drawn inside the rectangle can show.
    virtual bool IsVisible(const RECT& r) const = 0;

    virtual POINT GetDrawOffset() const = 0;
    // Answers the offset before.
    virtual POINT SetDrawOffset(POINT offset) = 0;

    // The device context drawn on, for what only a window's context can do (inverting marks on
    // the screen); null when the canvas draws on none.
    virtual CDC* GetDC() const { return nullptr; }

    // The part of the rows a paint draws: the ticks of the bars its clip meets, of a system of
    // the folded layout or of a printed page, and the tick a row starts from there. The paint
    // hands it to the rows through the canvas and writes nothing into them: outside such a
    // paint (a hit test, a layout) a row reads the ticks its layout pass gave it.
    struct SDrawnPart {
        int from = 0;
        int to = 0;
        int firstTick = 0;
    };
    const std::optional<SDrawnPart>& GetDrawnPart() const { return m_drawnPart; }
    // Answers the part before.
    std::optional<SDrawnPart> SetDrawnPart(std::optional<SDrawnPart> part)
    {
        m_drawnPart.swap(part);
        return part;
    }

protected:
    ~CScoreCanvas() = default;

private:
    std::optional<SDrawnPart> m_drawnPart;
};

// Pushes a font for as long as it lives.
class CScoreFontScope {
public:
    CScoreFontScope(CScoreCanvas& canvas, CScoreCanvas::EFont font) : m_canvas(canvas) { m_canvas.PushFont(font); }
    ~CScoreFontScope() { m_canvas.PopFont(); }
    CScoreFontScope(const CScoreFontScope&) = delete;
    CScoreFontScope& operator=(const CScoreFontScope&) = delete;

private:
    CScoreCanvas& m_canvas;
};

// Sets the drawing offset for as long as it lives; then puts back the one before.
class CScoreOffsetScope {
public:
    CScoreOffsetScope(CScoreCanvas& canvas, POINT offset) : m_canvas(canvas), m_previous(canvas.SetDrawOffset(offset)) {}
    ~CScoreOffsetScope() { m_canvas.SetDrawOffset(m_previous); }
    CScoreOffsetScope(const CScoreOffsetScope&) = delete;
    CScoreOffsetScope& operator=(const CScoreOffsetScope&) = delete;

private:
    CScoreCanvas& m_canvas;
    POINT m_previous;
};

// Sets the glyphs' colour for as long as it lives; then puts back the one before.
class CScoreGlyphColourScope {
public:
    CScoreGlyphColourScope(CScoreCanvas& canvas, COLORREF colour) : m_canvas(canvas), m_previous(canvas.SetGlyphColour(colour)) {}
    ~CScoreGlyphColourScope() { m_canvas.SetGlyphColour(m_previous); }
    CScoreGlyphColourScope(const CScoreGlyphColourScope&) = delete;
    CScoreGlyphColourScope& operator=(const CScoreGlyphColourScope&) = delete;

private:
    CScoreCanvas& m_canvas;
    COLORREF m_previous;
};

// Hands the rows the part a paint draws for as long as it lives; then the part before.
class CScoreDrawnPartScope {
public:
    CScoreDrawnPartScope(CScoreCanvas& canvas, const CScoreCanvas::SDrawnPart& part)
        : m_canvas(canvas), m_previous(canvas.SetDrawnPart(part))
    {
    }
    ~CScoreDrawnPartScope() { m_canvas.SetDrawnPart(m_previous); }
    CScoreDrawnPartScope(const CScoreDrawnPartScope&) = delete;
    CScoreDrawnPartScope& operator=(const CScoreDrawnPartScope&) = delete;

private:
    CScoreCanvas& m_canvas;
    std::optional<CScoreCanvas::SDrawnPart> m_previous;
};

// Pushes a clip for as long as it lives.
class CScoreClipScope {
public:
    CScoreClipScope(CScoreCanvas& canvas, const RECT& r) : m_canvas(canvas) { m_canvas.PushClip(r); }
    ~CScoreClipScope() { m_canvas.PopClip(); }
    CScoreClipScope(const CScoreClipScope&) = delete;
    CScoreClipScope& operator=(const CScoreClipScope&) = delete;

private:
    CScoreCanvas& m_canvas;
};
