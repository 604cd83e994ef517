#include "DesktopRegistration.h"

#include "ChildProgram.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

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
// started for it starts the tool and ends at once.
void RunInBackground(const std::string& tool, const std::string& directory)
{
    const pid_t shell = StartProgram({"sh", "-c", "\"$0\" \"$1\" &", tool, directory});
    if (shell > 0)
        waitpid(shell, nullptr, 0);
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
