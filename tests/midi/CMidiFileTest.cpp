#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "CBeatEvent.h"
#include "CBeatMap.h"
#include "CCodeNameTrack.h"
#include "CException.h"
#include "CFile.h"
#include "CKeySigEvent.h"
#include "CKeySigMap.h"
#include "CKivSong.h"
#include "CMemoTrack.h"
#include "CLyricsTrack.h"
#include "CMidiEvent.h"
#include "CMidiFile.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CRepeatEvent.h"
#include "CRepeatTrack.h"
#include "CSMFImporter.h"
#include "CTempoEvent.h"
#include "CTempoMap.h"
#include "CVolumeEvent.h"
#include "CVolumeTrack.h"
#include "Cp936.h"
#include "RecordingMidiAlerts.h"
#include "SongFileBytes.h"
#include "TestPaths.h"
#include "WrittenSmfCheck.h"

namespace {

using Bytes = std::vector<BYTE>;

Bytes Be32(uint32_t v) { return {BYTE(v >> 24), BYTE(v >> 16), BYTE(v >> 8), BYTE(v)}; }

// A file image: the header and one "MTrk" chunk per body, each body taken as it stands.
Bytes Smf(int format, int division, const std::vector<Bytes>& bodies, int trackCount = -1)
{
    Bytes out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, BYTE(format)};
    const int count = trackCount < 0 ? int(bodies.size()) : trackCount;
    out.insert(out.end(), {BYTE(count >> 8), BYTE(count), BYTE(division >> 8), BYTE(division)});
    for (const Bytes& body : bodies) {
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        Bytes length = Be32(uint32_t(body.size()));
        out.insert(out.end(), length.begin(), length.end());
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}

Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Bytes kEnd = {0x00, 0xFF, 0x2F, 0x00};

enum class EOutcome { Read, FormatError, CutShort, NoReadableTrack };

// Reads the image into the song; what the reader made of it.
EOutcome ReadInto(CKivSong& song, const Bytes& bytes, CMidiFile* fileOut = nullptr)
{
    CMidiFile local(&song);
    CMidiFile& file = fileOut ? *fileOut : local;
    try {
        file.ReadBytes(bytes.data(), bytes.size());
        return EOutcome::Read;
    } catch (const CMidiFile::CNoReadableTrackException&) {
        return EOutcome::NoReadableTrack;
    } catch (const CArchiveException& e) {
        EXPECT_TRUE(e.m_cause == CArchiveException::badSchema ||
                    e.m_cause == CArchiveException::endOfFile);
        return e.m_cause == CArchiveException::badSchema ? EOutcome::FormatError : EOutcome::CutShort;
    }
}

Bytes ReadWholeFile(const std::string& path)
{
    CFile file(path.c_str(), CFile::modeRead);
    Bytes bytes(size_t(file.GetLength()));
    EXPECT_EQ(file.Read(bytes.data(), UINT(bytes.size())), bytes.size());
    return bytes;
}

CMidiTrack* TrackOnChannel(CKivSong& song, int channel)
{
    for (CTrack* track : song.GetTracks()) {
        auto* midi = dynamic_cast<CMidiTrack*>(track);
        if (midi && midi->GetChannel() == channel)
            return midi;
    }
    return nullptr;
}

std::vector<const CMidiEvent*> EventsOf(const CMusicTrack& track)
{
    std::vector<const CMidiEvent*> events;
    for (const auto& part : track.GetParts())
        for (const auto& entry : part.second->GetEvents())
            events.push_back(static_cast<const CMidiEvent*>(entry.second));
    return events;
}

// A note as the file's listener hears it.
struct SNote {
    int channel, key, velocity, start, end;
    auto operator<=>(const SNote&) const = default;
};

// The notes with tie chains joined, as a sorted list.
std::vector<SNote> NotesOf(CKivSong& song)
{
    std::vector<SNote> notes;
    for (CTrack* track : song.GetTracks()) {
        std::vector<const CMidiEvent*> events = EventsOf(*static_cast<CMusicTrack*>(track));
        for (const CMidiEvent* e : events) {
            if (e->GetKind() != MEK_NOTE || (e->IsTied() && e->GetTieFrom() != -1))
                continue;
            int end = e->GetTick() + e->GetLength();
            // A split note's head keeps its former length in the third link.
            if (e->IsTied() && e->GetThirdLink() > 0)
                end = e->GetTick() + e->GetThirdLink();
            notes.push_back({e->GetChannel(), e->GetA(), e->GetB(), e->GetTick(), end});
        }
    }
    std::sort(notes.begin(), notes.end());
    return notes;
}

}  // namespace

void PrintTo(const CMidiFile::SDamagedTrack& track, std::ostream* out)
{
    *out << "{" << track.number << ", \"" << track.name.c_str() << "\", " << track.conductor << ", " << track.trackId;
    for (const CMidiFile::SChunkName& chunk : track.chunks)
        *out << ", {" << chunk.number << ", \"" << chunk.name.c_str() << "\", " << chunk.ownName << "}";
    *out << "}";
}

