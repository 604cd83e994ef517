#include "CMidiFile.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "CArchive.h"
#include "CBeatEvent.h"
#include "CBeatMap.h"
#include "CException.h"
#include "CFile.h"
#include "CGameLoopSetting.h"
#include "CKeySigEvent.h"
#include "CKeySigMap.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CPlayOrder.h"
#include "CPortEntry.h"
#include "CPos.h"
#include "CScale.h"
#include "CSong.h"
#include "CTempoEvent.h"
#include "CTempoMap.h"
#include "CVolumeEvent.h"
#include "CVolumeTrack.h"
#include "Cp936.h"
#include "EventUtils.h"
#include "MidiAlert.h"
#include "PairedControlChange.h"

namespace {

constexpr int kChannels = 16;
constexpr WORD kRegisterUnset = 0xFFFF;
// Longest note the import keeps whole; longer ones become tied chains.
constexpr int kMaxNoteLength = 1920;
// Notes that splitting long notes may add to any file's import (CMidiFile::FinishRead).
constexpr size_t kMinSplitAllowance = 65536;
// Absolute times are held below this, so that a file of huge deltas cannot overflow the tick
// arithmetic; such events lie far past the tick limit and are skipped anyway.
constexpr std::uint64_t kMaxAbsoluteTime = std::uint64_t(1) << 40;

const BYTE kGMReset[] = {0x7E, 0x7F, 0x09, 0x01};
const BYTE kGSReset[] = {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41};
const BYTE kXGReset[] = {0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00};
const BYTE kMasterVolumeHead[] = {0x7F, 0x7F, 0x04, 0x01};
// Message 414: a written file ends at bar 999.
const char* const kPastBarLimitText = "展开反复记号后小节数超过了 999。超过 999 小节的部分将判定为无效。";

// Controller 111 in a file marks the game-engine loop; the last one read is written back.
CMidiEvent& LoopMarkerEvent()
{
    static CMidiEvent marker(0, 0, 0, MEK_CONTROL_CHANGE, 111, 0, 0, 0);
    return marker;
}

}  // namespace

int GetLoopMarkerTick()
{
    return LoopMarkerEvent().GetTick();
}

namespace {

[[noreturn]] void ThrowCutShort()
{
    throw CArchiveException(CArchiveException::endOfFile);
}

std::uint32_t ReadBig(const BYTE* p, int count)
{
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | p[i];
    return value;
}

const BYTE kTrackTag[] = {'M', 'T', 'r', 'k'};
const BYTE kEndOfTrack[] = {0xFF, 0x2F, 0x00};

// What the eight bytes at a place where a chunk may start can be, in data that end at limit.
enum class EChunkHeader {
    None,        // no chunk header
    Track,       // a track chunk's
    DamagedTag,  // a track chunk's whose tag is one byte off
    // A tag of bytes no kind of chunk has (not printable) before data that end as a track chunk
    // ends: a track chunk whose tag was hit, or junk in the form of one.
    TrackForm,
    Other,       // a chunk of another kind (a printable tag) that the data hold whole
};

EChunkHeader ChunkHeaderAt(const BYTE* data, size_t limit, size_t pos)
{
    if (pos > limit || limit - pos < 8)
        return EChunkHeader::None;
    const BYTE* tag = data + pos;
    int differing = 0;
    bool printable = true;
    for (int i = 0; i < 4; ++i) {
        differing += tag[i] != kTrackTag[i];
        printable = printable && tag[i] >= 0x20 && tag[i] <= 0x7E;
    }
    if (differing == 0)
        return EChunkHeader::Track;
    if (differing == 1)
        return EChunkHeader::DamagedTag;
    const std::uint64_t length = ReadBig(tag + 4, 4);
    const bool fits = length <= limit - pos - 8;
    if (printable)
        return fits ? EChunkHeader::Other : EChunkHeader::None;
    if (fits && length >= sizeof kEndOfTrack &&
        std::memcmp(tag + 8 + length - sizeof kEndOfTrack, kEndOfTrack, sizeof kEndOfTrack) == 0)
        return EChunkHeader::TrackForm;
    return EChunkHeader::None;
}

// The end of the chunk whose header ChunkHeaderAt found at pos.
size_t ChunkEndAt(const BYTE* data, size_t pos)
{
    return pos + 8 + size_t(ReadBig(data + pos + 4, 4));
}

// Whether a declared length that ends at pos can be right: the data end there, or a chunk starts
// there. A chunk of another kind counts where it ends in turn at a chunk or the data's end, which
// the bytes inside an event that look like its header seldom do.
bool IsChunkBoundary(const BYTE* data, size_t limit, size_t pos)
{
    if (pos == limit)
        return true;
    switch (ChunkHeaderAt(data, limit, pos)) {
    case EChunkHeader::None: return false;
    case EChunkHeader::Other: {
        const size_t end = ChunkEndAt(data, pos);
        return end == limit || ChunkHeaderAt(data, limit, end) != EChunkHeader::None;
    }
    default: return true;
    }
}

// Whether what is left of a chunk, after a system-exclusive or meta message whose length runs past
// it, is no more than a writer's slip on the chunk's last message, as files in the wild have it:
// the chunk ends with its end of track, and no channel message and no other meta event stands in
// what the message's length swallows, so that nothing but that message's own bytes is lost.
bool IsOverlongLastMessage(const BYTE* rest, size_t count)
{
    if (count < sizeof kEndOfTrack ||
        std::memcmp(rest + count - sizeof kEndOfTrack, kEndOfTrack, sizeof kEndOfTrack) != 0)
        return false;
    return std::none_of(rest, rest + count - sizeof kEndOfTrack,
                        [](BYTE b) { return (b >= 0x80 && b <= 0xEF) || b == 0xFF; });
}

// The first "MTrk" tag that starts in [from, to); to when there is none.
size_t FindTrackTag(const BYTE* data, size_t from, size_t to)
{
    if (from >= to)
        return to;
    return size_t(std::search(data + from, data + to, std::begin(kTrackTag), std::end(kTrackTag)) - data);
}

bool StartsWith(const BYTE* data, int length, const BYTE* head, int headLength)
{
    return length >= headLength && std::memcmp(data, head, size_t(headLength)) == 0;
}

// The first bar line after the tick.
int NextBarStart(const CBeatMap& beats, int tick)
{
    int measure = 0, beat = 0, inBeat = 0;
    beats.TickToMBT(tick, measure, beat, inBeat);
    return beats.MeasureToTick(measure + 1, 0, 0);
}

bool IsBarStart(const CBeatMap& beats, int tick)
{
    int measure = 0, beat = 0, inBeat = 0;
    beats.TickToMBT(tick, measure, beat, inBeat);
    return beats.MeasureToTick(measure, 0, 0) == tick;
}

// Files an event in a special track's part at its tick; an event the track cannot take (measure
// 999 or later) is dropped.
void AddToSpecialTrack(CSong& song, CMusicTrack* track, CMidiEvent* event)
{
    CPart* part = song.PreparePart(track, event->GetTick());
    if (!part) {
        delete event;
        return;
    }
    song.AddEventToPart(event, part);
}

// One event of a chunk's output: the source event at an output tick, or the note-off the writer
// adds for a note.
struct SOutEvent {
    int tick;
    const CMidiEvent* event;
    bool noteOff;
};

// One thing read for a channel: an event, or a note-off (event null, key 0..127), or a note-off
// that closed its note (event null, key -1).
struct SReadItem {
    int tick;
    CMidiEvent* event;
    int key;
    int velocity;
};

void PutVarLen(std::vector<BYTE>& out, std::uint32_t value)
{
    value = std::min<std::uint32_t>(value, 0x0FFFFFFF);
    BYTE bytes[4];
    int count = 0;
    do {
        bytes[count++] = BYTE(value & 0x7F);
        value >>= 7;
    } while (value && count < 4);
    while (count > 1)
        out.push_back(BYTE(bytes[--count] | 0x80));
    out.push_back(bytes[0]);
}

void PutBig(std::vector<BYTE>& out, std::uint32_t value, int count)
{
    for (int i = count - 1; i >= 0; --i)
        out.push_back(BYTE(value >> (8 * i)));
}

void PutText(std::vector<BYTE>& out, const char* tag)
{
    out.insert(out.end(), tag, tag + 4);
}

CMidiEvent* MakeMeta(int port, int channel, int tick, int type, const std::string& bytes)
{
    auto* event = new CMidiEvent(port, channel, tick, MEK_META, int(bytes.size()),
                                 reinterpret_cast<const BYTE*>(bytes.data()));
    event->SetA(type);
    return event;
}

}  // namespace

