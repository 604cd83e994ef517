#pragma once
// One snapshot file of the undo history. The files live in a directory private to the user
// (created 0700 under $XDG_RUNTIME_DIR, else under the system temp directory, named for the
// program and the user id), are made with mkstemps as kivXXXXXX.tmp, belong to one run of the
// program and go with the object that made them (removed behind it, FlushSnapshotRemovals).
//
// User-interface thread only.
#include <exception>

#include "CString.h"
#include "WinTypes.h"

class CCmdPacket;

class CMemArchive {
public:
    CMemArchive() = default;
    // Gives the file up for removal.
    ~CMemArchive();
    CMemArchive(const CMemArchive&) = delete;
    CMemArchive& operator=(const CMemArchive&) = delete;

    // Writes the packet (header and body) into a new file, replacing a file stored before. False
    // when the file cannot be made or written; then no file is kept and GetLastError holds the
    // CFileException or CArchiveException.
    bool Store(CCmdPacket& packet);
    // Reads the file into the packet (which applies it). False when there is no file or it cannot
    // be read; GetLastError then holds the exception (none when nothing was stored).
    bool Load(CCmdPacket& packet);

    // The file's path, empty until a store succeeded.
    const CString& GetTempName() const { return m_strTempName; }
    // The bytes the file holds.
    ULONGLONG GetSize() const { return m_nSize; }
    std::exception_ptr GetLastError() const { return m_lastError; }

    // The private directory, created on first use; throws CFileException (bad path) when it
    // cannot be made or is not the user's own private directory.
    static CString GetTempDirectory();
    // The bytes free to this user on the private directory's file system; 0 when unknown.
    static ULONGLONG GetFreeBytes();
    // Tests: the directory under which the private one is made (empty: the default choice).
    static void SetTempRoot(const char* root);

private:
    void Remove();

    CString m_strTempName;
    ULONGLONG m_nSize = 0;
    std::exception_ptr m_lastError;
};

// A snapshot file goes on a thread of its own once its object is gone (freeing a big file takes
// a moment on a disk). Waits until every file given up so far has been removed; any thread.
void FlushSnapshotRemovals();

// Deletes the snapshot files (kiv*.tmp) an earlier run left in the private directory; other
// files and directories there stay, and nothing outside it is touched. Files that cannot be
// deleted are left. The application calls it once at start-up.
void DeleteStaleUndoFiles();