namespace {

class MidiFileTest : public ::testing::Test {
protected:
    // Track ids count from 0 for an import, as the import driver sets them.
    void SetUp() override { CTrack::s_nNextId = 0; }
    CKivSong m_song;
};

// Every file of the test data either reads or is refused with the archive's exception; the
// damaged and foreign ones are refused.
TEST_F(MidiFileTest, TestDataFilesReadOrFailCleanly)
{
    const std::set<std::string> refused = {
        // test-corrupt-file-extra-byte.mid has one byte after its only chunk: junk after the last
        // chunk, which reads; test-corrupt-file-missing-byte.mid lacks the last byte of its only
        // chunk, the end of track's length, and reads with its scale.
        "test-empty-file.mid", "test-not-a-midi-file.mid",
        "test-2-tracks-type-2.mid",  // format 2 is not read
    };
    int files = 0;
    for (const char* dir : {"/midi/edge", "/midi/songs"}) {
        for (const auto& entry : std::filesystem::directory_iterator(kiv::test::TestDataPath() + dir)) {
            const std::string name = entry.path().filename().string();
            SCOPED_TRACE(name);
            ++files;
            CKivSong song;
            const EOutcome outcome = ReadInto(song, ReadWholeFile(entry.path().string()));
            EXPECT_EQ(outcome != EOutcome::Read, refused.count(name) == 1);
            if (outcome == EOutcome::Read && std::string(dir) == "/midi/songs") {
                EXPECT_FALSE(NotesOf(song).empty());
            }
        }
    }
    EXPECT_GT(files, 70);
}

// A song file holds only what the program can write: every song the import makes of the test data
// is one, and opens again from its song file to the same bytes.
TEST_F(MidiFileTest, ImportedSongsOpenAgainFromTheirSongFiles)
{
    int songs = 0;
    for (const char* dir : {"/midi/edge", "/midi/songs"}) {
        for (const auto& entry : std::filesystem::directory_iterator(kiv::test::TestDataPath() + dir)) {
            SCOPED_TRACE(entry.path().filename().string());
            std::vector<BYTE> stored;
            {
                CKivSong song;
                CTrack::s_nNextId = 0;
                if (!CSMFImporter(&song).ImportFile(entry.path().c_str()))
                    continue;
                stored = StoreSongFile(song);
            }
            ++songs;
            CKivSong again;
            ASSERT_NO_THROW(LoadSongFile(again, stored));
            EXPECT_EQ(StoreSongFile(again), stored);
        }
    }
    EXPECT_GT(songs, 70);
}

struct SDamaged {
    const char* name;
    Bytes bytes;
    EOutcome outcome;
};

TEST_F(MidiFileTest, DamagedStreams)
{
    const Bytes note = {0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0};
    const Bytes overlongDelta(17, 0x80);
    const std::vector<SDamaged> cases = {
        {"empty", {}, EOutcome::FormatError},
        {"header tag only", {'M', 'T', 'h', 'd'}, EOutcome::CutShort},
        {"header length 5", {'M', 'T', 'h', 'd', 0, 0, 0, 5, 0, 0, 0, 1, 0}, EOutcome::FormatError},
        {"division 0", Smf(0, 0, {Concat(note, kEnd)}), EOutcome::FormatError},
        {"time-code division", Smf(0, 0xE728, {Concat(note, kEnd)}), EOutcome::FormatError},
        {"format 2", Smf(2, 96, {Concat(note, kEnd)}), EOutcome::FormatError},
        {"chunk length past the end",
         [&] { Bytes b = Smf(0, 96, {Concat(note, kEnd)}); b[21] += 1; return b; }(),
         EOutcome::Read},
        {"huge chunk length",
         [&] { Bytes b = Smf(0, 96, {kEnd}); b[18] = 0x7F; return b; }(), EOutcome::Read},
        {"unbounded delta", Smf(0, 96, {Concat(overlongDelta, {0x00, 0xFF, 0x2F, 0x00})}),
         EOutcome::NoReadableTrack},
        {"sysex length past the chunk", Smf(0, 96, {Concat(note, {0x00, 0xF0, 0x20, 0x7E, 0xF7})}),
         EOutcome::Read},
        {"meta length past the chunk", Smf(0, 96, {Concat(note, {0x00, 0xFF, 0x01, 0x7F, 'a'})}),
         EOutcome::Read},
        {"meta length of five bytes", Smf(0, 96, {{0x00, 0xFF, 0x01, 0x80, 0x80, 0x80, 0x80, 0x00}}),
         EOutcome::NoReadableTrack},
        {"message cut by the chunk end", Smf(0, 96, {{0x00, 0x90, 60}}), EOutcome::NoReadableTrack},
        {"running status without a status", Smf(0, 96, {Concat({0x00, 0x40, 0x00}, kEnd)}),
         EOutcome::NoReadableTrack},
        {"no end of track", Smf(0, 96, {note}), EOutcome::Read},
        {"junk after the last chunk", Concat(Smf(0, 96, {Concat(note, kEnd)}), {1, 2, 3, 'M', 'T'}),
         EOutcome::Read},
        {"fewer chunks than counted", Smf(1, 96, {Concat(note, kEnd)}, 5), EOutcome::Read},
        // The header's length hides a chunk that ends where the header says the chunks begin,
        // and no chunk starts there.
        {"a header length over an empty chunk",
         Concat({'M', 'T', 'h', 'd', 0, 0, 0, 14, 0, 1, 0, 2, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0, 0},
                Concat({0x00, 0x40}, Smf(1, 96, {Concat(note, kEnd)}))),
         EOutcome::Read},
        {"huge deltas past the tick limit",
         Smf(0, 1, {Concat({0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 100, 0xFF, 0xFF, 0xFF, 0x7F, 0x80, 60, 0}, kEnd)}),
         EOutcome::Read},
    };
    for (const SDamaged& c : cases) {
        SCOPED_TRACE(c.name);
        CKivSong song;
        EXPECT_EQ(ReadInto(song, c.bytes), c.outcome);
    }
}

// A track chunk that cannot be read to its end keeps what came before the damage, the file's other
// chunks are read whole, and the track is named: as the song shows it where the chunk's channel
// messages went, else by the chunk's own name, the first chunk of a format 1 file without channel
// messages as the conductor. A chunk whose length or tag is wrong is read by its events, the chunks
// after it are found again, and it is named as well; so is a chunk the header counts and the file
// does not hold.
TEST_F(MidiFileTest, ATrackThatCannotBeReadToItsEndKeepsTheRestAndIsNamed)
{
    const Bytes lead = {0x00, 0xFF, 0x03, 0x04, 'L', 'e', 'a', 'd', 0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0};
    const Bytes bass = Concat({0x00, 0x91, 40, 90, 0x60, 0x81, 40, 0}, kEnd);
    const std::vector<SNote> both = {{0, 60, 100, 0, 480}, {1, 40, 90, 0, 480}};
    auto cutBy = [](Bytes file, size_t bytes) {
        file.resize(file.size() - bytes);
        return file;
    };
    // The file of a conductor chunk, the lead and the bass, its second chunk's length or tag changed.
    const Bytes threeChunks = Smf(1, 96, {kEnd, Concat(lead, kEnd), bass});
    const size_t leadHeader = 14 + 8 + kEnd.size();
    auto withLength = [&](size_t header, std::uint32_t length) {
        Bytes file = threeChunks;
        const Bytes field = Be32(length);
        std::copy(field.begin(), field.end(), file.begin() + std::ptrdiff_t(header + 4));
        return file;
    };
    auto withTag = [&](const Bytes& tag) {
        Bytes file = threeChunks;
        std::copy(tag.begin(), tag.end(), file.begin() + std::ptrdiff_t(leadHeader));
        return file;
    };
    const std::uint32_t leadLength = std::uint32_t(lead.size() + kEnd.size());
    using Damaged = std::vector<CMidiFile::SDamagedTrack>;
    // The song track of the channel a damaged chunk fed: its name, its id, and the chunk by its own.
    auto fed = [](int number, const char* track, int id, const char* chunk) {
        return CMidiFile::SDamagedTrack{number, track, false, id, {{number, chunk}}};
    };
    const Damaged leadDamaged = {fed(2, "Lead", 0, "Lead")};
    struct Case {
        const char* name;
        Bytes file;
        Damaged damaged;
        std::vector<SNote> notes;
    };
    const Case cases[] = {
        {"a message cut by its chunk's end", Smf(1, 96, {bass, Concat(lead, {0x00, 0x90, 62})}), leadDamaged, both},
        {"a delta time cut by its chunk's end", Smf(1, 96, {bass, Concat(lead, {0x81})}), leadDamaged, both},
        {"a delta time of five bytes",
         Smf(1, 96, {bass, Concat(Concat(lead, {0x80, 0x80, 0x80, 0x80, 0x00, 0x90, 62, 100}), kEnd)}), leadDamaged,
         both},
        {"a delta time longer than 16 bytes", Smf(1, 96, {bass, Concat(Concat(lead, Bytes(17, 0x81)), kEnd)}),
         leadDamaged, both},
        {"a length of five bytes",
         Smf(1, 96, {bass, Concat(Concat(lead, {0x00, 0xFF, 0x01, 0x80, 0x80, 0x80, 0x80, 0x00}), kEnd)}),
         leadDamaged, both},
        {"a real-time byte at its chunk's end", Smf(1, 96, {bass, Concat(lead, {0x00, 0xF8})}), leadDamaged, both},
        {"the first chunk, whose name is the song's title",
         Smf(1, 96, {Concat(lead, {0x00, 0x90, 62}), bass}), {fed(1, "TRACK 1", 0, "")}, both},
        {"an unnamed chunk", Smf(1, 96, {bass, Concat(Bytes(lead.begin() + 8, lead.end()), {0x00, 0x90, 62})}),
         {fed(2, "TRACK 1", 0, "")}, both},
        {"a chunk of no channel message, by its name",
         Smf(1, 96, {bass, Concat(Bytes(lead.begin(), lead.begin() + 8), {0x00, 0xFF, 0x51})}), {{2, "Lead"}},
         {{1, 40, 90, 0, 480}}},
        {"the conductor chunk",
         Smf(1, 96, {Concat(Bytes(lead.begin(), lead.begin() + 8), {0x00, 0xFF, 0x51}), bass}), {{1, "", true}},
         {{1, 40, 90, 0, 480}}},
        {"the file cut inside its last chunk", cutBy(Smf(1, 96, {bass, Concat(lead, kEnd)}), 3), leadDamaged, both},
        {"the file cut in the end of track's length", cutBy(Smf(1, 96, {bass, Concat(lead, kEnd)}), 1), leadDamaged,
         both},
        {"the file cut in a chunk's header", Concat(Smf(1, 96, {Concat(lead, kEnd), bass}, 3), {'M', 'T', 'r'}),
         {{3, ""}}, both},
        {"the file cut inside a chunk before others", cutBy(Smf(1, 96, {Concat(lead, kEnd), bass, kEnd}), 18),
         {fed(2, "TRACK 2", 1, ""), {3, ""}}, {{0, 60, 100, 0, 480}, {1, 40, 90, 0, 1920}}},
        {"fewer chunks than counted", Smf(1, 96, {Concat(lead, kEnd), bass}, 3), {{3, ""}}, both},
        {"a system-exclusive message past its chunk, which has no end of track",
         Smf(1, 96, {Concat(lead, {0x00, 0xF0, 0x20, 0x7E, 0xF7}), bass}), {fed(1, "TRACK 1", 0, "")}, both},
        {"a meta message past its chunk, which has no end of track", Smf(1, 96, {Concat(lead, {0x00, 0xFF, 0x01, 0x7F, 'a'}), bass}),
         {fed(1, "TRACK 1", 0, "")}, both},
        {"a meta message past its chunk in the middle of the track",
         Smf(1, 96, {kEnd, Concat(Concat(lead, {0x00, 0xFF, 0x01, 0x7F, 'a', 0x00, 0x90, 62, 100}), kEnd), bass}),
         leadDamaged, both},
        {"no end of track", Smf(1, 96, {lead, bass}), {fed(1, "TRACK 1", 0, "")}, both},
        {"a chunk length past the file after the end of track",
         [&] { Bytes b = Smf(1, 96, {bass, Concat(lead, kEnd)}); b[b.size() - lead.size() - 5] += 1; return b; }(),
         leadDamaged, both},
        {"a chunk length past the file's end, chunks after it", withLength(leadHeader, 0x01000000), leadDamaged, both},
        {"the largest chunk length", withLength(leadHeader, 0xFFFFFFFF), leadDamaged, both},
        {"a chunk length one byte long", withLength(leadHeader, leadLength + 1), leadDamaged, both},
        {"a chunk length over the next chunk whole", withLength(leadHeader, leadLength + 8 + std::uint32_t(bass.size())),
         leadDamaged, both},
        {"a chunk length one byte short", withLength(leadHeader, leadLength - 1), leadDamaged, both},
        {"a chunk length four bytes short", withLength(leadHeader, leadLength - 4), leadDamaged, both},
        {"a chunk length ending in its middle event", withLength(leadHeader, 10), leadDamaged, both},
        {"a chunk length of 0", withLength(leadHeader, 0), leadDamaged, both},
        {"the conductor chunk's length one byte long", withLength(14, 5), {{1, "", true}}, both},
        {"a tag one byte off", withTag({'M', 'T', 'r', 'x'}), leadDamaged, both},
        {"a tag of zeros", withTag({0, 0, 0, 0}), leadDamaged, both},
        {"a tag and a length of zeros", [&] {
             Bytes file = withTag({0, 0, 0, 0});
             std::fill_n(file.begin() + std::ptrdiff_t(leadHeader + 4), 4, 0);
             return file;
         }(),
         {{3, ""}}, {{1, 40, 90, 0, 480}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKivSong song;
        CTrack::s_nNextId = 0;
        CMidiFile file(&song);
        ASSERT_EQ(ReadInto(song, c.file, &file), EOutcome::Read);
        EXPECT_EQ(file.GetDamagedTracks(), c.damaged);
        EXPECT_EQ(NotesOf(song), c.notes);
        EXPECT_FALSE(file.WasReadAsWritten());
        EXPECT_FALSE(file.WasCutAtBarLimit());
    }
}

// What a reader in the wild reads on names no track, but the read does not take the file as it is
// written where it stepped over bytes, found a chunk length or count wrong, or read a status byte
// as data: a save in place would not write back what it holds.
TEST_F(MidiFileTest, AReadSaysWhetherItTookTheFileAsItIsWritten)
{
    const Bytes note = {0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0};
    const std::vector<SNote> one = {{0, 60, 100, 0, 480}};
    const std::vector<SNote> two = {{0, 60, 100, 0, 480}, {1, 40, 90, 0, 480}};
    const Bytes bass = Concat({0x00, 0x91, 40, 90, 0x60, 0x81, 40, 0}, kEnd);
    struct Case {
        const char* name;
        Bytes file;
        bool asWritten;
        std::vector<SNote> notes;
    };
    const Case cases[] = {
        {"a whole file", Smf(1, 96, {Concat(note, kEnd), bass}), true, two},
        {"a chunk of another kind, skipped",
             [&] {
                 Bytes b = Smf(1, 96, {Concat(note, kEnd), bass});
                 const Bytes junk = {'J', 'u', 'n', 'k', 0, 0, 0, 2, 'x', 'y'};
                 b.insert(b.begin() + 14, junk.begin(), junk.end());
                 return b;
             }(),
         true, two},
        {"junk after the last chunk", Concat(Smf(0, 96, {Concat(note, kEnd)}), {1, 2, 3, 'M', 'T'}), true, one},
        {"a running status across a meta event",
         Smf(0, 96, {{0x00, 0x90, 60, 100, 0x00, 0xFF, 0x01, 0x01, 'a', 0x00, 62, 100, 0x60, 0x80, 60, 0, 0x00, 0x80, 62,
                      0, 0x00, 0xFF, 0x2F, 0x00}}),
         true, {{0, 60, 100, 0, 480}, {0, 62, 100, 0, 480}}},
        {"a real-time byte before a status", Smf(0, 96, {Concat({0x00, 0xF8, 0x90, 60, 100, 0x60, 0x80, 60, 0}, kEnd)}),
         false, one},
        {"a system common message", Smf(0, 96, {Concat(Concat(note, {0x00, 0xF2, 1, 2}), kEnd)}), false, one},
        {"a data byte without a status", Smf(0, 96, {Concat(Concat({0x00, 0x40}, note), kEnd)}), false, one},
        {"a status byte as data", Smf(0, 96, {Concat({0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0x80}, kEnd)}), false, one},
        {"bytes after the end of track", Smf(0, 96, {Concat(Concat(note, kEnd), {0, 0})}), false, one},
        {"a system-exclusive message over the chunk's end of track",
         Smf(0, 96, {Concat(Concat(note, {0x00, 0xF0, 0x20, 0x7E, 0x00}), kEnd)}), false, one},
        {"a meta message over the chunk's end of track",
         Smf(0, 96, {Concat(Concat(note, {0x00, 0xFF, 0x01, 0x20, 'a'}), kEnd)}), false, one},
        // Files in the wild put chunks of their own after the counted ones, in the form of track
        // chunks; the song's own chunks are read whatever the header counts.
        {"a sequencer's own chunk after the counted ones",
         Smf(1, 96, {Concat(note, kEnd), Concat({0x00, 0xFF, 0x03, 0x01, 'S', 0x00, 0xFF, 0x7F, 0x02, 0x24, 0x24}, kEnd)}, 1),
         true, one},
        {"a header counting fewer chunks than it holds", Smf(1, 96, {Concat(note, kEnd), bass}, 1), false, two},
        {"padding after the last chunk", Concat(Smf(1, 96, {Concat(note, kEnd), bass}), Bytes(64, 0)), true, two},
        {"a chunk of another kind over the next track chunk",
         [&] {
             Bytes b = Smf(1, 96, {Concat(note, kEnd), bass});
             const Bytes junk = {'J', 'u', 'n', 'k', 0, 0, 0, 40};
             b.insert(b.begin() + 14, junk.begin(), junk.end());
             return b;
         }(),
         false, two},
        {"a header length one byte long",
         [&] {
             Bytes b = Smf(1, 96, {Concat(note, kEnd), bass});
             b[7] = 7;
             return b;
         }(),
         false, two},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKivSong song;
        CTrack::s_nNextId = 0;
        CMidiFile file(&song);
        ASSERT_EQ(ReadInto(song, c.file, &file), EOutcome::Read);
        EXPECT_EQ(file.WasReadAsWritten(), c.asWritten);
        EXPECT_TRUE(file.GetDamagedTracks().empty());
        EXPECT_EQ(NotesOf(song), c.notes);
    }
}

// Events past the tick limit, however a file puts them there, are events past bar 999: the read
// says the song was cut there, whether they are notes, texts or conductor events.
TEST_F(MidiFileTest, EventsPastTheTickLimitCutTheSongAtBar999)
{
    const Bytes past = {0xFF, 0xFF, 0xFF, 0x7F};
    const Bytes first = {0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0};
    struct Case {
        const char* name;
        Bytes after;
    };
    const Case cases[] = {
        {"a note", Concat(Concat(past, {0x90, 62, 100, 0x60, 0x80, 62, 0}), kEnd)},
        {"a text", Concat(Concat(past, {0xFF, 0x01, 0x01, 'a'}), kEnd)},
        {"a tempo", Concat(Concat(past, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}), kEnd)},
        {"a system-exclusive message", Concat(Concat(past, {0xF0, 0x02, 0x7E, 0xF7}), kEnd)},
        {"the end of track", Concat(past, {0xFF, 0x2F, 0x00})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKivSong song;
        CTrack::s_nNextId = 0;
        CMidiFile file(&song);
        ASSERT_EQ(ReadInto(song, Smf(0, 480, {Concat(first, c.after)}), &file), EOutcome::Read);
        EXPECT_TRUE(file.WasCutAtBarLimit());
        EXPECT_TRUE(file.GetDamagedTracks().empty());
        EXPECT_EQ(NotesOf(song), (std::vector<SNote>{{0, 60, 100, 0, 96}}));
    }
}

// The notes of each channel and the track names a read gave the song.
struct SChannelsRead {
    std::map<int, int> notes;  // channel: notes
    std::vector<std::string> names;
    bool operator==(const SChannelsRead&) const = default;
};

SChannelsRead ChannelsRead(CKivSong& song)
{
    SChannelsRead read;
    for (CTrack* track : song.GetTracks()) {
        read.names.push_back(track->GetName().c_str());
        for (const CMidiEvent* e : EventsOf(*static_cast<CMusicTrack*>(track)))
            if (e->GetKind() == MEK_NOTE && !(e->IsTied() && e->GetTieFrom() != -1))
                ++read.notes[e->GetChannel()];
    }
    return read;
}

void PrintTo(const SChannelsRead& read, std::ostream* out)
{
    for (const auto& [channel, notes] : read.notes)
        *out << channel << ":" << notes << " ";
    for (const std::string& name : read.names)
        *out << "'" << name << "' ";
}

// Every track chunk that carries channel messages is read, whatever the header counts and whatever
// chunks of other kinds stand between them: a count that disagrees with the file is damage, and
// a chunk of another kind never takes a track's place or name. The song's own file holds six
// counted chunks (the conductor's, then channels 0, 1, 9, 9 and 2) and a seventh, a sequencer's
// data without channel messages, which is not read.
TEST_F(MidiFileTest, EveryTrackChunkWithChannelMessagesIsReadWhateverTheHeaderCounts)
{
    const Bytes whole = ReadWholeFile(kiv::test::TestDataPath("/midi/songs/MIDI_sample-480.mid"));
    const size_t chunkAt[] = {14, 206, 1665, 4248, 5007, 8466, 10105, whole.size()};
    SChannelsRead plain;
    {
        CKivSong song;
        CTrack::s_nNextId = 0;
        ASSERT_EQ(ReadInto(song, whole), EOutcome::Read);
        plain = ChannelsRead(song);
        ASSERT_EQ(plain.notes, (std::map<int, int>{{0, 147}, {1, 297}, {2, 177}, {9, 473}}));
    }
    auto counting = [&](int count) {
        Bytes file = whole;
        file[10] = BYTE(count >> 8);
        file[11] = BYTE(count);
        return file;
    };
    auto inserted = [&](size_t at, const Bytes& chunk) {
        Bytes file = whole;
        file.insert(file.begin() + std::ptrdiff_t(at), chunk.begin(), chunk.end());
        return file;
    };
    // The fifth chunk (channel 9, 395 notes) twice, the count not raised.
    const Bytes doubled =
        inserted(chunkAt[5], Bytes(whole.begin() + std::ptrdiff_t(chunkAt[4]), whole.begin() + std::ptrdiff_t(chunkAt[5])));
    SChannelsRead withDoubled = plain;
    withDoubled.notes[9] += 395;
    const Bytes hidingATrack = {'X', 'F', 'I', 'H', 0, 0, 0, 12, 'M', 'T', 'r', 'k', 0, 0, 0, 4, 0x00, 0xFF, 0x2F, 0x00};
    const Bytes printable = {'J', 'u', 'n', 'k', 0, 0, 0, 6, 1, 2, 3, 4, 5, 6};
    const Bytes inTrackForm = {1, 2, 3, 4, 0, 0, 0, 8, 0x00, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00};
    const Bytes notPrintable = {1, 2, 3, 4, 0, 0, 0, 4, 0x00, 0x90, 0x3C, 0x40};
    using Damaged = std::vector<CMidiFile::SDamagedTrack>;
    struct Case {
        std::string name;
        Bytes file;
        CMidiFile::STrackCount count;
        bool asWritten;
        Damaged damaged;
        SChannelsRead read;
    };
    std::vector<Case> cases = {
        {"a count of 0", counting(0), {0, 6}, false, {}, plain},
        {"a count one too low", counting(5), {5, 6}, false, {}, plain},
        {"a count of 1", counting(1), {1, 6}, false, {}, plain},
        {"a count that takes the sequencer's chunk in", counting(7), {7, 7}, true, {}, plain},
        {"a count one too high", counting(8), {8, 7}, false, {{8, ""}}, plain},
        {"a count with its high bit set", counting(0x8006), {0x8006, 7}, false, {}, plain},
        {"a chunk doubled", doubled, {6, 7}, false, {}, withDoubled},
    };
    // A track chunk whose tag was zeroed, where a chunk of another kind holds an empty track
    // chunk, or a chunk in a track chunk's form stands too: the track is read, the empty chunk is
    // not; of two chunks in a track chunk's form both are read, as either may be the track.
    auto zeroedTag = [](Bytes file, size_t at) {
        std::fill_n(file.begin() + std::ptrdiff_t(at), 4, 0);
        return file;
    };
    auto insertedInto = [](Bytes file, size_t at, const Bytes& chunk) {
        file.insert(file.begin() + std::ptrdiff_t(at), chunk.begin(), chunk.end());
        return file;
    };
    SChannelsRead withStray = plain;
    ++withStray.notes[0];
    cases.push_back({"a zeroed tag and a chunk of another kind holding a track chunk",
                     insertedInto(zeroedTag(whole, chunkAt[2]), chunkAt[1], hidingATrack), {6, 6}, false,
                     {{3, "Piano", false, 1, {{3, "Piano"}}}}, plain});
    cases.push_back({"a zeroed tag and another chunk in a track chunk's form",
                     insertedInto(zeroedTag(whole, chunkAt[3]), chunkAt[1], inTrackForm), {6, 7}, false,
                     {{2, "Bass", false, 0, {{2, "", true}}}, {5, "Drums", false, 9, {{5, "Hi-hat only", true}}}},
                     withStray});
    // A count of thousands names the first few missing chunks and counts them all.
    for (int number = 8; number <= 0x8006; ++number)
        cases[5].damaged.push_back({number, ""});
    // Chunks of other kinds at every chunk boundary: printable or not, holding a track tag or
    // not, in a track chunk's form (a note and an end of track) or not.
    const std::pair<const char*, const Bytes*> kinds[] = {
        {"a chunk of another kind holding a track chunk", &hidingATrack},
        {"a chunk of another kind", &printable},
        {"a track chunk's form under a tag of no kind", &inTrackForm},
        {"a chunk under a tag of no kind", &notPrintable},
    };
    // Read as written where a reader in the wild skips it too: a chunk of another kind, or bytes
    // after the last chunk, which hold nothing to lose.
    for (const auto& [kind, chunk] : kinds)
        for (size_t at : chunkAt)
            cases.push_back({std::string(kind) + " at " + std::to_string(at), inserted(at, *chunk), {6, 6},
                             chunk == &printable || (chunk == &notPrintable && at == whole.size()), {}, plain});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKivSong song;
        CTrack::s_nNextId = 0;
        CMidiFile file(&song);
        ASSERT_EQ(ReadInto(song, c.file, &file), EOutcome::Read);
        EXPECT_EQ(ChannelsRead(song), c.read);
        EXPECT_EQ(file.GetTitle(), CString("Wikipedia MIDI (extended)"));
        EXPECT_EQ(file.GetTrackCount(), c.count);
        EXPECT_EQ(file.WasReadAsWritten(), c.asWritten);
        EXPECT_EQ(file.GetDamagedTracks(), c.damaged);
    }
}

// Where a chunk's length is wrong, it is read by its events to its end of track and the next chunk
// is found where they end: a track tag inside a text or a system-exclusive message is the event's
// data. The chunk is named, as one whose length was wrong; the one after it is whole.
TEST_F(MidiFileTest, ATrackTagInsideAnEventIsDataWhereAChunksLengthIsWrong)
{
    const Bytes text = {0x00, 0xFF, 0x01, 0x04, 'M', 'T', 'r', 'k'};
    const Bytes sysEx = {0x00, 0xF0, 0x05, 'M', 'T', 'r', 'k', 0xF7};
    const Bytes second = Concat({0x00, 0x91, 40, 90, 0x60, 0x81, 40, 0}, kEnd);
    const std::vector<SNote> both = {{0, 60, 100, 0, 480}, {1, 40, 90, 0, 480}};
    for (const Bytes* event : {&text, &sysEx}) {
        const Bytes first = Concat(Concat(Concat({0x00, 0xFF, 0x03, 0x04, 'L', 'e', 'a', 'd', 0x00, 0x90, 60, 100}, *event),
                                          {0x60, 0x80, 60, 0}),
                                   kEnd);
        const std::uint32_t length = std::uint32_t(first.size());
        for (const std::uint32_t wrong : {length + 1, length - 1, length + 3, length - 6, 0x01000000u}) {
            SCOPED_TRACE((event == &text ? "a text, length " : "a system-exclusive message, length ") +
                         std::to_string(wrong));
            // The lead's chunk comes second: the first chunk's name is the song's title.
            Bytes file = Smf(1, 96, {kEnd, first, second});
            const Bytes field = Be32(wrong);
            std::copy(field.begin(), field.end(), file.begin() + 14 + 8 + std::ptrdiff_t(kEnd.size()) + 4);
            CKivSong song;
            CTrack::s_nNextId = 0;
            CMidiFile reader(&song);
            ASSERT_EQ(ReadInto(song, file, &reader), EOutcome::Read);
            EXPECT_EQ(NotesOf(song), both);
            EXPECT_EQ(reader.GetDamagedTracks(),
                      (std::vector<CMidiFile::SDamagedTrack>{{2, "Lead", false, 0, {{2, "Lead"}}}}));
            EXPECT_EQ(reader.GetTrackCount(), (CMidiFile::STrackCount{3, 3}));
            EXPECT_FALSE(reader.WasReadAsWritten());
        }
    }
}

// The damage names every song track that lost channel messages, each once, by the name the track
// list shows, and with it each damaged chunk that fed it under a name of its own where another
// chunk gave the track its name.
TEST_F(MidiFileTest, DamageNamesEverySongTrackThatLostEventsOnce)
{
    auto named = [](const std::string& name) {
        Bytes bytes = {0x00, 0xFF, 0x03, BYTE(name.size())};
        bytes.insert(bytes.end(), name.begin(), name.end());
        return bytes;
    };
    const Bytes fiveByteDelta = {0x80, 0x80, 0x80, 0x80, 0x00, 0x90, 64, 100};
    // Channels 0, 1 and 2 in turn, then a delta time of five bytes: every channel loses its rest.
    Bytes interleaved = named("Song");
    for (int ch : {0, 1, 2})
        interleaved = Concat(interleaved, {0x00, BYTE(0x90 | ch), 60, 100, 0x60, BYTE(0x80 | ch), 60, 0});
    interleaved = Concat(Concat(interleaved, fiveByteDelta), kEnd);
    auto note = [](int ch) { return Bytes{0x00, BYTE(0x90 | ch), 60, 100, 0x60, BYTE(0x80 | ch), 60, 0}; };
    const Bytes cut = {0x00, 0x90};
    using Damaged = std::vector<CMidiFile::SDamagedTrack>;
    struct Case {
        const char* name;
        Bytes file;
        Damaged damaged;
    };
    const Case cases[] = {
        // Its chunk's name is the song's title.
        {"a format 0 file", Smf(0, 96, {interleaved}),
         {{1, "TRACK 1", false, 0, {{1, ""}}}, {1, "TRACK 2", false, 1, {{1, ""}}}, {1, "TRACK 3", false, 2, {{1, ""}}}}},
        {"chunks merged into one channel's track, the damaged one first",
         Smf(1, 96, {kEnd, Concat(Concat(named("Horn Melody"), note(0)), cut), Concat(Concat(named("Chord Intro"), note(0)), kEnd)}),
         {{2, "Chord Intro", false, 0, {{2, "Horn Melody", true}}}}},
        {"chunks merged into one channel's track, the damaged one naming it",
         Smf(1, 96, {kEnd, Concat(Concat(named("Chord Intro"), note(0)), kEnd), Concat(Concat(named("Horn Melody"), note(0)), cut)}),
         {{3, "Horn Melody", false, 0, {{3, "Horn Melody"}}}}},
        {"a chunk over two channels and another over one of them",
         Smf(1, 96, {kEnd, Concat(Concat(Concat(named("Duo"), note(1)), note(2)), cut), Concat(Concat(named("Solo"), note(2)), cut)}),
         {{2, "TRACK 2", false, 1, {{2, "Duo", true}}}, {2, "Solo", false, 2, {{2, "Duo", true}, {3, "Solo"}}}}},
        {"an unnamed chunk merged into a named track",
         Smf(1, 96, {kEnd, Concat(note(0), cut), Concat(Concat(named("Piano"), note(0)), kEnd)}),
         {{2, "Piano", false, 0, {{2, "", true}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKivSong song;
        CTrack::s_nNextId = 0;
        CMidiFile reader(&song);
        ASSERT_EQ(ReadInto(song, c.file, &reader), EOutcome::Read);
        EXPECT_EQ(reader.GetDamagedTracks(), c.damaged);
    }
}

// A file that holds track chunks of which not one could be read is refused, not opened empty.
TEST_F(MidiFileTest, AFileWithNoReadableTrackIsRefused)
{
    const Bytes noise = {0x00, 0x40, 0x40};
    const Bytes refused[] = {
        Smf(1, 96, {noise, noise}),
        Smf(0, 96, {noise}),
        Smf(1, 96, {}, 2),
        Smf(1, 96, {{0x00, 0xFF, 0x2F}}),
    };
    for (const Bytes& file : refused) {
        CKivSong song;
        CMidiFile reader(&song);
        EXPECT_THROW(reader.ReadBytes(file.data(), file.size()), CMidiFile::CNoReadableTrackException);
    }
    // A chunk read whole, if empty, or a damaged one that held an event, opens.
    const Bytes opened[] = {
        Smf(1, 96, {kEnd, noise}),
        Smf(1, 96, {{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}, noise}),
        Smf(1, 96, {}, 0),
    };
    for (const Bytes& file : opened) {
        CKivSong song;
        EXPECT_EQ(ReadInto(song, file), EOutcome::Read);
    }
}

TEST_F(MidiFileTest, UnknownChunkIsSkipped)
{
    Bytes bytes = Smf(0, 96, {Concat({0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0}, kEnd)});
    const Bytes junk = {'J', 'u', 'n', 'k', 0, 0, 0, 2, 'x', 'y'};
    bytes.insert(bytes.begin() + 14, junk.begin(), junk.end());
    ASSERT_EQ(ReadInto(m_song, bytes), EOutcome::Read);
    EXPECT_EQ(NotesOf(m_song), (std::vector<SNote>{{0, 60, 100, 0, 480}}));
}

// Every prefix of a real file reads or fails with the archive's exception.
TEST_F(MidiFileTest, EveryPrefixOfARealFile)
{
    const Bytes whole = ReadWholeFile(kiv::test::TestDataPath("/midi/songs/MIDI_sample-480.mid"));
    for (size_t length = 0; length <= whole.size(); ++length) {
        CKivSong song;
        ReadInto(song, Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(length)));
    }
}

TEST_F(MidiFileTest, TicksScaleFromTheFileDivision)
{
    ASSERT_EQ(ReadInto(m_song, Smf(0, 96, {Concat({0x30, 0x90, 60, 100, 0x30, 0x80, 60, 0}, kEnd)})),
              EOutcome::Read);
    EXPECT_EQ(NotesOf(m_song), (std::vector<SNote>{{0, 60, 100, 240, 480}}));
}

TEST_F(MidiFileTest, ChannelsFillTheirTracksAndTheDrumTrackIsNamed)
{
    ASSERT_EQ(ReadInto(m_song, Smf(0, 480,
                                   {Concat({0x00, 0x91, 60, 100, 0x83, 0x60, 0x81, 60, 0x40, 0x00,
                                            0x99, 36, 90, 0x00, 0xFF, 0x03, 0x02, 'T', 't'},
                                           kEnd)})),
              EOutcome::Read);
    EXPECT_EQ(m_song.GetTitle(), CString("Tt"));
    EXPECT_EQ(m_song.GetTracks().size(), 16u);
    CMidiTrack* one = TrackOnChannel(m_song, 1);
    CMidiTrack* drums = TrackOnChannel(m_song, 9);
    ASSERT_TRUE(one && drums);
    EXPECT_EQ(EventsOf(*one).size(), 1u);
    EXPECT_EQ(EventsOf(*one)[0]->GetC(), 0x40);  // the note-off's release velocity
    EXPECT_EQ(drums->GetKind(), TK_MIDI);
    EXPECT_EQ(drums->GetClef(0).GetCode(), 3);
    EXPECT_EQ(drums->GetName(), CString("TRACK 10"));
    EXPECT_EQ(TrackOnChannel(m_song, 0)->GetName(), CString("TRACK 1"));
    // The drum note has no note-off: it lasts to the next bar line.
    EXPECT_EQ(NotesOf(m_song)[1].start, 480);
    EXPECT_EQ(NotesOf(m_song)[1].end, 1920);
}

TEST_F(MidiFileTest, RegisteredParametersAndDroppedControllers)
{
    // 101 = 0, 100 = 0, 6 = 12; sustain and modulation; then 101/100 = 0 with an NRPN between.
    const Bytes body = {0x00, 0xB0, 101, 0, 0x00, 100, 0, 0x00, 6, 12, 0x00, 64, 127, 0x00, 1, 5,
                        0x00, 7, 90, 0x00, 101, 0, 0x00, 100, 0, 0x00, 98, 1, 0x00, 99, 2,
                        0x00, 6, 3};
    ASSERT_EQ(ReadInto(m_song, Smf(0, 480, {Concat(body, kEnd)})), EOutcome::Read);
    std::vector<const CMidiEvent*> events = EventsOf(*TrackOnChannel(m_song, 0));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]->GetKind(), MEK_RPN);
    EXPECT_EQ(events[0]->GetA(), 0);
    EXPECT_EQ(events[0]->GetB(), 12 * 256 + 6);
    EXPECT_EQ(events[1]->GetKind(), MEK_CONTROL_CHANGE);
    EXPECT_EQ(events[1]->GetA(), 7);
}

// Fine tuning takes its value from both data-entry bytes: a low byte before any high byte sets
// nothing (the value it would make, high byte unknown, is none a song file can hold), and once
// the high byte has come the low byte gives the value.
TEST_F(MidiFileTest, AFineTuningLowByteBeforeItsHighByteSetsNothing)
{
    const Bytes body = {0x00, 0xB0, 101, 0, 0x00, 100, 1, 0x00, 38, 0x10, 0x00, 6, 0x40, 0x00, 38, 0x20};
    ASSERT_EQ(ReadInto(m_song, Smf(0, 480, {Concat(body, kEnd)})), EOutcome::Read);
    std::vector<const CMidiEvent*> events = EventsOf(*TrackOnChannel(m_song, 0));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->GetKind(), MEK_RPN);
    EXPECT_EQ(events[0]->GetA(), 1);
    EXPECT_EQ(events[0]->GetB(), 0x4020);
}

TEST_F(MidiFileTest, ConductorAndChineseLyric)
{
    const std::string lyric = kiv::Utf8ToCp936Lossy("春天");
    Bytes body = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x58, 0x04, 3, 3, 24, 8,
                  0x00, 0xFF, 0x59, 0x02, 0xFE, 0x01, 0x00, 0xFF, 0x05, BYTE(lyric.size())};
    body.insert(body.end(), lyric.begin(), lyric.end());
    ASSERT_EQ(ReadInto(m_song, Smf(0, 480, {Concat(body, kEnd)})), EOutcome::Read);
    EXPECT_EQ(g_tempoMap.GetTempo(0), 500000);
    int numerator = 0, denominator = 0;
    CBeatMap::GetGlobal()->GetBeatAt(0, numerator, denominator);
    EXPECT_EQ(numerator, 3);
    EXPECT_EQ(denominator, 8);
    EXPECT_EQ(g_keySigMap.GetKeyAt(0), -2);
    std::vector<const CMidiEvent*> lyrics = EventsOf(*m_song.GetLyricsTrack());
    ASSERT_EQ(lyrics.size(), 1u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(lyrics[0]->GetData()), size_t(lyrics[0]->GetDataLength())),
              lyric);
    EXPECT_EQ(lyrics[0]->GetStem(), 0);
}