struct CMidiFile::ReadState {
    const BYTE* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    int division = 480;
    int runningStatus = 0;
    int channel = -1;
    WORD rpn[kChannels];
    WORD nrpn[kChannels];
    WORD dataEntry[kChannels];
    CString trackName;
    int highestTick = 0;  // the last tick that sounds or holds an event
    CMusicTrack* memoTrack = nullptr;
    CMusicTrack* codeNameTrack = nullptr;
    CMusicTrack* lyricsTrack = nullptr;
    CMusicTrack* volumeTrack = nullptr;
    CMidiTrack* channelTracks[kChannels] = {};
    // Tempo changes in file order, put into the tempo map at once when the chunks are read: the
    // map recomputes its section times on every change, which would cost the square of their
    // number.
    std::vector<std::pair<int, int>> tempos;
    // Key signatures in the order read, with the chunk (its place in taken) each came in.
    struct SKeyRead {
        int tick;
        int key;
        bool minor;
        size_t chunk;
    };
    std::vector<SKeyRead> keys;
    // The track chunks read, in the order read (file order but for those only a header that
    // counts more than the file holds makes the song's): where each stands, its name as far as
    // read, the channels its messages used and the last of them (-1: none, the conductor's), and
    // whether it is named as damaged.
    struct SChunkRead {
        size_t header;
        CString name;
        std::uint16_t channels;
        int lastChannel;
        bool damaged;
    };
    std::vector<SChunkRead> chunks;
    // The places of chunks in chunks, in file order (NameTracks).
    std::vector<size_t> order;
    // Per channel the chunk (its place in chunks) whose name the channel's track took, -1 none.
    std::array<int, kChannels> namedBy{};
    // The track chunks the header counts (one at least in a format 0 file).
    int counted = 0;
    // Whether every byte of the track chunks was taken as the declared structure lays it out.
    bool asWritten = true;
    // Whether an event lay at or past the tick limit, where no song can hold it.
    bool pastTickLimit = false;
    // The latest tick of a system-exclusive or meta event read (an end of track not counted).
    int latestTick = 0;
    // Events read (an end of track not counted), and chunks read up to their end of track.
    size_t eventsRead = 0;
    int endedChunks = 0;
    // The "MTrk" tags found so far: every one that starts in [tagsFrom, tagsTo), so that the
    // file's bytes are searched once however often a place after them is asked for.
    std::vector<size_t> tags;
    size_t tagsFrom = 0;
    size_t tagsTo = 0;
    // Whether an event of the chunk being read could not be read whole: cut by the chunk's end,
    // or a delta time or length longer than a file may write. Every take after it is past the
    // chunk's end and gives a status byte, so that a channel message's reading finds it where it
    // finds a status byte among its data (a file's events are mostly those: the others look).
    bool cut = false;
    // Per channel, the events of system common bytes the chunk being read gave it.
    std::array<size_t, kChannels> systemCommon{};
    // Per channel, what was read so far, in file order. Note-offs are kept as key and velocity
    // only: nearly all of them just close a note, so they never become events.
    std::array<std::vector<SReadItem>, kChannels> items;

    ReadState() = default;
    ReadState(const ReadState&) = delete;
    ReadState& operator=(const ReadState&) = delete;
    // An error leaves nothing leaked: the events not yet filed in a part go with the state.
    ~ReadState()
    {
        for (auto& channel : items)
            for (SReadItem& item : channel)
                delete item.event;
    }
    // Takes the event, which counts for the highest tick with raiseEnd.
    void Keep(int ch, int tick, CMidiEvent* event, bool raiseEnd = true)
    {
        try {
            items[ch].push_back({tick, event, -1, 0});
        } catch (...) {
            delete event;
            throw;
        }
        if (raiseEnd)
            highestTick = std::max(highestTick, tick);
    }
    // A note-off ends its note's sound before its own tick: one on a bar line closes the bar
    // before it and opens no bar of its own, so that an exported song (whose last note ends on
    // its last bar line) comes back with the same bars.
    void KeepNoteOff(int ch, int tick, int key, int velocity)
    {
        items[ch].push_back({tick, nullptr, key, velocity});
        highestTick = std::max(highestTick, tick - 1);
    }

    void UnsetRegisters(int ch)
    {
        rpn[ch] = nrpn[ch] = dataEntry[ch] = kRegisterUnset;
    }
    // The next count bytes of the header or chunk that ends at end; a header cut short is an
    // error.
    const BYTE* Take(size_t count, size_t end)
    {
        if (count > end - pos)
            ThrowCutShort();
        const BYTE* p = data + pos;
        pos += count;
        return p;
    }
    // The next byte of an event of the chunk that ends at end; past it, the event is cut.
    BYTE TakeByte(size_t end)
    {
        if (1 > end - pos) [[unlikely]]
            return Cut();
        const BYTE* p = data + pos;
        pos += 1;
        return *p;
    }
    // Kept out of the takes' way: it is the rare end of a chunk's reading.
    [[gnu::noinline, gnu::cold]] BYTE Cut()
    {
        cut = true;
        return 0x80;
    }
    int EventChannel() const { return channel < 0 ? 0 : channel; }
    // The first track tag that starts at or after from in data that end at limit; limit when none.
    size_t NextTrackTag(size_t from, size_t limit)
    {
        if (limit != size)
            return FindTrackTag(data, from, limit);
        if (from < tagsFrom || from > tagsTo) {
            tags.clear();
            tagsFrom = tagsTo = from;
        }
        const auto known = std::lower_bound(tags.begin(), tags.end(), from);
        if (known != tags.end())
            return *known;
        const size_t found = FindTrackTag(data, tagsTo, size);
        if (found == size) {
            tagsTo = size;
        } else {
            tags.push_back(found);
            tagsTo = found + 1;
        }
        return found;
    }
};

CMidiFile::CMidiFile(CSong* song) : m_pSong(song) {}

CMidiFile::~CMidiFile() = default;

void CMidiFile::SetProgressCallback(ProgressCallback callback, void* user)
{
    m_pfnProgress = callback;
    m_pProgressUser = user;
}

void CMidiFile::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.Flush();
        Write(ar.GetFile());
        if (m_pfnProgress)
            m_pfnProgress(100, m_pProgressUser);
        return;
    }
    m_nLastPercent = 0;
    // Bounded by the bytes the file really holds; an empty file is refused by ReadBytes.
    std::vector<BYTE> bytes(size_t(ar.BytesLeft()));
    if (!bytes.empty())
        ar.ReadExact(bytes.data(), bytes.size());
    ReadBytes(bytes.data(), bytes.size());
    if (m_pfnProgress)
        m_pfnProgress(100, m_pProgressUser);
}

void CMidiFile::Read(CFile* file)
{
    const ULONGLONG length = file->GetLength();
    const ULONGLONG position = file->GetPosition();
    std::vector<BYTE> bytes(size_t(length > position ? length - position : 0));
    size_t got = 0;
    while (got < bytes.size()) {
        UINT n = file->Read(bytes.data() + got, UINT(std::min<size_t>(bytes.size() - got, 1u << 30)));
        if (n == 0)
            break;
        got += n;
    }
    bytes.resize(got);
    ReadBytes(bytes.data(), bytes.size());
}

void CMidiFile::ReportProgress(size_t position, size_t size)
{
    if (!m_pfnProgress || size == 0)
        return;
    const int percent = int(std::uint64_t(position) * 100 / size);
    if (percent > m_nLastPercent + 10) {
        m_nLastPercent = percent;
        m_pfnProgress(percent, m_pProgressUser);
    }
}

void CMidiFile::ReadBytes(const BYTE* data, size_t size)
{
    CSong& song = *m_pSong;
    CSongLock lock = song.Lock();
    m_damagedTracks.clear();
    m_trackCount = {};
    ReadState state;
    state.data = data;
    state.size = size;

    if (size < 4 || std::memcmp(data, "MThd", 4) != 0)
        ThrowFormatError();
    state.pos = 4;
    const std::uint32_t headerLength = ReadBig(state.Take(4, size), 4);
    if (headerLength < 6)
        ThrowFormatError();
    const BYTE* header = state.Take(6, size);
    const int format = int(ReadBig(header, 2));
    const int trackCount = int(ReadBig(header + 2, 2));
    const int division = int(ReadBig(header + 4, 2));
    // A time-code division (top bit set) or 0 gives no ticks per quarter note.
    if (format > 1 || division == 0 || (division & 0x8000))
        ThrowFormatError();
    state.Take(headerLength - 6, size);
    m_nFormat = format;
    state.division = division;

    for (CTrack* track : song.GetTrackList()) {
        switch (track->GetKind()) {
        case TK_MEMO: state.memoTrack = dynamic_cast<CMusicTrack*>(track); break;
        case TK_CODE_NAME: state.codeNameTrack = dynamic_cast<CMusicTrack*>(track); break;
        case TK_LYRICS: state.lyricsTrack = dynamic_cast<CMusicTrack*>(track); break;
        case TK_VOLUME: state.volumeTrack = dynamic_cast<CMusicTrack*>(track); break;
        default: break;
        }
        auto* midi = dynamic_cast<CMidiTrack*>(track);
        const int kind = track->GetKind();
        if (midi && !(kind >= TK_MEMO && kind <= TK_KEYSIG) && kind != TK_VOLUME) {
            const int ch = midi->GetChannel();
            if (ch >= 0 && ch < kChannels && !state.channelTracks[ch])
                state.channelTracks[ch] = midi;
        }
    }
    if (!state.volumeTrack)
        state.volumeTrack = song.GetVolumeTrack();
    for (int ch = 0; ch < kChannels; ++ch) {
        if (state.channelTracks[ch])
            continue;
        auto* track = new CMidiTrack;
        track->SetPort(0);
        track->SetChannel(ch);
        song.AddTrack(track, false);
        state.channelTracks[ch] = track;
    }

    // A format 0 file should hold one chunk: one whose header counts none has it read all the same.
    state.counted = format == 0 ? std::max(trackCount, 1) : trackCount;
    m_trackCount = {trackCount, 0};
    try {
        ReadTrackChunks(state);
        NameTracks(state);
        if ((!state.chunks.empty() || state.counted > 0) && state.endedChunks == 0 && state.eventsRead == 0)
            throw CNoReadableTrackException();
    } catch (...) {
        // The song keeps what was read before the error, its tempo and key changes too.
        g_tempoMap.SetTempos(state.tempos);
        SetSongKeys(state);
        throw;
    }
    g_tempoMap.SetTempos(state.tempos);
    SetSongKeys(state);
    FinishRead(state);
    // Named as the song now shows them, where FinishRead named the tracks no chunk named.
    NameDamagedTracks(state);
    m_bReadAsWritten = state.asWritten;
}

struct CMidiFile::SChunkPlan {
    size_t header = 0;
    std::uint64_t declaredEnd = 0;
    size_t bound = 0;  // its events are read up to here
    // Where its length does not hold: the first track tag after its header (the data's end where
    // there is none), where it ends at the latest when its end of track does not end it.
    size_t tag = 0;
    bool lengthHolds = false;
    bool damagedTag = false;
};

struct CMidiFile::SChunkEvents {
    int lastChannel = -1;
    // A bit per channel: a scan's, that its messages used; a read's, whose track it gave events.
    std::uint16_t channels = 0;
    // A scan's: whether it holds a sequencer's own data (a sequencer-specific meta event), as the
    // chunks many files end with do.
    bool ownData = false;
};

