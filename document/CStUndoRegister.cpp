#include "CStUndoRegister.h"

#include "CKivCmdOperation.h"
#include "CKivCmdPacket.h"
#include "CKivCmdStack.h"
#include "CKivDoc.h"
#include "CKivSong.h"

CStUndoRegister::CStUndoRegister(CKivDoc* document, int scope, int kind, int hintCode, int track,
                                 int value, void* data)
    : m_pDocument(document),
      m_nScope(scope),
      m_nKind(kind),
      m_nHintCode(hintCode),
      m_nTrack(track),
      m_nValue(value),
      m_pData(data),
      m_lock(document->GetSong()->Lock())
{
    // The change runs whatever becomes of the snapshot, so the document is modified from here.
    m_pDocument->SetModifiedFlag(TRUE);
    m_pOperation = std::make_unique<CKivCmdOperation>(m_pDocument);
    CKivCmdPacket packet(m_pDocument, m_nScope, m_nKind, m_nHintCode, m_nTrack, m_nValue, m_pData);
    if (!m_pOperation->SaveUndo(packet))
        m_pOperation.reset();
}

CStUndoRegister::~CStUndoRegister()
{
    Commit();
}

void CStUndoRegister::Cancel()
{
    m_pOperation.reset();
}

void CStUndoRegister::ReleaseSongLock()
{
    if (m_lock.owns_lock())
        m_lock.unlock();
}

int CStUndoRegister::Commit()
{
    int cursor = 0;
    if (m_pOperation) {
        m_pDocument->SetModifiedFlag(TRUE);
        CKivCmdPacket packet(m_pDocument, m_nScope, m_nKind, m_nHintCode, m_nTrack, m_nValue, m_pData);
        if (m_pOperation->SaveRedo(packet))
            cursor = m_pDocument->GetUndoStack()->Push(std::move(m_pOperation));
        m_pOperation.reset();
    }
    ReleaseSongLock();
    return cursor;
}
