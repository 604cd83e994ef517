#pragma once
// A glyph canvas that records what is drawn where, with fixed metrics: a font 488 units high
// (so a staff space is 48) and given advance widths.
#include <map>
#include <vector>

#include "CGlyphCanvas.h"

class RecordingCanvas : public CGlyphCanvas {
public:
    struct Glyph {
        bool plain;  // drawn as a text character, not through the glyph cache
        int x, y, code;
        bool operator==(const Glyph&) const = default;
    };

    int GetFontHeight() const override { return m_nHeight; }
    int GetCharWidth(int code) const override
    {
        auto it = m_widths.find(code);
        return it == m_widths.end() ? 10 : it->second;
    }
    bool IsPrinting() const override { return m_bPrinting; }
    void DrawNoteGlyph(int x, int y, int code) override { m_drawn.push_back({false, x, y, code}); }
    void DrawCharAt(int x, int y, int code) override { m_drawn.push_back({true, x, y, code}); }

    int m_nHeight = 488;
    bool m_bPrinting = false;
    std::map<int, int> m_widths{{34, 16}, {35, 20}, {42, 14}, {0x24, 30}, {0x25, 40}, {0x26, 50}, {0x27, 60}};
    std::vector<Glyph> m_drawn;
};

inline std::ostream& operator<<(std::ostream& os, const RecordingCanvas::Glyph& g)
{
    return os << (g.plain ? "text" : "cache") << " " << g.code << " at " << g.x << "," << g.y;
}
