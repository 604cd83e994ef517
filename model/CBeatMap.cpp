/*
 * Converts between ticks and measure, beat and tick, and edits the time signatures behind those
 * conversions. The conversions and the snaps search m_sections, a flat copy of the tree, so an
 * edit has to end in UpdateMeasureIndices, which renumbers the events and then refills that copy.
 * InsertBeat, ChangeBeat with several sections, RemoveBeat and MoveBeat share one path: TakePlan
 * turns the tree into measure counts, the edit alters the plan, and Rebuild lays it out in ticks
 * or refuses before touching the tree. SetBeatAtMeasure works on the tree directly and so leaves
 * later sections on their ticks.
 */
#include "CBeatMap.h"

#include <algorithm>
#include <climits>

#include "CArchive.h"
#include "SectionMapLoader.h"

std::unique_ptr<CBeatMap> CBeatMap::s_pInstance;

namespace {
// Arithmetic on ticks runs in 64 bits, as section lengths times measure counts may pass the int
// range; answers are then limited to it.
int Saturate(long long value)
{
    return int(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// A tick never lies past the tick limit: the measures of a vast signature end there, so that
// no part or song end built from them leaves the song's ticks (and a song file that would not
// open again).
int SaturateTick(long long value)
{
    return int(std::clamp<long long>(value, INT_MIN, g_nOpenEndTick));
}

// Integer division truncates toward zero, while this rounds down, so that ticks before 0 fall in
// the preceding measure: FloorDiv(-1, 1920) is -1, not 0.
long long FloorDiv(long long a, long long b)
{
    long long q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Rounds up by negating twice: CeilDiv(2000, 1920) takes FloorDiv(-2000, 1920), which is -2, and
// answers 2.
long long CeilDiv(long long a, long long b)
{
    return -FloorDiv(-a, b);
}

bool ValidSignature(int numerator, int denominator)
{
    return numerator > 0 && denominator > 0;
}

// Snap rounding of an offset into a measure (grid > 1).
long long RoundNearest(long long offset, long long grid)
{
    // A tie goes up: with grid 480, offset 240 gives 480 and 239 gives 0.
    return grid * FloorDiv(offset + grid / 2, grid);
}
long long RoundDown(long long offset, long long grid)
{
    return grid * FloorDiv(offset, grid);
}
long long RoundUp(long long offset, long long grid)
{
    // An offset already on the grid stays there: with grid 480, 480 gives 480 and 481 gives 960.
    return grid * FloorDiv(offset + grid - 1, grid);
}
}  // namespace

CBeatMap::CBeatMap()
{
    CBeatEvent* first = new CBeatEvent(4, 4, 0);
    first->AddRef();
    emplace(g_nOpenEndTick, first);
    UpdateMeasureIndices();
}

CBeatMap::CBeatMap(const CBeatMap& other) : Base()
{
    *this = other;
}

CBeatMap& CBeatMap::operator=(const CBeatMap& other)
{
    // Without this test ReleaseAll would empty the source before it is copied.
    if (this == &other)
        return *this;
    ReleaseAll();
    for (const auto& [key, event] : other) {
        CBeatEvent* copy = event->Clone();
        copy->AddRef();
        emplace_hint(Base::end(), key, copy);
    }
    // The clones carry their measure indices, so the table is filled without a recount.
    UpdateTable();
    return *this;
}

CBeatMap::~CBeatMap()
{
    ReleaseAll();
}

CBeatMap* CBeatMap::GetGlobal()
{
    if (!s_pInstance)
        s_pInstance = std::make_unique<CBeatMap>();
    return s_pInstance.get();
}

void DeleteBeatMap()
{
    // Compared before the reset, while the instance's address is still held; a current map other
    // than this one stays set.
    if (g_pCurrentBeatMap == CBeatMap::s_pInstance.get())
        g_pCurrentBeatMap = nullptr;
    CBeatMap::s_pInstance.reset();
}

// Leaves both the tree and the table empty, so a caller that goes on using the map has to add a
// section again.
void CBeatMap::ReleaseAll()
{
    for (auto& entry : static_cast<Base&>(*this))
        entry.second->Release();
    clear();
    m_sections.clear();
}

int CBeatMap::GetTicksPerBeat(int denominator)
{
    switch (denominator) {
    case 1: case 2: case 4: case 8: case 16: case 32: case 64: case 128:
        // 1920 divides evenly by each of these, down to 15 ticks for 128.
        return 4 * g_nTickResolution / denominator;
    default:
        return g_nTickResolution;
    }
}

void CBeatMap::UpdateTable()
{
    m_sections.clear();
    for (const auto& [key, event] : static_cast<const Base&>(*this))
        // A numerator is never 0 in the map; the floor of 1 only keeps a conversion from
        // dividing by zero should an event be changed behind the map's back.
        m_sections.push_back({key, event->GetTick(), event->GetMeasureIndex(),
                              std::max(event->GetNumerator(), 1),
                              GetTicksPerBeat(event->GetDenominator())});
}

void CBeatMap::UpdateMeasureIndices()
{
    long long index = 0;
    for (const auto& [key, event] : static_cast<const Base&>(*this)) {
        event->SetMeasureIndex(Saturate(index));
        long long length = (long long)GetTicksPerBeat(event->GetDenominator())
            * std::max(event->GetNumerator(), 1);
        // A partial last measure counts as one: a 4/4 section from 0 to 2000 counts 2, so the next
        // one starts at index 2.
        index += std::max(CeilDiv((long long)key - event->GetTick(), length), 0LL);
    }
    UpdateTable();
}

const CBeatMap::Section* CBeatMap::SectionAt(int tick) const
{
    if (m_sections.empty())
        return nullptr;
    // End ticks are exclusive, so the first one above the tick marks its section; a tick below 0
    // finds the first section.
    auto it = std::upper_bound(m_sections.begin(), m_sections.end(), tick,
                               [](int t, const Section& s) { return t < s.endTick; });
    return it == m_sections.end() ? &m_sections.back() : &*it;
}

int CBeatMap::MeasureToTick(int measure, int beat, int tick) const
{
    // The last section whose measure index is not above the measure.
    auto it = std::upper_bound(m_sections.begin(), m_sections.end(), measure,
                               [](int m, const Section& s) { return m < s.measureIndex; });
    if (it == m_sections.begin())
        return 0;
    const Section& section = *std::prev(it);
    // For a 3/4 section from tick 3840 at index 2, measure 4, beat 1, tick 10 gives 3840 + 480 *
    // (1 + 2 * 3) + 10 = 7210. The beat is not limited to the signature: beat 3 there is the next
    // measure's beat 0.
    return SaturateTick(section.startTick
                    + (long long)section.ticksPerBeat
                          * (beat + ((long long)measure - section.measureIndex) * section.numerator)
                    + tick);
}

void CBeatMap::TickToMBT(int tick, int& measure, int& beat, int& tickInBeat) const
{
    measure = beat = tickInBeat = 0;
    const Section* section = SectionAt(tick);
    if (!section)
        return;
    long long length = section->MeasureLength();
    long long offset = (long long)tick - section->startTick;
    // Rounding down keeps this within 0 and length - 1 even before tick 0: in 4/4 from tick 0,
    // tick -1 gives 1919, which is measure -1, beat 3, tick 479.
    long long inMeasure = offset - length * FloorDiv(offset, length);
    measure = Saturate(section->measureIndex + FloorDiv(offset, length));
    beat = int(inMeasure / section->ticksPerBeat);
    tickInBeat = int(inMeasure % section->ticksPerBeat);
}

void CBeatMap::GetBeatAt(int tick, int& numerator, int& denominator) const
{
    auto it = Base::upper_bound(tick);
    if (it == Base::end()) {
        if (empty())
            return;
        it = std::prev(Base::end());
    }
    numerator = it->second->GetNumerator();
    denominator = it->second->GetDenominator();
}

CBeatMap::const_iterator CBeatMap::FindByStartTick(int tick) const
{
    // The tree is keyed by end ticks, so a start tick has to be looked for entry by entry.
    return std::find_if(begin(), end(),
                        [tick](const value_type& entry) { return entry.second->GetTick() == tick; });
}

bool CBeatMap::MeasureOffset(int tick, int& grid, long long& measureStart, long long& offset) const
{
    const Section* section = SectionAt(tick);
    if (!section)
        return false;
    long long length = section->MeasureLength();
    // The caller's grid is replaced as well, so the rounding that follows has a positive divisor.
    if (grid <= 0)
        grid = Saturate(length);
    long long fromStart = (long long)tick - section->startTick;
    measureStart = section->startTick + length * FloorDiv(fromStart, length);
    offset = tick - measureStart;
    return true;
}

int CBeatMap::SnapNearest(int tick, int grid) const
{
    long long start = 0, offset = 0;
    if (grid == 1 || !MeasureOffset(tick, grid, start, offset))
        return tick;
    // In a 3/4 section from 3840 with grid 480, tick 5000 has offset 1160. Nearest and down both
    // give 960, so 4800; up gives 1440, so 5280, the next bar line.
    return SaturateTick(start + RoundNearest(offset, grid));
}

int CBeatMap::SnapDown(int tick, int grid) const
{
    long long start = 0, offset = 0;
    if (grid == 1 || !MeasureOffset(tick, grid, start, offset))
        return tick;
    return SaturateTick(start + RoundDown(offset, grid));
}

int CBeatMap::SnapUp(int tick, int grid) const
{
    long long start = 0, offset = 0;
    if (grid == 1 || !MeasureOffset(tick, grid, start, offset))
        return tick;
    return SaturateTick(start + RoundUp(offset, grid));
}

bool CBeatMap::CheckDenominators()
{
    bool valid = true;
    for (const auto& [key, event] : static_cast<const Base&>(*this)) {
        int d = event->GetDenominator();
        // A power of two shares no bit with the number below it: 8 & 7 is 0, while 6 & 5 is 4.
        if (d <= 0 || d > 128 || (d & (d - 1)) != 0) {
            event->SetDenominator(4);
            valid = false;
        }
    }
    // The conversions already took these denominators as quarters, so section lengths hold and no
    // Rebuild is needed.
    if (!valid)
        UpdateMeasureIndices();
    return valid;
}

void CBeatMap::Reset()
{
    ReleaseAll();
    CBeatEvent* first = new CBeatEvent(4, 4, 0);
    first->AddRef();
    emplace(g_nOpenEndTick, first);
    UpdateMeasureIndices();
}

std::vector<CBeatMap::Plan> CBeatMap::TakePlan() const
{
    std::vector<Plan> plan;
    plan.reserve(size());
    for (auto it = Base::begin(); it != Base::end(); ++it) {
        CBeatEvent* event = it->second;
        // The plan borrows the event pointers and takes no references. The last section keeps 0
        // measures because it runs to the open end.
        Plan p{event, event->GetNumerator(), event->GetDenominator(), event->GetMeasureIndex(), 0};
        if (std::next(it) != Base::end())
            p.measures = CeilDiv((long long)it->first - event->GetTick(), p.MeasureLength());
        plan.push_back(p);
    }
    return plan;
}

// The plan must be sorted by measure index first, as each count is the distance to the next entry
// that stays: indices 0, 2, 5 give 2, 3, 0.
void CBeatMap::CountFromIndices(std::vector<Plan>& plan)
{
    Plan* previous = nullptr;
    for (Plan& p : plan) {
        if (p.remove)
            continue;
        if (previous)
            previous->measures = (long long)p.measureIndex - previous->measureIndex;
        previous = &p;
    }
    if (previous)
        previous->measures = 0;
}

bool CBeatMap::Rebuild(std::vector<Plan>& plan)
{
    std::vector<Plan*> kept;
    for (Plan& p : plan)
        if (!p.remove)
            kept.push_back(&p);
    // A section with no measures (two signatures on one measure): the later one stays.
    std::vector<Plan*> laid;
    for (size_t i = 0; i < kept.size(); ++i) {
        // The last entry kept is laid whatever its count, since its end is the open end.
        if (i + 1 == kept.size() || kept[i]->measures > 0)
            laid.push_back(kept[i]);
        else
            kept[i]->remove = true;
    }
    if (laid.empty())
        return false;
    std::vector<int> keys(laid.size());
    long long start = 0;
    for (size_t i = 0; i < laid.size(); ++i) {
        if (i + 1 == laid.size()) {
            keys[i] = g_nOpenEndTick;
            break;
        }
        // Two measures of 4/4 followed by three of 3/4 give the keys 3840 and 3840 + 4320 = 8160.
        long long key = start + laid[i]->measures * laid[i]->MeasureLength();
        if (key >= g_nOpenEndTick)
            return false;
        keys[i] = int(key);
        start = key;
    }

    // From here on nothing is refused, so the tree may change. An event to be handed out is not
    // released: the map's reference goes with it.
    for (Plan& p : plan)
        if (p.remove && p.event && !p.handOut)
            p.event->Release();
    // This drops only the pointers; the reference on an event that stays passes to its new entry
    // below.
    clear();
    start = 0;
    for (size_t i = 0; i < laid.size(); ++i) {
        CBeatEvent* event = laid[i]->event;
        if (!event) {
            event = new CBeatEvent;
            event->AddRef();
        }
        event->SetNumerator(laid[i]->numerator);
        event->SetDenominator(laid[i]->denominator);
        // Each section starts at the key of the one before, which keeps the map contiguous.
        event->SetTick(int(start));
        emplace_hint(Base::end(), keys[i], event);
        start = keys[i];
    }
    UpdateMeasureIndices();
    return true;
}

void CBeatMap::SetBeatAtMeasure(int tick, int numerator, int denominator)
{
    if (!ValidSignature(numerator, denominator) || tick >= g_nOpenEndTick || empty())
        return;
    // The map is not empty and its last key, the open end, lies above the tick, so an entry is
    // always found.
    auto it = Base::upper_bound(tick);
    CBeatEvent* section = it->second;
    long long length = (long long)GetTicksPerBeat(section->GetDenominator()) * section->GetNumerator();
    long long measureStart =
        section->GetTick() + length * FloorDiv((long long)tick - section->GetTick(), length);
    if (measureStart != section->GetTick()) {
        if (measureStart < 0)
            return;
        // The clone takes the part before the measure under the old signature, while the original
        // keeps its key and starts later. With one 4/4 section, tick 4000 gives a clone from 0 to
        // 3840 and the original from 3840 on.
        CBeatEvent* earlier = section->Clone();
        earlier->AddRef();
        emplace_hint(it, int(measureStart), earlier);
        section->SetTick(int(measureStart));
    }
    section->SetNumerator(numerator);
    section->SetDenominator(denominator);
    // Only the indices are recounted; a Rebuild would move the later sections.
    UpdateMeasureIndices();
}

void CBeatMap::InsertBeat(int tick, int numerator, int denominator)
{
    if (!ValidSignature(numerator, denominator) || tick >= g_nOpenEndTick)
        return;
    std::vector<Plan> plan = TakePlan();
    int measure = 0;
    if (!empty()) {
        int beat = 0, inBeat = 0;
        TickToMBT(std::max(tick, 0), measure, beat, inBeat);
    }
    bool found = false;
    // A signature already on this measure is overwritten in place, so no two entries share an
    // index.
    for (Plan& p : plan) {
        if (p.measureIndex == measure) {
            p.numerator = numerator;
            p.denominator = denominator;
            found = true;
        }
    }
    if (!found)
        plan.push_back({nullptr, numerator, denominator, measure, 0});
    // Sorting puts a new entry between its neighbours, and the recount splits the section it falls
    // in: measure 3 added to indices 0 and 8 gives counts 3, 5, 0.
    std::stable_sort(plan.begin(), plan.end(),
                     [](const Plan& a, const Plan& b) { return a.measureIndex < b.measureIndex; });
    CountFromIndices(plan);
    Rebuild(plan);
}

bool CBeatMap::ChangeBeat(int startTick, int numerator, int denominator)
{
    if (!ValidSignature(numerator, denominator) || empty())
        return false;
    // A lone section runs from 0 to the open end under either signature, so no bounds have to be
    // laid out again.
    if (size() == 1) {
        CBeatEvent* only = Base::begin()->second;
        if (only->GetTick() != startTick)
            return false;
        only->SetNumerator(numerator);
        only->SetDenominator(denominator);
        UpdateMeasureIndices();
        return true;
    }
    std::vector<Plan> plan = TakePlan();
    for (Plan& p : plan) {
        if (p.event->GetTick() == startTick) {
            // The measure count was taken under the old signature and stays: four measures going
            // from 4/4 to 3/4 shrink from 7680 to 5760 ticks, and later sections start 1920
            // earlier.
            p.numerator = numerator;
            p.denominator = denominator;
        }
    }
    return Rebuild(plan);
}

bool CBeatMap::RemoveBeat(int tick, bool force, bool dropMeasures)
{
    // The only section starts at 0: removing it would leave no map, so both the plain refusal
    // at tick 0 and a forced removal end here.
    if (empty() || (size() == 1 && FindByStartTick(tick) != end()))
        return false;
    std::vector<Plan> plan = TakePlan();
    for (size_t i = 0; i < plan.size(); ++i) {
        if (plan[i].event->GetTick() != tick)
            continue;
        plan[i].remove = true;
        // With sections of 2 and 3 measures, removing the second leaves the first with 5, so later
        // signatures keep their measures. Removing the last adds 0, as the one before then runs to
        // the open end.
        if (!dropMeasures && i > 0)
            plan[i - 1].measures += plan[i].measures;
        break;
    }
    return Rebuild(plan);
}

bool CBeatMap::MoveBeat(const CMusicEvent& event, int tick, CBeatEvent** displaced)
{
    if (displaced)
        *displaced = nullptr;
    // Matched by serial, so the caller need not hold the map's own object.
    auto moved = std::find_if(Base::begin(), Base::end(), [&event](const value_type& entry) {
        return entry.second->GetSerial() == event.GetSerial();
    });
    if (moved == Base::end() || tick >= g_nOpenEndTick)
        return false;
    int measure = 0, beat = 0, inBeat = 0;
    TickToMBT(std::max(tick, 0), measure, beat, inBeat);
    std::vector<Plan> plan = TakePlan();
    bool handedOut = false;
    for (Plan& p : plan) {
        // Tested first, so an event moved within its own measure does not displace itself.
        if (p.event == moved->second) {
            p.measureIndex = measure;
        } else if (p.measureIndex == measure) {
            p.remove = true;
            p.handOut = displaced && !handedOut;
            handedOut = handedOut || p.handOut;
        }
    }
    std::stable_sort(plan.begin(), plan.end(),
                     [](const Plan& a, const Plan& b) { return a.measureIndex < b.measureIndex; });
    CountFromIndices(plan);
    CBeatEvent* out = nullptr;
    for (const Plan& p : plan)
        if (p.handOut)
            out = p.event;
    // On a refusal the displaced event is still in the map with its reference, so the caller's
    // pointer stays null.
    if (!Rebuild(plan))
        return false;
    if (displaced)
        *displaced = out;
    return true;
}

void CBeatMap::Store(CArchive& ar) const
{
    ar << std::int32_t(size());
    for (const auto& [key, event] : *this) {
        ar << std::int32_t(key);
        event->Store(ar);
    }
}

void CBeatMap::Load(CArchive& ar)
{
    kiv::SectionMapLoader<CBeatEvent> loader;
    // Each signature's own values are checked as it loads (CBeatEvent::Load).
    loader.Read(ar, 12, [](const CBeatEvent&) { return true; });
    loader.RequireOpenEnd();
    loader.RequireContiguous(0);
    loader.MoveTo(*this);
    // Measure indices are not in the record, so they are counted here and the table is filled from
    // the loaded events.
    UpdateMeasureIndices();
}
