#include "InstanceChannel.h"

#include "UiTestApp.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocalSocket>

#include <cstdio>
#include <filesystem>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <future>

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
        return second.get();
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
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", m_name.c_str());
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

}  // namespace
}  // namespace kiv::test
