// A file that replaces its target whole: committed bytes, an uncommitted file leaving the target
// and its directory as they were, the target's mode, and a link written through.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "CAtomicFile.h"
#include "CRecordLocks.h"
#include "Cp936.h"

namespace {

// A file system whose every lock call answers the errno: one without record locks (EOPNOTSUPP,
// ENOSYS), one whose lock service fails (EIO, as a network file system's may).
class CAnsweringLocks : public CRecordLocks {
public:
    explicit CAnsweringLocks(int err) : m_nErr(err) {}
    int LockWhole(int, bool) const override { return m_nErr; }

private:
    int m_nErr;
};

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

// Whatever name the target has, up to the 255 bytes a directory entry holds, its new file is made
// beside it, under a name the entry holds too and of whole characters (a file system that keeps
// its names in UTF-16 refuses a name cut inside one); the target is replaced and nothing stays.
// A save of such a target cut short by a kill leaves a file that the next save removes.
TEST_F(CAtomicFileTest, ATargetOfAnyNameTheDirectoryHoldsIsReplaced)
{
    std::string chinese;
    for (int i = 0; i < 81; ++i)
        chinese += "歌";
    const std::string names[] = {
        std::string(251, 's') + ".mid",       // 255 bytes
        chinese + ".mid",                     // 81 characters of three bytes: 247
        // 255 bytes each, the characters a byte apart: wherever the new file's name is cut
        // (its process id has any length), one of the two is cut inside a character.
        chinese + "歌歌xy.kiv",
        std::string(199, 's') + chinese.substr(0, 3 * 18) + ".a",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name.size());
        ASSERT_LE(name.size(), 255u);
        const std::string target = m_dir + "/" + name;
        Write(target, "old");
        std::string leftover;
        {
            CAtomicFile file;
            CFileException error(CFileException::none);
            ASSERT_TRUE(file.Open(target.c_str(), CFile::modeCreate | CFile::modeWrite, &error)) << error.m_lOsError;
            file.Write("new", 3);
            ASSERT_EQ(EntryCount(), 2);
            for (const auto& entry : std::filesystem::directory_iterator(m_dir))
                if (entry.path().filename() != name)
                    leftover = entry.path().string();
            EXPECT_TRUE(kiv::IsValidUtf8(std::filesystem::path(leftover).filename().string())) << leftover;
            file.Commit();
        }
        EXPECT_EQ(Read(target), "new");
        EXPECT_EQ(EntryCount(), 1);

        // The same name, left by a save that a kill cut short.
        Write(leftover, "partial");
        CAtomicFile file;
        ASSERT_TRUE(file.Open(target.c_str()));
        file.Write("newer", 5);
        file.Commit();
        EXPECT_EQ(Read(target), "newer");
        EXPECT_EQ(EntryCount(), 1);
        std::filesystem::remove(target);
    }
}

// A save cut short by a kill leaves its new file beside the target for good; the next save of
// the target, or RemoveLeftovers (which opening the song runs), removes it. A writer holds a lock
// on its new file while it writes: a file held so is a live save, whatever process id its name
// carries (one of another PID namespace or machine is unknown here, and ids are used again), and
// stays; so do files of other names.
TEST_F(CAtomicFileTest, TheNewFilesNoWriterHoldsGoAtTheNextSave)
{
    // No process runs under the highest id: the system's ids stop far below (at most 2^22).
    const std::string unknown = "2147483647";
    const std::string self = std::to_string(::getpid());
    const struct {
        std::string name;
        bool held;
        bool kept;
    } cases[] = {
        {".song.kiv." + unknown + "-0.tmp", false, false},
        {".song.kiv." + unknown + "-123.tmp", false, false},
        {".song.kiv.1-0.tmp", false, false},  // an id that runs tells nothing
        {".song.kiv." + self + "-0.tmp", false, false},
        {".song.kiv." + unknown + "-7.tmp", true, true},
        {".song.kiv." + self + "-8.tmp", true, true},
        {".other.kiv." + unknown + "-0.tmp", false, true},
        {".song.kiv." + unknown + ".tmp", false, true},
        {".song.kiv." + unknown + "-0.tmp~", false, true},
        {"song.kiv." + unknown + "-0.tmp", false, true},
        {".song.kiv.0-0.tmp", false, true},
    };
    const std::string target = m_dir + "/song.kiv";
    for (bool save : {true, false}) {
        SCOPED_TRACE(save ? "a save" : "RemoveLeftovers");
        Write(target, "old");
        std::vector<int> writers;
        for (const auto& c : cases) {
            const std::string path = m_dir + "/" + c.name;
            Write(path, "partial");
            if (c.held) {
                // A writer's own opening of the file, as another program's would be.
                const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
                ASSERT_GE(fd, 0);
                struct flock lock {};
                lock.l_type = F_WRLCK;
                lock.l_whence = SEEK_SET;
                ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);
                writers.push_back(fd);
            }
        }
        if (save) {
            CAtomicFile file;
            ASSERT_TRUE(file.Open(target.c_str()));
            file.Write("new", 3);
            file.Commit();
            EXPECT_EQ(Read(target), "new");
        } else {
            CAtomicFile::RemoveLeftovers(target.c_str());
        }
        for (const auto& c : cases)
            EXPECT_EQ(std::filesystem::exists(m_dir + "/" + c.name), c.kept) << c.name;
        for (int fd : writers)
            ::close(fd);
        for (const auto& c : cases)
            std::filesystem::remove(m_dir + "/" + c.name);
    }
}