// What a round trip keeps, from the song and the conductor maps.
struct SSnapshot {
    std::vector<SNote> notes;
    // channel, tick, kind, a, b of program changes, controllers, pitch bends and RPNs
    std::vector<std::array<int, 5>> channelEvents;
    std::vector<std::pair<int, int>> tempos;
    std::vector<std::array<int, 3>> beats;
    std::vector<std::array<int, 3>> keys;
};

// Controller values repeated on a channel are written once, so they are compared once.
SSnapshot Snapshot(CKivSong& song)
{
    SSnapshot snap;
    snap.notes = NotesOf(song);
    for (CTrack* track : song.GetTracks()) {
        std::map<std::pair<int, int>, int> last;
        for (const CMidiEvent* e : EventsOf(*static_cast<CMusicTrack*>(track))) {
            const int kind = e->GetKind();
            if (kind != MEK_PROGRAM_CHANGE && kind != MEK_CONTROL_CHANGE && kind != MEK_PITCH_BEND &&
                kind != MEK_RPN)
                continue;
            if (kind == MEK_CONTROL_CHANGE || kind == MEK_PITCH_BEND) {
                const std::pair<int, int> key = {kind, kind == MEK_PITCH_BEND ? 0 : e->GetA()};
                const int value = kind == MEK_PITCH_BEND ? e->GetA() : e->GetB();
                const bool repeatable = kind == MEK_CONTROL_CHANGE && (e->GetA() == 0 || e->GetA() == 32);
                auto it = last.find(key);
                if (!repeatable && it != last.end() && it->second == value)
                    continue;
                last[key] = value;
            }
            snap.channelEvents.push_back({e->GetChannel(), e->GetTick(), kind, e->GetA(), e->GetB()});
        }
    }
    std::sort(snap.channelEvents.begin(), snap.channelEvents.end());
    for (const auto& entry : g_tempoMap)
        snap.tempos.push_back({entry.first, static_cast<const CTempoEvent*>(entry.second)->GetTempo()});
    for (const auto& entry : *CBeatMap::GetGlobal()) {
        const auto* beat = static_cast<const CBeatEvent*>(entry.second);
        snap.beats.push_back({beat->GetTick(), beat->GetNumerator(), beat->GetDenominator()});
    }
    for (const auto& entry : g_keySigMap) {
        const auto* key = static_cast<const CKeySigEvent*>(entry.second);
        snap.keys.push_back({key->GetTick(), key->GetKey(), key->IsMinor() ? 1 : 0});
    }
    return snap;
}

