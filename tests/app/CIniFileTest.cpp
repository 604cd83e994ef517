/*
 * Checks where CIniFile places its file and how values come back from it. The file written lies in
 * the temporary folder under the process id, so parallel runs do not share it.
 */
#include "CIniFile.h"
#include "ShellUtils.h"
#include "UiTestApp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

TEST(CIniFile, NameWithoutPathLivesInTheProgramDirectoryWhateverTheCurrentDirectory)
{
    kiv::test::UiApp();
    std::filesystem::path saved = std::filesystem::current_path();
    // The current directory differs only while the object is built; a name resolved against it
    // would show in GetPath.
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    CIniFile ini("PortSetting.ini", FALSE);
    std::filesystem::current_path(saved);
    CString dir = GetModuleDirectory();
    EXPECT_EQ(ini.GetPath(), dir + "PortSetting.ini");
    EXPECT_TRUE(dir.GetLength() > 1 && dir[dir.GetLength() - 1] == '/');
    EXPECT_EQ(CIniFile("/tmp/x.ini", TRUE).GetPath(), "/tmp/x.ini");
}

TEST(CIniFile, WritesAndReadsValuesCutToTheBuffer)
{
    std::filesystem::path path = std::filesystem::temp_directory_path() / ("kiv-ini-" + std::to_string(getpid()) + ".ini");
    std::filesystem::remove(path);
    CIniFile ini(path.c_str(), TRUE);
    ASSERT_TRUE(ini.WriteString("Port", "Output1", "Microsoft GS 波表"));
    char buffer[64];
    // Section and key are asked for in another case than they were written, so the lookup has to
    // ignore case.
    EXPECT_TRUE(ini.GetString("PORT", "output1", buffer, sizeof buffer, ""));
    EXPECT_STREQ(buffer, "Microsoft GS 波表");
    // 15 bytes fit; the cut does not split the three-byte character that starts at byte 13.
    char small[16];
    EXPECT_TRUE(ini.GetString("Port", "Output1", small, sizeof small, ""));
    EXPECT_STREQ(small, "Microsoft GS ");
    EXPECT_TRUE(ini.GetString("Port", "Missing", buffer, sizeof buffer, "dflt"));
    EXPECT_STREQ(buffer, "dflt");
    // A missing key gives true when a default fills the buffer, false when the default is empty.
    EXPECT_FALSE(ini.GetString("Port", "Missing", buffer, sizeof buffer, ""));
    EXPECT_STREQ(buffer, "");
    EXPECT_FALSE(CIniFile("/nonexistent-dir/x.ini", TRUE).WriteString("a", "b", "c"));
    std::filesystem::remove(path);
}

}  // namespace
