#include "CTrackCapture.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <exception>
#include <iterator>
#include <mutex>
#include <system_error>
#include <thread>
#include <tuple>
#include <typeinfo>
#include <unordered_map>

#include "CArchive.h"
#include "CEventList.h"
#include "CFile.h"
#include "CKivSong.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "SongTrackWriter.h"

namespace {

// The bytes stored, appended to a vector sized up front: a track's record runs to megabytes,
// which growing step by step would copy and fault in again at every step. A memory file to the
// archive, which then writes to it itself and not through a thread of its own: a capture flushes
// the archive at every list and record it stores through it, and each flush would wait for that
// thread.
class CCaptureSink : public CMemFile {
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

// A MIDI event's record with its type tag and an empty attribute list takes 113 bytes; a guess
// below that grew the vector past the size kept for the next capture, so that every capture of a
// large track faulted in fresh memory again.
constexpr size_t kEventBytesGuess = 120;
// A capture against a base keeps the frame and the changed events only: room for an edit of a
// few hundred events.
constexpr size_t kChangedBytesGuess = 64 << 10;

// The events of a MIDI track's parts; 0 for any other track.
size_t EventsOf(const CTrack& track)
{
    size_t count = 0;
    if (const auto* midi = dynamic_cast<const CMidiTrack*>(&track)) {
        for (const auto& entry : midi->GetParts())
            count += entry.second->GetEvents().size();
    }
    return count;
}

// Most of a track's records are plain, all of one size: compared word by word inline rather than
// through a call per record, a hundred thousand of them at each edit of a long track.
bool SamePlainRecord(const BYTE* a, const BYTE* b)
{
    constexpr size_t kSize = CMidiEvent::kPlainRecordBytes;
    static_assert(kSize >= sizeof(std::uint64_t));
    std::uint64_t differ = 0;
    auto word = [](const BYTE* at) {
        std::uint64_t w;
        std::memcpy(&w, at, sizeof w);
        return w;
    };
    for (size_t i = 0; i + sizeof differ <= kSize; i += sizeof differ)
        differ |= word(a + i) ^ word(b + i);
    // The tail, overlapping the last whole word.
    differ |= word(a + kSize - sizeof differ) ^ word(b + kSize - sizeof differ);
    return differ == 0;
}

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
// keys, only the events filed under them follow the list's count. The records go straight into
// the capture's bytes: a MIDI event without data or attributes (most of a track) is packed there
// in one go, any other through the archive, flushed at once.
class CTrackCaptureWriter : public CPart::ListWriter {
public:
    // With keysByList, only the events filed under the keys given for their list (none for a
    // list not named); else those of the range, or every event.
    CTrackCaptureWriter(CTrackCapture& capture, const STickRange* keys, const CTrackCapture::KeysByList* keysByList)
        : m_capture(capture), m_pKeys(keys), m_pKeysByList(keysByList)
    {
    }

    void RangeComing(CArchive& ar) override { m_capture.m_ranges.push_back(size_t(ar.GetStorePosition())); }

