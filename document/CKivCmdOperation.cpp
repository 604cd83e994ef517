#include "CKivCmdOperation.h"

#include "CCmdAction.h"
#include "CKivCmdPacket.h"

bool CKivCmdOperation::Report(const CMemArchive& file, bool ok) const
{
    if (!ok && file.GetLastError() && m_pAction)
        m_pAction->ReportSnapshotError(file.GetLastError());
    return ok;
}

bool CKivCmdOperation::SaveUndo(CCmdPacket& packet)
{
    return Report(m_undoFile, CCmdOperation::SaveUndo(packet));
}

bool CKivCmdOperation::SaveRedo(CCmdPacket& packet)
{
    return Report(m_redoFile, CCmdOperation::SaveRedo(packet));
}

bool CKivCmdOperation::Undo()
{
    CKivCmdPacket packet(m_pAction);
    return Report(m_undoFile, m_undoFile.Load(packet));
}

bool CKivCmdOperation::Redo()
{
    CKivCmdPacket packet(m_pAction);
    return Report(m_redoFile, m_redoFile.Load(packet));
}
