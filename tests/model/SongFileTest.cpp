// The song file: a populated song against its golden file, a file assembled field by field from
// the format, MIDI thru on opening, and damaged files (every truncation, random byte flips, huge
// counts, unknown tags and part classes).
//
// The golden file is written by this test itself: run
//   KIV_UPDATE_GOLDEN=1 test_model --gtest_filter=SongFileTest.PopulatedSongMatchesTheGoldenFile
// after a deliberate change of the format or of the populated song, and commit the new file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

#include "ArchiveHelpers.h"
#include "CBeatTrack.h"
#include "CRepeatEvent.h"
#include "CRepeatTrack.h"
#include "PopulatedSong.h"
#include "SongFileBytes.h"
#include "TestPaths.h"

namespace {

const std::string kGoldenPath = kiv::test::SourcePath("/tests/model/data/populated-song.kiv");

class SongFileTest : public SongFixture {
protected:
    void TearDown() override
    {
        g_gameLoopSetting.Clear();
        SongFixture::TearDown();
    }
};

std::vector<BYTE> ReadGolden()
{
    std::ifstream in(kGoldenPath, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

std::vector<BYTE> PopulatedBytes()
{
    std::unique_ptr<CKivSong> song = MakePopulatedSong();
    g_gameLoopSetting = {1, CGameLoopSetting::MODE_FROM_MEASURE, 3};
    return StoreSongFile(*song);
}

CMidiTrack& TrackAt(const CSong& song, int index)
{
    return static_cast<CMidiTrack&>(*GetTrackAt(song.GetTracks(), index));
}

std::vector<CMidiEvent*> EventsOf(const CMusicTrack& track)
{
    std::vector<CMidiEvent*> out;
    for (const auto& part : track.GetParts()) {
        for (const auto& entry : part.second->GetEvents())
            out.push_back(dynamic_cast<CMidiEvent*>(entry.second));
    }
    return out;
}

TEST_F(SongFileTest, PopulatedSongMatchesTheGoldenFile)
{
    std::vector<BYTE> bytes = PopulatedBytes();
    if (std::getenv("KIV_UPDATE_GOLDEN")) {
        std::ofstream out(kGoldenPath, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        ASSERT_TRUE(out.good());
        GTEST_SKIP() << "golden file written: " << kGoldenPath;
    }
    std::vector<BYTE> golden = ReadGolden();
    ASSERT_FALSE(golden.empty()) << kGoldenPath;
    EXPECT_EQ(bytes.size(), golden.size());
    EXPECT_TRUE(bytes == golden);
}

// ctest runs each test in a process of its own, so this one reads a file that another process
// wrote, with the program's counters and maps as a fresh start leaves them.
TEST_F(SongFileTest, GoldenFileLoadsAndStoresBackIdentically)
{
    std::vector<BYTE> golden = ReadGolden();
    ASSERT_FALSE(golden.empty()) << kGoldenPath;
    CKivSong song;
    EXPECT_EQ(LoadSongFile(song, golden, false), 0u);
    EXPECT_TRUE(StoreSongFile(song) == golden);

    EXPECT_EQ(song.GetTitle(), CString("春江花月夜"));
    EXPECT_EQ(song.GetTracks().size(), 16u);
    EXPECT_EQ(GetTrackAt(song.GetTracks(), 15)->GetId(), 15);
    CMidiTrack& piano = TrackAt(song, 0);
    EXPECT_EQ(piano.GetName(), CString("钢琴"));
    EXPECT_TRUE(piano.IsMidiThru());
    EXPECT_EQ(song.GetActiveTrack(), &piano);
    EXPECT_TRUE(song.IsTabEnabled());
    EXPECT_EQ(song.GetTabFirstTrackId(), 2);
    EXPECT_EQ(song.GetVerseCount(), 2);
    EXPECT_EQ(song.GetLyricsTrack()->GetVerseCount(), 2);
    EXPECT_EQ(song.GetNoteColor(), RGB(10, 20, 30));
    EXPECT_EQ(g_gameLoopSetting.mode, CGameLoopSetting::MODE_FROM_MEASURE);
    EXPECT_EQ(g_gameLoopSetting.measure, 3);
    EXPECT_EQ(g_tempoMap.GetTempo(1920), 400000);
    EXPECT_EQ(g_keySigMap.GetKeyAt(1920), -3);
    CBeatEvent* beat = CBeatTrack::GetBeatEventAt(3840);
    ASSERT_NE(beat, nullptr);
    EXPECT_EQ(beat->GetMeasureIndex(), 2);

    // The tie chain still links by serial, and new events get serials above every loaded one.
    int maxSerial = 0;
    std::vector<CMidiEvent*> tied;
    for (CMidiEvent* event : EventsOf(piano)) {
        maxSerial = std::max(maxSerial, event->GetSerial());
        if (event->IsTied())
            tied.push_back(event);
    }
    ASSERT_EQ(tied.size(), 3u);
    EXPECT_EQ(tied[0]->GetTieTo(), tied[1]->GetSerial());
    EXPECT_EQ(tied[2]->GetTieFrom(), tied[1]->GetSerial());
    EXPECT_GT(CMidiEvent().GetSerial(), maxSerial);

    // Texts stay CP936 bytes inside their events.
    std::vector<CMidiEvent*> lyrics = EventsOf(*song.GetLyricsTrack());
    ASSERT_EQ(lyrics.size(), 3u);
    EXPECT_EQ(lyrics[1]->GetStem(), 1);
    std::string text(reinterpret_cast<const char*>(lyrics[1]->GetData()),
                     size_t(lyrics[1]->GetDataLength()));
    EXPECT_EQ(kiv::Cp936ToUtf8(text), "江");

    CEventList marks(true);
    EXPECT_TRUE(song.GetRepeatTrack()->FindMark(marks, RMT_REPEAT_END, 2));
}

TEST_F(SongFileTest, OpeningAFileTurnsMidiThruOffUndoDoesNot)
{
    std::vector<BYTE> bytes = PopulatedBytes();
    SongFixture::Restore();
    CKivSong opened;
    LoadSongFile(opened, bytes, true);
    EXPECT_FALSE(TrackAt(opened, 0).IsMidiThru());

    // Undo and redo reload the song they stored into the same song object.
    SongFixture::Restore();
    CKivSong edited;
    LoadSongFile(edited, bytes, false);
    EXPECT_TRUE(TrackAt(edited, 0).IsMidiThru());
    std::vector<BYTE> snapshot = StoreSongFile(edited);
    LoadBytes(edited, snapshot);
    EXPECT_TRUE(TrackAt(edited, 0).IsMidiThru());
    EXPECT_TRUE(StoreSongFile(edited) == snapshot);
}

// A song file written field by field from the format, with the offsets of the fields that the
// damaged-file cases change.
struct SHandMadeFile {
    std::vector<BYTE> bytes;
    size_t titleLength, trackCount, partCount, partCode, eventCount, eventTag, dataLength,
        attributeCount, displayCount;
    // What the loader checks of the values themselves.
    size_t songEnd, partTick, partLength, noteTick, noteLength, noteKey, noteVelocity,
        startOffset, lengthOffset, trackSettings, markTag, markType, markNumber, volumeTag;
    // Where the piano track's and the beat track's records start (their kind), the piano's
    // channel, its first clef (then its key, the second clef and key, the two notation
    // resolutions, the staff mode and the TAB value), the time signature's numerator (then its
    // denominator), the default tempo (then, past the section's key and event, the tempo), the
    // key signature's key and the verse count (then the colours and the TAB staff's place).
    size_t pianoKind, beatKind, pianoChannel, pianoClef, numerator, defaultTempo, tempo, key,
        verses, markOwner;
};

SHandMadeFile BuildHandMadeFile()
{
    constexpr int kOpenEnd = 0x0CCCCCCC;
    RecordBuilder b;
    SHandMadeFile file{};
    auto cp936 = [](const char* utf8) { return *kiv::Utf8ToCp936(utf8); };
    auto musicEvent = [&](int tick, int length, int serial, int port, int channel, int owner) {
        b.I32(0).I32(tick).I32(0).F64(0).F64(0);  // position: reserved, tick, samples, seconds x2
        b.I32(length).I32(0).F64(0);
        b.I32(serial).I32(port).I32(channel).U8(0).I32(owner);
    };
    // Where the last MIDI event's tick, length, a, b and start offset were written.
    size_t tickAt = 0, lengthAt = 0, aAt = 0, offsetAt = 0;
    auto midiEvent = [&](int tick, int length, int serial, int kind, int a, int bValue, int stem,
                         std::vector<int> data, size_t* dataLengthAt = nullptr, int owner = 0) {
        tickAt = b.Get().size() + 4;
        lengthAt = tickAt + 24;
        musicEvent(tick, length, serial, 0, 0, owner);
        aAt = b.Get().size() + 4;
        b.I32(kind).I32(a).I32(bValue).I32(0).U8(0).U8(0).U8(BYTE(stem));
        offsetAt = b.Get().size();
        b.I32(0).I32(0).U8(0).I32(-1).I32(-1).I32(-1);
        if (dataLengthAt)
            *dataLengthAt = b.Get().size();
        b.I32(int(data.size()));
        for (int byte : data)
            b.U8(BYTE(byte));
    };
    auto track = [&](int kind, const std::string& name) {
        b.I32(kind).ShortString(name).ShortString("").U8(0).U8(0);
    };
    size_t trackAt = 0;  // where the last track record started
    auto musicTrackHead = [&](int kind, const std::string& name, int channel, int port) {
        trackAt = b.Get().size();
        track(kind, name);
        b.I32(channel).I32(port).I32(65535).I32(65535).U8(0);
    };
    size_t settingsAt = 0;  // the last MIDI track's transposition, velocity, delay, len, compression
    size_t clefAt = 0;
    // The guitar TAB track's staves are a treble staff over the TAB row (clef 13), its TAB value
    // the staff's place (below) and its octave sign 1.
    auto midiTrackTail = [&](bool thru, bool tabStaff = false) {
        clefAt = b.Get().size();
        b.I32(0).I32(0).I32(tabStaff ? 13 : -1).I32(0);       // clefs and key signatures
        settingsAt = b.Get().size() + 16;
        b.I32(384).I32(384).I32(tabStaff ? 1 : 0).I32(tabStaff ? 2 : 0);
        b.I32(0).I32(0).I32(0).I32(100).I32(100).I32(tabStaff ? 1 : 0);
        b.U8(0).U8(0).U8(thru ? 1 : 0);                       // mute, solo, midiThru
    };
    auto partHead = [&](int start, int length, int count) {
        b.I32(2);
        b.I32(0).I32(start).I32(0).F64(0).F64(0).I32(length).I32(0).F64(0);
        b.ShortString("").U8(0).I32(0).U8(0);
        b.I32(count);
    };
    auto emptyMidiTrack = [&](int kind, const std::string& name) {
        musicTrackHead(kind, name, 0, 0);
        b.I32(0);
        midiTrackTail(false, kind == TK_TAB);
    };

    // The song record.
    file.titleLength = b.Get().size();
    b.ShortString(cp936("歌")).ShortString("").ShortString("");
    b.Bytes({1, 0, 0, 0, 0, 0, 1, 0});  // option, loop, options, recording, solo, metronome, option
    b.I32(1).I32(0).I32(0).I32(1);
    file.songEnd = b.Get().size();
    b.I32(3840).ShortString("");
    musicTrackHead(7, cp936("拍子"), 0, 0);
    file.beatKind = trackAt;
    b.I32(0);
    b.I32(1).I32(kOpenEnd);
    musicEvent(0, 0, 1, 0, 0, -3);
    file.numerator = b.Get().size();
    b.I32(3).I32(4).I32(0);
    musicTrackHead(5, cp936("调子"), 0, 0);
    b.I32(0);
    midiTrackTail(false);
    file.defaultTempo = b.Get().size();
    b.I32(500000).I32(1).I32(kOpenEnd);
    musicEvent(0, 0, 2, 0, 0, -1);
    file.tempo = b.Get().size();
    b.I32(600000).I32(0);
    b.I32(1).I32(kOpenEnd);
    musicEvent(0, 0, 3, 0, 0, -2);
    file.key = b.Get().size();
    b.I32(2).U8(0).I32(0);

    file.trackCount = b.Get().size();
    b.I32(1);
    musicTrackHead(0, cp936("钢琴"), 3, 1);
    file.pianoKind = trackAt;
    file.pianoChannel = b.Get().size() - 17;  // channel, port, the two track values, record
    file.partCount = b.Get().size();
    b.I32(1);
    file.partCode = b.Get().size();
    file.partTick = file.partCode + 8;
    file.partLength = file.partTick + 24;
    partHead(0, 1440, 2);
    file.eventCount = b.Get().size() - 4;
    file.eventTag = b.Get().size();
    b.I32(0);
    midiEvent(0, 480, 41, MEK_NOTE, 60, 100, 2, {});
    file.noteTick = tickAt;
    file.noteLength = lengthAt;
    file.noteKey = aAt;
    file.noteVelocity = aAt + 4;
    file.startOffset = offsetAt;
    file.lengthOffset = offsetAt + 4;
    file.attributeCount = b.Get().size();
    b.I32(1).I32(3).I32(5).I32(-7).ShortString(cp936("强"));
    b.I32(0);
    midiEvent(0, 0, 42, MEK_SYSEX, 0, 0, 2, {0x43, 0x10, 0x4C}, &file.dataLength);
    b.I32(0);
    midiTrackTail(true);
    file.trackSettings = settingsAt;
    file.pianoClef = clefAt;

    // Repeat marks, dynamics, master volume.
    b.I32(1);
    file.markTag = b.Get().size();
    b.I32(5);
    midiEvent(1440, 0, 43, MEK_NONE, 0, 0, 2, {}, nullptr, STI_REPEAT);
    file.markOwner = lengthAt + 29;  // past the lengths, serial, port, channel and selection
    b.I32(0);
    file.markType = b.Get().size();
    file.markNumber = file.markType + 4;
    b.I32(1).I32(1);
    emptyMidiTrack(0, cp936("强弱记号"));
    musicTrackHead(10, cp936("主音量"), 0, 0);
    b.I32(1);
    partHead(0, 1440, 1);
    file.volumeTag = b.Get().size();
    b.I32(4);
    midiEvent(0, 0, 44, MEK_SYSEX, 0, 80, 2, {0x7F, 0x7F, 4, 1, 0, 80});
    b.I32(0);
    midiTrackTail(false);

    // The document song's tracks and values.
    musicTrackHead(3, cp936("备注"), 0, 0);
    b.I32(1);
    partHead(0, 1440, 1);
    b.I32(0);
    std::string memo = cp936("记");
    midiEvent(0, 0, 45, MEK_META, 6, 0, 2, {BYTE(memo[0]), BYTE(memo[1])});
    b.I32(0);
    midiTrackTail(false);
    emptyMidiTrack(4, cp936("代码名"));
    emptyMidiTrack(6, cp936("歌词"));
    emptyMidiTrack(11, "");
    track(12, cp936("音色"));
    file.verses = b.Get().size();
    b.I32(2).I32(0x00112233).I32(0x00445566).I32(2);
    file.displayCount = b.Get().size();
    b.I32(3).I32(-4).I32(0).I32(-6);
    b.I32(1).I32(2).I32(5);  // loop: enabled, mode, measure
    file.bytes = b.Get();
    return file;
}

TEST_F(SongFileTest, HandMadeFileLoadsWithItsValues)
{
    SHandMadeFile file = BuildHandMadeFile();
    CKivSong song;
    ASSERT_EQ(LoadSongFile(song, file.bytes, true), 0u);

    EXPECT_EQ(song.GetTitle(), CString("歌"));
    EXPECT_TRUE(song.IsMetronome());
    EXPECT_EQ(song.GetResetKind(), 1);
    EXPECT_EQ(song.GetOptionValue(2), 1);
    EXPECT_EQ(song.GetSongEnd(), 3840);
    int numerator = 0, denominator = 0;
    CBeatMap::GetGlobal()->GetBeatAt(0, numerator, denominator);
    EXPECT_EQ(numerator, 3);
    EXPECT_EQ(g_tempoMap.GetTempo(0), 600000);
    EXPECT_EQ(g_keySigMap.GetKeyAt(0), 2);

    ASSERT_EQ(song.GetTracks().size(), 1u);
    CMidiTrack& piano = TrackAt(song, 0);
    EXPECT_EQ(piano.GetId(), 0);
    EXPECT_EQ(piano.GetName(), CString("钢琴"));
    EXPECT_FALSE(piano.IsMidiThru());
    std::vector<CMidiEvent*> events = EventsOf(piano);
    ASSERT_EQ(events.size(), 2u);
    // Equal ticks in file order; every event on its track's port and channel.
    EXPECT_EQ(events[0]->GetKind(), MEK_NOTE);
    EXPECT_EQ(events[0]->GetSerial(), 41);
    EXPECT_EQ(events[0]->GetPort(), 1);
    EXPECT_EQ(events[0]->GetChannel(), 3);
    EXPECT_EQ(events[0]->GetTrack(), &piano);
    ASSERT_EQ(events[0]->GetAttributes().GetCount(), 1);
    EXPECT_EQ(events[0]->GetAttributes().begin()->GetY(), -7);
    EXPECT_EQ(events[1]->GetDataLength(), 3);
    EXPECT_GT(CMidiEvent().GetSerial(), 45);

    CRepeatEvent* mark = song.GetRepeatTrack()->FindAt(0);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->GetMarkType(), RMT_REPEAT_START);
    EXPECT_EQ(mark->GetMeasure(), 1);
    CVolumeEvent* volume = song.GetVolumeTrack()->FindEventAt(0);
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->GetVolume(), 80);

    std::vector<CMidiEvent*> memo = EventsOf(*song.GetMemoTrack());
    ASSERT_EQ(memo.size(), 1u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(memo[0]->GetData()), 2),
              *kiv::Utf8ToCp936("记"));
    EXPECT_EQ(song.GetVerseCount(), 2);
    EXPECT_EQ(song.GetLyricsTrack()->GetVerseCount(), 2);
    EXPECT_EQ(song.GetNoteColor(), 0x00112233u);
    EXPECT_EQ(song.GetDrumNoteColor(), 0x00445566u);
    EXPECT_EQ(song.GetTabPosition(), 2);
    EXPECT_EQ(song.GetDisplayOrder(), (std::vector<int>{-4, 0, -6}));
    EXPECT_FALSE(song.IsTabEnabled());
    EXPECT_EQ(song.GetActiveTrack(), nullptr);
    EXPECT_EQ(g_gameLoopSetting.enabled, 1);
    EXPECT_EQ(g_gameLoopSetting.mode, 2);
    EXPECT_EQ(g_gameLoopSetting.measure, 5);
}

// True when loading ended in one of the archive's exceptions.
bool LoadFails(std::vector<BYTE> bytes)
{
    CKivSong song;
    try {
        LoadSongFile(song, std::move(bytes), true);
    } catch (const CArchiveException&) {
        return true;
    } catch (const CFileException&) {
        return true;
    }
    // A load that went through leaves a song that can be used.
    StoreSongFile(song);
    song.UpdateEnd(true);
    return false;
}

TEST_F(SongFileTest, DamagedCountsTagsAndPartClassesAreFormatErrors)
{
    const SHandMadeFile file = BuildHandMadeFile();
    const struct {
        const char* field;
        size_t offset;
        std::int32_t value;
    } cases[] = {
        {"track count", file.trackCount, 0x7FFFFFFF},
        {"track count", file.trackCount, -1},
        {"track count", file.trackCount, 2},
        {"part count", file.partCount, 0x40000000},
        {"part count", file.partCount, INT32_MIN},
        {"part class", file.partCode, 1},
        {"part class", file.partCode, 0},
        {"part class", file.partCode, 7},
        {"event count", file.eventCount, 0x7FFFFFFF},
        {"event count", file.eventCount, -5},
        {"event tag", file.eventTag, 6},
        {"event tag", file.eventTag, -1},
        {"data length", file.dataLength, 0x7FFFFFFF},
        {"data length", file.dataLength, 100000},
        {"attribute count", file.attributeCount, 0x10000000},
        {"attribute count", file.attributeCount, -1},
        {"display count", file.displayCount, 0x7FFFFFFF},
        {"display count", file.displayCount, -3},
    };
    for (const auto& c : cases) {
        std::vector<BYTE> bytes = file.bytes;
        ASSERT_LE(c.offset + 4, bytes.size());
        std::memcpy(bytes.data() + c.offset, &c.value, 4);
        SongFixture::Restore();
        CKivSong song;
        EXPECT_THROW(LoadSongFile(song, bytes, true), CArchiveException) << c.field << " " << c.value;
    }
    std::vector<BYTE> longTitle = file.bytes;
    longTitle[file.titleLength] = 250;
    EXPECT_TRUE(LoadFails(longTitle));
}

// What the file stores is checked against what the program can make of it: ticks, lengths and
// offsets past the tick limit and events of a class their track does not hold are the format
// error of a damaged file; playback settings, note values and repeat counts past what the
// editors set are taken into their ranges; a song end short of the parts is raised to cover them.
TEST_F(SongFileTest, StoredValuesAreCheckedAgainstWhatTheProgramMakes)
{
    const SHandMadeFile file = BuildHandMadeFile();
    constexpr std::int32_t kOpen = g_nOpenEndTick;
    enum EWhat { Refused, Loads };
    struct SCase {
        const char* field;
        size_t offset;
        std::int32_t value;
        EWhat what;
        // For a file that loads: what the song then says.
        std::function<int(CKivSong&)> read;
        int expected;
    };
    auto piano = [](CKivSong& song) -> CMidiTrack& { return TrackAt(song, 0); };
    auto note = [&](CKivSong& song) { return EventsOf(piano(song))[0]; };
    auto mark = [](CKivSong& song) { return song.GetRepeatTrack()->FindAt(0); };
    const std::vector<SCase> cases = {
        {"song end", file.songEnd, -1, Refused, {}, 0},
        {"song end", file.songEnd, kOpen + 1, Refused, {}, 0},
        // The repeat mark on tick 1440 reaches into the second bar of 3/4.
        {"song end", file.songEnd, 0, Loads, [](CKivSong& s) { return s.GetSongEnd(); }, 2880},
        {"song end", file.songEnd, 9600, Loads, [](CKivSong& s) { return s.GetSongEnd(); }, 9600},
        {"part tick", file.partTick, -1, Refused, {}, 0},
        {"part tick", file.partTick, kOpen, Refused, {}, 0},
        {"part length", file.partLength, -1, Refused, {}, 0},
        {"note tick", file.noteTick, INT32_MIN, Refused, {}, 0},
        {"note tick", file.noteTick, kOpen + 1, Refused, {}, 0},
        {"note length", file.noteLength, INT32_MAX, Refused, {}, 0},
        {"note length", file.noteLength, kOpen,  Loads,
         [&](CKivSong& s) { return note(s)->GetLength(); }, CMidiEvent::kMaxNoteLength},
        {"note length", file.noteLength, -5, Loads, [&](CKivSong& s) { return note(s)->GetLength(); }, 0},
        {"event kind", file.noteKey - 4, 17, Refused, {}, 0},
        {"event kind", file.noteKey - 4, -1, Refused, {}, 0},
        {"note key", file.noteKey, 1000, Loads, [&](CKivSong& s) { return note(s)->GetA(); }, 127},
        {"note velocity", file.noteVelocity, INT32_MAX, Loads, [&](CKivSong& s) { return note(s)->GetB(); }, 127},
        {"note velocity", file.noteVelocity, -3, Loads, [&](CKivSong& s) { return note(s)->GetB(); }, 0},
        {"start offset", file.startOffset, INT32_MIN, Refused, {}, 0},
        {"start offset", file.startOffset, -30, Loads, [&](CKivSong& s) { return note(s)->GetStartOffset(); }, -30},
        {"length offset", file.lengthOffset, kOpen + 1, Refused, {}, 0},
        {"transposition", file.trackSettings, 100, Loads, [&](CKivSong& s) { return piano(s).GetTransposition(); }, 24},
        {"velocity offset", file.trackSettings + 4, INT32_MIN, Loads, [&](CKivSong& s) { return piano(s).GetVelocity(); }, -127},
        {"delay", file.trackSettings + 8, INT32_MAX, Refused, {}, 0},
        {"delay", file.trackSettings + 8, -480, Loads, [&](CKivSong& s) { return piano(s).GetDelay(); }, -480},
        {"len", file.trackSettings + 12, INT32_MAX, Loads, [&](CKivSong& s) { return piano(s).GetLen(); }, 1000},
        {"compression", file.trackSettings + 16, -50, Loads, [&](CKivSong& s) { return piano(s).GetCompression(); }, 0},
        {"repeat mark class", file.markTag, 0, Refused, {}, 0},
        {"repeat mark class", file.markTag, 4, Refused, {}, 0},
        {"repeat mark type", file.markType, 13, Refused, {}, 0},
        {"repeat mark type", file.markType, 0, Refused, {}, 0},
        {"repeat count", file.markNumber, 1000000, Loads, [&](CKivSong& s) { return mark(s)->GetNumber(); }, 7},
        {"repeat count", file.markNumber, -1, Loads, [&](CKivSong& s) { return mark(s)->GetNumber(); }, 1},
        {"master volume class", file.volumeTag, 0, Refused, {}, 0},
        {"master volume class", file.volumeTag, 5, Refused, {}, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.field << " " << c.value);
        std::vector<BYTE> bytes = file.bytes;
        ASSERT_LE(c.offset + 4, bytes.size());
        std::memcpy(bytes.data() + c.offset, &c.value, 4);
        SongFixture::Restore();
        CKivSong song;
        if (c.what == Refused) {
            EXPECT_THROW(LoadSongFile(song, bytes, true), CArchiveException);
            continue;
        }
        ASSERT_EQ(LoadSongFile(song, bytes, true), 0u);
        EXPECT_EQ(c.read(song), c.expected);
    }
}

// A file holds only what the program's dialogs, edits and import can write; any other value of a
// field that something reads is the format error of a damaged file, whatever else the file holds.
// The edges of each range still open.
TEST_F(SongFileTest, ValuesTheProgramCannotWriteAreRefused)
{
    const SHandMadeFile file = BuildHandMadeFile();
    struct SPatch {
        size_t offset;
        std::int32_t value;
        size_t size = 4;  // 1 for a byte field
    };
    struct SCase {
        const char* field;
        std::vector<SPatch> patches;
        // For a file that opens: what the song then says, and what it should say.
        std::function<int(CKivSong&)> read = {};
        int expected = 0;
    };
    auto piano = [](CKivSong& song) -> CMidiTrack& { return TrackAt(song, 0); };
    auto note = [&](CKivSong& song) { return EventsOf(piano(song))[0]; };
    auto beat = [](CKivSong&) {
        int numerator = 0, denominator = 0;
        CBeatMap::GetGlobal()->GetBeatAt(0, numerator, denominator);
        return numerator * 1000 + denominator;
    };
    const size_t clef = file.pianoClef, settings = file.trackSettings, display = file.displayCount;
    const size_t serial = file.noteLength + 16, enh = file.noteKey + 12;
    const std::vector<SCase> cases = {
        // The staff settings: the octave sign of the staff dialog, its clefs and staff modes,
        // keys of up to seven sharps or flats, the one notation resolution, the TAB value.
        {"octave sign", {{settings + 20, 2}}},
        {"octave sign", {{settings + 20, -2}}},
        {"octave sign", {{settings + 20, 30000000}}},
        {"octave sign", {{settings + 20, INT32_MAX}}},
        {"octave sign", {{settings + 20, INT32_MIN}}},
        {"octave sign", {{settings + 20, -1}}, [&](CKivSong& s) { return piano(s).GetStaffOption(); }, -1},
        {"octave sign", {{settings + 20, 1}}, [&](CKivSong& s) { return piano(s).GetStaffOption(); }, 1},
        {"first clef", {{clef, -1}}},
        {"first clef", {{clef, 14}}},
        {"first clef", {{clef, 13}}, [&](CKivSong& s) { return piano(s).GetClef(0).GetCode(); }, 13},
        {"second clef", {{clef + 8, 14}}},
        {"second clef without two staves", {{clef + 8, 3}}},
        {"two staves without a second clef", {{clef + 24, 1}}},
        {"grand staff", {{clef + 8, 3}, {clef + 24, 1}}, [&](CKivSong& s) { return piano(s).GetStaffMode(); }, 1},
        {"staff mode", {{clef + 8, 3}, {clef + 24, 2}}},
        {"key", {{clef + 4, 8}}},
        {"key", {{clef + 4, -7}}, [&](CKivSong& s) { return piano(s).GetScale(0).GetAccidentals(); }, -7},
        {"own key", {{clef + 4, 0x100 + 8}}},
        {"own key", {{clef + 4, 0x100 - 3}}, [&](CKivSong& s) { return piano(s).GetScale(0).IsOwnKey() ? 1 : 0; }, 1},
        {"second key", {{clef + 12, -8}}},
        {"note resolution", {{clef + 16, 96}}},
        {"rest resolution", {{clef + 20, 0}}},
        {"TAB value", {{clef + 28, 1}}},
        {"track kind", {{file.pianoKind, 3}}},
        {"track kind", {{file.pianoKind, 2}}},
        {"TAB string", {{file.pianoKind, 2}, {clef + 28, 1}}, [&](CKivSong& s) { return piano(s).GetKind(); }, 2},
        {"drum track", {{file.pianoKind, 1}}, [&](CKivSong& s) { return piano(s).GetKind(); }, 1},
        {"beat track kind", {{file.beatKind, 0}}},
        {"channel", {{file.pianoChannel, 16}}},
        {"channel", {{file.pianoChannel, -1}}},
        {"port", {{file.pianoChannel + 4, 16}}},
        {"port", {{file.pianoChannel + 4, -1}}},
        // The conductor: signatures the dialogs and the import make, tempos three bytes hold,
        // keys of up to seven accidentals in sections from tick 0.
        {"numerator", {{file.numerator, 0}}},
        {"numerator", {{file.numerator, 256}}},
        {"numerator", {{file.numerator, 536870916}}},
        {"numerator", {{file.numerator, 255}}, beat, 255 * 1000 + 4},
        {"denominator", {{file.numerator + 4, 3}}},
        {"denominator", {{file.numerator + 4, 256}}},
        {"denominator", {{file.numerator + 4, 0}}},
        {"denominator", {{file.numerator + 4, 128}}, beat, 3 * 1000 + 128},
        {"default tempo", {{file.defaultTempo, 0x1000000}}},
        {"tempo", {{file.tempo, 0}}},
        {"tempo", {{file.tempo, 0x1000000}}},
        {"tempo", {{file.tempo, 0xFFFFFF}}, [](CKivSong&) { return g_tempoMap.GetTempo(0); }, 0xFFFFFF},
        {"key signature", {{file.key, 8}}},
        {"key signature", {{file.key, -8}}},
        {"key signature", {{file.key, -7}}, [](CKivSong&) { return g_keySigMap.GetKeyAt(0); }, -7},
        {"key signature start", {{file.key + 5, 480}}},
        {"time signature's owner", {{file.numerator - 4, 0}}},
        {"tempo's owner", {{file.tempo - 4, STI_KEYSIG}}},
        {"key signature's owner", {{file.key - 4, STI_TEMPO}}},
        {"repeat mark's owner", {{file.markOwner, 0}}},
        // Events: their common fields, then what each kind holds.
        {"reserved word", {{file.noteTick - 4, 1}}},
        {"serial", {{serial, 0}}},
        {"event port", {{serial + 4, 16}}},
        {"event channel", {{serial + 8, 16}}},
        {"event kind", {{file.noteKey - 4, 12}}},
        {"event kind", {{file.noteKey - 4, 14}}},
        {"controller value", {{file.noteKey - 4, MEK_CONTROL_CHANGE}, {file.noteVelocity, 128}}},
        {"controller", {{file.noteKey - 4, MEK_CONTROL_CHANGE}}, [&](CKivSong& s) { return note(s)->GetB(); }, 100},
        {"program", {{file.noteKey - 4, MEK_PROGRAM_CHANGE}, {file.noteKey, 128}}},
        {"pitch bend", {{file.noteKey - 4, MEK_PITCH_BEND}, {file.noteKey, 8192}}},
        {"pitch bend", {{file.noteKey - 4, MEK_PITCH_BEND}, {file.noteKey, -8192}},
         [&](CKivSong& s) { return note(s)->GetA(); }, -8192},
        {"RPN number", {{file.noteKey - 4, MEK_RPN}, {file.noteKey, 0x80}}},
        {"NRPN value", {{file.noteKey - 4, MEK_NRPN}, {file.noteKey, 0x7F7F}, {file.noteVelocity, 0x7F7F}},
         [&](CKivSong& s) { return note(s)->GetB(); }, 0x7F7F},
        {"lyric verse", {{file.noteKey - 4, MEK_META}, {file.noteKey, META_LYRIC}, {enh + 2, 4, 1}}},
        {"lyric verse", {{file.noteKey - 4, MEK_META}, {file.noteKey, META_LYRIC}, {enh + 2, 3, 1}},
         [&](CKivSong& s) { return int(note(s)->GetStem()); }, 3},
        {"accidental choice", {{enh, 2, 1}}},
        {"accidental choice", {{enh, 0xFF, 1}}, [&](CKivSong& s) { return int(note(s)->GetEnh()); }, 0xFF},
        {"stem", {{enh + 2, 3, 1}}},
        {"tie link", {{file.startOffset + 9, 0}}},
        {"tie link", {{file.startOffset + 13, -2}}},
        // The document song and the loop setting.
        {"reset kind", {{file.songEnd - 16, 4}}},
        {"reset kind", {{file.songEnd - 16, 3}}, [](CKivSong& s) { return s.GetResetKind(); }, 3},
        {"verse count", {{file.verses, 0}}},
        {"verse count", {{file.verses, 5}}},
        {"verse count", {{file.verses, 4}}, [](CKivSong& s) { return s.GetVerseCount(); }, 4},
        {"note colour", {{file.verses + 4, 0x01000000}}},
        {"TAB staff place", {{file.verses + 12, 3}}},
        {"display order", {{display + 8, 1}}},
        {"display order", {{display + 8, -4}}},
        {"display order", {{display + 8, STI_KEYSIG}}},
        {"display order", {{display + 8, STI_TAB}}, [](CKivSong& s) { return s.GetDisplayOrder()[1]; }, STI_TAB},
        {"loop switch", {{display + 16, 2}}},
        {"loop mode", {{display + 20, 3}}},
        {"loop measure", {{display + 24, 999}}},
        {"loop measure", {{display + 24, -1}}},
        {"loop measure", {{display + 24, 998}}, [](CKivSong&) { return g_gameLoopSetting.measure; }, 998},
    };
    for (const SCase& c : cases) {
        std::vector<BYTE> bytes = file.bytes;
        testing::Message patched;
        for (const SPatch& p : c.patches) {
            ASSERT_LE(p.offset + p.size, bytes.size()) << c.field;
            std::memcpy(bytes.data() + p.offset, &p.value, p.size);
            patched << " " << p.value;
        }
        SCOPED_TRACE(testing::Message() << c.field << patched);
        SongFixture::Restore();
        CKivSong song;
        if (!c.read) {
            EXPECT_THROW(LoadSongFile(song, bytes, true), CArchiveException);
            continue;
        }
        ASSERT_EQ(LoadSongFile(song, bytes, true), 0u);
        EXPECT_EQ(c.read(song), c.expected);
    }
}

// Measures so long that the song's end would lie past the tick limit (the longest a file holds,
// 255 whole notes, with a part that ends in the measure the limit cuts): the end stops at the
// limit, and the song's file opens again with it.
TEST_F(SongFileTest, AnEndPastTheTickLimitStopsThereAndOpensAgain)
{
    std::vector<BYTE> bytes;
    {
        CKivSong song;
        AddSixteenTracks(song);
        CBeatMap::GetGlobal()->SetBeatAtMeasure(0, 255, 1);
        AddPart(TrackAt(song, 0), 0, g_nOpenEndTick - 1000);
        song.UpdateEnd(true);
        EXPECT_EQ(song.GetSongEnd(), g_nOpenEndTick);
        bytes = StoreSongFile(song);
    }
    SongFixture::Restore();
    CKivSong again;
    ASSERT_EQ(LoadSongFile(again, bytes), 0u);
    EXPECT_EQ(again.GetSongEnd(), g_nOpenEndTick);
}

// The marks of one type are limited as the editors limit them: a fifth repeat start or a second
// fine makes the repeat track damaged, and refused, it keeps no marks.
TEST_F(SongFileTest, MoreRepeatMarksOfATypeThanTheEditorsAllowAreRefused)
{
    struct SCase {
        int type;
        int count;
        bool loads;
    };
    for (const SCase& c : {SCase{RMT_REPEAT_START, 4, true}, SCase{RMT_REPEAT_START, 5, false},
                           SCase{RMT_FINE, 1, true}, SCase{RMT_FINE, 2, false}}) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " x" << c.count);
        CRepeatTrack stored;
        for (int i = 0; i < c.count; ++i) {
            auto* mark = new CRepeatEvent(c.type);
            mark->SetTick(i * 1920);
            stored.AddEvent(mark);
        }
        CRepeatTrack loaded;
        if (c.loads) {
            LoadBytes(loaded, StoreBytes(stored));
            EXPECT_EQ(loaded.GetMarks().size(), size_t(c.count));
        } else {
            EXPECT_THROW(LoadBytes(loaded, StoreBytes(stored)), CArchiveException);
            EXPECT_TRUE(loaded.GetMarks().empty());
        }
    }
}

