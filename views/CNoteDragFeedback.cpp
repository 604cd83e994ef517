/*
 * Keeps one event as the ghost note and moves that event itself, so its tick and key are the
 * ghost's position. SetEvent supplies the note, Show places it unconditionally, Track then follows
 * the mouse, and Hide stops the drawing but keeps the event. Two replaceable callbacks, separate
 * from the class, supply new notes and hear about the TAB staff.
 */
#include "CNoteDragFeedback.h"

#include "CBeatMap.h"
#include "CMidiEvent.h"
#include "CPianoView.h"

#include <algorithm>

namespace {

NoteInputSource& InputSource()
{
    static NoteInputSource source;
    return source;
}

TabInputSink& TabSink()
{
    static TabInputSink sink;
    return sink;
}

}  // namespace

void SetNoteInputSource(NoteInputSource source) { InputSource() = std::move(source); }

void SetTabInputSink(TabInputSink sink) { TabSink() = std::move(sink); }

void TellTabInput(bool overTab)
{
    if (TabSink())
        TabSink()(overTab);
}

CMidiEvent* MakeNoteInputItem()
{
    if (InputSource())
        return InputSource()();
    return new CMidiEvent(0, 0, 0, MEK_NOTE, 60, 100, 0, g_nTickResolution);
}

void CNoteDragFeedback::SetEvent(CMidiEvent* event)
{
    // The new reference is taken before the old one is released, so setting the event already held
    // cannot destroy it in between.
    if (event)
        event->AddRef();
    ReleaseEvent();
    m_pEvent = event;
    m_colour = m_pView->GetTrackNoteColour();
}

void CNoteDragFeedback::ReleaseEvent()
{
    if (!m_pEvent)
        return;
    CMidiEvent* event = m_pEvent;
    // The member is cleared first, so nothing reached from Release can find the departing event
    // here.
    m_pEvent = nullptr;
    event->Release();
}

void CNoteDragFeedback::Show(CPoint layout)
{
    if (!m_pEvent)
        return;
    m_lastPoint = CPoint(0, 0);
    MoveTo(layout, true);
    m_bShown = true;
}

void CNoteDragFeedback::Track(CPoint layout)
{
    if (m_pEvent && m_bShown && MoveTo(layout, false))
        InvalidateNote(true);
}

void CNoteDragFeedback::Hide()
{
    if (!m_bShown)
        return;
    // Cleared before the invalidation, so the repaint erases the note and Draw adds nothing.
    m_bShown = false;
    InvalidateNote(true);
}

void CNoteDragFeedback::Draw(CDC* dc, const CRect* clip)
{
    if (m_bShown && m_pEvent)
        m_pView->DrawNote(dc, m_pEvent, m_colour, clip);
}

bool CNoteDragFeedback::MoveTo(CPoint layout, bool forced)
{
    if (!m_pEvent)
        return false;
    const CBeatMap& beats = *CBeatMap::GetGlobal();
    // Down to the grid step counted from the bar's start, where the grid lines are drawn.
    int tick = beats.SnapDown(std::max(m_pView->XToTick(layout.x - m_pView->GetOrigin().x), 0),
                              m_pView->GetGridTicks(true));
    const int end = CPianoView::BarStartTick(CPianoView::kLastBar);
    const int length = std::max(m_pEvent->GetLength(), 1);
    // A note running past the end is moved back, not shortened: with length 480 the last tick
    // allowed is end - 480. One longer than the whole range starts at 0.
    if (tick + length - 1 >= end)
        tick = std::max(end - length, 0);
    const int key = m_pView->YToKey(layout.y);
    // Returning early while step and row stay the same spares a repaint for each small mouse move.
    if ((key == -1 || key == m_pEvent->GetA()) && tick == m_pEvent->GetTick() && !forced)
        return false;
    // The old place must be invalidated before the key and tick change, since the rectangle is
    // found from the event.
    if (!forced)
        InvalidateNote(false);
    if (key != -1)
        m_pEvent->SetA(key);
    m_pEvent->SetTick(tick);
    InvalidateNote(true);
    m_lastPoint = layout;
    return true;
}

void CNoteDragFeedback::InvalidateNote(bool erase)
{
    if (m_pEvent && m_pView->m_hWnd)
        m_pView->InvalidateNote(m_pEvent, erase);
}
