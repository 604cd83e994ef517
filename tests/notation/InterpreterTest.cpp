// The interpreter on small songs built here, one concern a case, checked against the symbols it
// should make (ScoreDump.h gives the text form).
#include "CNotationInterpreter.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "CAbstractScoreItem.h"
#include "CBeatMap.h"
#include "CRepeatEvent.h"
#include "CRepeatTrack.h"
#include "CScoreItemArray.h"
#include "CSingleNoteItem.h"
#include "CStaffInterpretee.h"
#include "EventUtils.h"
#include "NoteValueTable.h"
#include "ScoreDump.h"
#include "ScoreTestSong.h"

namespace {

// Runs small songs through a staff's interpreter and compares the symbols that come out with
// dumps, piece lengths or beam groups written in tables. A build function puts metre, key and
// notes in place, the song is stretched over its measures, and a staff made from it interprets
// them; the result is then read from the staff's item array. Metre and key signatures sit in
// globals shared by the cases, so Restore comes before a new song in the loops over cases. Ticks
// count 480 to a quarter and 1920 to a whole, and the expected numbers follow from that.
struct GoldenCase {
    const char* name;
    std::function<void(TestSong&)> build;
    const char* expected;
};

// Holds the common path of the table tests: build, interpret, dump, compare. Tests that look at
// something other than the whole dump, such as beam groups or sums of values, make their own song
// and staff instead.
class InterpreterTest : public ScoreFixture {
protected:
    // Turns one case into text. The numbers after tie and grp in that text are line indices of the
    // neighbouring symbols, previous then next, with a dash for none, so one extra rest early in a
    // song shifts the references in the lines after it.
    std::string Interpret(const GoldenCase& c)
    {
        // Must come before the build, which may set a metre or a key in the globals; a 3/4 left by
        // one case would move the bar lines of the next.
        Restore();
        TestSong song;
        c.build(song);
        // The staff is given the song and track that live in this function, so the dump has to be
        // taken here, before they go out of scope. Nothing but the string leaves.
        CStaffInterpretee staff(song.Song(), song.Track());
        staff.InterpretAll();
        return DumpSymbols(staff.GetItems());
    }
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports the failing cases
    // together, by name. The dump is a std::string and is therefore compared with the literal by
    // content, not by address.
    void Check(const std::vector<GoldenCase>& cases)
    {
        for (const GoldenCase& c : cases)
            EXPECT_EQ(Interpret(c), c.expected) << c.name;
    }
};

// A note is cut at the bar lines it crosses, and a stretch that no single value holds is cut again
// inside the measure. The pieces keep the key and are chained by ties, and their lengths add up to
// the note's.
TEST_F(InterpreterTest, NotesAcrossBarLinesAreTiedValuesInEveryMeasure)
{
    // In 7/8 a measure has 1680 ticks. The note from 1200 with length 2400 ends at 3600, so it
    // gives 480 up to the bar line at 1680, a full measure written as 1440 and 240, and 240 after
    // the bar line at 3360. In 5/4 a full measure of 2400 becomes 1920 and 480 in the same way.
    Check({
        {"4/4 two measures", [](TestSong& s) { s.Note(1440, 60, 960); s.Cover(2); },
         "0 Rest t=0 l=480\n"
         "1 Rest t=480 l=480\n"
         "2 Rest t=960 l=480\n"
         "3 Single t=1440 l=480 n=60 st=u tie=-,4\n"
         "4 Single t=1920 l=480 n=60 st=u tie=3,-\n"
         "5 Rest t=2400 l=480\n"
         "6 Rest t=2880 l=960\n"},
        {"4/4 three measures", [](TestSong& s) { s.Note(960, 60, 960 + 1920 + 240); s.Cover(3); },
         "0 Rest t=0 l=480\n"
         "1 Rest t=480 l=480\n"
         "2 Single t=960 l=960 n=60 st=u tie=-,3\n"
         "3 Single t=1920 l=1920 n=60 st=u tie=2,4\n"
         "4 Single t=3840 l=240 n=60 st=u tie=3,-\n"
         "5 Rest t=4080 l=240\n"
         "6 Rest t=4320 l=480\n"
         "7 Rest t=4800 l=960\n"},
        {"3/4 two measures", [](TestSong& s) { SetMetre(0, 3, 4); s.Note(960, 62, 960); s.Cover(2); },
         "0 Rest t=0 l=480\n"
         "1 Rest t=480 l=480\n"
         "2 Single t=960 l=480 n=62 st=u tie=-,3\n"
         "3 Single t=1440 l=480 n=62 st=u tie=2,-\n"
         "4 Rest t=1920 l=480\n"
         "5 Rest t=2400 l=480\n"},
        {"3/4 three measures", [](TestSong& s) { SetMetre(0, 3, 4); s.Note(480, 62, 960 + 1440 + 480); s.Cover(3); },
         "0 Rest t=0 l=480\n"
         "1 Single t=480 l=960 n=62 st=u tie=-,2\n"
         "2 Single t=1440 l=1440 n=62 st=u tie=1,3\n"
         "3 Single t=2880 l=480 n=62 st=u tie=2,-\n"
         "4 Rest t=3360 l=480\n"
         "5 Rest t=3840 l=480\n"},
        {"7/8 two measures", [](TestSong& s) { SetMetre(0, 7, 8); s.Note(1440, 64, 480); s.Cover(2); },
         "0 Rest t=0 l=240\n"
         "1 Rest t=240 l=240\n"
         "2 Rest t=480 l=240\n"
         "3 Rest t=720 l=240\n"
         "4 Rest t=960 l=240\n"
         "5 Rest t=1200 l=240\n"
         "6 Single t=1440 l=240 n=64 st=u tie=-,7\n"
         "7 Single t=1680 l=240 n=64 st=u tie=6,-\n"
         "8 Rest t=1920 l=240\n"
         "9 Rest t=2160 l=240\n"
         "10 Rest t=2400 l=240\n"
         "11 Rest t=2640 l=240\n"
         "12 Rest t=2880 l=240\n"
         "13 Rest t=3120 l=240\n"},
        {"7/8 three measures", [](TestSong& s) { SetMetre(0, 7, 8); s.Note(1200, 64, 480 + 1680 + 240); s.Cover(3); },
         "0 Rest t=0 l=240\n"
         "1 Rest t=240 l=240\n"
         "2 Rest t=480 l=240\n"
         "3 Rest t=720 l=240\n"
         "4 Rest t=960 l=240\n"
         "5 Single t=1200 l=480 n=64 st=u tie=-,6\n"
         "6 Single t=1680 l=1440 n=64 st=u tie=5,7\n"
         "7 Single t=3120 l=240 n=64 st=u tie=6,8\n"
         "8 Single t=3360 l=240 n=64 st=u tie=7,-\n"
         "9 Rest t=3600 l=240\n"
         "10 Rest t=3840 l=240\n"
         "11 Rest t=4080 l=240\n"
         "12 Rest t=4320 l=240\n"
         "13 Rest t=4560 l=240\n"
         "14 Rest t=4800 l=240\n"},
        {"5/4 two measures", [](TestSong& s) { SetMetre(0, 5, 4); s.Note(1920, 65, 960); s.Cover(2); },
         "0 Rest t=0 l=480\n"
         "1 Rest t=480 l=480\n"
         "2 Rest t=960 l=480\n"
         "3 Rest t=1440 l=480\n"
         "4 Single t=1920 l=480 n=65 st=u tie=-,5\n"
         "5 Single t=2400 l=480 n=65 st=u tie=4,-\n"
         "6 Rest t=2880 l=480\n"
         "7 Rest t=3360 l=480\n"
         "8 Rest t=3840 l=480\n"
         "9 Rest t=4320 l=480\n"},
        {"5/4 three measures", [](TestSong& s) { SetMetre(0, 5, 4); s.Note(0, 65, 2400 * 2 + 480); s.Cover(3); },
         "0 Single t=0 l=1920 n=65 st=u tie=-,1\n"
         "1 Single t=1920 l=480 n=65 st=u tie=0,2\n"
         "2 Single t=2400 l=1920 n=65 st=u tie=1,3\n"
         "3 Single t=4320 l=480 n=65 st=u tie=2,4\n"
         "4 Single t=4800 l=480 n=65 st=u tie=3,-\n"
         "5 Rest t=5280 l=480\n"
         "6 Rest t=5760 l=480\n"
         "7 Rest t=6240 l=480\n"
         "8 Rest t=6720 l=480\n"},
    });
}

// Slur marks name the serials of the two notes; both notes carry the mark.
void Slur(CMidiEvent* from, CMidiEvent* to)
{
    // The start comes first and the end second. Both notes get the same mark, so the two cannot
    // disagree about where the slur runs.
    const CAttribute mark(5, from->GetSerial(), to->GetSerial(), CString());
    from->ModifyAttributes().Add(mark);
    to->ModifyAttributes().Add(mark);
}

// Three notes of 160 fill a quarter of 480, three of 320 a half of 960 and three of 80 an eighth
// of 240. The short ones are beamed by threes, while the quarter triplets at 960, 1280 and 1600
// take no beam and show their number one by one.
TEST_F(InterpreterTest, TripletsAreMarkedOnTheirGridAndBeamedInThrees)
{
    Check({
        {"eighth and quarter triplets",
         [](TestSong& s) {
             // These three fill the first beat exactly, so the plain quarter after them starts on
             // the beat at 480 and gets no number.
             for (int tick : {0, 160, 320})
                 s.Note(tick, 67, 160);
             s.Note(480, 67, 480);
             for (int tick : {960, 1280, 1600})
                 s.Note(tick, 69, 320);
             s.Cover(1);
         },
         "0 Beam t=0 l=160 n=67 st=u grp=-,1 bare 3\n"
         "1 Beam t=160 l=160 n=67 st=u grp=0,2 bare 3\n"
         "2 Beam t=320 l=160 n=67 st=u grp=1,- bare 3\n"
         "3 Single t=480 l=480 n=67 st=u\n"
         "4 Single t=960 l=320 n=69 st=u 3\n"
         "5 Single t=1280 l=320 n=69 st=u 3\n"
         "6 Single t=1600 l=320 n=69 st=u 3\n"},
        {"sixteenth triplets in two units, then a length off the grid",
         [](TestSong& s) {
             // Six notes of 80 fill 480 ticks, and the beam breaks at 240, which gives two groups
             // of three rather than one of six.
             for (int i = 0; i < 6; ++i)
                 s.Note(i * 80, 72, 80);
             // 600 is not a multiple of 80, so the note shows no number although 160 is the length
             // of a triplet eighth. It ends at 760, and the 200 ticks up to the half measure
             // become a rest of 180 and a leftover of 20.
             s.Note(600, 72, 160);
             s.Cover(1);
         },
         "0 Beam t=0 l=80 n=72 st=d grp=-,1 bare 3\n"
         "1 Beam t=80 l=80 n=72 st=d grp=0,2 bare 3\n"
         "2 Beam t=160 l=80 n=72 st=d grp=1,- bare 3\n"
         "3 Beam t=240 l=80 n=72 st=d grp=-,4 bare 3\n"
         "4 Beam t=320 l=80 n=72 st=d grp=3,5 bare 3\n"
         "5 Beam t=400 l=80 n=72 st=d grp=4,- bare 3\n"
         "6 Rest t=480 l=120\n"
         "7 Single t=600 l=160 n=72 st=d\n"
         "8 Rest t=760 l=180\n"
         "9 Rest t=940 l=20\n"
         "10 Rest t=960 l=960\n"},
    });
}

// Notes that start together are cut to the shortest of them, and what remains of the longer ones
// starts again as a tied note at the cut. The remainders can meet there as a new chord, so the
// evening out has to go on until no chord of unequal lengths is left.
TEST_F(InterpreterTest, ChordsTakeTheShortestLengthAndTieTheRest)
{
    Check({
        {"three ends",
         [](TestSong& s) {
             // At 0 the shortest is 480, which leaves 960 of key 64 and 480 of key 67. Both
             // restart at 480 and are evened to 480 once more, so key 64 goes on alone at 960:
             // three pieces of 480 for its 1440.
             s.Note(0, 60, 480);
             s.Note(0, 64, 1440);
             s.Note(0, 67, 960);
             s.Cover(1);
         },
         "0 Single t=0 l=480 n=60 st=u bare\n"
         "1 Single t=0 l=480 n=64 st=u tie=-,4 bare\n"
         "2 Single t=0 l=480 n=67 st=u tie=-,3\n"
         "3 Single t=480 l=480 n=67 st=u tie=2,-\n"
         "4 Single t=480 l=480 n=64 st=u tie=1,5 bare\n"
         "5 Single t=960 l=480 n=64 st=u tie=4,-\n"
         "6 Rest t=1440 l=480\n"},
        {"a remainder below the shortest value",
         [](TestSong& s) {
             // Of key 62's 1480 ticks, 480 go into the chord and 1000 remain, written as 960, 30
             // and 10. The last 10 are shorter than a sixty-fourth of 30 yet still get a symbol,
             // so the pieces add up to the note's length. The 440 ticks left in the measure become
             // rests of 360 and 80.
             s.Note(0, 60, 480);
             s.Note(0, 62, 1480);
             s.Cover(1);
         },
         "0 Single t=0 l=480 n=60 st=u bare\n"
         "1 Single t=0 l=480 n=62 st=u tie=-,2 other\n"
         "2 Single t=480 l=960 n=62 st=u tie=1,3\n"
         "3 Single t=1440 l=30 n=62 st=u tie=2,4\n"
         "4 Single t=1470 l=10 n=62 st=u tie=3,-\n"
         "5 Rest t=1480 l=360\n"
         "6 Rest t=1840 l=80\n"},
        {"a held note cut under a later one",
         [](TestSong& s) {
             // Key 60 still sounds when key 67 enters at 480, so it is cut there into 480 and 480,
             // and its second piece shares the tick with the new note.
             s.Note(0, 60, 960);
             s.Note(480, 67, 480);
             s.Cover(1);
         },
         "0 Single t=0 l=480 n=60 st=u tie=-,2\n"
         "1 Single t=480 l=480 n=67 st=u\n"
         "2 Single t=480 l=480 n=60 st=u tie=0,- bare\n"
         "3 Rest t=960 l=960\n"},
        {"cuts under later notes make chords that are evened out in turn",
         [](TestSong& s) {
             // Two kinds of cut meet here. The starts at 480, 960 and 1440 cut the held note into
             // four pieces of 480. Then the chords at 960 and 1440 are shortened to 240 and 120,
             // which splits the last two pieces into 240 and 240 and into 120 and 360. The sum
             // stays 1920, now in six tied pieces.
             s.Note(0, 60, 1920);
             s.Note(480, 67, 480);
             s.Note(960, 64, 240);
             s.Note(1440, 62, 120);
             s.Cover(1);
         },
         "0 Single t=0 l=480 n=60 st=u tie=-,2\n"
         "1 Single t=480 l=480 n=67 st=u\n"
         "2 Single t=480 l=480 n=60 st=u tie=0,4 bare\n"
         "3 Beam t=960 l=240 n=64 st=u grp=-,4 bare\n"
         "4 Beam t=960 l=240 n=60 st=u tie=2,5 grp=3,5 bare\n"
         "5 Beam t=1200 l=240 n=60 st=u tie=4,7 grp=4,- bare\n"
         "6 Beam t=1440 l=120 n=62 st=u grp=-,7 bare other\n"
         "7 Beam t=1440 l=120 n=60 st=u tie=5,8 grp=6,8 bare\n"
         "8 Beam t=1560 l=360 n=60 st=u tie=7,- grp=7,- bare\n"},
        {"a cluster of seconds",
         [](TestSong& s) {
             // The three keys lie on neighbouring steps, and the expected text marks the middle
             // one alone with "other", so that no two neighbours are marked alike.
             for (int key : {67, 69, 71})
                 s.Note(0, key, 1920);
             s.Cover(1);
         },
         "0 Single t=0 l=1920 n=67 st=d\n"
         "1 Single t=0 l=1920 n=69 st=d bare other\n"
         "2 Single t=0 l=1920 n=71 st=d bare\n"},
        {"equal pitches overlapping",
         [](TestSong& s) {
             // The second note of the same key starts before the first ends. The first is cut at
             // 240 and tied into it, and its remaining 240 ticks make no further symbol, since the
             // second note already covers that time and sounds on to 720.
             s.Note(0, 60, 480);
             s.Note(240, 60, 480);
             s.Cover(1);
         },
         "0 Single t=0 l=240 n=60 st=u tie=-,1\n"
         "1 Single t=240 l=480 n=60 st=u tie=0,-\n"
         "2 Rest t=720 l=240\n"
         "3 Rest t=960 l=960\n"},
    });
}

// The stretch a beam may span depends on the metre and on the lengths present. In 4/4 plain
// eighths join over 960, but a sixteenth among them narrows this to 480; 2/4 goes by 480 and 6/8
// by the dotted quarter of 720. The members of a chord are separate links in the chain of a group.
TEST_F(InterpreterTest, BeamsGroupByHalfMeasureOrBeat)
{
    Check({
        {"2/4 eighths",
         [](TestSong& s) {
             SetMetre(0, 2, 4);
             for (int tick = 0; tick < 960; tick += 240)
                 s.Note(tick, 71, 240);
             s.Cover(1);
         },
         "0 Beam t=0 l=240 n=71 st=d grp=-,1 bare\n"
         "1 Beam t=240 l=240 n=71 st=d grp=0,- bare\n"
         "2 Beam t=480 l=240 n=71 st=d grp=-,3 bare\n"
         "3 Beam t=720 l=240 n=71 st=d grp=2,- bare\n"},
        {"4/4 eighths, unit 960",
         [](TestSong& s) {
             for (int tick = 0; tick < 1920; tick += 240)
                 s.Note(tick, 71, 240);
             s.Cover(1);
         },
         "0 Beam t=0 l=240 n=71 st=d grp=-,1 bare\n"
         "1 Beam t=240 l=240 n=71 st=d grp=0,2 bare\n"
         "2 Beam t=480 l=240 n=71 st=d grp=1,3 bare\n"
         "3 Beam t=720 l=240 n=71 st=d grp=2,- bare\n"
         "4 Beam t=960 l=240 n=71 st=d grp=-,5 bare\n"
         "5 Beam t=1200 l=240 n=71 st=d grp=4,6 bare\n"
         "6 Beam t=1440 l=240 n=71 st=d grp=5,7 bare\n"
         "7 Beam t=1680 l=240 n=71 st=d grp=6,- bare\n"},
        {"4/4 with a sixteenth, unit 480",
         [](TestSong& s) {
             // The two sixteenths make up the first eighth, and their presence changes the
             // grouping of the plain eighths too: those at 480 and 720 form a group of their own
             // instead of joining the notes before them.
             s.Note(0, 72, 120);
             s.Note(120, 71, 120);
             for (int tick = 240; tick < 960; tick += 240)
                 s.Note(tick, 69, 240);
             s.Cover(1);
         },
         "0 Beam t=0 l=120 n=72 st=d grp=-,1 bare\n"
         "1 Beam t=120 l=120 n=71 st=d grp=0,2 bare\n"
         "2 Beam t=240 l=240 n=69 st=d grp=1,- bare\n"
         "3 Beam t=480 l=240 n=69 st=d grp=-,4 bare\n"
         "4 Beam t=720 l=240 n=69 st=d grp=3,- bare\n"
         "5 Rest t=960 l=960\n"},
        {"6/8 eighths, by the dotted beat",
         [](TestSong& s) {
             SetMetre(0, 6, 8);
             for (int tick = 0; tick < 1440; tick += 240)
                 s.Note(tick, 64, 240);
             s.Cover(1);
         },
         "0 Beam t=0 l=240 n=64 st=u grp=-,1 bare\n"
         "1 Beam t=240 l=240 n=64 st=u grp=0,2 bare\n"
         "2 Beam t=480 l=240 n=64 st=u grp=1,- bare\n"
         "3 Beam t=720 l=240 n=64 st=u grp=-,4 bare\n"
         "4 Beam t=960 l=240 n=64 st=u grp=3,5 bare\n"
         "5 Beam t=1200 l=240 n=64 st=u grp=4,- bare\n"},
        {"a chord in a beam group",
         [](TestSong& s) {
             // Both chord members enter the chain, lower key first, before the note at 240, so the
             // links run 60, 64, 65. The quarter at 480 is too long for a beam and stays single.
             s.Note(0, 60, 240);
             s.Note(0, 64, 240);
             s.Note(240, 65, 240);
             s.Note(480, 76, 480);
             s.Cover(1);
         },
         "0 Beam t=0 l=240 n=60 st=u grp=-,1 bare\n"
         "1 Beam t=0 l=240 n=64 st=u grp=0,2 bare\n"
         "2 Beam t=240 l=240 n=65 st=u grp=1,- bare\n"
         "3 Single t=480 l=480 n=76 st=d\n"
         "4 Rest t=960 l=960\n"},
        // The pieces a chord cuts from its longer notes take the beam where the notes would.
        {"the rest of a chord's longer note beamed on",
         [](TestSong& s) {
             // The chord at 0 is evened to 120, so key 60 has a second piece at 120, where it
             // meets key 67. At 480 the 360 of key 62 become 120 and 240 in the same way, and the
             // piece of 240 at 600 ends the second group.
             s.Note(0, 60, 240);
             s.Note(0, 64, 120);
             s.Note(120, 67, 120);
             s.Note(480, 62, 360);
             s.Note(480, 65, 120);
             s.Cover(1);
         },
         "0 Beam t=0 l=120 n=60 st=u tie=-,3 grp=-,1 bare\n"
         "1 Beam t=0 l=120 n=64 st=u grp=0,2 bare\n"
         "2 Beam t=120 l=120 n=67 st=u grp=1,3 bare\n"
         "3 Beam t=120 l=120 n=60 st=u tie=0,- grp=2,- bare\n"
         "4 Rest t=240 l=240\n"
         "5 Beam t=480 l=120 n=62 st=u tie=-,7 grp=-,6 bare\n"
         "6 Beam t=480 l=120 n=65 st=u grp=5,7 bare\n"
         "7 Beam t=600 l=240 n=62 st=u tie=5,- grp=6,- bare\n"
         "8 Rest t=840 l=120\n"
         "9 Rest t=960 l=960\n"},
        {"the rest of an eighth under triplets",
         [](TestSong& s) {
             // This eighth is cut where the second triplet note begins, at 160, and is therefore
             // written as 160 and 80. Neither piece shows a triplet number.
             s.Note(0, 60, 240);
             // The keys rise with tick / 160 to 64, 65 and 66, which lets the three triplet notes
             // be told apart in the dump.
             for (int tick = 0; tick < 480; tick += 160)
                 s.Note(tick, 64 + tick / 160, 160);
             s.Cover(1);
         },
         "0 Beam t=0 l=160 n=60 st=u tie=-,3 grp=-,3 bare\n"
         "1 Beam t=0 l=160 n=64 st=u grp=-,2 bare 3\n"
         "2 Beam t=160 l=160 n=65 st=u grp=1,- bare 3\n"
         "3 Beam t=160 l=80 n=60 st=u tie=0,- grp=0,- bare\n"
         "4 Single t=320 l=160 n=66 st=u acc=# 3\n"
         "5 Rest t=480 l=480\n"
         "6 Rest t=960 l=960\n"},
    });
}

// The beam groups of the notes in array order: "[a b c]" for a group by its ticks, a bare tick for
// a note that no beam takes.
std::string BeamGroupsOf(const CScoreItemArray& items)
{
    // The brackets come from the group links alone: a note with a next but no previous opens one,
    // a note with a previous but no next closes it, and one with neither is written bare. Notes
    // are taken in array order, so the members of a chord repeat their tick; a chord of eighths at
    // 0 beamed to 240 reads "[0 0 240]".
    std::string out;
    for (const auto& entry : items) {
        // Rests and marks are not notes and leave no trace in the text, so a gap between two ticks
        // may well be a rest.
        const CSingleNoteItem* note = AsNoteItem(entry.second);
        if (!note)
            continue;
        const bool grouped = note->GetGroupPrevious() || note->GetGroupNext();
        // The blank goes in before the bracket, so it separates whole groups and the text neither
        // starts nor ends with one.
        if (!out.empty())
            out += " ";
        if (grouped && !note->GetGroupPrevious())
            out += "[";
        out += std::to_string(entry.first);
        if (grouped && !note->GetGroupNext())
            out += "]";
    }
    return out;
}

TEST_F(InterpreterTest, CompoundMetresBeamByTheDottedBeat)
{
    struct Case {
        const char* name;
        int numerator;
        int denominator;
        std::vector<std::pair<int, int>> notes;  // tick, length
        const char* groups;
    };
    // Gives count eighths in a row from tick 0: eighths(3) is 0, 240 and 480, with a length of 240
    // apiece.
    const auto eighths = [](int count) {
        std::vector<std::pair<int, int>> notes;
        for (int i = 0; i < count; ++i)
            notes.emplace_back(i * 240, 240);
        return notes;
    };
    // A dotted beat is 720 ticks in the metres of eighths and 360 in 6/16. In 12/8 the second
    // beat, from 720 to 1440, holds four sixteenths and an eighth, 480 + 240, and is still one
    // group, so sixteenths do not narrow the beam to a quarter as they do in 4/4.
    const Case cases[] = {
        // Beats 2 and 3 of the first dotted beat lie in different quarters.
        {"6/8 two eighths across a quarter", 6, 8, {{240, 240}, {480, 240}}, "[240 480]"},
        {"6/8 dotted eighth, sixteenth, eighth", 6, 8, {{0, 360}, {360, 120}, {480, 240}, {720, 720}},
         "[0 360 480] 720"},
        {"9/8 eighths", 9, 8, eighths(9), "[0 240 480] [720 960 1200] [1440 1680 1920]"},
        {"12/8 eighths and sixteenths", 12, 8,
         {{0, 240}, {240, 240}, {480, 240}, {720, 120}, {840, 120}, {960, 120}, {1080, 120}, {1200, 240}, {1440, 1440}},
         "[0 240 480] [720 840 960 1080 1200] 1440"},
        {"6/16 sixteenths", 6, 16, {{0, 120}, {120, 120}, {240, 120}, {360, 120}, {480, 120}, {600, 120}},
         "[0 120 240] [360 480 600]"},
        // Not compound: three beats of an eighth, grouped by quarters as in 3/4.
        {"3/8 eighths", 3, 8, eighths(3), "[0 240] 480"},
    };
    for (const Case& c : cases) {
        Restore();
        TestSong song;
        // The metre goes in before Cover, which counts in measures: one measure is 1440 ticks in
        // 6/8 but 2880 in 12/8.
        SetMetre(0, c.numerator, c.denominator);
        for (auto [tick, length] : c.notes)
            song.Note(tick, 72, length);
        song.Cover(1);
        CStaffInterpretee staff(song.Song(), song.Track());
        staff.InterpretAll();
        EXPECT_EQ(BeamGroupsOf(staff.GetItems()), c.groups) << c.name;
    }
}

// Notes and the tied values the staff writes them as.
struct TiedCase {
    const char* name;
    int numerator, denominator;
    std::vector<std::tuple<int, int, int>> notes;  // tick, key, length
    const char* pieces;                            // each note: its tick, then its pieces' lengths
    const char* groups;                            // as BeamGroupsOf writes them
    // False for the cases off the grid, where the nearest values need not add up to the measure.
    bool full;                                     // every bar reads its metre
    bool stored = false;                           // notes longer than a whole as the song holds them
};

// Builds the song, interprets it and makes up to three checks: the lengths of the pieces, the beam
// groups and, where full is set, the sum of the values in two bars. The caller has to call Restore
// first, because the metre goes into the global beat map and nothing here takes it out again.
void CheckTiedValues(const TiedCase& c)
{
    SCOPED_TRACE(c.name);
    TestSong song;
    CBeatMap::GetGlobal()->InsertBeat(0, c.numerator, c.denominator);
    // The events whose symbols are looked up, in the order of the expected text. The pieces of a
    // stored note join the list as events of their own.
    std::vector<const CMidiEvent*> events;
    CEventList& list = song.Part().GetEvents();
    for (auto [tick, key, length] : c.notes) {
        CMidiEvent* note = song.Note(tick, key, length);
        events.push_back(note);
        // As the song stores a note longer than a whole: tied pieces of at most a whole, each
        // listed after the note.
        if (!c.stored || length <= NoteValueTable::kWholeTicks)
            continue;
        // After the split the note itself is the first piece, so the walk starts from it and
        // follows the serials until a piece ties to nothing, which is -1. For 2400 ticks from 0 it
        // adds one more event, the 480 ticks at 1920.
        SplitLongNote(list, note);
        for (const CMidiEvent* piece = note; piece->GetTieTo() != -1;) {
            piece = AsMidiEvent(list.FindBySerial(piece->GetTieTo())->second);
            events.push_back(piece);
        }
    }
    // Two measures even where the notes fill just one, because the loop below sums two bars.
    song.Cover(2);
    CStaffInterpretee staff(song.Song(), song.Track());
    staff.InterpretAll();
    std::string pieces;
    for (const CMidiEvent* event : events) {
        std::string lengths;
        // Symbols are matched to their event by pointer, and the array is in tick order, so the
        // lengths joined by plus signs read from left to right in time.
        for (const auto& [tick, item] : staff.GetItems())
            if (item->GetEvent() == event)
                lengths += (lengths.empty() ? "" : "+") + std::to_string(item->GetLength());
        // The label is the event's tick and not the symbol's. For the stored 2880 ticks in 12/8
        // the text is "0:1440 1920:1440" although the second symbol starts at 1440, since it
        // belongs to the piece stored at 1920.
        pieces += (pieces.empty() ? "" : " ") + std::to_string(event->GetTick()) + ":" + lengths;
    }
    EXPECT_EQ(pieces, c.pieces);
    EXPECT_EQ(BeamGroupsOf(staff.GetItems()), c.groups);
    if (!c.full)
        return;
    // What the symbols read, one a tick (the members of a chord are even): the values their rows
    // stand for, bar by bar.
    for (int bar = 0; bar < 2; ++bar) {
        // Bars count from 0 here. The end is the start of the next bar and no longer part of this
        // one.
        const int start = CBeatMap::GetGlobal()->MeasureToTick(bar, 0, 0);
        const int end = CBeatMap::GetGlobal()->MeasureToTick(bar + 1, 0, 0);
        int read = 0;
        // Ticks start at 0, so -1 keeps the first symbol of the bar from being taken for the
        // member of an earlier chord.
        int last = -1;
        for (auto it = staff.GetItems().lower_bound(start); it != staff.GetItems().end() && it->first < end; ++it) {
            // Symbols of other kinds, such as dynamics, take up no time; without this test they
            // would be looked up in the value table and spoil the sum.
            if (it->first == last || !(it->second->CallIsNoteKind() || it->second->GetKind() == SIK_REST))
                continue;
            last = it->first;
            // The sum takes the nominal value of the row and not the raw length, because the bar
            // has to add up as it is read from the written values.
            read += NoteValueTable::kRows[NoteValueTable::FindRow(it->second->GetLength())].nominal;
        }
        EXPECT_EQ(read, end - start) << "bar " << bar + 1;
    }
}

// A length on the grid of the thirty-second that no single, dotted or triplet value holds is
// written as tied values cut where the metre counts (at the beats, at the dotted beats of a
// compound metre), so that every bar reads exactly its metre and the pieces beam with their
// beats. A length off that grid, as played in by hand, keeps the nearest value.
TEST_F(InterpreterTest, LengthsNoValueHoldsAreTiedValuesAlongTheBeat)
{
    // A thirty-second is 60 ticks. The 600 from 360 are cut at the beat at 480 into 120 and 480.
    // The held key 60 shows several cuts at once: the note at 840 with length 240 cuts it at 840
    // and 1080, the first 840 ticks become 480 and 360, the middle is 240, and the last 840 become
    // 360 and 480 around the beat at 1440. A length of 590 or a start at 365 is no multiple of 60,
    // and such a note stays in one piece.
    const TiedCase cases[] = {
        {"1.25 beats from the last sixteenth of beat 1", 4, 4, {{0, 72, 360}, {360, 72, 600}, {960, 72, 960}},
         "0:360 360:120+480 960:960", "[0 360] 480 960", true},
        {"a bass note from the last sixteenth of beat 3 to the bar line", 4, 4, {{0, 48, 1320}, {1320, 48, 600}},
         "0:960+360 1320:120+480", "0 [960 1320] 1440", true},
        {"6/8: from the second eighth over the dotted beat", 6, 8,
         {{0, 72, 240}, {240, 74, 840}, {1080, 76, 120}, {1200, 77, 240}},
         "0:240 240:480+360 1080:120 1200:240", "0 240 [720 1080 1200]", true},
        {"6/8: into the dotted beat's end, the short piece first", 6, 8, {{120, 72, 600}},
         "120:120+480", "120 240", true},
        {"12/8: a whole bar as two dotted halves", 12, 8, {{0, 72, 2880}}, "0:1440+1440", "0 1440", true},
        {"across the bar line, each bar by its beats", 4, 4, {{1320, 72, 1200}},
         "1320:120+480+480+120", "1320 1440 1920 2400", true},
        {"a chord of such notes, cut alike", 4, 4, {{360, 60, 600}, {360, 64, 600}},
         "360:120+480 360:120+480", "360 360 480 480", true},
        {"what a later note of another pitch leaves of a held one", 4, 4, {{0, 60, 1920}, {840, 72, 240}},
         "0:480+360+240+360+480 840:240", "0 480 840 840 1080 1440", true},
        // A strummed chord as played in: only its first note is on the grid.
        {"a played-in note beside it is not cut where the tied piece begins", 4, 4, {{0, 67, 420}, {8, 62, 420}},
         "0:360+60 8:420", "0 8 360", false},
        {"off the grid: the nearest value", 4, 4, {{360, 72, 590}}, "360:590", "360", false},
        {"started off the grid: the nearest value", 4, 4, {{365, 72, 600}}, "365:600", "365", false},
    };
    for (const TiedCase& c : cases) {
        Restore();
        CheckTiedValues(c);
    }
}

// In a compound metre a note that starts off a dotted beat and crosses the next one is tied at
// it, and its pieces follow the dotted beats, even where one value would hold its length: every
// dotted beat the bar counts shows. Where the whole dotted beats need two values, the longer one
// starts on the half of a bar of four. Simple metres keep their syncopations.
TEST_F(InterpreterTest, CompoundMetresTieAtTheDottedBeat)
{
    // In 9/8 the 960 from 1200 would fit one half note, but the dotted beat at 1440 cuts them into
    // 240 and 720. In 12/8 the 2160 from 720 become 720 and 1440, so that the longer value starts
    // at 1440, half of the bar's 2880. Stored, five quarters are 1920 at 0 and 480 at 1920: the
    // value from 1440 to 2160 runs over 1920 and counts with the later piece, hence "0:1440
    // 1920:720+240".
    const TiedCase cases[] = {
        {"9/8: a half from 2.5 quarters, tied at beat 3", 9, 8, {{0, 72, 720}, {720, 74, 480}, {1200, 76, 960}},
         "0:720 720:480 1200:240+720", "0 720 1200 1440", true},
        {"12/8: 4.5 quarters from the second dotted beat", 12, 8, {{0, 72, 720}, {720, 74, 2160}},
         "0:720 720:720+1440", "0 720 1440", true},
        {"12/8: a whole from the bar line, then a half", 12, 8, {{0, 72, 1920}, {1920, 74, 960}},
         "0:1440+480 1920:240+720", "0 1440 1920 2160", true, true},
        {"6/8: a syncopated quarter", 6, 8, {{0, 72, 480}, {480, 74, 480}, {960, 76, 480}},
         "0:480 480:240+240 960:480", "0 480 720 960", true},
        {"6/8: a half from the bar line", 6, 8, {{0, 72, 960}, {960, 74, 480}}, "0:720+240 960:480", "0 720 960", true},
        {"9/8: a half across the bar line", 9, 8, {{0, 72, 1200}, {1200, 74, 1440}, {2640, 76, 1680}},
         "0:720+480 1200:240+720+480 2640:240+1440", "0 720 1200 1440 2160 2640 2880", true},
        // The same notes as the song holds them: a whole tied to what is left. They read as the
        // held sound does; a value over the whole's end is a symbol of the piece it ends in, so
        // that each piece keeps one (the dotted half is the tied eighth's).
        {"12/8: 4.5 quarters from the second dotted beat, stored", 12, 8, {{0, 72, 720}, {720, 74, 2160}},
         "0:720 720:720 2640:1440", "0 720 1440", true, true},
        {"12/8: a whole bar, stored", 12, 8, {{0, 74, 2880}}, "0:1440 1920:1440", "0 1440", true, true},
        {"12/8: five quarters from the bar line, stored", 12, 8, {{0, 74, 2400}, {2400, 76, 480}},
         "0:1440 1920:720+240 2400:480", "0 1440 2160 2400", true, true},
        {"12/8: from the second dotted beat into the next bar, stored", 12, 8, {{0, 72, 720}, {720, 74, 2880}},
         "0:720 720:720 2640:1440+720", "0 720 1440 2880", true, true},
        {"12/8: a dotted half from the second dotted beat stays one", 12, 8,
         {{0, 72, 720}, {720, 74, 1440}, {2160, 76, 720}}, "0:720 720:1440 2160:720", "0 720 2160", true},
        {"4/4: a syncopated quarter stays one", 4, 4, {{0, 72, 240}, {240, 74, 480}, {720, 76, 240}, {960, 77, 960}},
         "0:240 240:480 720:240 960:960", "0 240 720 960", true},
    };
    for (const TiedCase& c : cases) {
        Restore();
        CheckTiedValues(c);
    }
}

// A "3" stands over a triplet only: a note of a triplet's length that does not start on the
// triplet grid (the way straight notes played short come in) is written as its plain value.
TEST_F(InterpreterTest, OnlyTripletsShowTheirNumber)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> notes;  // tick, length
        const char* numbered;                    // ticks of the notes that show a "3"
    };
    // Length and start both matter. Notes of 160 at 0, 160 and 320 show three numbers, while a
    // note of 160 at 120 shows none, since 120 is not a multiple of 160. In the last case 150 is
    // close to 160 and tick 0 lies on the grid, so the first note is numbered even though a plain
    // eighth follows at 240.
    const Case cases[] = {
        {"sixteenths played short", {{0, 75}, {120, 75}, {240, 75}, {360, 75}}, ""},
        {"eighths played short", {{0, 130}, {240, 130}, {480, 130}, {720, 130}}, ""},
        {"quarters played short", {{0, 260}, {480, 260}}, ""},
        {"eighth triplets", {{0, 160}, {160, 160}, {320, 160}}, "0 160 320"},
        {"quarter triplets", {{0, 320}, {320, 320}, {640, 320}}, "0 320 640"},
        {"an eighth triplet's length off the grid", {{120, 160}}, ""},
        // On the beat the grid cannot tell a short eighth from the first note of a triplet.
        {"an eighth of a triplet's length on the beat", {{0, 150}, {240, 240}}, "0"},
    };
    for (const Case& c : cases) {
        Restore();
        TestSong song;
        for (auto [tick, length] : c.notes)
            song.Note(tick, 72, length);
        song.Cover(1);
        CStaffInterpretee staff(song.Song(), song.Track());
        staff.InterpretAll();
        std::string numbered;
        for (const auto& entry : staff.GetItems()) {
            const CSingleNoteItem* note = AsNoteItem(entry.second);
            // AsNoteItem gives null for a rest, so the pointer is tested before the number is
            // asked for.
            if (note && note->ShowsTupletNumber())
                numbered += (numbered.empty() ? "" : " ") + std::to_string(entry.first);
        }
        EXPECT_EQ(numbered, c.numbered) << c.name;
    }
}

