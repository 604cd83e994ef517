#include "TiedValues.h"

#include <algorithm>

#include "NoteValueTable.h"
#include "ScoreTime.h"

namespace {

void AppendLargestFirst(int length, std::vector<int>& out)
{
    while (length > 0) {
        const int piece = NoteValueTable::FirstTiedPiece(length);
        out.push_back(piece);
        length -= piece;
    }
}

bool IsOnGrid(const SMeasure& measure, int tick, int length)
{
    return length % TiedValues::kGrid == 0 && (tick - measure.start) % TiedValues::kGrid == 0;
}

// The longest value that is a whole number of pulses and no longer than the length (whole
// pulses); the longest value that fits when the pulse itself is no value (a signature such as
// 3/3). With pulses, the piece starts at that pulse of the measure (0-based) and must start at a
// multiple of its own pulses where one can: whole dotted beats that take two values in a bar of
// four put the longer one on the bar's half (a dotted quarter tied to a dotted half from the
// second dotted beat of 12/8).
int WholePulsePiece(int length, int pulse, int alignedFrom = -1)
{
    for (const SNoteValueRow& row : NoteValueTable::kRows)
        if (row.nominal <= length && row.nominal % pulse == 0 && (alignedFrom < 0 || alignedFrom % (row.nominal / pulse) == 0))
            return row.nominal;
    return alignedFrom < 0 ? NoteValueTable::FirstTiedPiece(length) : WholePulsePiece(length, pulse);
}

// A compound metre's piece shows every dotted beat it reaches: it lies within one, or starts on
// one and lasts whole ones.
bool FollowsDottedBeats(const SMeasure& measure, int tick, int length)
{
    const int pulse = measure.Pulse();
    return measure.PulseStart(tick) == measure.PulseStart(tick + length - 1)
        || (measure.PulseStart(tick) == tick && length % pulse == 0);
}

}  // namespace

bool TiedValues::IsCutAlongBeats(const SMeasure& measure, int tick, int length)
{
    if (length <= 0 || !IsOnGrid(measure, tick, length))
        return false;
    if (!NoteValueTable::IsNominal(length))
        return true;
    return measure.IsCompound() && !FollowsDottedBeats(measure, tick, length);
}

void TiedValues::Append(const SMeasure& measure, int tick, int length, std::vector<int>& out)
{
    if (length <= 0)
        return;
    const int pulse = measure.Pulse();
    if (!IsCutAlongBeats(measure, tick, length) || pulse <= 0) {
        AppendLargestFirst(length, out);
        return;
    }
    const int end = tick + length;
    int position = tick;
    if (measure.PulseStart(position) != position) {
        // Up to the next pulse: a piece that ends on the pulse puts its shorter values first,
        // so that the longer ones start on the counts within it (a sixteenth, then a quarter in
        // 6/8).
        const int next = measure.PulseStart(position) + pulse;
        const int headEnd = std::min(end, next);
        const size_t first = out.size();
        AppendLargestFirst(headEnd - position, out);
        if (headEnd == next)
            std::reverse(out.begin() + long(first), out.end());
        position = headEnd;
    }
    // Whole dotted beats that one value holds are that value, wherever they start.
    const bool aligned = measure.IsCompound() && !NoteValueTable::IsNominal((end - position) / pulse * pulse);
    for (int whole = (end - position) / pulse * pulse; whole > 0;) {
        const int piece = WholePulsePiece(whole, pulse, aligned ? (position - measure.start) / pulse : -1);
        out.push_back(piece);
        position += piece;
        whole -= piece;
    }
    AppendLargestFirst(end - position, out);
}

void TiedValues::AppendHeld(const SMeasure& measure, int tick, int length, int held, std::vector<int>& out)
{
    if (held <= length || !measure.IsCompound() || !IsCutAlongBeats(measure, tick, held)) {
        Append(measure, tick, length, out);
        return;
    }
    std::vector<int> whole;
    Append(measure, tick, held, whole);
    const int end = tick + length;
    int position = tick;
    for (int piece : whole) {
        if (position + piece > end)
            break;
        out.push_back(piece);
        position += piece;
    }
    Append(measure, position, end - position, out);
}