    void WriteList(CArchive& ar, const CEventList& list) override
    {
        const size_t from = size_t(ar.GetStorePosition());
        const int part = m_capture.m_nParts++;
        ar << std::int32_t(list.size());
        ar.Flush();
        std::vector<BYTE>& bytes = m_capture.m_bytes;
        // Plain records are packed in place; the bytes past `used` are room made ahead, blocks at
        // a time, where the next record goes (or where one found unchanged was compared).
        constexpr size_t kTagged = sizeof(std::int32_t) + CMidiEvent::kPlainRecordBytes;
        constexpr size_t kRoom = 64 << 10;
        size_t used = bytes.size();
        int key = 0;
        int rank = 0;
        bool first = true;
        // A range starts on the first event of its first key: the ranks count from there as
        // they do from the list's start; so does each key of a list's keys.
        struct SSpan {
            CEventList::const_iterator begin, end;
            int key;
        };
        std::vector<SSpan> spans;
        if (m_pKeysByList) {
            for (const auto& [named, keys] : *m_pKeysByList) {
                if (named != &list)
                    continue;
                for (int k : keys) {
                    const auto [begin, end] = list.equal_range(k);
                    spans.push_back({begin, end, k});
                }
            }
        } else {
            spans.push_back({m_pKeys ? list.lower_bound(m_pKeys->from) : list.begin(),
                             m_pKeys ? list.upper_bound(m_pKeys->to) : list.end(), 0});
        }
        for (const SSpan& span : spans) {
            if (m_pKeysByList)
                ForgetBase(part, span.key);
            for (auto entry = span.begin; entry != span.end; ++entry) {
                rank = !first && entry->first == key ? rank + 1 : 0;
                key = entry->first;
                first = false;
                const CMusicEvent& event = *entry->second;
                CTrackCapture::SEvent noted{event.GetSerial(), part, key, rank, event.GetType(), 0, 0};
                // The type tag, then the record.
                if (typeid(event) == typeid(CMidiEvent)) {
                    // A packed record's room: its tag, mask and every word.
                    constexpr size_t kMostPacked =
                        sizeof(std::int32_t) + sizeof(std::uint16_t) + sizeof(std::uint64_t) * CTrackCapture::kPlainWords;
                    if (bytes.size() - used < std::max(kTagged, kMostPacked))
                        bytes.resize(used + kRoom);
                    BYTE* at = bytes.data() + used;
                    if (m_capture.m_bPacked) {
                        std::uint64_t plain[CTrackCapture::kPlainWords];
                        plain[CTrackCapture::kPlainWords - 1] = 0;
                        if (static_cast<const CMidiEvent&>(event).StorePlain(reinterpret_cast<BYTE*>(plain))) {
                            if (!m_bTemplate) {
                                std::memcpy(m_capture.m_template, plain, sizeof plain);
                                m_bTemplate = true;
                            }
                            std::memcpy(at, &noted.type, sizeof noted.type);
                            noted.size = std::uint32_t(CMidiEvent::kPlainRecordBytes);
                            noted.offset = std::uint32_t(used + sizeof noted.type);
                            used += sizeof noted.type + Pack(plain, at + sizeof noted.type);
                            m_capture.m_events.push_back(noted);
                            continue;
                        }
                    } else if (static_cast<const CMidiEvent&>(event).StorePlain(at + sizeof noted.type)) {
                        std::memcpy(at, &noted.type, sizeof noted.type);
                        noted.size = std::uint32_t(CMidiEvent::kPlainRecordBytes);
                        // Against a base, a record found unchanged is never kept at all.
                        if (m_capture.m_pBase && SameAsBase(noted, at + sizeof noted.type))
                            continue;
                        noted.offset = std::uint32_t(used + sizeof noted.type);
                        used += kTagged;
                        m_capture.m_events.push_back(noted);
                        continue;
                    }
                }
                bytes.resize(used);
                ar << noted.type;
                event.Store(ar);
                ar.Flush();
                noted.offset = std::uint32_t(used + sizeof noted.type);
                noted.size = std::uint32_t(bytes.size() - noted.offset);
                if (m_capture.m_pBase && SameAsBase(noted, bytes.data() + noted.offset)) {
                    bytes.resize(used);
                    continue;
                }
                used = bytes.size();
                m_capture.m_events.push_back(noted);
            }
        }
        bytes.resize(used);
        m_capture.m_lists.emplace_back(from, size_t(ar.GetStorePosition()));
    }

private:
    // A capture of some keys against a base: the base's events filed under the key are gone
    // unless found again unchanged; the search for them starts there.
    void ForgetBase(int part, int key)
    {
        const auto& events = m_capture.m_pBase->m_events;
        auto place = [](const CTrackCapture::SEvent& e) { return std::pair(e.part, e.key); };
        const auto [from, to] = std::equal_range(events.begin() + std::ptrdiff_t(m_nextBase), events.end(),
                                                 CTrackCapture::SEvent{0, part, key, 0, 0, 0, 0},
                                                 [&](const auto& a, const auto& b) { return place(a) < place(b); });
        std::fill(m_capture.m_keptBase.begin() + (from - events.begin()),
                  m_capture.m_keptBase.begin() + (to - events.begin()), char(0));
        m_nextBase = size_t(from - events.begin());
    }

    // Both sides come in filing order, (part, key, rank) ascending: the base's events passed
    // over are gone, and one at the same place is unchanged when its record is the same.
    bool SameAsBase(const CTrackCapture::SEvent& event, const BYTE* record)
    {
        const CTrackCapture& base = *m_capture.m_pBase;
        const auto& events = base.m_events;
        auto place = [](const CTrackCapture::SEvent& e) { return std::tie(e.part, e.key, e.rank); };
        while (m_nextBase < events.size() && place(events[m_nextBase]) < place(event))
            ++m_nextBase;
        if (m_nextBase == events.size() || place(events[m_nextBase]) != place(event))
            return false;
        const size_t index = m_nextBase++;
        const CTrackCapture::SEvent& old = events[index];
        if (old.serial != event.serial || old.type != event.type || old.size != event.size)
            return false;
        if (base.Packs(old)) {
            if (!base.SamePacked(old, record))
                return false;
        } else {
            std::uint64_t room[CTrackCapture::kPlainWords];
            const BYTE* theirs = base.Record(old, room);
            if (event.size == CMidiEvent::kPlainRecordBytes ? !SamePlainRecord(theirs, record)
                                                            : std::memcmp(theirs, record, event.size) != 0)
                return false;
        }
        m_capture.m_keptBase[index] = 1;
        return true;
    }

