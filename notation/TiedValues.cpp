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
// 3/3).
int WholePulsePiece(int length, int pulse)
{
    for (const SNoteValueRow& row : NoteValueTable::kRows)
        if (row.nominal <= length && row.nominal % pulse == 0)
            return row.nominal;
    return NoteValueTable::FirstTiedPiece(length);
}

}  // namespace

bool TiedValues::IsCutAlongBeats(const SMeasure& measure, int tick, int length)
{
    return length > 0 && IsOnGrid(measure, tick, length) && !NoteValueTable::IsNominal(length);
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
    for (int whole = (end - position) / pulse * pulse; whole > 0;) {
        const int piece = WholePulsePiece(whole, pulse);
        out.push_back(piece);
        position += piece;
        whole -= piece;
    }
    AppendLargestFirst(end - position, out);
}
