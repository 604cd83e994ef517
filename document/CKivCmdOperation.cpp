#include "CKivCmdOperation.h"

#include "CCmdAction.h"
#include "CKivCmdPacket.h"

bool CKivCmdOperation::Report(std::exception_ptr error) const
{
    if (error && m_pAction)
        m_pAction->ReportSnapshotError(error);
    return false;
}

bool CKivCmdOperation::SaveUndo(CCmdPacket& packet)
{
    return CCmdOperation::SaveUndo(packet) || Report(m_undoFile.GetLastError());
}

bool CKivCmdOperation::SaveRedo(CCmdPacket& packet)
{
    return CCmdOperation::SaveRedo(packet) || Report(m_redoFile.GetLastError());
}

bool CKivCmdOperation::SaveUndoWithTail(CCmdPacket& packet, const CMemArchive::Pieces& pieces)
{
    return m_undoFile.StoreWithTail(packet, pieces) || Report(m_undoFile.GetLastError());
}

bool CKivCmdOperation::FinishUndo()
{
    return m_undoFile.FinishStore() || Report(m_undoFile.GetLastError());
}

bool CKivCmdOperation::Undo()
{
    return Apply(m_undoFile, m_redoFile);
}

bool CKivCmdOperation::Redo()
{
    return Apply(m_redoFile, m_undoFile);
}

bool CKivCmdOperation::Apply(CMemArchive& file, CMemArchive& current)
{
    CKivCmdPacket packet(m_pAction);
    if (file.Load(packet))
        return true;
    // A snapshot refused half-way through applying leaves its part of the song half done; the
    // other snapshot of the operation holds that part as it was, and puts it back.
    if (file.FailedWhileApplying()) {
        const std::exception_ptr error = file.GetLastError();
        CKivCmdPacket back(m_pAction);
        current.Load(back);
        return Report(error);
    }
    return Report(file.GetLastError());
}
