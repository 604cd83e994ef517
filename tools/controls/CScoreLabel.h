#pragma once
// One staff of a preview: its five lines across a rectangle, the clef and the key signature. Its
// glyphs are drawn as plain characters of the preview's own font, never through the score's
// glyph cache (which holds the score's size).
#include "CMusicKey.h"
#include "CScale.h"
#include "WinTypes.h"

class CNoteCanvas;

class CScoreLabel {
public:
    explicit CScoreLabel(int clef);
    virtual ~CScoreLabel() = default;

    int GetClef() const { return m_key.GetCode(); }
    void SetClef(int clef) { m_key.SetCode(clef); }
    int GetKeySignature() const { return m_scale.GetAccidentals(); }
    void SetKeySignature(int accidentals) { m_scale.SetAccidentals(accidentals); }
    // 0: the label is a staff of its own; non-zero: one of the two staves of a grand staff.
    int GetTwoStaff() const { return m_nTwoStaff; }
    void SetTwoStaff(int twoStaff) { m_nTwoStaff = twoStaff; }
    const RECT& GetRect() const { return m_rect; }
    void SetRect(const RECT& r) { m_rect = r; }

    // Inside the rectangle only: the staff lines (when asked), then clef and key signature.
    void Draw(CNoteCanvas& canvas, bool withStaffLines) const;
    // The clef at the rectangle's top-left and the key signature after a staff glyph's width.
    virtual void DrawClefAndKey(CNoteCanvas& canvas) const;

private:
    CMusicKey m_key;
    CScale m_scale;
    RECT m_rect{0, 0, 50, 76};
    int m_nTwoStaff = 0;
};
