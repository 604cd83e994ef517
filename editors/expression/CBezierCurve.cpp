/*
 * Tables two of the four cubic weights for each sample and reads the other two from the same
 * tables backwards, since swapping t and 1 - t swaps the curve's ends.
 */
#include "CBezierCurve.h"

#include <algorithm>

CBezierCurve::CBezierCurve(int segments) : m_nSegments(std::max(segments, 0))
{
    if (m_nSegments == 0)
        return;
    m_a.resize(size_t(m_nSegments) + 1);
    m_b.resize(size_t(m_nSegments) + 1);
    for (int i = 0; i <= m_nSegments; ++i) {
        const float t = float(i) / float(m_nSegments);
        const float u = 1.0f - t;
        m_a[size_t(i)] = u * u * u;
        m_b[size_t(i)] = 3.0f * t * u * u;
    }
    m_a.front() = 1.0f;
    m_b.front() = 0.0f;
    m_a.back() = m_b.back() = 0.0f;
}

void CBezierCurve::Interpolate(CPoint p0, CPoint p1, CPoint p2, CPoint p3, CPoint* out) const
{
    const int n = m_nSegments;
    out[0] = p0;
    for (int i = 1; i < n; ++i) {
        // With n = 4 and i = 1 the weights are 0.421875, 0.421875, 0.140625 and 0.015625, which
        // add up to 1.
        const float a = m_a[size_t(i)], b = m_b[size_t(i)], c = m_b[size_t(n - i)], d = m_a[size_t(n - i)];
        out[i].x = int(a * float(p0.x) + b * float(p1.x) + c * float(p2.x) + d * float(p3.x));
        out[i].y = int(a * float(p0.y) + b * float(p1.y) + c * float(p2.y) + d * float(p3.y));
    }
    out[n] = p3;
}