    // The words of the record that differ from the template, after their mask; the bytes taken.
    size_t Pack(const std::uint64_t* plain, BYTE* at) const
    {
        const std::uint64_t* model = m_capture.m_template;
        std::uint16_t mask = 0;
        BYTE* word = at + sizeof mask;
        for (size_t w = 0; w < CTrackCapture::kPlainWords; ++w) {
            if (plain[w] != model[w]) {
                mask = std::uint16_t(mask | (1u << w));
                std::memcpy(word, &plain[w], sizeof plain[w]);
                word += sizeof plain[w];
            }
        }
        std::memcpy(at, &mask, sizeof mask);
        return size_t(word - at);
    }

    CTrackCapture& m_capture;
    const STickRange* m_pKeys;
    const CTrackCapture::KeysByList* m_pKeysByList;
    size_t m_nextBase = 0;
    bool m_bTemplate = false;
};

CTrackCapture::CTrackCapture(const CMidiTrack& track)
    : m_bPacked(true), m_bytes(TakeSpare<BYTE>()), m_events(TakeSpare<SEvent>())
{
    CaptureWhole(track);
}

CTrackCapture::CTrackCapture(const CMidiTrack& track, STickRange keys)
    : m_bPacked(true), m_bytes(TakeSpare<BYTE>()), m_events(TakeSpare<SEvent>()), m_bRange(true), m_keys(keys)
{
    CaptureWhole(track);
}

CTrackCapture::CTrackCapture(const CMidiTrack& track, const CTrackCapture& base)
    : m_bytes(TakeSpare<BYTE>()),
      // From the spares too, or the small list it gives back at the end would push out the large
      // one of the base, and the next edit's first capture would fault its list in afresh.
      m_events(TakeSpare<SEvent>()),
      m_bRange(base.m_bRange),
      m_keys(base.m_keys),
      m_pBase(&base),
      m_keptBase(base.m_events.size(), 0)
{
    Capture(track, kChangedBytesGuess);
}

CTrackCapture::CTrackCapture(const CMidiTrack& track, const CTrackCapture& base, const KeysByList& keys)
    : m_bytes(TakeSpare<BYTE>()), m_events(TakeSpare<SEvent>()), m_pBase(&base), m_keptBase(base.m_events.size(), 1)
{
    Capture(track, kChangedBytesGuess, &keys);
}

void CTrackCapture::CaptureWhole(const CMidiTrack& track)
{
    size_t count = 0;
    for (const auto& entry : track.GetParts()) {
        const CEventList& events = entry.second->GetEvents();
        count += m_bRange ? size_t(std::distance(events.lower_bound(m_keys.from), events.upper_bound(m_keys.to)))
                          : events.size();
    }
    m_events.reserve(count);
    Capture(track, count * kEventBytesGuess + 4096);
}

void CTrackCapture::Capture(const CMidiTrack& track, size_t expected, const KeysByList* keysByList)
{
    CCaptureSink sink(m_bytes, expected);
    CArchive ar(&sink, CArchive::store);
    CTrackCaptureWriter writer(*this, m_bRange ? &m_keys : nullptr, keysByList);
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
    if (m_lists.size() != other.m_lists.size() || m_ranges.size() != m_lists.size() ||
        other.m_ranges.size() != other.m_lists.size())
        return false;
    // The bytes passed over, in the order they lie: each part's range, then its list.
    const size_t skipped = 2 * m_lists.size();
    const auto skip = [](const CTrackCapture& capture, size_t k) {
        const size_t part = k / 2;
        return k % 2 == 0 ? std::pair(capture.m_ranges[part], capture.m_ranges[part] + CPosLength::kStoredBytes)
                          : capture.m_lists[part];
    };
    size_t mine = 0;
    size_t theirs = 0;
    for (size_t k = 0; k <= skipped; ++k) {
        const size_t myEnd = k < skipped ? skip(*this, k).first : m_bytes.size();
        const size_t theirEnd = k < skipped ? skip(other, k).first : other.m_bytes.size();
        if (myEnd - mine != theirEnd - theirs ||
            std::memcmp(m_bytes.data() + mine, other.m_bytes.data() + theirs, myEnd - mine) != 0)
            return false;
        if (k < skipped) {
            mine = skip(*this, k).second;
            theirs = skip(other, k).second;
        }
    }
    return true;
}

bool CTrackCapture::SameRecord(const SEvent& mine, const CTrackCapture& other, const SEvent& theirs) const
{
    std::uint64_t myRoom[kPlainWords], theirRoom[kPlainWords];
    return mine.serial == theirs.serial && mine.type == theirs.type && mine.size == theirs.size &&
           std::memcmp(Record(mine, myRoom), other.Record(theirs, theirRoom), mine.size) == 0;
}

bool CTrackCapture::Packs(const SEvent& event) const
{
    // Only a plain record is of that size: data or attributes lengthen it.
    return m_bPacked && event.size == CMidiEvent::kPlainRecordBytes;
}

bool CTrackCapture::SamePacked(const SEvent& event, const BYTE* record) const
{
    // The words as Record would unpack them, compared as they come, with no copy between: most
    // records of a long track are compared at each edit and found the same. The last word is
    // the record's tail, the template's past it being zero.
    constexpr size_t kLastBytes = CMidiEvent::kPlainRecordBytes - sizeof(std::uint64_t) * (kPlainWords - 1);
    static_assert(kLastBytes > 0 && kLastBytes < sizeof(std::uint64_t) && std::endian::native == std::endian::little);
    const BYTE* at = m_bytes.data() + event.offset;
    std::uint16_t mask = 0;
    std::memcpy(&mask, at, sizeof mask);
    at += sizeof mask;
    std::uint64_t differ = 0;
    for (size_t w = 0; w < kPlainWords; ++w) {
        std::uint64_t expected = m_template[w];
        if ((mask >> w) & 1u) {
            std::memcpy(&expected, at, sizeof expected);
            at += sizeof expected;
        }
        std::uint64_t mine;
        if (w + 1 < kPlainWords) {
            std::memcpy(&mine, record + sizeof mine * w, sizeof mine);
        } else {
            // The word that ends with the record, shifted down to its last bytes: a word put
            // together from smaller pieces waited for them to be stored first.
            std::memcpy(&mine, record + CMidiEvent::kPlainRecordBytes - sizeof mine, sizeof mine);
            mine >>= 8 * (sizeof mine - kLastBytes);
        }
        differ |= expected ^ mine;
    }
    return differ == 0;
}

size_t CTrackCapture::StoredSize(const SEvent& event) const
{
    if (!Packs(event))
        return event.size;
    std::uint16_t mask = 0;
    std::memcpy(&mask, m_bytes.data() + event.offset, sizeof mask);
    return sizeof mask + sizeof(std::uint64_t) * size_t(std::popcount(mask));
}

const BYTE* CTrackCapture::Record(const SEvent& event, std::uint64_t* room) const
{
    static_assert(CMidiEvent::kPlainRecordBytes <= sizeof(std::uint64_t) * kPlainWords &&
                  CMidiEvent::kPlainRecordBytes > sizeof(std::uint64_t) * (kPlainWords - 1));
    const BYTE* at = m_bytes.data() + event.offset;
    if (!Packs(event))
        return at;
    std::uint16_t mask = 0;
    std::memcpy(&mask, at, sizeof mask);
    at += sizeof mask;
    for (size_t w = 0; w < kPlainWords; ++w) {
        if ((mask >> w) & 1u) {
            std::memcpy(&room[w], at, sizeof room[w]);
            at += sizeof room[w];
        } else {
            room[w] = m_template[w];
        }
    }
    return reinterpret_cast<const BYTE*>(room);
}

const std::vector<BYTE>& CTrackCapture::Bytes() const
{
    if (!m_bPacked)
        return m_bytes;
    if (m_unpacked.empty()) {
        // The frame as it lies, and the lists' records unpacked, in the order they were written.
        m_unpacked.reserve(m_events.size() * (sizeof(std::int32_t) + CMidiEvent::kPlainRecordBytes) + m_bytes.size());
        size_t at = 0;
        size_t next = 0;
        for (const auto& [from, to] : m_lists) {
            // Up to the list's records, its count included.
            const size_t records = from + sizeof(std::int32_t);
            m_unpacked.insert(m_unpacked.end(), m_bytes.begin() + std::ptrdiff_t(at), m_bytes.begin() + std::ptrdiff_t(records));
            for (; next < m_events.size() && m_events[next].offset < to; ++next) {
                const SEvent& e = m_events[next];
                std::uint64_t room[kPlainWords];
                const BYTE* record = Record(e, room);
                const auto* tag = reinterpret_cast<const BYTE*>(&e.type);
                m_unpacked.insert(m_unpacked.end(), tag, tag + sizeof e.type);
                m_unpacked.insert(m_unpacked.end(), record, record + e.size);
            }
            at = to;
        }
        m_unpacked.insert(m_unpacked.end(), m_bytes.begin() + std::ptrdiff_t(at), m_bytes.end());
    }
    return m_unpacked;
}

namespace {

bool SerialsUnique(std::vector<int> serials)
{
    std::sort(serials.begin(), serials.end());
    return std::adjacent_find(serials.begin(), serials.end()) == serials.end();
}

}  // namespace

bool CTrackCapture::FormDiff(const CTrackCapture& before, const CTrackCapture& after,
                             std::vector<BYTE>& undoBody, std::vector<BYTE>& redoBody,
                             const std::vector<int>* leftOut)
{
    if (before.m_nParts != after.m_nParts || !before.SameFrame(after))
        return false;
    if (after.m_pBase)
        return after.m_pBase == &before && FormDiffAgainstBase(before, after, undoBody, redoBody, leftOut);
    // Both sides list their events in filing order, (part, key, rank) ascending: walked side by
    // side, an event is unchanged when it sits in the same place with the same record on both.
    const auto& b = before.m_events;
    const auto& a = after.m_events;
    auto place = [](const SEvent& e) { return std::tie(e.part, e.key, e.rank); };
    constexpr size_t kBlock = 256;
    const bool samePacking = before.m_bPacked == after.m_bPacked &&
                             std::memcmp(before.m_template, after.m_template, sizeof before.m_template) == 0;
    std::vector<size_t> gone, come;
    std::vector<char> keptBefore(b.size(), 0);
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
            const size_t from = b[i].offset, to = b[i + k - 1].offset + before.StoredSize(b[i + k - 1]);
            // Packed records are alike in their bytes only over one template.
            const bool same = samePacking && b[i].serial == a[j].serial && b[i].size == a[j].size &&
                              to - from == a[j + k - 1].offset + after.StoredSize(a[j + k - 1]) - a[j].offset &&
                              std::memcmp(before.m_bytes.data() + from, after.m_bytes.data() + a[j].offset,
                                          to - from) == 0;
            for (size_t n = 0; n < k; ++n, ++i, ++j) {
                if (same || before.SameRecord(b[i], after, a[j])) {
                    keptBefore[i] = 1;
                } else {
                    gone.push_back(i);
                    come.push_back(j);
                }
            }
        }
    }
    return WriteBodies(before, after, std::move(gone), std::move(come), keptBefore, undoBody, redoBody, leftOut);
}

