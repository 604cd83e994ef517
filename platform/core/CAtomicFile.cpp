#include "CAtomicFile.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::atomic<unsigned> s_nextName{0};

CString DirectoryOf(const CString& path)
{
    const int slash = path.ReverseFind('/');
    if (slash < 0)
        return ".";
    if (slash == 0)
        return "/";
    return path.Left(slash);
}

// The file a path names once its links are followed; the path itself when it does not exist yet.
CString ResolveTarget(const char* path)
{
    char resolved[PATH_MAX];
    if (::realpath(path, resolved))
        return resolved;
    return path;
}

// Makes the directory entry of a rename durable; a file system that cannot sync directories
// loses nothing by it.
void SyncDirectory(const CString& directory)
{
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// A write past the file-size limit raises SIGXFSZ, whose default ends the program. Held off in
// this thread while the file is written, the write fails with EFBIG instead, which is reported
// like a full disk, and the signal it left pending is taken back before the mask returns.
class CFileSizeSignalHold {
public:
    CFileSizeSignalHold()
    {
        sigemptyset(&m_signal);
        sigaddset(&m_signal, SIGXFSZ);
        pthread_sigmask(SIG_BLOCK, &m_signal, &m_old);
    }
    ~CFileSizeSignalHold()
    {
        sigset_t pending;
        if (!sigismember(&m_old, SIGXFSZ) && sigpending(&pending) == 0 && sigismember(&pending, SIGXFSZ)) {
            const timespec now{};
            sigtimedwait(&m_signal, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }
    CFileSizeSignalHold(const CFileSizeSignalHold&) = delete;
    CFileSizeSignalHold& operator=(const CFileSizeSignalHold&) = delete;

private:
    sigset_t m_signal;
    sigset_t m_old;
};

// The longest name (bytes) an entry of the directory holds: what its file system says, never more
// than the system's own limit (a file system that counts characters, not bytes, says more).
std::size_t NameLimitOf(const CString& directory)
{
    const long limit = ::pathconf(directory.c_str(), _PC_NAME_MAX);
    return limit > 0 && limit < NAME_MAX ? std::size_t(limit) : std::size_t(NAME_MAX);
}

// The name Open gives the new file of a target named base: "." base "." pid "-" number ".tmp".
// Where that passes the directory's limit, the base is cut so that it fits: any name the
// directory holds can be saved. The cut falls before a character, not inside one, since a file
// system that keeps its names as UTF-16 refuses a name that is not whole UTF-8.
CString NewFileName(const CString& base, int pid, unsigned number, std::size_t limit)
{
    CString tail;
    tail.Format(".%d-%u.tmp", pid, number);
    const std::size_t added = 1 + std::size_t(tail.GetLength());  // the leading dot and the tail
    if (added + std::size_t(base.GetLength()) <= limit)
        return "." + base + tail;
    std::size_t kept = limit > added ? limit - added : 0;
    while (kept > 0 && (static_cast<unsigned char>(base[int(kept)]) & 0xC0) == 0x80)
        --kept;
    return "." + base.Left(int(kept)) + tail;
}

// Whether the name is one NewFileName gave for the base in a directory of that limit (of whatever
// process, on whatever machine shares the directory).
bool IsNewFileName(const char* name, const CString& base, std::size_t limit)
{
    std::string_view text(name);
    constexpr std::string_view suffix = ".tmp";
    if (text.size() <= suffix.size() || text.substr(text.size() - suffix.size()) != suffix)
        return false;
    text.remove_suffix(suffix.size());
    const std::size_t dash = text.rfind('-');
    const std::size_t dot = dash == std::string_view::npos ? dash : text.rfind('.', dash);
    if (dot == std::string_view::npos || dot == 0 || text.front() != '.')
        return false;
    // The base as the name holds it, whole or cut, begins the base: a quick no for other names.
    if (!std::string_view(base.c_str()).starts_with(text.substr(1, dot - 1)))
        return false;
    int pid = 0;
    unsigned number = 0;
    const char* const pidEnd = text.data() + dash;
    const char* const numberEnd = text.data() + text.size();
    const auto [pidStop, pidError] = std::from_chars(text.data() + dot + 1, pidEnd, pid);
    const auto [numberStop, numberError] = std::from_chars(pidEnd + 1, numberEnd, number);
    if (pidError != std::errc() || pidStop != pidEnd || pid <= 0 || numberError != std::errc()
        || numberStop != numberEnd)
        return false;
    // Exactly the name Open would have given: no sign, no leading zero, the base cut as Open cuts it.
    return NewFileName(base, pid, number, limit) == CString(name);
}

// Whether a file system refuses record locks altogether (rather than one being held, or the call
// failing): it has no such call (ENOSYS) or none for this file.
bool LocksUnsupported(int err)
{
    return err == EINVAL || err == ENOLCK || err == EOPNOTSUPP || err == ENOSYS;
}

// Whether another opening of the file holds a lock on it: a cleanup that is removing it.
bool LockHeldElsewhere(int err)
{
    return err == EAGAIN || err == EACCES;
}

// Removes the path when it still names the opened file (a file of the same name made since by
// another process, of another PID namespace, stays).
void RemoveIfNamed(int fd, const CString& path)
{
    struct stat opened {}, named {};
    if (::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev
        && named.st_ino == opened.st_ino)
        ::unlink(path.c_str());
}

// Whether the opened file has no name left in any directory.
bool IsRemoved(int fd)
{
    struct stat st {};
    return fd >= 0 && ::fstat(fd, &st) == 0 && st.st_nlink == 0;
}

// Removes the new file at the path when no writer holds it: its writer ended before it committed.
// The check holds a lock of its own while it removes the file, so that a writer cannot take it up
// in between. Where the file system keeps no locks, only a file that nothing wrote for
// kLeftoverAge goes; a file it cannot open, or whose lock call fails otherwise, is kept.
void RemoveIfUnheld(const CRecordLocks& locks, const CString& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat held {};
    const int err = locks.LockWhole(fd, false);
    if ((err == 0 || LocksUnsupported(err)) && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode)
        && (err == 0 || std::time(nullptr) - held.st_mtime > CAtomicFile::kLeftoverAge))
        RemoveIfNamed(fd, path);
    ::close(fd);
}

// Takes the writer's lock on a new file, which it keeps until the file has its name or is
// removed. 0 when held, or when the file system keeps no locks (the file is written unlocked);
// else the errno: the lock's own, or ENOENT when a cleanup removed the file before it was locked.
int HoldForWriting(const CRecordLocks& locks, int fd)
{
    const int err = locks.LockWhole(fd, true);
    if (err != 0 && !LocksUnsupported(err))
        return err;
    return IsRemoved(fd) ? ENOENT : 0;
}

}  // namespace

void CAtomicFile::RemoveLeftovers(const char* target, const CRecordLocks& locks)
{
    const CString resolved = ResolveTarget(target);
    const CString directory = DirectoryOf(resolved);
    const CString base = resolved.Mid(resolved.ReverseFind('/') + 1);
    DIR* dir = ::opendir(directory.c_str());
    if (!dir)
        return;
    const std::size_t limit = NameLimitOf(directory);
    std::vector<CString> named;
    while (const dirent* entry = ::readdir(dir))
        if (IsNewFileName(entry->d_name, base, limit))
            named.push_back(directory + "/" + entry->d_name);
    ::closedir(dir);
    for (const CString& path : named)
        RemoveIfUnheld(locks, path);
}

CAtomicFile::~CAtomicFile()
{
    Abort();
}

BOOL CAtomicFile::Open(const char* target, UINT, CFileException* error)
{
    Abort();
    m_target = ResolveTarget(target);
    const CString directory = DirectoryOf(m_target);
    CString base = m_target.Mid(m_target.ReverseFind('/') + 1);

    mode_t mode = 0666;  // less the umask, which open applies
    struct stat st {};
    const bool replacing = ::stat(m_target.c_str(), &st) == 0;
    // A FIFO, a device or a directory is never replaced by a file: it is not what the user
    // meant to overwrite, and a save that swapped it out would report a success it is not.
    if (replacing && !S_ISREG(st.st_mode)) {
        if (error)
            *error = CFileException(CFileException::invalidFile, target, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        m_target.Empty();
        return FALSE;
    }
    if (replacing)
        mode = st.st_mode & 07777;

    RemoveLeftovers(m_target.c_str(), m_locks);
    const std::size_t limit = NameLimitOf(directory);
    int fd = -1;
    int err = 0;
    CString temp;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = directory + "/"
            + NewFileName(base, int(::getpid()), s_nextName.fetch_add(1, std::memory_order_relaxed), limit);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        err = errno;
        if (fd < 0 && err != EEXIST)
            break;
        if (fd < 0)
            continue;
        err = HoldForWriting(m_locks, fd);
        if (err == 0)
            break;
        RemoveIfNamed(fd, temp);
        ::close(fd);
        fd = -1;
        // A cleanup that found the file before it was locked took it for a leftover: another name
        // is tried. A lock call that failed fails the save, as any other refusal of the disk.
        if (err != ENOENT && !LockHeldElsewhere(err))
            break;
    }
    if (fd < 0) {
        if (error)
            *error = CFileException(CFileException::CauseFromErrno(err), target, err);
        return FALSE;
    }
    // The target's own mode, which the umask may have narrowed at creation.
    if (replacing)
        ::fchmod(fd, mode);
    // The lock lasts while any descriptor of the opening stays open: this one keeps it from the
    // stream's close to the rename, so that no cleanup takes the file before it has its name.
    m_nLockFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    m_file = m_nLockFd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!m_file) {
        err = errno;
        ::unlink(temp.c_str());
        ::close(fd);
        ReleaseLock();
        if (error)
            *error = CFileException(CFileException::CauseFromErrno(err), target, err);
        return FALSE;
    }
    m_path = temp;
    return TRUE;
}

