// The clipboard of the program's own formats, on the platform's clipboard (offscreen here): what
// one copy puts there, another program's content, and emptying.
#include "Clipboard.h"
#include "UiTestApp.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

namespace kiv::test {
namespace {

// The clipboard is shared by the whole process, so it is cleared before and after each test.
// Registering the formats again each time is harmless, since a name keeps its number.
class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // QGuiApplication's clipboard can be used only once the application object exists.
        UiApp();
        QGuiApplication::clipboard()->clear();
        m_piano = RegisterClipboardFormat("KivApp:Piano:mode_select");
        m_score = RegisterClipboardFormat("KivApp:Score:mode_measure");
    }
    void TearDown() override { QGuiApplication::clipboard()->clear(); }

    UINT m_piano = 0;
    UINT m_score = 0;
};

TEST_F(ClipboardTest, FormatsAreRegisteredOncePerNameAndTravelAsOurMimeTypes)
{
    EXPECT_EQ(RegisterClipboardFormat("KivApp:Piano:mode_select"), m_piano);
    EXPECT_NE(m_piano, m_score);
    EXPECT_GE(m_piano, 0xC000u);
    EXPECT_EQ(RegisterClipboardFormat(""), 0u);
    // The type is the name in lower case with dots for colons, after "application/x-".
    EXPECT_EQ(GetClipboardFormatMimeType(m_piano), CString("application/x-kivapp.piano.mode_select"));
    EXPECT_EQ(GetClipboardFormatMimeType(m_score), CString("application/x-kivapp.score.mode_measure"));
    // 0xBFFF lies just below the range of registered formats; 0xCFFF lies inside it but was not
    // handed out. Both give an empty type.
    EXPECT_TRUE(GetClipboardFormatMimeType(0xBFFF).IsEmpty());
    EXPECT_TRUE(GetClipboardFormatMimeType(0xCFFF).IsEmpty());
}

TEST_F(ClipboardTest, ACopyHoldsItsBytesUnderItsFormatOnlyAndReplacesTheLastOne)
{
    // Zero bytes and every byte value come back as they went.
    std::vector<BYTE> record(70000);
    // 7 and 256 have no common factor, so the bytes run through all 256 values before they repeat.
    for (size_t i = 0; i < record.size(); ++i)
        record[i] = BYTE(i * 7);
    record[3] = 0;
    ASSERT_TRUE(SetClipboardData(m_piano, record));
    EXPECT_TRUE(IsClipboardFormatAvailable(m_piano));
    EXPECT_FALSE(IsClipboardFormatAvailable(m_score));
    // Starts filled to show that a failed read empties the vector instead of leaving old bytes in
    // it.
    std::vector<BYTE> read{1, 2, 3};
    EXPECT_FALSE(GetClipboardData(m_score, read));
    EXPECT_TRUE(read.empty());
    ASSERT_TRUE(GetClipboardData(m_piano, read));
    EXPECT_EQ(read, record);
    // Other programs see it on the platform's clipboard.
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat("application/x-kivapp.piano.mode_select"));

    ASSERT_TRUE(SetClipboardData(m_score, {9}));
    EXPECT_FALSE(IsClipboardFormatAvailable(m_piano));
    ASSERT_TRUE(GetClipboardData(m_score, read));
    EXPECT_EQ(read, std::vector<BYTE>{9});
    // An empty record is still a record.
    ASSERT_TRUE(SetClipboardData(m_piano, {}));
    EXPECT_TRUE(IsClipboardFormatAvailable(m_piano));
    // A failed read leaves the vector empty too, so only the return value tells an empty record
    // from a missing one.
    EXPECT_TRUE(GetClipboardData(m_piano, read));
    EXPECT_TRUE(read.empty());
}

TEST_F(ClipboardTest, AFormatNobodyRegisteredIsNeverPutOrFound)
{
    EXPECT_FALSE(SetClipboardData(0xCFFF, {1}));
    EXPECT_FALSE(IsClipboardFormatAvailable(0xCFFF));
    std::vector<BYTE> read;
    // 0 is what registering an empty name returns, so a failed registration finds nothing.
    EXPECT_FALSE(GetClipboardData(0, read));
}

TEST_F(ClipboardTest, EmptyingTakesOnlyTheProgramsOwnContent)
{
    QGuiApplication::clipboard()->setText("另一个程序的文字");
    EXPECT_EQ(GetClipboardText(), "另一个程序的文字");
    EXPECT_FALSE(IsClipboardFormatAvailable(m_piano));
    // The text came from outside the registered formats, so emptying must leave it in place.
    EmptyClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("另一个程序的文字"));

    // Putting a record replaces the whole clipboard, including text that EmptyClipboard would have
    // spared.
    ASSERT_TRUE(SetClipboardData(m_piano, {1, 2}));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
    EXPECT_EQ(GetClipboardText(), "") << "our formats are no text";
    EmptyClipboard();
    EXPECT_FALSE(IsClipboardFormatAvailable(m_piano));
}

}  // namespace
}  // namespace kiv::test
