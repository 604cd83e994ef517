// The notes the reader takes from a file against the notes the file's declared lengths hold, read
// here apart from the program: every Standard MIDI File of the test data reads the same notes both
// ways, or is named below with the reason the program's more tolerant reading is the right one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "CBeatMap.h"
#include "CException.h"
#include "CFile.h"
#include "CKivSong.h"
#include "CMidiEvent.h"
#include "CMidiFile.h"
#include "CMusicTrack.h"
#include "CPart.h"
#include "TestPaths.h"

namespace {

using Bytes = std::vector<BYTE>;

// A note by where it starts, in the program's ticks (480 a quarter).
struct SNoteOn {
    int channel, key, velocity, tick;
    auto operator<=>(const SNoteOn&) const = default;
};

// One event of a track chunk as its declared lengths lay it out: offsets from the file's start.
struct SEventAt {
    size_t start = 0;          // its delta time
    size_t status = 0;         // its status byte (or its first data byte under a running status)
    size_t length = 0;         // a system-exclusive or meta event's length; 0 for the others
    size_t end = 0;            // the byte after it
    bool endOfTrack = false;
    int notes = 0;             // the notes started before it in its chunk
};

struct SChunkAt {
    size_t header = 0;  // its "MTrk" tag
    size_t end = 0;     // its declared end, as far as the file goes
    std::vector<SEventAt> events;
    std::vector<SNoteOn> notes;  // in file order
    std::string stop;            // why its reading stopped before its end of track; empty when it did not
    bool channelMessages = false;
};

struct SDeclaredReading {
    bool isSmf = false;
    std::vector<SNoteOn> notes;  // sorted
    // Per track chunk that its reading left before its end: the chunk (from 0) and why.
    std::vector<std::string> stops;
    std::vector<SChunkAt> chunks;
};

std::uint32_t BigEndian(const Bytes& bytes, size_t at, int count)
{
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | bytes[at + size_t(i)];
    return value;
}

// The standard's reading: the header's count of track chunks (every track chunk the file holds
// with everyChunk), each by its declared length (as far as the file goes), other chunks skipped;
// in a chunk every event by its declared length, a running status cancelled by system-exclusive
// and meta events. A chunk's reading stops at a byte the standard gives no meaning there (a data
// byte without a running status, a system common or real-time status), at an event its chunk
// cannot hold, and at its end of track.
SDeclaredReading ReadByDeclaredLengths(const Bytes& file, bool everyChunk = false)
{
    SDeclaredReading out;
    if (file.size() < 14 || std::string(file.begin(), file.begin() + 4) != "MThd")
        return out;
    const std::uint32_t headerLength = BigEndian(file, 4, 4);
    const int format = int(BigEndian(file, 8, 2));
    const int chunks = int(BigEndian(file, 10, 2));
    const std::uint64_t division = BigEndian(file, 12, 2);
    if (headerLength < 6 || headerLength > file.size() - 8 || format > 1 || division == 0 || (division & 0x8000))
        return out;
    out.isSmf = true;
    size_t pos = 8 + headerLength;
    for (int chunk = 0; (everyChunk || chunk < chunks) && file.size() - pos >= 8;) {
        const bool track = std::string(file.begin() + std::ptrdiff_t(pos), file.begin() + std::ptrdiff_t(pos) + 4) == "MTrk";
        const size_t end = pos + 8 + std::min<size_t>(BigEndian(file, pos + 4, 4), file.size() - pos - 8);
        SChunkAt layout;
        layout.header = pos;
        layout.end = end;
        size_t p = pos + 8;
        pos = end;
        if (!track)
            continue;
        auto varLen = [&](std::uint64_t& value) {
            value = 0;
            for (int i = 0; i < 4 && p < end; ++i) {
                const BYTE b = file[p++];
                value = value << 7 | (b & 0x7F);
                if (!(b & 0x80))
                    return true;
            }
            return false;
        };
        std::uint64_t time = 0;
        int running = 0;
        std::string& stop = layout.stop;
        bool ended = false;
        while (p < end && stop.empty() && !ended) {
            SEventAt event;
            event.start = p;
            event.notes = int(layout.notes.size());
            std::uint64_t delta = 0;
            if (!varLen(delta) || p == end) {
                stop = "a delta time without its event";
                break;
            }
            time += delta;
            event.status = p;
            const BYTE status = file[p];
            const std::string at = " at " + std::to_string(time);
            if (status == 0xF0 || status == 0xF7 || status == 0xFF) {
                event.endOfTrack = status == 0xFF && p + 1 < end && file[p + 1] == 0x2F;
                p += status == 0xFF ? 2 : 1;
                event.length = p;
                std::uint64_t length = 0;
                if (p > end || !varLen(length) || length > end - p) {
                    stop = "an event longer than its chunk" + at;
                    break;
                }
                ended = event.endOfTrack;
                p += size_t(length);
                running = 0;
                event.end = p;
                layout.events.push_back(event);
                continue;
            }
            if (status > 0xF0) {
                stop = "a system status" + at;
                break;
            }
            if (status & 0x80) {
                running = status;
                ++p;
            } else if (!running) {
                stop = "a data byte without a running status" + at;
                break;
            }
            const int type = running & 0xF0;
            const size_t count = (type == 0xC0 || type == 0xD0) ? 1 : 2;
            if (count > end - p || std::any_of(file.begin() + std::ptrdiff_t(p), file.begin() + std::ptrdiff_t(p + count),
                                               [](BYTE b) { return b & 0x80; })) {
                stop = "a message cut short" + at;
                break;
            }
            layout.channelMessages = true;
            if (type == 0x90 && file[p + 1] != 0)
                layout.notes.push_back({running & 0x0F, file[p], file[p + 1], int((time * 480 + division / 2) / division)});
            p += count;
            event.end = p;
            layout.events.push_back(event);
        }
        if (!stop.empty())
            out.stops.push_back("chunk " + std::to_string(chunk) + ": " + stop);
        out.notes.insert(out.notes.end(), layout.notes.begin(), layout.notes.end());
        out.chunks.push_back(std::move(layout));
        ++chunk;
    }
    std::sort(out.notes.begin(), out.notes.end());
    return out;
}

// The notes the program read, a tie chain as its first note.
std::vector<SNoteOn> NotesRead(CKivSong& song)
{
    std::vector<SNoteOn> notes;
    for (CTrack* track : song.GetTracks())
        for (const auto& part : static_cast<CMusicTrack*>(track)->GetParts())
            for (const auto& entry : part.second->GetEvents()) {
                const auto* e = static_cast<const CMidiEvent*>(entry.second);
                if (e->GetKind() == MEK_NOTE && !(e->IsTied() && e->GetTieFrom() != -1))
                    notes.push_back({e->GetChannel(), e->GetA(), e->GetB(), e->GetTick()});
            }
    std::sort(notes.begin(), notes.end());
    return notes;
}

Bytes FileBytes(const std::string& path)
{
    CFile file(path.c_str(), CFile::modeRead);
    Bytes bytes(size_t(file.GetLength()));
    EXPECT_EQ(file.Read(bytes.data(), UINT(bytes.size())), bytes.size());
    return bytes;
}

// Every Standard MIDI File of the test data: its name and its bytes.
std::vector<std::pair<std::string, Bytes>> TestDataSmfs()
{
    std::vector<std::pair<std::string, Bytes>> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kiv::test::TestDataPath())) {
        const std::string extension = entry.path().extension().string();
        if (extension == ".mid" || extension == ".midi")
            files.emplace_back(entry.path().filename().string(), FileBytes(entry.path().string()));
    }
    return files;
}

