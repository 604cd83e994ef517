#pragma once
// An operation whose snapshots the action writes and applies; a file that cannot be written or
// read is reported through the action.
#include "CCmdOperation.h"

class CCmdAction;

class CKivCmdOperation : public CCmdOperation {
public:
    explicit CKivCmdOperation(CCmdAction* action) : m_pAction(action) {}

    bool SaveUndo(CCmdPacket& packet) override;
    bool SaveRedo(CCmdPacket& packet) override;
    // The header comes from the file; the action then reads and applies the body.
    bool Undo() override;
    bool Redo() override;

private:
    bool Report(const CMemArchive& file, bool ok) const;

    CCmdAction* m_pAction;
};
