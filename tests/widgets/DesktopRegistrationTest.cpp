#include "DesktopRegistration.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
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
    ASSERT_TRUE(MakeDesktopFiles("/opt/Kiv Studio/bin/kiv", KIV_SOURCE_DIR "/data/", files));
    EXPECT_NE(files.desktopEntry.find("Exec=\"/opt/Kiv Studio/bin/kiv\" %f\n"), std::string::npos);
    EXPECT_NE(files.desktopEntry.find("MimeType=application/x-kiv;"), std::string::npos);
    EXPECT_NE(files.mimeType.find("<glob pattern=\"*.kiv\"/>"), std::string::npos);
    EXPECT_NE(files.icon.find("<svg"), std::string::npos);
    EXPECT_FALSE(MakeDesktopFiles("/bin/kiv", m_home + "/no-data/", files));
}

TEST_F(DesktopRegistration, WritesOnlyWhatIsMissingOrOutOfDate)
{
    DesktopFiles files;
    ASSERT_TRUE(MakeDesktopFiles("/usr/bin/kiv", KIV_SOURCE_DIR "/data/", files));
    const std::string home = m_home + "/";
    EXPECT_EQ(InstallDesktopFiles(files, home, false), 3);
    EXPECT_EQ(Read(m_home + "/mime/packages/kiv.xml"), files.mimeType);
    EXPECT_EQ(Read(m_home + "/applications/kiv.desktop"), files.desktopEntry);
    EXPECT_TRUE(fs::exists(m_home + "/icons/hicolor/scalable/apps/kiv.svg"));
    EXPECT_EQ(InstallDesktopFiles(files, home, false), 0);
    // The program moved: only the entry changes.
    ASSERT_TRUE(MakeDesktopFiles("/opt/kiv/bin/kiv", KIV_SOURCE_DIR "/data/", files));
    EXPECT_EQ(InstallDesktopFiles(files, home, false), 1);
    // A directory that cannot be written is a failure, not a crash.
    fs::permissions(m_home + "/applications", fs::perms::owner_read | fs::perms::owner_exec);
    ASSERT_TRUE(MakeDesktopFiles("/opt/other/kiv", KIV_SOURCE_DIR "/data/", files));
    if (::geteuid() != 0) {  // (root writes anywhere)
        EXPECT_EQ(InstallDesktopFiles(files, home, false), -1);
    }
    fs::permissions(m_home + "/applications", fs::perms::owner_all);
}

}  // namespace
}  // namespace kiv::test