// After bars whose short notes stand alone the interpreter makes such notes otherwise (plain, then
// of the beam group's class where a beam takes them): the beams must come out as they would.
TEST_F(InterpreterTest, BeamsAfterBarsOfLoneShortNotesComeOutAlike)
{
    Restore();
    TestSong song;
    // Sixteen beats fill four measures. Each beat has an eighth and then 240 ticks of silence, so
    // no two of these notes touch.
    for (int beat = 0; beat < 16; ++beat)
        song.Note(beat * 480, 67, 240);
    const int bar = 4 * 1920;
    for (int tick = bar; tick < bar + 960; tick += 240)
        song.Note(tick, 71, 240);
    // A chord of eighths and one tied over from an eighth cut by a shorter note.
    song.Note(bar + 960, 72, 240);
    song.Note(bar + 960, 76, 240);
    song.Note(bar + 1200, 74, 240);
    // Shorter than key 74 beside it, which is therefore cut into 120 and 120, and the remainder at
    // 9000 takes the beam on. The short pieces also bring the beam unit down to 480 for the
    // measure, so the plain eighths at its start are beamed in pairs and not in fours.
    song.Note(bar + 1200, 77, 120);
    song.Cover(5);
    CStaffInterpretee staff(song.Song(), song.Track());
    staff.InterpretAll();
    // Collects the symbols from bar 5 on, so that the indices in the dump start at 0 and the four
    // measures before it stay out of the text. These are the staff's own items and not copies;
    // being declared after the staff, this array is gone before the staff is.
    CScoreItemArray last(false);
    for (auto it = staff.GetItems().lower_bound(bar); it != staff.GetItems().end(); ++it)
        last.Insert(it->first, it->second);
    EXPECT_EQ(DumpSymbols(last),
              "0 Beam t=7680 l=240 n=71 st=d grp=-,1 bare\n"
              "1 Beam t=7920 l=240 n=71 st=d grp=0,- bare\n"
              "2 Beam t=8160 l=240 n=71 st=d grp=-,3 bare\n"
              "3 Beam t=8400 l=240 n=71 st=d grp=2,- bare\n"
              "4 Beam t=8640 l=240 n=72 st=d grp=-,5 bare\n"
              "5 Beam t=8640 l=240 n=76 st=d grp=4,6 bare\n"
              "6 Beam t=8880 l=120 n=74 st=d tie=-,8 grp=5,7 bare\n"
              "7 Beam t=8880 l=120 n=77 st=d grp=6,8 bare\n"
              "8 Beam t=9000 l=120 n=74 st=d tie=6,- grp=7,- bare\n"
              "9 Rest t=9120 l=480\n");
}