struct CMidiFile::SChunkEnd {
    size_t next = 0;       // where the next chunk is looked for
    bool damaged = false;  // cut, or its length or tag wrong: named
    bool stepped = false;  // bytes after it stepped over
};

namespace {
constexpr size_t kNoStop = ~size_t(0);
}  // namespace

void CMidiFile::ReadTrackChunks(ReadState& state)
{
    const BYTE* data = state.data;
    const size_t size = state.size;
    const size_t start = state.pos;
    // Track chunks past the count, waiting for one that carries channel messages to show they are
    // the song's: how each is read, where the chunk after it is, and whether it holds a
    // sequencer's own data.
    struct SWaiting {
        SChunkPlan plan;
        SChunkEnd end;
        bool ownData;
    };
    std::vector<SWaiting> waiting;
    // Chunks that only a count the file's track chunks fall short of makes the song's: one in a
    // track chunk's form under a tag of no kind (from its header, cover 0), or the track chunks a
    // chunk of another kind covers (from the first tag in it to its end, cover).
    struct SCovered {
        size_t from;
        size_t cover;
    };
    std::vector<SCovered> covered;
    // Track chunks met, read or not: one in a track chunk's form under a tag of no kind counts,
    // as it takes the place of one where its tag was hit.
    int met = 0;
    size_t pos = start;
    // A header length too long hides the first chunk in what it skips: it is looked for from the
    // header's end once.
    bool lookedBehind = false;
    while (size - pos >= 8) {
        const EChunkHeader header = ChunkHeaderAt(data, size, pos);
        switch (header) {
        case EChunkHeader::Track:
        case EChunkHeader::DamagedTag: {
            const SChunkPlan plan = PlanTrackChunk(state, pos, header == EChunkHeader::DamagedTag, size);
            if (met++ < state.counted) {
                pos = ReadTrackChunk(state, plan, size, nullptr);
                break;
            }
            SChunkEvents found;
            const SChunkEnd end = ScanTrackChunk(state, plan, size, found);
            pos = end.next;
            waiting.push_back({plan, end, found.ownData});
            if (found.channels) {
                for (const SWaiting& chunk : waiting)
                    ReadTrackChunk(state, chunk.plan, size, &chunk.end);
                waiting.clear();
            }
            break;
        }
        case EChunkHeader::TrackForm:
            ++met;
            state.asWritten = false;
            covered.push_back({pos, 0});
            pos = ChunkEndAt(data, pos);
            break;
        case EChunkHeader::Other: {
            const size_t end = ChunkEndAt(data, pos);
            // One over a track tag may be a wrong length: the file is not written back as read.
            const size_t tag = state.NextTrackTag(pos + 8, size);
            if (tag < end) {
                state.asWritten = false;
                covered.push_back({tag, end});
            }
            pos = end;
            break;
        }
        case EChunkHeader::None:
            // No chunk starts where one should: the reading goes on at the next track chunk.
            pos = state.NextTrackTag(pos == start && !lookedBehind ? 14 : pos + 1, size);
            lookedBehind = true;
            // What no chunk follows is the file's padding, which holds nothing to lose.
            if (pos < size)
                state.asWritten = false;
            break;
        }
    }
    // Where the file holds fewer of the song's chunks than the header counts, a chunk in a track
    // chunk's form under a tag of no kind may have taken one's place, or pushed one past the count:
    // the track chunks past the count come first, then every chunk in a track chunk's form (of
    // two, which one is the track whose tag was hit cannot be told: reading both loses neither),
    // then the track chunks that chunks of other kinds cover. A sequencer's own data after the
    // song's chunks is never read.
    int needed = state.counted - int(state.chunks.size());
    for (const SWaiting& chunk : waiting) {
        if (needed > 0 && !chunk.ownData) {
            ReadTrackChunk(state, chunk.plan, size, &chunk.end);
            --needed;
        }
    }
    if (needed > 0) {
        for (const SCovered& chunk : covered) {
            if (!chunk.cover) {
                ReadTrackChunk(state, PlanTrackChunk(state, chunk.from, true, size), size, nullptr);
                --needed;
            }
        }
    }
    for (const SCovered& chunk : covered)
        if (needed > 0 && chunk.cover)
            ReadCoveredChunks(state, chunk.from, chunk.cover, needed);
    if (int(state.chunks.size()) < state.counted)
        state.asWritten = false;
}

void CMidiFile::ReadCoveredChunks(ReadState& state, size_t from, size_t limit, int& needed)
{
    size_t pos = from;
    while (needed > 0 && limit - pos >= 8) {
        const EChunkHeader header = ChunkHeaderAt(state.data, limit, pos);
        switch (header) {
        case EChunkHeader::Track:
        case EChunkHeader::DamagedTag:
        case EChunkHeader::TrackForm:
            pos = ReadTrackChunk(state, PlanTrackChunk(state, pos, header != EChunkHeader::Track, limit), limit,
                                 nullptr);
            --needed;
            break;
        case EChunkHeader::Other:
            pos = ChunkEndAt(state.data, pos);
            break;
        case EChunkHeader::None:
            pos = FindTrackTag(state.data, pos + 1, limit);
            break;
        }
    }
}

CMidiFile::SChunkPlan CMidiFile::PlanTrackChunk(ReadState& state, size_t header, bool damagedTag, size_t limit)
{
    SChunkPlan plan;
    plan.header = header;
    plan.damagedTag = damagedTag;
    plan.declaredEnd = header + 8 + std::uint64_t(ReadBig(state.data + header + 4, 4));
    // The length holds where the data hold the whole chunk and a chunk, or the data's end,
    // follows it.
    plan.lengthHolds = plan.declaredEnd <= limit && IsChunkBoundary(state.data, limit, size_t(plan.declaredEnd));
    if (plan.lengthHolds) {
        plan.bound = size_t(plan.declaredEnd);
        return plan;
    }
    // Where it does not, the chunk is read by its events up to their end of track, which the next
    // track tag comes after at the latest. Where that tag stands inside an event, the events read
    // on over it to their end of track before the tag after it: the tag was an event's data.
    const size_t begin = header + 8;
    plan.tag = state.NextTrackTag(begin, limit);
    const size_t after = plan.tag < limit ? state.NextTrackTag(plan.tag + 1, limit) : limit;
    SChunkEvents found;
    const bool endOfTrack = ReadChunkEvents<true>(state, begin, after, plan.tag, found);
    plan.bound = endOfTrack ? state.pos : plan.tag;
    // Without an end of track the events tell nothing of where the chunk ends: a length that
    // stays in the file ends it there at the latest, rather than the bytes after it.
    if (!endOfTrack && plan.declaredEnd < plan.bound)
        plan.bound = size_t(plan.declaredEnd);
    return plan;
}

CMidiFile::SChunkEnd CMidiFile::EndOfChunk(ReadState& state, const SChunkPlan& plan, bool endOfTrack, size_t stop,
                                          size_t limit)
{
    SChunkEnd end;
    end.damaged = plan.damagedTag;
    if (plan.lengthHolds) {
        end.next = plan.bound;
        end.damaged = end.damaged || !endOfTrack;
        if (endOfTrack && stop < plan.bound) {
            // Bytes after the end of track are stepped over, unless they hold the next track chunk:
            // then the length was too long.
            end.stepped = true;
            const size_t hidden = state.NextTrackTag(stop, limit);
            if (hidden < plan.bound) {
                end.next = hidden;
                end.damaged = true;
            }
        }
    } else if (endOfTrack) {
        // Read whole by its events; the next chunk starts where they end, or after what is stepped
        // over there.
        end.damaged = end.damaged || stop != plan.declaredEnd;
        end.next = stop;
        if (!IsChunkBoundary(state.data, limit, stop)) {
            // What no chunk follows is the file's padding: it holds nothing to lose.
            end.next = state.NextTrackTag(stop, limit);
            end.stepped = end.next < limit;
        }
    } else {
        end.damaged = true;
        end.next = plan.tag;
    }
    return end;
}

size_t CMidiFile::ReadTrackChunk(ReadState& state, const SChunkPlan& plan, size_t limit, const SChunkEnd* known)
{
    SChunkEvents found;
    const bool endOfTrack = ReadChunkEvents<false>(state, plan.header + 8, plan.bound, kNoStop, found);
    const SChunkEnd end = known ? *known : EndOfChunk(state, plan, endOfTrack, state.pos, limit);
    if (endOfTrack)
        ++state.endedChunks;
    if (end.damaged || end.stepped)
        state.asWritten = false;
    state.chunks.push_back({plan.header, state.trackName, found.channels, found.lastChannel, end.damaged});
    return end.next;
}

CMidiFile::SChunkEnd CMidiFile::ScanTrackChunk(ReadState& state, const SChunkPlan& plan, size_t limit,
                                              SChunkEvents& found)
{
    const bool endOfTrack = ReadChunkEvents<true>(state, plan.header + 8, plan.bound, kNoStop, found);
    return EndOfChunk(state, plan, endOfTrack, state.pos, limit);
}

template <bool kScan>
bool CMidiFile::ReadChunkEvents(ReadState& state, size_t begin, size_t end, size_t stopAt, SChunkEvents& found)
{
    state.pos = begin;
    state.runningStatus = 0;
    state.channel = -1;
    if constexpr (!kScan) {
        state.trackName.Empty();
        for (int ch = 0; ch < kChannels; ++ch)
            state.UnsetRegisters(ch);
    }
    state.cut = false;
    if constexpr (kScan) {
        return ReadEvents<kScan>(state, end, stopAt, found);
    } else {
        // The channels a read fed are those whose tracks it gave events of their own (not the
        // system common bytes it stepped over): counted once for the chunk rather than for every
        // event.
        std::array<size_t, kChannels> before;
        for (int ch = 0; ch < kChannels; ++ch)
            before[size_t(ch)] = state.items[size_t(ch)].size();
        state.systemCommon.fill(0);
        const bool endOfTrack = ReadEvents<kScan>(state, end, stopAt, found);
        for (int ch = 0; ch < kChannels; ++ch)
            if (state.items[size_t(ch)].size() - before[size_t(ch)] > state.systemCommon[size_t(ch)])
                found.channels |= std::uint16_t(1u << ch);
        return endOfTrack;
    }
}