void ExpectSameSnapshot(const SSnapshot& a, const SSnapshot& b)
{
    EXPECT_EQ(a.notes, b.notes);
    EXPECT_EQ(a.channelEvents, b.channelEvents);
    EXPECT_EQ(a.tempos, b.tempos);
    EXPECT_EQ(a.beats, b.beats);
    EXPECT_EQ(a.keys, b.keys);
}

size_t CountOf(const Bytes& haystack, const Bytes& needle)
{
    size_t count = 0;
    for (auto it = haystack.begin();
         (it = std::search(it, haystack.end(), needle.begin(), needle.end())) != haystack.end(); ++it)
        ++count;
    return count;
}

// Every song of the test data reads back from its own export with the same music.
TEST_F(MidiFileTest, SongsSurviveExportAndImport)
{
    for (const auto& entry :
         std::filesystem::directory_iterator(kiv::test::TestDataPath("/midi/songs"))) {
        SCOPED_TRACE(entry.path().filename().string());
        auto first = std::make_unique<CKivSong>();
        CTrack::s_nNextId = 0;
        ASSERT_EQ(ReadInto(*first, ReadWholeFile(entry.path().string())), EOutcome::Read);
        const SSnapshot before = Snapshot(*first);
        const Bytes written = CMidiFile(first.get()).WriteBytes();
        first.reset();
        CKivSong second;
        CTrack::s_nNextId = 0;
        ASSERT_EQ(ReadInto(second, written), EOutcome::Read);
        ExpectSameSnapshot(before, Snapshot(second));
        EXPECT_EQ(CMidiFile(&second).WriteBytes(), written);
    }
}