// An accidental stays in force for its step until the bar line, so a sign is expected where a note
// differs from what is in force at that moment and not at each altered note.
TEST_F(InterpreterTest, AccidentalsHoldToTheBarLine)
{
    Check({
        {"F sharp, F, F, then F in the next measure",
         [](TestSong& s) {
             // The natural at 480 serves the F at 960 as well, which shows no sign. The sharp at
             // 1440 ends with the measure, so the F at 1920 needs no natural.
             s.Note(0, 66, 480);
             s.Note(480, 65, 480);
             s.Note(960, 65, 480);
             s.Note(1440, 66, 480);
             s.Note(1920, 65, 480);
             s.Cover(2);
         },
         "0 Single t=0 l=480 n=66 st=u acc=#\n"
         "1 Single t=480 l=480 n=65 st=u acc=nat\n"
         "2 Single t=960 l=480 n=65 st=u\n"
         "3 Single t=1440 l=480 n=66 st=u acc=#\n"
         "4 Single t=1920 l=480 n=65 st=u\n"
         "5 Rest t=2400 l=480\n"
         "6 Rest t=2880 l=960\n"},
        {"G major: F sharp, F, F sharp",
         [](TestSong& s) {
             // This has to be in place before the staff interprets the song. The signature already
             // raises the F, so the first sharp is dumped in brackets; after the natural at 480
             // that no longer holds, and the sharp at 960 stands without them. In n=65(66) the
             // first number is the key without the alteration and the second is the key of the
             // event.
             g_keySigMap.SetKeySig(0, 1, false);
             s.Note(0, 66, 480);
             s.Note(480, 65, 480);
             s.Note(960, 66, 480);
             s.Cover(1);
         },
         "0 Single t=0 l=480 n=65(66) st=u acc=(#)\n"
         "1 Single t=480 l=480 n=65 st=u acc=nat\n"
         "2 Single t=960 l=480 n=65(66) st=u acc=#\n"
         "3 Rest t=1440 l=480\n"},
    });
}