TEST_F(SongFileTest, EveryTruncationFails)
{
    std::vector<BYTE> bytes = PopulatedBytes();
    for (size_t length = 0; length < bytes.size(); ++length) {
        SongFixture::Restore();
        ASSERT_TRUE(LoadFails(std::vector<BYTE>(bytes.begin(), bytes.begin() + length)))
            << "a file cut at " << length << " of " << bytes.size() << " bytes loaded";
    }
    SongFixture::Restore();
    EXPECT_FALSE(LoadFails(bytes));
}

TEST_F(SongFileTest, RandomByteFlipsFailCleanlyOrLoad)
{
    const std::vector<BYTE> bytes = PopulatedBytes();
    std::mt19937 random(20261212);
    std::uniform_int_distribution<size_t> offset(0, bytes.size() - 1);
    std::uniform_int_distribution<int> flips(1, 4), mask(1, 255);
    int failed = 0;
    for (int round = 0; round < 10000; ++round) {
        std::vector<BYTE> damaged = bytes;
        for (int i = flips(random); i > 0; --i)
            damaged[offset(random)] ^= BYTE(mask(random));
        SongFixture::Restore();
        CMusicEvent::s_nNextSerial = 1;
        if (LoadFails(std::move(damaged)))
            ++failed;
    }
    // Most flips land in counts, tags or lengths somewhere; the rest load as a song.
    EXPECT_GT(failed, 0);
    EXPECT_LT(failed, 10000);
}

}  // namespace
