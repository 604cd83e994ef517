/*
 * Checks CIniFile on real files in the temporary directory: which path a name leads to, and what
 * reading gives for present, missing and over-long values. A bare name lands in the configuration
 * directory set beforehand, while a full path is used as it stands. File names carry the process
 * id, so that runs at the same time do not meet.
 */
#include "CIniFile.h"
#include "ProgramDirectory.h"
#include "ShellUtils.h"
#include "UiTestApp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

TEST(CIniFile, NameWithoutPathIsTheUsersCopyInTheConfigurationDirectoryWhateverTheCurrentDirectory)
{
    kiv::test::UiApp();
    namespace fs = std::filesystem;
    const fs::path config = fs::temp_directory_path() / ("kiv-ini-config-" + std::to_string(getpid()));
    // Cleared first, so that the file found later can only come from the constructor.
    fs::remove_all(config);
    kiv::SetConfigDirectory(config.string());
    fs::path saved = fs::current_path();
    fs::current_path(fs::temp_directory_path());
    CIniFile ini("PortSetting.ini", FALSE);
    fs::current_path(saved);
    EXPECT_EQ(ini.GetPath(), CString((config / "PortSetting.ini").string()));
    EXPECT_TRUE(fs::exists(config / "PortSetting.ini")) << "the user's copy starts from the shipped default";
    ASSERT_TRUE(ini.WriteString("Port", "Output1", "FluidSynth"));
    EXPECT_FALSE(fs::exists(std::string(GetModuleDirectory().c_str()) + "PortSetting.ini"))
        << "nothing is written beside the program";
    EXPECT_EQ(CIniFile("/tmp/x.ini", TRUE).GetPath(), "/tmp/x.ini");
    kiv::SetConfigDirectory("");
    fs::remove_all(config);
}

TEST(CIniFile, WritesAndReadsValuesCutToTheBuffer)
{
    std::filesystem::path path = std::filesystem::temp_directory_path() / ("kiv-ini-" + std::to_string(getpid()) + ".ini");
    std::filesystem::remove(path);
    CIniFile ini(path.c_str(), TRUE);
    ASSERT_TRUE(ini.WriteString("Port", "Output1", "Microsoft GS 波表"));
    char buffer[64];
    // Written as Port and Output1, read as PORT and output1: section and key match regardless of
    // case.
    EXPECT_TRUE(ini.GetString("PORT", "output1", buffer, sizeof buffer, ""));
    EXPECT_STREQ(buffer, "Microsoft GS 波表");
    // 15 bytes fit; the cut does not split the three-byte character that starts at byte 13.
    char small[16];
    EXPECT_TRUE(ini.GetString("Port", "Output1", small, sizeof small, ""));
    EXPECT_STREQ(small, "Microsoft GS ");
    // A missing key still answers TRUE here because the default fills the buffer, so the result
    // does not tell whether the key exists.
    EXPECT_TRUE(ini.GetString("Port", "Missing", buffer, sizeof buffer, "dflt"));
    EXPECT_STREQ(buffer, "dflt");
    EXPECT_FALSE(ini.GetString("Port", "Missing", buffer, sizeof buffer, ""));
    EXPECT_STREQ(buffer, "");
    EXPECT_FALSE(CIniFile("/nonexistent-dir/x.ini", TRUE).WriteString("a", "b", "c"));
    std::filesystem::remove(path);
}

}  // namespace