bool CTrackCapture::FormDiffAgainstBase(const CTrackCapture& before, const CTrackCapture& after,
                                        std::vector<BYTE>& undoBody, std::vector<BYTE>& redoBody,
                                        const std::vector<int>* leftOut)
{
    // Every event the capture kept differs from the base; the base's events it did not find
    // unchanged are gone.
    std::vector<size_t> gone, come(after.m_events.size());
    const std::vector<char>& keptBefore = after.m_keptBase;
    for (size_t k = 0; k < keptBefore.size(); ++k) {
        if (!keptBefore[k])
            gone.push_back(k);
    }
    for (size_t k = 0; k < come.size(); ++k)
        come[k] = k;
    return WriteBodies(before, after, std::move(gone), std::move(come), keptBefore, undoBody, redoBody, leftOut);
}

bool CTrackCapture::WriteBodies(const CTrackCapture& before, const CTrackCapture& after,
                                std::vector<size_t> gone, std::vector<size_t> come,
                                const std::vector<char>& keptBefore, std::vector<BYTE>& undoBody,
                                std::vector<BYTE>& redoBody, const std::vector<int>* leftOut)
{
    const auto& b = before.m_events;
    const auto& a = after.m_events;
    if (leftOut && !leftOut->empty()) {
        // Those events come and go by another record; one that shares its serial with an event
        // kept in place could not be told from it.
        const auto isLeftOut = [leftOut](int serial) {
            return std::binary_search(leftOut->begin(), leftOut->end(), serial);
        };
        for (size_t k = 0; k < b.size(); ++k) {
            if (keptBefore[k] && isLeftOut(b[k].serial))
                return false;
        }
        std::erase_if(gone, [&](size_t k) { return isLeftOut(b[k].serial); });
        std::erase_if(come, [&](size_t k) { return isLeftOut(a[k].serial); });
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
        // Every event of a long track is looked at: most fall outside the serials' span.
        const int lowest = changed.front(), highest = changed.back();
        for (size_t k = 0; k < b.size(); ++k) {
            const int serial = b[k].serial;
            if (serial >= lowest && serial <= highest && keptBefore[k] &&
                std::binary_search(changed.begin(), changed.end(), serial))
                return false;
        }
    }
    auto write = [&changed, parts = before.m_nParts](const CTrackCapture& side, const std::vector<size_t>& events,
                                                     std::vector<BYTE>& out) {
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            ar << std::int32_t(parts);
            for (size_t range : side.m_ranges)
                ar.Write(side.m_bytes.data() + range, UINT(CPosLength::kStoredBytes));
            ar << std::int32_t(changed.size());
            for (int serial : changed)
                ar << std::int32_t(serial);
            ar << std::int32_t(events.size());
            for (size_t k : events) {
                const SEvent& e = side.m_events[k];
                ar << std::int32_t(e.part) << std::int32_t(e.key) << std::int32_t(e.rank) << e.type;
                std::uint64_t room[kPlainWords];
                ar.Write(side.Record(e, room), UINT(e.size));
            }
            ar.Close();
        }
        out = file.Detach();
    };
    write(before, gone, undoBody);
    write(after, come, redoBody);
    return true;
}

