#pragma once
// The pixels of a straight segment, both ends included, in the direction from the first end to
// the second: a single point when the ends are equal; a vertical segment steps y by one;
// otherwise x steps by one and y = ((y1 - y0) * x + y0 * x1 - x0 * y1) / (x1 - x0), the division
// truncating toward zero. The numerator is carried as a running sum, so a long segment costs one
// addition a pixel.
#include <cstdint>

template <class Visit>
void ForEachLinePoint(int x0, int y0, int x1, int y1, Visit&& visit)
{
    if (x0 == x1 && y0 == y1) {
        visit(x0, y0);
        return;
    }
    if (x0 == x1) {
        const int step = y1 > y0 ? 1 : -1;
        for (int y = y0;; y += step) {
            visit(x0, y);
            if (y == y1)
                break;
        }
        return;
    }
    const int step = x1 > x0 ? 1 : -1;
    const std::int64_t denominator = std::int64_t(x1) - x0;
    const std::int64_t slope = std::int64_t(y1) - y0;
    std::int64_t numerator = slope * x0 + std::int64_t(y0) * x1 - std::int64_t(x0) * y1;
    for (int x = x0;; x += step) {
        visit(x, int(numerator / denominator));
        if (x == x1)
            break;
        numerator += step * slope;
    }
}
