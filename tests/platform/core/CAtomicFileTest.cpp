// A file that replaces its target whole: committed bytes, an uncommitted file leaving the target
// and its directory as they were, the target's mode, and a link written through.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CAtomicFile.h"

namespace {

class CAtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kiv-atomic-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::string Read(const std::string& path) const
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void Write(const std::string& path, const std::string& text) const { std::ofstream(path) << text; }
    long EntryCount() const { return std::distance(std::filesystem::directory_iterator(m_dir), {}); }

    std::string m_dir;
};

TEST_F(CAtomicFileTest, TheTargetChangesOnlyWhenCommitted)
{
    const std::string target = m_dir + "/song.kiv";
    Write(target, "old");
    {
        CAtomicFile file;
        ASSERT_TRUE(file.Open(target.c_str()));
        file.Write("new bytes", 9);
        file.Flush();
        EXPECT_EQ(Read(target), "old");
        EXPECT_EQ(EntryCount(), 2);
    }
    EXPECT_EQ(Read(target), "old");
    EXPECT_EQ(EntryCount(), 1);

    CAtomicFile file;
    ASSERT_TRUE(file.Open(target.c_str()));
    file.Write("new bytes", 9);
    file.Commit();
    EXPECT_EQ(Read(target), "new bytes");
    EXPECT_EQ(EntryCount(), 1);
}

TEST_F(CAtomicFileTest, AReplacedFileKeepsItsModeAndALinkKeepsPointingAtIt)
{
    const std::string real = m_dir + "/real.kiv";
    const std::string link = m_dir + "/link.kiv";
    Write(real, "old");
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    CAtomicFile file;
    ASSERT_TRUE(file.Open(link.c_str()));
    file.Write("new", 3);
    file.Commit();
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(Read(real), "new");
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(CAtomicFileTest, ADirectoryThatDoesNotExistIsACauseNotAnException)
{
    CAtomicFile file;
    CFileException error(CFileException::none);
    EXPECT_FALSE(file.Open((m_dir + "/missing/song.kiv").c_str(), CFile::modeCreate | CFile::modeWrite, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
}

// Past the file-size limit the write fails and is reported as a full disk: the limit's signal
// does not end the program, and the target stays byte for byte with nothing left beside it.
TEST_F(CAtomicFileTest, TheFileSizeLimitIsAFailureNotTheEnd)
{
    const std::string target = m_dir + "/song.kiv";
    Write(target, "the old song");
    auto writeAboveTheLimit = [&] {
        const rlimit limit{1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        int code = 1;
        {
            CAtomicFile file;
            if (!file.Open(target.c_str()))
                std::_Exit(2);
            const std::string big(100000, 'n');
            try {
                file.Write(big.data(), UINT(big.size()));
                file.Commit();
            } catch (const CFileException& e) {
                code = e.m_cause == CFileException::diskFull ? 0 : 3;
            }
        }
        std::_Exit(code);
    };
    EXPECT_EXIT(writeAboveTheLimit(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(Read(target), "the old song");
    EXPECT_EQ(EntryCount(), 1);
}

// A save cut short by a kill leaves its new file beside the target for good; the next save of
// the target, or RemoveLeftovers (which opening the song runs), removes those of programs that
// have ended, and nothing else.
TEST_F(CAtomicFileTest, TheLeftoversOfEndedProgramsGoAtTheNextSave)
{
    // No process runs under the highest id: the system's ids stop far below (at most 2^22).
    const std::string ended = "2147483647";
    const std::string self = std::to_string(::getpid());
    const struct {
        std::string name;
        bool kept;
    } cases[] = {
        {".song.kiv." + ended + "-0.tmp", false},
        {".song.kiv." + ended + "-123.tmp", false},
        {".song.kiv.1-0.tmp", true},  // the first process runs as long as the system
        {".song.kiv." + self + "-0.tmp", true},
        {".other.kiv." + ended + "-0.tmp", true},
        {".song.kiv." + ended + ".tmp", true},
        {".song.kiv." + ended + "-0.tmp~", true},
        {"song.kiv." + ended + "-0.tmp", true},
        {".song.kiv.0-0.tmp", true},
    };
    const std::string target = m_dir + "/song.kiv";
    for (bool save : {true, false}) {
        SCOPED_TRACE(save ? "a save" : "RemoveLeftovers");
        Write(target, "old");
        for (const auto& c : cases)
            Write(m_dir + "/" + c.name, "partial");
        if (save) {
            CAtomicFile file;
            ASSERT_TRUE(file.Open(target.c_str()));
            file.Write("new", 3);
            file.Commit();
        } else {
            CAtomicFile::RemoveLeftovers(target.c_str());
        }
        for (const auto& c : cases)
            EXPECT_EQ(std::filesystem::exists(m_dir + "/" + c.name), c.kept) << c.name;
    }
}

}  // namespace