std::vector<CTrackCapture::SChange> CTrackCapture::Changes(const CTrackCapture& before, const CTrackCapture& after)
{
    std::vector<SChange> changes;
    std::unordered_map<int, size_t> now;
    for (size_t k = 0; k < after.m_events.size(); ++k)
        now.emplace(after.m_events[k].serial, k);
    // The tick lies in the record's first words: a reserved word, then the tick.
    constexpr size_t kTickAt = sizeof(std::int32_t);
    const auto differs = [](const SEvent& x, const BYTE* a, const SEvent& y, const BYTE* b, bool tickToo) {
        if (x.type != y.type || x.size != y.size)
            return true;
        if (tickToo)
            return std::memcmp(a, b, x.size) != 0;
        return std::memcmp(a, b, kTickAt) != 0 ||
               std::memcmp(a + kTickAt + sizeof(std::int32_t), b + kTickAt + sizeof(std::int32_t),
                           x.size - kTickAt - sizeof(std::int32_t)) != 0;
    };
    for (const SEvent& e : before.m_events) {
        SChange change{e.serial, e.part, e.key, e.rank, -1, 0, 0, true, true};
        if (const auto found = now.find(e.serial); found != now.end()) {
            const SEvent& n = after.m_events[found->second];
            std::uint64_t mine[kPlainWords], theirs[kPlainWords];
            const BYTE* a = before.Record(e, mine);
            const BYTE* b = after.Record(n, theirs);
            change.nowPart = n.part;
            change.nowKey = n.key;
            change.nowRank = n.rank;
            change.beyondTick = differs(e, a, n, b, false);
            change.recordChanged = differs(e, a, n, b, true);
            if (std::tie(e.part, e.key, e.rank) == std::tie(n.part, n.key, n.rank) && !change.recordChanged)
                continue;
        }
        changes.push_back(change);
    }
    std::unordered_map<int, bool> was;
    for (const SEvent& e : before.m_events)
        was.emplace(e.serial, true);
    for (const SEvent& n : after.m_events) {
        if (!was.count(n.serial))
            changes.push_back({n.serial, -1, 0, 0, n.part, n.key, n.rank, true, true});
    }
    return changes;
}

