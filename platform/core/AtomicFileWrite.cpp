#include "AtomicFileWrite.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "CException.h"

namespace {

[[noreturn]] void ThrowErrno(const char* path, int err)
{
    throw CFileException(CFileException::CauseFromErrno(err), path, err);
}

// A name beside the target that no other writer of this process or another one is using.
std::string TemporaryName(const std::string& path)
{
    static std::atomic<unsigned> counter{0};
    return path + ".kiv-" + std::to_string(getpid()) + "-"
        + std::to_string(counter.fetch_add(1, std::memory_order_relaxed)) + ".tmp";
}

// A write past the file-size limit raises SIGXFSZ, whose default ends the program. Held off in
// this thread while the file is written, the write fails with EFBIG instead, which is reported
// like any other failure, and the signal it left pending is taken back before the mask returns.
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

}  // namespace

namespace kiv {

void WriteFileAtomically(const char* path, const void* data, std::size_t size)
{
    const std::string target = path;
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = TemporaryName(target);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            ThrowErrno(path, errno);
    }
    if (fd < 0)
        ThrowErrno(path, EEXIST);

    int err = 0;
    struct stat old {};
    if (::stat(path, &old) == 0 && S_ISREG(old.st_mode) && ::fchmod(fd, old.st_mode & 07777) != 0)
        err = errno;
    const char* bytes = static_cast<const char*>(data);
    CFileSizeSignalHold hold;
    for (std::size_t done = 0; err == 0 && done < size;) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            err = n < 0 ? errno : EIO;
            break;
        }
        done += std::size_t(n);
    }
    if (err == 0 && ::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err == 0 && ::rename(temporary.c_str(), path) != 0)
        err = errno;
    if (err != 0) {
        ::unlink(temporary.c_str());
        ThrowErrno(path, err);
    }
}

}  // namespace kiv
