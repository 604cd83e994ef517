#pragma once
// An operation whose snapshots the action writes and applies; a file that cannot be written or
// read is reported through the action, and one that fails half-way through applying is undone by
// the other file of the operation, which holds the state it left.
#include <exception>

#include "CCmdOperation.h"

class CCmdAction;

class CKivCmdOperation : public CCmdOperation {
public:
    explicit CKivCmdOperation(CCmdAction* action) : m_pAction(action) {}

    bool SaveUndo(CCmdPacket& packet) override;
    bool SaveRedo(CCmdPacket& packet) override;
    // SaveUndo through CMemArchive::StoreWithTail, and the wait for its tail.
    bool SaveUndoWithTail(CCmdPacket& packet, const CMemArchive::Pieces& pieces);
    bool FinishUndo();
    // The header comes from the file; the action then reads and applies the body.
    bool Undo() override;
    bool Redo() override;

private:
    // Loads the file; when it fails half-way through applying, loads the other one (current: the
    // state the song was in) to put the song back.
    bool Apply(CMemArchive& file, CMemArchive& current);
    // Reports the error through the action (when there is one); false.
    bool Report(std::exception_ptr error) const;

    CCmdAction* m_pAction;
};
