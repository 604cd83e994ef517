#include "CMemArchive.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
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
#include "CReadOnlyMemFile.h"
#include "RuntimeDirectory.h"

namespace {

constexpr char kFolderPrefix[] = "undo-";
constexpr char kLockSuffix[] = ".lock";

// This process's snapshot folder, undo-XXXXXX in the private runtime directory, and the lock
// (undo-XXXXXX.lock beside it) that says its owner is alive. Made on first use; made afresh when
// it has gone (a clean-up of the user's) or the runtime directory changed (tests). Guarded by
// its mutex: snapshots are stored on the user-interface thread, but the clean-up may run on
// another.
struct SOwnFolder {
    std::mutex mutex;
    std::string runtime;  // the runtime directory it was made in
    std::string path;     // empty until made
    kiv::CFileLock lock;
};

SOwnFolder& OwnFolder()
{
    static SOwnFolder* folder = new SOwnFolder;  // never destroyed: files may go at exit
    return *folder;
}

bool IsPrivateDirectory(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

void RemoveOwnFolderAtExit();

// The lock is taken before the folder exists, and the folder is made only while the lock is
// held, so a clean-up that finds a folder whose lock it can take knows its owner is gone.
std::string MakeOwnFolder(SOwnFolder& own, const std::string& runtime)
{
    static const bool registered = std::atexit(RemoveOwnFolderAtExit) == 0;
    (void)registered;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = runtime + kFolderPrefix + "XXXXXX" + kLockSuffix;
        const int fd = ::mkstemps(name.data(), int(sizeof kLockSuffix - 1));
        if (fd < 0)
            throw CFileException(CFileException::CauseFromErrno(errno), name.c_str(), errno);
        ::close(fd);
        if (!own.lock.TryLock(name))
            continue;  // taken away at once by another start's clean-up
        const std::string folder = name.substr(0, name.size() - (sizeof kLockSuffix - 1));
        if (::mkdir(folder.c_str(), 0700) == 0)
            return folder;
        const int err = errno;
        own.lock.Unlock();
        ::unlink(name.c_str());
        if (err != EEXIST)
            throw CFileException(CFileException::CauseFromErrno(err), folder.c_str(), err);
    }
    throw CFileException(CFileException::genericException, runtime.c_str());
}

// A checksum of a snapshot's bytes, taken in 64-bit words however the bytes arrive: it tells a
// file that changed on the disk (cut short, written over) from the one that was stored. The file
// is the program's own and private, so a sum that sees every word and its place (two running
// sums, as Fletcher's) is enough, and it costs next to nothing beside the snapshot's own records.
class CSnapshotChecksum {
public:
    void Add(const BYTE* data, size_t count)
    {
        m_nTotal += count;
        while (count > 0) {
            if (m_nPending == 0 && count >= 8) {
                const size_t words = count / 8;
                std::uint64_t sum = m_nSum, sumOfSums = m_nSumOfSums;
                for (size_t i = 0; i < words; ++i) {
                    std::uint64_t word;
                    std::memcpy(&word, data + 8 * i, 8);
                    sum += word;
                    sumOfSums += sum;
                }
                m_nSum = sum;
                m_nSumOfSums = sumOfSums;
                data += words * 8;
                count -= words * 8;
                continue;
            }
            m_nWord |= std::uint64_t(*data++) << (8 * m_nPending);
            --count;
            if (++m_nPending == 8) {
                m_nSum += m_nWord;
                m_nSumOfSums += m_nSum;
                m_nWord = 0;
                m_nPending = 0;
            }
        }
    }
    std::uint64_t Finish() const
    {
        std::uint64_t hash = (m_nSum ^ m_nWord) * 0xBF58476D1CE4E5B9ull;
        hash = (hash ^ m_nSumOfSums ^ (hash >> 31)) * 0x94D049BB133111EBull;
        return hash ^ m_nTotal ^ (hash >> 29);
    }

private:
    std::uint64_t m_nSum = 0;
    std::uint64_t m_nSumOfSums = 0;
    std::uint64_t m_nWord = 0;  // the bytes of a word begun
    int m_nPending = 0;
    std::uint64_t m_nTotal = 0;
};

// A file that sums what is written to it.
class CChecksummingFile : public CFile {
public:
    using CFile::CFile;
    void Write(const void* buffer, UINT count) override
    {
        m_checksum.Add(static_cast<const BYTE*>(buffer), count);
        CFile::Write(buffer, count);
    }
    std::uint64_t GetChecksum() const { return m_checksum.Finish(); }

private:
    CSnapshotChecksum m_checksum;
};

// At a normal end the folder goes with its lock once its files are gone; one that still holds a
// file stays for the next start's clean-up.
void RemoveOwnFolderAtExit()
{
    FlushSnapshotRemovals();
    SOwnFolder& own = OwnFolder();
    std::lock_guard lock(own.mutex);
    if (!own.path.empty() && ::rmdir(own.path.c_str()) == 0)
        ::unlink((own.path + kLockSuffix).c_str());
}

bool IsSnapshotName(const char* name)
{
    const size_t length = std::strlen(name);
    return length > 7 && std::strncmp(name, "kiv", 3) == 0 &&
           std::strcmp(name + length - 4, ".tmp") == 0;
}

// Removes the snapshot files of a folder, then the folder when nothing else is left in it.
void RemoveSnapshotFolder(const std::string& folder)
{
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            if (!IsSnapshotName(entry->d_name))
                continue;
            const std::string path = folder + "/" + entry->d_name;
            struct stat file {};
            if (::lstat(path.c_str(), &file) == 0 && S_ISREG(file.st_mode))
                ::unlink(path.c_str());
        }
        ::closedir(dir);
    }
    ::rmdir(folder.c_str());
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

}  // namespace

