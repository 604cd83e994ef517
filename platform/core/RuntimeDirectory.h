#pragma once
// Where a running program keeps what only it and the user's next start of it may touch: the
// single-instance socket and lock, and the undo snapshots. The directory is private to the user:
// $XDG_RUNTIME_DIR/kiv when the session has a runtime directory of the user's own (owned by the
// user, closed to others), otherwise ~/.cache/kiv/run-<host> (a home shared by several machines
// gets one per machine). Never a name in a shared directory such as /tmp, which another user
// could take first.
//
// Any thread; the answers are computed at every call, so a directory removed meanwhile is made
// again and one whose owner or mode changed is refused.
#include <string>
#include <string_view>

namespace kiv {

// The private directory, ending with '/'; created (0700, with its parents) when missing. Throws
// CFileException (badPath) when it cannot be made, or when what is there is not a directory of
// the user's own that nobody else can enter.
std::string GetRuntimeDirectory();

// Tests, which must not use the real session's directory: the directory that stands for
// $XDG_RUNTIME_DIR (the private one is made inside it); an empty text restores the normal choice.
void SetRuntimeRoot(std::string_view root);

// Makes the directory (0700) when it is missing and checks it: a directory, not a link, owned by
// the effective user, with no access for group and others. Throws CFileException (badPath).
void MakePrivateDirectory(const std::string& path);

// An exclusive lock on a file, held from TryLock until Unlock or the object's end; a process that
// ends (even by a crash) lets go of its locks, so a held lock means a live owner. The file is
// created (0600) when missing and is never removed by the lock: removing it could let two
// owners lock two different files of one name.
class CFileLock {
public:
    CFileLock() = default;
    ~CFileLock() { Unlock(); }
    CFileLock(const CFileLock&) = delete;
    CFileLock& operator=(const CFileLock&) = delete;

    // True when this object now holds the lock of the path (or already held it); false when
    // another owner holds it or the file cannot be opened.
    bool TryLock(const std::string& path);
    void Unlock();
    bool IsHeld() const { return m_fd >= 0; }
    const std::string& GetPath() const { return m_path; }

private:
    int m_fd = -1;
    std::string m_path;
};

}  // namespace kiv
