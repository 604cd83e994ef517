// The chord page over a real document: the chord of root, accidental, type and inversion with its
// bass name; Save writing the notes and the name as one step and moving the song position on the
// grid; the notes kept within 0..127; the audition's note-offs a second later on a timer.
#include "PaletteFixture.h"

#include "CCodeNameTrack.h"
#include "CComboBox.h"
#include "CKivCmdStack.h"
#include "CKivView.h"
#include "KivResourceIds.h"
#include "UiSeams.h"

#include <climits>
#include <string>

namespace {

using C = CPaletteChordInputPage;

// Opens the palette on its chord page with the first track active, which Save needs. The helpers
// read the chord from the page and the written notes and names from the song, so a test can
// compare the two sides.
class PaletteChordPage : public PaletteFixture {
protected:
    void SetUp() override
    {
        PaletteFixture::SetUp();
        Open(1);
        ClickTab(1);
        Song().SetActiveTrack(Track(0));
    }
    void ChooseType(int index)
    {
        auto* types = static_cast<CComboBox*>(Chords().GetDlgItem(C::IDC_TYPE));
        // SetCurSel sends no CBN_SELCHANGE in Win32, so the message is sent by hand; without it
        // the page would not learn of the new type.
        types->SetCurSel(index);
        Chords().SendMessage(WM_COMMAND, MAKELONG(C::IDC_TYPE, CBN_SELCHANGE), LPARAM(types->m_hWnd));
    }
    std::vector<int> Notes() { return Chords().GetChordNotes(); }
    CString Bass() { return Chords().GetDlgItemText(C::IDC_BASS); }
    // The track's notes as (key, spelling) pairs, in order.
    std::vector<std::pair<int, int>> TrackNotes(int trackId)
    {
        CEventList list(true);
        // The range from 0 to INT_MAX takes in the whole track, so chords left by earlier saves
        // are included.
        Song().CollectTrackRange(Track(trackId), 0, INT_MAX, list);
        std::vector<std::pair<int, int>> notes;
        for (const auto& entry : list)
            if (auto* note = dynamic_cast<CMidiEvent*>(entry.second); note && note->GetKind() == MEK_NOTE)
                notes.emplace_back(note->GetA(), static_cast<signed char>(note->GetEnh()));
        return notes;
    }
    std::vector<CString> ChordNames()
    {
        CEventList list(true);
        Song().CollectTrackRange(Song().GetCodeNameTrack(), 0, INT_MAX, list);
        std::vector<CString> names;
        for (const auto& entry : list) {
            const auto* text = static_cast<CMidiEvent*>(entry.second);
            // The text is built from its pointer and length, so it does not depend on a
            // terminating zero.
            names.emplace_back(std::string(reinterpret_cast<const char*>(text->GetData()), std::size_t(text->GetDataLength())));
        }
        return names;
    }
};

TEST_F(PaletteChordPage, TheChordOfRootTypeAndInversion)
{
    EXPECT_EQ(Notes(), (std::vector<int>{60, 64, 67})) << "C major at first";
    EXPECT_EQ(Bass(), CString());
    EXPECT_TRUE(Chords().GetPreview().IsGrandStaff());
    struct Case {
        // Each case goes on from the state the one before left. The sharp clicked in the third is
        // still on for G# and F#m7, and choosing a root drops the inversion. In the last case the
        // flat is on from Bb, so clicking it turns it off and gives a plain C.
        const char* name;
        std::vector<UINT> clicks;
        int type;  // -1: as it is
        std::vector<int> notes;
        const char* bass;
        const char* chordName;
    } cases[] = {
        {"C, one up", {C::IDC_UP}, -1, {64, 67, 72}, "E", "C/E"},
        {"Db, two up", {C::IDC_ROOT_C + 1, C::IDC_FLAT, C::IDC_UP, C::IDC_UP}, -1, {68, 73, 77}, "G#", "Db/G#"},
        {"the sharp keeps the inversion", {C::IDC_SHARP}, -1, {70, 75, 79}, "A#", "D#/A#"},
        {"another root: root position", {C::IDC_ROOT_C + 4}, -1, {68, 72, 75}, "", "G#"},
        {"F#m7", {C::IDC_ROOT_C + 3}, 6, {66, 69, 73, 76}, "", "F#m7"},
        {"Bbadd9", {C::IDC_ROOT_C + 6, C::IDC_FLAT}, 14, {70, 72, 74, 77}, "", "Bbadd9"},
        {"C madd9", {C::IDC_ROOT_C, C::IDC_FLAT}, 15, {60, 62, 63, 67}, "", "Cmadd9"},
    };
    for (const Case& c : cases) {
        for (UINT id : c.clicks)
            ClickItem(Chords(), id);
        if (c.type >= 0)
            ChooseType(c.type);
        EXPECT_EQ(Notes(), c.notes) << c.name;
        EXPECT_EQ(Bass(), CString(c.bass)) << c.name;
        EXPECT_EQ(Chords().GetChordName(), CString(c.chordName)) << c.name;
    }
}

TEST_F(PaletteChordPage, SaveWritesTheChordAndItsNameAsOneStepAndMovesOnTheGrid)
{
    m_doc->OnGrid(ID_GRID_QUARTER);
    CKivView score;  // the score window's view, whose grid places the next chord
    m_doc->AddView(&score);
    m_host->scoreView = &score;
    ClickItem(Chords(), C::IDC_UP);
    // Taken after the inversion is chosen and before Save, as the state that undo has to restore.
    const std::vector<BYTE> before = BytesWithoutSelection();
    const int steps = Steps();
    Song().SetPosition(0, 0);
    ClickItem(Chords(), C::IDC_SAVE);
    EXPECT_EQ(TrackNotes(0), (std::vector<std::pair<int, int>>{{64, 0}, {67, 0}, {72, 0}}));
    EXPECT_EQ(ChordNames(), std::vector<CString>{CString("C/E")});
    EXPECT_EQ(Song().GetPosition(0), 1920) << "a whole note on";
    const auto& update = m_view.updates.back();
    EXPECT_EQ(update.code, KIVHINT_EVENTS);
    EXPECT_EQ(update.range, (STickRange{0, 1919}));
    EXPECT_EQ(update.tracks, (std::vector<int>{0, -7}));
    ExpectOneStep(before, steps);

    // Without the name box only the notes; a chord off the grid moves to the next grid step.
    ClickItem(Chords(), C::IDC_SAVE_NAME);
    // Clicking the name box above has switched it off, so this save adds notes but no second name.
    // The chord at 100 ends at 100 + 1920 = 2020, between the grid steps 1920 and 2400.
    Song().SetPosition(0, 100);
    ClickItem(Chords(), C::IDC_SAVE);
    EXPECT_EQ(ChordNames().size(), 1u);
    EXPECT_EQ(Song().GetPosition(0), 2400) << "2020 raised to the next multiple of 480";

    // Without a score window the chord is written and the position stays.
    m_host->scoreView = nullptr;
    // The score view is local to this test, so it is taken off the document before it goes out of
    // scope.
    m_doc->RemoveView(&score);
    Song().SetPosition(0, 3000);
    ClickItem(Chords(), C::IDC_SAVE);
    // Three saves of three notes each; undo and redo of the first left its notes in place.
    EXPECT_EQ(TrackNotes(0).size(), 9u);
    EXPECT_EQ(Song().GetPosition(0), 3000);
}

TEST_F(PaletteChordPage, TheAdd9ChordsSpellTheLaterOfTwoNotesASemitoneApartAsAFlat)
{
    // In C madd9 the 62 and 63 are a semitone apart, so 63 is spelled as a flat, -1. E madd9 has
    // 66 and 67, but 67 is a natural G and stays 0. The other two chords have no such pair.
    struct Case {
        const char* name;
        UINT root;
        bool sharp;
        int type;
        std::vector<std::pair<int, int>> notes;
    } cases[] = {
        {"C madd9", C::IDC_ROOT_C, false, 15, {{60, 0}, {62, 0}, {63, -1}, {67, 0}}},
        {"E madd9", C::IDC_ROOT_C + 2, false, 15, {{64, 0}, {66, 0}, {67, 0}, {71, 0}}},
        {"C# add9", C::IDC_ROOT_C, true, 14, {{61, 0}, {63, 0}, {65, 0}, {68, 0}}},
        {"C major", C::IDC_ROOT_C, false, 0, {{60, 0}, {64, 0}, {67, 0}}},
    };
    // Each case writes to a track of its own, starting at 1, so the notes read back are that chord
    // alone. The increment comes last, in the check.
    int trackId = 1;
    for (const Case& c : cases) {
        Song().SetActiveTrack(Track(trackId));
        ClickItem(Chords(), c.root);
        // The sharp is a toggle that stays on between cases, so it is clicked only when its state
        // differs: on for C# add9 and off again for C major.
        if (c.sharp != Checked(Chords(), C::IDC_SHARP))
            ClickItem(Chords(), C::IDC_SHARP);
        ChooseType(c.type);
        Song().SetPosition(0, 0);
        ClickItem(Chords(), C::IDC_SAVE);
        EXPECT_EQ(TrackNotes(trackId++), c.notes) << c.name;
    }
}

TEST_F(PaletteChordPage, NoNoteLeavesZeroTo127)
{
    // Each click moves one note up an octave, so fifteen clicks take 60, 64, 67 to 120, 124, 127.
    // The loop ends because the button is disabled once the next step would leave the range.
    while (Enabled(Chords(), C::IDC_UP))
        ClickItem(Chords(), C::IDC_UP);
    EXPECT_EQ(Notes(), (std::vector<int>{120, 124, 127})) << "one more would reach 132";
    ClickItem(Chords(), C::IDC_SHARP);
    EXPECT_FALSE(Checked(Chords(), C::IDC_SHARP)) << "the sharp would carry 127 to 128";
    EXPECT_EQ(Notes(), (std::vector<int>{120, 124, 127}));
    // Unlike the sharp, the flat fits, as it lowers every note by one from 127 down to 126.
    ClickItem(Chords(), C::IDC_FLAT);
    EXPECT_TRUE(Checked(Chords(), C::IDC_FLAT));
    EXPECT_EQ(Notes(), (std::vector<int>{119, 123, 126}));
    EXPECT_TRUE(Enabled(Chords(), C::IDC_DOWN));
}

TEST_F(PaletteChordPage, SaveNeedsACurrentMidiTrack)
{
    const int steps = m_doc->GetUndoStack()->GetCount();
    // The cast gives the list a single element type; a bare nullptr would keep the compiler from
    // deducing it.
    for (CMidiTrack* track : {static_cast<CMidiTrack*>(nullptr), Song().GetTabTrack()}) {
        Song().SetActiveTrack(track);
        ClickItem(Chords(), C::IDC_SAVE);
        EXPECT_EQ(m_doc->GetUndoStack()->GetCount(), steps);
    }
}

TEST_F(PaletteChordPage, TheAuditionEndsASecondLaterWithoutHoldingTheWindow)
{
    // Created before the audition, so that its timer runs on the test's own clock and the test
    // waits no real time.
    kiv::CManualTimers timers;
    // Sent hands over the collected messages and empties the list, so this call drops what came
    // before the audition.
    Sent();
    ClickItem(Chords(), C::IDC_AUDITION);
    const Messages on = Sent();
    EXPECT_EQ(on, (Messages{{0x90, 60, 100}, {0x90, 64, 100}, {0x90, 67, 100}}));
    EXPECT_TRUE(timers.IsSet(&Chords(), C::kAuditionTimer));
    timers.Advance(999);
    EXPECT_TRUE(Sent().empty());
    timers.Advance(1);
    // In MIDI a note-on with velocity 0 counts as a note-off, so these carry the same status 0x90
    // as the messages that started the chord.
    EXPECT_EQ(Sent(), (Messages{{0x90, 60, 0}, {0x90, 64, 0}, {0x90, 67, 0}})) << "the note-offs";
    EXPECT_FALSE(timers.IsSet(&Chords(), C::kAuditionTimer));

    // Closing the palette while the chord sounds ends it.
    ClickItem(Chords(), C::IDC_AUDITION);
    // Drops the three note-ons, so the count after closing covers the note-offs alone. The clock
    // is not advanced, so they come from the closing itself.
    Sent();
    Palette().DestroyWindow();
    EXPECT_EQ(Sent().size(), 3u);
}

}  // namespace