// The files whose declared lengths cannot be right where the program reads on, and why its
// reading is the one the file means; empty for the others.
std::string WhyTheProgramReadsMore(const std::string& name)
{
    if (name.starts_with("test-illegal-message-"))
        return "system common and real-time bytes, which have no place in a file, stand between the "
               "notes of the C major scale the file says it holds";
    if (name == "test-running-status-sysex.mid" || name == "test-running-status-metaevent.mid")
        return "the second half of its scale continues the running status across a system-exclusive "
               "or meta event, as the file says it does";
    if (name == "trilogy.mid")
        return "its seventh track chunk continues a note's running status across a port meta event; the "
               "notes after it are the rest of the part";
    return {};
}

class SmfDeclaredLengths : public ::testing::Test {
protected:
    void SetUp() override { CTrack::s_nNextId = 0; }
};

// Dixie04's fourth track chunk holds system-exclusive events whose declared length (127) runs over
// the events after them and, at its end, past the chunk: the program reads by the declared length
// where it fits, and the notes of every channel are those the declared lengths hold. The last one
// swallows no more than such messages and the chunk's end of track: no track is named, but the
// file was not read as it is written.
TEST_F(SmfDeclaredLengths, DixieReadsTheNotesOfEveryChannelItsLengthsHold)
{
    const Bytes bytes = FileBytes(kiv::test::TestDataPath("/midi/songs/Dixie04.mid"));
    const SDeclaredReading declared = ReadByDeclaredLengths(bytes);
    EXPECT_EQ(declared.notes.size(), 2096u);
    CKivSong song;
    CMidiFile file(&song);
    file.ReadBytes(bytes.data(), bytes.size());
    EXPECT_TRUE(file.GetDamagedTracks().empty());
    EXPECT_FALSE(file.WasReadAsWritten());
    const std::vector<SNoteOn> read = NotesRead(song);
    for (int channel = 0; channel < 16; ++channel) {
        SCOPED_TRACE(channel);
        auto onChannel = [channel](const std::vector<SNoteOn>& notes) {
            std::vector<SNoteOn> out;
            std::copy_if(notes.begin(), notes.end(), std::back_inserter(out),
                         [channel](const SNoteOn& n) { return n.channel == channel; });
            return out;
        };
        EXPECT_EQ(onChannel(read), onChannel(declared.notes));
    }
}

