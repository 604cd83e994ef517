#pragma once
// A walk along a list in ascending ticks (a block of events moved through it or put back): the
// next tick mostly lies a few entries on, where stepping costs less than a search.
#include <iterator>

#include "CEventList.h"

// The first entry filed under the key or after it, from `from`: an entry filed before the key's
// first, or under the key itself. A few steps on, else a search.
inline CEventList::const_iterator StepToKey(const CEventList& list, CEventList::const_iterator from, int key)
{
    constexpr int kMostSteps = 32;
    int steps = 0;
    for (; from != list.end() && from->first < key; ++from) {
        if (++steps > kMostSteps)
            return list.lower_bound(key);
    }
    // Stepped past an entry of an earlier tick: the key's first entry is reached.
    if (steps > 0)
        return from;
    while (from != list.begin() && std::prev(from)->first == key)
        --from;
    return from;
}
