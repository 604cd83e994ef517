#pragma once
// A file that replaces its target whole or not at all. The bytes go to a new file beside the
// target (the same directory, so that the final rename stays on one file system), hidden under the
// target's name and the writer's process id, the name cut where it would not fit; Commit flushes
// them to the disk, closes the file with its error checked and renames it over the target, so that
// the target is at every moment either the old file or the complete new one. A file that is not
// committed is removed when the object goes (or on Abort), leaving the target as it was: a full
// disk, a file-size limit or a crash never costs the user the file they had.
//
// A write past the process's file-size limit fails like a write to a full disk rather than end the
// program with the limit's signal.
//
// The new file gets the mode of the target it replaces, or the usual mode of a new file (0666
// less the umask) when there is none. A target that is a symbolic link is written through: the
// file it names is replaced, the link stays. A target that is not a regular file (a FIFO, a
// device, a directory) is refused.
#include "CFile.h"
#include "CRecordLocks.h"

// A save's new file went while it was written: another program removed it (one that took it for
// a leftover). The target is as it was; the cause is not that the target is missing.
class CNewFileRemovedException : public CFileException {
public:
    explicit CNewFileRemovedException(CString target) : CFileException(genericException, std::move(target)) {}
};

class CAtomicFile : public CFile {
public:
    // The locks must outlive the file.
    explicit CAtomicFile(const CRecordLocks& locks = CRecordLocks::System()) : m_locks(locks) {}
    // Aborts an uncommitted file.
    ~CAtomicFile() override;

    // Creates the new file beside the target for writing (the flags are ignored: the file is always
    // new and write-only). FALSE, with the cause in *error, when it cannot be made or its writer's
    // lock cannot be taken (a file system without record locks lets it be written unlocked); a
    // file made before the failure is removed.
    BOOL Open(const char* target, UINT flags = modeCreate | modeWrite,
              CFileException* error = nullptr) override;
    void Write(const void* buffer, UINT count) override;
    // Flushes, syncs and closes the new file, then renames it over the target. Throws
    // CFileException (naming the target) on any failure, after removing the new file;
    // CNewFileRemovedException when another program removed the new file while it was written.
    void Commit();
    // Closes and removes the new file; the target is untouched. Never throws.
    void Abort() noexcept;
    // Close is Abort: only Commit makes the bytes the target's.
    void Close() override { Abort(); }

    const CString& GetTargetPath() const { return m_target; }

    // Removes the new files beside the target that programs ended before they committed them (a
    // save cut short by a kill): those of the names Open gives for this target that no writer
    // holds. A writer holds a record lock on its new file from its creation until it has been
    // renamed or removed, so a save of another program running now (in another PID namespace, or
    // on another machine sharing the directory) keeps its file, and a save of this one keeps its
    // own. On a file system without record locks no lock tells a live save, and only a file that
    // nothing has written for kLeftoverAge goes (a save that stalled that long finds its file gone
    // at its commit, which says so, the target kept). Open runs it for its target; a reader of the
    // target may run it too. Errors are ignored: a file that stays costs only its room.
    static void RemoveLeftovers(const char* target, const CRecordLocks& locks = CRecordLocks::System());

    // A save writes its song within seconds; a new file unwritten this long (seconds) is none of a
    // live save's, with room for the clocks of a network file system's machines to differ.
    static constexpr long kLeftoverAge = 24L * 60 * 60;

private:
    void ReleaseLock() noexcept;

    const CRecordLocks& m_locks;

    CString m_target;    // the path the file will have, links resolved
    int m_nLockFd = -1;  // a second descriptor of the new file's opening, keeping its lock
};
