/*
 * Measures an event's tick span before and after an in-place change and either commits the undo
 * register itself or moves it into a CEditRequest. The constructor takes the old span and the
 * register, so it must run before the event is touched. Commit and Cancel each set a flag that
 * turns the destructor's Commit into a no-op.
 */
#include "CEventEditScope.h"

#include <algorithm>

#include "CBeatMap.h"
#include "CEditRequest.h"
#include "CHintParam.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CStUndoRegister.h"
#include "CUpdateHint.h"
#include "CView.h"
#include "EKivHint.h"
#include "EventUtils.h"

CEventEditScope::CEventEditScope(CView* view, CMusicEvent* event, ERestores restores)
    : CEventEditScope(view ? dynamic_cast<CKivDoc*>(view->GetDocument()) : nullptr, event, restores)
{
}

CEventEditScope::CEventEditScope(CKivDoc* document, CMusicEvent* event, ERestores restores)
    : m_pDocument(document), m_pEvent(event)
{
    if (m_pDocument && event) {
        auto* midi = event->GetType() == EET_MIDI ? static_cast<CMidiEvent*>(event) : nullptr;
        m_pTrack = midi ? midi->GetTrack() : nullptr;
        if (!m_pTrack)
            m_pTrack = m_pDocument->GetSong()->FindTrack(event->GetOwnerId());
    }
    // Also reached with a null document or event, or a view of another document type; Commit then
    // returns before it touches m_pEvent.
    if (!m_pTrack) {
        m_bCancelled = true;
        return;
    }
    m_oldRange = EventRange();
    m_events.Add(event);
    if (restores == RESTORES_EVENT) {
        // Its span and key stay: no note can come to overlap it.
        m_bCheckOverlap = false;
        m_pRegister = MakeEventListRegister(*m_pDocument, *m_pTrack, m_events);
    } else {
        m_pRegister = MakeTrackRegister(*m_pDocument, *m_pTrack);
    }
}

CEventEditScope::~CEventEditScope()
{
    Commit();
}

void CEventEditScope::Cancel()
{
    m_bCancelled = true;
    if (m_pRegister)
        m_pRegister->Cancel();
    m_pRegister.reset();
}

STickRange CEventEditScope::EventRange() const
{
    const int tick = m_pEvent->GetTick();
    // The end is inclusive: tick 480 with length 120 gives {480, 599}, and length 0 counts as 1,
    // giving {480, 480}.
    return {tick, tick + std::max(m_pEvent->GetLength(), 1) - 1};
}

void CEventEditScope::Commit()
{
    if (m_bCancelled || m_bDone)
        return;
    m_bDone = true;
    STickRange range = EventRange();
    // Covers both places: a note moved from {0, 119} to {480, 599} gives {0, 599}, so views also
    // repaint where it was.
    range.from = std::min(range.from, m_oldRange.from);
    range.to = std::max(range.to, m_oldRange.to);

    auto overlaps = std::make_unique<CEventList>();
    if (m_bCheckOverlap && m_pEvent->GetType() == EET_MIDI)
        FindOverlappingEvent(static_cast<CMidiEvent*>(m_pEvent), *overlaps);
    if (!overlaps->empty()) {
        if (!m_pDocument->IsBusy(CKivDoc::BUSY_EDIT_REQUEST)) {
            auto request = std::make_unique<CEditRequest>(m_pDocument);
            request->SetInsert(nullptr, 0, TRUE);
            request->SetDelete(std::move(overlaps), &range, TRUE);
            // The request now owns the register, so this path returns without committing it.
            request->SetRegister(std::move(m_pRegister));
            m_pDocument->SubmitEditRequest(std::move(request));
            m_events.RemoveAll();
            return;
        }
        CKivDoc::SetListBlinkState(*overlaps, 0);
    }
    if (m_pRegister)
        m_pRegister->Commit();
    m_pRegister.reset();
    NotifyViews(range);
    m_events.RemoveAll();
}

void CEventEditScope::NotifyViews(STickRange range) const
{
    // The range end is inclusive, so the snap starts one tick later and its result is taken back
    // by one.
    if (m_bWholeMeasures)
        range.to = CBeatMap::GetGlobal()->SnapUp(range.to + 1, 0) - 1;
    const int id = m_pTrack->GetId();
    CUpdateHintTickRange hint(id, range);
    m_pDocument->UpdateAllViews(nullptr, MakeHint(KIVHINT_EVENTS, id), &hint);
}
