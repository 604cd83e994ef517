#pragma once
// The base of the conductor lanes: one-line bands of song-wide tracks (time signatures, tempo,
// master volume, memos, chord names, lyrics). What every lane answers to the row base's geometry:
// an item stands at the lane's top, and a selection rectangle spans the lane's height with its
// sides on the input grid (or on bar edges). User-interface thread.
#include "CAbstractScoreTrack.h"

class CAbstractConductorTrack : public CAbstractScoreTrack {
public:
    using CAbstractScoreTrack::CAbstractScoreTrack;

    int GetItemY(int tick, int value) const override { return GetOrigin().y; }
    void RectToTickRange(CScoreCanvas& dc, CRect& rect, bool wholeMeasures) override;
};
