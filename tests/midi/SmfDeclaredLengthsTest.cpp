// The notes the reader takes from a file against the notes the file's declared lengths hold, read
// here apart from the program: every Standard MIDI File of the test data reads the same notes both
// ways, or is named below with the reason the program's more tolerant reading is the right one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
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

struct SDeclaredReading {
    bool isSmf = false;
    std::vector<SNoteOn> notes;  // sorted
    // Per track chunk that its reading left before its end: the chunk (from 0) and why.
    std::vector<std::string> stops;
};

std::uint32_t BigEndian(const Bytes& bytes, size_t at, int count)
{
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | bytes[at + size_t(i)];
    return value;
}

// The standard's reading: the header's count of track chunks, each by its declared length (as far
// as the file goes), other chunks skipped; in a chunk every event by its declared length, a
// running status cancelled by system-exclusive and meta events. A chunk's reading stops at a byte
// the standard gives no meaning there (a data byte without a running status, a system common or
// real-time status), at an event its chunk cannot hold, and at its end of track.
SDeclaredReading ReadByDeclaredLengths(const Bytes& file)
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
    for (int chunk = 0; chunk < chunks && file.size() - pos >= 8;) {
        const bool track = std::string(file.begin() + std::ptrdiff_t(pos), file.begin() + std::ptrdiff_t(pos) + 4) == "MTrk";
        const size_t end = pos + 8 + std::min<size_t>(BigEndian(file, pos + 4, 4), file.size() - pos - 8);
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
        std::string stop;
        while (p < end && stop.empty()) {
            std::uint64_t delta = 0;
            if (!varLen(delta) || p == end) {
                stop = "a delta time without its event";
                break;
            }
            time += delta;
            const BYTE status = file[p];
            const std::string at = " at " + std::to_string(time);
            if (status == 0xF0 || status == 0xF7 || status == 0xFF) {
                const bool endOfTrack = status == 0xFF && p + 1 < end && file[p + 1] == 0x2F;
                p += status == 0xFF ? 2 : 1;
                std::uint64_t length = 0;
                if (p > end || !varLen(length) || length > end - p) {
                    stop = "an event longer than its chunk" + at;
                    break;
                }
                if (endOfTrack)
                    break;
                p += size_t(length);
                running = 0;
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
            if (type == 0x90 && file[p + 1] != 0)
                out.notes.push_back({running & 0x0F, file[p], file[p + 1], int((time * 480 + division / 2) / division)});
            p += count;
        }
        if (!stop.empty())
            out.stops.push_back("chunk " + std::to_string(chunk) + ": " + stop);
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
// where it fits, and the notes of every channel are those the declared lengths hold.
TEST_F(SmfDeclaredLengths, DixieReadsTheNotesOfEveryChannelItsLengthsHold)
{
    const Bytes bytes = FileBytes(kiv::test::TestDataPath("/midi/songs/Dixie04.mid"));
    const SDeclaredReading declared = ReadByDeclaredLengths(bytes);
    EXPECT_EQ(declared.notes.size(), 2096u);
    CKivSong song;
    CMidiFile file(&song);
    file.ReadBytes(bytes.data(), bytes.size());
    EXPECT_TRUE(file.GetDamagedTracks().empty());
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
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kiv::test::TestDataPath())) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".mid" && extension != ".midi")
            continue;
        const std::string name = entry.path().filename().string();
        const Bytes bytes = FileBytes(entry.path().string());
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

}  // namespace