template <bool kScan>
bool CMidiFile::EndAtOverlongMessage(ReadState& state, size_t end)
{
    if (!IsOverlongLastMessage(state.data + state.pos, end - state.pos))
        return false;
    if constexpr (!kScan)
        state.asWritten = false;
    return true;
}

namespace {
// The most bytes a channel, system-exclusive or meta message takes up to its data: a delta time
// and a length of four bytes each, a status and a type. An event that starts at least as far from
// its chunk's end is read without a check of each byte.
constexpr size_t kRoomyEvent = 12;
}  // namespace

template <bool kScan>
bool CMidiFile::ReadEvents(ReadState& state, size_t end, size_t stopAt, SChunkEvents& found)
{
    std::uint64_t absolute = 0;
    while (state.pos < end) {
        if constexpr (kScan) {
            if (state.pos == stopAt)
                return false;
        } else {
            ReportProgress(state.pos, state.size);
        }
        EEventRead read = end - state.pos >= kRoomyEvent ? ReadEvent<kScan, true>(state, end, found, absolute)
                                                         : EEventRead::Recheck;
        if (read == EEventRead::Recheck)
            read = ReadEvent<kScan, false>(state, end, found, absolute);
        if (read != EEventRead::Next)
            return read == EEventRead::EndOfTrack;
    }
    return false;
}

template <bool kScan, bool kRoomy>
inline __attribute__((always_inline)) CMidiFile::EEventRead CMidiFile::ReadEvent(ReadState& state, size_t end,
                                                                                  SChunkEvents& found,
                                                                                  std::uint64_t& absolute)
{
    // A byte of the event: where the event has room, unchecked; else a take past the chunk's end
    // cuts the event and gives a status byte, which the event's reading finds.
    const auto take = [&state, end]() -> BYTE {
        if constexpr (kRoomy)
            return state.data[state.pos++];
        else
            return state.TakeByte(end);
    };
    // A variable-length quantity of four bytes at most, as a file may write it; false for a
    // longer one, or one cut.
    const auto takeVarLen = [&take](std::uint32_t& value) {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const BYTE b = take();
            value = value << 7 | (b & 0x7F);
            if (!(b & 0x80))
                return true;
        }
        return false;
    };
    // A system-exclusive or meta message's length and data: Next where the chunk holds them.
    const auto takeData = [&state, end, &takeVarLen](std::uint32_t& length, const BYTE*& data) {
        if (!takeVarLen(length) || state.cut)
            return EEventRead::Stop;
        // A message that runs past its chunk leaves the rest of the chunk unread; where that rest
        // is no more than the message's own bytes and the end of track, the chunk ends there as
        // that end of track would end it.
        if (length > end - state.pos)
            return EndAtOverlongMessage<kScan>(state, end) ? EEventRead::EndOfTrack : EEventRead::Stop;
        data = state.Take(size_t(length), end);
        return EEventRead::Next;
    };
    const size_t start = state.pos;
    const std::uint64_t startTime = absolute;
    std::uint32_t delta = 0;
    if (!takeVarLen(delta))
        return EEventRead::Stop;
    absolute = std::min(absolute + delta, kMaxAbsoluteTime);
    const std::uint64_t tick64 =
        (absolute * g_nSmfDivision + std::uint64_t(state.division) / 2) / std::uint64_t(state.division);
    // Events at or past the tick limit cannot be placed in a song; they are read and skipped,
    // and the song is cut at its bar limit as for any event past it.
    const bool placeable = tick64 < std::uint64_t(g_nOpenEndTick);
    const int tick = placeable ? int(tick64) : 0;
    if constexpr (!kScan)
        if (!placeable)
            state.pastTickLimit = true;

    // Real-time bytes (F8 to FE) have no place in a file. Before a status byte they are
    // skipped; followed by a data byte, the real-time byte was the whole event and that data
    // byte starts the next delta time, as the files that hold them mean it. There may be any
    // number of them: the event is read again with every byte checked.
    BYTE status = take();
    if constexpr (kRoomy) {
        if (status >= 0xF8 && status <= 0xFE) {
            state.pos = start;
            absolute = startTime;
            return EEventRead::Recheck;
        }
    }
    while (status >= 0xF8 && status <= 0xFE) {
        if constexpr (!kScan)
            state.asWritten = false;
        if (state.pos < end && !(state.data[state.pos] & 0x80))
            return EEventRead::Next;
        status = take();
    }

    if (status == 0xF0 || status == 0xF7) {
        // The running status stays: files that write a note right after a system-exclusive
        // message without its status byte still lose no notes, as widely used readers take
        // them, and a file that never does so reads the same.
        if constexpr (!kScan)
            if (state.channel >= 0)
                state.UnsetRegisters(state.channel);
        std::uint32_t length = 0;
        const BYTE* data = nullptr;
        if (const EEventRead read = takeData(length, data); read != EEventRead::Next)
            return read;
        if constexpr (!kScan) {
            ++state.eventsRead;
            int count = int(length);
            if (count > 0 && data[count - 1] == 0xF7)
                --count;
            if (placeable) {
                state.latestTick = std::max(state.latestTick, tick);
                ReadSysEx(state, tick, data, count);
            }
        }
        return EEventRead::Next;
    }
    if (status == 0xFF) {
        const int type = take();
        std::uint32_t length = 0;
        const BYTE* data = nullptr;
        if (const EEventRead read = takeData(length, data); read != EEventRead::Next)
            return read;
        if (type == 0x2F) {
            // The chunk's end is its length in time, as a writer marks it (ours puts the
            // conductor's at the song's end): the song keeps the bars up to it.
            if constexpr (!kScan)
                if (placeable)
                    state.highestTick = std::max(state.highestTick, tick - 1);
            return EEventRead::EndOfTrack;
        }
        if constexpr (kScan) {
            found.ownData = found.ownData || type == 0x7F;
        } else {
            ++state.eventsRead;
            if (placeable) {
                state.latestTick = std::max(state.latestTick, tick);
                ReadMeta(state, tick, type, data, int(length));
            }
        }
        return EEventRead::Next;
    }
    if (status >= 0xF1 && status <= 0xF6) {
        // The data bytes of a system common message are consumed, so that they are not
        // mistaken for channel data under the running status.
        const int dataBytes = status == 0xF2 ? 2 : (status == 0xF1 || status == 0xF3) ? 1 : 0;
        for (int i = 0; i < dataBytes && state.pos < end && !(state.data[state.pos] & 0x80); ++i)
            ++state.pos;
        if constexpr (!kScan) {
            state.asWritten = false;
            if (placeable) {
                state.Keep(state.EventChannel(), tick,
                           new CMidiEvent(0, state.EventChannel(), tick, MEK_NONE, 0, 0, 0, 0), false);
                ++state.systemCommon[size_t(state.EventChannel())];
            }
        }
        return EEventRead::Next;
    }

    int data1;
    if (status & 0x80) {
        state.runningStatus = status;
        state.channel = status & 0x0F;
        data1 = take();
    } else {
        if (!state.runningStatus) {
            if constexpr (!kScan)
                state.asWritten = false;
            return EEventRead::Next;  // a data byte without a status: dropped
        }
        data1 = status;
    }
    const int type = state.runningStatus & 0xF0;
    const int ch = state.runningStatus & 0x0F;
    int data2 = (type == 0xC0 || type == 0xD0) ? 0 : take();
    // A status byte where a data byte belongs is taken as data, as it stands in the message; an
    // event cut gives one too.
    if ((data1 | data2) & 0x80) {
        if constexpr (!kRoomy)
            if (state.cut)
                return EEventRead::Stop;
        if constexpr (!kScan)
            state.asWritten = false;
        data1 &= 0x7F;
        data2 &= 0x7F;
    }
    found.lastChannel = ch;
    if constexpr (kScan) {
        found.channels |= std::uint16_t(1u << ch);
        return EEventRead::Next;
    }
    ++state.eventsRead;
    if (!placeable)
        return EEventRead::Next;
    CMidiEvent* event = nullptr;
    switch (type) {
    case 0x80:
        state.KeepNoteOff(ch, tick, data1, data2);
        break;
    case 0x90:
        if (data2)
            event = new CMidiEvent(0, ch, tick, MEK_NOTE, data1, data2, 0, 0);
        else
            state.KeepNoteOff(ch, tick, data1, 0);
        break;
    case 0xC0:
        event = new CMidiEvent(0, ch, tick, MEK_PROGRAM_CHANGE, data1, 0, 0, 0);
        break;
    case 0xE0:
        event = new CMidiEvent(0, ch, tick, MEK_PITCH_BEND, (data2 - 64) * 128 + data1, 0, 0, 0);
        break;
    case 0xB0:
        ReadControlChange(state, tick, ch, data1, data2);
        break;
    default:  // polyphonic and channel pressure are not kept
        break;
    }
    if (event)
        state.Keep(ch, tick, event);
    return EEventRead::Next;
}

void CMidiFile::ReadSysEx(ReadState& state, int tick, const BYTE* data, int length)
{
    CSong& song = *m_pSong;
    if (StartsWith(data, length, kMasterVolumeHead, 4)) {
        if (length < 6 || !state.volumeTrack)
            return;
        // The message's value byte (byte 5, the most significant seven bits of the standard
        // message) is the volume the editors show, 0 to 127; the bytes stay as the file has them.
        auto* event = new CVolumeEvent;
        event->SetTick(tick);
        event->SetData(data, 6);
        event->SetB(data[5]);
        AddToSpecialTrack(song, state.volumeTrack, event);
        return;
    }
    if (length == int(sizeof kGMReset) && StartsWith(data, length, kGMReset, length))
        song.SetResetKind(RESET_GM);
    else if (length == int(sizeof kGSReset) && StartsWith(data, length, kGSReset, length))
        song.SetResetKind(RESET_GS);
    else if (length > 0 && data[0] == 0x41 && song.GetResetKind() != RESET_XG)
        song.SetResetKind(RESET_GS);
    else if (length > 0 && data[0] == 0x43)
        song.SetResetKind(RESET_XG);
}

