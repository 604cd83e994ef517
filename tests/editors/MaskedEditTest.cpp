// The masked numeric fields of the expression editor: what a valid text is, and how typing,
// pasting, cutting and the program's text keep a field valid; the left form limiting an entry to
// the kind's range before it is applied.
#include "CMaskedIntegerEdit.h"
#include "ExpressionFixture.h"
#include "WindowTestSupport.h"

#include <QClipboard>
#include <QGuiApplication>

namespace kiv::test {
namespace {

// Text for a numeric field goes through one filter whether it comes from the program or the
// clipboard, while typed characters are judged one by one. The first test calls the filter
// directly on plain texts. The others work on the fields of the left form, where the chosen kind
// sets the digit limit and the sign, and follow an entry from the field to the drawn line: leaving
// the field or pressing Enter commits it, and a value out of range is first cut back and only
// applied by a second commit.
TEST(MaskedEditFilter, ASignOnlyAtTheStartWhereAllowedDigitsUpToTheLimitNothingFromThePointOn)
{
    struct Case {
        int digits;
        bool negative;
        const char* text;
        // In "-12a3.5" the letter is skipped and the digits go on, but the point ends the text, so
        // 5 never counts. The sign takes no digit's place: "-8192" fits a limit of four.
        const char* valid;
    } cases[] = {
        {3, true, "-12a3.5", "-123"},
        {3, false, "-12a3.5", "123"},
        {3, true, "1234", "123"},
        {3, true, "300", "300"},
        {3, false, "-64", "64"},
        {4, true, "-8192", "-8192"},
        {4, true, "--5", "-5"},
        {3, true, "12-3", "123"},
        {3, true, ".5", ""},
        {9, true, "12ab", "12"},
        {2, true, "", ""},
    };
    for (const Case& c : cases) {
        CMaskedIntegerEdit edit(9);
        edit.GetNumeric().SetDigitLimit(c.digits);
        edit.GetNumeric().SetNegativeAllowed(c.negative);
        EXPECT_EQ(edit.GetNumeric().FilterText(c.text), c.valid) << c.text << " with " << c.digits;
    }
    // The constructor's one number carries both settings: its size is the digit limit and a minus
    // turns the sign off, so -5 means five digits without a sign.
    CMaskedIntegerEdit unsignedEdit(-5);
    EXPECT_EQ(unsignedEdit.GetNumeric().GetDigitLimit(), 5);
    EXPECT_FALSE(unsignedEdit.GetNumeric().IsNegativeAllowed()) << "a negative limit refuses the sign";
}

// The left form's start field, enabled as while a line waits.
class MaskedField : public ExpressionFixture {
protected:
    void SetUp() override
    {
        ExpressionFixture::SetUp();
        m_left->EnableValueControls(true);
        m_field = &m_left->GetStartField();
        m_field->SetFocus();
    }
    // Sends each character as a key press with text but no key code, so the field has only the
    // character itself to judge.
    void Type(const char* text)
    {
        for (const char* c = text; *c; ++c)
            PressKey(m_field, {0, Qt::NoModifier, QString(QChar(*c))});
    }
    CMaskedIntegerEdit* m_field = nullptr;
};

TEST_F(MaskedField, TheProgramsTextTypingAndPastingLeaveAValidNumber)
{
    Kind(3);  // three digits, no sign
    m_left->EnableValueControls(true);
    m_field->SetText("1234");
    EXPECT_EQ(m_field->GetText(), "123");
    m_field->SetText("-64");
    EXPECT_EQ(m_field->GetText(), "64");
    EXPECT_EQ(m_field->GetValue(), 64);
    m_field->SetText("");
    // Typed one at a time, the point is merely refused and 2 and 3 still get in. The same text set
    // or pasted in one go would end at the point and leave "1".
    Type("1a.2-3");
    EXPECT_EQ(m_field->GetText(), "123") << "letters, the point and the sign are refused";
    Type("4");
    EXPECT_EQ(m_field->GetText(), "123") << "a full number takes no more digits";
    // Selects the middle digit. A field that only counted its digits would refuse the 9, since
    // three are there already; the selected one has to be taken off first.
    m_field->SetSel(1, 2);
    Type("9");
    EXPECT_EQ(m_field->GetText(), "193") << "a digit replaces the selected one";
    m_field->SetText("");
    QGuiApplication::clipboard()->setText("12ab");
    PressKey(m_field, {Qt::Key_V, Qt::ControlModifier});
    EXPECT_EQ(m_field->GetText(), "12");
    // Pitch bend takes four digits and a sign, which comes from pasting (the field refuses a
    // typed one).
    Kind(kExpKindPitchBend);
    m_left->EnableValueControls(true);
    QGuiApplication::clipboard()->setText("-8192x");
    m_field->SetText("");
    PressKey(m_field, {Qt::Key_V, Qt::ControlModifier});
    EXPECT_EQ(m_field->GetText(), "-8192");
    m_field->SetText("");
    // The kind allows a sign, yet the typed minus is dropped and only the 5 arrives.
    Type("-5");
    EXPECT_EQ(m_field->GetText(), "5");
}

TEST_F(MaskedField, CutTakesOnlyASelectionAndAChangedLimitRefiltersAtOnce)
{
    Kind(kExpKindPitchBend);
    m_left->EnableValueControls(true);
    m_field->SetText("-4096");
    // A known text on the clipboard shows whether the empty cut overwrote it.
    QGuiApplication::clipboard()->setText("kept");
    m_field->SetSel(2, 2);
    m_field->SendMessage(WM_CUT);
    EXPECT_EQ(m_field->GetText(), "-4096");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept") << "nothing selected, nothing cut";
    // Positions 1 to 3 of "-4096" are "40"; cutting them leaves "-96".
    m_field->SetSel(1, 3);
    PressKey(m_field, {Qt::Key_X, Qt::ControlModifier});
    EXPECT_EQ(m_field->GetText(), "-96");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "40");
    m_field->SetSel(0, 1);
    // WM_CLEAR deletes the selected sign.
    m_field->SendMessage(WM_CLEAR);
    EXPECT_EQ(m_field->GetText(), "96");
    m_field->SetText("-8192");
    // Changing the settings filters the text already in the field: "-8192" keeps its first three
    // digits and loses the sign, giving "819".
    m_field->GetNumeric().SetDigitLimit(3);
    m_field->GetNumeric().SetNegativeAllowed(false);
    EXPECT_EQ(m_field->GetText(), "819");
}

TEST_F(MaskedField, AnEntryOutsideTheRangeIsLimitedAndAppliedOnlyWhenCommittedAgain)
{
    Kind(3);
    Draw({At(BarTick(1), 20), At(BarTick(2), 60)});
    ASSERT_TRUE(Enabled(CExpLeftView::IDC_START));
    const CPoint end = m_body->GetShapePoint(3);
    CMaskedIntegerEdit& field = m_left->GetEndField();
    field.SetFocus();
    field.SetText("200");
    // Moving the focus is what commits the field. 200 is over the kind's limit, so the text
    // becomes 127 and the line stays where it was, which lets the user see the corrected number
    // first.
    m_left->GetStartField().SetFocus();  // leaves the end field
    EXPECT_EQ(field.GetText(), "127");
    EXPECT_EQ(m_body->GetShapePoint(3), end) << "not applied yet";
    // 127 is in range now, so there is nothing left to limit and the next commit goes through.
    EXPECT_TRUE(m_left->ClampEditText(m_left->GetEndField()) == false);
    field.SetFocus();
    m_left->GetStartField().SetFocus();
    EXPECT_EQ(m_body->GetShapePoint(3).y, m_body->ValueToPoint(BarTick(2), 127).y) << "committed again: 127";
    EXPECT_EQ(m_body->GetShapePoint(3).x, end.x);
}

TEST_F(MaskedField, EnterCommitsTheFocusedFieldAndEscDoesNothing)
{
    Kind(3);
    Draw({At(BarTick(1), 20), At(BarTick(2), 60)});
    const CPoint start = m_body->GetShapePoint(0);
    CMaskedIntegerEdit& field = m_left->GetStartField();
    field.SetFocus();
    // Setting the text changes only the field; the line moves at the commit, so Esc must leave
    // point 0 where it was.
    field.SetText("90");
    PressKey(&field, {Qt::Key_Escape});
    EXPECT_EQ(m_body->GetShapePoint(0), start);
    EXPECT_TRUE(m_split->GetExpressionStrip()) << "Esc does not close the panel";
    PressKey(&field, {Qt::Key_Return});
    EXPECT_EQ(m_body->GetShapePoint(0).y, m_body->ValueToPoint(BarTick(1), 90).y);
    // Turning the point back into a value gives 90 again, so the pixel position loses nothing
    // here.
    EXPECT_EQ(m_body->PointToTickValue(m_body->GetShapePoint(0)).value, 90);
    // Equal start and end values make the line level.
    m_left->GetEndField().SetFocus();
    m_left->GetEndField().SetText("90");
    PressKey(&m_left->GetEndField(), {Qt::Key_Return});
    EXPECT_EQ(m_body->GetShapePoint(3).y, m_body->GetShapePoint(0).y);
}

}  // namespace
}  // namespace kiv::test
