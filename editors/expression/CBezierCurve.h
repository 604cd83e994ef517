#pragma once
// A cubic Bezier curve sampled at N + 1 evenly spaced parameters t = i / N: the weights
// (1 - t)^3 and 3t(1 - t)^2 of each sample are tabled once, so that a curve redrawn at every
// mouse move costs four multiplications a point and axis. User-interface thread.
#include "CPoint.h"

#include <vector>

class CBezierCurve {
public:
    explicit CBezierCurve(int segments);

    // N + 1.
    int GetPointCount() const { return m_nSegments + 1; }
    // Writes N + 1 points into out (sized by the caller): P0 first, P3 last (the one point when
    // N is 0), each coordinate between truncated toward zero.
    void Interpolate(CPoint p0, CPoint p1, CPoint p2, CPoint p3, CPoint* out) const;

private:
    int m_nSegments;
    std::vector<float> m_a;  // (1 - t)^3
    std::vector<float> m_b;  // 3t(1 - t)^2
};
