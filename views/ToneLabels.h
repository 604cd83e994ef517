#pragma once
// The label of a program change as the editors show it: the tone's name from the tone
// definitions of the event's port (the drum set's on the drum track), followed by the bank select
// pair "(msb:lsb)" unless both are 0 and the name is known. User-interface thread.
#include "CString.h"

#include <functional>
#include <vector>

class CMidiEvent;
class CMusicTrack;

// The name of the program change's tone in the bank, in UTF-8; empty without tone definitions for
// its port.
CString GetProgramToneName(const CMidiEvent* program, int bankMsb, int bankLsb, bool drumSet);
// "name(msb:lsb)", or the name alone for bank 0:0 when it is not empty.
CString FormatToneLabel(const CString& name, int bankMsb, int bankLsb);

// Where the labels of one lane go, so that every name can be read. A label starts at the x of its
// tick, on the lane's first line; when the label before it would run into it (its width and the
// gap), it takes the next line instead, and after the last line the first again. Every label is
// then cut to the room before the next label on its line. Widths are kept to kToneLabelMaxWidth,
// so that no label reaches further than that: a label with nothing that near before it starts a
// run on the first line, whatever lies further back.
constexpr int kToneLabelMaxWidth = 200;
constexpr int kToneLabelGap = 3;

struct SToneLabelSpan {
    int left = 0;   // the x of the label's tick
    int width = 0;  // its whole text
};

struct SToneLabelPlace {
    int line = 0;   // 0: the lane's first line
    int width = 0;  // as drawn: the whole text, or the room before the next label on the line
    bool operator==(const SToneLabelPlace&) const = default;
};

// The places of labels in tick order (lefts not decreasing), the first starting a run; a lane of
// `lines` lines (at least one).
std::vector<SToneLabelPlace> PlaceToneLabels(const std::vector<SToneLabelSpan>& spans, int lines);

// How a lane lays out its labels: where a program change's label starts (x), how wide its whole
// text is, the tick at an x (the inverse of the first, near enough to find the neighbours), and
// how many lines the lane has.
struct SToneLabelGeometry {
    std::function<int(const CMidiEvent*)> left;
    std::function<int(const CMidiEvent*)> width;
    std::function<int(int)> tickAt;
    int lines = 1;
};

// The place of one program change's label among the labels of its track's program changes that
// decide it (the run it belongs to and the labels after it on its line), as PlaceToneLabels puts
// them: the same wherever a paint or a hit test starts.
SToneLabelPlace PlaceToneLabelOf(const CMusicTrack& track, const CMidiEvent* program, const SToneLabelGeometry& geometry);

// The text cut to whole characters that fit the width (measured by the caller's font).
CString FitToneLabel(const CString& text, int width, const std::function<int(const CString&)>& measure);
