/*
 * Drawing calls become Mark records appended to one list in call order, their positions already
 * shifted by the draw offset in force at the call, so a test compares final coordinates. The font
 * stack decides which set of metrics the measuring methods answer with, and an empty stack means
 * the text font. The clip stack feeds IsVisible alone. After drawing, a test reads the marks
 * directly or through the filtering queries, and asks Balanced whether fonts, clips and glyph
 * colour were put back.
 */
#pragma once
// A score canvas that records what is drawn where (after its drawing offset) and measures with
// fixed synthetic metrics instead of a font:
//   the score font: a cell 122 pixels high (a staff of 48, line spacing 12), ascent 68; glyph
//   advances from the table below, 10 for any other code;
//   the text font: 12 pixels high, ascent 10, 6 pixels a byte.
// Clips narrow what IsVisible answers; the marks are recorded whatever the clip.
#include "CRect.h"
#include "CScoreCanvas.h"

#include <algorithm>
#include <map>
#include <utility>
#include <ostream>
#include <vector>

namespace kiv::test {

class RecordingScoreCanvas : public CScoreCanvas {
public:
    enum class Kind { Glyph, Char, Line, Fill, Text, Polyline, Polygon, Bezier };
    struct Mark {
        // The defaults and the missing explicit let a brace list such as {Kind::Glyph, x, y, 0, 0,
        // code} turn into a Mark at the call. Points and glyph colour are not parameters;
        // AddPoints and AddGlyph fill them in afterwards.
        Mark(Kind k, int x0, int y0, int x1 = 0, int y1 = 0, int c = 0, CString t = CString())
            : kind(k), x(x0), y(y0), x2(x1), y2(y1), code(c), text(std::move(t))
        {
        }
        Kind kind;
        int x, y;
        int x2, y2;  // a line's end, a fill's right and bottom
        int code;    // a glyph's code; a line's, fill's, text's or curve's colour
        CString text;
        std::vector<POINT> points;  // a polyline's, polygon's or curve's points
        COLORREF glyphColour = 0;   // a glyph's colour
        bool operator==(const Mark& other) const
        {
            auto same = [](const std::vector<POINT>& a, const std::vector<POINT>& b) {
                // With both end iterators given, std::equal answers false for lists of different
                // length instead of reading past the shorter one.
                return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                                  [](POINT p, POINT q) { return p.x == q.x && p.y == q.y; });
            };
            return kind == other.kind && x == other.x && y == other.y && x2 == other.x2 && y2 == other.y2
                && code == other.code && text == other.text && same(points, other.points)
                && glyphColour == other.glyphColour;
        }
    };

    static constexpr int kCell = 122;
    static constexpr int kAscent = 68;
    static constexpr int kTextHeight = 12;
    static constexpr int kTextAscent = 10;
    static constexpr int kTextByte = 6;

    // GetCharWidth consults this table, GetTextExtent does not: in the score font "12" measures 14
    // + 14 = 28 by single characters but 2 * 10 = 20 as a text. A test may change an entry before
    // it draws.
    std::map<int, int> advances{{0x22, 10}, {0x23, 12}, {0x24, 30}, {0x25, 30}, {0x26, 30}, {0x27, 30},
                                {0x2A, 10}, {'0', 14},  {'1', 14},  {'2', 14},  {'3', 14},  {'4', 14},
                                {'5', 14},  {'6', 14},  {'7', 14},  {'8', 14},  {'9', 14},  {65, 24},
                                {121, 20},  {122, 20},  {'|', 4}};
    bool printing = false;
    std::vector<Mark> marks;

    int GetFontHeight() const override { return Score() ? kCell : kTextHeight; }
    int GetFontAscent() const override { return Score() ? kAscent : kTextAscent; }
    int GetCharWidth(int code) const override
    {
        if (!Score())
            return kTextByte;
        // A lookup with find leaves the table as it is; operator[] would insert a zero width and
        // could not be used in a const method.
        auto it = advances.find(code);
        return it == advances.end() ? 10 : it->second;
    }
    bool IsPrinting() const override { return printing; }
    void DrawNoteGlyph(int x, int y, int code) override { AddGlyph({Kind::Glyph, x, y, 0, 0, code}); }
    void DrawCharAt(int x, int y, int code) override { AddGlyph({Kind::Char, x, y, 0, 0, code}); }
    // The former colour is returned so that the caller can set it back; Balanced expects 0 at the
    // end.
    COLORREF SetGlyphColour(COLORREF colour) override
    {
        const COLORREF before = m_glyphColour;
        m_glyphColour = colour;
        return before;
    }
    void DrawPolyline(const POINT* points, int count, COLORREF colour) override { AddPoints(Kind::Polyline, points, count, colour); }
    void FillPolygon(const POINT* points, int count, COLORREF colour) override { AddPoints(Kind::Polygon, points, count, colour); }
    void DrawBezier(const POINT (&points)[4], COLORREF colour) override { AddPoints(Kind::Bezier, points, 4, colour); }
    void PushFont(EFont font) override { m_fonts.push_back(font); }
    void PopFont() override
    {
        // Popping an empty stack does nothing.
        if (!m_fonts.empty())
            m_fonts.pop_back();
    }
    SIZE GetTextExtent(const CString& text) const override
    {
        return Score() ? SIZE{text.GetLength() * 10, kCell} : SIZE{text.GetLength() * kTextByte, kTextHeight};
    }
    void DrawLine(POINT from, POINT to, COLORREF colour) override
    {
        // The casts are required: a brace list refuses the narrowing from an unsigned COLORREF to
        // the int that Mark stores.
        Add({Kind::Line, int(from.x), int(from.y), int(to.x), int(to.y), int(colour)});
    }
    void FillRect(const RECT& r, COLORREF colour) override
    {
        Add({Kind::Fill, int(r.left), int(r.top), int(r.right), int(r.bottom), int(colour)});
    }
    void DrawText(int x, int y, const CString& text, COLORREF colour) override
    {
        Add({Kind::Text, x, y, 0, 0, int(colour), text});
    }
    void PushClip(const RECT& r) override
    {
        CRect at(r);
        // The clip is stored in the same shifted coordinates as the marks, so a later change of
        // the offset does not move it.
        at.OffsetRect(m_offset);
        // A nested clip can only shrink the one around it. With (0,0,100,100) on the stack and an
        // offset of 10,10, pushing (50,50,200,200) stores (60,60,100,100). A clip that misses the
        // outer one is pushed as an empty rectangle, which keeps pushes and pops paired.
        if (!m_clips.empty())
            at.IntersectRect(at, m_clips.back());
        m_clips.push_back(at);
    }
    void PopClip() override
    {
        if (!m_clips.empty())
            m_clips.pop_back();
    }
    bool IsVisible(const RECT& r) const override
    {
        if (m_clips.empty())
            return true;
        CRect at(r), meet;
        at.OffsetRect(m_offset);
        // Right and bottom edges are exclusive, so a rectangle starting at x 100 does not meet a
        // clip ending at 100. An empty rectangle meets no clip, though it counts as visible while
        // no clip is set.
        return meet.IntersectRect(at, m_clips.back());
    }
    POINT GetDrawOffset() const override { return m_offset; }
    // Replaces the offset instead of adding to it, so nested drawing code must add the former
    // value itself and restore it from the result. Marks already recorded keep their positions.
    POINT SetDrawOffset(POINT offset) override
    {
        const POINT before = m_offset;
        m_offset = offset;
        return before;
    }

