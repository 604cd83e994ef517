#include "InstanceChannel.h"

#include "UiTestApp.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocalSocket>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <poll.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <future>
#include <thread>

namespace kiv::test {
namespace {

class InstanceChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UiApp();
        char pattern[] = "/tmp/kiv-channel-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
        m_name = m_dir + "/kiv.sock";
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // A second start runs on a thread of its own while the first one's loop takes the hand-off.
    bool HandOffFromAnotherStart(const std::vector<std::string>& arguments)
    {
        auto second = std::async(std::launch::async, [&] { return InstanceChannel(m_name).HandOff(arguments, 3000); });
        while (second.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // What was taken reaches the receiver at the loop's next turn.
        QCoreApplication::processEvents();
        return second.get();
    }

    // The channel's socket address, for the tests that play a program at the socket level.
    sockaddr_un Address() const
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", m_name.c_str());
        return address;
    }

    std::string m_dir;
    std::string m_name;
};

TEST_F(InstanceChannelTest, ASecondStartHandsItsArgumentsToTheFirst)
{
    InstanceChannel first(m_name);
    std::vector<std::vector<std::string>> received;
    ASSERT_TRUE(first.Listen([&](std::vector<std::string> arguments) { received.push_back(std::move(arguments)); }));
    EXPECT_TRUE(HandOffFromAnotherStart({"/songs/歌曲 1.kiv"}));
    EXPECT_TRUE(HandOffFromAnotherStart({}));
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], std::vector<std::string>{"/songs/歌曲 1.kiv"});
    EXPECT_TRUE(received[1].empty());
}

TEST_F(InstanceChannelTest, NobodyListeningMeansThisStartIsTheFirst)
{
    EXPECT_FALSE(InstanceChannel(m_name).HandOff({"a.kiv"}, 200));
}

TEST_F(InstanceChannelTest, TheSocketOfACrashedRunDoesNotBlockTheStart)
{
    // A socket file nobody serves any more, as a crash leaves it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address = Address();
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(std::filesystem::is_socket(m_name));
    EXPECT_FALSE(InstanceChannel(m_name).HandOff({"a.kiv"}, 200));
    InstanceChannel first(m_name);
    std::vector<std::string> received;
    ASSERT_TRUE(first.Listen([&](std::vector<std::string> arguments) { received = std::move(arguments); }));
    EXPECT_TRUE(HandOffFromAnotherStart({"b.kiv"}));
    EXPECT_EQ(received, std::vector<std::string>{"b.kiv"});
}

// A program whose window loop is busy (opening a song, running a dialog) tells a second start at
// once that its hand-off is queued; the hand-off reaches the program when its loop turns again,
// and the start ends only once the program has taken it.
TEST_F(InstanceChannelTest, ABusyProgramQueuesAtOnceAndTheStartWaitsUntilItIsTaken)
{
    InstanceChannel first(m_name);
    std::vector<std::pair<std::vector<std::string>, HandOffTicket>> received;
    ASSERT_TRUE(first.Listen([&](std::vector<std::string> arguments, HandOffTicket ticket) {
        received.emplace_back(std::move(arguments), std::move(ticket));
    }));
    std::promise<void> queued;
    auto second = std::async(std::launch::async, [&] {
        return InstanceChannel(m_name).Start({"a.kiv"}, 3000, [&] { queued.set_value(); });
    });
    // This thread does not run the first one's loop meanwhile: it is busy.
    ASSERT_EQ(queued.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_TRUE(received.empty());
    QCoreApplication::processEvents();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].first, std::vector<std::string>{"a.kiv"});
    EXPECT_EQ(second.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout)
        << "the start ended before its song was taken";
    received[0].second.Take();
    EXPECT_EQ(second.get(), InstanceChannel::EStart::HandedOff);
}

