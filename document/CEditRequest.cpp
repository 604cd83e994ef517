/*
 * Holds the lists, ranges and undo register of a waiting edit. The setters take over what they are
 * given, and the register's ownership decides how the request ends: once TakeRegister has moved it
 * out, the destructor has nothing left to abandon.
 */
#include "CEditRequest.h"

#include "CEventList.h"
#include "CRect.h"
#include "CStUndoRegister.h"
#include "CTrack.h"

CEditRequest::CEditRequest(CKivDoc* document) : m_pDocument(document) {}

CEditRequest::~CEditRequest()
{
    if (m_pRegister)
        m_pRegister->Abandon();
}

void CEditRequest::SetInsert(std::unique_ptr<CEventList> list, int tick, BOOL doInsert)
{
    m_pInsertList = std::move(list);
    m_insertRange = {tick, tick};
    m_bDoInsert = doInsert != FALSE;
}

void CEditRequest::SetInsertRect(std::unique_ptr<CEventList> list, const CRect* area, BOOL doInsert)
{
    m_pInsertList = std::move(list);
    m_insertRange = area ? STickRange{area->left, area->right} : STickRange{};
    m_keyRange = area ? STickRange{area->top, area->bottom} : STickRange{};
    m_bDoInsert = doInsert != FALSE;
}

void CEditRequest::SetDelete(std::unique_ptr<CEventList> list, const STickRange* range, BOOL doDelete)
{
    m_pDeleteList = std::move(list);
    m_deleteRange = range ? *range : STickRange{};
    m_bDoDelete = doDelete != FALSE;
}

void CEditRequest::SetRegister(std::unique_ptr<CStUndoRegister> reg)
{
    // Assigning alone would destroy the old register without abandoning it. Passing null therefore
    // cancels the current one.
    if (m_pRegister)
        m_pRegister->Abandon();
    m_pRegister = std::move(reg);
}

void CEditRequest::SetAim(const CTrack* track, int targetKey)
{
    m_bAimed = true;
    // The id is kept rather than the pointer, so the request does not depend on the track object
    // staying alive.
    m_nAimTrack = track ? track->GetId() : NO_TRACK;
    m_nAimKey = targetKey;
}

std::unique_ptr<CStUndoRegister> CEditRequest::TakeRegister()
{
    return std::move(m_pRegister);
}
