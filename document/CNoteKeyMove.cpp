#include "CNoteKeyMove.h"

#include "CBeatMap.h"
#include "CEditRequest.h"
#include "CEventList.h"
#include "CHintParam.h"
#include "CKivSong.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CStUndoRegister.h"
#include "CUpdateHint.h"
#include "EKivHint.h"
#include "EditHelpers.h"
#include "EventUtils.h"

#include <algorithm>
#include <climits>
#include <unordered_set>
#include <utility>

namespace {

// The last tick an event covers (a zero length covers its tick).
int LastTickOf(const CMusicEvent* event) { return event->GetTick() + std::max(event->GetLength(), 1) - 1; }

// From the earliest tick to the latest last tick of the list's events; {0, 0} for none.
STickRange CurrentSpan(const CEventList& list)
{
    if (list.empty())
        return {};
    STickRange span{INT_MAX, INT_MIN};
    for (const auto& [key, event] : list) {
        span.from = std::min(span.from, event->GetTick());
        span.to = std::max(span.to, LastTickOf(event));
    }
    return span;
}

void Unite(STickRange& into, STickRange range)
{
    into.from = std::min(into.from, range.from);
    into.to = std::max(into.to, range.to);
}

}  // namespace

CNoteKeyMove::CNoteKeyMove(CKivDoc& document, CMidiTrack& track, std::unique_ptr<CEventList> notes,
                           std::unique_ptr<CStUndoRegister> reg)
    : m_document(document),
      m_track(track),
      m_pNotes(std::move(notes)),
      m_pRegister(std::move(reg)),
      m_start(CurrentSpan(*m_pNotes)),
      m_nSongEnd(document.GetSong()->GetSongEnd())
{
    // The players go on reading the song between the strokes; each stroke takes the lock.
    m_pRegister->ReleaseSongLock();
}

CNoteKeyMove::~CNoteKeyMove() { Cancel(); }

bool CNoteKeyMove::FitsSong(int tick, int length)
{
    return tick >= 0 && CheckMeasureLimit(tick) && CheckRangeMeasureLimit(tick, length);
}

bool CNoteKeyMove::SetNoteKey(CMidiEvent& note, int key)
{
    key = std::clamp(key, 0, 127);
    if (!m_pRegister || key == note.GetA())
        return false;
    note.SetA(key);
    note.SetEnh(0);  // the old spelling names another pitch
    m_bMoved = true;
    return true;
}

bool CNoteKeyMove::SetNoteTick(CMidiEvent& note, int tick)
{
    if (!m_pRegister || tick == note.GetTick() || !FitsSong(tick, note.GetLength()))
        return false;
    if (!note.GetTrack())
        note.SetTrack(&m_track, false);
    if (!m_document.GetSong()->RefileEvent(&note, &m_track, tick))
        return false;
    m_bMoved = true;
    return true;
}

void CNoteKeyMove::Cancel()
{
    // Notes already moved stay moved, and the song marked so.
    if (m_pRegister && m_bMoved)
        m_pRegister->Abandon();
    else if (m_pRegister)
        m_pRegister->Cancel();
    m_pRegister.reset();
    m_pNotes.reset();
}

CKivDoc::EEditOutcome CNoteKeyMove::End(bool animate, CView* sender)
{
    std::unique_ptr<CStUndoRegister> reg = std::move(m_pRegister);
    std::unique_ptr<CEventList> notes = std::move(m_pNotes);
    if (!reg)
        return CKivDoc::EEditOutcome::Unchanged;
    if (!m_bMoved || !notes) {
        reg->Cancel();
        return CKivDoc::EEditOutcome::Unchanged;
    }
    CKivSong& song = *m_document.GetSong();
    CSongLock lock = song.Lock();
    STickRange range = CurrentSpan(*notes);
    // Each moved note takes out the notes of its key it now lies on. A note that did is never
    // taken out by a later one, so two moved notes that meet keep the earlier.
    auto doomed = std::make_unique<CEventList>();
    auto landed = std::make_unique<CEventList>();
    std::unordered_set<int> known;
    for (const auto& [key, event] : *notes) {
        auto* note = static_cast<CMidiEvent*>(event);
        if (known.count(note->GetSerial()))
            continue;
        if (!note->GetTrack())
            note->SetTrack(&m_track, false);
        bool found = false;
        FindOverlappingEvent(note, *doomed, &found, &known);
        known.insert(note->GetSerial());
        if (found)
            landed->Add(note);
    }
    notes.reset();
    if (!doomed->empty())
        Unite(range, CurrentSpan(*doomed));
    STickRange touched = range;
    Unite(touched, m_start);
    touched = kiv::edit::WholeBars(touched);
    // Inside the register: undoing the move brings the rests back. The whole bars end where the
    // next one starts; its rests stay.
    m_document.RemoveStoredRests(m_track, touched.from, std::max(touched.from, touched.to - 1));
    if (!doomed->empty() && animate && !m_document.IsBusy(CKivDoc::BUSY_EDIT_REQUEST)) {
        const int first = landed->empty() ? range.from : landed->begin()->first;
        auto request = std::make_unique<CEditRequest>(&m_document);
        request->SetInsert(std::move(landed), first, FALSE);
        request->SetDelete(std::move(doomed), &range, TRUE);
        request->SetRegister(std::move(reg));
        lock.unlock();
        m_document.SubmitEditRequest(std::move(request));
        return CKivDoc::EEditOutcome::Animated;
    }
    if (!doomed->empty()) {
        // No blinking now (an undo, a closing window): the notes go at once, in the same step.
        m_document.DeleteEvents(*doomed, FALSE, FALSE, TRUE);
        doomed.reset();
    }
    reg->Commit();
    reg.reset();
    lock.unlock();
    m_document.SetModifiedFlag(TRUE);
    int track = m_track.GetId();
    const int end = song.GetSongEnd();
    if (end != m_nSongEnd) {
        Unite(touched, {std::min(end, m_nSongEnd), std::max(end, m_nSongEnd)});
        track = KIVHINT_ALL_TRACKS;
    }
    CUpdateHintTickRange hint(track, touched);
    m_document.UpdateViews(sender, MakeHint(KIVHINT_EVENTS, track), &hint);
    return CKivDoc::EEditOutcome::Done;
}
