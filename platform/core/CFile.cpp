/*
 * Turns the C library's stream and errno results into the framework's byte-file calls, with
 * failures thrown as CFileException. For a disk file, Open chooses an stdio mode and stores the
 * stream in m_file, sending read-only requests through a stricter path. Read, Write and Seek then
 * work on that stream, and a null m_file means closed. The memory file keeps its bytes and one
 * position shared by reads and writes, and needs no opening.
 */
#include "CFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

CFileException::Cause CFileException::CauseFromErrno(int err)
{
    switch (err) {
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG: return badPath;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS: return accessDenied;
    case EISDIR: return invalidFile;
    case ENOSPC:
    case EFBIG:  // the file-size limit: to the user, as full as a full disk
        return diskFull;
    case EIO: return hardIO;
    default: return genericException;
    }
}

void ThrowFormatError()
{
    throw CArchiveException(CArchiveException::badSchema);
}

CFile::CFile(const char* path, UINT flags)
{
    // Open's FALSE becomes a throw here. Inside a constructor the virtual call stops at
    // CFile::Open, whatever class is being built.
    CFileException error(CFileException::none);
    if (!Open(path, flags, &error))
        throw error;
}

CFile::~CFile()
{
    // The result of fclose is dropped, since a destructor must not throw. A writer that needs to
    // know its last buffered bytes went out calls Close first.
    if (m_file)
        std::fclose(m_file);
}