void CMidiFile::ReadMeta(ReadState& state, int tick, int type, const BYTE* data, int length)
{
    CSong& song = *m_pSong;
    CMusicTrack* textTrack = nullptr;
    switch (type) {
    case 0x01: textTrack = state.codeNameTrack; break;
    case 0x05: textTrack = state.lyricsTrack; break;
    case 0x06: textTrack = state.memoTrack; break;
    case 0x02:
        m_strAuthor = CString(kiv::Cp936ToUtf8({reinterpret_cast<const char*>(data), size_t(length)}).c_str());
        return;
    case 0x03:
        state.trackName =
            CString(kiv::Cp936ToUtf8({reinterpret_cast<const char*>(data), size_t(length)}).c_str());
        return;
    case 0x20:
    case 0x21:
    case 0x22:
        if (length == 1)
            return;
        break;
    case 0x00:
    case 0x04:
    case 0x07:
    case 0x0F:
    case 0x54:
    case 0x74:
    case 0x7F:
        return;
    case 0x51:
        if (length >= 3)
            state.tempos.emplace_back(tick, int(ReadBig(data, 3)));
        return;
    case 0x58:
        if (length >= 2 && data[1] <= 7)
            CBeatMap::GetGlobal()->SetBeatAtMeasure(tick, data[0], 1 << data[1]);
        return;
    case 0x59:
        if (length >= 2) {
            int key = static_cast<signed char>(data[0]);
            bool minor = data[1] != 0;
            if (key < -7 || key > 7) {
                key = 0;
                minor = false;
            }
            state.keys.push_back({tick, key, minor, state.chunks.size()});
        }
        return;
    default:
        break;
    }
    if (type == 0x01 || type == 0x05 || type == 0x06) {
        if (!textTrack)
            return;
        // Text stays in the file's CP936 bytes.
        auto* event = new CMidiEvent(0, 0, tick, MEK_META, length, data);
        event->SetA(type);
        if (type == META_LYRIC)
            event->SetStem(0);
        AddToSpecialTrack(song, textTrack, event);
        return;
    }
    const int ch = state.EventChannel();
    auto* event = new CMidiEvent(0, ch, tick, MEK_META, length, data);
    event->SetA(type);
    state.Keep(ch, tick, event);
}

void CMidiFile::ReadControlChange(ReadState& state, int tick, int ch, int controller, int value)
{
    WORD& rpn = state.rpn[ch];
    WORD& nrpn = state.nrpn[ch];
    WORD& dataEntry = state.dataEntry[ch];
    CMidiEvent* event = nullptr;
    switch (controller) {
    case 0:
    case 7:
    case 10:
    case 11:
    case 32:
    case 91:
    case 93:
    case 94:
        event = new CMidiEvent(0, ch, tick, MEK_CONTROL_CHANGE, controller, value, 0, 0);
        break;
    case 98:
        nrpn = WORD((nrpn & 0xFF00) | value);
        rpn |= 0x007F;
        break;
    case 99:
        nrpn = WORD((nrpn & 0x00FF) | value << 8);
        rpn |= 0x7F00;
        break;
    case 100:
        rpn = WORD((rpn & 0xFF00) | value);
        nrpn |= 0x007F;
        break;
    case 101:
        rpn = WORD((rpn & 0x00FF) | value << 8);
        nrpn |= 0x7F00;
        break;
    case 6:
        dataEntry = WORD((dataEntry & 0x00FF) | value << 8);
        // Pitch-bend sensitivity and coarse tuning take their value from the MSB alone; the
        // low byte 6 marks the form the music utilities read as a sensitivity.
        if (rpn == 0 || rpn == 2)
            event = new CMidiEvent(0, ch, tick, MEK_RPN, rpn, (dataEntry >> 8) * 256 + 6, 0, 0);
        break;
    case 38:
        dataEntry = WORD((dataEntry & 0xFF00) | value);
        // Fine tuning is both bytes: before its high byte has come there is no value to keep.
        if (rpn == 1 && (dataEntry >> 8) != (kRegisterUnset >> 8))
            event = new CMidiEvent(0, ch, tick, MEK_RPN, 1, dataEntry, 0, 0);
        break;
    case 111:
        g_gameLoopSetting.enabled = 1;
        LoopMarkerEvent() = CMidiEvent(0, ch, tick, MEK_CONTROL_CHANGE, 111, value, 0, 0);
        break;
    case 121:
        state.UnsetRegisters(ch);
        break;
    default:
        break;
    }
    if (event)
        state.Keep(ch, tick, event);
}

void CMidiFile::NameTracks(ReadState& state)
{
    // The chunks are read in file order but for those a short count made the song's after the rest.
    std::vector<size_t>& order = state.order;
    order.resize(state.chunks.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&state](size_t a, size_t b) { return state.chunks[a].header < state.chunks[b].header; });
    state.namedBy.fill(-1);
    int lastWithChannels = 0;
    for (size_t rank = 0; rank < order.size(); ++rank) {
        const ReadState::SChunkRead& chunk = state.chunks[order[rank]];
        if (chunk.channels)
            lastWithChannels = int(rank) + 1;
        if (chunk.name.IsEmpty())
            continue;
        if (rank == 0) {
            m_strTitle = chunk.name;
        } else if (chunk.lastChannel >= 0) {
            state.channelTracks[chunk.lastChannel]->SetName(chunk.name);
            state.namedBy[size_t(chunk.lastChannel)] = int(order[rank]);
        }
    }
    m_trackCount.held = std::max(std::min(state.counted, int(state.chunks.size())), lastWithChannels);
    if (m_trackCount.Disagrees())
        state.asWritten = false;
}

void CMidiFile::NameDamagedTracks(ReadState& state)
{
    // Per channel the place of its track in the list, -1 none yet.
    std::array<int, kChannels> listed;
    listed.fill(-1);
    for (size_t rank = 0; rank < state.order.size(); ++rank) {
        const size_t index = state.order[rank];
        const ReadState::SChunkRead& chunk = state.chunks[index];
        if (!chunk.damaged)
            continue;
        const int number = int(rank) + 1;
        if (!chunk.channels) {
            // The first chunk's name is the song's title, which the track list does not show.
            const bool conductor = m_nFormat == 1 && rank == 0;
            m_damagedTracks.push_back({number, conductor ? CString() : chunk.name, conductor});
            continue;
        }
        for (int ch = 0; ch < kChannels; ++ch) {
            if (!(chunk.channels & (1u << ch)))
                continue;
            const CMidiTrack* track = state.channelTracks[ch];
            if (listed[size_t(ch)] < 0) {
                listed[size_t(ch)] = int(m_damagedTracks.size());
                m_damagedTracks.push_back({number, track->GetName(), false, track->GetId()});
            }
            // Where the track does not bear the chunk's name (another chunk gave it its own, or the
            // chunk's went to another of its channels' tracks), the chunk is known by its own name,
            // or by its number where it has none. The first chunk's name is the song's title.
            const CString name = rank == 0 ? CString() : chunk.name;
            const int namer = state.namedBy[size_t(ch)];
            const bool ownName = name.IsEmpty() ? namer >= 0 && size_t(namer) != index : name != track->GetName();
            m_damagedTracks[size_t(listed[size_t(ch)])].chunks.push_back({number, name, ownName});
        }
    }
    // A count with a high bit wrong names tens of thousands of missing chunks.
    const int held = int(state.chunks.size());
    m_damagedTracks.reserve(m_damagedTracks.size() + size_t(std::max(0, state.counted - held)));
    for (int number = held + 1; number <= state.counted; ++number)
        m_damagedTracks.push_back({number, CString()});
}

void CMidiFile::SetSongKeys(ReadState& state)
{
    // The song's key signatures come from every chunk, in file order; where a chunk of the
    // conductor's (one without channel messages) and a music chunk set one at the same tick, the
    // conductor's holds. A music chunk's key that differs from the song's at its start is kept
    // as its track's own (FinishRead).
    auto isMusic = [&state](const ReadState::SKeyRead& read) {
        return read.chunk < state.chunks.size() && state.chunks[read.chunk].lastChannel >= 0;
    };
    for (bool music : {true, false})
        for (const ReadState::SKeyRead& read : state.keys)
            if (isMusic(read) == music)
                g_keySigMap.SetKeySig(read.tick, read.key, read.minor);
}

