/*
 * Holds a brush as plain values, a colour with null and halftone flags, read back through the
 * getters; creating it again overwrites them in place.
 */
#pragma once
#include "CGdiObject.h"
#include "WinUi.h"

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF colour) { CreateSolidBrush(colour); }
    bool CreateSolidBrush(COLORREF colour)
    {
        m_colour = colour;
        m_bNull = false;
        m_bHalftone = false;
        m_bValid = true;
        return true;
    }
    // The one-pixel checkerboard of black and white that drag rectangles are drawn with.
    bool CreateHalftoneBrush()
    {
        // Must come before the flag is set, because it clears m_bHalftone along with m_bNull.
        CreateSolidBrush(0);
        m_bHalftone = true;
        return true;
    }
    bool CreateNullBrush()
    {
        m_bNull = true;
        m_bValid = true;
        return true;
    }
    bool CreateSysColorBrush(int index);
    // Only validity ends here; the colour and flags stay readable until the next creation.
    bool DeleteObject() override { m_bValid = false; return true; }
    Kind GetKind() const override { return Kind::Brush; }
    COLORREF GetColor() const { return m_colour; }
    bool IsNull() const { return m_bNull; }
    bool IsHalftone() const { return m_bHalftone; }

private:
    COLORREF m_colour = 0xFFFFFF;
    bool m_bNull = false;
    bool m_bHalftone = false;
};