// Every Standard MIDI File of the test data, file by file: a file the program refuses is no
// Standard MIDI File it reads by any lengths; one it reads holds the notes its declared lengths
// hold, up to bar 999 where it opened cut there. A file named by WhyTheProgramReadsMore holds
// those notes and more, which the program reads on.
TEST_F(SmfDeclaredLengths, EveryFileOfTheTestDataReadsTheNotesItsLengthsHold)
{
    int files = 0, tolerated = 0;
    for (const auto& smf : TestDataSmfs()) {
        const std::string& name = smf.first;
        const Bytes& bytes = smf.second;
        const SDeclaredReading declared = ReadByDeclaredLengths(bytes);
        std::string stops;
        for (const std::string& stop : declared.stops)
            stops += stop + "; ";
        SCOPED_TRACE(name + ", where the declared lengths stop: " + stops);
        ++files;
        CKivSong song;
        CTrack::s_nNextId = 0;
        CMidiFile file(&song);
        try {
            file.ReadBytes(bytes.data(), bytes.size());
        } catch (const CArchiveException&) {
            EXPECT_FALSE(declared.isSmf);
            continue;
        }
        ASSERT_TRUE(declared.isSmf);
        std::vector<SNoteOn> expected = declared.notes;
        if (file.WasCutAtBarLimit()) {
            const int limit = CBeatMap::GetGlobal()->MeasureToTick(999, 0, 0);
            std::erase_if(expected, [limit](const SNoteOn& n) { return n.tick >= limit; });
        }
        const std::vector<SNoteOn> read = NotesRead(song);
        const std::string why = WhyTheProgramReadsMore(name);
        // Where the declared lengths stop at anything but a running status that the program
        // carries across a system-exclusive or meta message, it did not read the file as written.
        if (std::any_of(declared.stops.begin(), declared.stops.end(), [](const std::string& stop) {
                return stop.find("a data byte without a running status") == std::string::npos;
            })) {
            EXPECT_FALSE(file.WasReadAsWritten());
        }
        if (why.empty()) {
            EXPECT_EQ(read.size(), expected.size());
            EXPECT_TRUE(read == expected);
            continue;
        }
        SCOPED_TRACE(why);
        ++tolerated;
        EXPECT_GT(read.size(), expected.size());
        EXPECT_TRUE(std::includes(read.begin(), read.end(), expected.begin(), expected.end()));
    }
    EXPECT_GT(files, 90);
    EXPECT_EQ(tolerated, 17);
}