void CMidiFile::FinishRead(ReadState& state)
{
    CSong& song = *m_pSong;
    const CBeatMap& beats = *CBeatMap::GetGlobal();
    song.SetTitle(m_strTitle);
    song.SetAuthor(m_strAuthor);

    std::array<std::vector<CMidiEvent*>, 128> open;
    for (int ch = 0; ch < kChannels; ++ch) {
        std::vector<SReadItem>& items = state.items[ch];
        if (ch == 9)
            state.channelTracks[ch]->SetKind(TK_DRUM);
        // A channel's items are in tick order unless several chunks fed it; then they are put in
        // tick order keeping the file order within a tick, the order of an event list.
        const auto byTick = [](const SReadItem& x, const SReadItem& y) { return x.tick < y.tick; };
        if (!std::is_sorted(items.begin(), items.end(), byTick))
            std::stable_sort(items.begin(), items.end(), byTick);
        // Each note takes the first note-off after it; in tick order that is first in, first out
        // per key.
        std::array<size_t, 128> head{};
        for (auto& notes : open)
            notes.clear();
        for (SReadItem& item : items) {
            if (item.event && item.event->GetKind() == MEK_NOTE) {
                open[item.event->GetA() & 0x7F].push_back(item.event);
            } else if (!item.event && item.key >= 0 && head[item.key] < open[item.key].size()) {
                CMidiEvent* note = open[item.key][head[item.key]++];
                // A note held longer than any song is as long as a note may be.
                note->SetLength(std::clamp(item.tick - note->GetTick(), 1, CMidiEvent::kMaxNoteLength));
                note->SetC(item.velocity);
                item.key = -1;
            }
        }
        for (int key = 0; key < 128; ++key)
            for (size_t i = head[key]; i < open[key].size(); ++i) {
                CMidiEvent* note = open[key][i];
                note->SetLength(std::clamp(NextBarStart(beats, note->GetTick() + 1) - note->GetTick(), 1,
                                           CMidiEvent::kMaxNoteLength));
            }
    }

    // A song has at most 999 bars: what the file holds after them is not loaded, and a note that
    // sounds on past them ends there. The reader's caller tells the user (WasCutAtBarLimit).
    const int limit = std::min(beats.MeasureToTick(CSong::kMaxMeasures, 0, 0), g_nOpenEndTick);
    // Conductor events and texts, which do not make the song longer, count as well: a song cut
    // there has lost them.
    m_bCutAtBarLimit = state.highestTick >= limit || state.latestTick >= limit || state.pastTickLimit;
    if (m_bCutAtBarLimit) {
        state.highestTick = std::min(state.highestTick, limit - 1);
        for (std::vector<SReadItem>& items : state.items) {
            const auto past = std::stable_partition(items.begin(), items.end(),
                                                    [limit](const SReadItem& item) { return item.tick < limit; });
            for (auto it = past; it != items.end(); ++it)
                delete it->event;
            items.erase(past, items.end());
            for (SReadItem& item : items)
                if (item.event && item.event->GetKind() == MEK_NOTE && item.tick + item.event->GetLength() > limit)
                    item.event->SetLength(limit - item.tick);
        }
    }

    // Key changes start bars in this program's notation: one inside a bar moves to its bar's
    // start. The map is keyed by each section's end, so the changes are found by their start
    // ticks; in start order, so that of two changes in one bar the later one holds.
    if (song.GetKeySigTrack()) {
        struct SKeyMove {
            int tick;
            int key;
            bool minor;
        };
        std::vector<SKeyMove> moves;
        for (const auto& entry : g_keySigMap) {
            const auto* event = static_cast<const CKeySigEvent*>(entry.second);
            if (!IsBarStart(beats, event->GetTick()))
                moves.push_back({event->GetTick(), event->GetKey(), event->IsMinor()});
        }
        for (const SKeyMove& move : moves) {
            int measure = 0, beat = 0, inBeat = 0;
            beats.TickToMBT(move.tick, measure, beat, inBeat);
            g_keySigMap.RemoveAt(move.tick);
            g_keySigMap.SetKeySig(beats.MeasureToTick(measure, 0, 0), move.key, move.minor);
        }
    }
    // Each staff takes the song's key at its start, or the key its own chunk starts in where
    // that differs (a file of parts in different keys): the staff shows its own key then.
    std::array<const ReadState::SKeyRead*, kChannels> ownKeys{};
    for (const ReadState::SKeyRead& read : state.keys)
        if (read.tick == 0 && read.chunk < state.chunks.size() && state.chunks[read.chunk].lastChannel >= 0)
            ownKeys[size_t(state.chunks[read.chunk].lastChannel)] = &read;
    const auto firstKey = g_keySigMap.begin();
    for (int ch = 0; ch < kChannels; ++ch) {
        CMidiTrack* track = state.channelTracks[ch];
        if (track->GetKind() == TK_DRUM || firstKey == g_keySigMap.end())
            continue;
        const auto* keySig = static_cast<const CKeySigEvent*>(firstKey->second);
        CScale& scale = track->ModifyScale(0);
        const ReadState::SKeyRead* own = ownKeys[size_t(ch)];
        const bool ownKey = own && own->key != keySig->GetKey();
        scale.SetAccidentals(ownKey ? own->key : keySig->GetKey());
        scale.SetMinor(ownKey ? own->minor : keySig->IsMinor());
        scale.SetOwnKey(ownKey);
    }

    for (CTrack* track : song.GetTracks()) {
        if (track->GetName().IsEmpty()) {
            CString name;
            name.Format("%s% 2d", "TRACK", track->GetId() + 1);
            track->SetName(name);
        }
    }

    const int partEnd = NextBarStart(beats, state.highestTick);
    // Splitting long notes may add this many notes in all: a few held notes make a handful each,
    // while a small file of notes held for hundreds of bars must not make the song explode.
    // Notes past the allowance stay whole; they sound the same.
    size_t itemCount = 0;
    for (const auto& items : state.items)
        itemCount += items.size();
    size_t splitAllowance = std::max<size_t>(kMinSplitAllowance, 2 * itemCount);
    std::vector<CMidiEvent*> longNotes;
    for (int ch = 0; ch < kChannels; ++ch) {
        std::vector<SReadItem>& items = state.items[ch];
        if (items.empty())
            continue;
        CMidiTrack* track = state.channelTracks[ch];
        std::unique_ptr<CPart> newPart = track->CreatePart(nullptr);
        newPart->SetTick(0);
        newPart->SetLength(partEnd);
        newPart->SetName(track->GetName());
        CPart* part = track->AddPart(std::move(newPart));
        CEventList& events = part->GetEvents();
        longNotes.clear();
        for (SReadItem& item : items) {
            CMidiEvent* event = item.event;
            if (!event) {
                if (item.key < 0)
                    continue;
                // A note-off that closed no note stays, as the file has it.
                event = new CMidiEvent(0, ch, item.tick, MEK_NOTE_OFF, item.key, 0, item.velocity, 0);
            }
            item.event = nullptr;
            event->SetPort(0);
            event->SetChannel(ch);
            event->SetTrack(track, false);
            events.InsertNew(event, item.tick);
            if (event->GetKind() == MEK_NOTE && event->GetLength() > kMaxNoteLength)
                longNotes.push_back(event);
        }
        items.clear();
        for (CMidiEvent* note : longNotes) {
            const size_t pieces = size_t(note->GetLength() - 1) / kMaxNoteLength;
            if (pieces > splitAllowance)
                continue;
            splitAllowance -= pieces;
            SplitLongNote(events, note);
        }
    }

    song.UpdateEnd(true);
    // The song lasts as long as the file, even where its last bars hold no part's events.
    song.RaiseSongEnd(partEnd);
    for (CTrack* track : song.GetTracks()) {
        if (track->GetKind() != TK_DRUM)
            continue;
        track->SetKind(TK_MIDI);
        if (auto* midi = dynamic_cast<CMidiTrack*>(track))
            midi->ModifyClef(0).SetCode(3);
    }
}

namespace {

// A note-on the output leaves without its note-off (a tie chain whose last note lies past the bar
// limit or was never reached, a chain that lost its last note) is closed where the output ends,
// at end or after the last event: no note of a written file sounds forever. The output is in tick
// order; a note-off closes one sounding note of its channel and key, as a reader pairs them.
void CloseSoundingNotes(std::vector<SOutEvent>& output, int end)
{
    std::array<std::array<int, 128>, kChannels> sounding{};
    std::array<std::array<const CMidiEvent*, 128>, kChannels> lastOn{};
    for (const SOutEvent& item : output) {
        const CMidiEvent& event = *item.event;
        const bool on = event.GetKind() == MEK_NOTE && !item.noteOff;
        const bool off = item.noteOff || event.GetKind() == MEK_NOTE_OFF;
        if (!on && !off)
            continue;
        const int ch = event.GetChannel() & 0x0F;
        const int key = event.GetA() & 0x7F;
        if (on) {
            ++sounding[ch][key];
            lastOn[ch][key] = &event;
        } else if (sounding[ch][key] > 0) {
            --sounding[ch][key];
        }
    }
    const int tick = output.empty() ? end : std::max(end, output.back().tick);
    for (int ch = 0; ch < kChannels; ++ch)
        for (int key = 0; key < 128; ++key)
            for (int i = 0; i < sounding[ch][key]; ++i)
                output.push_back({tick, lastOn[ch][key], true});
}

}  // namespace

struct CMidiFile::WriteState {
    std::vector<BYTE> out;
    int controllers[kChannels][128];
    int pressure[kChannels];
    int bendA[kChannels];
    int masterVolume;  // bytes 4 and 5 of the last master-volume message, -1 none
    int runningStatus;
    CEventList owned;  // the events the writer made (conductor, names, loop marker)
    CPlayOrder order;
    int limitTick = 0;
    // Events were left out at the limit.
    bool stopped = false;
    // Among them one that unrolled repeats put past the limit, or one of the song's parts.
    bool limitLosesMusic = false;
    int outputEnd = 0;  // the output tick where the played-out song ends

    void ClearCaches()
    {
        for (auto& channel : controllers)
            std::fill(std::begin(channel), std::end(channel), -1);
        std::fill(std::begin(pressure), std::end(pressure), -1);
        std::fill(std::begin(bendA), std::end(bendA), INT32_MIN);
        masterVolume = -1;
        runningStatus = 0;
    }
    CMidiEvent* Own(CMidiEvent* event)
    {
        owned.Add(event);
        ownedSet.insert(event);
        return event;
    }
    // The events left out from `from` on: only the writer's own events for the song's
    // conductor and its end (a tempo, time signature or key change, the loop marker) that lie
    // past the limit in the song itself lose nothing the song's bars hold. A song cut at bar 999
    // when its file was read keeps such changes of the bars it lost.
    template <class It>
    void NoteLeftOut(It from, It to)
    {
        stopped = true;
        limitLosesMusic = limitLosesMusic || std::any_of(from, to, [this](const CMidiEvent* event) {
            return event->GetTick() < limitTick || ownedSet.count(event) == 0;
        });
    }
    std::unordered_set<const CMidiEvent*> ownedSet;
    void PutStatus(int status)
    {
        if (status != runningStatus)
            out.push_back(BYTE(status));
        runningStatus = status;
    }
};

