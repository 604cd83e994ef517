/*
 * Keeps a pen's style, width and colour as plain values, which drawing code can read back through
 * the getters.
 */
#pragma once
#include "CGdiObject.h"
#include "WinUi.h"

class CPen : public CGdiObject {
public:
    CPen() = default;
    CPen(int style, int width, COLORREF colour) { CreatePen(style, width, colour); }
    bool CreatePen(int style, int width, COLORREF colour)
    {
        m_nStyle = style;
        m_nWidth = width;
        m_colour = colour;
        m_bValid = true;
        return true;
    }
    // Only the valid flag is cleared; style, width and colour stay readable until CreatePen sets
    // them again.
    bool DeleteObject() override { m_bValid = false; return true; }
    Kind GetKind() const override { return Kind::Pen; }
    int GetStyle() const { return m_nStyle; }
    int GetWidth() const { return m_nWidth; }  // 0 and 1 both draw one pixel wide
    COLORREF GetColor() const { return m_colour; }

private:
    int m_nStyle = PS_SOLID;
    int m_nWidth = 0;
    COLORREF m_colour = 0;
};
