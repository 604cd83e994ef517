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

// The name Open gives the new file of a target named base: "." base "." pid "-" number ".tmp".
CString NewFileName(const CString& base, int pid, unsigned number)
{
    CString name;
    name.Format(".%s.%d-%u.tmp", base.c_str(), pid, number);
    return name;
}

// The process id in a name NewFileName gave for the base; 0 for any other name.
pid_t LeftoverOwner(const char* name, const CString& base)
{
    const std::string_view text(name);
    const std::string prefix = "." + std::string(base.c_str()) + ".";
    constexpr std::string_view suffix = ".tmp";
    if (text.size() <= prefix.size() + suffix.size() || text.substr(0, prefix.size()) != prefix
        || text.substr(text.size() - suffix.size()) != suffix)
        return 0;
    const std::string_view middle = text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
    const char* const end = middle.data() + middle.size();
    int pid = 0;
    unsigned number = 0;
    const auto [dash, pidError] = std::from_chars(middle.data(), end, pid);
    if (pidError != std::errc() || pid <= 0 || dash == end || *dash != '-')
        return 0;
    const auto [stop, numberError] = std::from_chars(dash + 1, end, number);
    // Exactly the name Open would have given: no sign, no leading zero.
    if (numberError != std::errc() || stop != end || NewFileName(base, pid, number) != CString(name))
        return 0;
    return pid;
}

// Whether a process of the id runs; one of another user counts as running.
bool ProcessRuns(pid_t pid)
{
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

}  // namespace

void CAtomicFile::RemoveLeftovers(const char* target)
{
    const CString resolved = ResolveTarget(target);
    const CString directory = DirectoryOf(resolved);
    const CString base = resolved.Mid(resolved.ReverseFind('/') + 1);
    DIR* dir = ::opendir(directory.c_str());
    if (!dir)
        return;
    std::vector<CString> ended;
    while (const dirent* entry = ::readdir(dir)) {
        // This program's own are its open files' (only one that ended with the same id could have
        // left one, and its name may be in use again).
        const pid_t owner = LeftoverOwner(entry->d_name, base);
        if (owner > 0 && owner != ::getpid() && !ProcessRuns(owner))
            ended.push_back(directory + "/" + entry->d_name);
    }
    ::closedir(dir);
    for (const CString& path : ended)
        ::unlink(path.c_str());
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

    RemoveLeftovers(m_target.c_str());
    int fd = -1;
    CString temp;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = directory + "/"
            + NewFileName(base, int(::getpid()), s_nextName.fetch_add(1, std::memory_order_relaxed));
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        const int err = errno;
        if (error)
            *error = CFileException(CFileException::CauseFromErrno(err), target, err);
        return FALSE;
    }
    // The target's own mode, which the umask may have narrowed at creation.
    if (replacing)
        ::fchmod(fd, mode);
    m_file = ::fdopen(fd, "wb");
    if (!m_file) {
        const int err = errno;
        ::close(fd);
        ::unlink(temp.c_str());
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
    if (err == 0 && ::rename(m_path.c_str(), m_target.c_str()) != 0)
        err = errno;
    if (err != 0) {
        ::unlink(m_path.c_str());
        m_path.Empty();
        throw CFileException(CFileException::CauseFromErrno(err), m_target, err);
    }
    m_path.Empty();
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
}
