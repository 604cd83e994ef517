/*
 * Adds construction, component-wise sum and difference, and equality to the plain SIZE; negative
 * results are kept, not clamped.
 */
#pragma once
#include "WinTypes.h"

class CSize : public SIZE {
public:
    CSize() = default;
    CSize(int cx_, int cy_) { cx = cx_; cy = cy_; }
    CSize(SIZE s) : SIZE(s) {}
    CSize operator+(SIZE s) const { return CSize(cx + s.cx, cy + s.cy); }
    CSize operator-(SIZE s) const { return CSize(cx - s.cx, cy - s.cy); }
    friend bool operator==(const CSize& a, const CSize& b) { return a.cx == b.cx && a.cy == b.cy; }
};
