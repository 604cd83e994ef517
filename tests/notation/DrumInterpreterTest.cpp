// The drum staff: notes by assigned position in two voices, chords that keep their voices'
// stems, stored rests under notes, unassigned notes.
#include "CDrumNotationInterpreter.h"

#include <gtest/gtest.h>

#include <string>

#include "CDrumAssign.h"
#include "CAbstractScoreItem.h"
#include "CDrumStaffInterpretee.h"
#include "CScoreItemArray.h"
#include "ScoreDump.h"
#include "ScoreTestSong.h"

namespace {

// The shipped assignment (36 bass drum on position 4, 38 snare on 8, 42 hi-hat on 12, ...),
// read with an empty configuration directory of the test's own.
class DrumInterpreterTest : public ScoreFixture {
protected:
    void SetUp() override
    {
        ScoreFixture::SetUp();
        m_dirs = std::make_unique<ScopedProgramDirectories>(ScopedProgramDirectories::kShippedData);
        m_assign = std::make_unique<CDrumAssign>();
    }
    void TearDown() override
    {
        m_assign.reset();
        m_dirs.reset();
        ScoreFixture::TearDown();
    }

    std::unique_ptr<ScopedProgramDirectories> m_dirs;
    std::unique_ptr<CDrumAssign> m_assign;
};

TEST_F(DrumInterpreterTest, TwoVoicesWithChordsOfTheirOwn)
{
    TestSong song(TK_DRUM, CSong::kDrumTrackId);
    for (int tick = 0; tick < 1920; tick += 240)
        song.Note(tick, 42, 240);  // hi-hat, upper voice
    song.Note(480, 38, 240);       // snare with the hi-hat
    song.Note(1440, 38, 240);
    song.Note(1440, 47, 240);      // a tom one step below the snare
    song.Note(0, 36, 480);         // bass drum, lower voice
    song.Rest(480, 480, 1);        // a stored rest of the lower voice, drawn grey under the computed one
    song.Rest(0, 240, 0);          // under the hi-hat: the note takes its place
    song.Rest(240, 240, 2);        // of neither voice
    song.Note(960, 36, 480);
    song.Note(960, 41, 480);       // a floor tom one step below the bass drum
    song.Note(0, 60, 480);         // not assigned: not shown
    song.Cover(1);
    CDrumStaffInterpretee staff(song.Song(), song.Track(), *m_assign);
    staff.InterpretAll();
    // Hands: one beam group per half measure, stems up; the snare a step above the tom goes to
    // the other side.
    EXPECT_EQ(DumpSymbols(staff.GetStaffItems(CDrumStaffInterpretee::kUpperVoice)),
              "0 Beam t=0 l=240 n=42 st=u grp=-,1\n"
              "1 Beam t=240 l=240 n=42 st=u grp=0,2\n"
              "2 Beam t=480 l=240 n=42 st=u grp=1,3\n"
              "3 Beam t=480 l=240 n=38 st=u grp=2,4\n"
              "4 Beam t=720 l=240 n=42 st=u grp=3,-\n"
              "5 Beam t=960 l=240 n=42 st=u grp=-,6\n"
              "6 Beam t=1200 l=240 n=42 st=u grp=5,7\n"
              "7 Beam t=1440 l=240 n=42 st=u grp=6,8\n"
              "8 Beam t=1440 l=240 n=38 st=u grp=7,9 other\n"
              "9 Beam t=1440 l=240 n=47 st=u grp=8,10\n"
              "10 Beam t=1680 l=240 n=42 st=u grp=9,-\n");
    // Feet: stems down, the floor tom a step below the bass drum on the other side.
    EXPECT_EQ(DumpSymbols(staff.GetStaffItems(CDrumStaffInterpretee::kLowerVoice)),
              "0 Drum t=0 l=480 n=36 st=d\n"
              "1 Rest t=480 l=480 st=2\n"
              "2 Rest t=480 l=480 st=2\n"
              "3 Drum t=960 l=480 n=36 st=d\n"
              "4 Drum t=960 l=480 n=41 st=d other\n"
              "5 Rest t=1440 l=480 st=2\n");
}

// A drum note held for a length no single value holds is written, as on a staff, as the tied
// values of the beats it crosses: the bar reads its four beats.
TEST_F(DrumInterpreterTest, ALengthNoValueHoldsIsTiedAlongTheBeat)
{
    TestSong song(TK_DRUM, CSong::kDrumTrackId);
    song.Note(0, 42, 360);
    song.Note(360, 42, 600);
    song.Note(960, 42, 960);
    song.Cover(1);
    CDrumStaffInterpretee staff(song.Song(), song.Track(), *m_assign);
    staff.InterpretAll();
    std::string pieces;
    for (const auto& [tick, item] : staff.GetStaffItems(CDrumStaffInterpretee::kUpperVoice))
        if (item->GetEvent())
            pieces += (pieces.empty() ? "" : " ") + std::to_string(tick) + ":" + std::to_string(item->GetLength());
    EXPECT_EQ(pieces, "0:360 360:120 480:480 960:960");
}

}  // namespace