// The dump shows a slur on its last note, with the line index of its first. The notes in between
// carry nothing.
TEST_F(InterpreterTest, SlursJoinTheNotesTheirMarksName)
{
    Check({
        {"a slur over three notes",
         [](TestSong& s) {
             CMidiEvent* first = s.Note(0, 60, 480);
             s.Note(480, 62, 480);
             Slur(first, s.Note(960, 64, 960));
             s.Cover(1);
         },
         "0 Single t=0 l=480 n=60 st=u\n"
         "1 Single t=480 l=480 n=62 st=u\n"
         "2 Single t=960 l=960 n=64 st=u slur=0\n"},
        {"a slur into the next measure",
         [](TestSong& s) {
             // This note ends exactly at the bar line at 1920, so it is not cut and the slur joins
             // two untied symbols. Two rests stand before it in the dump, hence slur=2.
             CMidiEvent* first = s.Note(960, 67, 960);
             Slur(first, s.Note(1920, 72, 1920));
             s.Cover(2);
         },
         "0 Rest t=0 l=480\n"
         "1 Rest t=480 l=480\n"
         "2 Single t=960 l=960 n=67 st=u\n"
         "3 Single t=1920 l=1920 n=72 st=d slur=2\n"},
    });
}

// An empty measure is filled with a few long rests, while the gaps around a note are filled beat
// by beat. The empty 7/8 measure of 1680 gives 960 and 720, the empty 5/4 measure of 2400 gives
// 1920 and 480.
TEST_F(InterpreterTest, RestsFillEveryMeasureByTheMetre)
{
    // Measure 1 empty, measure 2 with a quarter on its second beat.
    const auto song = [](int numerator, int denominator) {
        // The metre is captured by value: the inner function runs later, inside Check, when the
        // parameters of the outer one are gone.
        return [numerator, denominator](TestSong& s) {
            // Has to come first, since the start of the second measure depends on the metre. In
            // 6/8 that measure starts at 1440 and a beat is 240, so the note lands on 1680; in 2/2
            // it is 1920 + 960 = 2880.
            SetMetre(0, numerator, denominator);
            const int start = CBeatMap::GetGlobal()->MeasureToTick(1, 0, 0);
            s.Note(start + CBeatMap::GetTicksPerBeat(denominator), 60, 480);
            s.Cover(2);
        };
    };
    // In 12/8 the note ends at 3600, and the free time up to 5760 is three dotted quarters of 720.
    // 7/8 does not go by dotted beats: from 2400 to 3360 it has four rests of 240. In 2/2 the free
    // beat before the note is one rest of 960, and the 480 after the note fill up its own beat.
    Check({
        {"4/4", song(4, 4),
         "0 Rest t=0 l=1920\n"
         "1 Rest t=1920 l=480\n"
         "2 Single t=2400 l=480 n=60 st=u\n"
         "3 Rest t=2880 l=960\n"},
        {"3/4", song(3, 4),
         "0 Rest t=0 l=1440\n"
         "1 Rest t=1440 l=480\n"
         "2 Single t=1920 l=480 n=60 st=u\n"
         "3 Rest t=2400 l=480\n"},
        {"2/4", song(2, 4),
         "0 Rest t=0 l=960\n"
         "1 Rest t=960 l=480\n"
         "2 Single t=1440 l=480 n=60 st=u\n"},
        {"2/2", song(2, 2),
         "0 Rest t=0 l=1920\n"
         "1 Rest t=1920 l=960\n"
         "2 Single t=2880 l=480 n=60 st=u\n"
         "3 Rest t=3360 l=480\n"},
        {"5/4", song(5, 4),
         "0 Rest t=0 l=1920\n"
         "1 Rest t=1920 l=480\n"
         "2 Rest t=2400 l=480\n"
         "3 Single t=2880 l=480 n=60 st=u\n"
         "4 Rest t=3360 l=480\n"
         "5 Rest t=3840 l=480\n"
         "6 Rest t=4320 l=480\n"},
        {"7/4", song(7, 4),
         "0 Rest t=0 l=1920\n"
         "1 Rest t=1920 l=1440\n"
         "2 Rest t=3360 l=480\n"
         "3 Single t=3840 l=480 n=60 st=u\n"
         "4 Rest t=4320 l=480\n"
         "5 Rest t=4800 l=480\n"
         "6 Rest t=5280 l=480\n"
         "7 Rest t=5760 l=480\n"
         "8 Rest t=6240 l=480\n"},
        {"6/8", song(6, 8),
         "0 Rest t=0 l=1440\n"
         "1 Rest t=1440 l=240\n"
         "2 Single t=1680 l=480 n=60 st=u\n"
         // The free second beat of 6/8 is one dotted-quarter rest.
         "3 Rest t=2160 l=720\n"},
        {"7/8", song(7, 8),
         "0 Rest t=0 l=960\n"
         "1 Rest t=960 l=720\n"
         "2 Rest t=1680 l=240\n"
         "3 Single t=1920 l=480 n=60 st=u\n"
         "4 Rest t=2400 l=240\n"
         "5 Rest t=2640 l=240\n"
         "6 Rest t=2880 l=240\n"
         "7 Rest t=3120 l=240\n"},
        {"9/8", song(9, 8),
         "0 Rest t=0 l=1920\n"
         "1 Rest t=1920 l=240\n"
         "2 Rest t=2160 l=240\n"
         "3 Single t=2400 l=480 n=60 st=u\n"
         // 9/8 goes by dotted quarters: two free beats, two rests.
         "4 Rest t=2880 l=720\n"
         "5 Rest t=3600 l=720\n"},
        {"12/8", song(12, 8),
         "0 Rest t=0 l=1920\n"
         "1 Rest t=1920 l=960\n"
         "2 Rest t=2880 l=240\n"
         "3 Single t=3120 l=480 n=60 st=u\n"
         "4 Rest t=3600 l=720\n"
         "5 Rest t=4320 l=720\n"
         "6 Rest t=5040 l=720\n"},
        // 6/16 goes by dotted eighths: the free second one is one rest.
        {"6/16 an eighth on beat 1", [](TestSong& s) { SetMetre(0, 6, 16); s.Note(0, 60, 240); s.Cover(1); },
         "0 Single t=0 l=240 n=60 st=u\n"
         "1 Rest t=240 l=120\n"
         "2 Rest t=360 l=360\n"},
    });
}

