#include "DesktopRegistration.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kiv {

namespace {

namespace fs = std::filesystem;

bool ReadText(const fs::path& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

// Writes the text unless the file holds it already: 1 written, 0 unchanged, -1 failed.
int WriteIfChanged(const fs::path& path, const std::string& text)
{
    std::string current;
    if (ReadText(path, current) && current == text)
        return 0;
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    const fs::path temporary = path.string() + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out || !(out << text) || !out.flush())
            return -1;
    }
    fs::rename(temporary, path, ec);
    return ec ? -1 : 1;
}

// A desktop entry's Exec field quotes a path with spaces or special characters.
std::string ExecQuoted(const std::string& path)
{
    if (path.find_first_of(" \t\"'\\$`") == std::string::npos)
        return path;
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += "\\\\";
        quoted += c;
    }
    return quoted + "\"";
}

// Runs the tool in the background when it is installed; the program never waits for it. A shell
// started without copying this process (spawned, not forked: the program's memory runs to
// hundreds of megabytes, whose page tables a fork would copy) starts the tool and ends at once.
void RunInBackground(const std::string& tool, const std::string& directory)
{
    posix_spawn_file_actions_t quiet;
    if (posix_spawn_file_actions_init(&quiet) != 0)
        return;
    posix_spawnattr_t defaults;
    if (posix_spawnattr_init(&defaults) != 0) {
        posix_spawn_file_actions_destroy(&quiet);
        return;
    }
    // Quiet: the tools' chatter is not the program's.
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&quiet, STDOUT_FILENO, STDERR_FILENO);
    // The signals the program ignores for itself (a write to a pipe whose reader went, past the
    // file-size limit) end a tool as a tool expects; an ignored signal would outlive the exec.
    sigset_t ownSignals;
    sigemptyset(&ownSignals);
    sigaddset(&ownSignals, SIGPIPE);
    sigaddset(&ownSignals, SIGXFSZ);
    posix_spawnattr_setsigdefault(&defaults, &ownSignals);
    posix_spawnattr_setflags(&defaults, POSIX_SPAWN_SETSIGDEF);
    char shell[] = "sh";
    char dashC[] = "-c";
    char script[] = "\"$0\" \"$1\" &";
    std::string toolArg = tool;
    std::string directoryArg = directory;
    char* const argv[] = {shell, dashC, script, toolArg.data(), directoryArg.data(), nullptr};
    pid_t shellPid = 0;
    if (posix_spawnp(&shellPid, "sh", &quiet, &defaults, argv, environ) == 0)
        waitpid(shellPid, nullptr, 0);
    posix_spawnattr_destroy(&defaults);
    posix_spawn_file_actions_destroy(&quiet);
}

}  // namespace

bool MakeDesktopFiles(const std::string& executable, const std::string& dataDirectory, DesktopFiles& files)
{
    const fs::path dir = fs::path(dataDirectory) / "desktop";
    if (!ReadText(dir / "kiv.desktop", files.desktopEntry) || !ReadText(dir / "kiv-mime.xml", files.mimeType) ||
        !ReadText(dir / "kiv.svg", files.icon))
        return false;
    // The installed entry starts "kiv" from the PATH; the user's starts this executable.
    const std::string exec = "Exec=kiv ";
    if (const std::size_t at = files.desktopEntry.find(exec); at != std::string::npos)
        files.desktopEntry.replace(at, exec.size() - 1, "Exec=" + ExecQuoted(executable));
    return true;
}

std::string UserDataDirectory()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/')
        return std::string(xdg) + "/";
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] == '/' ? home : "/tmp") + "/.local/share/";
}

int InstallDesktopFiles(const DesktopFiles& files, const std::string& dataHome, bool refreshCaches)
{
    const fs::path home(dataHome);
    const int entry = WriteIfChanged(home / "applications" / "kiv.desktop", files.desktopEntry);
    const int mime = WriteIfChanged(home / "mime" / "packages" / "kiv.xml", files.mimeType);
    const int icon = WriteIfChanged(home / "icons" / "hicolor" / "scalable" / "apps" / "kiv.svg", files.icon);
    if (entry < 0 || mime < 0 || icon < 0)
        return -1;
    if (refreshCaches) {
        if (mime > 0)
            RunInBackground("update-mime-database", (home / "mime").string());
        if (entry > 0)
            RunInBackground("update-desktop-database", (home / "applications").string());
    }
    return entry + mime + icon;
}

}  // namespace kiv
