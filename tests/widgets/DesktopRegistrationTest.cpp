#include "DesktopRegistration.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <unistd.h>

namespace kiv::test {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path)
{
    std::ifstream in(path);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

class DesktopRegistration : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kiv-desktop-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_home = pattern;
    }
    void TearDown() override { fs::remove_all(m_home); }
    std::string m_home;
};

TEST_F(DesktopRegistration, TheEntryStartsThisProgramAndTheTypeIsKivSongs)
{
    DesktopFiles files;
    ASSERT_TRUE(MakeDesktopFiles("/opt/Kiv Studio/bin/kiv", kiv::test::SourcePath("/data/"), files));
    EXPECT_NE(files.desktopEntry.find("Exec=\"/opt/Kiv Studio/bin/kiv\" %f\n"), std::string::npos);
    EXPECT_NE(files.desktopEntry.find("MimeType=application/x-kiv;"), std::string::npos);
    EXPECT_NE(files.mimeType.find("<glob pattern=\"*.kiv\"/>"), std::string::npos);
    EXPECT_NE(files.icon.find("<svg"), std::string::npos);
    EXPECT_FALSE(MakeDesktopFiles("/bin/kiv", m_home + "/no-data/", files));
}

TEST_F(DesktopRegistration, WritesOnlyWhatIsMissingOrOutOfDate)
{
    DesktopFiles files;
    ASSERT_TRUE(MakeDesktopFiles("/usr/bin/kiv", kiv::test::SourcePath("/data/"), files));
    const std::string home = m_home + "/";
    EXPECT_EQ(InstallDesktopFiles(files, home, false), 3);
    EXPECT_EQ(Read(m_home + "/mime/packages/kiv.xml"), files.mimeType);
    EXPECT_EQ(Read(m_home + "/applications/kiv.desktop"), files.desktopEntry);
    EXPECT_TRUE(fs::exists(m_home + "/icons/hicolor/scalable/apps/kiv.svg"));
    EXPECT_EQ(InstallDesktopFiles(files, home, false), 0);
    // The program moved: only the entry changes.
    ASSERT_TRUE(MakeDesktopFiles("/opt/kiv/bin/kiv", kiv::test::SourcePath("/data/"), files));
    EXPECT_EQ(InstallDesktopFiles(files, home, false), 1);
    // A directory that cannot be written is a failure, not a crash.
    fs::permissions(m_home + "/applications", fs::perms::owner_read | fs::perms::owner_exec);
    ASSERT_TRUE(MakeDesktopFiles("/opt/other/kiv", kiv::test::SourcePath("/data/"), files));
    if (::geteuid() != 0) {  // (root writes anywhere)
        EXPECT_EQ(InstallDesktopFiles(files, home, false), -1);
    }
    fs::permissions(m_home + "/applications", fs::perms::owner_all);
}

// New files start the desktop's cache tools on their folders, in the background; their output
// goes nowhere, and the signals the program ignores for itself (as its start does) are not
// ignored in them. Stand-ins on the PATH note what they were given and the signals they ignore.
TEST_F(DesktopRegistration, NewFilesStartTheCacheToolsOnTheirFolders)
{
    const fs::path bin = fs::path(m_home) / "bin";
    fs::create_directories(bin);
    for (const char* tool : {"update-mime-database", "update-desktop-database"}) {
        const fs::path script = bin / tool;
        std::ofstream(script) << "#!/bin/sh\necho chatter\nsed -n 's/^SigIgn:\\t*//p' /proc/$$/status > \"$0.ignored\"\n"
                                 "echo \"$1\" > \"$0.ran\"\n";
        fs::permissions(script, fs::perms::owner_all);
    }
    const std::string path = std::getenv("PATH");
    ::setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
    DesktopFiles files;
    ASSERT_TRUE(MakeDesktopFiles("/usr/bin/kiv", kiv::test::SourcePath("/data/"), files));
    const std::string home = m_home + "/data/";
    const auto oldPipe = std::signal(SIGPIPE, SIG_IGN);
    const auto oldFileSize = std::signal(SIGXFSZ, SIG_IGN);
    EXPECT_EQ(InstallDesktopFiles(files, home, true), 3);
    std::signal(SIGPIPE, oldPipe);
    std::signal(SIGXFSZ, oldFileSize);
    ::setenv("PATH", path.c_str(), 1);
    // The tools run on their own: each is waited for (a few seconds at most) to have run.
    for (const auto& [tool, folder] : {std::pair{"update-mime-database", "mime"}, std::pair{"update-desktop-database", "applications"}}) {
        const fs::path ran = bin / (std::string(tool) + ".ran");
        for (int wait = 0; wait < 500 && Read(ran).empty(); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(Read(ran), home + folder + "\n") << tool;
        const unsigned long long ignored = std::stoull(Read(bin / (std::string(tool) + ".ignored")), nullptr, 16);
        EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << tool;
        EXPECT_EQ(ignored & (1ull << (SIGXFSZ - 1)), 0u) << tool;
    }
}

}  // namespace
}  // namespace kiv::test
