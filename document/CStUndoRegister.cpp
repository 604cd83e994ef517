#include "CStUndoRegister.h"

#include "CKivCmdOperation.h"
#include "CKivCmdPacket.h"
#include "CKivCmdStack.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "EditHelpers.h"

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

// ---- The typed makers ----

namespace {

// What the views are sent when an event-list register is restored.
constexpr int kEventListHintCode = 6;

}  // namespace

std::unique_ptr<CStUndoRegisterSong> MakeSongRegister(CKivDoc& document, int hintCode)
{
    return std::make_unique<CStUndoRegisterSong>(&document, kUndoScope, SNAPSHOT_SONG, hintCode, 0, 0,
                                                 document.GetSong());
}

std::unique_ptr<CStUndoRegisterTrack> MakeTrackRegister(CKivDoc& document, CTrack& track, int hintCode)
{
    return std::make_unique<CStUndoRegisterTrack>(&document, kUndoScope, SNAPSHOT_TRACK, hintCode, track.GetId(), 0,
                                                  &track);
}

std::unique_ptr<CStUndoRegisterEventList> MakeEventListRegister(CKivDoc& document, CTrack& track, CEventList& list)
{
    const int first = kiv::edit::RangeOf(list).from;
    return std::make_unique<CStUndoRegisterEventList>(&document, kUndoScope, SNAPSHOT_EVENT_LIST, kEventListHintCode,
                                                      track.GetId(), first, &list);
}
