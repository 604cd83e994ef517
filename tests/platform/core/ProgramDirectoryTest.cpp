/*
 * Checks where the program finds its shipped data and the user's configuration, and how a
 * configuration file is first made from a shipped default. The directory setters and the
 * environment are process-wide state, so the fixture points HOME into a temporary tree and puts
 * both back afterwards. The tests change one setting at a time and ask again, which shows that the
 * answers follow the current setting.
 */
#include "ProgramDirectory.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const fs::path& path, const std::string& text)
{
    // The temporary stream closes at the end of the statement, so the text can be read back at
    // once.
    std::ofstream(path, std::ios::binary) << text;
}

// Every test gets its own home and XDG variables, so nothing reaches the real ~/.config.
class ProgramDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = fs::temp_directory_path() / ("kiv-dirs-" + std::to_string(getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process number can come round again, so a tree left by an earlier run is cleared
        // first.
        fs::remove_all(m_root);
        fs::create_directories(m_root / "home");
        // The old values must be saved before the lines below replace them, or TearDown would
        // restore the test's own.
        Save("HOME");
        Save("XDG_CONFIG_HOME");
        setenv("HOME", (m_root / "home").c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
    }
    void TearDown() override
    {
        // Directories set by a test outlive the fixture object, so they are reset here for the
        // next test.
        kiv::SetDataDirectory("");
        kiv::SetConfigDirectory("");
        for (auto& [name, value] : m_saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        fs::remove_all(m_root);
    }
    void Save(const char* name)
    {
        // The value is copied because a later setenv may invalidate the pointer from getenv. An
        // unset variable is kept as nullopt, so TearDown unsets it again instead of leaving it
        // empty.
        const char* v = std::getenv(name);
        m_saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }

    fs::path m_root;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST_F(ProgramDirectoryTest, DataDirectoryOfABuildTreeIsTheSourceData)
{
    EXPECT_EQ(kiv::GetDataDirectory(), kiv::test::SourcePath("/data/"));
    EXPECT_TRUE(fs::is_regular_file(kiv::GetDataDirectory() + "Tone/GM.csv"));

    kiv::SetDataDirectory((m_root / "data").string());
    // The directory was given without a closing slash and comes back with one, so callers can
    // append a file name directly.
    EXPECT_EQ(kiv::GetDataDirectory(), (m_root / "data").string() + "/");
    kiv::SetDataDirectory("");
    EXPECT_EQ(kiv::GetDataDirectory(), kiv::test::SourcePath("/data/"));
}

TEST_F(ProgramDirectoryTest, ConfigDirectoryFollowsXdgAndIsCreated)
{
    const fs::path home = m_root / "home";
    EXPECT_EQ(kiv::GetConfigDirectory(), (home / ".config/kiv/").string());
    EXPECT_TRUE(fs::is_directory(home / ".config/kiv"));

    setenv("XDG_CONFIG_HOME", (m_root / "xdg").c_str(), 1);
    EXPECT_EQ(kiv::GetConfigDirectory(), (m_root / "xdg/kiv/").string());
    EXPECT_TRUE(fs::is_directory(m_root / "xdg/kiv"));

    // A relative XDG_CONFIG_HOME is invalid by the XDG rules and ignored.
    setenv("XDG_CONFIG_HOME", "relative/dir", 1);
    EXPECT_EQ(kiv::GetConfigDirectory(), (home / ".config/kiv/").string());

    // XDG_CONFIG_HOME still holds the relative path; a directory set explicitly comes before both
    // the variable and the home.
    kiv::SetConfigDirectory((m_root / "override").string());
    EXPECT_EQ(kiv::GetConfigDirectory(), (m_root / "override/").string());
}

TEST_F(ProgramDirectoryTest, ConfigFileStartsAsTheShippedDefaultAndIsThenTheUsers)
{
    const fs::path data = m_root / "data";
    fs::create_directories(data);
    WriteAll(data / "PortSetting.ini", "[PORT SETTING]\nOUTPUT 1 INSTRUMENT=GM\n");
    kiv::SetDataDirectory(data.string());
    kiv::SetConfigDirectory((m_root / "config").string());

    // Asking for the path is what makes the copy: the config directory did not exist until now.
    const std::string path = kiv::GetConfigFilePath("PortSetting.ini");
    EXPECT_EQ(path, (m_root / "config/PortSetting.ini").string());
    EXPECT_EQ(ReadAll(path), "[PORT SETTING]\nOUTPUT 1 INSTRUMENT=GM\n");

    // The user's edits survive: the default is copied only while the user has no file.
    WriteAll(path, "[PORT SETTING]\nOUTPUT 1 INSTRUMENT=XG\n");
    EXPECT_EQ(kiv::GetConfigFilePath("PortSetting.ini"), path);
    EXPECT_EQ(ReadAll(path), "[PORT SETTING]\nOUTPUT 1 INSTRUMENT=XG\n");

    // Without a shipped default the path is still answered and nothing is created.
    const std::string drums = kiv::GetConfigFilePath("DrumSet.ini");
    EXPECT_EQ(drums, (m_root / "config/DrumSet.ini").string());
    EXPECT_FALSE(fs::exists(drums));
}

}  // namespace
