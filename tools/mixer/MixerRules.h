#pragma once
// The mixer's rules without windows: the knob's bearing and value, the numbers its tips show and
// the master knobs send, the level meters, the master-volume fade ramp, which tracks get strips
// and how a dragged stack re-orders the song's display order.
//
// Bearings are whole degrees clockwise from straight up. A knob sweeps 260 degrees clockwise from
// bearing 230 (value 0) through 0 to bearing 129 (value 127); bearings 130 to 229 are the dead
// zone at the bottom. The position along the sweep runs 0 to 259.
#include "CString.h"

#include <functional>
#include <vector>

namespace mixer {

constexpr int kKnobMin = 0;
constexpr int kKnobMax = 127;
// Bearing 180, the dead zone's middle, belongs to neither end.
constexpr int kNoValue = -1;

// The platform's multiply-then-divide: a * b / c rounded to the nearest integer (halves away
// from zero); 0 for c == 0.
int MulDiv(int a, int b, int c);

// 0..63: value * 130 / 64 + 230; 64..127: (value - 64) * 130 / 64; other values kNoValue.
int KnobValueToBearing(int value);
// The sweep position of a bearing (0..359), kNoValue in the dead zone.
int SweepPosition(int bearing);

// A bearing read as a value: a bearing in the dead zone first moves to the nearer end of the
// sweep (130..179 to 129, 181..229 to 230); 180 gives no value and stays.
struct SKnobReading {
    int value;    // position * 128 / 260, or kNoValue
    int bearing;  // where the pointer is to be afterwards
};
SKnobReading KnobBearingToValue(int bearing);

// The angle (degrees, counter-clockwise from the positive x axis, y up) of a point h, v pixels
// from the knob's centre, v growing downwards.
int PressAngle(int h, int v);

// The master knobs' sends: the tempo scale in percent (10 to 201; the knob's start gives 100)
// and the transposition in semitones (-12 to +12; the start gives 0) of a knob value.
int TempoScalePercent(int value);
int TransposeSemitones(int value);
// Where the tempo and transposition knobs start.
constexpr int kTempoStartBearing = 351;
constexpr int kTransposeStartBearing = 357;

// A knob's tip: mode 0 its value; modes 1 (tempo) and 2 (transposition) the number the pointer
// gives, the pointer first moved out of the dead zone as KnobBearingToValue does (no position:
// mode 1 shows -1, mode 2 -13); other modes no text (empty).
struct SKnobTip {
    CString text;
    int bearing;
};
SKnobTip KnobTip(int mode, int value, int bearing);

// The level meters. Each strip of a MIDI track contributes its controller 7, 11, the track's
// playing level and pan (defaults 100, 127, 100 and 64 where unknown: negative, or a controller
// never sent); its strip level is volume x expression x level x master / 127^3.
struct SChannelLevel {
    bool midiTrack = false;  // a MIDI track with an id of 0 or more
    int volume = -1;
    int expression = -1;
    int level = -1;
    int pan = -1;
};
struct SMeters {
    std::vector<int> strips;  // each strip's level
    int left = 0;             // 0..100
    int right = 0;
};
// Over the strips whose level is not 0: their mean pan P and mean level L give the left meter
// (128 - P) x L / 64 and the right one P x L / 64, limited to 0..100 (a loud or hard-panned mix
// fills a meter).
SMeters ComputeMeters(int master, const std::vector<SChannelLevel>& channels);

// The fade ramp: points at least 30 ticks apart from {start tick, start value} to {end tick, end
// value}. More ticks than value steps: the ticks are walked and a point is written where the
// value has moved on; otherwise the values are walked (falling fades too, from the start) and a
// point is written where the tick has moved on. The last point is always the end point; the
// point before it goes when it lies closer than 30 ticks (the first point always stays).
// Nothing (0 points, the ramp untouched) for equal values or a start not before the end.
struct struct_masterfade {
    int tick;
    int value;
    bool operator==(const struct_masterfade&) const = default;
};
int BuildFadeRamp(int startTick, int endTick, int startValue, int endValue, std::vector<struct_masterfade>& ramp);

// The strip model: one strip per display-order entry that is a MIDI track (kinds 0 to 2) with an
// id of 0 to 16, or the guitar TAB track; a TAB string track (kind 2) is also a member of the TAB
// strip made last before it.
struct STrackInfo {
    bool exists = false;
    bool midi = false;  // a MIDI track of kind 0 to 2
    int id = 0;
    int kind = 0;
};
struct SStripSpec {
    int trackId;
    bool tab;       // the TAB group's strip
    int tabStrip;   // the index of the TAB strip a string track's strip belongs to, -1 for none
};
std::vector<SStripSpec> BuildStripModel(const std::vector<int>& displayOrder, const std::function<STrackInfo(int id)>& lookUp);
// Whether a track gets a strip of its own.
bool HasStrip(const STrackInfo& track);

// The order of the stack after a drag: the strips by their tops (equal tops keep their order),
// except that a TAB strip's members follow it in their order, wherever they were dragged.
struct SStripPlace {
    int top;
    int tabStrip;  // the index of the TAB strip this strip belongs to, -1 for none
};
std::vector<int> OrderStripsByTop(const std::vector<SStripPlace>& strips);

// Writes the strips' new order into the display order: the entries that have strips take, in
// turn, the track ids of the strips in their new order; every other entry keeps its place. The
// count stays; no track is lost or doubled.
void RewriteDisplayOrder(std::vector<int>& displayOrder, const std::vector<int>& stripTrackIds,
                         const std::function<bool(int id)>& hasStrip);

}  // namespace mixer

// One point of a master-volume ramp.
using struct_masterfade = mixer::struct_masterfade;