// Two saves of one song at once (two programs on one folder): the second's clean-up leaves the
// first's new file, and both commit, the last one's bytes winning.
TEST_F(CAtomicFileTest, ASaveUnderWayKeepsItsNewFileThroughAnothersCleanUp)
{
    const std::string target = m_dir + "/song.kiv";
    Write(target, "old");
    CAtomicFile first;
    ASSERT_TRUE(first.Open(target.c_str()));
    first.Write("first", 5);
    {
        CAtomicFile second;
        ASSERT_TRUE(second.Open(target.c_str()));
        CAtomicFile::RemoveLeftovers(target.c_str());
        second.Write("second", 6);
        second.Commit();
    }
    EXPECT_EQ(Read(target), "second");
    EXPECT_NO_THROW(first.Commit());
    EXPECT_EQ(Read(target), "first");
    EXPECT_EQ(EntryCount(), 1);
}

// A new file that another program removed while it was written (an older program's clean-up, or a
// user) fails the commit for that cause, not as a target that is missing; the target keeps its
// bytes.
TEST_F(CAtomicFileTest, ANewFileRemovedWhileWrittenFailsTheCommitForThatCause)
{
    const std::string target = m_dir + "/song.kiv";
    Write(target, "old");
    CAtomicFile file;
    ASSERT_TRUE(file.Open(target.c_str()));
    file.Write("new", 3);
    for (const auto& entry : std::filesystem::directory_iterator(m_dir))
        if (entry.path() != target)
            std::filesystem::remove(entry.path());
    try {
        file.Commit();
        ADD_FAILURE() << "the commit succeeded";
    } catch (const CFileException& e) {
        EXPECT_NE(e.m_cause, CFileException::fileNotFound);
        EXPECT_NE(dynamic_cast<const CNewFileRemovedException*>(&e), nullptr);
        EXPECT_EQ(e.m_strFileName, CString(target.c_str()));
    }
    EXPECT_EQ(Read(target), "old");
    EXPECT_EQ(EntryCount(), 1);
}

// A lock call that fails (the file system's lock service answers EIO) fails the save for that
// cause, leaving nothing beside the target, however often it is tried; a file system without record
// locks writes the file unlocked.
TEST_F(CAtomicFileTest, ALockCallThatFailsFailsTheOpenAndLeavesNothing)
{
    const std::string target = m_dir + "/song.kiv";
    const struct {
        int err;
        bool opens;
        CFileException::Cause cause;
    } cases[] = {
        {EIO, false, CFileException::hardIO},
        {ENOMEM, false, CFileException::genericException},
        {EOPNOTSUPP, true, CFileException::none},
        {ENOSYS, true, CFileException::none},
        {0, true, CFileException::none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        Write(target, "old");
        const CAnsweringLocks locks(c.err);
        for (int save = 0; save < 3; ++save) {
            CAtomicFile file(locks);
            CFileException error(CFileException::none);
            ASSERT_EQ(bool(file.Open(target.c_str(), CFile::modeCreate | CFile::modeWrite, &error)), c.opens);
            EXPECT_EQ(error.m_cause, c.cause);
            if (c.opens) {
                file.Write("new", 3);
                file.Commit();
                EXPECT_EQ(Read(target), "new");
                Write(target, "old");
            } else {
                EXPECT_EQ(error.m_lOsError, c.err);
                EXPECT_EQ(error.m_strFileName, CString(target.c_str()));
                EXPECT_EQ(Read(target), "old");
            }
            EXPECT_EQ(EntryCount(), 1);
        }
    }
}

// On a file system without record locks no lock tells a live save's new file from a killed one's:
// a file that nothing wrote for a day goes, a newer one stays (a save writes its song in seconds),
// and so does every file where the lock call fails otherwise.
TEST_F(CAtomicFileTest, WithoutRecordLocksOnlyALeftoverUnwrittenForADayGoes)
{
    const std::string target = m_dir + "/song.kiv";
    const std::string self = std::to_string(::getpid());
    const long day = CAtomicFile::kLeftoverAge;
    const struct {
        int err;
        long age;  // seconds since the file was last written
        bool kept;
    } cases[] = {
        {EOPNOTSUPP, day + 60, false},
        {ENOSYS, 30 * day, false},
        {EOPNOTSUPP, day - 60, true},
        {EOPNOTSUPP, 0, true},
        {EOPNOTSUPP, -3600, true},  // written "later": another machine's clock runs ahead
        {EIO, 30 * day, true},
        {EAGAIN, 30 * day, true},  // held
        {0, 0, false},             // unheld where locks work: gone whatever its age
    };
    Write(target, "old");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.err) + ", " + std::to_string(c.age) + " s");
        const std::string leftover = m_dir + "/.song.kiv." + self + "-41.tmp";
        Write(leftover, "partial");
        const timespec written{std::time(nullptr) - c.age, 0};
        const timespec times[2] = {written, written};
        ASSERT_EQ(::utimensat(AT_FDCWD, leftover.c_str(), times, 0), 0);
        CAtomicFile::RemoveLeftovers(target.c_str(), CAnsweringLocks(c.err));
        EXPECT_EQ(std::filesystem::exists(leftover), c.kept);
        std::filesystem::remove(leftover);
    }
}

}  // namespace
