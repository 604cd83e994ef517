#include "CSingleNoteItem.h"

#include "CMidiEvent.h"

CSingleNoteItem::~CSingleNoteItem()
{
    Unlink();
}

std::unique_ptr<CAbstractScoreItem> CSingleNoteItem::Clone() const
{
    return std::make_unique<CSingleNoteItem>(*this);
}

void CSingleNoteItem::LinkNext(CSingleNoteItem* piece)
{
    if (m_pTieNext == piece)
        return;
    if (m_pTieNext && piece && m_pTieNext->IsPseudoTie()) {
        if (piece->GetTick() > m_pTieNext->GetTick()) {
            m_pTieNext->LinkNext(piece);
            return;
        }
        if (piece->GetTick() < m_pTieNext->GetTick())
            piece->LinkNext(m_pTieNext);
    }
    UnlinkNext();
    m_pTieNext = piece;
    if (piece)
        piece->LinkPrevious(this);
}

void CSingleNoteItem::LinkPrevious(CSingleNoteItem* piece)
{
    if (m_pTiePrevious == piece)
        return;
    UnlinkPrevious();
    m_pTiePrevious = piece;
    if (piece)
        piece->LinkNext(this);
}

void CSingleNoteItem::Unlink()
{
    CSingleNoteItem* previous = m_pTiePrevious;
    CSingleNoteItem* next = m_pTieNext;
    UnlinkPrevious();
    UnlinkNext();
    if (previous && next)
        previous->LinkNext(next);
}

void CSingleNoteItem::UnlinkNext()
{
    if (m_pTieNext && m_pTieNext->m_pTiePrevious == this)
        m_pTieNext->m_pTiePrevious = nullptr;
    m_pTieNext = nullptr;
}

void CSingleNoteItem::UnlinkPrevious()
{
    if (m_pTiePrevious && m_pTiePrevious->m_pTieNext == this)
        m_pTiePrevious->m_pTieNext = nullptr;
    m_pTiePrevious = nullptr;
}

void CSingleNoteItem::DetachTies()
{
    UnlinkPrevious();
    UnlinkNext();
}

bool CSingleNoteItem::IsPseudoTie() const
{
    return m_pTiePrevious && m_pTiePrevious->GetEvent() == GetEvent();
}

CString CSingleNoteItem::Describe() const
{
    const auto serial = [](const CSingleNoteItem* piece) {
        return piece && piece->GetEvent() ? piece->GetEvent()->GetSerial() : -1;
    };
    return FormatString("%s\r\nTie(From:%d To:%d isPseudo:%d)", COneNoteItem::Describe().c_str(), serial(m_pTiePrevious),
                        serial(m_pTieNext), IsPseudoTie() ? 1 : 0);
}