namespace {

// Whether the writer's caches make the event redundant; records it otherwise.
bool DropRepeat(int kind, const CMidiEvent& event, int (*controllers)[128],
                int* pressure, int* bendA, int& masterVolume)
{
    const int ch = event.GetChannel() & 0x0F;
    switch (kind) {
    case MEK_CONTROL_CHANGE:
    case MEK_NRPN:
    case MEK_RPN:
    case MEK_PAIRED_CONTROL_CHANGE: {
        const int a = event.GetA();
        if (a == 0 || a == 32 || (a >= 98 && a <= 101) || a == 120 || a == 123)
            return false;
        int& cached = controllers[ch][a & 0x7F];
        if (cached == event.GetB())
            return true;
        cached = event.GetB();
        return false;
    }
    case MEK_CHANNEL_PRESSURE:
        if (pressure[ch] == event.GetA())
            return true;
        pressure[ch] = event.GetA();
        return false;
    case MEK_PITCH_BEND:  // a holds both data bytes
        if (bendA[ch] == event.GetA())
            return true;
        bendA[ch] = event.GetA();
        return false;
    case MEK_SYSEX:
        if (event.GetDataLength() >= 6 &&
            StartsWith(event.GetData(), event.GetDataLength(), kMasterVolumeHead, 4)) {
            const int value = event.GetData()[4] << 8 | event.GetData()[5];
            if (masterVolume == value)
                return true;
            masterVolume = value;
        }
        return false;
    default:
        return false;
    }
}

struct SWrittenSignature {
    int tick;
    int numerator;
    int denominator;
};

// A signature as long as a bar cut short, on the section's beat unit when that divides it, else on
// the longest unit that does; false when no signature a file can hold is that long.
bool ShortBarSignature(long long length, int denominator, SWrittenSignature& out)
{
    constexpr int kMaxFileNumerator = 255;  // one byte in the file
    for (int unit : {denominator, 1, 2, 4, 8, 16, 32, 64, 128}) {
        if (unit < 1 || unit > 128 || (unit & (unit - 1)) != 0)
            continue;
        const int ticks = CBeatMap::GetTicksPerBeat(unit);
        if (length % ticks == 0 && length / ticks <= kMaxFileNumerator) {
            out.numerator = int(length / ticks);
            out.denominator = unit;
            return true;
        }
    }
    return false;
}

// The time signatures that give a file the map's bars. A reader sets each signature at the start
// of the bar it falls in, on the bars laid so far, so a section that a later signature cut off
// inside a bar (an import of signatures that fall inside a bar of the one before leaves them)
// would lose its closing bar: that bar is written as a signature of its own length at its start.
std::vector<SWrittenSignature> SignaturesOfBars(const CBeatMap& beats)
{
    std::vector<SWrittenSignature> out;
    for (auto it = beats.begin(); it != beats.end(); ++it) {
        const CBeatEvent& beat = *it->second;
        SWrittenSignature own{beat.GetTick(), beat.GetNumerator(), beat.GetDenominator()};
        const long long measure =
            (long long)CBeatMap::GetTicksPerBeat(beat.GetDenominator()) * std::max(beat.GetNumerator(), 1);
        const long long length = (long long)it->first - beat.GetTick();
        SWrittenSignature closing{};
        if (std::next(it) == beats.end() || length % measure == 0 ||
            !ShortBarSignature(length % measure, beat.GetDenominator(), closing)) {
            out.push_back(own);
            continue;
        }
        closing.tick = int(it->first - length % measure);
        if (closing.tick > own.tick)
            out.push_back(own);
        out.push_back(closing);
    }
    return out;
}

}  // namespace

void CMidiFile::Write(CFile* file)
{
    const std::vector<BYTE> bytes = WriteBytes();
    file->Write(bytes.data(), UINT(bytes.size()));
}