// A program that ends (closing after its save question, or killed) before it takes a hand-off
// drops it: the start, told nothing more, takes the program's place once it has gone, to open its
// song itself.
TEST_F(InstanceChannelTest, AHandOffTheProgramEndsWithoutTakingIsLeftToItsStart)
{
    auto first = std::make_unique<InstanceChannel>(m_name);
    std::vector<HandOffTicket> tickets;
    ASSERT_TRUE(first->Listen([&](std::vector<std::string>, HandOffTicket ticket) { tickets.push_back(std::move(ticket)); }));
    std::promise<void> queued;
    auto second = std::async(std::launch::async, [&] {
        InstanceChannel start(m_name);
        const InstanceChannel::EStart result = start.Start({"a.kiv"}, 3000, [&] { queued.set_value(); });
        // The start that took the place listens as the first does.
        return std::make_pair(result, start.Listen([](std::vector<std::string>) {}));
    });
    ASSERT_EQ(queued.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
    QCoreApplication::processEvents();
    ASSERT_EQ(tickets.size(), 1u);
    first.reset();
    EXPECT_EQ(second.get(), std::make_pair(InstanceChannel::EStart::First, true));
}

// A program that holds its lock but does not answer (stopped, or hung whole) is never taken over:
// the start says so, its socket stays, and the start that gave up leaves nothing for it to do.
TEST_F(InstanceChannelTest, AProgramThatDoesNotAnswerIsNotTakenOver)
{
    CFileLock held;
    ASSERT_TRUE(held.TryLock(m_name + ".lock"));
    const int silent = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(silent, 0);
    sockaddr_un address = Address();
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(silent, 4), 0);
    InstanceChannel second(m_name);
    EXPECT_EQ(second.Start({"a.kiv"}, 300), InstanceChannel::EStart::NoAnswer);
    EXPECT_FALSE(second.Listen([](std::vector<std::string>) {}));
    EXPECT_TRUE(std::filesystem::is_socket(m_name));
    ::close(silent);
}

// Starts that came at once are each answered at once, without the program's loop turning, and
// reach the receiver at its next turn in the order they came: none is turned away for want of
// room, to be told at last that the program does not answer. The queue holds so many and no more
// (a dialog may hold it for long): a start beyond it is told the program is busy. Each start
// queued hears that its hand-off was taken once the program takes it.
TEST_F(InstanceChannelTest, ABurstOfStartsIsQueuedAtOnceUpToTheQueuesBound)
{
    InstanceChannel first(m_name);
    std::vector<std::vector<std::string>> received;
    ASSERT_TRUE(first.Listen([&](std::vector<std::string> arguments) { received.push_back(std::move(arguments)); }));
    sockaddr_un address = Address();
    constexpr int kStarts = InstanceChannel::kMaxQueued + 1;
    std::vector<int> starts;
    for (int i = 0; i < kStarts; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        starts.push_back(fd);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << "start " << i;
        const std::string song = "/songs/" + std::to_string(i) + ".kiv";
        std::string message{char(0), char(0), char(0), char(song.size() + 1)};
        message += song;
        message += '\0';
        ASSERT_EQ(::send(fd, message.data(), message.size(), MSG_NOSIGNAL), ssize_t(message.size()));
        // Answered before the next one comes, so that the last is the one beyond the bound.
        pollfd p{fd, POLLIN, 0};
        char answer = 0;
        EXPECT_TRUE(::poll(&p, 1, 5000) == 1 && ::recv(p.fd, &answer, 1, 0) == 1 &&
                    answer == (i < InstanceChannel::kMaxQueued ? 'q' : 'b'))
            << "start " << i << " heard " << (answer ? answer : '-');
    }
    EXPECT_TRUE(received.empty()) << "a hand-off reached the program outside its loop";
    QCoreApplication::processEvents();
    ASSERT_EQ(received.size(), std::size_t(InstanceChannel::kMaxQueued));
    for (int i = 0; i < InstanceChannel::kMaxQueued; ++i)
        EXPECT_EQ(received[std::size_t(i)], std::vector<std::string>{"/songs/" + std::to_string(i) + ".kiv"});
    for (int i = 0; i < kStarts; ++i) {
        pollfd p{starts[std::size_t(i)], POLLIN, 0};
        char answer = 0;
        const bool taken = ::poll(&p, 1, 5000) == 1 && ::recv(p.fd, &answer, 1, 0) == 1 && answer == 'k';
        EXPECT_EQ(taken, i < InstanceChannel::kMaxQueued) << "start " << i;
        ::close(p.fd);
    }
}

