/*
 * Checks which directory is accepted for private runtime files when only HOME is set. Each case
 * prepares something at the expected place, then asks for the directory: either the path comes
 * back with a closing slash and the directory is the user's own with mode 0700, or a
 * CFileException is thrown. The cases share one temporary tree, so what an earlier case left must
 * be removed before the next is prepared.
 */
#include "RuntimeDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "CException.h"

namespace {

namespace fs = std::filesystem;

// The private directory when the session has no runtime directory of its own: under the home,
// where what is already there must be a directory of the user's that nobody else can enter,
// else nothing is put in it.
class RuntimeDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kiv-runtime-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
        // The three variables are saved before any is changed. Names are kept as bare pointers,
        // which is sound because they point to string literals.
        for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "HOME"}) {
            const char* value = std::getenv(name);
            m_saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
        }
        ::unsetenv("XDG_RUNTIME_DIR");
        ::unsetenv("XDG_CACHE_HOME");
        ::setenv("HOME", (m_dir + "/home").c_str(), 1);
        kiv::SetRuntimeRoot("");
    }
    void TearDown() override
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                ::setenv(name, value->c_str(), 1);
            else
                ::unsetenv(name);
        }
        fs::remove_all(m_dir);
    }

    std::string m_dir;
    std::vector<std::pair<const char*, std::optional<std::string>>> m_saved;
};

TEST_F(RuntimeDirectoryTest, OnlyADirectoryOfTheUsersOwnClosedToOthersIsUsed)
{
    const std::string kiv = m_dir + "/home/.cache/kiv";
    struct Case {
        const char* name;
        std::function<void(const std::string& run)> prepare;  // what is at the directory's place
        bool used;
    };
    const Case cases[] = {
        {"nothing yet", [](const std::string&) {}, true},
        {"a private directory", [](const std::string& run) { fs::create_directories(run); fs::permissions(run, fs::perms::owner_all); }, true},
        {"a directory others may enter", [](const std::string& run) {
             fs::create_directories(run);
             // This is mode 0755: others cannot write, yet being able to read and enter is enough
             // for a refusal.
             fs::permissions(run, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
         }, false},
        {"a link to a private directory", [this](const std::string& run) {
             fs::create_directories(m_dir + "/elsewhere");
             fs::permissions(m_dir + "/elsewhere", fs::perms::owner_all);
             fs::create_directories(fs::path(run).parent_path());
             // The target would pass by itself, being a 0700 directory of the user's, so the
             // refusal is due to the link.
             fs::create_directory_symlink(m_dir + "/elsewhere", run);
         }, false},
        {"a file", [](const std::string& run) {
             fs::create_directories(fs::path(run).parent_path());
             std::FILE* f = std::fopen(run.c_str(), "w");
             std::fclose(f);
         }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Where a link is left from an earlier case, remove_all deletes the link and not its
        // target, so the target is removed separately.
        fs::remove_all(m_dir + "/home");
        fs::remove_all(m_dir + "/elsewhere");
        char host[256] = {};
        // The zeroed buffer and the length one short of its size keep the name terminated even if
        // it is cut.
        ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
        // The host name is part of the directory name: on a host called alpha it is run-alpha, and
        // with an empty name run-localhost.
        const std::string run = kiv + "/run-" + (host[0] ? host : "localhost");
        c.prepare(run);
        if (!c.used) {
            EXPECT_THROW(kiv::GetRuntimeDirectory(), CFileException);
            continue;
        }
        EXPECT_EQ(kiv::GetRuntimeDirectory(), run + "/");
        struct stat st {};
        // With lstat a link would show as a link, where stat would report the directory behind it.
        ASSERT_EQ(::lstat(run.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        // The mask drops the file type bits, leaving the permissions to compare with 0700.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(st.st_uid, ::geteuid());
    }
}

}  // namespace
