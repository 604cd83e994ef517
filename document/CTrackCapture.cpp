#include "CTrackCapture.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <tuple>

#include "CArchive.h"
#include "CEventList.h"
#include "CFile.h"
#include "CMidiTrack.h"
#include "CPart.h"

namespace {

// The bytes stored, appended to a vector sized up front: a track's record runs to megabytes,
// which growing step by step would copy and fault in again at every step.
class CCaptureSink : public CFile {
public:
    CCaptureSink(std::vector<BYTE>& bytes, size_t expected) : m_bytes(bytes) { m_bytes.reserve(expected); }

    BOOL Open(const char*, UINT, CFileException* = nullptr) override { return TRUE; }
    void Close() override {}
    UINT Read(void*, UINT) override { return 0; }
    void Write(const void* buffer, UINT count) override
    {
        const auto* bytes = static_cast<const BYTE*>(buffer);
        m_bytes.insert(m_bytes.end(), bytes, bytes + count);
    }
    ULONGLONG Seek(LONGLONG, UINT) override { return m_bytes.size(); }
    ULONGLONG GetPosition() const override { return m_bytes.size(); }
    ULONGLONG GetLength() const override { return m_bytes.size(); }
    void Flush() override {}

private:
    std::vector<BYTE>& m_bytes;
};

// A MIDI event's record with its type: the most a track's events take, as a first guess.
constexpr size_t kEventBytesGuess = 96;

// The memory of the captures gone, for the next ones; user-interface thread.
template <typename T>
std::vector<std::vector<T>>& SpareVectors()
{
    static auto* spare = new std::vector<std::vector<T>>;  // never destroyed: captures may outlive statics
    return *spare;
}

template <typename T>
std::vector<T> TakeSpare()
{
    auto& spare = SpareVectors<T>();
    if (spare.empty())
        return {};
    std::vector<T> taken = std::move(spare.back());
    spare.pop_back();
    taken.clear();
    return taken;
}

template <typename T>
void GiveSpare(std::vector<T>& used)
{
    constexpr size_t kKept = 2;
    constexpr size_t kMostBytesKept = 32 << 20;
    auto& spare = SpareVectors<T>();
    if (spare.size() < kKept && used.capacity() > 0 && used.capacity() * sizeof(T) <= kMostBytesKept)
        spare.push_back(std::move(used));
}

}  // namespace

// Writes each part's event list as CEventList::Store does, noting where every record lies; with
// keys, only the events filed under them follow the list's count.
class CTrackCaptureWriter : public CPart::ListWriter {
public:
    CTrackCaptureWriter(CTrackCapture& capture, const STickRange* keys) : m_capture(capture), m_pKeys(keys) {}

    void WriteList(CArchive& ar, const CEventList& list) override
    {
        const size_t from = size_t(ar.GetStorePosition());
        const int part = m_capture.m_nParts++;
        ar << std::int32_t(list.size());
        int key = 0;
        int rank = 0;
        bool first = true;
        // A range starts on the first event of its first key: the ranks count from there as
        // they do from the list's start.
        const auto begin = m_pKeys ? list.lower_bound(m_pKeys->from) : list.begin();
        const auto end = m_pKeys ? list.upper_bound(m_pKeys->to) : list.end();
        for (auto entry = begin; entry != end; ++entry) {
            rank = !first && entry->first == key ? rank + 1 : 0;
            key = entry->first;
            first = false;
            const std::int32_t type = entry->second->GetType();
            ar << type;
            const size_t at = size_t(ar.GetStorePosition());
            entry->second->Store(ar);
            m_capture.m_events.push_back({entry->second->GetSerial(), part, key, rank, type, std::uint32_t(at),
                                          std::uint32_t(size_t(ar.GetStorePosition()) - at)});
        }
        m_capture.m_lists.emplace_back(from, size_t(ar.GetStorePosition()));
    }

private:
    CTrackCapture& m_capture;
    const STickRange* m_pKeys;
};

CTrackCapture::CTrackCapture(const CMidiTrack& track)
    : m_bytes(TakeSpare<BYTE>()), m_events(TakeSpare<SEvent>())
{
    Capture(track, nullptr);
}

CTrackCapture::CTrackCapture(const CMidiTrack& track, STickRange keys)
    : m_bytes(TakeSpare<BYTE>()), m_events(TakeSpare<SEvent>())
{
    Capture(track, &keys);
}

void CTrackCapture::Capture(const CMidiTrack& track, const STickRange* keys)
{
    size_t count = 0;
    for (const auto& entry : track.GetParts()) {
        const CEventList& events = entry.second->GetEvents();
        count += keys ? size_t(std::distance(events.lower_bound(keys->from), events.upper_bound(keys->to)))
                      : events.size();
    }
    m_events.reserve(count);
    CCaptureSink sink(m_bytes, count * kEventBytesGuess + 4096);
    CArchive ar(&sink, CArchive::store);
    CTrackCaptureWriter writer(*this, keys);
    track.Store(ar);
    ar.Close();
}

CTrackCapture::~CTrackCapture()
{
    GiveSpare(m_bytes);
    GiveSpare(m_events);
}

