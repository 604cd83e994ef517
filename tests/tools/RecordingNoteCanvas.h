#pragma once
// A note canvas that records what is drawn where, measuring glyphs as the notation font does:
// a cell of h pixels has an ascent of h x 136 / 244 and each glyph its advance in 244ths of the
// cell (the staff glyph 96, clefs 76, a sharp 52, a flat 48, notes and drum heads 72).
#include "CNoteCanvas.h"

#include <ostream>
#include <vector>

class RecordingNoteCanvas : public CNoteCanvas {
public:
    enum class Kind { Text, Cached, Line };
    struct Mark {
        Kind kind;
        int x, y, code;       // a glyph; a line's colour in code
        int x2 = 0, y2 = 0;   // a line's end
        bool operator==(const Mark&) const = default;
    };

    static int Advance(int code)
    {
        if (code == 0x22)
            return 48;
        if (code == 0x23)
            return 52;
        if (code >= 0x24 && code <= 0x27)
            return 76;
        if (code == 0x40)
            return 96;
        const int low = code & 0x0F, family = code & 0xF0;
        if ((family == 0x40 || family == 0x50 || family == 0x60 || family == 0x70) && low >= 1 && low <= 7)
            return 72;
        if (code == 0xA1 || code == 0xAA || code == 0xE1)
            return 72;
        return 0;
    }

    int GetFontHeight() const override { return m_cells.empty() ? 0 : m_cells.back(); }
    int GetFontAscent() const override { return GetFontHeight() * 136 / 244; }
    int GetCharWidth(int code) const override { return Advance(code) * GetFontHeight() / 244; }
    bool IsPrinting() const override { return false; }
    void DrawNoteGlyph(int x, int y, int code) override { m_marks.push_back({Kind::Cached, x, y, code}); }
    void DrawCharAt(int x, int y, int code) override { m_marks.push_back({Kind::Text, x, y, code}); }
    void SelectNotationFont(int height) override
    {
        m_cells.push_back(height);
        m_fontsSelected.push_back(height);
    }
    void RestoreFont() override { m_cells.pop_back(); }
    void PushClip(const RECT& r) override { m_clips.push_back(r); }
    void PopClip() override { m_clips.pop_back(); }
    void DrawLine(POINT from, POINT to, COLORREF colour) override
    {
        m_marks.push_back({Kind::Line, int(from.x), int(from.y), int(colour), int(to.x), int(to.y)});
    }

    // The glyphs of one code, in drawing order.
    std::vector<Mark> Glyphs(int code) const
    {
        std::vector<Mark> found;
        for (const Mark& m : m_marks)
            if (m.kind != Kind::Line && m.code == code)
                found.push_back(m);
        return found;
    }
    std::vector<Mark> Lines() const
    {
        std::vector<Mark> found;
        for (const Mark& m : m_marks)
            if (m.kind == Kind::Line)
                found.push_back(m);
        return found;
    }
    bool Balanced() const { return m_cells.empty() && m_clips.empty(); }

    std::vector<Mark> m_marks;
    std::vector<int> m_fontsSelected;  // cell heights, in order

private:
    std::vector<int> m_cells;
    std::vector<RECT> m_clips;
};

inline std::ostream& operator<<(std::ostream& os, const RecordingNoteCanvas::Mark& m)
{
    return os << "{" << int(m.kind) << " " << m.x << "," << m.y << " code " << m.code << " to " << m.x2 << "," << m.y2 << "}";
}
