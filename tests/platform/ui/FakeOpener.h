#pragma once
// A desktop opener of the test's own while the object lives: an "xdg-open" first on PATH that
// notes what it was asked to open and then runs the shell commands given (its end: "exit 0",
// "exit 3", "kill -9 $$"). The commands may wait at the test's gate (kGateWait) until the test
// opens it, as a browser's start takes its time. Without commands there is no opener at all:
// PATH holds only an empty folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace kiv::test {

class FakeOpener {
public:
    // The opener's commands wait here until OpenGate.
    static constexpr const char* kGateWait = "read gate < \"$dir/gate\"";

    explicit FakeOpener(const char* commands)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kiv-opener-XXXXXX").string();
        EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        EXPECT_EQ(::mkfifo((m_dir + "/gate").c_str(), 0600), 0);
        if (const char* path = std::getenv("PATH"))
            m_oldPath = path;
        if (commands) {
            const std::string script = m_dir + "/xdg-open";
            std::ofstream(script) << "#!/bin/sh\ndir='" << m_dir << "'\nprintf '%s' \"$1\" > \"$dir/argument\"\n"
                                  << commands << "\n";
            std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        }
        const std::string path = commands && m_oldPath ? m_dir + ":" + *m_oldPath : m_dir;
        ::setenv("PATH", path.c_str(), 1);
    }
    ~FakeOpener()
    {
        if (m_oldPath)
            ::setenv("PATH", m_oldPath->c_str(), 1);
        else
            ::unsetenv("PATH");
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    FakeOpener(const FakeOpener&) = delete;
    FakeOpener& operator=(const FakeOpener&) = delete;

    // Lets the opener waiting at the gate go on; false while it has not come there yet (run the
    // events until it has).
    bool OpenGate() const
    {
        const int fd = ::open((m_dir + "/gate").c_str(), O_WRONLY | O_NONBLOCK);
        if (fd < 0)
            return false;
        const bool written = ::write(fd, "\n", 1) == 1;
        ::close(fd);
        return written;
    }
    // What the opener was asked to open; empty until it ran.
    std::string Argument() const { return Read("argument"); }
    // A file the commands wrote into "$dir"; empty when there is none.
    std::string Read(const char* name) const
    {
        std::ifstream file(m_dir + "/" + name);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

private:
    std::string m_dir;
    std::optional<std::string> m_oldPath;
};

}  // namespace kiv::test
