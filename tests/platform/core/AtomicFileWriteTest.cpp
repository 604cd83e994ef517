// Replacing a file whole: the new bytes arrive all at once or not at all, the old file's
// permissions stay, and nothing temporary is left behind either way.
#include "AtomicFileWrite.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CException.h"

namespace fs = std::filesystem;

namespace {

class AtomicFileWriteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("kiv-atomic-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
        m_path = (m_dir / "song.mid").string();
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string Read() const
    {
        std::ifstream in(m_path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void Write(const std::string& bytes) const { kiv::WriteFileAtomically(m_path.c_str(), bytes.data(), bytes.size()); }
    // The folder holds the target alone: no temporary file was left.
    void ExpectOnlyTheTarget() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"song.mid"});
    }

    fs::path m_dir;
    std::string m_path;
};

TEST_F(AtomicFileWriteTest, CreatesAndReplacesKeepingThePermissions)
{
    Write("first");
    EXPECT_EQ(Read(), "first");
    fs::permissions(m_path, fs::perms::owner_read | fs::perms::owner_write);
    Write(std::string(100000, 'x'));
    EXPECT_EQ(Read(), std::string(100000, 'x'));
    EXPECT_EQ(fs::status(m_path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    Write("");
    EXPECT_EQ(Read(), "");
    ExpectOnlyTheTarget();
}

TEST_F(AtomicFileWriteTest, FailuresThrowAndLeaveWhatWasThere)
{
    fs::create_directory(m_dir / "folder");
    const std::string folder = (m_dir / "folder").string();
    const std::string missing = (m_dir / "no" / "such.mid").string();
    for (const std::string& path : {folder, missing}) {
        SCOPED_TRACE(path);
        EXPECT_THROW(kiv::WriteFileAtomically(path.c_str(), "x", 1), CFileException);
    }
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_empty(folder));
    fs::remove(folder);
}

// Past the file-size limit the write fails and is reported; the program is not ended by the
// limit's signal, and the old file stays byte for byte.
TEST_F(AtomicFileWriteTest, TheFileSizeLimitIsAFailureNotTheEnd)
{
    Write("the old song");
    auto writeAboveTheLimit = [this] {
        const rlimit limit{1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        try {
            Write(std::string(5000, 'n'));
        } catch (const CFileException&) {
            std::_Exit(0);
        }
        std::_Exit(1);
    };
    EXPECT_EXIT(writeAboveTheLimit(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(Read(), "the old song");
    ExpectOnlyTheTarget();
}

}  // namespace
