#pragma once
// The undo history: a list of operations with a cursor. Operations before the cursor are done and
// can be undone; those from the cursor on were undone and can be redone. The stack owns its
// operations and with them their snapshot files.
//
// The history is linear: a new operation ends the redo branch. It is bounded by the bytes its
// snapshot files hold: when a push takes it over the limit, the oldest operations are dropped
// (never the newest), so that a long session cannot fill the disk. What remains undoes and redoes
// as before; undoing down to the bottom then no longer reaches the state the history began with,
// which HasDroppedOldest tells.
//
// User-interface thread only.
#include <deque>
#include <memory>

#include "WinTypes.h"

class CCmdOperation;

class CCmdStack {
public:
    static constexpr ULONGLONG kDefaultByteLimit = ULONGLONG(512) << 20;

    CCmdStack();
    virtual ~CCmdStack();
    CCmdStack(const CCmdStack&) = delete;
    CCmdStack& operator=(const CCmdStack&) = delete;

    // Deletes the undone operations (newest first), appends the operation and moves the cursor
    // past it; then drops the oldest operations while the files are over the limit. Returns the
    // new cursor.
    int Push(std::unique_ptr<CCmdOperation> operation);
    // Moves the cursor back and returns the operation to undo; null when there is none.
    CCmdOperation* PopUndo();
    // Returns the operation to redo and moves the cursor past it; null when there is none.
    CCmdOperation* PopRedo();
    bool IsUndoEmpty() const { return m_nCursor == 0; }
    bool IsRedoEmpty() const { return m_nCursor == int(m_operations.size()); }
    // Deletes every operation; the cursor goes to 0 and the history counts as whole again.
    void Clear();
    // Deletes the operations that could be redone; the cursor stays.
    void DropRedo();

    int GetCount() const { return int(m_operations.size()); }
    int GetCursor() const { return m_nCursor; }
    const CCmdOperation* GetAt(int index) const { return m_operations[size_t(index)].get(); }
    // The bytes the snapshot files of every operation hold.
    ULONGLONG GetSnapshotBytes() const { return m_nBytes; }
    ULONGLONG GetByteLimit() const { return m_nByteLimit; }
    void SetByteLimit(ULONGLONG bytes) { m_nByteLimit = bytes; }
    // True when operations were dropped from the bottom since the last Clear.
    bool HasDroppedOldest() const { return m_bDroppedOldest; }

private:
    std::deque<std::unique_ptr<CCmdOperation>> m_operations;
    int m_nCursor = 0;
    ULONGLONG m_nBytes = 0;
    ULONGLONG m_nByteLimit = kDefaultByteLimit;
    bool m_bDroppedOldest = false;
};
