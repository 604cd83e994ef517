#include "RuntimeDirectory.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CException.h"
#include "ProgramDirectory.h"

namespace kiv {
namespace {

std::mutex g_rootMutex;
std::string g_rootOverride;  // guarded by g_rootMutex

[[noreturn]] void Refuse(const std::string& path, int err)
{
    throw CFileException(CFileException::badPath, path.c_str(), err);
}

bool IsPrivate(const struct stat& st)
{
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// $XDG_RUNTIME_DIR when it is usable as the desktop's base-directory rules require: an
// absolute path to a directory of the user's own that only the user may enter.
std::string SessionRuntimeDirectory()
{
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    if (!dir || dir[0] != '/' || ::lstat(dir, &st) != 0 || !IsPrivate(st))
        return {};
    return dir;
}

std::string HomeCacheDirectory()
{
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && xdg[0] == '/')
        return xdg;
    const std::string home = GetHomeDirectory();
    return home.empty() ? home : home + "/.cache";
}

// Makes each missing directory of the path (0700); the existing ones stay as they are.
void MakeParents(const std::string& path)
{
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0700);
}

}  // namespace

void MakePrivateDirectory(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        Refuse(path, errno);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        Refuse(path, errno);
    if (!IsPrivate(st))
        Refuse(path, EACCES);
}

std::string GetRuntimeDirectory()
{
    std::string root;
    {
        std::lock_guard lock(g_rootMutex);
        root = g_rootOverride;
    }
    std::string dir;
    if (!root.empty()) {
        dir = root + "/kiv";
    } else if (std::string session = SessionRuntimeDirectory(); !session.empty()) {
        dir = session + "/kiv";
    } else {
        const std::string cache = HomeCacheDirectory();
        if (cache.empty())
            Refuse("~/.cache", ENOENT);
        char host[256] = {};
        if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0' || std::string_view(host).find('/') != std::string_view::npos)
            std::snprintf(host, sizeof host, "localhost");
        dir = cache + "/kiv/run-" + host;
        MakeParents(dir);
    }
    MakePrivateDirectory(dir);
    return dir + '/';
}

void SetRuntimeRoot(std::string_view root)
{
    std::lock_guard lock(g_rootMutex);
    g_rootOverride = std::string(root);
}

bool CFileLock::TryLock(const std::string& path)
{
    if (m_fd >= 0 && path == m_path)
        return true;
    Unlock();
    // The file may be removed between the open and the lock (an owner's clean-up taking a dead
    // owner's lock away): a lock on a file the path no longer names is no lock, so try again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return false;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return false;
        }
        struct stat held {}, named {};
        if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            m_fd = fd;
            m_path = path;
            return true;
        }
        ::close(fd);
    }
    return false;
}

void CFileLock::Unlock()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

}  // namespace kiv