// Once the first program has ended (its lock free), the next start is the first.
TEST_F(InstanceChannelTest, AfterTheFirstProgramEndsTheNextStartIsTheFirst)
{
    {
        InstanceChannel first(m_name);
        ASSERT_TRUE(first.Listen([](std::vector<std::string>) {}));
    }
    InstanceChannel next(m_name);
    EXPECT_EQ(next.Start({"a.kiv"}, 300), InstanceChannel::EStart::First);
    EXPECT_TRUE(next.Listen([](std::vector<std::string>) {}));
}

TEST_F(InstanceChannelTest, AnOversizedHandOffIsDropped)
{
    InstanceChannel first(m_name);
    bool called = false;
    ASSERT_TRUE(first.Listen([&](std::vector<std::string>) { called = true; }));
    auto liar = std::async(std::launch::async, [&] {
        QLocalSocket socket;
        socket.connectToServer(QString::fromStdString(m_name));
        if (!socket.waitForConnected(2000))
            return false;
        const char huge[4] = {'\x7f', '\xff', '\xff', '\xff'};  // a length far past the limit
        socket.write(huge, 4);
        socket.waitForBytesWritten(2000);
        socket.waitForDisconnected(2000);
        return socket.state() == QLocalSocket::UnconnectedState;
    });
    while (liar.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(liar.get());
    EXPECT_FALSE(called);
}

// Connections that never say anything take no more than the few the listener serves at once,
// and only until they have been idle too long: one more is turned away at once, and once the
// silent ones are dropped a hand-off goes through again.
TEST_F(InstanceChannelTest, SilentConnectionsAreServedAFewAtATimeAndDropped)
{
    InstanceChannel first(m_name);
    std::vector<std::vector<std::string>> received;
    ASSERT_TRUE(first.Listen([&](std::vector<std::string> arguments) { received.push_back(std::move(arguments)); }));
    sockaddr_un address = Address();
    auto connectSilently = [&] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        return fd;
    };
    // Whether the listener has closed the connection (its end reads as ended).
    auto closedByListener = [](int fd) {
        char byte = 0;
        return ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
    };
    // Runs the listener's loop until the condition holds; false when the time ran out first.
    auto serveUntil = [](const std::function<bool()>& done, int ms) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    };

    std::vector<int> silent;
    for (int i = 0; i < InstanceChannel::kMaxConnections; ++i)
        silent.push_back(connectSilently());
    const int oneMore = connectSilently();
    EXPECT_TRUE(serveUntil([&] { return closedByListener(oneMore); }, 2000)) << "one more than the cap was kept";
    ::close(oneMore);
    for (int fd : silent)
        EXPECT_FALSE(closedByListener(fd));

    EXPECT_TRUE(serveUntil(
        [&] { return std::all_of(silent.begin(), silent.end(), closedByListener); }, 3 * InstanceChannel::kIdleMs))
        << "idle connections were kept";
    for (int fd : silent)
        ::close(fd);
    EXPECT_TRUE(HandOffFromAnotherStart({"b.kiv"}));
    EXPECT_EQ(received, std::vector<std::vector<std::string>>{{"b.kiv"}});
}

// A program that cannot listen (here a folder stands where its socket goes) does not keep the
// lock: a later start runs on its own at once, rather than waiting for an answer that never comes
// and then saying that the program does not answer.
TEST_F(InstanceChannelTest, AProgramThatCannotListenLetsTheNextStartRunOnItsOwn)
{
    std::filesystem::create_directory(m_name);
    InstanceChannel first(m_name);
    ASSERT_EQ(first.Start({}, 100), InstanceChannel::EStart::First);
    EXPECT_FALSE(first.Listen([](std::vector<std::string>) {}));
    EXPECT_EQ(InstanceChannel(m_name).Start({"a.kiv"}, 1000), InstanceChannel::EStart::First);
}

