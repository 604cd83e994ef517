#pragma once
// A span of ticks, both ends inclusive: the ticks an edit changed, the span of a hint.
struct STickRange {
    int from = 0;
    int to = 0;

    bool operator==(const STickRange&) const = default;
};