BOOL CFile::Open(const char* path, UINT flags, CFileException* error)
{
    Close();
    m_path = path;
    // Create with write gives "wb", which empties an existing file. Write alone, or with
    // modeNoTruncate, gives "r+b", which keeps the bytes.
    const char* mode = "rb";
    bool create = flags & modeCreate;
    bool keep = flags & modeNoTruncate;
    if (flags & modeReadWrite)
        mode = create && !keep ? "w+b" : "r+b";
    else if (flags & modeWrite)
        mode = create && !keep ? "wb" : "r+b";
    // modeRead is zero, so reading is recognised by the absence of both write bits; modeCreate
    // alone creates nothing.
    if (!(flags & (modeWrite | modeReadWrite)))
        return OpenForReading(path, error);
    m_file = std::fopen(path, mode);
    // "r+b" cannot create a file, so a missing one is made with "w+b". Retrying on any other error
    // could empty a file that exists.
    if (!m_file && create && keep && errno == ENOENT)
        m_file = std::fopen(path, "w+b");
    if (!m_file) {
        if (error)
            *error = CFileException(CFileException::CauseFromErrno(errno), path, errno);
        return FALSE;
    }
    struct stat st {};
    if (fstat(fileno(m_file), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(m_file);
        m_file = nullptr;
        if (error)
            *error = CFileException(CFileException::invalidFile, path, EISDIR);
        return FALSE;
    }
    return TRUE;
}

BOOL CFile::OpenForReading(const char* path, CFileException* error)
{
    auto fail = [&](CFileException::Cause cause, int err) {
        if (error)
            *error = CFileException(cause, path, err);
        return FALSE;
    };
    // A FIFO's open waits for a writer and a device's may wait or act: only a regular file is
    // opened, and the open cannot block, whatever the name comes to mean between the two calls.
    struct stat st {};
    if (::stat(path, &st) != 0)
        return fail(CFileException::CauseFromErrno(errno), errno);
    if (!S_ISREG(st.st_mode))
        return fail(CFileException::invalidFile, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(CFileException::CauseFromErrno(errno), errno);
    // This asks about the opened descriptor, not the name, so a file swapped in after the stat is
    // caught.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(CFileException::invalidFile, EINVAL);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // On success the stream owns fd and fclose closes it. On failure fd is still ours, and errno
    // is saved because close may change it.
    m_file = ::fdopen(fd, "rb");
    if (!m_file) {
        const int err = errno;
        ::close(fd);
        return fail(CFileException::CauseFromErrno(err), err);
    }
    return TRUE;
}

void CFile::Close()
{
    if (!m_file)
        return;
    // fclose writes out the remaining buffer, so a full disk may show only here. The stream is
    // gone even on failure, so m_file is cleared before the throw, or the destructor would close
    // it twice.
    int rc = std::fclose(m_file);
    m_file = nullptr;
    if (rc != 0)
        throw CFileException(CFileException::CauseFromErrno(errno), m_path, errno);
}

bool CFile::IsOpen() const
{
    return m_file != nullptr;
}

UINT CFile::Read(void* buffer, UINT count)
{
    if (!m_file)
        throw CFileException(CFileException::genericException, m_path);
    size_t n = std::fread(buffer, 1, count, m_file);
    // A short count means end of file or an error, and only ferror tells them apart.
    if (n < count && std::ferror(m_file))
        throw CFileException(CFileException::hardIO, m_path, errno);
    return UINT(n);
}

void CFile::Write(const void* buffer, UINT count)
{
    if (!m_file)
        throw CFileException(CFileException::genericException, m_path);
    // Success may mean only that the bytes reached the buffer; a disk error can surface in a later
    // Write, Flush, GetLength or Close.
    if (std::fwrite(buffer, 1, count, m_file) != count)
        throw CFileException(CFileException::CauseFromErrno(errno), m_path, errno);
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from)
{
    int whence = from == begin ? SEEK_SET : (from == current ? SEEK_CUR : SEEK_END);
    if (!m_file || fseeko(m_file, offset, whence) != 0)
        throw CFileException(CFileException::badSeek, m_path, errno);
    return GetPosition();
}

ULONGLONG CFile::GetPosition() const
{
    if (!m_file)
        return 0;
    off_t p = ftello(m_file);
    return p < 0 ? 0 : ULONGLONG(p);
}

ULONGLONG CFile::GetLength() const
{
    if (!m_file)
        return 0;
    // The bytes still in the buffer count; a failure to write them is the caller's failure.
    if (std::fflush(m_file) != 0)
        throw CFileException(CFileException::CauseFromErrno(errno), m_path, errno);
    struct stat st {};
    if (fstat(fileno(m_file), &st) != 0)
        return 0;
    return ULONGLONG(st.st_size);
}

void CFile::Flush()
{
    if (m_file && std::fflush(m_file) != 0)
        throw CFileException(CFileException::CauseFromErrno(errno), m_path, errno);
}

bool CFile::Exists(const char* path)
{
    struct stat st {};
    return ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

void CFile::Remove(const char* path)
{
    if (::unlink(path) != 0)
        throw CFileException(CFileException::CauseFromErrno(errno), path, errno);
}

UINT CMemFile::Read(void* buffer, UINT count)
{
    // Seek may leave the position past the end, where the subtraction would wrap, so that case
    // reads 0. With 10 bytes, position 8 and count 5, n is 2.
    size_t n = m_pos < m_data.size() ? std::min<size_t>(count, m_data.size() - m_pos) : 0;
    if (n > 0)
        std::memcpy(buffer, m_data.data() + m_pos, n);
    m_pos += n;
    return UINT(n);
}

void CMemFile::Write(const void* buffer, UINT count)
{
    // Writing past the end fills the gap with zeros: 3 bytes at position 12 of a 10-byte block
    // make it 15 long, with bytes 10 and 11 zero.
    if (m_pos + count > m_data.size())
        m_data.resize(m_pos + count);
    if (count > 0)
        std::memcpy(m_data.data() + m_pos, buffer, count);
    m_pos += count;
}

ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from)
{
    LONGLONG base = from == begin ? 0 : (from == current ? LONGLONG(m_pos) : LONGLONG(m_data.size()));
    LONGLONG target = base + offset;
    // A target before the start throws and leaves the position alone. One past the end is
    // accepted, and the block grows only at the next Write.
    if (target < 0)
        throw CFileException(CFileException::badSeek);
    m_pos = size_t(target);
    return m_pos;
}

std::vector<BYTE> CMemFile::Detach()
{
    m_pos = 0;
    return std::exchange(m_data, {});
}
