#pragma once
// One snapshot file of the undo history. Each running program keeps its files in a folder of its
// own (undo-XXXXXX in the user's private runtime directory, RuntimeDirectory.h), which it holds a
// lock on for as long as it runs; the files are made with mkstemps as kivXXXXXX.tmp, belong to
// one run of the program and go with the object that made them (removed behind it,
// FlushSnapshotRemovals).
//
// User-interface thread only (the tail of a StoreWithTail is written on a thread of its own).
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "CString.h"
#include "WinTypes.h"

class CCmdPacket;

class CMemArchive {
public:
    CMemArchive();
    // Gives the file up for removal.
    ~CMemArchive();
    CMemArchive(const CMemArchive&) = delete;
    CMemArchive& operator=(const CMemArchive&) = delete;

    // Writes the packet (header and body) into a new file, replacing a file stored before, and
    // remembers the file's length and a checksum of its bytes. False when the file cannot be made or
    // written to its end; then no file is kept and GetLastError holds the CFileException or
    // CArchiveException.
    bool Store(CCmdPacket& packet);
    // Store for a packet whose file goes on with the pieces (bytes and their count), which must
    // stay as they are until FinishStore or the file's removal: the packet and the first
    // megabyte of the pieces are written now (a file that cannot be made or written fails here),
    // the rest on a thread of its own meanwhile. A song's snapshot runs to a hundred megabytes,
    // which the user need not wait for while a file that is replaced once the edit is done (or
    // dropped with it) takes them.
    using Pieces = std::vector<std::pair<const BYTE*, size_t>>;
    bool StoreWithTail(CCmdPacket& packet, const Pieces& pieces);
    // Waits for the tail of a StoreWithTail; false when it could not be written: then no file is
    // kept and GetLastError holds why. True at once after any other store.
    bool FinishStore();
    // Reads the whole file, and gives it to the packet (which applies it) only when it holds the
    // very bytes that were stored: a file gone, cut short or written over is refused before
    // anything is applied. False when there is no file or it is refused or fails to apply;
    // GetLastError then holds the exception (none when nothing was stored).
    bool Load(CCmdPacket& packet);
    // Whether the last Load failed while the packet applied the file (its own records refused),
    // so that what it applies may be half done.
    bool FailedWhileApplying() const { return m_bFailedWhileApplying; }

    // The file's path, empty until a store succeeded.
    const CString& GetTempName() const { return m_strTempName; }
    // The bytes the file holds.
    ULONGLONG GetSize() const { return m_nSize; }
    std::exception_ptr GetLastError() const { return m_lastError; }

    // This program's snapshot folder, made (with its lock) on first use and made again when it
    // has gone; throws CFileException (bad path) when it cannot be made or is no longer the
    // user's own private folder.
    static CString GetTempDirectory();
    // The bytes free to this user on the private directory's file system; 0 when unknown.
    static ULONGLONG GetFreeBytes();
    // Tests: the directory that stands for the session's runtime directory (kiv::SetRuntimeRoot;
    // null: the normal choice).
    static void SetTempRoot(const char* root);

private:
    struct STail;

    void Remove();

    CString m_strTempName;
    std::unique_ptr<STail> m_pTail;  // a tail being written
    ULONGLONG m_nSize = 0;
    std::uint64_t m_nChecksum = 0;  // of the stored bytes
    std::exception_ptr m_lastError;
    bool m_bFailedWhileApplying = false;
};

// A snapshot file goes on a thread of its own once its object is gone (freeing a big file takes
// a moment on a disk). Waits until every file given up so far has been removed; any thread.
void FlushSnapshotRemovals();

// Deletes the snapshot folders of programs that no longer run (their lock is free): their
// snapshot files (kiv*.tmp), then the folder when nothing else is in it, then its lock. The
// folders of running programs, this one's included, and anything outside the private runtime
// directory stay. The application calls it once at start-up.
void DeleteStaleUndoFiles();
