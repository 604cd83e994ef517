// What windows learn of the system and of each other: the system colours and their change, the
// desktop's wheel and message-box font, a window's font through its messages, and its owner.
#include "CDC.h"
#include "Desktop.h"
#include "MessageProbe.h"
#include "UiTestApp.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QStyleHints>

#include <algorithm>
#include <memory>

namespace kiv::test {
namespace {

// Counts WM_SYSCOLORCHANGE and answers WM_GETFONT with a font of its own when it has one.
class CSettingsProbe : public CProbe {
public:
    using CProbe::CProbe;
    // Counts messages and not colours: one call that changes two colours must add one.
    int colourChanges = 0;
    // Read inside the handler, so it shows whether the new colour was already in force when the
    // window was told.
    COLORREF faceSeen = 0;
    // Not owned. While it is null, WM_GETFONT goes on to the default answer.
    CFont* ownFont = nullptr;
    std::vector<CFont*> fontsSet;

protected:
    // Answers the colour change, and WM_GETFONT when ownFont is set, without the base; everything
    // else still goes through CProbe.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_SYSCOLORCHANGE:
            ++colourChanges;
            faceSeen = GetSysColor(COLOR_BTNFACE);
            return 0;
        // Noted and then passed on: the base has to see the message too, as it is what keeps the
        // font for a later GetFont().
        case WM_SETFONT: fontsSet.push_back(reinterpret_cast<CFont*>(wParam)); break;
        case WM_GETFONT:
            if (ownFont)
                return LRESULT(ownFont);
            break;
        default: break;
        }
        return CProbe::WindowProc(message, wParam, lParam);
    }
};

// A top-level probe with one child, enough to tell whether a message reaches nested windows as
// well. The log is declared before the probes that are given it, so it is destroyed after them.
class SystemSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        UiApp();
        m_top = std::make_unique<CSettingsProbe>(m_log, "top");
        ASSERT_TRUE(m_top->CreateTop(CRect(0, 0, 200, 100)));
        m_child = std::make_unique<CSettingsProbe>(m_log, "child");
        ASSERT_TRUE(m_child->CreateChild(m_top.get(), CRect(0, 0, 50, 50), 3));
    }
    void TearDown() override { m_top->DestroyWindow(); }
    MessageLog m_log;
    std::unique_ptr<CSettingsProbe> m_top;
    std::unique_ptr<CSettingsProbe> m_child;
};

TEST_F(SystemSettings, ChangedColoursAreToldToEveryWindowOnce)
{
    // The colours belong to the whole process, so the old ones are kept here and put back below
    // for the tests that follow.
    const COLORREF face = GetSysColor(COLOR_BTNFACE), window = GetSysColor(COLOR_WINDOW);
    const int elements[] = {COLOR_BTNFACE, COLOR_WINDOW};
    const COLORREF dark[] = {RGB(40, 40, 40), RGB(20, 20, 30)};
    ASSERT_TRUE(SetSysColors(2, elements, dark));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(40, 40, 40));
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(20, 20, 30));
    // One notice for the call, although it changed two colours.
    EXPECT_EQ(m_top->colourChanges, 1);
    EXPECT_EQ(m_child->colourChanges, 1);
    EXPECT_EQ(m_child->faceSeen, RGB(40, 40, 40)) << "told after the change";
    const COLORREF back[] = {face, window};
    // Putting the colours back is a change like any other, which brings the count to two.
    SetSysColors(2, elements, back);
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), face);
    EXPECT_EQ(m_top->colourChanges, 2);
    // A count of one with no list of elements is refused.
    EXPECT_FALSE(SetSysColors(1, nullptr, back));
}

TEST_F(SystemSettings, TheDesktopsWheelLinesAndMessageFont)
{
    QStyleHints* hints = QGuiApplication::styleHints();
    // The hint is shared by the whole application and is restored after the loop.
    const int before = hints->wheelScrollLines();
    for (int lines : {1, 3, 7}) {
        hints->setWheelScrollLines(lines);
        // Zero is none of the values tried, so a call that succeeds without writing the answer
        // would be noticed.
        UINT got = 0;
        ASSERT_TRUE(SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &got, 0));
        EXPECT_EQ(got, UINT(lines));
    }
    hints->setWheelScrollLines(before);
    NONCLIENTMETRICS metrics;
    ASSERT_TRUE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
    // A negative lfHeight gives the height of the characters and not of the line, as is usual for
    // a LOGFONT.
    EXPECT_LT(metrics.lfMessageFont.lfHeight, 0);
    EXPECT_STRNE(metrics.lfMessageFont.lfFaceName, "");
    // An action the function does not know fails.
    EXPECT_FALSE(SystemParametersInfo(0x1234, 0, &metrics, 0));
}

TEST_F(SystemSettings, AWindowsFontGoesThroughItsMessages)
{
    CFont small, own;
    LOGFONT lf;
    // One LOGFONT serves both fonts with different heights; the checks compare the addresses of
    // the CFont objects.
    lf.lfHeight = -9;
    small.CreateFontIndirect(&lf);
    lf.lfHeight = -20;
    own.CreateFontIndirect(&lf);
    // SetFont() and GetFont() work by sending WM_SETFONT and WM_GETFONT, so a window procedure can
    // note the one and answer the other.
    m_child->SetFont(&small);
    EXPECT_EQ(m_child->fontsSet, std::vector<CFont*>{&small});
    EXPECT_EQ(m_child->GetFont(), &small) << "the default keeps what was set";
    m_child->ownFont = &own;
    EXPECT_EQ(m_child->GetFont(), &own) << "a window may answer a font of its own";
}

TEST_F(SystemSettings, NoticesGoToTheOwnerElseTheParent)
{
    // With no owner set, GetOwner() gives the parent.
    EXPECT_EQ(m_child->GetOwner(), m_top.get());
    CSettingsProbe other(m_log, "other");
    ASSERT_TRUE(other.CreateTop(CRect(0, 0, 10, 10)));
    m_child->SetOwner(&other);
    EXPECT_EQ(m_child->GetOwner(), &other);
    // Destroying the window has to clear it as the child's owner too, or GetOwner() would go on
    // giving a pointer to a local object about to end.
    other.DestroyWindow();
    EXPECT_EQ(m_child->GetOwner(), m_top.get()) << "an owner that went leaves the parent";
}

}  // namespace
}  // namespace kiv::test
