// The note length picker: how it opens on a length (which value and toggles are pressed, which
// values are disabled), the length a click gives with the toggles, the toggles' exclusion, and
// Enter and Esc. Clicks go to the real push-like buttons.
#include "CButton.h"
#include "CDlgNoteRest.h"
#include "DialogFixture.h"
#include "KivResourceIds.h"
#include "WindowTestSupport.h"

#include <functional>
#include <set>

namespace {

using namespace kiv::test;
using P = CDlgNoteRest;
using NoteLengthPicker = DialogFixture;

constexpr UINT kNotes[] = {P::IDC_WHOLE, P::IDC_HALF, P::IDC_QUARTER, P::IDC_EIGHTH, P::IDC_SIXTEENTH, P::IDC_THIRTY_SECOND};

// The ids are unsigned while GetDlgItem takes an int, so this helper and the two below cast them.
// The point (4, 4) is relative to the button.
void ClickItem(CDialog& d, UINT id) { Click(d.GetDlgItem(int(id)), QPoint(4, 4)); }
bool Pressed(CDialog& d, UINT id) { return d.IsDlgButtonChecked(int(id)) != 0; }
bool Enabled(CDialog& d, UINT id) { return d.GetDlgItem(int(id))->IsWindowEnabled() != FALSE; }

// Returning a set makes a comparison fail on an extra pressed button as well as on a missing one,
// whatever the order of the ids.
std::set<UINT> PressedNotes(CDialog& d)
{
    std::set<UINT> pressed;
    for (UINT id : kNotes)
        if (Pressed(d, id))
            pressed.insert(id);
    return pressed;
}

std::set<UINT> DisabledNotes(CDialog& d)
{
    std::set<UINT> disabled;
    for (UINT id : kNotes)
        if (!Enabled(d, id))
            disabled.insert(id);
    return disabled;
}

TEST_F(NoteLengthPicker, OpensOnTheLengthAndAClickGivesTheValueWithTheToggles)
{
    // Lengths are in ticks, 480 to the quarter; a dot multiplies by 3/2 and a triplet by 2/3. So
    // 320 opens as the triplet quarter, and clicking the eighth gives 240 * 2/3 = 160, while 1440
    // is the dotted half, 960 * 3/2. Lengths 0 and 30 open on the thirty-second; 2000 and -5 match
    // no button.
    struct Case {
        int length;
        bool derive;
        int dotted, triplet;  // given (read only when derive is off)
        bool dottedShown, tripletShown;
        std::set<UINT> pressed;
        std::set<UINT> disabled;
        UINT click;  // 0: Esc
        int result;
    } cases[] = {
        {320, true, 0, 0, false, true, {P::IDC_QUARTER}, {P::IDC_WHOLE, P::IDC_HALF, P::IDC_THIRTY_SECOND}, P::IDC_EIGHTH, 160},
        {1440, true, 0, 0, true, false, {P::IDC_HALF}, {P::IDC_WHOLE}, P::IDC_HALF, 1440},
        {30, true, 0, 0, false, false, {P::IDC_THIRTY_SECOND}, {}, P::IDC_THIRTY_SECOND, 60},
        {0, true, 0, 0, false, false, {P::IDC_THIRTY_SECOND}, {}, P::IDC_QUARTER, 480},
        {90, true, 0, 0, true, false, {P::IDC_THIRTY_SECOND}, {P::IDC_WHOLE}, P::IDC_THIRTY_SECOND, 90},
        {1920, true, 0, 0, false, false, {P::IDC_WHOLE}, {}, P::IDC_WHOLE, 1920},
        {2000, true, 0, 0, false, false, {}, {}, 0, 2000},
        {-5, true, 0, 0, false, false, {}, {}, 0, -5},
        // The caller keeps its own toggles: a triplet length opens dotted.
        {320, false, 2, 0, true, false, {P::IDC_QUARTER}, {P::IDC_WHOLE}, P::IDC_QUARTER, 720},
        {480, false, 0, 1, false, true, {P::IDC_QUARTER}, {P::IDC_WHOLE, P::IDC_HALF, P::IDC_THIRTY_SECOND}, P::IDC_SIXTEENTH, 80},
    };
    for (const Case& c : cases) {
        // Each case gets its own picker, because DoModal leaves its results in the same members
        // that the next run would open from.
        P picker;
        picker.m_nLength = c.length;
        if (!c.derive) {
            // With both derive flags off, the toggles come from m_nDotted and m_nTriplet and not
            // from the length. The 2 in the table counts as pressed just as a 1 does.
            picker.m_nDeriveDotted = picker.m_nDeriveTriplet = 0;
            picker.m_nDotted = c.dotted;
            picker.m_nTriplet = c.triplet;
        }
        // The script must be queued before DoModal, which returns only once the picker has closed.
        // A script that clicks no value leaves the picker to end by Esc, hence IDCANCEL for those
        // cases.
        QueueDialogScript([&](CDialog& d) {
            EXPECT_EQ(Pressed(d, P::IDC_DOTTED), c.dottedShown) << c.length;
            EXPECT_EQ(Pressed(d, P::IDC_TRIPLET), c.tripletShown) << c.length;
            EXPECT_EQ(PressedNotes(d), c.pressed) << c.length;
            EXPECT_EQ(DisabledNotes(d), c.disabled) << c.length;
            EXPECT_TRUE(Enabled(d, P::IDC_DOTTED) && Enabled(d, P::IDC_TRIPLET)) << c.length;
            if (c.click)
                ClickItem(d, c.click);
        });
        EXPECT_EQ(picker.DoModal(), c.click ? IDOK : IDCANCEL) << c.length;
        EXPECT_EQ(picker.m_nLength, c.result) << c.length;
        // After a click the chosen id is the clicked button, even if another value was pressed at
        // the start. After Esc with nothing pressed, as for 2000 and -5, it is 0.
        EXPECT_EQ(picker.m_nChosenId, int(c.click ? c.click : c.pressed.empty() ? 0 : *c.pressed.begin())) << c.length;
    }
}

TEST_F(NoteLengthPicker, TheTogglesExcludeEachOtherAndDisableTheValuesTheyHaveNoLengthFor)
{
    P picker;
    // 960 opens on the half note, which the triplet has no length for, so the first click has to
    // release a pressed value as well as disable it.
    picker.m_nLength = 960;
    QueueDialogScript([&](CDialog& d) {
        ClickItem(d, P::IDC_TRIPLET);
        EXPECT_TRUE(Pressed(d, P::IDC_TRIPLET));
        // The parentheses around the set are needed: without them the preprocessor would split the
        // macro's arguments at the commas inside the braces.
        EXPECT_EQ(DisabledNotes(d), (std::set<UINT>{P::IDC_WHOLE, P::IDC_HALF, P::IDC_THIRTY_SECOND}));
        EXPECT_TRUE(PressedNotes(d).empty()) << "the half note went with its button";

        ClickItem(d, P::IDC_DOTTED);
        EXPECT_TRUE(Pressed(d, P::IDC_DOTTED));
        EXPECT_FALSE(Pressed(d, P::IDC_TRIPLET));
        EXPECT_EQ(DisabledNotes(d), (std::set<UINT>{P::IDC_WHOLE}));

        ClickItem(d, P::IDC_DOTTED);  // off again: every value
        EXPECT_TRUE(DisabledNotes(d).empty());

        ClickItem(d, P::IDC_TRIPLET);
        ClickItem(d, P::IDC_TRIPLET);
        EXPECT_TRUE(DisabledNotes(d).empty()) << "the triplet off gives the values back";

        // The dotted sixteenth is 120 * 3/2 = 180. Clicking a value closes the picker, so this has
        // to come last in the script.
        ClickItem(d, P::IDC_DOTTED);
        ClickItem(d, P::IDC_SIXTEENTH);
    });
    EXPECT_EQ(picker.DoModal(), IDOK);
    EXPECT_EQ(picker.m_nLength, 180);
    EXPECT_EQ(picker.m_nDotted, 1);
    EXPECT_EQ(picker.m_nTriplet, 0);
    EXPECT_EQ(picker.m_nChosenId, int(P::IDC_SIXTEENTH));
}

TEST_F(NoteLengthPicker, EnterKeepsTheLengthAndEscKeepsWhatWasGiven)
{
    for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
        P picker;
        // With deriving off, 240 opens on the eighth although the triplet flag is given. The
        // eighth's id is expected back from both keys, so the triplet flag is what tells Enter
        // from Esc here.
        picker.m_nLength = 240;
        picker.m_nDeriveDotted = picker.m_nDeriveTriplet = 0;
        picker.m_nTriplet = 1;
        QueueDialogScript([&](CDialog& d) {
            ClickItem(d, P::IDC_TRIPLET);  // the toggle off: what the picker reads back on Enter
            // The press ends the picker, whose buttons then are gone: no release follows.
            SendKey(d.GetDlgItem(P::IDC_EIGHTH)->GetWidget(), QEvent::KeyPress, {key});
        });
        const bool enter = key == Qt::Key_Return;
        EXPECT_EQ(picker.DoModal(), enter ? IDOK : IDCANCEL);
        EXPECT_EQ(picker.m_nLength, 240);
        EXPECT_EQ(picker.m_nTriplet, enter ? 0 : 1) << "Esc gives the flags back as they came";
        EXPECT_EQ(picker.m_nChosenId, int(P::IDC_EIGHTH));
    }
}

TEST_F(NoteLengthPicker, EveryButtonShowsItsSymbol)
{
    P picker;
    QueueDialogScript([&](CDialog& d) {
        for (UINT id : {P::IDC_WHOLE, P::IDC_HALF, P::IDC_QUARTER, P::IDC_EIGHTH, P::IDC_SIXTEENTH, P::IDC_THIRTY_SECOND,
                        P::IDC_DOTTED, P::IDC_TRIPLET})
            EXPECT_NE(static_cast<CButton*>(d.GetDlgItem(int(id)))->GetIcon(), nullptr) << id;
    });
    // The result is ignored, since the script chooses nothing; the icons are checked while the
    // picker is open and its buttons exist.
    picker.DoModal();
}

}  // namespace