namespace {

// The memory of the track records of song captures gone, for the next ones: a song register
// captures every track when it opens, and records of megabytes in fresh memory are faulted in
// page by page, which took a third of the capture. Kept up to a bound; any thread (the capture's
// helpers take from it).
class CSpareRecords {
public:
    static CSpareRecords& Get()
    {
        static auto* spare = new CSpareRecords;  // never destroyed: captures may outlive statics
        return *spare;
    }

    // The largest kept, emptied; none when nothing is kept.
    std::vector<BYTE> Take()
    {
        std::lock_guard lock(m_mutex);
        if (m_kept.empty())
            return {};
        std::vector<BYTE> taken = std::move(m_kept.back());
        m_kept.pop_back();
        m_nBytes -= taken.capacity();
        taken.clear();
        return taken;
    }

    void Give(std::vector<BYTE>& used)
    {
        constexpr size_t kMostBytesKept = 32 << 20;
        std::lock_guard lock(m_mutex);
        if (used.capacity() == 0 || m_nBytes + used.capacity() > kMostBytesKept)
            return;
        m_nBytes += used.capacity();
        m_kept.push_back(std::move(used));
        std::sort(m_kept.begin(), m_kept.end(),
                  [](const std::vector<BYTE>& a, const std::vector<BYTE>& b) { return a.capacity() < b.capacity(); });
    }

private:
    std::mutex m_mutex;
    std::vector<std::vector<BYTE>> m_kept;
    size_t m_nBytes = 0;
};

// A track's record as its Store writes it, compared with the record an earlier capture holds as
// it comes: while the two agree nothing is copied, so that the tracks an edit left alone (most
// of a song) cost their Store and a compare in the cache, not a second copy of their bytes.
class CCompareSink : public CMemFile {
public:
    CCompareSink(const BYTE* theirs, size_t theirSize, std::vector<BYTE>& bytes)
        : m_pTheirs(theirs), m_nTheirSize(theirSize), m_bytes(bytes)
    {
    }

    // Whether the record stored equals theirs; where not, the bytes hold it whole.
    bool Finish()
    {
        if (!m_bDiffers && m_nAt == m_nTheirSize)
            return true;
        if (!m_bDiffers)
            m_bytes.assign(m_pTheirs, m_pTheirs + m_nAt);
        return false;
    }

    BOOL Open(const char*, UINT, CFileException* = nullptr) override { return TRUE; }
    void Close() override {}
    UINT Read(void*, UINT) override { return 0; }
    void Write(const void* buffer, UINT count) override
    {
        const auto* bytes = static_cast<const BYTE*>(buffer);
        if (!m_bDiffers) {
            if (count <= m_nTheirSize - m_nAt && std::memcmp(m_pTheirs + m_nAt, bytes, count) == 0) {
                m_nAt += count;
                return;
            }
            // From here the record is kept: the bytes that agreed so far are theirs.
            m_bDiffers = true;
            m_bytes.reserve(std::max(m_nTheirSize, m_nAt + count) + 4096);
            m_bytes.assign(m_pTheirs, m_pTheirs + m_nAt);
        }
        m_bytes.insert(m_bytes.end(), bytes, bytes + count);
        m_nAt += count;
    }
    ULONGLONG Seek(LONGLONG, UINT) override { return m_nAt; }
    ULONGLONG GetPosition() const override { return m_nAt; }
    ULONGLONG GetLength() const override { return m_nAt; }
    void Flush() override {}

private:
    const BYTE* m_pTheirs;
    size_t m_nTheirSize;
    std::vector<BYTE>& m_bytes;
    size_t m_nAt = 0;
    bool m_bDiffers = false;
};

}  // namespace