CMidiTrack* AddTrack(CKivSong& song, int channel)
{
    auto* track = new CMidiTrack;
    track->SetChannel(channel);
    song.AddTrack(track, false);
    return track;
}

void AddEvent(CKivSong& song, CMidiTrack* track, CMidiEvent* event)
{
    ASSERT_TRUE(song.InsertTrackEvent(track, event));
}

// A small song in 3/8 with a controller pair, an RPN and a Chinese lyric, byte for byte.
TEST_F(MidiFileTest, GoldenBytesOfASmallSong)
{
    m_song.SetTitle("歌");
    CBeatMap::GetGlobal()->SetBeatAtMeasure(0, 3, 8);
    CMidiTrack* track = AddTrack(m_song, 0);
    track->SetName("Pf");
    AddEvent(m_song, track, new CMidiEvent(0, 0, 0, MEK_CONTROL_CHANGE, 7, 100, 0, 0));
    AddEvent(m_song, track, new CMidiEvent(0, 0, 0, MEK_CONTROL_CHANGE, 7, 100, 0, 0));
    AddEvent(m_song, track, new CMidiEvent(0, 0, 0, MEK_CONTROL_CHANGE, 0, 1, 0, 0));
    AddEvent(m_song, track, new CMidiEvent(0, 0, 0, MEK_CONTROL_CHANGE, 0, 1, 0, 0));
    AddEvent(m_song, track, new CMidiEvent(0, 0, 0, MEK_RPN, 0, 12 * 256 + 6, 0, 0));
    auto* note = new CMidiEvent(0, 0, 120, MEK_NOTE, 60, 100, 0, 240);
    note->SetC(64);
    AddEvent(m_song, track, note);
    const std::string lyric = kiv::Utf8ToCp936Lossy("春");
    auto* word = new CMidiEvent(0, 0, 120, MEK_META, int(lyric.size()),
                                reinterpret_cast<const BYTE*>(lyric.data()));
    word->SetA(META_LYRIC);
    word->SetStem(0);
    m_song.AddEventToPart(word, m_song.PreparePart(m_song.GetLyricsTrack(), 120));
    m_song.UpdateEnd(true);

    const Bytes written = CMidiFile(&m_song).WriteBytes();
    const Bytes expected = Concat(
        Smf(1, 480,
            {{0x00, 0xFF, 0x03, 0x02, 0xB8, 0xE8,                           // title "歌" in CP936
              0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,                     // 120 BPM
              0x00, 0xFF, 0x58, 0x04, 0x03, 0x03, 0x18, 0x08,               // 3/8
              0x00, 0xFF, 0x59, 0x02, 0x00, 0x00,                           // C major
              0x00, 0xF0, 0x07, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x64, 0xF7,   // master volume
              0x78, 0xFF, 0x05, 0x02, 0xB4, 0xBA,                           // lyric "春"
              0x8F, 0x78, 0xFF, 0x2F, 0x00}},  // at the song's end (three bars of 3/8)
            2),
        Concat({'M', 'T', 'r', 'k', 0, 0, 0, 38},
               {0x00, 0xFF, 0x03, 0x02, 'P', 'f',                  // track name
                0x00, 0xB0, 0x07, 100,                             // volume, once
                0x00, 0x00, 0x01, 0x00, 0x00, 0x01,                // bank select, twice
                0x00, 0x65, 0x00, 0x00, 0x64, 0x00, 0x00, 0x06, 12,  // RPN 0 = 12
                0x78, 0x90, 60, 100,                               // the note
                0x81, 0x70, 0x80, 60, 64,                          // its release velocity
                0x00, 0xFF, 0x2F, 0x00}));
    EXPECT_EQ(written, expected);
}

// Bars 1 to 4 repeated once: written as 1-4, 1-4, 5, with the title once.
TEST_F(MidiFileTest, RepeatsArePlayedOut)
{
    constexpr int kBar = 1920;
    m_song.SetTitle("T");
    CMidiTrack* track = AddTrack(m_song, 0);
    for (int bar = 0; bar < 5; ++bar)
        AddEvent(m_song, track, new CMidiEvent(0, 0, bar * kBar, MEK_NOTE, 60 + bar, 100, 0, 480));
    auto* start = new CRepeatEvent(RMT_REPEAT_START);
    start->SetTick(0);
    m_song.GetRepeatTrack()->AddEvent(start);
    auto* end = new CRepeatEvent(RMT_REPEAT_END);
    end->SetNumber(1);
    end->SetTick(4 * kBar - 1);
    m_song.GetRepeatTrack()->AddEvent(end);
    m_song.UpdateEnd(true);

    const Bytes written = CMidiFile(&m_song).WriteBytes();
    EXPECT_EQ(CountOf(written, {0xFF, 0x03, 0x01, 'T'}), 1u);
    CKivSong again;
    ASSERT_EQ(ReadInto(again, written), EOutcome::Read);
    std::vector<SNote> expected;
    const int order[] = {0, 1, 2, 3, 0, 1, 2, 3, 4};
    for (int i = 0; i < 9; ++i)
        expected.push_back({0, 60 + order[i], 100, i * kBar, i * kBar + 480});
    // NotesOf lists the notes sorted, not in play order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(NotesOf(again), expected);
}

// Notes of one channel from two chunks close first in, first out per key in tick order; a
// note-off that closes nothing stays; a note longer than a whole note becomes a tied chain.
TEST_F(MidiFileTest, NotesCloseAcrossChunks)
{
    const Bytes first = {0x00, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0,  // 60 from 0 to 480
                         0x00, 0x90, 64, 90, 0xA5, 0x40, 0x80, 64, 0};   // 64 from 480 to 5280
    const Bytes second = {0x81, 0x70, 0x90, 60, 80, 0x87, 0x40, 0x80, 60, 0x22,  // 60 from 240
                          0x00, 0x80, 62, 0};                                      // stray off
    ASSERT_EQ(ReadInto(m_song, Smf(1, 480, {Concat(first, kEnd), Concat(second, kEnd)})),
              EOutcome::Read);
    EXPECT_EQ(NotesOf(m_song), (std::vector<SNote>{{0, 60, 80, 240, 1200},
                                                   {0, 60, 100, 0, 480},
                                                   {0, 64, 90, 480, 5280}}));
    int strayOffs = 0, pieces = 0;
    for (const CMidiEvent* e : EventsOf(*TrackOnChannel(m_song, 0))) {
        strayOffs += e->GetKind() == MEK_NOTE_OFF && e->GetA() == 62 && e->GetTick() == 1200;
        pieces += e->GetKind() == MEK_NOTE && e->GetA() == 64;
        if (e->GetKind() == MEK_NOTE && e->GetA() == 60 && e->GetTick() == 240) {
            EXPECT_EQ(e->GetC(), 0x22);
        }
    }
    EXPECT_EQ(strayOffs, 1);
    EXPECT_EQ(pieces, 3);  // 4800 ticks: 1920 + 1920 + 960
}

// A note held for some hundred thousand bars would split into more notes than the file could
// justify, and play longer than playback can count: it is as long as a note may be, and no longer
// than the 999 bars the song may hold, a chain of whole notes.
TEST_F(MidiFileTest, ANoteHeldForAgesIsAsLongAsANoteMayBe)
{
    const Bytes body = {0x00, 0x90, 60, 100, 0xBF, 0xFF, 0xFF, 0x70, 0x80, 60, 0};
    ASSERT_EQ(ReadInto(m_song, Smf(0, 480, {Concat(body, kEnd)})), EOutcome::Read);
    const int longest = std::min(CMidiEvent::kMaxNoteLength, 999 * 1920);
    const std::vector<const CMidiEvent*> events = EventsOf(*TrackOnChannel(m_song, 0));
    EXPECT_EQ(events.size(), size_t((longest + 1919) / 1920));
    EXPECT_EQ(NotesOf(m_song), (std::vector<SNote>{{0, 60, 100, 0, longest}}));
}

