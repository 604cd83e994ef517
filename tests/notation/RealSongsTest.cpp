// Every staff of the real songs in the shared test data: no symbol crosses a bar line, the notes
// and rests of each voice cover every measure without a gap, tie and group links pair up, every
// note shows, and showing the song leaves its bytes as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <unordered_set>

#include "SongFileBytes.h"
#include "CDrumAssign.h"
#include "CDrumStaffInterpretee.h"
#include "CKivSong.h"
#include "CMidiPart.h"
#include "CSMFImporter.h"
#include "CScoreItemArray.h"
#include "CSingleNoteItem.h"
#include "CStaffInterpretee.h"
#include "ScoreTestSong.h"
#include "ScoreTime.h"
#include "TestPaths.h"

namespace {

namespace fs = std::filesystem;

class RealSongsTest : public ScoreFixture {};

// The measure-by-measure checks of one voice; failures name the song, the track and the tick.
void CheckVoice(const CScoreItemArray& items, int songEnd, const std::string& where)
{
    int problems = 0;
    const auto report = [&](const std::string& what, int tick) {
        // Reports at most five problems per voice, so one fault that repeats through a song does
        // not flood the output.
        if (++problems <= 5)
            ADD_FAILURE() << where << ": " << what << " at " << tick;
    };
    for (SMeasure measure = GetMeasure(0); measure.start < songEnd; measure = GetMeasure(measure.index + 1)) {
        // The tick up to which the measure is filled so far. With a note from 0 to 480 and the
        // next at 960, the gap is reported at 480.
        int covered = measure.start;
        for (auto it = items.lower_bound(measure.start), last = items.upper_bound(measure.Last()); it != last; ++it) {
            const CAbstractScoreItem* item = it->second;
            // Only notes and rests take up time; other symbols in the array would distort the
            // count.
            if (!item->IsNoteKind() && item->GetKind() != SIK_REST)
                continue;
            // End() is one past the last tick, so a symbol that ends exactly on the bar line
            // passes: 960 + 960 = 1920.
            if (item->GetTick() + item->GetLength() > measure.End())
                report("a symbol across the bar line", item->GetTick());
            if (item->GetTick() > covered)
                report("a gap", covered);
            // Notes of a chord share a tick but may differ in length, so the furthest end counts
            // and a shorter note cannot pull it back.
            covered = std::max(covered, item->GetTick() + item->GetLength());
        }
        if (covered < measure.End())
            report("an open end of measure", covered);
    }
    // Links are checked over the whole voice, not by measure, because ties run across bar lines.
    for (const auto& entry : items) {
        const CSingleNoteItem* note = AsNoteItem(entry.second);
        if (!note)
            continue;
        // The partner must point back and also be held by this same voice, so a link to a symbol
        // that is no longer in the array is reported.
        if (note->GetNext() && (note->GetNext()->GetPrevious() != note || !items.Contains(note->GetNext())))
            report("a tie link without its partner", note->GetTick());
        if (note->GetPrevious() && (note->GetPrevious()->GetNext() != note || !items.Contains(note->GetPrevious())))
            report("a tie link without its partner", note->GetTick());
        if (note->GetGroupNext() && note->GetGroupNext()->GetGroupPrevious() != note)
            report("a group link without its partner", note->GetTick());
    }
}

// Every note the staff accepts has a symbol.
void CheckNotesShown(const CMidiTrack& track, CNotationInterpretee& staff,
                     const std::vector<const CScoreItemArray*>& voices, const std::string& where)
{
    // Holds events by address, so a note written as several tied symbols counts once.
    std::unordered_set<const CMidiEvent*> shown;
    for (const CScoreItemArray* items : voices) {
        for (const auto& entry : *items)
            shown.insert(entry.second->GetEvent());
    }
    int missing = 0;
    for (const auto& entry : track.GetParts()) {
        for (const auto& event : entry.second->GetEvents()) {
            const auto* note = static_cast<const CMidiEvent*>(event.second);
            // The type is tested first, so the MIDI kind is read only from MIDI events. Notes
            // shorter than one tick, and those the staff does not accept, need no symbol.
            if (note->GetType() != EET_MIDI || note->GetKind() != MEK_NOTE || note->GetLength() < 1 || !staff.AcceptsNote(note))
                continue;
            // The && raises the count only for notes that are not shown, and stops the messages
            // after five.
            if (!shown.count(note) && ++missing <= 5)
                ADD_FAILURE() << where << ": the note at " << note->GetTick() << " key " << note->GetA() << " is not shown";
        }
    }
}

TEST_F(RealSongsTest, EveryStaffFillsItsMeasuresAndChangesNothing)
{
    const fs::path folder = fs::path(kiv::test::TestDataPath()) / "midi" / "songs";
    const ScopedProgramDirectories dirs(ScopedProgramDirectories::kShippedData);
    int songs = 0;
    for (const auto& file : fs::directory_iterator(folder)) {
        Restore();
        CDrumAssign assign;
        CKivSong song;
        CSMFImporter importer(&song);
        ASSERT_TRUE(importer.ImportFile(file.path().string().c_str())) << file.path();
        ++songs;
        // Taken before the first staff is made and compared after the last track, so a change made
        // by showing a staff of this song is caught.
        const std::vector<BYTE> before = StoreSongFile(song);
        for (CTrack* track : song.GetTracks()) {
            auto* midi = dynamic_cast<CMidiTrack*>(track);
            if (!midi || !IsMidiKind(midi->GetKind()))
                continue;
            const std::string where = file.path().filename().string() + " track " + std::to_string(midi->GetId());
            // The channel-10 track is the drum track whatever kind the import gave it.
            if (midi->GetKind() == TK_DRUM || midi->GetChannel() == 9) {
                // Each voice has to fill every measure on its own, while a note needs a symbol in
                // just one of the two. That is why the voices are checked separately for gaps but
                // together for notes.
                CDrumStaffInterpretee staff(song, *midi, assign);
                staff.InterpretAll();
                const CScoreItemArray& upper = staff.GetStaffItems(CDrumStaffInterpretee::kUpperVoice);
                const CScoreItemArray& lower = staff.GetStaffItems(CDrumStaffInterpretee::kLowerVoice);
                CheckVoice(upper, song.GetSongEnd(), where + " upper voice");
                CheckVoice(lower, song.GetSongEnd(), where + " lower voice");
                CheckNotesShown(*midi, staff, {&upper, &lower}, where);
            } else {
                CStaffInterpretee staff(song, *midi);
                staff.InterpretAll();
                CheckVoice(staff.GetItems(), song.GetSongEnd(), where);
                CheckNotesShown(*midi, staff, {&staff.GetItems()}, where);
            }
        }
        // Compares the whole stored song, so a failure names the file but not the track that
        // caused it.
        EXPECT_EQ(StoreSongFile(song), before) << file.path();
    }
    // Guards against a folder with too few songs, where the loop would pass having checked little
    // or nothing.
    EXPECT_GE(songs, 8);
}

}  // namespace
