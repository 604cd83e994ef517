/*
 * Holds the fixed tables that the kind and method numbers index.
 */
#include "ExpressionKinds.h"

// Row order matters: kExpKindBendRange, kExpKindPitchBend and kExpKindVelocity name rows 6, 7 and
// 8, so a row put in earlier shifts them.
const std::array<SExpKind, kExpKindCount> g_expKinds = {{
    {"Reverb", EExpEvents::Controller, 91, 0, 127, 40, 0, 0, 3, false},
    {"Chorus", EExpEvents::Controller, 93, 0, 127, 0, 0, 0, 3, false},
    {"Delay", EExpEvents::Controller, 94, 0, 127, 0, 0, 0, 3, false},
    {"TrackVolume", EExpEvents::Controller, 7, 0, 127, 100, 0, 0, 3, false},
    {"声调", EExpEvents::Controller, 11, 0, 127, 127, 0, 0, 3, false},
    {"Panpot", EExpEvents::Controller, 10, 0, 127, 64, 'L', 'R', 3, false},
    {"PBRange", EExpEvents::BendRange, 255, 0, 24, 2, 0, 0, 2, false},
    {"PitchBend", EExpEvents::PitchBend, 255, -8192, 8191, 0, 0, 0, 4, true},
    {"节拍", EExpEvents::Velocity, 255, 0, 127, -1, 0, 0, 3, false},
}};

// In EExpMethod's order, Line at 0 through Freehand at 3.
const std::array<const char*, kExpMethodCount> g_expMethodNames = {"直线", "曲线1", "曲线2", "手绘"};