// In 4/4 the free beats 1 and 2 before a note on beat 3 are two quarter rests, while the free
// beats 3 and 4 after a half note are one half rest. Beats 2 and 3 between two quarters also stay
// two rests, as a half rest there would hide the middle of the measure at 960. In 3/4 the two free
// beats after a quarter are two rests as well.
TEST_F(InterpreterTest, RestsOfTheEdgeCases)
{
    Check({
        {"quarters on beats 1 and 4", [](TestSong& s) { s.Note(0, 60, 480); s.Note(1440, 60, 480); s.Cover(1); },
         "0 Single t=0 l=480 n=60 st=u\n"
         "1 Rest t=480 l=480\n"
         "2 Rest t=960 l=480\n"
         "3 Single t=1440 l=480 n=60 st=u\n"},
        {"a quarter on beat 3", [](TestSong& s) { s.Note(960, 60, 480); s.Cover(1); },
         "0 Rest t=0 l=480\n"
         "1 Rest t=480 l=480\n"
         "2 Single t=960 l=480 n=60 st=u\n"
         "3 Rest t=1440 l=480\n"},
        {"3/4 a quarter on beat 1", [](TestSong& s) { SetMetre(0, 3, 4); s.Note(0, 60, 480); s.Cover(1); },
         "0 Single t=0 l=480 n=60 st=u\n"
         "1 Rest t=480 l=480\n"
         "2 Rest t=960 l=480\n"},
        {"a half on beats 1 and 2", [](TestSong& s) { s.Note(0, 60, 960); s.Cover(1); },
         "0 Single t=0 l=960 n=60 st=u\n"
         "1 Rest t=960 l=960\n"},
        {"an eighth at 240", [](TestSong& s) { s.Note(240, 60, 240); s.Cover(1); },
         "0 Rest t=0 l=240\n"
         "1 Single t=240 l=240 n=60 st=u\n"
         "2 Rest t=480 l=480\n"
         "3 Rest t=960 l=960\n"},
    });
}