// Without a session runtime directory the socket lies in a directory of the user's own under
// the home, never under a name in /tmp that another user could take first.
TEST_F(InstanceChannelTest, WithoutASessionRuntimeDirectoryTheSocketLiesUnderTheHome)
{
    const std::string home = m_dir + "/home";
    std::filesystem::create_directories(home);
    struct Env {
        const char* name;
        std::optional<std::string> old;
    };
    std::vector<Env> saved;
    for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "HOME"}) {
        const char* value = std::getenv(name);
        saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
    }
    ::unsetenv("XDG_RUNTIME_DIR");
    ::unsetenv("XDG_CACHE_HOME");
    ::setenv("HOME", home.c_str(), 1);
    SetRuntimeRoot("");
    const std::string name = InstanceChannel::NameFor("/profile");
    for (const Env& env : saved) {
        if (env.old)
            ::setenv(env.name, env.old->c_str(), 1);
        else
            ::unsetenv(env.name);
    }
    EXPECT_EQ(name.rfind(home + "/.cache/kiv/run-", 0), 0u) << name;
    struct stat st {};
    ASSERT_EQ(::lstat(std::filesystem::path(name).parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());
}

// Another user is played by a child process that drops its effective user id (only root can),
// keeping root's for the files it opens so that it reaches into the test's private directory:
// a socket carries the credentials of its listen or its connect.
constexpr uid_t kOtherUser = 65534;

class ForeignUserTest : public InstanceChannelTest {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "playing another user needs root";
        InstanceChannelTest::SetUp();
    }
    static void BecomeOtherUser()
    {
        if (::seteuid(kOtherUser) != 0)
            ::_exit(2);
        ::setfsuid(0);
    }
    static std::string ReadAll(int fd)
    {
        std::string bytes;
        char buffer[512];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, std::size_t(n));
        ::close(fd);
        return bytes;
    }
    static bool Exited(pid_t child)
    {
        int status = 0;
        return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
};

// Another user's listener at the channel's name hears nothing of this user's files.
TEST_F(ForeignUserTest, AHandOffGoesOnlyToAListenerOfTheSameUser)
{
    int ready[2], heard[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(heard), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = Address();
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ::_exit(3);
        BecomeOtherUser();
        ::listen(listener, 4);
        (void)!::write(ready[1], "r", 1);
        pollfd p{listener, POLLIN, 0};
        if (::poll(&p, 1, 3000) > 0) {
            const int fd = ::accept(listener, nullptr, nullptr);
            pollfd q{fd, POLLIN, 0};
            char buffer[512];
            if (::poll(&q, 1, 1000) > 0) {
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n > 0) {
                    (void)!::write(heard[1], buffer, std::size_t(n));
                    (void)!::write(fd, "k", 1);  // as the program answers
                }
            }
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(heard[1]);
    char signal = 0;
    ASSERT_EQ(::read(ready[0], &signal, 1), 1);
    ::close(ready[0]);
    EXPECT_FALSE(InstanceChannel(m_name).HandOff({"/home/me/秘密.kiv"}, 1000));
    EXPECT_TRUE(Exited(child));
    EXPECT_EQ(ReadAll(heard[0]), "");
}

// Another user's hand-off is not taken.
TEST_F(ForeignUserTest, TheProgramTakesHandOffsOnlyFromTheSameUser)
{
    InstanceChannel first(m_name);
    bool called = false;
    ASSERT_TRUE(first.Listen([&](std::vector<std::string>) { called = true; }));
    int answer[2];
    ASSERT_EQ(::pipe(answer), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        BecomeOtherUser();
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = Address();
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ::_exit(3);
        const char handOff[] = {0, 0, 0, 4, 'a', '.', 'k', '\0'};
        (void)!::send(fd, handOff, sizeof handOff, MSG_NOSIGNAL);
        pollfd p{fd, POLLIN, 0};
        char reply = 0;
        const bool acked = ::poll(&p, 1, 2000) > 0 && ::read(fd, &reply, 1) == 1 && reply == 'k';
        (void)!::write(answer[1], acked ? "taken" : "refused", acked ? 5 : 7);
        ::_exit(0);
    }
    ::close(answer[1]);
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadAll(answer[0]), "refused");
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace kiv::test
