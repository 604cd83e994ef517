// Starting another program: it begins with every signal at its default and none blocked, whatever
// this process ignores or blocks for itself, its standard streams on /dev/null; a program that is
// not there is a failed start.
#include "ChildProgram.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string ReadChildReport(const std::filesystem::path& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ChildProgram, StartsWithEverySignalAtItsDefaultAndItsStreamsOnDevNull)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kiv-child-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path dir = pattern;
    const std::filesystem::path report = dir / "report";
    // As the program's start sets them, and one more of each kind.
    const auto oldPipe = std::signal(SIGPIPE, SIG_IGN);
    const auto oldFileSize = std::signal(SIGXFSZ, SIG_IGN);
    const auto oldUser = std::signal(SIGUSR2, SIG_IGN);
    sigset_t blocked, old;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &blocked, &old);
    const pid_t child = kiv::StartProgram(
        {"sh", "-c",
         "grep -E '^Sig(Ign|Blk):' /proc/$$/status > \"$0\"; "
         "for fd in 0 1 2; do echo \"fd$fd: $(readlink /proc/$$/fd/$fd)\" >> \"$0\"; done; echo chatter; exit 7",
         report.string()});
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    std::signal(SIGPIPE, oldPipe);
    std::signal(SIGXFSZ, oldFileSize);
    std::signal(SIGUSR2, oldUser);
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
    std::istringstream lines(ReadChildReport(report));
    std::map<std::string, std::string> fields;
    for (std::string name, value; lines >> name >> value;)
        fields[name] = value;
    // (glibc's spawn keeps its own two signals, 32 and 33, as it sets them in the child.)
    const unsigned long long ignored = std::stoull(fields["SigIgn:"], nullptr, 16);
    for (int signal : {SIGPIPE, SIGXFSZ, SIGUSR2})
        EXPECT_EQ(ignored & (1ull << (signal - 1)), 0u) << "ignored: " << signal << "\n" << ReadChildReport(report);
    EXPECT_EQ(std::stoull(fields["SigBlk:"], nullptr, 16), 0u) << ReadChildReport(report);
    for (const char* stream : {"fd0:", "fd1:", "fd2:"})
        EXPECT_EQ(fields[stream], "/dev/null") << stream;
    std::error_code failed;
    std::filesystem::remove_all(dir, failed);
}

TEST(ChildProgram, AProgramThatIsNotThereDoesNotStart)
{
    errno = 0;
    EXPECT_EQ(kiv::StartProgram({"kiv-no-such-program-anywhere"}), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(kiv::StartProgram({"/nonexistent/kiv"}), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(kiv::StartProgram({}), -1);
}

}  // namespace