CString CMemArchive::GetTempDirectory()
{
    const std::string runtime = kiv::GetRuntimeDirectory();
    SOwnFolder& own = OwnFolder();
    std::lock_guard lock(own.mutex);
    if (own.path.empty() || own.runtime != runtime || !own.lock.IsHeld() || !IsPrivateDirectory(own.path)) {
        // A folder of ours that someone else may now enter is given up, not used.
        if (!own.path.empty() && own.runtime == runtime && ::access(own.path.c_str(), F_OK) == 0 &&
            !IsPrivateDirectory(own.path))
            throw CFileException(CFileException::badPath, own.path.c_str(), EACCES);
        own.lock.Unlock();
        own.path.clear();
        own.path = MakeOwnFolder(own, runtime);
        own.runtime = runtime;
    }
    return own.path.c_str();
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
    kiv::SetRuntimeRoot(root ? root : "");
}

// The file of a StoreWithTail while its tail is written.
struct CMemArchive::STail {
    std::unique_ptr<CChecksummingFile> file;
    std::thread writer;
    std::atomic<bool> stop{false};
    std::exception_ptr error;  // the writer's; read once it has been joined
};

CMemArchive::CMemArchive() = default;

CMemArchive::~CMemArchive()
{
    Remove();
}

void CMemArchive::Remove()
{
    if (m_pTail) {
        m_pTail->stop = true;
        if (m_pTail->writer.joinable())
            m_pTail->writer.join();
        m_pTail.reset();
    }
    if (!m_strTempName.IsEmpty())
        CFileRemover::Get().Remove(m_strTempName.c_str());
    m_strTempName.Empty();
    m_nSize = 0;
}

bool CMemArchive::Store(CCmdPacket& packet)
{
    return StoreWithTail(packet, {}) && FinishStore();
}

