#include "StaffSpacing.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <tuple>

#include "CAbstractScoreItem.h"
#include "CScoreCanvas.h"
#include "CScoreItemArray.h"
#include "ScoreTime.h"

namespace {

// The widest room a bar is given: wider than any screen or page, far from overflowing the
// layout's sums.
constexpr long long kMostRoom = 1 << 20;
// Ticks less than a thirty-second apart are not spread: between them the score writes nothing
// but 64ths, and notes played a moment apart (a strummed chord, a chord played loosely) read as
// the one stroke they are. Spread by time alone they would widen a bar many times over.
constexpr int kClosestApart = 60;

struct STickInk {
    int tick;
    SInkPiece piece;
};

// The pixels the x of a later tick must lie right of the x of an earlier one, so that the later
// tick's pieces clear the earlier tick's; 0 or less when any distance will do.
int RequiredDistance(const SInkPiece* a, const SInkPiece* aEnd, const SInkPiece* b, const SInkPiece* bEnd, int gap)
{
    int distance = INT_MIN;
    for (const SInkPiece* p = a; p != aEnd; ++p)
        for (const SInkPiece* q = b; q != bEnd; ++q) {
            if (!p->guarded && !q->guarded)
                continue;
            const bool bothGuarded = p->guarded && q->guarded;
            if (!bothGuarded && (p->box.bottom <= q->box.top || q->box.bottom <= p->box.top))
                continue;
            distance = std::max(distance, int(p->box.right) - int(q->box.left) + gap);
        }
    return distance;
}

// A tick's pieces from first on with each piece once: every pair of two ticks' pieces is
// compared, and the thousands of notes of one key a file may pile on one tick have the same ink.
// A tick of a few pieces is left as it is.
void DropRepeatedInk(std::vector<SInkPiece>& pieces, size_t first)
{
    constexpr size_t kFewPieces = 16;
    if (pieces.size() - first <= kFewPieces)
        return;
    const auto key = [](const SInkPiece& p) {
        return std::tuple(p.box.left, p.box.top, p.box.right, p.box.bottom, p.guarded);
    };
    const auto same = [&](const SInkPiece& a, const SInkPiece& b) { return key(a) == key(b); };
    const auto begin = pieces.begin() + std::ptrdiff_t(first);
    // Such notes come one after another: most repeats go without a sort.
    pieces.erase(std::unique(begin, pieces.end(), same), pieces.end());
    if (pieces.size() - first <= kFewPieces)
        return;
    std::sort(begin, pieces.end(), [&](const SInkPiece& a, const SInkPiece& b) { return key(a) < key(b); });
    pieces.erase(std::unique(begin, pieces.end(), same), pieces.end());
}

// The full length of a measure's bar: the views spread its ticks over it even when a section
// ends the measure early.
int FullLength(const SMeasure& m) { return std::max(1, m.numerator * m.beat); }

// A few bars at a time keep the pieces held at once few, whatever the song's length.
constexpr int kBarsAtOnce = 8;

// The rooms of the bars [first, last] into rooms (from bar first), their pieces gathered with
// those of the next bar.
void MeasureBars(CScoreCanvas& dc, const std::vector<const CScoreItemArray*>& arrays, int first, int last,
                 const SStaffSpacing& spacing, int* rooms)
{
    const int from = GetMeasure(first).start;
    const int to = GetMeasure(last + 1).End();
    std::vector<STickInk> ink;
    std::vector<SInkPiece> pieces;
    CScoreFontScope font(dc, CScoreCanvas::EFont::Score);
    for (const CScoreItemArray* array : arrays) {
        if (!array)
            continue;
        for (auto it = array->lower_bound(from), end = array->lower_bound(to); it != end; ++it) {
            pieces.clear();
            it->second->GetInkPieces(dc, pieces);
            for (const SInkPiece& piece : pieces)
                ink.push_back({it->first, piece});
        }
    }
    if (ink.empty())
        return;
    // A staff's one array gives its ticks in order; a second one (a drum staff's lower voice, the
    // tablature) is merged in.
    const auto byTick = [](const STickInk& a, const STickInk& b) { return a.tick < b.tick; };
    if (!std::is_sorted(ink.begin(), ink.end(), byTick))
        std::stable_sort(ink.begin(), ink.end(), byTick);
    // The farthest any piece can reach into a later tick's: beyond it no pair is compared.
    int right = INT_MIN, left = INT_MAX;
    for (const STickInk& t : ink) {
        right = std::max(right, int(t.piece.box.right));
        left = std::min(left, int(t.piece.box.left));
    }
    const long long reach = std::max(0, right - left + spacing.gap);
    std::vector<SInkPiece> flat;
    std::vector<std::pair<int, size_t>> columns;  // tick, first piece
    flat.reserve(ink.size());
    for (const STickInk& t : ink) {
        if (columns.empty() || columns.back().first != t.tick) {
            DropRepeatedInk(flat, columns.empty() ? 0 : columns.back().second);
            columns.emplace_back(t.tick, flat.size());
        }
        flat.push_back(t.piece);
    }
    DropRepeatedInk(flat, columns.back().second);
    columns.emplace_back(INT_MAX, flat.size());
    const long long narrowest = std::max(spacing.narrowest, 1);
    SMeasure measure = GetMeasureAt(columns.front().first);
    SMeasure next = GetMeasure(measure.index + 1);
    size_t nextBarColumn = 0;  // the first column of the measure after the current one
    for (size_t i = 0; i + 1 < columns.size(); ++i) {
        const int tick = columns[i].first;
        if (tick >= measure.End() || i == 0) {
            measure = GetMeasureAt(tick);
            next = GetMeasure(measure.index + 1);
            nextBarColumn = i;
            while (nextBarColumn + 1 < columns.size() && columns[nextBarColumn].first < measure.End())
                ++nextBarColumn;
        }
        if (measure.index < first || measure.index > last)
            continue;
        const long long length = FullLength(measure);
        int& slot = rooms[measure.index - first];
        long long room = slot;
        for (size_t j = i + 1; j + 1 < columns.size(); ++j) {
            const int later = columns[j].first;
            if (later >= next.End())
                break;
            const long long apart = later - tick;
            if (apart < kClosestApart)
                continue;
            if (apart * narrowest >= reach * std::max<long long>(length, FullLength(next)))
                break;
            // Within the bar, a pair further apart than the room found so far can hold what any
            // ink reaches cannot ask for more: on to the next bar's ticks.
            if (later < measure.End() && reach * length <= std::max(room, narrowest) * apart) {
                j = nextBarColumn - 1;
                continue;
            }
            const int distance = RequiredDistance(&flat[columns[i].second], &flat[columns[i + 1].second],
                                                  &flat[columns[j].second], &flat[columns[j + 1].second], spacing.gap);
            if (distance <= 0)
                continue;
            if (later < measure.End()) {
                room = std::max(room, (distance * length + apart - 1) / apart);
                continue;
            }
            // Over the bar line: the next bar's lead room and its ticks before this one take part.
            const long long beyond = spacing.leadRoom + (later - next.start) * narrowest / FullLength(next);
            const long long rest = distance - beyond;
            const long long remaining = std::max<long long>(measure.End() - tick, kClosestApart);
            if (rest > 0)
                room = std::max(room, (rest * length + remaining - 1) / remaining);
        }
        slot = int(std::min(room, kMostRoom));
    }
}

}  // namespace

std::vector<int> MeasureBarRooms(CScoreCanvas& dc, const std::vector<const CScoreItemArray*>& arrays, int first, int last,
                                 const SStaffSpacing& spacing)
{
    std::vector<int> rooms(size_t(std::max(last - first + 1, 0)), 0);
    for (int bar = first; bar <= last; bar += kBarsAtOnce)
        MeasureBars(dc, arrays, bar, std::min(bar + kBarsAtOnce - 1, last), spacing, &rooms[size_t(bar - first)]);
    return rooms;
}