TEST_F(InterpreterTest, EventsOtherThanNotes)
{
    Check({
        {"lengths 0 and 1",
         [](TestSong& s) {
             // A length of 0 gives no symbol, and a rest fills the first beat as if the note were
             // not there.
             s.Note(0, 60, 0);
             // A length of 1 is still shown. The gap from 481 to 960 is then 479 ticks, written as
             // rests of 360, 90 and a leftover of 29.
             s.Note(480, 60, 1);
             s.Cover(1);
         },
         "0 Rest t=0 l=480\n"
         "1 Single t=480 l=1 n=60 st=u\n"
         "2 Rest t=481 l=360\n"
         "3 Rest t=841 l=90\n"
         "4 Rest t=931 l=29\n"
         "5 Rest t=960 l=960\n"},
        {"dynamics and a hairpin on expression, nothing on volume",
         [](TestSong& s) {
             // One event carries two marks. They come out as two symbols of length 0, placed ahead
             // of the note at the same tick.
             s.Expression(0, 105, {CAttribute(2, 0, 0, CString()), CAttribute(3, 0, 960, CString())});
             // Carries the same attribute as the first one above, but on controller 7, and must
             // not add a second dynamics symbol.
             s.Add(new CMidiEvent(0, 0, 480, MEK_CONTROL_CHANGE, 7, 100, 0, 0))
                 ->ModifyAttributes()
                 .Add(CAttribute(2, 0, 0, CString()));
             s.Note(0, 60, 1920);
             s.Cover(1);
         },
         "0 Dynamics t=0 l=0\n"
         "1 Accent t=0 l=0\n"
         "2 Single t=0 l=1920 n=60 st=u\n"},
        {"repeat marks of the song",
         [](TestSong& s) {
             auto* mark = new CRepeatEvent(RMT_REPEAT_START);
             mark->SetTick(1920);
             // The mark goes into the song's repeat track and not into the part, yet the staff
             // shows it at 1920, listed after the piece of the note that begins there.
             s.Song().GetRepeatTrack()->AddEvent(mark);
             s.Note(0, 60, 3840);
             s.Cover(2);
         },
         "0 Single t=0 l=1920 n=60 st=u tie=-,1\n"
         "1 Single t=1920 l=1920 n=60 st=u tie=0,-\n"
         "2 Repeat t=1920 l=0\n"},
    });
}