    // The marks of a kind, in drawing order.
    std::vector<Mark> Of(Kind kind) const
    {
        std::vector<Mark> found;
        for (const Mark& m : marks)
            if (m.kind == kind)
                found.push_back(m);
        return found;
    }
    // The glyphs (cached or as characters) of a code.
    std::vector<Mark> Glyphs(int code) const
    {
        std::vector<Mark> found;
        for (const Mark& m : marks)
            if ((m.kind == Kind::Glyph || m.kind == Kind::Char) && m.code == code)
                found.push_back(m);
        return found;
    }
    // The vertical lines, as their x, in drawing order.
    std::vector<int> VerticalLineXs() const
    {
        std::vector<int> xs;
        // The test on y leaves out lines of zero length, which have equal x as well.
        for (const Mark& m : marks)
            if (m.kind == Kind::Line && m.x == m.x2 && m.y != m.y2)
                xs.push_back(m.x);
        return xs;
    }
    std::vector<CString> Texts() const
    {
        std::vector<CString> texts;
        for (const Mark& m : marks)
            if (m.kind == Kind::Text)
                texts.push_back(m.text);
        return texts;
    }
    // The draw offset is not part of this check.
    bool Balanced() const { return m_fonts.empty() && m_clips.empty() && m_glyphColour == 0; }

private:
    // Only the top of the stack counts, so a text font pushed over the score font brings back the
    // text metrics until it is popped.
    bool Score() const { return !m_fonts.empty() && m_fonts.back() == EFont::Score; }
    void Add(Mark m)
    {
        m.x += m_offset.x;
        m.y += m_offset.y;
        // Only these two kinds passed here carry a second point. With an offset of 10,20 a line
        // (0,0)-(5,0) is stored as (10,20)-(15,20), while a glyph or text keeps 0,0 there.
        if (m.kind == Kind::Line || m.kind == Kind::Fill) {
            m.x2 += m_offset.x;
            m.y2 += m_offset.y;
        }
        marks.push_back(std::move(m));
    }

    void AddGlyph(Mark m)
    {
        m.glyphColour = m_glyphColour;
        Add(std::move(m));
    }
    // Shifts each point itself and therefore appends the mark directly; going through Add would
    // apply the offset twice to x and y. The first and last points are copied to x, y and x2, y2.
    // A count of 0 still records a mark, with its coordinates left at 0.
    void AddPoints(Kind kind, const POINT* points, int count, COLORREF colour)
    {
        Mark m(kind, 0, 0, 0, 0, int(colour));
        for (int i = 0; i < count; ++i)
            m.points.push_back({points[i].x + m_offset.x, points[i].y + m_offset.y});
        if (!m.points.empty()) {
            m.x = m.points.front().x;
            m.y = m.points.front().y;
            m.x2 = m.points.back().x;
            m.y2 = m.points.back().y;
        }
        marks.push_back(std::move(m));
    }
    COLORREF m_glyphColour = 0;
    std::vector<EFont> m_fonts;
    std::vector<CRect> m_clips;
    POINT m_offset{0, 0};
};

// GoogleTest prints marks with this when a comparison fails. It has to stay in the namespace of
// the canvas class, where argument-dependent lookup finds it. The kind appears as its enumerator's
// number, so a Glyph prints as 0.
inline std::ostream& operator<<(std::ostream& os, const RecordingScoreCanvas::Mark& m)
{
    os << "{" << int(m.kind) << " " << m.x << "," << m.y << " " << m.x2 << "," << m.y2 << " code " << m.code << " '"
       << m.text.c_str() << "'";
    if (m.glyphColour)
        os << " colour " << m.glyphColour;
    for (POINT p : m.points)
        os << " (" << p.x << "," << p.y << ")";
    return os << "}";
}

}  // namespace kiv::test