// Damage done to the track chunks of a file that reads whole by its declared lengths: each kind
// the reader must tell from a whole chunk, in one chunk or in every chunk at once.
enum class EDamage {
    LengthPastTheFile,
    LengthOneLong,
    LengthOneShort,
    LengthFourShort,
    LengthHalf,
    LengthZero,
    DeltaOfFiveBytes,   // the middle event's delta time written in five bytes
    LengthOfFiveBytes,  // the first system-exclusive or meta event from the middle on, its length in five bytes
    CutInAnEvent,       // the chunk ends one byte before its middle event does (its length says so)
    CutAtAnEvent,       // the chunk ends where its middle event starts: no end of track
    TagOneByteOff,
    TagZeroed,
    FileCutInTheChunk,  // the file ends one byte before the chunk's middle event does
};

const char* DamageName(EDamage damage)
{
    switch (damage) {
    case EDamage::LengthPastTheFile: return "a length past the file's end";
    case EDamage::LengthOneLong: return "a length one byte long";
    case EDamage::LengthOneShort: return "a length one byte short";
    case EDamage::LengthFourShort: return "a length four bytes short";
    case EDamage::LengthHalf: return "half its length";
    case EDamage::LengthZero: return "a length of 0";
    case EDamage::DeltaOfFiveBytes: return "a delta time of five bytes";
    case EDamage::LengthOfFiveBytes: return "a length of five bytes";
    case EDamage::CutInAnEvent: return "cut in an event";
    case EDamage::CutAtAnEvent: return "cut at an event, no end of track";
    case EDamage::TagOneByteOff: return "a tag one byte off";
    case EDamage::TagZeroed: return "a tag of zeros";
    case EDamage::FileCutInTheChunk: return "the file cut in the chunk";
    }
    return "";
}

void PutBigEndian(Bytes& bytes, size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = BYTE(value >> (24 - 8 * i));
}

// What a damaged chunk still holds: its notes before the damage, in file order, and whether any
// event or its end of track is read before it.
struct SKept {
    size_t notes;
    bool anything;
};

// Damages the chunk in place (the chunks after it move, the ones before it do not).
SKept Damage(Bytes& file, const SChunkAt& chunk, EDamage damage)
{
    const size_t lengthField = chunk.header + 4;
    const std::uint32_t length = BigEndian(file, lengthField, 4);
    const SEventAt& middle = chunk.events[chunk.events.size() / 2];
    const SKept beforeMiddle = {size_t(middle.notes), chunk.events.size() / 2 > 0};
    // Replaces [from, to) of the chunk's data and makes its length say so.
    auto replace = [&](size_t from, size_t to, const Bytes& with) {
        file.erase(file.begin() + std::ptrdiff_t(from), file.begin() + std::ptrdiff_t(to));
        file.insert(file.begin() + std::ptrdiff_t(from), with.begin(), with.end());
        PutBigEndian(file, lengthField, std::uint32_t(length - (to - from) + with.size()));
    };
    // A variable-length quantity of five bytes holding the value of the one at the offset.
    auto fiveBytes = [&](size_t at) {
        size_t end = at;
        while (file[end] & 0x80)
            ++end;
        Bytes padded(5 - (end + 1 - at), 0x80);
        padded.insert(padded.end(), file.begin() + std::ptrdiff_t(at), file.begin() + std::ptrdiff_t(end + 1));
        replace(at, end + 1, padded);
    };
    switch (damage) {
    case EDamage::LengthPastTheFile: PutBigEndian(file, lengthField, 0x01000000); break;
    case EDamage::LengthOneLong: PutBigEndian(file, lengthField, length + 1); break;
    case EDamage::LengthOneShort: PutBigEndian(file, lengthField, length - 1); break;
    case EDamage::LengthFourShort: PutBigEndian(file, lengthField, length - std::min<std::uint32_t>(length, 4)); break;
    case EDamage::LengthHalf: PutBigEndian(file, lengthField, length / 2); break;
    case EDamage::LengthZero: PutBigEndian(file, lengthField, 0); break;
    case EDamage::TagOneByteOff: file[chunk.header + 3] = 'x'; break;
    case EDamage::TagZeroed: std::fill_n(file.begin() + std::ptrdiff_t(chunk.header), 4, 0); break;
    case EDamage::DeltaOfFiveBytes:
        fiveBytes(middle.start);
        return beforeMiddle;
    case EDamage::LengthOfFiveBytes: {
        const auto withLength = std::find_if(chunk.events.begin() + std::ptrdiff_t(chunk.events.size() / 2),
                                             chunk.events.end(), [](const SEventAt& e) { return e.length != 0; });
        fiveBytes(withLength->length);
        return {size_t(withLength->notes), withLength != chunk.events.begin()};
    }
    case EDamage::CutInAnEvent:
        replace(middle.end - 1, chunk.end, {});
        return beforeMiddle;
    case EDamage::CutAtAnEvent:
        replace(middle.start, chunk.end, {});
        return beforeMiddle;
    case EDamage::FileCutInTheChunk:
        file.resize(middle.end - 1);
        return beforeMiddle;
    }
    return {chunk.notes.size(), true};
}

