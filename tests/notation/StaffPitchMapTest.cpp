#include "CStaffPitchMap.h"

#include <gtest/gtest.h>

#include <climits>
#include <utility>

#include "CMidiEvent.h"
#include "CSingleNoteItem.h"
#include "ScoreTestSong.h"

namespace {

class StaffPitchMapTest : public ScoreFixture {};

// The note on the bottom line of each clef, and where the middle line is: the step key counts
// from the bottom line, stems turn down above the middle line.
TEST_F(StaffPitchMapTest, EveryClefPutsItsBottomLineNoteOnStepZero)
{
    const struct {
        int clef;
        int bottomLine;  // the note on the bottom line
    } cases[] = {{0, 64}, {1, 64}, {2, 64}, {3, 43}, {4, 43}, {5, 43}, {6, 43}, {7, 43}, {8, 43},
                 {9, 60}, {10, 53}, {11, 53}, {12, 50}, {13, 64}, {99, 64}};
    for (const auto& c : cases) {
        CStaffPitchMap staff;
        staff.SetClefs(c.clef, -1);
        SCOPED_TRACE(c.clef);
        const int middleLine = staff.StepToNote(staff.NoteToStep(c.bottomLine) + 4);
        EXPECT_EQ(staff.GetStepKey(c.bottomLine, true), 0);
        EXPECT_EQ(staff.GetStepKey(middleLine, true), 4);
        EXPECT_FALSE(staff.IsStemDown(staff.StepToNote(staff.NoteToStep(c.bottomLine) + 3)));
        EXPECT_TRUE(staff.IsStemDown(middleLine));
        // One ledger line below the staff and one above it, none on the staff.
        EXPECT_TRUE(staff.NeedsLedgerLines(staff.StepToNote(staff.NoteToStep(c.bottomLine) - 2)));
        EXPECT_FALSE(staff.NeedsLedgerLines(staff.StepToNote(staff.NoteToStep(c.bottomLine) - 1)));
        EXPECT_FALSE(staff.NeedsLedgerLines(staff.StepToNote(staff.NoteToStep(c.bottomLine) + 9)));
        EXPECT_TRUE(staff.NeedsLedgerLines(staff.StepToNote(staff.NoteToStep(c.bottomLine) + 10)));
    }
}

TEST_F(StaffPitchMapTest, StepsOfNotesAndTheOctaveSign)
{
    CStaffPitchMap staff;
    const struct {
        int shift;
        int note;
        int step;
        bool sharp;
    } cases[] = {{0, 64, 0, false}, {0, 60, -2, false}, {0, 61, -2, true}, {0, 77, 8, false},
                 {0, 0, -37, false}, {0, 127, 37, false}, {-1, 76, 0, false}, {1, 52, 0, false}, {1, 66, 8, true}};
    for (const auto& c : cases) {
        staff.SetOctaveShift(c.shift);
        bool sharp = !c.sharp;
        EXPECT_EQ(staff.NoteToStep(c.note, &sharp), c.step) << c.shift << " " << c.note;
        EXPECT_EQ(sharp, c.sharp) << c.note;
        EXPECT_EQ(staff.StepToNote(c.step), c.note - (c.sharp ? 1 : 0)) << c.shift << " " << c.note;
    }
    staff.SetOctaveShift(0);
    EXPECT_EQ(staff.StepToNote(100), 127);
    EXPECT_EQ(staff.StepToNote(-38), 0);
    EXPECT_EQ(staff.StepToNote(-200), 0);
}

// A staff has three octave signs; a shift from anywhere counts as the nearest of them, so that no
// note lands millions of steps off the staff, and the steps of notes and steps from the whole of
// int are worked out without overflow (UndefinedBehaviorSanitizer watches the arithmetic).
TEST_F(StaffPitchMapTest, AnyOctaveShiftAndAnyNoteMapWithoutOverflow)
{
    CStaffPitchMap staff;
    for (const auto& [shift, sign] : {std::pair{INT_MAX, 1}, {30000000, 1}, {2, 1}, {-2, -1}, {INT_MIN, -1}}) {
        staff.SetOctaveShift(shift);
        EXPECT_EQ(staff.NoteToStep(64), 7 * sign) << shift;
        EXPECT_EQ(staff.StepToNote(7 * sign), 64) << shift;
    }
    staff.SetOctaveShift(1);
    // INT_MAX is a G of octave 178956970, INT_MIN an E of octave -178956971.
    EXPECT_EQ(staff.NoteToStep(INT_MAX), 4 + 178956970 * 7 - 37 + 7);
    EXPECT_EQ(staff.NoteToStep(INT_MIN), 2 - 178956971 * 7 - 37 + 7);
    EXPECT_EQ(staff.StepToNote(INT_MAX), 127);
    staff.SetOctaveShift(-1);
    EXPECT_EQ(staff.StepToNote(INT_MIN), 0);
}

TEST_F(StaffPitchMapTest, GrandStaffGivesLowNotesToTheLowerStaff)
{
    CStaffPitchMap staff;
    staff.SetClefs(0, 3);
    ASSERT_TRUE(staff.IsGrandStaff());
    const struct {
        int note;
        int foldedKey;
        bool stemDown;
        bool ledger;
    } cases[] = {
        {59, 9, true, true},    // B3: the lower staff's, yet the upper staff's ledger line reaches it
        {60, -2, false, true},  // C4: the upper staff's ledger line
        {43, 0, false, false},  // G2 on the lower staff's bottom line
        {50, 4, true, false},   // D3 on its middle line
        {57, 8, true, false},   {36, -4, false, true}, {81, 10, true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(staff.GetStepKey(c.note, true), c.foldedKey) << c.note;
        EXPECT_EQ(staff.IsStemDown(c.note), c.stemDown) << c.note;
        EXPECT_EQ(staff.NeedsLedgerLines(c.note), c.ledger) << c.note;
    }
    EXPECT_EQ(staff.GetStepKey(59, false), -3);
    staff.SetClefs(0, 9);
    EXPECT_FALSE(staff.IsGrandStaff());
}

// What each key does to the notes of one octave: the note drawn (its offset from the sounding
// note) and whether it needs a natural sign.
TEST_F(StaffPitchMapTest, KeysSpellTheirAlteredLettersWithoutSigns)
{
    const struct {
        int key;
        int pitchClass;
        int shift;  // display note - note
        bool natural;
    } cases[] = {
        {1, 6, -1, false},   // F# in G major is written on F
        {1, 5, 0, true},     // F natural needs a sign
        {1, 1, 0, false},    // C# is no letter of the key: as it is
        {2, 1, -1, false},   // D major: C#
        {6, 5, -1, false},   // six sharps: F is written as E#
        {6, 4, 0, true},     // and a plain E needs a natural
        {7, 0, -1, false},   // seven sharps: C is B#
        {-1, 10, 1, false},  // Bb in F major is written on B
        {-1, 11, 0, true},   // B natural needs a sign
        {-6, 11, 1, false},  // six flats: B is C-flat
        {-7, 4, 1, false},   // seven flats: E is F-flat
        {-2, 3, 1, false},   // Bb major: Eb on E
        {0, 6, 0, false},    {0, 10, 0, false},
    };
    CStaffPitchMap staff;
    for (const auto& c : cases) {
        g_keySigMap.Reset();
        g_keySigMap.SetKeySig(0, c.key, false);
        for (int octave = 2; octave <= 7; ++octave) {
            const int note = octave * 12 + c.pitchClass;
            bool natural = !c.natural, changed = false;
            EXPECT_EQ(staff.SpellNoteInKey(note, 100, &natural, &changed), note + c.shift) << c.key << " " << note;
            EXPECT_EQ(natural, c.natural) << c.key << " " << note;
            EXPECT_EQ(changed, c.shift != 0) << c.key << " " << note;
        }
    }
}

// In every key every note is drawn on a white key's step (or as itself), never more than a
// semitone away, and only on a letter the key alters in the key's direction.
TEST_F(StaffPitchMapTest, EveryKeyDrawsNotesOnTheirOwnOrANeighbouringLetter)
{
    CStaffPitchMap staff;
    for (int key = -7; key <= 7; ++key) {
        g_keySigMap.Reset();
        g_keySigMap.SetKeySig(0, key, false);
        for (int note = 0; note <= 127; ++note) {
            bool natural = false, changed = false;
            const int shown = staff.SpellNoteInKey(note, 0, &natural, &changed);
            bool shownSharp = false;
            staff.NoteToStep(shown, &shownSharp);
            if (!changed)
                continue;
            EXPECT_FALSE(shownSharp) << key << " " << note;
            EXPECT_EQ(shown - note, key > 0 ? -1 : 1) << key << " " << note;
            EXPECT_FALSE(natural) << key << " " << note;
            // The letter drawn sounds, in this key, as the note.
            bool applied = false;
            EXPECT_EQ(staff.ApplyKeySignature(shown, 0, &applied), note) << key << " " << note;
        }
    }
}

TEST_F(StaffPitchMapTest, KeySignatureRaisesOrLowersTheAlteredLetters)
{
    CStaffPitchMap staff;
    const struct {
        int key;
        int note;
        int result;
    } cases[] = {{0, 65, 65}, {1, 65, 66}, {1, 60, 60}, {1, 66, 66}, {-1, 71, 70}, {-3, 69, 68}, {7, 71, 72}, {-7, 65, 64}};
    for (const auto& c : cases) {
        g_keySigMap.Reset();
        g_keySigMap.SetKeySig(0, c.key, false);
        bool changed = false;
        EXPECT_EQ(staff.ApplyKeySignature(c.note, 0, &changed), c.result) << c.key << " " << c.note;
        EXPECT_EQ(changed, c.result != c.note);
    }
}

// The note symbol's spelling: the step it is drawn on, its accidental and whether the
// accidental shows, from the key at its tick and the event's sharp or flat choice.
TEST_F(StaffPitchMapTest, NoteSymbolsSpellTheirEventsInTheKey)
{
    g_keySigMap.SetKeySig(1920, 1, false);  // G major from measure 2
    CStaffPitchMap staff;
    const struct {
        int tick;
        int note;
        int choice;
        int display;
        int accidental;
        bool shows;
    } cases[] = {
        {0, 66, 0, 66, 1, true},        // F# in C major
        {1920, 66, 0, 65, 1, false},    // F# in G major: the key has it
        {1920, 65, 0, 65, 9, true},     // F in G major: natural
        {0, 70, -1, 71, -1, true},      // the event asks for a flat: Bb on the B step
        {0, 70, 1, 69, 1, true},        // A# on the A step
        {1920, 66, -1, 67, -1, true},   // Gb in G major on the G step
        {0, 60, 0, 60, 0, false},
    };
    for (const auto& c : cases) {
        auto* event = new CMidiEvent(0, 0, c.tick, MEK_NOTE, c.note, 100, 0, 480);
        event->SetEnh(BYTE(static_cast<signed char>(c.choice)));
        CSingleNoteItem item(&staff);
        item.SetEvent(event);  // the symbol's reference is the event's only one
        SCOPED_TRACE(testing::Message() << c.tick << " " << c.note << " " << c.choice);
        EXPECT_EQ(item.GetDisplayNote(), c.display);
        EXPECT_EQ(item.GetAccidental(), c.accidental);
        EXPECT_EQ(item.ShowsAccidental(), c.shows);
    }
}

}  // namespace
