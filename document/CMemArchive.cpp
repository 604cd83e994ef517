#include "CMemArchive.h"

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <mutex>
#include <string>
#include <system_error>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "CArchive.h"
#include "CCmdPacket.h"
#include "CException.h"
#include "CFile.h"

namespace {

CString& TempRoot()
{
    static CString root;
    return root;
}

CString DefaultRoot()
{
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* value = std::getenv(name);
        if (value && *value == '/')
            return value;
    }
    return "/tmp";
}

// Removes snapshot files on a thread of its own: a song's snapshot runs to tens of megabytes,
// and freeing that on a disk file system takes milliseconds per file, which a history cleared
// after a save would otherwise spend on the user-interface thread. Never destroyed (files may go
// during static destruction); at exit the files queued by then are removed before the process
// ends, and any that a crash leaves behind the next start's clean-up takes.
class CFileRemover {
public:
    static CFileRemover& Get()
    {
        static CFileRemover* remover = new CFileRemover;
        static struct AtExit {
            ~AtExit() { remover->Flush(); }
        } atExit;
        return *remover;
    }

    void Remove(std::string path)
    {
        std::lock_guard lock(m_mutex);
        if (!m_worker.joinable()) {
            try {
                m_worker = std::thread([this] { Run(); });
            } catch (const std::system_error&) {
                ::unlink(path.c_str());
                return;
            }
        }
        m_queue.push_back(std::move(path));
        m_changed.notify_all();
    }
    void Flush()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_queue.empty() && !m_bBusy; });
    }

private:
    void Run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return !m_queue.empty(); });
            std::string path = std::move(m_queue.front());
            m_queue.pop_front();
            m_bBusy = true;
            lock.unlock();
            ::unlink(path.c_str());
            lock.lock();
            m_bBusy = false;
            m_changed.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;  // the queue or the busy flag changed
    std::deque<std::string> m_queue;
    bool m_bBusy = false;  // a file taken from the queue is being removed
    std::thread m_worker;  // runs for the life of the process
};

bool IsSnapshotName(const char* name)
{
    const size_t length = std::strlen(name);
    return length > 7 && std::strncmp(name, "kiv", 3) == 0 &&
           std::strcmp(name + length - 4, ".tmp") == 0;
}

}  // namespace

CString CMemArchive::GetTempDirectory()
{
    const CString root = TempRoot().IsEmpty() ? DefaultRoot() : TempRoot();
    CString directory;
    directory.Format("%s/kiv-%u", root.c_str(), unsigned(::geteuid()));
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST)
        throw CFileException(CFileException::badPath, directory, errno);
    // A directory someone else made under a shared root, or one that others can read, is not
    // where this user's song goes.
    struct stat st {};
    if (::lstat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0)
        throw CFileException(CFileException::badPath, directory, EACCES);
    return directory;
}

ULONGLONG CMemArchive::GetFreeBytes()
{
    struct statvfs st {};
    try {
        if (::statvfs(GetTempDirectory().c_str(), &st) == 0)
            return ULONGLONG(st.f_bavail) * st.f_frsize;
    } catch (const CFileException&) {
    }
    return 0;
}

void CMemArchive::SetTempRoot(const char* root)
{
    TempRoot() = root ? root : "";
}

CMemArchive::~CMemArchive()
{
    Remove();
}

void CMemArchive::Remove()
{
    if (!m_strTempName.IsEmpty())
        CFileRemover::Get().Remove(m_strTempName.c_str());
    m_strTempName.Empty();
    m_nSize = 0;
}

bool CMemArchive::Store(CCmdPacket& packet)
{
    Remove();
    m_lastError = nullptr;
    CString path;
    bool created = false;
    try {
        const CString pattern = GetTempDirectory() + "/kivXXXXXX.tmp";
        std::vector<char> name(pattern.c_str(), pattern.c_str() + pattern.GetLength() + 1);
        const int fd = ::mkstemps(name.data(), 4);
        if (fd < 0)
            throw CFileException(CFileException::CauseFromErrno(errno), pattern, errno);
        ::close(fd);
        path = name.data();
        created = true;
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        {
            CArchive ar(&file, CArchive::store);
            packet.Serialize(ar);
            ar.Close();
        }
        m_nSize = file.GetLength();
        file.Close();
    } catch (const CException&) {
        m_lastError = std::current_exception();
        if (created)
            ::unlink(path.c_str());
        m_nSize = 0;
        return false;
    }
    m_strTempName = path;
    return true;
}

bool CMemArchive::Load(CCmdPacket& packet)
{
    m_lastError = nullptr;
    if (m_strTempName.IsEmpty())
        return false;
    try {
        CFile file(m_strTempName.c_str(), CFile::modeRead);
        CArchive ar(&file, CArchive::load);
        packet.Serialize(ar);
    } catch (const CException&) {
        m_lastError = std::current_exception();
        return false;
    }
    return true;
}

void FlushSnapshotRemovals()
{
    CFileRemover::Get().Flush();
}

void DeleteStaleUndoFiles()
{
    CString directory;
    try {
        directory = CMemArchive::GetTempDirectory();
    } catch (const CFileException&) {
        return;
    }
    DIR* dir = ::opendir(directory.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsSnapshotName(entry->d_name))
            continue;
        CString path = directory + "/" + entry->d_name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(path.c_str());
    }
    ::closedir(dir);
}
