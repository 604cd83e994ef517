// Handing a file to the desktop's opener: the answer is what the opener said when it ended (a
// program took the file, none could, or the opener itself failed), and no at once without an
// opener; while the opener works the program shows that it is busy.
#include "Desktop.h"
#include "FakeOpener.h"
#include "UiTestApp.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <QCursor>

#include <csignal>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include <pthread.h>

namespace kiv::test {
namespace {

constexpr char kPage[] = "/usr/share/doc/kiv/help/index.html";

// The shape of the cursor the program shows over all its windows, none when each window shows
// its own.
std::optional<Qt::CursorShape> ProgramCursor()
{
    if (const QCursor* cursor = QApplication::overrideCursor())
        return cursor->shape();
    return std::nullopt;
}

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

// The opener begins as any program expects to: the signals the program ignores for itself (a
// write to a pipe whose reader went, past the file-size limit) and those its thread blocks are at
// their defaults in it, so that it and the browser it starts end as they should on them.
TEST(DesktopOpener, TheOpenerGetsEverySignalAtItsDefault)
{
    UiApp();
    FakeOpener opener("grep -E '^Sig(Ign|Blk):' /proc/$$/status > \"$dir/signals\"; exit 0");
    const auto oldPipe = std::signal(SIGPIPE, SIG_IGN);
    const auto oldFileSize = std::signal(SIGXFSZ, SIG_IGN);
    sigset_t blocked, old;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &blocked, &old);
    std::optional<BOOL> answer;
    OpenWithDesktop(kPage, [&](BOOL opened) { answer = opened; });
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    std::signal(SIGPIPE, oldPipe);
    std::signal(SIGXFSZ, oldFileSize);
    ASSERT_TRUE(RunEventsUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer, std::optional<BOOL>(TRUE));
    std::istringstream lines(opener.Read("signals"));
    std::map<std::string, unsigned long long> masks;
    for (std::string name, hex; lines >> name >> hex;)
        masks[name] = std::stoull(hex, nullptr, 16);
    ASSERT_EQ(masks.size(), 2u) << opener.Read("signals");
    for (int signal : {SIGPIPE, SIGXFSZ})
        EXPECT_EQ(masks["SigIgn:"] & (1ull << (signal - 1)), 0u) << "ignored: " << signal;
    EXPECT_EQ(masks["SigBlk:"], 0u);
}

TEST(DesktopOpener, WithoutAnOpenerTheAnswerIsNoAtOnce)
{
    UiApp();
    FakeOpener none(nullptr);
    std::optional<BOOL> answer;
    OpenWithDesktop(kPage, [&](BOOL opened) { answer = opened; });
    EXPECT_EQ(answer, std::optional<BOOL>(FALSE));
    EXPECT_EQ(ProgramCursor(), std::nullopt);
}

// A browser's start, or an opener's search for one that is not there, takes seconds: the windows
// stay usable meanwhile and the cursor says that something is on its way, until the answer,
// which then meets the usual cursor (its receiver may tell the user in a message box).
TEST(DesktopOpener, TheBusyCursorShowsUntilTheOpenerAnswers)
{
    UiApp();
    const struct Case {
        const char* what;
        std::optional<BOOL> answer;  // none: the opener drops the answer unsaid
    } cases[] = {
        {"a program took the file", TRUE},
        {"no program for its kind", FALSE},
        {"the opener gave up without a word", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::function<void(BOOL)> pending;
        SetOpenWithDesktopHook([&](const CString&, std::function<void(BOOL)> answered) { pending = std::move(answered); });
        std::optional<BOOL> heard;
        std::optional<Qt::CursorShape> cursorWhenHeard = Qt::BlankCursor;
        OpenWithDesktop(kPage, [&](BOOL opened) {
            heard = opened;
            cursorWhenHeard = ProgramCursor();
        });
        SetOpenWithDesktopHook(nullptr);
        EXPECT_EQ(ProgramCursor(), Qt::BusyCursor);
        if (c.answer) {
            pending(*c.answer);
            EXPECT_EQ(heard, c.answer);
            EXPECT_EQ(cursorWhenHeard, std::nullopt);
        } else {
            pending = nullptr;
        }
        EXPECT_EQ(ProgramCursor(), std::nullopt);
    }
}

// An opener that runs the program it started until that program ends answers only then: the
// program's window coming to the front, ours losing the focus, ends the wait. (The offscreen
// screen never takes the focus from the program: the application says what the window system
// would; scripts/help-opener sees it happen in the real program.)
TEST(DesktopOpener, TheBusyCursorEndsWhenAnotherProgramTakesTheFocus)
{
    UiApp();
    std::function<void(BOOL)> pending;
    SetOpenWithDesktopHook([&](const CString&, std::function<void(BOOL)> answered) { pending = std::move(answered); });
    std::optional<BOOL> heard;
    OpenWithDesktop(kPage, [&](BOOL opened) { heard = opened; });
    SetOpenWithDesktopHook(nullptr);
    EXPECT_EQ(ProgramCursor(), Qt::BusyCursor);
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(ProgramCursor(), Qt::BusyCursor) << "the program itself came back to the front";
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(ProgramCursor(), std::nullopt);
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(ProgramCursor(), std::nullopt) << "the cursor the program had before is not taken away";
    pending(TRUE);
    EXPECT_EQ(heard, std::optional<BOOL>(TRUE)) << "the answer is still heard";
    EXPECT_EQ(ProgramCursor(), std::nullopt);
}

TEST(DesktopOpener, TheDesktopsOpenerKeepsTheBusyCursorWhileItRuns)
{
    UiApp();
    const std::string commands = std::string(FakeOpener::kGateWait) + "; exit 3";
    FakeOpener opener(commands.c_str());
    std::optional<BOOL> answer;
    std::optional<Qt::CursorShape> cursorWhenHeard = Qt::BlankCursor;
    OpenWithDesktop(kPage, [&](BOOL opened) {
        answer = opened;
        cursorWhenHeard = ProgramCursor();
    });
    // What the program shows while the opener waits at its gate, the last look before it opens.
    std::optional<Qt::CursorShape> cursorMeanwhile;
    ASSERT_TRUE(RunEventsUntil([&] {
        cursorMeanwhile = ProgramCursor();
        return opener.OpenGate();
    })) << "the opener came to its gate";
    EXPECT_EQ(cursorMeanwhile, Qt::BusyCursor);
    EXPECT_FALSE(answer);
    ASSERT_TRUE(RunEventsUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer, std::optional<BOOL>(FALSE));
    EXPECT_EQ(cursorWhenHeard, std::nullopt);
    EXPECT_EQ(ProgramCursor(), std::nullopt);
}

}  // namespace
}  // namespace kiv::test
