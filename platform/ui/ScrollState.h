#pragma once
// Inside the window layer only: the state of one scroll bar (a control's, or a window's own) and
// the classic rules that keep it consistent. The page is at most the range's extent and the
// position lies between the minimum and the last position at which a page still fits.
#include "WinUi.h"

#include <algorithm>

struct ScrollState {
    int min = 0;
    int max = 100;
    int page = 0;
    int pos = 0;
    int trackPos = 0;
    bool enabled = true;

    int Limit() const { return std::max(min, max - std::max(page - 1, 0)); }
    int Clamp(int p) const { return std::clamp(p, min, Limit()); }
    // Takes the parts the mask names; answers the position before.
    int Set(const SCROLLINFO& info)
    {
        int old = pos;
        if (info.fMask & SIF_RANGE) {
            min = info.nMin;
            max = std::max(info.nMin, info.nMax);
        }
        if (info.fMask & SIF_PAGE)
            page = int(std::min<UINT>(info.nPage, 0x7FFFFFFF));
        page = std::clamp(page, 0, int(std::min<long long>((long long)max - min + 1, 0x7FFFFFFF)));
        if (info.fMask & SIF_POS)
            pos = info.nPos;
        pos = Clamp(pos);
        return old;
    }
    void Get(SCROLLINFO& info, UINT mask) const
    {
        info.fMask = mask;
        if (mask & SIF_RANGE) {
            info.nMin = min;
            info.nMax = max;
        }
        if (mask & SIF_PAGE)
            info.nPage = UINT(page);
        if (mask & SIF_POS)
            info.nPos = pos;
        if (mask & SIF_TRACKPOS)
            info.nTrackPos = trackPos;
    }
};
