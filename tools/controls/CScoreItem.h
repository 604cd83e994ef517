#pragma once
// One symbol of a note preview: where it is drawn (its anchor point inside the preview's
// rectangle) and its size value. Independent of the score view's symbols; it shares only the
// notation font and its glyph codes.
#include "WinTypes.h"

class CScoreItem {
public:
    explicit CScoreItem(int size = 100) : m_nSize(size) {}
    virtual ~CScoreItem() = default;

    int GetSize() const { return m_nSize; }
    const RECT& GetRect() const { return m_rect; }
    void SetRect(const RECT& r) { m_rect = r; }
    POINT GetAnchor() const { return m_anchor; }
    void SetAnchor(int x, int y) { m_anchor = POINT{x, y}; }

private:
    int m_nSize;
    RECT m_rect;
    POINT m_anchor;
};