void CAtomicFile::Write(const void* buffer, UINT count)
{
    CFileSizeSignalHold hold;
    CFile::Write(buffer, count);
}

void CAtomicFile::Commit()
{
    if (!m_file)
        throw CFileException(CFileException::genericException, m_target);
    std::FILE* file = m_file;
    m_file = nullptr;
    CFileSizeSignalHold hold;
    int err = 0;
    if (std::fflush(file) != 0 || ::fsync(fileno(file)) != 0)
        err = errno;
    if (std::fclose(file) != 0 && err == 0)
        err = errno;
    // Removed by another program while it was written (one that took it for a leftover): the
    // rename would find nothing, which is not that the target is missing.
    bool removed = err == 0 && IsRemoved(m_nLockFd);
    if (err == 0 && !removed && ::rename(m_path.c_str(), m_target.c_str()) != 0) {
        err = errno;
        removed = err == ENOENT && IsRemoved(m_nLockFd);
    }
    if (removed || err != 0) {
        // A name that went with the file may already be another's.
        if (!removed)
            ::unlink(m_path.c_str());
        m_path.Empty();
        ReleaseLock();
        if (removed)
            throw CNewFileRemovedException(m_target);
        throw CFileException(CFileException::CauseFromErrno(err), m_target, err);
    }
    m_path.Empty();
    ReleaseLock();
    SyncDirectory(DirectoryOf(m_target));
}

void CAtomicFile::Abort() noexcept
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (!m_path.IsEmpty()) {
        ::unlink(m_path.c_str());
        m_path.Empty();
    }
    ReleaseLock();
}

void CAtomicFile::ReleaseLock() noexcept
{
    if (m_nLockFd >= 0) {
        ::close(m_nLockFd);
        m_nLockFd = -1;
    }
}