// A tie is drawn between notes of one pitch, whether the song sets it or a cut at the bar line
// makes it.
TEST_F(InterpreterTest, TiesOfTheSongAndNotesThatContinueAtTheBarLine)
{
    Check({
        {"a tie to the same pitch",
         [](TestSong& s) {
             CMidiEvent* first = s.Note(0, 60, 480);
             CMidiEvent* second = s.Note(480, 60, 480);
             // The tie is set from both ends by serial: the first note names the one after it, and
             // the second names the one before.
             first->SetTied(true);
             first->SetTieTo(second->GetSerial());
             second->SetTied(true);
             second->SetTieFrom(first->GetSerial());
             s.Cover(1);
         },
         "0 Single t=0 l=480 n=60 st=u tie=-,1\n"
         "1 Single t=480 l=480 n=60 st=u tie=0,-\n"
         "2 Rest t=960 l=960\n"},
        {"a tie to another pitch is not drawn",
         [](TestSong& s) {
             CMidiEvent* first = s.Note(0, 60, 480);
             CMidiEvent* second = s.Note(480, 62, 480);
             // The serial names a note that exists, but key 60 cannot be held on into key 62, so
             // both symbols come out without a tie.
             first->SetTied(true);
             first->SetTieTo(second->GetSerial());
             s.Cover(1);
         },
         "0 Single t=0 l=480 n=60 st=u\n"
         "1 Single t=480 l=480 n=62 st=u\n"
         "2 Rest t=960 l=960\n"},
        {"a note of the same key at the bar line continues the sound",
         [](TestSong& s) {
             // This note runs 480 past the bar line at 1920, where another note of key 60 starts
             // and covers the same 480. One symbol stands there instead of two, tied to the piece
             // before the bar line.
             s.Note(1440, 60, 960);
             s.Note(1920, 60, 480);
             s.Cover(2);
         },
         "0 Rest t=0 l=480\n"
         "1 Rest t=480 l=480\n"
         "2 Rest t=960 l=480\n"
         "3 Single t=1440 l=480 n=60 st=u tie=-,4\n"
         "4 Single t=1920 l=480 n=60 st=u tie=3,-\n"
         "5 Rest t=2400 l=480\n"
         "6 Rest t=2880 l=960\n"},
        {"a marked triplet cut into plain values is no triplet",
         [](TestSong& s) {
             // Both notes are marked, but only one is cut. The 960 are split at the bar line into
             // two plain quarters, which show no number, while the 320 at tick 0 stay whole and
             // show it. The notes are added out of order here, and the dump still lists them by
             // tick.
             AddNoteAttribute7(s.Note(1440, 60, 960));
             AddNoteAttribute7(s.Note(0, 64, 320));
             s.Cover(2);
         },
         "0 Single t=0 l=320 n=64 st=u 3\n"
         "1 Rest t=320 l=160\n"
         "2 Rest t=480 l=480\n"
         "3 Rest t=960 l=480\n"
         "4 Single t=1440 l=480 n=60 st=u tie=-,5\n"
         "5 Single t=1920 l=480 n=60 st=u tie=4,-\n"
         "6 Rest t=2400 l=480\n"
         "7 Rest t=2880 l=960\n"},
    });
}

