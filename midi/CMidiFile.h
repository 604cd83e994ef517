#pragma once
// Reads a Standard MIDI File into a song and writes a song as one (format 1, division 480).
//
// Reading sorts channel messages into one ordinary track per channel, turns tempo, time and key
// signature meta events into the conductor maps, files texts, lyrics and markers in the special
// tracks and closes notes with their note-offs; a note longer than a whole note becomes a tied
// chain, as long as the chains stay within a few times the file's own events (a file of notes
// held for thousands of bars keeps them whole rather than explode). The file is never trusted:
// the whole file is read into memory first (so no length read from it can ask for more than the
// file holds) and every count and length is checked against the bytes that are there. Every event
// is read by its declared length where that stays inside its chunk; where it cannot be right, the
// reading the files in the wild need holds (the chunk ends at a system-exclusive or meta message
// that runs past it over nothing but the chunk's end of track; the running status goes on across
// them; stray system and data bytes are stepped over).
//
// The file's chunks are walked as they stand, whatever the header counts: every track chunk that
// carries channel messages is read, and so is every one before it and every one the header counts;
// a header that counts fewer is damage (GetTrackCount). Track chunks after all of those (a
// sequencer's own data, which many files end with) are not read. A chunk of another kind is
// skipped whole, as the standard has it; only where the file holds fewer track chunks than the
// header counts are the track chunks taken that such a chunk covers, or that stand under a tag of
// no kind (a track chunk whose tag was hit). A chunk whose length is wrong is read by its events up
// to its end of track, and the next chunk is looked for where they end, never inside an event.
// A track chunk that cannot be read to its end (a message cut by the chunk's or the file's end, a
// delta time or length longer than a file writes, an event running past its chunk over other
// events, no end of track) keeps what came before, as the file's other chunks are kept; it is
// named by GetDamagedTracks, as are a chunk whose length or tag was wrong and every chunk the
// header counts and the file does not hold. WasReadAsWritten tells whether a read took the file as
// its declared structure has it, the only reading after which a save in place loses nothing. A
// file that is not a Standard MIDI File throws the archive's format exception
// (ThrowFormatError); a header cut short throws CArchiveException(endOfFile); a file whose every
// track chunk is damaged with nothing read from any throws CNoReadableTrackException. No byte of
// the file is searched or read more than a few times, whatever it holds.
//
// Writing puts the conductor data and the memo, chord-name, lyrics, key-signature and volume
// tracks into the first chunk and each ordinary track into a chunk of its own, with the repeats
// played out through the writer's own play-order table, so a song may be written while it plays.
// Text meta events hold CP936 bytes, as the files do; the song's texts (UTF-8) are converted.
// The output stops at the 999-bar limit, and every note-on it holds has its note-off; a read
// stops there too (WasCutAtBarLimit). A song of more ordinary tracks than a file can count
// (kMaxTracks) throws CTooManyTracksException, an archive exception (badIndex), before anything
// is written.
//
// Threads: user-interface thread. Writing takes the song lock only to build its play order; the
// caller keeps the song from being edited meanwhile, as for any other read of the song.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "CException.h"
#include "CString.h"
#include "WinTypes.h"

class CArchive;
class CFile;
class CSong;

class CMidiFile {
public:
    // percent 0..100, user the value given with the callback.
    using ProgressCallback = void (*)(int percent, void* user);

    // The ordinary tracks a file can hold: the header counts its chunks in 16 bits, and the first
    // chunk is the conductor's.
    static constexpr std::size_t kMaxTracks = 0xFFFF - 1;
    class CTooManyTracksException : public CArchiveException {
    public:
        CTooManyTracksException() : CArchiveException(badIndex) {}
    };
    // A file that holds track chunks, not one of which could be read: it would open as an empty
    // song under the file's name.
    class CNoReadableTrackException : public CArchiveException {
    public:
        CNoReadableTrackException() : CArchiveException(endOfFile) {}
    };

    explicit CMidiFile(CSong* song);
    CMidiFile(const CMidiFile&) = delete;
    CMidiFile& operator=(const CMidiFile&) = delete;
    virtual ~CMidiFile();

    // Storing runs Write on the archive's file; loading reads the rest of the archive. Both report
    // 100 percent at the end.
    virtual void Serialize(CArchive& ar);
    // Reads from the file's position to its end.
    virtual void Read(CFile* file);
    virtual void Write(CFile* file);
    // Reading reports the share of the file read, writing the share of the track chunks written,
    // each time it grew by more than 10 percent since the last report.
    virtual void SetProgressCallback(ProgressCallback callback, void* user);

    // Parses a whole file image; what Read and Serialize run.
    void ReadBytes(const BYTE* data, size_t size);
    // The whole file image Write writes.
    std::vector<BYTE> WriteBytes();

    // The header's format; -1 until a header was read.
    int GetFormat() const { return m_nFormat; }
    // The track name of the first chunk (UTF-8).
    const CString& GetTitle() const { return m_strTitle; }
    // Whether the last read found more than 999 bars in the file and loaded only those: the
    // events after them are dropped, and notes that sounded on past them end there. An event
    // past the tick limit counts, whatever its kind.
    bool WasCutAtBarLimit() const { return m_bCutAtBarLimit; }
    // Whether the last read took every byte of the file's track chunks as its declared structure
    // lays them out: no damaged track, no wrong length or tag, no chunk the header counts missing,
    // no byte stepped over (real-time, system common or stray data bytes,
    // bytes after an end of track). A read that did not can have lost what a save would then lose
    // for good.
    bool WasReadAsWritten() const { return m_bReadAsWritten; }