bool CTrackCapture::SameFrame(const CTrackCapture& other) const
{
    if (m_lists.size() != other.m_lists.size())
        return false;
    size_t mine = 0;
    size_t theirs = 0;
    for (size_t i = 0; i <= m_lists.size(); ++i) {
        const size_t myEnd = i < m_lists.size() ? m_lists[i].first : m_bytes.size();
        const size_t theirEnd = i < m_lists.size() ? other.m_lists[i].first : other.m_bytes.size();
        if (myEnd - mine != theirEnd - theirs ||
            std::memcmp(m_bytes.data() + mine, other.m_bytes.data() + theirs, myEnd - mine) != 0)
            return false;
        if (i < m_lists.size()) {
            mine = m_lists[i].second;
            theirs = other.m_lists[i].second;
        }
    }
    return true;
}

bool CTrackCapture::SameRecord(const SEvent& mine, const CTrackCapture& other, const SEvent& theirs) const
{
    return mine.serial == theirs.serial && mine.type == theirs.type && mine.size == theirs.size &&
           std::memcmp(m_bytes.data() + mine.offset, other.m_bytes.data() + theirs.offset, mine.size) == 0;
}

namespace {

bool SerialsUnique(std::vector<int> serials)
{
    std::sort(serials.begin(), serials.end());
    return std::adjacent_find(serials.begin(), serials.end()) == serials.end();
}

}  // namespace

bool CTrackCapture::FormDiff(const CTrackCapture& before, const CTrackCapture& after,
                             std::vector<BYTE>& undoBody, std::vector<BYTE>& redoBody)
{
    if (before.m_nParts != after.m_nParts || !before.SameFrame(after))
        return false;
    // Both sides list their events in filing order, (part, key, rank) ascending: walked side by
    // side, an event is unchanged when it sits in the same place with the same record on both.
    const auto& b = before.m_events;
    const auto& a = after.m_events;
    auto place = [](const SEvent& e) { return std::tie(e.part, e.key, e.rank); };
    constexpr size_t kBlock = 256;
    std::vector<size_t> gone, come;
    std::vector<bool> keptBefore(b.size(), false);
    size_t i = 0;
    size_t j = 0;
    while (i < b.size() || j < a.size()) {
        if (j == a.size() || (i < b.size() && place(b[i]) < place(a[j]))) {
            gone.push_back(i++);
        } else if (i == b.size() || place(a[j]) < place(b[i])) {
            come.push_back(j++);
        } else {
            // Most of a track is unchanged: a block of events alike in place, serial and size
            // is compared in one go, its records and their type tags lying back to back.
            size_t k = 1;
            while (k < kBlock && i + k < b.size() && j + k < a.size() && place(b[i + k]) == place(a[j + k]) &&
                   b[i + k].serial == a[j + k].serial && b[i + k].size == a[j + k].size)
                ++k;
            const size_t from = b[i].offset, to = b[i + k - 1].offset + b[i + k - 1].size;
            const bool same = b[i].serial == a[j].serial && b[i].size == a[j].size &&
                              to - from == a[j + k - 1].offset + a[j + k - 1].size - a[j].offset &&
                              std::memcmp(before.m_bytes.data() + from, after.m_bytes.data() + a[j].offset,
                                          to - from) == 0;
            for (size_t n = 0; n < k; ++n, ++i, ++j) {
                if (same || before.SameRecord(b[i], after, a[j])) {
                    keptBefore[i] = true;
                } else {
                    gone.push_back(i);
                    come.push_back(j);
                }
            }
        }
    }
    std::vector<int> changed, goneSerials, comeSerials;
    for (size_t k : gone)
        goneSerials.push_back(b[k].serial);
    for (size_t k : come)
        comeSerials.push_back(a[k].serial);
    if (!SerialsUnique(goneSerials) || !SerialsUnique(comeSerials))
        return false;
    changed = goneSerials;
    changed.insert(changed.end(), comeSerials.begin(), comeSerials.end());
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    // Undo and redo take out the events by serial: an event left in place must not share one.
    if (!changed.empty()) {
        for (size_t k = 0; k < b.size(); ++k) {
            if (keptBefore[k] && std::binary_search(changed.begin(), changed.end(), b[k].serial))
                return false;
        }
    }
    auto write = [&changed, parts = before.m_nParts](const CTrackCapture& side, const std::vector<size_t>& events,
                                                     std::vector<BYTE>& out) {
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            ar << std::int32_t(parts) << std::int32_t(changed.size());
            for (int serial : changed)
                ar << std::int32_t(serial);
            ar << std::int32_t(events.size());
            for (size_t k : events) {
                const SEvent& e = side.m_events[k];
                ar << std::int32_t(e.part) << std::int32_t(e.key) << std::int32_t(e.rank) << e.type;
                ar.Write(side.m_bytes.data() + e.offset, UINT(e.size));
            }
            ar.Close();
        }
        out = file.Detach();
    };
    write(before, gone, undoBody);
    write(after, come, redoBody);
    return true;
}