// The numbers of the damaged track chunks the reader named, each song track by those that fed it.
std::vector<int> DamagedNumbers(const CMidiFile& file)
{
    std::set<int> numbers;
    for (const CMidiFile::SDamagedTrack& track : file.GetDamagedTracks()) {
        if (track.chunks.empty())
            numbers.insert(track.number);
        for (const CMidiFile::SChunkName& chunk : track.chunks)
            numbers.insert(chunk.number);
    }
    return {numbers.begin(), numbers.end()};
}

// Every file of the test data that reads whole, damaged in each of its track chunks in turn and in
// all of them at once: the tracks not damaged read whole, a damaged one up to its damage (whole
// where only its length or tag is wrong, which the reader finds out), exactly the damaged tracks
// are named, and the read says the file was not read as it is written. A file cut in a chunk names
// the chunks after it too, which it no longer holds; one in which no chunk holds anything before
// its damage is refused. The damage of the first list goes into every chunk in turn, that of the
// second into the first, a middle and the last chunk (each shape of file the reader can meet), as
// all damage does in the few songs larger than 32 KB.
TEST_F(SmfDeclaredLengths, DamageInAnyTrackLeavesTheOtherTracksWholeAndIsNamed)
{
    const EDamage inEveryChunk[] = {
        EDamage::LengthPastTheFile, EDamage::LengthFourShort, EDamage::DeltaOfFiveBytes,
        EDamage::LengthOfFiveBytes, EDamage::CutInAnEvent,    EDamage::CutAtAnEvent,
    };
    const EDamage inSomeChunks[] = {
        EDamage::LengthOneLong, EDamage::LengthOneShort, EDamage::LengthHalf, EDamage::LengthZero,
        EDamage::TagOneByteOff, EDamage::TagZeroed,      EDamage::FileCutInTheChunk,
    };
    int files = 0;
    for (const auto& smf : TestDataSmfs()) {
        const std::string& name = smf.first;
        const Bytes& bytes = smf.second;
        const SDeclaredReading declared = ReadByDeclaredLengths(bytes);
        const bool endsWhole = std::all_of(declared.chunks.begin(), declared.chunks.end(), [](const SChunkAt& c) {
            return !c.events.empty() && c.events.back().endOfTrack && c.events.back().end == c.end;
        });
        if (!declared.isSmf || !declared.stops.empty() || declared.chunks.empty() || !endsWhole ||
            !WhyTheProgramReadsMore(name).empty())
            continue;
        {
            CKivSong song;
            CTrack::s_nNextId = 0;
            CMidiFile file(&song);
            file.ReadBytes(bytes.data(), bytes.size());
            if (file.WasCutAtBarLimit())
                continue;
            SCOPED_TRACE(name);
            ASSERT_TRUE(file.WasReadAsWritten());
            ASSERT_TRUE(NotesRead(song) == declared.notes);
        }
        ++files;
        const int chunkCount = int(declared.chunks.size());
        // -1: every chunk at once (not for a cut file, which has one place to end). The few large
        // songs, whose every read costs much, take all damage where the second list goes.
        auto someChunks = [chunkCount](EDamage damage) {
            return std::set<int>{damage == EDamage::FileCutInTheChunk ? 0 : -1, 0, chunkCount / 2, chunkCount - 1};
        };
        const bool large = bytes.size() > 32 * 1024;
        std::vector<std::pair<EDamage, int>> runs;
        for (const EDamage damage : inEveryChunk) {
            if (large) {
                for (int damaged : someChunks(damage))
                    runs.emplace_back(damage, damaged);
                continue;
            }
            for (int damaged = -1; damaged < chunkCount; ++damaged)
                runs.emplace_back(damage, damaged);
        }
        for (const EDamage damage : inSomeChunks)
            for (int damaged : someChunks(damage))
                runs.emplace_back(damage, damaged);
        for (const auto& [damage, damaged] : runs) {
            {
                SCOPED_TRACE(name + ", " + DamageName(damage) + " in " +
                             (damaged < 0 ? std::string("every chunk") : "chunk " + std::to_string(damaged)));
                Bytes file = bytes;
                std::vector<SNoteOn> expected;
                std::vector<int> numbers;
                bool anything = false;
                for (int c = chunkCount - 1; c >= 0; --c) {
                    const SChunkAt& chunk = declared.chunks[size_t(c)];
                    SKept kept = {chunk.notes.size(), true};
                    if (damaged < 0 || damaged == c) {
                        kept = Damage(file, chunk, damage);
                        // The last chunk made one byte longer over the file's last byte is a chunk
                        // with a byte after its end of track, which a file may have: not named,
                        // though not read as written either.
                        if (!(damage == EDamage::LengthOneLong && c == chunkCount - 1 && chunk.end + 1 == bytes.size()))
                            numbers.push_back(c + 1);
                    } else if (damage == EDamage::FileCutInTheChunk && c > damaged) {
                        kept = {0, false};
                        numbers.push_back(c + 1);
                    }
                    anything = anything || kept.anything;
                    expected.insert(expected.end(), chunk.notes.begin(), chunk.notes.begin() + std::ptrdiff_t(kept.notes));
                }
                std::sort(expected.begin(), expected.end());
                std::sort(numbers.begin(), numbers.end());
                CKivSong song;
                CTrack::s_nNextId = 0;
                CMidiFile reader(&song);
                if (!anything) {
                    EXPECT_THROW(reader.ReadBytes(file.data(), file.size()), CMidiFile::CNoReadableTrackException);
                    continue;
                }
                ASSERT_NO_THROW(reader.ReadBytes(file.data(), file.size()));
                const std::vector<SNoteOn> read = NotesRead(song);
                EXPECT_EQ(read.size(), expected.size());
                EXPECT_TRUE(read == expected);
                EXPECT_EQ(DamagedNumbers(reader), numbers);
                EXPECT_FALSE(reader.WasReadAsWritten());
                EXPECT_FALSE(reader.WasCutAtBarLimit());
            }
        }
    }
    EXPECT_GT(files, 60);
}

}  // namespace