// A 600-bar song repeated whole unrolls to the 999-bar limit, with one warning, in one pass
// over the play order (not tick by tick).
TEST_F(MidiFileTest, UnrollingStopsAtTheBarLimitWithOneWarning)
{
    constexpr int kBar = 1920;
    constexpr int kBars = 600;
    CMidiTrack* track = AddTrack(m_song, 0);
    for (int bar = 0; bar < kBars; ++bar)
        AddEvent(m_song, track, new CMidiEvent(0, 0, bar * kBar, MEK_NOTE, 60, 100, 0, 480));
    auto* start = new CRepeatEvent(RMT_REPEAT_START);
    start->SetTick(0);
    m_song.GetRepeatTrack()->AddEvent(start);
    auto* end = new CRepeatEvent(RMT_REPEAT_END);
    end->SetNumber(1);
    end->SetTick(kBars * kBar - 1);
    m_song.GetRepeatTrack()->AddEvent(end);
    m_song.UpdateEnd(true);

    RecordingMidiAlerts alerts;
    const Bytes written = CMidiFile(&m_song).WriteBytes();
    ASSERT_EQ(alerts.Shown().size(), 1u);
    EXPECT_EQ(alerts.Shown()[0].kind, EMidiAlert::Warning);
    EXPECT_EQ(alerts.Shown()[0].text,
              CString("展开反复记号后小节数超过了 999。超过 999 小节的部分将判定为无效。"));
    CKivSong again;
    ASSERT_EQ(ReadInto(again, written), EOutcome::Read);
    const std::vector<SNote> notes = NotesOf(again);
    ASSERT_EQ(notes.size(), 999u);
    EXPECT_EQ(notes.back().start, 998 * kBar);
}

// A song has at most 999 bars: a file that reaches past them is read up to them and no further.
// What lies after is not loaded, a note sounding on past them ends there, the song ends there,
// and the read says so to its caller, which tells the user in its own words (the reader shows no
// warning of its own: the export's words are about repeats unrolled, which a read does not do).
TEST_F(MidiFileTest, AFileLongerThan999BarsIsReadUpToThemAndSaysSo)
{
    constexpr int kLimit = 999 * 1920;
    auto varLen = [](int value) {
        Bytes bytes = {BYTE(value & 0x7F)};
        for (value >>= 7; value; value >>= 7)
            bytes.insert(bytes.begin(), BYTE(0x80 | (value & 0x7F)));
        return bytes;
    };
    struct SCase {
        const char* what;
        int start, length;
        bool cut;
        std::vector<SNote> late;  // the two notes as they are read, after the one of bar 1
    };
    const SCase cases[] = {
        {"the last note ends on bar 1000's line", kLimit - 480, 480, false,
         {{0, 60, 100, kLimit - 480, kLimit}, {0, 64, 100, kLimit - 480, kLimit}}},
        {"a note sounds into bar 1000", kLimit - 480, 481, true,
         {{0, 60, 100, kLimit - 480, kLimit}, {0, 64, 100, kLimit - 480, kLimit}}},
        {"notes start in bar 1000", kLimit, 480, true, {}},
        {"notes start in bar 1500", 1499 * 1920, 480, true, {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes body = {0x00, 0x90, 48, 100, 0x83, 0x60, 0x80, 48, 0};
        body = Concat(body, varLen(c.start - 480));
        for (int key : {60, 64})  // two notes, one message
            body = Concat(body, Bytes{0x90, BYTE(key), 100, 0x00});
        body.pop_back();
        body = Concat(body, varLen(c.length));
        body = Concat(body, {0x80, 60, 0, 0x00, 0x80, 64, 0});
        RecordingMidiAlerts alerts;
        CKivSong song;
        CTrack::s_nNextId = 0;
        CMidiFile file(&song);
        ASSERT_EQ(ReadInto(song, Smf(0, 480, {Concat(body, kEnd)}), &file), EOutcome::Read);
        EXPECT_TRUE(alerts.Shown().empty());
        EXPECT_EQ(file.WasCutAtBarLimit(), c.cut);
        std::vector<SNote> expected = {{0, 48, 100, 0, 480}};
        expected.insert(expected.end(), c.late.begin(), c.late.end());
        EXPECT_EQ(NotesOf(song), expected);
        EXPECT_LE(song.GetSongEnd(), kLimit);
        for (const auto& part : TrackOnChannel(song, 0)->GetParts())
            EXPECT_LE(part.second->GetTick() + part.second->GetLength(), kLimit);
    }
}

// Names, lyrics and markers travel as CP936 bytes both ways.
TEST_F(MidiFileTest, TextsAreCp936InTheFile)
{
    const std::string name = kiv::Utf8ToCp936Lossy("钢琴");
    const std::string marker = kiv::Utf8ToCp936Lossy("副歌");
    Bytes conductor = {0x00, 0xFF, 0x06, BYTE(marker.size())};
    conductor.insert(conductor.end(), marker.begin(), marker.end());
    Bytes piano = {0x00, 0xFF, 0x03, BYTE(name.size())};
    piano.insert(piano.end(), name.begin(), name.end());
    piano = Concat(piano, {0x00, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0});
    ASSERT_EQ(ReadInto(m_song, Smf(1, 480, {Concat(conductor, kEnd), Concat(piano, kEnd)})),
              EOutcome::Read);
    EXPECT_EQ(TrackOnChannel(m_song, 0)->GetName(), CString("钢琴"));
    const std::vector<const CMidiEvent*> memo = EventsOf(*m_song.GetMemoTrack());
    ASSERT_EQ(memo.size(), 1u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(memo[0]->GetData()), size_t(memo[0]->GetDataLength())),
              marker);

    const Bytes written = CMidiFile(&m_song).WriteBytes();
    for (const std::string& text : {name, marker}) {
        Bytes needle = {BYTE(text.size())};
        needle.insert(needle.end(), text.begin(), text.end());
        EXPECT_EQ(CountOf(written, needle), 1u);
    }
}

// ---- Import fidelity ----

const std::string kEdge = kiv::test::TestDataPath("/midi/edge/");

// The scale the edge files promise: eight quarter notes from C5 up, one after the other.
std::vector<SNote> CMajorScale(int channel = 0, int velocity = 127)
{
    std::vector<SNote> notes;
    const int keys[] = {60, 62, 64, 65, 67, 69, 71, 72};
    for (int i = 0; i < 8; ++i)
        notes.push_back({channel, keys[i], velocity, i * 480, i * 480 + 480});
    return notes;
}

// The texts of a special track as (tick, text).
std::vector<std::pair<int, std::string>> TextsOf(const CMusicTrack& track)
{
    std::vector<std::pair<int, std::string>> texts;
    for (const CMidiEvent* e : EventsOf(track))
        texts.emplace_back(e->GetTick(),
                           std::string(reinterpret_cast<const char*>(e->GetData()), size_t(e->GetDataLength())));
    return texts;
}

// System common and real-time bytes inside a track never take the notes after them: every one of
// the edge files reads as the scale it promises, "Thank you!" after it.
TEST_F(MidiFileTest, IllegalSystemBytesKeepTheNotesAfterThem)
{
    for (const char* name : {"f1-xx", "f2-xx-xx", "f3-xx", "f4", "f5", "f6", "f8", "f9", "fa", "fb",
                             "fc", "fd", "fe", "all"}) {
        const std::string file = std::string("test-illegal-message-") + name + ".mid";
        SCOPED_TRACE(file);
        CKivSong song;
        CTrack::s_nNextId = 0;
        ASSERT_EQ(ReadInto(song, ReadWholeFile(kEdge + file)), EOutcome::Read);
        EXPECT_EQ(NotesOf(song), CMajorScale());
        const auto texts = TextsOf(*song.GetCodeNameTrack());
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.back(), (std::pair<int, std::string>{8 * 480, "Thank you!"}));
    }
}

// The same in small files: a real-time byte right before a status byte is skipped, one followed
// by a data byte is an event of its own; a system common message takes its data bytes along.
TEST_F(MidiFileTest, RealTimeAndSystemCommonBytesBetweenMessages)
{
    const std::vector<SNote> note = {{0, 60, 100, 0, 480}};
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"real-time byte before a status", {0x00, 0xF8, 0x90, 60, 100, 0x60, 0x80, 60, 0}},
        {"real-time bytes as events", {0x00, 0xF8, 0x00, 0xFE, 0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0}},
        {"real-time event inside running status", {0x00, 0x90, 60, 100, 0x30, 0xFA, 0x30, 60, 0}},
        {"song position with its two data bytes", {0x00, 0xF2, 0x10, 0x20, 0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0}},
    };
    for (const auto& [what, body] : cases) {
        SCOPED_TRACE(what);
        CKivSong song;
        CTrack::s_nNextId = 0;
        ASSERT_EQ(ReadInto(song, Smf(0, 96, {Concat(body, kEnd)})), EOutcome::Read);
        EXPECT_EQ(NotesOf(song), note);
    }
}

// A data byte right after a system-exclusive or meta message continues the running status that
// was in effect before it.
TEST_F(MidiFileTest, RunningStatusSurvivesSystemExclusiveAndMetaMessages)
{
    for (const char* file : {"test-running-status-sysex.mid", "test-running-status-metaevent.mid"}) {
        SCOPED_TRACE(file);
        CKivSong song;
        CTrack::s_nNextId = 0;
        ASSERT_EQ(ReadInto(song, ReadWholeFile(kEdge + file)), EOutcome::Read);
        EXPECT_EQ(NotesOf(song), CMajorScale());
    }
    const Bytes body = {0x00, 0x91, 60, 100, 0x00, 0xF0, 0x03, 0x43, 0x10, 0xF7, 0x60, 60, 0,
                        0x00, 0xFF, 0x01, 0x01, 'x', 0x00, 62, 90, 0x60, 62, 0};
    ASSERT_EQ(ReadInto(m_song, Smf(0, 96, {Concat(body, kEnd)})), EOutcome::Read);
    EXPECT_EQ(NotesOf(m_song), (std::vector<SNote>{{1, 60, 100, 0, 480}, {1, 62, 90, 480, 960}}));
}

