/*
 * Supplies the behaviour that edit strategies share: clipboard calls, range variants that fall
 * back on Paste, MoveTo and Delete, and a buffer of collisions. FindCollisions sorts a list by
 * track and lets the strategy's CollectCollisions add its hits to that buffer. Hits pile up over
 * several calls until ClearBuffer.
 */
#include "CEventEdit.h"

#include <algorithm>
#include <map>
#include <memory>

#include "CKivDoc.h"
#include "CKivSong.h"
#include "CModalRunner.h"
#include "CRect.h"
#include "CStringTable.h"
#include "EventUtils.h"
#include "KivResourceIds.h"
#include "WinUi.h"

CEventEdit::CEventEdit(CKivDoc* document) : m_pDocument(document) {}

CEventEdit::~CEventEdit() = default;

CKivSong& CEventEdit::GetSong() const
{
    return *m_pDocument->GetSong();
}

BOOL CEventEdit::Copy(CEventList& list, CWnd* owner)
{
    return m_pDocument->CopyToClipboard(owner, list);
}

BOOL CEventEdit::Cut(CEventList& list, CTrack* track, CWnd* owner)
{
    // Copying comes first, so a failed copy deletes nothing.
    if (!Copy(list, owner))
        return FALSE;
    return Delete(list, track, FALSE);
}

BOOL CEventEdit::PasteAt(CEventList& list, CTrack* track, const CRect* area)
{
    if (!area)
        return FALSE;
    return PasteRange(list, track, area->left, area->right);
}

BOOL CEventEdit::PasteRange(CEventList& list, CTrack* track, int from, int /*to*/)
{
    return Paste(list, track, from);
}

// The fallback moves without shifting other events and leaves the out range unwritten, so a caller
// must give it a value beforehand.
BOOL CEventEdit::InsertShift(CEventList& list, CTrack* track, int from, int /*to*/,
                             STickRange* /*out*/)
{
    return MoveTo(list, track, from);
}

bool CEventEdit::InsertShiftFits(const CEventList& /*list*/, CTrack* /*track*/, int /*from*/, int /*to*/,
                                 const CBeatMap& /*bars*/) const
{
    return true;
}

BOOL CEventEdit::DeleteClosingGaps(CEventList& list, CTrack* track, BOOL /*flag*/)
{
    return Delete(list, track, FALSE);
}

// Reports only growth of the buffer: when a strategy skips events already buffered, finding the
// same ones again gives FALSE.
BOOL CEventEdit::FindCollisions(const CEventList& list, int tick)
{
    const size_t before = m_buffer.size();
    CollectByTrack(list, tick, m_buffer, &m_bufferRange);
    return m_buffer.size() != before;
}

void CEventEdit::ClearBuffer()
{
    m_bufferRange = {0, 0};
    m_buffer.RemoveAll();
}

// Adds to whatever the list already holds, but overwrites the range instead of widening it.
void CEventEdit::GetBuffer(CEventList& list, STickRange* range) const
{
    for (const auto& entry : m_buffer)
        list.Insert(entry.second, entry.first);
    if (range)
        *range = m_bufferRange;
}

void CEventEdit::CollectByTrack(const CEventList& list, int tick, CEventList& out,
                                STickRange* range)
{
    // One pass files every event under its track; the groups keep tick order and hold no
    // references (the caller's list keeps the events alive).
    std::map<int, std::unique_ptr<CEventList>> groups;
    for (const auto& entry : list) {
        const int id = entry.second->GetOwnerId();
        // An event without an owner has no track to be filed under, so it takes no part in the
        // search.
        if (id == CMusicEvent::NO_OWNER)
            continue;
        auto& group = groups[id];
        if (!group)
            group = std::make_unique<CEventList>(true);
        group->Insert(entry.second, entry.first);
    }
    // One lock spans all groups, so the song stays the same between tracks. A group exists only
    // once an event is put in it, so none is empty.
    CSongLock lock = GetSong().Lock();
    for (const auto& [id, group] : groups)
        CollectCollisions(*group, tick, out, range);
}

void CEventEdit::CollectCollisions(const CEventList& /*events*/, int /*tick*/, CEventList& /*out*/,
                                   STickRange* /*range*/)
{
}

void CEventEdit::Widen(STickRange* range, bool empty, int from, int to)
{
    if (!range)
        return;
    // An empty range is replaced, not joined; otherwise its initial {0, 0} would pull the start
    // down to 0. Joining {50, 150} to {100, 200} gives {50, 200}.
    if (empty) {
        *range = {from, to};
        return;
    }
    range->from = std::min(range->from, from);
    range->to = std::max(range->to, to);
}

bool CEventEdit::MoveWithinBarLimit(CEventList& list, int tick)
{
    if (MoveEventsIfFits(list, tick))
        return true;
    ShowBarLimitBox();
    return false;
}

void CEventEdit::ShowBarLimitBox()
{
    AfxMessageBox(kiv::LoadResString(IDS_BAR_LIMIT), MB_ICONHAND);
}

void CEventEdit::ShowBarLimitMessage()
{
    AfxMessageBox(kiv::LoadResString(IDS_BAR_LIMIT), MB_ICONEXCLAMATION);
}