std::vector<BYTE> CMidiFile::WriteBytes()
{
    CSong& song = *m_pSong;
    m_nLastPercent = 0;
    WriteState state;
    {
        CSongLock lock = song.Lock();
        state.order.Build(song);
    }
    const CBeatMap& beats = *CBeatMap::GetGlobal();
    // The output ends at bar 999, and in any case within the tick limit (measures so long that bar
    // 999 lies past it), which keeps the output ticks' arithmetic inside int.
    state.limitTick = std::min(beats.MeasureToTick(CSong::kMaxMeasures, 0, 0), g_nOpenEndTick);
    std::vector<CMidiTrack*> tracks;
    for (CTrack* track : song.GetTracks())
        if (auto* midi = dynamic_cast<CMidiTrack*>(track))
            tracks.push_back(midi);
    // A wrapped chunk count would make a file that reads as something else.
    if (tracks.size() > kMaxTracks)
        throw CTooManyTracksException();

    std::vector<BYTE>& out = state.out;
    PutText(out, "MThd");
    PutBig(out, 6, 4);
    PutBig(out, 1, 2);
    PutBig(out, std::uint32_t(tracks.size() + 1), 2);
    PutBig(out, g_nSmfDivision, 2);

    auto unroll = [&](std::vector<const CMidiEvent*> sources) {
        std::stable_sort(sources.begin(), sources.end(),
                         [](const CMidiEvent* x, const CMidiEvent* y) { return x->GetTick() < y->GetTick(); });
        std::vector<SOutEvent> result;
        auto copy = [&](const CMidiEvent& event, int songTick, int outTick) {
            const int kind = event.GetKind();
            if (kind == MEK_NONE || kind == 12 || kind == 13 || kind == 14 || kind == MEK_REST)
                return;
            if (kind == MEK_NOTE) {
                if (event.GetB() < 1 || event.GetLength() < 1)
                    return;
                const int placed = std::max(0, outTick + event.GetStartOffset());
                if (!event.IsTied()) {
                    result.push_back({placed, &event, false});
                    result.push_back(
                        {std::max(placed, placed + event.GetLength() + event.GetLengthOffset()), &event, true});
                } else if (event.GetTieTo() != -1 && event.GetTieFrom() == -1) {
                    result.push_back({placed, &event, false});
                } else if (event.GetTieTo() == -1) {
                    result.push_back({placed + event.GetLength(), &event, true});
                }
                return;
            }
            if (kind == MEK_META) {
                const int type = event.GetA();
                // The chunk closes itself after its last event: an end-of-track kept in the song
                // (or a type past a byte, which would wrap onto it) would cut the chunk short
                // for a reader, or leave it with bytes after its end.
                if (type == 0x2F || type < 0 || type > 0x7F)
                    return;
                if ((type == 2 || type == 3) && songTick != outTick)
                    return;
                if (type == META_LYRIC && (songTick != outTick || event.GetStem() != 0))
                    return;
            }
            result.push_back({outTick, &event, false});
        };
        auto copyRange = [&](int from, int to, int outStart) {
            auto it = std::lower_bound(sources.begin(), sources.end(), from,
                                       [](const CMidiEvent* e, int t) { return e->GetTick() < t; });
            for (; it != sources.end() && (*it)->GetTick() < to; ++it) {
                const int outTick = outStart + ((*it)->GetTick() - from);
                if (outTick >= state.limitTick) {
                    const auto end = std::lower_bound(it, sources.end(), to,
                                                      [](const CMidiEvent* e, int t) { return e->GetTick() < t; });
                    state.NoteLeftOut(it, end);
                    return false;
                }
                copy(**it, (*it)->GetTick(), outTick);
            }
            return true;
        };
        state.order.BeginSegments();
        SPlaySegment segment;
        int outEnd = 0;
        bool first = true;
        bool whole = true;
        while (whole && state.order.NextSegment(segment)) {
            int outStart = first ? segment.sourceStart : outEnd;
            if (!first && !IsBarStart(beats, outStart))
                outStart = NextBarStart(beats, outStart);
            first = false;
            // Every segment after a jump starts on a new bar, so the walk reaches the limit after
            // at most as many segments as the output has bars, whatever the marks ask for.
            if (outStart >= state.limitTick) {
                const auto rest = std::lower_bound(
                    sources.begin(), sources.end(), segment.sourceStart,
                    [](const CMidiEvent* e, int t) { return e->GetTick() < t; });
                if (rest != sources.end())
                    state.NoteLeftOut(rest, sources.end());
                whole = false;
                outEnd = state.limitTick;
                break;
            }
            whole = copyRange(segment.sourceStart, segment.sourceEnd, outStart);
            outEnd = outStart + (segment.sourceEnd - segment.sourceStart);
        }
        // The walk covers the song up to its end; what stands on the end tick itself is played
        // last (the loop marker of a song-end loop).
        const int songEnd = state.order.GetSongEnd();
        if (whole)
            copyRange(songEnd, songEnd + 1, first ? songEnd : outEnd);
        // The box speaks of music lost past bar 999 (NoteLeftOut).
        if (state.limitLosesMusic && !m_bLimitShown) {
            m_bLimitShown = true;
            ShowMidiAlert(kPastBarLimitText, EMidiAlert::Warning);
        }
        std::stable_sort(result.begin(), result.end(),
                         [](const SOutEvent& x, const SOutEvent& y) { return x.tick < y.tick; });
        // Every chunk ends by the limit, the conductor's too where the song's last bars past it
        // hold nothing: a file written here reads back whole.
        state.outputEnd = state.stopped ? state.limitTick : std::min(first ? songEnd : outEnd, state.limitTick);
        CloseSoundingNotes(result, state.outputEnd);
        return result;
    };

    auto writeEvent = [&](const SOutEvent& item, int delta) {
        const CMidiEvent& event = *item.event;
        const int ch = event.GetChannel() & 0x0F;
        const int kind = item.noteOff ? MEK_NOTE_OFF : event.GetKind();
        // Only the kinds below are messages; the others, and any kind the program does not know,
        // write nothing, not even their delta time.
        if (kind < MEK_NOTE || (kind > MEK_RPN && kind != MEK_PAIRED_CONTROL_CHANGE))
            return false;
        if (DropRepeat(kind, event, state.controllers, state.pressure, state.bendA,
                       state.masterVolume))
            return false;
        PutVarLen(out, std::uint32_t(delta));
        const int a = event.GetA();
        const int b = event.GetB();
        switch (kind) {
        case MEK_NOTE:
            // Notes are copied with a velocity of 1 or more; above 127 it would wrap, maybe to 0,
            // which a reader takes for a note-off.
            state.PutStatus(0x90 | ch);
            out.push_back(BYTE(a & 0x7F));
            out.push_back(BYTE(std::min(b, 127)));
            break;
        case MEK_NOTE_OFF:
            state.PutStatus(0x80 | ch);
            out.push_back(BYTE(a & 0x7F));
            out.push_back(BYTE(event.GetC() & 0x7F));
            break;
        case MEK_PROGRAM_CHANGE:
            state.PutStatus(0xC0 | ch);
            out.push_back(BYTE(a & 0x7F));
            break;
        case MEK_CONTROL_CHANGE:
            state.PutStatus(0xB0 | ch);
            out.push_back(BYTE(a & 0x7F));
            out.push_back(BYTE(b & 0x7F));
            break;
        case MEK_SYSEX:
            out.push_back(0xF0);
            PutVarLen(out, std::uint32_t(event.GetDataLength() + 1));
            out.insert(out.end(), event.GetData(), event.GetData() + event.GetDataLength());
            out.push_back(0xF7);
            state.runningStatus = 0;
            break;
        case MEK_POLY_PRESSURE:
            state.PutStatus(0xA0 | ch);
            out.push_back(BYTE(a & 0x7F));
            out.push_back(BYTE(b & 0x7F));
            break;
        case MEK_CHANNEL_PRESSURE:
            state.PutStatus(0xD0 | ch);
            out.push_back(BYTE(a & 0x7F));
            break;
        case MEK_PITCH_BEND:
            state.PutStatus(0xE0 | ch);
            out.push_back(BYTE(a & 0x7F));
            out.push_back(BYTE(((a - 8192) >> 7) & 0x7F));
            break;
        case MEK_META:
            out.push_back(0xFF);
            out.push_back(BYTE(a));
            PutVarLen(out, std::uint32_t(event.GetDataLength()));
            if (event.GetDataLength())
                out.insert(out.end(), event.GetData(), event.GetData() + event.GetDataLength());
            state.runningStatus = 0;
            break;
        case MEK_NRPN:
        case MEK_RPN: {
            // The parameter number is MSB x 256 + LSB, as the events hold it everywhere else.
            const bool rpn = kind == MEK_RPN;
            const int msb = (a >> 8) & 0x7F;
            const int lsb = a & 0x7F;
            state.PutStatus(0xB0 | ch);
            const BYTE body[] = {BYTE(rpn ? 101 : 99), BYTE(msb), 0, BYTE(rpn ? 100 : 98), BYTE(lsb),
                                 0, 6, BYTE((b >> 8) & 0x7F)};
            out.insert(out.end(), std::begin(body), std::end(body));
            if (!rpn || lsb == 1) {
                const BYTE fine[] = {0, 38, BYTE(b & 0x7F)};
                out.insert(out.end(), std::begin(fine), std::end(fine));
            }
            break;
        }
        case MEK_PAIRED_CONTROL_CHANGE: {
            state.PutStatus(0xB0 | ch);
            const BYTE body[] = {BYTE(kiv::PairedLsbController(a)), BYTE(kiv::PairedLowValue(b)), 0,
                                 BYTE(kiv::PairedMsbController(a)), BYTE(kiv::PairedHighValue(b))};
            out.insert(out.end(), std::begin(body), std::end(body));
            break;
        }
        default:
            return false;
        }
        return true;
    };

    // endTick: where the chunk's end-of-track goes, at the latest after its last event.
    auto writeChunk = [&](const std::vector<SOutEvent>& events, const BYTE* reset, int resetLength, int endTick) {
        state.ClearCaches();
        PutText(out, "MTrk");
        const size_t lengthAt = out.size();
        PutBig(out, 0, 4);
        if (reset) {
            out.push_back(0);
            out.push_back(0xF0);
            PutVarLen(out, std::uint32_t(resetLength + 1));
            out.insert(out.end(), reset, reset + resetLength);
            out.push_back(0xF7);
        }
        int last = 0;
        for (const SOutEvent& item : events)
            if (writeEvent(item, item.tick - last))
                last = item.tick;
        PutVarLen(out, std::uint32_t(std::max(0, endTick - last)));
        const BYTE endOfTrack[] = {0xFF, 0x2F, 0};
        out.insert(out.end(), std::begin(endOfTrack), std::end(endOfTrack));
        const std::uint32_t length = std::uint32_t(out.size() - lengthAt - 4);
        for (int i = 0; i < 4; ++i)
            out[lengthAt + size_t(i)] = BYTE(length >> (8 * (3 - i)));
    };

    auto partEvents = [](const CMusicTrack& track, std::vector<const CMidiEvent*>& sources) {
        for (const auto& part : track.GetParts())
            for (const auto& entry : part.second->GetEvents())
                if (auto* event = dynamic_cast<const CMidiEvent*>(entry.second))
                    sources.push_back(event);
    };
    auto text = [](const CString& utf8) { return kiv::Utf8ToCp936Lossy(utf8.view()); };

    // The conductor chunk.
    std::vector<const CMidiEvent*> conductor;
    if (!song.GetAuthor().IsEmpty())
        conductor.push_back(state.Own(MakeMeta(0, 0, 0, 2, text(song.GetAuthor()))));
    if (!song.GetTitle().IsEmpty())
        conductor.push_back(state.Own(MakeMeta(0, 0, 0, 3, text(song.GetTitle()))));
    for (const auto& entry : g_tempoMap) {
        const auto* tempo = static_cast<const CTempoEvent*>(entry.second);
        const std::uint32_t value = std::uint32_t(tempo->GetTempo());
        const std::string bytes = {char(value >> 16), char(value >> 8), char(value)};
        conductor.push_back(state.Own(MakeMeta(0, 0, tempo->GetTick(), 0x51, bytes)));
    }
    for (const SWrittenSignature& beat : SignaturesOfBars(beats)) {
        int power = 0;
        while (power < 7 && (1 << power) < beat.denominator)
            ++power;
        const std::string bytes = {char(beat.numerator), char(power), 24, 8};
        conductor.push_back(state.Own(MakeMeta(0, 0, beat.tick, 0x58, bytes)));
    }
    for (const auto& entry : g_keySigMap) {
        const auto* key = static_cast<const CKeySigEvent*>(entry.second);
        const std::string bytes = {char(key->GetKey()), char(key->IsMinor() ? 1 : 0)};
        conductor.push_back(state.Own(MakeMeta(0, 0, key->GetTick(), 0x59, bytes)));
    }
    std::vector<const CMusicTrack*> specials;
    for (CTrack* track : song.GetTrackList()) {
        const int kind = track->GetKind();
        if (kind == TK_MEMO || kind == TK_CODE_NAME || kind == TK_LYRICS || kind == TK_KEYSIG ||
            kind == TK_VOLUME)
            if (auto* music = dynamic_cast<const CMusicTrack*>(track))
                specials.push_back(music);
    }
    if (song.GetVolumeTrack() &&
        std::find(specials.begin(), specials.end(), song.GetVolumeTrack()) == specials.end())
        specials.push_back(song.GetVolumeTrack());
    for (const CMusicTrack* track : specials)
        partEvents(*track, conductor);

    const BYTE* reset = nullptr;
    int resetLength = 0;
    switch (GetPortEntry(0) ? GetPortEntry(0)->GetResetKind() : RESET_NONE) {
    case RESET_GM: reset = kGMReset; resetLength = int(sizeof kGMReset); break;
    case RESET_GS: reset = kGSReset; resetLength = int(sizeof kGSReset); break;
    case RESET_XG: reset = kXGReset; resetLength = int(sizeof kXGReset); break;
    default: break;
    }
    // The conductor's chunk ends where the song ends, so that the file keeps the song's bars even
    // where its last events are ones a file does not carry (a repeated controller, a rest).
    std::vector<SOutEvent> conductorEvents = unroll(std::move(conductor));
    writeChunk(conductorEvents, reset, resetLength, state.outputEnd);
    // A chunk is the unit of progress: tracks hold the bulk of a song's events, each about alike.
    const size_t chunks = tracks.size() + 1;
    size_t written = 1;
    ReportProgress(written, chunks);

    for (CMidiTrack* track : tracks) {
        std::vector<const CMidiEvent*> sources;
        if (track->GetId() == 0 && g_gameLoopSetting.enabled) {
            int tick = song.GetSongEnd();
            if (g_gameLoopSetting.mode == CGameLoopSetting::MODE_WHOLE_SONG)
                tick = 0;
            else if (g_gameLoopSetting.mode == CGameLoopSetting::MODE_FROM_MEASURE)
                tick = beats.MeasureToTick(g_gameLoopSetting.measure, 0, 0);
            auto* marker = state.Own(new CMidiEvent(LoopMarkerEvent()));
            marker->SetTick(tick);
            sources.push_back(marker);
        }
        if (!track->GetName().IsEmpty())
            sources.push_back(state.Own(
                MakeMeta(track->GetPort(), track->GetChannel(), 0, 3, text(track->GetName()))));
        if (!track->GetComment().IsEmpty())
            sources.push_back(state.Own(
                MakeMeta(track->GetPort(), track->GetChannel(), 0, 1, text(track->GetComment()))));
        // A staff's own key goes with its part, where a reader finds it apart from the song's.
        if (const CScale& scale = track->GetScale(0); scale.IsOwnKey() && !track->GetParts().empty()) {
            const std::string bytes = {char(scale.GetAccidentals()), char(scale.IsMinor() ? 1 : 0)};
            sources.push_back(state.Own(MakeMeta(track->GetPort(), track->GetChannel(), 0, 0x59, bytes)));
        }
        partEvents(*track, sources);
        writeChunk(unroll(std::move(sources)), nullptr, 0, 0);
        ReportProgress(++written, chunks);
    }
    return std::move(state.out);
}