// Writes each track's record as its Store does, noting where it lies.
// Notes where each track's record lies; for a capture apart, writes no record at all, and keeps
// the tracks for StoreTracks.
class CSongCaptureWriter : public CSongTrackWriter {
public:
    CSongCaptureWriter(CSongCapture& capture, bool apart) : m_capture(capture), m_bApart(apart) {}

    void WriteTrack(CArchive& ar, const CTrack& track) override
    {
        const size_t from = size_t(ar.GetStorePosition());
        if (m_bApart) {
            m_capture.m_tracks.push_back({track.GetId(), from, from, false, true});
            tracks.push_back(&track);
            return;
        }
        track.Store(ar);
        m_capture.m_tracks.push_back({track.GetId(), from, size_t(ar.GetStorePosition()), false, false});
    }

    std::vector<const CTrack*> tracks;

private:
    CSongCapture& m_capture;
    bool m_bApart;
};

CSongCapture::CSongCapture(const CKivSong& song, EKeep keep, const CSongCapture* against)
    : m_bytes(TakeSpare<BYTE>())
{
    const bool apart = keep == KEEP_APART;
    size_t count = 0;
    for (const CTrack* track : song.GetTracks())
        count += EventsOf(*track);
    // The song's last capture is the best guess of this one's size: the guess by events falls
    // short for a song of long notes with their fields, and a vector grown by doubling past its
    // guess holds twice what it needs.
    // Apart, the bytes hold only the song's own fields.
    static size_t lastSize = 0;
    const size_t expected = apart ? 0 : std::max(count * kEventBytesGuess, lastSize + lastSize / 8) + 65536;
    CCaptureSink sink(m_bytes, expected);
    CSongCaptureWriter writer(*this, apart);
    {
        CArchive ar(&sink, CArchive::store);
        song.Store(ar);
        ar.Close();
    }
    if (apart)
        StoreTracks(writer.tracks, against, count);
    else
        lastSize = m_bytes.size();
    // The song end is the header's last number, before its fourth text and the first track.
    CMemFile text;
    {
        CArchive ar(&text, CArchive::store);
        ar << song.GetFourthText();
        ar.Close();
    }
    const size_t first = m_tracks.empty() ? m_bytes.size() : m_tracks.front().from;
    m_nEndAt = first >= size_t(text.GetLength()) + 4 ? first - size_t(text.GetLength()) - 4 : 0;
    bool anyTab = false;
    for (const CTrack* track : song.GetTracks())
        anyTab = anyTab || track->GetKind() == TK_TAB_STRING;
    m_bTabEnabled = song.IsTabEnabled();
    m_bTabAgrees = anyTab == m_bTabEnabled;
}

CSongCapture::~CSongCapture()
{
    GiveSpare(m_bytes);
    for (std::vector<BYTE>& record : m_records)
        CSpareRecords::Get().Give(record);
}

void CSongCapture::StoreTracks(const std::vector<const CTrack*>& tracks, const CSongCapture* against, size_t events)
{
    m_records.resize(tracks.size());
    std::atomic<size_t> next{0};
    std::mutex failed;
    std::exception_ptr error;
    auto work = [&] {
        try {
            for (size_t k = next++; k < tracks.size(); k = next++) {
                const bool paired = against && k < against->m_tracks.size() &&
                                    against->m_tracks[k].id == m_tracks[k].id && !against->m_tracks[k].same;
                std::vector<BYTE>& record = m_records[k];
                if (paired) {
                    const auto [theirs, size] = against->Record(k);
                    CCompareSink sink(theirs, size, record);
                    CArchive ar(&sink, CArchive::store);
                    tracks[k]->Store(ar);
                    ar.Close();
                    m_tracks[k].same = sink.Finish();
                    continue;
                }
                record = CSpareRecords::Get().Take();
                CCaptureSink sink(record, EventsOf(*tracks[k]) * kEventBytesGuess);
                CArchive ar(&sink, CArchive::store);
                tracks[k]->Store(ar);
                ar.Close();
            }
        } catch (...) {
            std::lock_guard lock(failed);
            if (!error)
                error = std::current_exception();
        }
    };
    // The tracks are stored side by side, the song lock held by the caller, which waits: a
    // song of a million notes stores in a fraction of the time one thread takes, and a song of
    // two hundred thousand, captured twice at every song-wide edit, still gains more than the
    // helpers cost to start.
    constexpr size_t kEventsPerHelper = 50000;
    const size_t wanted = std::min<size_t>({std::max(1u, std::thread::hardware_concurrency()), 4,
                                            1 + events / kEventsPerHelper, tracks.size()});
    std::vector<std::thread> helpers;
    for (size_t t = 1; t < wanted; ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        }
    }
    work();
    for (std::thread& helper : helpers)
        helper.join();
    if (error)
        std::rethrow_exception(error);
}

