/*
 * Works out where the program finds its data and keeps its configuration. Each of the two
 * directories comes from the first source that answers: an override, then a place derived from the
 * executable or the user's environment, then a fixed fallback. They are worked out anew on each
 * call, so a new override affects later calls but not strings already returned. Both end in a
 * slash, which GetConfigFilePath relies on when it appends a file name.
 */
#include "ProgramDirectory.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

#ifndef KIV_DATA_DIR
#error "KIV_DATA_DIR must name the source tree's data directory"
#endif

namespace kiv {
namespace {

namespace fs = std::filesystem;

std::mutex g_overrideMutex;
std::string g_dataOverride;    // guarded by g_overrideMutex
std::string g_configOverride;  // guarded by g_overrideMutex

std::string WithSlash(std::string dir)
{
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
}

// Takes a reference so that the copy is made under the lock; a by-value parameter would be copied
// before the lock is held.
std::string Override(const std::string& value)
{
    std::lock_guard lock(g_overrideMutex);
    return value;
}

// <prefix>/share/kiv when the executable lies in <prefix>/bin (or any folder beside share).
std::string InstalledDataDirectory()
{
    const std::string exePath = GetExecutablePath();
    if (exePath.empty())
        return {};
    std::error_code ec;
    // Two steps up from the file, then down: /usr/bin/kiv leads to /usr/share/kiv.
    const fs::path dir = fs::path(exePath).parent_path().parent_path() / "share" / "kiv";
    return fs::is_directory(dir, ec) ? dir.string() : std::string();
}

// XDG: a relative $XDG_CONFIG_HOME is invalid and is ignored like an unset one.
std::string UserConfigBase()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/')
        return xdg;
    const std::string home = GetHomeDirectory();
    return (home.empty() ? std::string("/tmp") : home) + "/.config";
}

}  // namespace

std::string GetHomeDirectory()
{
    const char* home = std::getenv("HOME");
    // An unset or relative HOME gives way to the home directory in the effective user's password
    // entry, which must be absolute as well.
    if (!home || home[0] != '/') {
        const passwd* pw = getpwuid(geteuid());
        home = pw ? pw->pw_dir : nullptr;
    }
    return home && home[0] == '/' ? std::string(home) : std::string();
}

std::string GetExecutablePath()
{
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

std::string GetDataDirectory()
{
    std::string dir = Override(g_dataOverride);
    if (dir.empty())
        dir = InstalledDataDirectory();
    if (dir.empty())
        dir = KIV_DATA_DIR;
    return WithSlash(std::move(dir));
}

std::string GetConfigDirectory()
{
    std::string dir = Override(g_configOverride);
    if (dir.empty())
        dir = UserConfigBase() + "/kiv";
    // A failure to create the directory is not reported here; the path is returned all the same,
    // and the caller meets the error on using it.
    std::error_code ec;
    fs::create_directories(dir, ec);
    return WithSlash(std::move(dir));
}

std::string GetConfigFilePath(std::string_view fileName)
{
    const std::string path = GetConfigDirectory() + std::string(fileName);
    std::error_code ec;
    // The first request for a file copies the shipped one, if there is one, and later requests
    // find the user's copy and leave it alone. skip_existing covers a file that appears between
    // this test and the copy.
    if (!fs::exists(path, ec)) {
        const std::string shipped = GetDataDirectory() + std::string(fileName);
        if (fs::is_regular_file(shipped, ec))
            fs::copy_file(shipped, path, fs::copy_options::skip_existing, ec);
    }
    return path;
}

void SetDataDirectory(std::string_view directory)
{
    std::lock_guard lock(g_overrideMutex);
    g_dataOverride = directory;
}

void SetConfigDirectory(std::string_view directory)
{
    std::lock_guard lock(g_overrideMutex);
    g_configOverride = directory;
}

}  // namespace kiv
