#pragma once
// One undoable operation: the snapshot before the edit (undo file) and the one after it (redo
// file). Destroying the operation deletes both files.
#include "CMemArchive.h"

class CCmdPacket;

class CCmdOperation {
public:
    CCmdOperation() = default;
    virtual ~CCmdOperation() = default;
    CCmdOperation(const CCmdOperation&) = delete;
    CCmdOperation& operator=(const CCmdOperation&) = delete;

    // Store the packet into the undo or the redo file; false when the file cannot be written.
    virtual bool SaveUndo(CCmdPacket& packet) { return m_undoFile.Store(packet); }
    virtual bool SaveRedo(CCmdPacket& packet) { return m_redoFile.Store(packet); }
    // Read the undo or redo file into a header-only packet; false when it cannot be read.
    virtual bool Undo();
    virtual bool Redo();

    // The bytes both files hold.
    ULONGLONG GetSize() const { return m_undoFile.GetSize() + m_redoFile.GetSize(); }
    const CMemArchive& GetUndoFile() const { return m_undoFile; }
    const CMemArchive& GetRedoFile() const { return m_redoFile; }

protected:
    CMemArchive m_undoFile;
    CMemArchive m_redoFile;
};