    // A damaged track chunk that fed a song track: number counts the file's track chunks from 1,
    // name is its track name as far as read (empty: none); ownName: the song track took another
    // chunk's name (chunks merged into one channel's track), so that this chunk is known by its own.
    struct SChunkName {
        int number;
        CString name;
        bool ownName = false;
        bool operator==(const SChunkName&) const = default;
    };
    // A song track that lost channel messages to damaged track chunks, or a damaged chunk that fed
    // none. A track chunk of which the last read could not read a part, or could not be sure it
    // read all (a wrong length or tag), names every song track it fed before the damage: name is
    // the track's, trackId its id, chunks the damaged chunks that fed it in file order, number the
    // first of them. A damaged chunk that fed none, and a chunk the header counts and the file does
    // not hold, is named by number (counting the file's track chunks from 1) and its own name as
    // far as it was read (empty: none), trackId -1; conductor: the first chunk of a format 1 file
    // without channel messages, whose name is the song's title.
    struct SDamagedTrack {
        int number;
        CString name;
        bool conductor = false;
        int trackId = -1;
        std::vector<SChunkName> chunks{};
        bool operator==(const SDamagedTrack&) const = default;
    };
    // In file order, each song track once; empty when the last read read every track chunk whole.
    const std::vector<SDamagedTrack>& GetDamagedTracks() const { return m_damagedTracks; }

    // The header's count of track chunks, and the track chunks the last read took as the song's:
    // those the header counts that the file holds, and any after them up to the last that carries
    // channel messages. A file that holds more such chunks than its header counts is damaged.
    struct STrackCount {
        int counted = 0;
        int held = 0;
        bool Disagrees() const { return held > counted; }
        bool operator==(const STrackCount&) const = default;
    };
    const STrackCount& GetTrackCount() const { return m_trackCount; }

private:
    struct ReadState;
    struct WriteState;

    struct SChunkPlan;
    struct SChunkEvents;
    struct SChunkEnd;
    // The chunks from the state's position on.
    void ReadTrackChunks(ReadState& state);
    // The track chunks from from on in a chunk of another kind that ends at limit, as many as are
    // needed.
    void ReadCoveredChunks(ReadState& state, size_t from, size_t limit, int& needed);
    // How the track chunk whose header is at header is read, in data that end at limit.
    SChunkPlan PlanTrackChunk(ReadState& state, size_t header, bool damagedTag, size_t limit);
    // Whether the chunk is damaged and where the next chunk is looked for, its events read up to
    // stop.
    SChunkEnd EndOfChunk(ReadState& state, const SChunkPlan& plan, bool endOfTrack, size_t stop, size_t limit);
    // Reads the chunk into the song; where the next chunk is looked for. known: what a scan of it
    // found of its end, null to find it out.
    size_t ReadTrackChunk(ReadState& state, const SChunkPlan& plan, size_t limit, const SChunkEnd* known);
    // How the chunk ends and what it holds, without reading it into the song.
    SChunkEnd ScanTrackChunk(ReadState& state, const SChunkPlan& plan, size_t limit, SChunkEvents& found);
    // A chunk's events from begin up to end; true when its end of track was read, and the position
    // is then just after it. kScan: nothing goes into the song, and the events end at stopAt where
    // one ends there.
    template <bool kScan>
    bool ReadChunkEvents(ReadState& state, size_t begin, size_t end, size_t stopAt, SChunkEvents& found);
    template <bool kScan>
    bool ReadEvents(ReadState& state, size_t end, size_t stopAt, SChunkEvents& found);
    // How reading one event ended: the next one follows; the chunk's end of track; the chunk's
    // reading stops (a byte past its end, a quantity longer than a file writes); read it again
    // with every byte checked.
    enum class EEventRead { Next, EndOfTrack, Stop, Recheck };
    // One event from the state's position; absolute is the chunk's time so far, in the file's
    // ticks. kRoomy: the event starts at least kRoomyEvent bytes before end.
    template <bool kScan, bool kRoomy>
    EEventRead ReadEvent(ReadState& state, size_t end, SChunkEvents& found, std::uint64_t& absolute);
    // A system-exclusive or meta message whose length runs past the chunk, which ends at end:
    // the chunk's reading ends there as at its end of track (true) where that loses no more than
    // the message's own bytes, and cannot go on otherwise (false).
    template <bool kScan>
    static bool EndAtOverlongMessage(ReadState& state, size_t end);
    void ReadMeta(ReadState& state, int tick, int type, const BYTE* data, int length);
    void ReadSysEx(ReadState& state, int tick, const BYTE* data, int length);
    void ReadControlChange(ReadState& state, int tick, int channel, int controller, int value);
    void SetSongKeys(ReadState& state);
    // The chunks' names, in file order: the first one's is the song's title, each other one's the
    // name of the track of its last channel.
    void NameTracks(ReadState& state);
    // GetDamagedTracks' list, once FinishRead has named the tracks no chunk named.
    void NameDamagedTracks(ReadState& state);
    void FinishRead(ReadState& state);
    void ReportProgress(size_t position, size_t size);

    CSong* m_pSong;
    ProgressCallback m_pfnProgress = nullptr;
    void* m_pProgressUser = nullptr;
    int m_nLastPercent = 0;
    int m_nFormat = -1;
    CString m_strTitle;
    CString m_strAuthor;
    bool m_bLimitShown = false;
    bool m_bCutAtBarLimit = false;
    bool m_bReadAsWritten = true;
    std::vector<SDamagedTrack> m_damagedTracks;
    STrackCount m_trackCount;
};

// The tick of the last loop marker (controller 111) a read found; it counts only when that read
// set the game-engine loop setting's enabled value. User-interface thread.
int GetLoopMarkerTick();