bool CMemArchive::StoreWithTail(CCmdPacket& packet, const Pieces& pieces)
{
    Remove();
    m_lastError = nullptr;
    CString path;
    bool created = false;
    auto pending = std::make_unique<STail>();
    Pieces rest;
    try {
        const CString pattern = GetTempDirectory() + "/kivXXXXXX.tmp";
        std::vector<char> name(pattern.c_str(), pattern.c_str() + pattern.GetLength() + 1);
        const int fd = ::mkstemps(name.data(), 4);
        if (fd < 0)
            throw CFileException(CFileException::CauseFromErrno(errno), pattern, errno);
        ::close(fd);
        path = name.data();
        created = true;
        pending->file = std::make_unique<CChecksummingFile>(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        {
            CArchive ar(pending->file.get(), CArchive::store);
            packet.Serialize(ar);
            ar.Close();
        }
        // A file that cannot be written at all shows here, on the first bytes (a small file's
        // last bytes reach the disk only now).
        constexpr size_t kFirstBytes = 1 << 20;
        size_t written = 0;
        for (auto [bytes, count] : pieces) {
            const size_t now = std::min(count, kFirstBytes - std::min(written, kFirstBytes));
            if (now > 0)
                pending->file->Write(bytes, UINT(now));
            written += now;
            if (now < count)
                rest.emplace_back(bytes + now, count - now);
        }
        pending->file->Flush();
    } catch (const std::exception&) {
        m_lastError = std::current_exception();
        if (created)
            ::unlink(path.c_str());
        m_nSize = 0;
        return false;
    }
    m_strTempName = path;
    STail* state = pending.get();
    const bool more = !rest.empty();
    auto writeTail = [state, rest = std::move(rest)] {
        try {
            constexpr size_t kPiece = 1 << 20;
            for (auto [bytes, count] : rest) {
                for (size_t at = 0; at < count && !state->stop; at += kPiece)
                    state->file->Write(bytes + at, UINT(std::min(kPiece, count - at)));
            }
            state->file->Flush();
        } catch (const std::exception&) {
            state->error = std::current_exception();
        }
    };
    if (!more) {
        writeTail();
    } else {
        try {
            pending->writer = std::thread(writeTail);
        } catch (const std::system_error&) {
            writeTail();
        }
    }
    m_pTail = std::move(pending);
    return true;
}

bool CMemArchive::FinishStore()
{
    if (!m_pTail)
        return true;
    if (m_pTail->writer.joinable())
        m_pTail->writer.join();
    std::exception_ptr error = m_pTail->error;
    if (!error) {
        m_nSize = m_pTail->file->GetPosition();
        m_nChecksum = m_pTail->file->GetChecksum();
        try {
            m_pTail->file->Close();
        } catch (const std::exception&) {
            error = std::current_exception();
        }
    }
    m_pTail.reset();
    if (error) {
        ::unlink(m_strTempName.c_str());
        m_strTempName.Empty();
        m_nSize = 0;
        m_lastError = error;
        return false;
    }
    return true;
}

bool CMemArchive::Load(CCmdPacket& packet)
{
    if (!FinishStore())
        return false;
    m_lastError = nullptr;
    m_bFailedWhileApplying = false;
    if (m_strTempName.IsEmpty())
        return false;
    std::unique_ptr<BYTE[]> bytes;
    size_t size = 0;
    try {
        CFile file(m_strTempName.c_str(), CFile::modeRead);
        const ULONGLONG length = file.GetLength();
        if (length != m_nSize)
            throw CArchiveException(CArchiveException::endOfFile, m_strTempName);
        size = size_t(length);
        bytes.reset(new BYTE[size]);
        if (length > 0 && file.Read(bytes.get(), UINT(length)) != length)
            throw CArchiveException(CArchiveException::endOfFile, m_strTempName);
        CSnapshotChecksum checksum;
        checksum.Add(bytes.get(), size);
        if (checksum.Finish() != m_nChecksum)
            throw CArchiveException(CArchiveException::badSchema, m_strTempName);
    } catch (const std::exception&) {
        m_lastError = std::current_exception();
        return false;
    }
    try {
        CReadOnlyMemFile memory(bytes.get(), size);
        CArchive ar(&memory, CArchive::load);
        packet.Serialize(ar);
    } catch (const std::exception&) {
        m_lastError = std::current_exception();
        m_bFailedWhileApplying = true;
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
    std::string runtime;
    try {
        runtime = kiv::GetRuntimeDirectory();
    } catch (const CFileException&) {
        return;
    }
    std::string own;
    {
        SOwnFolder& folder = OwnFolder();
        std::lock_guard lock(folder.mutex);
        own = folder.path;
    }
    DIR* dir = ::opendir(runtime.c_str());
    if (!dir)
        return;
    std::vector<std::string> folders;
    const std::string suffix = kLockSuffix;
    while (const dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name.rfind(kFolderPrefix, 0) != 0)
            continue;
        // A lock file left without its folder (a start that ended between the two) counts as
        // the folder it was for.
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            name.resize(name.size() - suffix.size());
        if (name.find('.') == std::string::npos && std::find(folders.begin(), folders.end(), runtime + name) == folders.end())
            folders.push_back(runtime + name);
    }
    ::closedir(dir);
    for (const std::string& folder : folders) {
        if (folder == own)
            continue;
        // A lock that can be taken has no live owner; a folder without a lock file has none
        // either (a folder is made only under its lock, and its lock file goes only after it).
        const std::string lockPath = folder + kLockSuffix;
        kiv::CFileLock owner;
        const bool hasLockFile = ::access(lockPath.c_str(), F_OK) == 0;
        if (hasLockFile && !owner.TryLock(lockPath))
            continue;
        RemoveSnapshotFolder(folder);
        if (hasLockFile)
            ::unlink(lockPath.c_str());
    }
}