// A format 0 file that announces two chunks has both read; the second chunk's name names its
// channel's track, the first's is the title.
TEST_F(MidiFileTest, FormatZeroFileWithSeveralChunksReadsThemAll)
{
    ASSERT_EQ(ReadInto(m_song, ReadWholeFile(kEdge + "test-2-tracks-type-0.mid")), EOutcome::Read);
    // Both chunks start a quarter note in.
    std::vector<SNote> expected;
    const int naturals[] = {60, 62, 64, 65, 67, 69, 71, 72};
    const int sharps[] = {61, 63, 65, 66, 68, 70, 72, 73};
    for (int i = 0; i < 8; ++i) {
        expected.push_back({0, naturals[i], 127, 480 + i * 480, 960 + i * 480});
        expected.push_back({1, sharps[i], 127, 480 + i * 480, 960 + i * 480});
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(NotesOf(m_song), expected);

    CKivSong small;
    CTrack::s_nNextId = 0;
    const Bytes first = {0x00, 0xFF, 0x03, 0x01, 'A', 0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0};
    const Bytes second = {0x00, 0xFF, 0x03, 0x01, 'B', 0x00, 0x93, 64, 100, 0x60, 0x83, 64, 0};
    ASSERT_EQ(ReadInto(small, Smf(0, 96, {Concat(first, kEnd), Concat(second, kEnd)})), EOutcome::Read);
    EXPECT_EQ(small.GetTitle(), CString("A"));
    EXPECT_EQ(TrackOnChannel(small, 3)->GetName(), CString("B"));
    EXPECT_EQ(NotesOf(small).size(), 2u);
}

// (start tick, accidentals) of every key-signature section.
std::vector<std::pair<int, int>> KeySections()
{
    std::vector<std::pair<int, int>> sections;
    for (const auto& entry : g_keySigMap)
        sections.emplace_back(entry.second->GetTick(), static_cast<const CKeySigEvent*>(entry.second)->GetKey());
    return sections;
}

// A key change inside a bar moves to the start of its bar; the open end of the map is not a
// change of its own.
TEST_F(MidiFileTest, KeyChangesInsideABarMoveToItsStart)
{
    constexpr int kBar = 1920;
    auto keyAt = [](int delta, int key) {
        // A delta of up to two bytes at division 480, then the key-signature message.
        Bytes bytes;
        if (delta >= 128)
            bytes.push_back(BYTE(0x80 | (delta >> 7)));
        bytes.push_back(BYTE(delta & 0x7F));
        bytes.insert(bytes.end(), {0xFF, 0x59, 0x02, BYTE(key), 0x00});
        return bytes;
    };
    struct SCase {
        const char* what;
        Bytes body;
        std::vector<std::pair<int, int>> sections;
        int songEnd;  // the song reaches over the bar of the last change
    };
    const std::vector<SCase> cases = {
        {"the last change, in the third bar", keyAt(2 * kBar + 480, 2), {{0, 0}, {2 * kBar, 2}},
         3 * kBar},
        {"two in one bar: the later holds", Concat(keyAt(kBar + 480, 2), keyAt(480, 3)),
         {{0, 0}, {kBar, 3}}, 2 * kBar},
        {"on a bar line and inside the next bar", Concat(keyAt(kBar, -1), keyAt(kBar + 960, -2)),
         {{0, 0}, {kBar, -1}, {2 * kBar, -2}}, 3 * kBar},
        {"inside the first bar", keyAt(240, 4), {{0, 4}}, kBar},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        g_keySigMap.Reset();
        CKivSong song;
        CTrack::s_nNextId = 0;
        const Bytes note = {0x00, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0};
        ASSERT_EQ(ReadInto(song, Smf(1, 480, {Concat(c.body, kEnd), Concat(note, kEnd)})),
                  EOutcome::Read);
        EXPECT_EQ(KeySections(), c.sections);
        EXPECT_EQ(song.GetSongEnd(), c.songEnd);
    }
}

// A staff's key at the song's start: the song's, or the key its own chunk starts in where the
// parts of a file are in different keys (a key the song's map cannot hold for every staff).
TEST_F(MidiFileTest, APartInAKeyOfItsOwnKeepsItOnItsStaff)
{
    auto key = [](int delta, int accidentals) {
        return Bytes{BYTE(delta), 0xFF, 0x59, 0x02, BYTE(accidentals), 0x00};
    };
    auto part = [](int channel, const Bytes& keys) {
        return Concat(Concat(keys, {0x00, BYTE(0x90 | channel), 69, 100, 0x60, BYTE(0x80 | channel), 69, 0}), kEnd);
    };
    const Bytes conductor = Concat({0x00, 0xFF, 0x58, 0x04, 4, 2, 24, 8}, kEnd);
    const Bytes inC = key(0, 0);
    struct SStaff {
        int channel, accidentals;
        bool own;
    };
    struct SCase {
        const char* what;
        Bytes file;
        int songKey;
        std::vector<SStaff> staves;  // those not named take the song's key
    };
    const std::vector<SCase> cases = {
        {"A major in two solo parts, C in the others and in a chunk without messages",
         Smf(1, 480, {conductor, part(0, key(0, 3)), part(1, key(0, 3)), part(2, inC), part(3, inC),
                      Concat(inC, kEnd)}),
         0, {{0, 3, true}, {1, 3, true}, {2, 0, false}, {3, 0, false}}},
        {"the conductor's key holds over a part's at the same tick",
         Smf(1, 480, {Concat(inC, kEnd), part(0, key(0, 2))}), 0, {{0, 2, true}, {1, 0, false}}},
        {"a key only in a part is the song's", Smf(1, 480, {conductor, part(0, key(0, 2))}), 2,
         {{0, 2, false}, {5, 2, false}}},
        {"parts that agree with the conductor", Smf(1, 480, {Concat(key(0, -2), kEnd), part(0, key(0, -2))}), -2,
         {{0, -2, false}}},
        {"one chunk of two channels",
         Smf(0, 480, {Concat(Concat(key(0, 4), {0x00, 0x90, 69, 100, 0x00, 0x91, 69, 100, 0x60, 0x80, 69, 0, 0x00,
                                                0x81, 69, 0}),
                             kEnd)}),
         4, {{0, 4, false}, {1, 4, false}}},
        {"the drum part has no key", Smf(1, 480, {Concat(inC, kEnd), part(9, key(0, 3))}), 0, {{9, 0, false}}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes written;
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round == 0 ? "read" : "written and read again");
            g_keySigMap.Reset();
            CKivSong song;
            CTrack::s_nNextId = 0;
            ASSERT_EQ(ReadInto(song, round == 0 ? c.file : written), EOutcome::Read);
            EXPECT_EQ(KeySections(), (std::vector<std::pair<int, int>>{{0, c.songKey}}));
            for (int channel = 0; channel < 16; ++channel) {
                SCOPED_TRACE(channel);
                SStaff expected{channel, channel == 9 ? 0 : c.songKey, false};
                for (const SStaff& staff : c.staves)
                    if (staff.channel == channel)
                        expected = staff;
                const CScale& scale = TrackOnChannel(song, channel)->GetScale(0);
                EXPECT_EQ(scale.GetAccidentals(), expected.accidentals);
                EXPECT_EQ(scale.IsOwnKey(), expected.own);
            }
            const Bytes again = CMidiFile(&song).WriteBytes();
            if (round == 1)
                EXPECT_EQ(again, written);
            written = again;
        }
    }
}

// The master-volume message's value byte, the sixth, is the volume; its bytes stay as read.
TEST_F(MidiFileTest, MasterVolumeTakesItsValueByte)
{
    const std::vector<std::array<int, 3>> cases = {
        {0x00, 0x64, 100}, {0x7F, 0x7F, 127}, {0x7F, 0x00, 0}, {0x12, 0x40, 64}};
    for (const auto& [low, high, volume] : cases) {
        SCOPED_TRACE(volume);
        CKivSong song;
        CTrack::s_nNextId = 0;
        const Bytes body = {0x83, 0x60, 0xF0, 0x07, 0x7F, 0x7F, 0x04, 0x01, BYTE(low), BYTE(high), 0xF7};
        ASSERT_EQ(ReadInto(song, Smf(0, 480, {Concat(body, kEnd)})), EOutcome::Read);
        const CMidiEvent* read = nullptr;
        for (const CMidiEvent* e : EventsOf(*song.GetVolumeTrack()))
            if (e->GetTick() == 480)
                read = e;
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->GetType(), EET_VOLUME);
        EXPECT_EQ(read->GetB(), volume);
        ASSERT_EQ(read->GetDataLength(), 6);
        EXPECT_EQ(read->GetData()[4], low);
        EXPECT_EQ(read->GetData()[5], high);
    }
}

// Tempo changes from several chunks land in the map as if set one by one in file order, and a
// file cut short keeps those read before the cut.
TEST_F(MidiFileTest, TempoChangesFromSeveralChunks)
{
    auto tempo = [](int delta, int value) {
        return Bytes{BYTE(0x80 | (delta >> 7)), BYTE(delta & 0x7F), 0xFF, 0x51, 0x03,
                     BYTE(value >> 16), BYTE(value >> 8), BYTE(value)};
    };
    const Bytes first = Concat(Concat(tempo(0, 600000), tempo(960, 400000)), kEnd);
    const Bytes second = Concat(Concat(tempo(480, 300000), tempo(480, 450000)), kEnd);
    ASSERT_EQ(ReadInto(m_song, Smf(1, 480, {first, second})), EOutcome::Read);
    std::vector<std::pair<int, int>> sections;
    for (const auto& entry : g_tempoMap)
        sections.emplace_back(entry.second->GetTick(), entry.second->GetTempo());
    EXPECT_EQ(sections, (std::vector<std::pair<int, int>>{{0, 600000}, {480, 300000}, {960, 450000}}));
    EXPECT_DOUBLE_EQ(g_tempoMap.TickToSeconds(960), 0.6 + 0.3);

    g_tempoMap.Reset();
    CKivSong cut;
    Bytes damaged = Smf(1, 480, {first, second});
    damaged.resize(damaged.size() - 6);
    EXPECT_EQ(ReadInto(cut, damaged), EOutcome::Read);
    EXPECT_EQ(g_tempoMap.GetTempo(1000), 400000);
}

// ---- Export ----

// Every file of the test data that reads is written as a whole file with every note closed, and
// that file read and written again gives the same bytes.
TEST_F(MidiFileTest, ExportsOfTheTestDataAreWholeAndStable)
{
    int files = 0;
    for (const char* dir : {"/midi/edge", "/midi/songs"}) {
        for (const auto& entry : std::filesystem::directory_iterator(kiv::test::TestDataPath() + dir)) {
            SCOPED_TRACE(entry.path().filename().string());
            Bytes written;
            {
                CKivSong song;
                CTrack::s_nNextId = 0;
                if (ReadInto(song, ReadWholeFile(entry.path().string())) != EOutcome::Read)
                    continue;
                written = CMidiFile(&song).WriteBytes();
            }
            ++files;
            EXPECT_EQ(CheckWrittenSmf(written), "");
            CKivSong again;
            CTrack::s_nNextId = 0;
            ASSERT_EQ(ReadInto(again, written), EOutcome::Read);
            EXPECT_EQ(CMidiFile(&again).WriteBytes(), written);
        }
    }
    EXPECT_GT(files, 60);
}

// The signatures of the program's beat map: start tick, numerator and denominator of each.
std::vector<std::tuple<int, int, int>> Signatures()
{
    std::vector<std::tuple<int, int, int>> out;
    for (const auto& entry : *CBeatMap::GetGlobal())
        out.emplace_back(entry.second->GetTick(), entry.second->GetNumerator(), entry.second->GetDenominator());
    return out;
}

// A song whose closing bar is filled to its end, or holds only what a file does not carry (a
// repeated controller), keeps its bars through an export, an import and another export: the
// song's end and its signatures come back as they were.
TEST_F(MidiFileTest, TheClosingBarSurvivesExportAndImport)
{
    constexpr int kBar = 1920;
    struct Case {
        const char* name;
        int closingNumerator;  // 0: the bar goes on in 4/4
        std::function<CMidiEvent*()> closing;
        int end;
    };
    const Case cases[] = {
        {"a note filling a closing 6/4 bar", 6,
         [] { return new CMidiEvent(0, 0, 2 * kBar, MEK_NOTE, 64, 100, 0, 6 * 480); }, 2 * kBar + 6 * 480},
        {"a repeated controller in a closing 6/4 bar", 6,
         [] { return new CMidiEvent(0, 0, 2 * kBar + 480, MEK_CONTROL_CHANGE, 7, 100, 0, 0); }, 2 * kBar + 6 * 480},
        {"a repeated controller in a closing 4/4 bar", 0,
         [] { return new CMidiEvent(0, 0, 2 * kBar + 480, MEK_CONTROL_CHANGE, 7, 100, 0, 0); }, 3 * kBar},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes first;
        std::vector<std::tuple<int, int, int>> signatures;
        {
            CKivSong song;
            CTrack::s_nNextId = 0;
            CMidiTrack* track = AddTrack(song, 0);
            for (int channel = 1; channel < 16; ++channel)
                AddTrack(song, channel);  // as an import makes them
            AddEvent(song, track, new CMidiEvent(0, 0, 0, MEK_CONTROL_CHANGE, 7, 100, 0, 0));
            AddEvent(song, track, new CMidiEvent(0, 0, 0, MEK_NOTE, 60, 100, 0, 480));
            if (c.closingNumerator) {
                ASSERT_TRUE(song.AddTimeSignature(2 * kBar, CBeatEvent(c.closingNumerator, 4, 2 * kBar)));
            }
            AddEvent(song, track, c.closing());
            song.UpdateEnd(false);
            ASSERT_EQ(song.GetSongEnd(), c.end);
            signatures = Signatures();
            first = CMidiFile(&song).WriteBytes();
        }
        CKivSong again;
        CTrack::s_nNextId = 0;
        ASSERT_EQ(ReadInto(again, first), EOutcome::Read);
        EXPECT_EQ(again.GetSongEnd(), c.end);
        EXPECT_EQ(Signatures(), signatures);
        const Bytes second = CMidiFile(&again).WriteBytes();
        CKivSong third;
        CTrack::s_nNextId = 0;
        ASSERT_EQ(ReadInto(third, second), EOutcome::Read);
        EXPECT_EQ(third.GetSongEnd(), c.end);
        EXPECT_EQ(Signatures(), signatures);
        EXPECT_EQ(CMidiFile(&third).WriteBytes(), second);
    }
}