// A note that runs past the tick limit (a song file may hold one at its last ticks) shows up to
// the limit and no further, in bars of every size: plain ones, bars of 255 whole notes that reach
// the limit long before bar 999, and a bar longer than any tick count holds.
TEST_F(InterpreterTest, ANoteRunningPastTheTickLimitShowsUpToIt)
{
    struct Case {
        const char* name;
        int numerator, denominator, fromBar;
        int tick, length;
    };
    // The notes start at most 1000 ticks before the limit and run past it. A bar of 255/1 has 255
    // * 1920 = 489600 ticks. A bar of 2000000/1 would have 3.84 billion, more than the 2147483647
    // a 32-bit int can hold, so its end cannot be worked out in an int.
    const Case cases[] = {
        {"4/4", 4, 4, 0, g_nOpenEndTick - 100, 1000},
        {"255/1", 255, 1, 0, g_nOpenEndTick - 1000, CMidiEvent::kMaxNoteLength},
        {"2000000/1 from bar 4", 2'000'000, 1, 3, g_nOpenEndTick - 100, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restore();
        TestSong song;
        // fromBar counts from 0, so 3 is the bar 4 of the case's name.
        SetMetre(c.fromBar, c.numerator, c.denominator);
        song.Note(c.tick, 60, c.length);
        // The part's length is set to the limit directly, because Cover goes by whole measures and
        // the limit need not fall on a bar line. The song's end is updated next, since the
        // interpreter's range is held to it, as the last test shows.
        song.Part().SetLength(g_nOpenEndTick);
        song.Song().UpdateEnd(true);
        CStaffInterpretee staff(song.Song(), song.Track());
        // Asks for the last 2000 ticks rather than for the whole song. The second number is the
        // last tick wanted, hence the - 1.
        staff.Reinterpret({g_nOpenEndTick - 2000, g_nOpenEndTick - 1});
        int noteEnd = 0;
        for (const auto& [tick, item] : staff.GetItems()) {
            // The span's second value is the last tick the symbol covers, so limit - 1 is the
            // furthest it may reach. The + 1 below turns it back into an end.
            EXPECT_LE(item->GetTickSpan().second, g_nOpenEndTick - 1) << tick;
            if (item->GetEvent())
                noteEnd = std::max(noteEnd, item->GetTickSpan().second + 1);
        }
        // The loop checks that nothing goes past the limit, and this line that the note reaches
        // it. It also fails if no note symbol was made, since noteEnd would still be 0.
        EXPECT_EQ(noteEnd, g_nOpenEndTick);
    }
}

// A file may pile many notes of one key on one tick: each shows as it would alone, its pieces
// cut and tied alike, however many share its tick (more than a chord of a few, where the passes
// look the notes of a tick up rather than walk them).
TEST_F(InterpreterTest, EachNoteOfAPileShowsAsItWouldAlone)
{
    struct SNote {
        int tick, key, length;
    };
    struct Case {
        const char* name;
        std::vector<SNote> pile;  // one note of each piled
    };
    const Case cases[] = {
        {"cut where a later pile of another key starts", {{0, 60, 1920}, {960, 64, 960}}},
        {"a chord of unequal lengths", {{0, 60, 1920}, {0, 64, 480}}},
        {"beamed eighths", {{0, 60, 240}, {240, 64, 240}, {480, 67, 240}}},
        {"held across the bar line", {{960, 62, 1920}, {1920, 65, 480}}},
    };
    // Each note symbol's tick, length and key, and its tie's next piece's tick and key.
    using SShown = std::tuple<int, int, int, int, int>;
    // Interprets the pile with count copies of its notes and counts the symbols that have equal
    // values. The result holds numbers and no pointers, so it can outlive the song and staff made
    // here, and two runs can be compared.
    const auto shown = [](const std::vector<SNote>& pile, int count) {
        Restore();
        TestSong song;
        for (const SNote& note : pile)
            for (int i = 0; i < count; ++i)
                song.Note(note.tick, note.key, note.length);
        song.Cover(3);
        CStaffInterpretee staff(song.Song(), song.Track());
        staff.InterpretAll();
        std::map<SShown, int> symbols;
        for (const auto& [tick, item] : staff.GetItems()) {
            const CSingleNoteItem* note = AsNoteItem(item);
            // Rests fill the gaps in a measure and do not grow in number with the pile, so
            // counting them would break the factor of 100 used below.
            if (!note || !note->GetEvent())
                continue;
            // The next piece is recorded by tick and key, because its address differs from run to
            // run. A tie into the wrong key shows up this way; which of several equal copies it
            // leads to does not. -1 stands for no next piece, being neither a tick nor a key.
            const CSingleNoteItem* next = note->GetNext();
            ++symbols[{tick, note->GetLength(), note->GetEvent()->GetA(), next ? next->GetTick() : -1,
                       next ? next->GetEvent()->GetA() : -1}];
        }
        return symbols;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<SShown, int> expected = shown(c.pile, 1);
        // Stops the test if the single notes gave no symbols: an empty map stays empty when its
        // counts are multiplied, and two empty maps would compare as equal.
        ASSERT_FALSE(expected.empty());
        // The count is bound by reference, so the change lands in the map. In the first case one
        // key 60 gives two tied pieces of 960, cut where key 64 starts, and a hundred of them must
        // give a hundred of each piece.
        for (auto& [symbol, count] : expected)
            count *= 100;
        EXPECT_EQ(shown(c.pile, 100), expected);
    }
}

TEST_F(InterpreterTest, TheRangeEndsAtTheSongEnd)
{
    TestSong song;
    song.Cover(3);
    CStaffInterpretee staff(song.Song(), song.Track());
    CNotationInterpreter& interpreter = staff.GetInterpreter();
    // An end before the start is raised to the start, so the range is never reversed: 100 and 50
    // become 100 and 100.
    interpreter.SetRange(100, 50);
    EXPECT_EQ(interpreter.GetRange(), (std::pair<int, int>{100, 100}));
    // Three measures of 1920 end at 5760, and an end beyond that is pulled back to it.
    interpreter.SetRange(0, 99999);
    EXPECT_EQ(interpreter.GetRange(), (std::pair<int, int>{0, 5760}));
}

}  // namespace