std::vector<std::pair<const BYTE*, size_t>> CSongCapture::Pieces() const
{
    std::vector<std::pair<const BYTE*, size_t>> pieces;
    size_t at = 0;
    for (size_t i = 0; i < m_tracks.size(); ++i) {
        pieces.emplace_back(m_bytes.data() + at, m_tracks[i].from - at);
        pieces.push_back(Record(i));
        at = m_tracks[i].to;
    }
    pieces.emplace_back(m_bytes.data() + at, m_bytes.size() - at);
    return pieces;
}

std::pair<const BYTE*, size_t> CSongCapture::Record(size_t index) const
{
    const STrack& track = m_tracks[index];
    if (track.apart)
        return {m_records[index].data(), m_records[index].size()};
    return {m_bytes.data() + track.from, track.to - track.from};
}

bool CSongCapture::SameFrame(const CSongCapture& other) const
{
    if (m_tracks.size() != other.m_tracks.size() || m_tracks.empty() || m_nEndAt != other.m_nEndAt ||
        m_tracks.front().from != other.m_tracks.front().from || m_nEndAt + 4 > m_tracks.front().from)
        return false;
    // The header up to the song end, and from after it to the first track.
    if (std::memcmp(m_bytes.data(), other.m_bytes.data(), m_nEndAt) != 0 ||
        std::memcmp(m_bytes.data() + m_nEndAt + 4, other.m_bytes.data() + m_nEndAt + 4,
                    m_tracks.front().from - m_nEndAt - 4) != 0)
        return false;
    for (size_t i = 0; i < m_tracks.size(); ++i) {
        if (m_tracks[i].id != other.m_tracks[i].id)
            return false;
        const size_t myEnd = i + 1 < m_tracks.size() ? m_tracks[i + 1].from : m_bytes.size();
        const size_t theirEnd = i + 1 < m_tracks.size() ? other.m_tracks[i + 1].from : other.m_bytes.size();
        const size_t mine = m_tracks[i].to, theirs = other.m_tracks[i].to;
        if (myEnd - mine != theirEnd - theirs ||
            std::memcmp(m_bytes.data() + mine, other.m_bytes.data() + theirs, myEnd - mine) != 0)
            return false;
    }
    return true;
}

bool CSongCapture::Same(const CSongCapture& before, const CSongCapture& after)
{
    // Apart, the bytes are the song's own fields, the end among them, with where each track lies.
    if (before.m_bytes != after.m_bytes || before.m_tracks.size() != after.m_tracks.size()
        || before.m_bTabEnabled != after.m_bTabEnabled)
        return false;
    for (size_t i = 0; i < before.m_tracks.size(); ++i) {
        if (before.m_tracks[i].id != after.m_tracks[i].id || RecordChanged(before, after, i))
            return false;
    }
    return true;
}

bool CSongCapture::RecordChanged(const CSongCapture& before, const CSongCapture& after, size_t index)
{
    // A track either side found unchanged against its base is the same by that alone.
    if (before.m_tracks[index].same || after.m_tracks[index].same)
        return false;
    const auto [mine, size] = before.Record(index);
    const auto [theirs, theirSize] = after.Record(index);
    return size != theirSize || std::memcmp(mine, theirs, size) != 0;
}

bool CSongCapture::FormDiff(const CSongCapture& before, const CSongCapture& after,
                            std::vector<BYTE>& undoBody, std::vector<BYTE>& redoBody)
{
    if (!before.m_bTabAgrees || !after.m_bTabAgrees || before.m_bTabEnabled != after.m_bTabEnabled ||
        !before.SameFrame(after))
        return false;
    // A restore finds each track by its id.
    std::vector<int> ids;
    for (const STrack& track : before.m_tracks)
        ids.push_back(track.id);
    if (!SerialsUnique(ids))
        return false;
    std::vector<size_t> changed;
    for (size_t i = 0; i < before.m_tracks.size(); ++i) {
        if (RecordChanged(before, after, i))
            changed.push_back(i);
    }
    if (changed.empty())
        return false;
    auto write = [&changed](const CSongCapture& side, std::vector<BYTE>& out) {
        // Sized up front: the records run to megabytes.
        std::vector<BYTE> bytes;
        size_t size = sizeof(std::int32_t);
        for (size_t i : changed)
            size += 2 * sizeof(std::int32_t) + side.Record(i).second;
        bytes.reserve(size);
        CMemFile file(std::move(bytes));
        {
            CArchive ar(&file, CArchive::store);
            ar << std::int32_t(changed.size());
            for (size_t i : changed) {
                const auto [record, size] = side.Record(i);
                ar << std::int32_t(side.m_tracks[i].id) << std::int32_t(size);
                ar.Write(record, UINT(size));
            }
            ar.Close();
        }
        out = file.Detach();
    };
    write(before, undoBody);
    write(after, redoBody);
    return true;
}
