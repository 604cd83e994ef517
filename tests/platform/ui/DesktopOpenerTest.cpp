// Handing a file to the desktop's opener: the answer is what the opener said when it ended (a
// program took the file, none could, or the opener itself failed), and no at once without an
// opener.
#include "Desktop.h"
#include "FakeOpener.h"
#include "UiTestApp.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace kiv::test {
namespace {

constexpr char kPage[] = "/usr/share/doc/kiv/help/index.html";

TEST(DesktopOpener, TheAnswerIsWhatTheOpenerSaidWhenItEnded)
{
    UiApp();
    const struct Case {
        const char* what;
        const char* ending;
        BOOL opened;
    } cases[] = {
        {"a program took the file", "exit 0", TRUE},
        {"no program for its kind", "exit 3", FALSE},
        {"the opener killed on the way", "kill -9 $$", FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeOpener opener(c.ending);
        std::optional<BOOL> answer;
        OpenWithDesktop(kPage, [&](BOOL opened) { answer = opened; });
        EXPECT_FALSE(answer) << "the opener has not ended yet";
        ASSERT_TRUE(RunEventsUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, c.opened);
        EXPECT_EQ(opener.Argument(), kPage);
    }
}

TEST(DesktopOpener, WithoutAnOpenerTheAnswerIsNoAtOnce)
{
    UiApp();
    FakeOpener none(nullptr);
    std::optional<BOOL> answer;
    OpenWithDesktop(kPage, [&](BOOL opened) { answer = opened; });
    EXPECT_EQ(answer, std::optional<BOOL>(FALSE));
}

}  // namespace
}  // namespace kiv::test
