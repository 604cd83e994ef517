/*
 * Drives the INI reading and writing functions against a real file in a temporary directory. Tests
 * either put raw bytes on disk and read them back through the lookups, or write through the
 * functions and compare the raw bytes that result. The path goes along with each call and a
 * rewrite keeps the file's other entries, so within one test the file is the shared state and the
 * order of writes decides what is expected.
 */
#include "CPrivateProfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

class PrivateProfileFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test's name is part of the directory name, so tests of this fixture don't meet in
        // one directory.
        m_dir = std::filesystem::temp_directory_path() /
                ("kiv-ini-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
        m_path = (m_dir / "PortSetting.ini").string();
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    void WriteFile(const std::string& bytes)
    {
        // Binary mode keeps \r\n and CP936 bytes exactly as given. The temporary stream closes at
        // the end of the statement, so the bytes are on disk before the next lookup.
        std::ofstream(m_path, std::ios::binary) << bytes;
    }
    std::string ReadFile()
    {
        std::ifstream in(m_path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::filesystem::path m_dir;
    std::string m_path;
};

TEST_F(PrivateProfileFile, LooksUpSectionsAndKeysWithoutCase)
{
    // Blanks around the equals sign and at the line's end are dropped, while those inside quotes
    // stay and the quotes go.
    WriteFile("; comment\r\n[Port]\r\nOutput1 = Microsoft GS \r\nname=\"  quoted \"\r\n[port]\r\nextra=1\r\n");
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"Port", "Output1", "Microsoft GS"},
        {"PORT", "OUTPUT1", "Microsoft GS"},
        {"port", "name", "  quoted "},
        {"Port", "extra", "1"},  // a repeated section header continues the same section
        {"Port", "missing", "dflt"},
        {"Nothing", "Output1", "dflt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kiv::GetPrivateProfileString(c.section, c.key, "dflt", m_path), c.expected)
            << c.section << "/" << c.key;
}

// What is written reads back as it stands: blanks at either end and enclosing quotes are kept
// by writing the value in quotes; a value read from a quoted line keeps its blanks when the file
// is written again for another key.
TEST_F(PrivateProfileFile, ValuesReadBackAsTheyWereWritten)
{
    // These are values that a plain key=value line would lose or change: outer blanks, a leading
    // tab, enclosing quotes, a lone quote, a closing carriage return that could pass for half a
    // line end.
    const char* values[] = {"plain", "in side", "  lead", "trail  ", "\t tab", "\"quoted\"",
                            "\"", "a\"b\"", " \"both\" ", "", "trail\r"};
    for (const char* value : values) {
        SCOPED_TRACE(std::string("[") + value + "]");
        ASSERT_TRUE(kiv::WritePrivateProfileString("S", "key", value, m_path));
        EXPECT_EQ(kiv::GetPrivateProfileString("S", "key", "missing", m_path), value);
        // Writing a second key rewrites the file, so the first value must also survive being read
        // and stored again.
        ASSERT_TRUE(kiv::WritePrivateProfileString("S", "other", "1", m_path));
        EXPECT_EQ(kiv::GetPrivateProfileString("S", "key", "missing", m_path), value);
    }
    WriteFile("[S]\nname=\"  spaced  \"\nplain=  x  \n");
    ASSERT_TRUE(kiv::WritePrivateProfileString("S", "other", "2", m_path));
    EXPECT_EQ(kiv::GetPrivateProfileString("S", "name", "", m_path), "  spaced  ");
    EXPECT_EQ(kiv::GetPrivateProfileString("S", "plain", "", m_path), "x");
}

TEST_F(PrivateProfileFile, MissingFileGivesDefaults)
{
    EXPECT_EQ(kiv::GetPrivateProfileString("a", "b", "x", m_path), "x");
    EXPECT_EQ(kiv::GetPrivateProfileInt("a", "b", 7, m_path), 7);
}

TEST_F(PrivateProfileFile, WritesCreateReplaceAndRemove)
{
    ASSERT_TRUE(kiv::WritePrivateProfileString("Port", "Output1", "GS", m_path));
    // Names match without case: this replaces GS in place, and the file keeps the spelling of the
    // first write.
    ASSERT_TRUE(kiv::WritePrivateProfileString("PORT", "output1", "XG", m_path));
    ASSERT_TRUE(kiv::WritePrivateProfileString("Port", "Reset", "2", m_path));
    ASSERT_TRUE(kiv::WritePrivateProfileString("Other", "k", "v", m_path));
    EXPECT_EQ(ReadFile(), "[Port]\nOutput1=XG\nReset=2\n[Other]\nk=v\n");
    EXPECT_EQ(kiv::GetPrivateProfileInt("port", "reset", 0, m_path), 2);

    ASSERT_TRUE(kiv::WritePrivateProfileString("Port", "Reset", nullptr, m_path));
    // A null value removes one key; a null key removes the whole section with its header.
    ASSERT_TRUE(kiv::WritePrivateProfileString("other", nullptr, nullptr, m_path));
    EXPECT_EQ(ReadFile(), "[Port]\nOutput1=XG\n");
}

TEST_F(PrivateProfileFile, ReadsCp936AndWritesUtf8)
{
    WriteFile("[\xB6\xCB\xBF\xDA]\nname=\xD2\xF4\xC9\xAB\n");  // [端口] name=音色 in CP936
    EXPECT_EQ(kiv::GetPrivateProfileString("端口", "name", "", m_path), "音色");
    // One write converts the whole file, so the untouched name line comes out in UTF-8 too.
    ASSERT_TRUE(kiv::WritePrivateProfileString("端口", "k", "值", m_path));
    EXPECT_EQ(ReadFile(), "[端口]\nname=音色\nk=值\n");
}

TEST_F(PrivateProfileFile, UnwritablePathFails)
{
    EXPECT_FALSE(kiv::WritePrivateProfileString("a", "b", "c", (m_dir / "no-dir" / "x.ini").string()));
}

TEST_F(PrivateProfileFile, OversizedFileReadsAsEmpty)
{
    // The entry takes 8 bytes, so the file is 8 over the limit; the default -1 comes back although
    // b=1 stands at the start.
    WriteFile("[a]\nb=1\n" + std::string(CPrivateProfile::kMaxFileBytes, ';'));
    EXPECT_EQ(kiv::GetPrivateProfileInt("a", "b", -1, m_path), -1);
}

}  // namespace