// The ticks where the song's bars start, up to the song's end.
std::vector<int> BarStarts(const CKivSong& song)
{
    std::vector<int> starts;
    const CBeatMap& beats = *CBeatMap::GetGlobal();
    for (int measure = 0;; ++measure) {
        const int tick = beats.MeasureToTick(measure, 0, 0);
        if (tick >= song.GetSongEnd())
            return starts;
        starts.push_back(tick);
    }
}

// A file whose time signatures fall inside a bar of the one set before them (they come from
// several chunks, or out of order) imports to sections that end inside a bar. The export writes
// such a closing bar as a signature of its own, so the file imported again has the same bars, and
// its export is the same file.
TEST_F(MidiFileTest, BarsCutShortByALaterSignatureSurviveExportAndImport)
{
    auto signature = [](int delta, int numerator, int power) {
        Bytes bytes;
        if (delta >= 128)
            bytes.push_back(BYTE(0x80 | (delta >> 7)));
        bytes.push_back(BYTE(delta & 0x7F));
        bytes.insert(bytes.end(), {0xFF, 0x58, 0x04, BYTE(numerator), BYTE(power), 24, 8});
        return bytes;
    };
    struct SCase {
        const char* what;
        std::vector<Bytes> conductorChunks;
        std::vector<int> bars;  // of the first import
    };
    const std::vector<SCase> cases = {
        {"8/8, 8/8 at 3840, then 3/4 at 1920 and 6/4 at 2880: a 6/4 bar of 1920 ticks",
         {Concat(signature(0, 8, 3), signature(3840, 8, 3)), Concat(signature(1920, 3, 2), signature(960, 6, 2))},
         {0, 1920, 3840, 5760, 7680}},
        {"8/8, 3/4 at 1920, 8/8 at 3840, then 6/4 at 2880: a 6/4 bar of 1440 ticks",
         {Concat(Concat(signature(0, 8, 3), signature(1920, 3, 2)), signature(1920, 8, 3)), signature(2880, 6, 2)},
         {0, 1920, 3360, 5280, 7200}},
        {"8/8, 8/8 at 3840, 6/4 at 2880, 3/4 at 1920: a 3/4 bar and a bar of one beat",
         {Concat(signature(0, 8, 3), signature(3840, 8, 3)), signature(2880, 6, 2), signature(1920, 3, 2)},
         {0, 1920, 3360, 3840, 5760, 7680}},
        {"4/4, 3/4 at 7680, then 5/8 at 1920: 5/8 bars and one of four eighths",
         {Concat(signature(0, 4, 2), signature(7680, 3, 2)), signature(1920, 5, 3)},
         {0, 1920, 3120, 4320, 5520, 6720, 7680}},
    };
    // A note that gives the song its length.
    const Bytes note = {0xBE, 0x00, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0};  // 7936 to 8416
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Bytes> chunks;
        for (const Bytes& body : c.conductorChunks)
            chunks.push_back(Concat(body, kEnd));
        chunks.push_back(Concat(note, kEnd));
        Bytes first;
        std::vector<int> bars;
        {
            CKivSong song;
            CTrack::s_nNextId = 0;
            ASSERT_EQ(ReadInto(song, Smf(1, 480, chunks)), EOutcome::Read);
            bars = BarStarts(song);
            EXPECT_EQ(std::vector<int>(bars.begin(), bars.begin() + std::min(bars.size(), c.bars.size())), c.bars);
            first = CMidiFile(&song).WriteBytes();
        }
        CKivSong again;
        CTrack::s_nNextId = 0;
        ASSERT_EQ(ReadInto(again, first), EOutcome::Read);
        EXPECT_EQ(BarStarts(again), bars);
        EXPECT_EQ(CMidiFile(&again).WriteBytes(), first);
    }
}

// A tied chain whose later notes lie past bar 999 (a song file may hold one: the import, which
// once split a note held across the limit so, now ends such a note at the limit): the export stops
// at the limit and closes the note there.
TEST_F(MidiFileTest, ATieChainPastTheBarLimitIsClosedAtTheLimit)
{
    constexpr int kBar = 1920;
    auto delta = [](int ticks) {
        Bytes bytes;
        for (int shift = 21; shift > 0; shift -= 7)
            bytes.push_back(BYTE(0x80 | ((ticks >> shift) & 0x7F)));
        bytes.push_back(BYTE(ticks & 0x7F));
        return bytes;
    };
    const Bytes body = Concat(Concat(Concat(delta(998 * kBar), {0x90, 60, 100}), delta(kBar)),
                              Concat({0x80, 60, 0}, kEnd));
    ASSERT_EQ(ReadInto(m_song, Smf(0, 480, {body})), EOutcome::Read);
    // The chain goes on for two more bars past the limit, in a part that holds them.
    CMidiTrack* track = TrackOnChannel(m_song, 0);
    CPart* part = track->GetParts().begin()->second.get();
    part->SetLength(1001 * kBar);
    std::vector<CMidiEvent*> chain{const_cast<CMidiEvent*>(EventsOf(*track).back())};
    for (int bar : {999, 1000}) {
        auto* note = new CMidiEvent(0, 0, bar * kBar, MEK_NOTE, 60, 100, 0, kBar);
        note->SetTrack(track, true);
        part->GetEvents().InsertNew(note, note->GetTick());
        chain.push_back(note);
    }
    for (size_t i = 0; i < chain.size(); ++i) {
        chain[i]->SetTied(true);
        chain[i]->SetTieFrom(i > 0 ? chain[i - 1]->GetSerial() : -1);
        chain[i]->SetTieTo(i + 1 < chain.size() ? chain[i + 1]->GetSerial() : -1);
    }
    m_song.UpdateEnd(false);
    int pieces = 0;
    for (const CMidiEvent* e : EventsOf(*track))
        pieces += e->GetKind() == MEK_NOTE;
    ASSERT_EQ(pieces, 3);

    RecordingMidiAlerts alerts;
    const Bytes written = CMidiFile(&m_song).WriteBytes();
    EXPECT_EQ(CheckWrittenSmf(written), "");
    EXPECT_EQ(alerts.Shown().size(), 1u);
    CKivSong again;
    CTrack::s_nNextId = 0;
    ASSERT_EQ(ReadInto(again, written), EOutcome::Read);
    ASSERT_EQ(NotesOf(again).size(), 1u);
    EXPECT_EQ(NotesOf(again)[0].start, 998 * kBar);
    EXPECT_EQ(NotesOf(again)[0].end, 999 * kBar);
    EXPECT_EQ(CMidiFile(&again).WriteBytes(), written);
}

// A chain that lost its last note, and notes whose velocity is above what a message holds, still
// come out as notes that start and end; an event of a kind the program does not know writes
// nothing.
TEST_F(MidiFileTest, DamagedNotesAreWrittenClosed)
{
    CMidiTrack* track = AddTrack(m_song, 0);
    auto* head = new CMidiEvent(0, 0, 0, MEK_NOTE, 60, 100, 0, 480);
    head->SetTied(true);
    head->SetTieTo(123456);  // a partner that is not there
    AddEvent(m_song, track, head);
    AddEvent(m_song, track, new CMidiEvent(0, 0, 960, MEK_NOTE, 62, 128, 0, 480));
    AddEvent(m_song, track, new CMidiEvent(0, 0, 1440, MEK_NOTE, 64, 300, 0, 480));
    AddEvent(m_song, track, new CMidiEvent(0, 0, 1500, 40, 1, 2, 3, 0));
    m_song.UpdateEnd(true);

    const Bytes written = CMidiFile(&m_song).WriteBytes();
    EXPECT_EQ(CheckWrittenSmf(written), "");
    CKivSong again;
    CTrack::s_nNextId = 0;
    ASSERT_EQ(ReadInto(again, written), EOutcome::Read);
    EXPECT_EQ(NotesOf(again), (std::vector<SNote>{{0, 60, 100, 0, 1920}, {0, 62, 127, 960, 1440},
                                                 {0, 64, 127, 1440, 1920}}));
}

// A song file may hold meta events a chunk cannot carry: an end-of-track, with data or without,
// and a type past a byte that would wrap onto it. They are left out, so that every chunk still
// ends once, after its last event, and nothing after them is lost to a reader.
TEST_F(MidiFileTest, EndOfTrackEventsKeptInTheSongAreNotWritten)
{
    auto meta = [](int tick, int type, const std::string& data) {
        auto* event = new CMidiEvent(0, 0, tick, MEK_META, int(data.size()),
                                     reinterpret_cast<const BYTE*>(data.data()));
        event->SetA(type);
        event->SetStem(0);
        return event;
    };
    CMusicTrack* lyrics = m_song.GetLyricsTrack();
    m_song.AddEventToPart(meta(240, 0x2F, "kept bytes"), m_song.PreparePart(lyrics, 240));
    m_song.AddEventToPart(meta(960, META_LYRIC, "la"), m_song.PreparePart(lyrics, 960));
    CMidiTrack* track = AddTrack(m_song, 0);
    AddEvent(m_song, track, meta(240, 0x2F, ""));
    AddEvent(m_song, track, meta(300, 0x100 + 0x2F, "x"));
    AddEvent(m_song, track, new CMidiEvent(0, 0, 480, MEK_NOTE, 60, 100, 0, 480));
    m_song.UpdateEnd(true);

    const Bytes written = CMidiFile(&m_song).WriteBytes();
    EXPECT_EQ(CheckWrittenSmf(written), "");
    CKivSong again;
    CTrack::s_nNextId = 0;
    ASSERT_EQ(ReadInto(again, written), EOutcome::Read);
    EXPECT_EQ(NotesOf(again), (std::vector<SNote>{{0, 60, 100, 480, 960}}));
    const std::vector<const CMidiEvent*> words = EventsOf(*again.GetLyricsTrack());
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0]->GetTick(), 960);
}

// More tracks than a file can count are refused before anything is written.
TEST_F(MidiFileTest, MoreTracksThanAFileCountsAreRefused)
{
    for (int i = 0; i < 0xFFFF; ++i)
        AddTrack(m_song, i % 16);
    try {
        CMidiFile(&m_song).WriteBytes();
        FAIL() << "written";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badIndex);
    }
}

}  // namespace