namespace {

// What a read gave the song, beside what the tests above compare: the names the track list shows
// and the title.
struct SSongRead {
    std::vector<SNoteOn> notes;
    std::vector<std::string> names;
    std::string title;
    bool operator==(const SSongRead&) const = default;
};

SSongRead SongRead(CKivSong& song, const CMidiFile& file)
{
    SSongRead read{NotesRead(song), {}, file.GetTitle().c_str()};
    for (CTrack* track : song.GetTracks())
        read.names.push_back(track->GetName().c_str());
    return read;
}

// The places of the file's chunks, every one of them by its declared length, and the file's end.
std::vector<size_t> ChunkPlaces(const Bytes& file)
{
    std::vector<size_t> places;
    for (size_t pos = 8 + BigEndian(file, 4, 4); pos <= file.size() && file.size() - pos >= 8;
         pos += 8 + BigEndian(file, pos + 4, 4))
        places.push_back(pos);
    places.push_back(file.size());
    return places;
}

// Every file of the test data that reads whole, its header's count of track chunks changed or a
// chunk of its own or of another kind put in: every track chunk that carries channel messages is
// read, the song's notes, track names and title are those of the file as it was (a chunk doubled
// adds its notes again), a count that falls short of the chunks is damage and one that runs past
// them names the chunks missing, and a chunk of another kind, whatever it holds, is skipped. The
// few songs larger than 32 KB take each change where it goes first, in the middle and last.
TEST_F(SmfDeclaredLengths, TheHeaderCountAndChunksOfOtherKindsLoseNoTrack)
{
    const Bytes hidingATrack = {'X', 'F', 'I', 'H', 0, 0, 0, 12, 'M', 'T', 'r', 'k', 0, 0, 0, 4, 0x00, 0xFF, 0x2F, 0x00};
    const Bytes printable = {'J', 'u', 'n', 'k', 0, 0, 0, 6, 1, 2, 3, 4, 5, 6};
    const Bytes inTrackForm = {1, 2, 3, 4, 0, 0, 0, 8, 0x00, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00};
    const Bytes notPrintable = {1, 2, 3, 4, 0, 0, 0, 4, 0x00, 0x90, 0x3C, 0x40};
    const Bytes* const kinds[] = {&hidingATrack, &printable, &inTrackForm, &notPrintable};
    int files = 0;
    for (const auto& [name, bytes] : TestDataSmfs()) {
        const SDeclaredReading declared = ReadByDeclaredLengths(bytes);
        if (!declared.isSmf || !declared.stops.empty() || declared.chunks.empty() || !WhyTheProgramReadsMore(name).empty())
            continue;
        CKivSong song;
        CTrack::s_nNextId = 0;
        CMidiFile file(&song);
        file.ReadBytes(bytes.data(), bytes.size());
        if (file.WasCutAtBarLimit() || !file.WasReadAsWritten() || !file.GetDamagedTracks().empty())
            continue;
        SCOPED_TRACE(name);
        ++files;
        const SSongRead whole = SongRead(song, file);
        const CMidiFile::STrackCount count = file.GetTrackCount();
        const int counted = count.counted;
        const std::vector<size_t> places = ChunkPlaces(bytes);
        const bool large = bytes.size() > 32 * 1024;
        std::vector<size_t> where;  // the chunk places each change goes to
        for (size_t i = 0; i < places.size(); ++i)
            if (!large || i == 0 || i == places.size() / 2 || i + 2 >= places.size())
                where.push_back(i);

        // Counts: none, one fewer, one more, and one-bit errors. The song's chunks are those
        // counted and any after them up to the last that carries channel messages; a format 0 file
        // is read as if it counted one at least.
        const SDeclaredReading every = ReadByDeclaredLengths(bytes, true);
        const int holds = int(every.chunks.size());
        int lastWithChannels = 0;
        for (int i = 0; i < holds; ++i)
            if (every.chunks[size_t(i)].channelMessages)
                lastWithChannels = i + 1;
        const bool formatZero = bytes[9] == 0;
        // The track chunk whose header is at the place, null for a chunk of another kind.
        auto trackAt = [&every](size_t place) -> const SChunkAt* {
            for (const SChunkAt& chunk : every.chunks)
                if (chunk.header == place)
                    return &chunk;
            return nullptr;
        };
        // One-bit errors in the four low bits and the top one: the bits between fall in the same
        // cases (a count past the chunks held).
        std::set<int> counts = {0, counted - 1, counted + 1};
        for (const int bit : {0, 1, 2, 3, 15})
            counts.insert(counted ^ (1 << bit));
        // A file whose chunks past the count are damaged (b4uacufm's last one has no end of track)
        // has them named where a count takes them in.
        const bool everyWhole =
            every.stops.empty() && std::all_of(every.chunks.begin(), every.chunks.end(), [](const SChunkAt& c) {
                return !c.events.empty() && c.events.back().endOfTrack && c.events.back().end == c.end;
            });
        for (const int wrong : counts) {
            if (wrong < 0 || (!everyWhole && wrong > counted))
                continue;
            SCOPED_TRACE("a count of " + std::to_string(wrong));
            Bytes changed = bytes;
            changed[10] = BYTE(wrong >> 8);
            changed[11] = BYTE(wrong);
            CKivSong read;
            CTrack::s_nNextId = 0;
            CMidiFile reader(&read);
            ASSERT_NO_THROW(reader.ReadBytes(changed.data(), changed.size()));
            EXPECT_EQ(NotesRead(read), whole.notes);
            const int used = formatZero ? std::max(wrong, 1) : wrong;
            const int held = std::max(std::min(used, holds), lastWithChannels);
            EXPECT_EQ(reader.GetTrackCount(), (CMidiFile::STrackCount{wrong, held}));
            // Past the chunks the file holds, the rest are named as missing.
            const int missing = std::max(0, used - holds);
            EXPECT_EQ(int(reader.GetDamagedTracks().size()), missing);
            EXPECT_EQ(reader.WasReadAsWritten(), held <= wrong && missing == 0);
        }

        // A chunk twice, the count not raised.
        for (const size_t i : where) {
            if (i + 1 >= places.size())
                continue;
            SCOPED_TRACE("chunk " + std::to_string(i) + " twice");
            Bytes changed = bytes;
            changed.insert(changed.begin() + std::ptrdiff_t(places[i + 1]), bytes.begin() + std::ptrdiff_t(places[i]),
                           bytes.begin() + std::ptrdiff_t(places[i + 1]));
            CKivSong read;
            CTrack::s_nNextId = 0;
            CMidiFile reader(&read);
            ASSERT_NO_THROW(reader.ReadBytes(changed.data(), changed.size()));
            std::vector<SNoteOn> expected = whole.notes;
            if (const SChunkAt* chunk = trackAt(places[i])) {
                expected.insert(expected.end(), chunk->notes.begin(), chunk->notes.end());
                std::sort(expected.begin(), expected.end());
            }
            const SSongRead got = SongRead(read, reader);
            EXPECT_TRUE(got.notes == expected);
            EXPECT_EQ(got.title, whole.title);
            EXPECT_TRUE(reader.GetDamagedTracks().empty());
        }

        // Chunks of other kinds at every chunk boundary, up to the first chunk that does not end
        // where its length says (b4uacufm's last, whose events run on to the file's end).
        for (size_t k = 0; k < std::size(kinds); ++k) {
            const Bytes* kind = kinds[k];
            for (const size_t i : where) {
                const SChunkAt* before = i > 0 ? trackAt(places[i - 1]) : nullptr;
                if (before && !(before->stop.empty() && before->events.back().endOfTrack &&
                                before->events.back().end == places[i]))
                    break;
                SCOPED_TRACE("a chunk of another kind (" + std::to_string(k) + ") at chunk " + std::to_string(i));
                Bytes changed = bytes;
                changed.insert(changed.begin() + std::ptrdiff_t(places[i]), kind->begin(), kind->end());
                CKivSong read;
                CTrack::s_nNextId = 0;
                CMidiFile reader(&read);
                ASSERT_NO_THROW(reader.ReadBytes(changed.data(), changed.size()));
                EXPECT_TRUE(SongRead(read, reader) == whole);
                EXPECT_EQ(reader.GetTrackCount(), count);
                EXPECT_TRUE(reader.GetDamagedTracks().empty());
                if (kind == &printable) {
                    EXPECT_TRUE(reader.WasReadAsWritten());
                } else if (kind != &notPrintable) {
                    EXPECT_FALSE(reader.WasReadAsWritten());
                }
            }
        }
    }
    EXPECT_GT(files, 60);
}

}  // namespace
