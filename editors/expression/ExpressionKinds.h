#pragma once
// What the expression editor shows and writes: the nine kinds of its kind combo, in the combo's
// order (a controller, the pitch-bend range, pitch bend or the velocity of notes), with the value
// range, the value before the first event, the value labels' prefixes and the digits the value
// fields take; and the ways a shape is drawn.
#include <array>

// Which events a kind shows and writes.
enum class EExpEvents {
    Controller,  // control changes of the kind's controller, the value in the second data field
    BendRange,   // pitch-bend sensitivity (RPN 0/0), in semitones
    PitchBend,   // pitch bend, the value in the first data field
    Velocity,    // the velocity of notes (their second data field)
};

struct SExpKind {
    const char* name;  // the kind combo's text
    EExpEvents events;
    int controller;    // for controller kinds
    int minimum;
    int maximum;
    int defaultValue;  // shown before the first event (-1: velocities have none)
    char bottomPrefix; // of the bottom and top value labels, 0 for none
    char topPrefix;
    int digits;        // of the start and end value fields
    bool negative;     // whether the value fields take a sign
};

inline constexpr int kExpKindCount = 9;
inline constexpr int kExpKindBendRange = 6;
inline constexpr int kExpKindPitchBend = 7;
inline constexpr int kExpKindVelocity = 8;
extern const std::array<SExpKind, kExpKindCount> g_expKinds;

// How a shape is drawn (the setting-method combo's order).
enum class EExpMethod { Line = 0, Curve1 = 1, Curve2 = 2, Freehand = 3 };
inline constexpr int kExpMethodCount = 4;
extern const std::array<const char*, kExpMethodCount> g_expMethodNames;
