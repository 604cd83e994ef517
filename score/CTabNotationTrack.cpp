#include "CTabNotationTrack.h"

#include <algorithm>
#include <climits>
#include <future>
#include <map>
#include <set>

#include "CBeamNoteItem.h"
#include "CEventList.h"
#include "CHintParam.h"
#include "CKivDoc.h"
#include "CKivMultiTrView.h"
#include "CKivSong.h"
#include "CMainFrameLink.h"
#include "CMidiEvent.h"
#include "CMidiPart.h"
#include "CMidiTrack.h"
#include "CNotationInterpreter.h"
#include "CNoteDragFeedback.h"
#include "CScoreItemArray.h"
#include "CStaffInsertTracker.h"
#include "CStUndoRegister.h"
#include "CTabNoteItem.h"
#include "CUpdateHint.h"
#include "EEditTool.h"
#include "EKivHint.h"
#include "GuitarTuning.h"
#include "SmallObjectPool.h"

namespace {

constexpr int kTabClefCode = 13;
// Notes go into bars before this one, as on the staff.
constexpr int kTabLastMeasure = 999;

int TabStepFloor(int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

}  // namespace

// The tablature's symbols: every note in TAB notes, each on the string of its track. It has an
// interpreter of its own, so that the tablature is built on a second thread while the staff is
// built on the first; it then touches the row only through what does not change meanwhile.
class CTabNotationTrack::CTablatureInterpretee : public CStaffInterpretee {
public:
    CTablatureInterpretee(CTabNotationTrack& row, CSong& song, CMidiTrack& track)
        : CStaffInterpretee(song, track, row), m_row(row)
    {
    }

    std::unique_ptr<CSingleNoteItem> NewNoteItem() override { return std::make_unique<CTabNoteItem>(&GetStaff()); }
    std::unique_ptr<CSingleNoteItem> NewBeamedNoteItem() override
    {
        return std::make_unique<CBeamNoteItem<CTabNoteItem>>(&GetStaff());
    }
    // The tablature shows the notes alone: a stored rest stands on the staff above.
    CRestItem* AddStoredRestItem(CMidiEvent* event, CScoreItemArray& array) override { return nullptr; }
    CSingleNoteItem* AddNoteItem(int tick, int length, CMidiEvent* event, CScoreItemArray& array) override
    {
        return PlaceOnTrackString(CStaffInterpretee::AddNoteItem(tick, length, event, array), event, array);
    }
    // Short notes come this way: they must reach their track's string as every other note does,
    // or they show where the pitch would lie first on the neck.
    CSingleNoteItem* AddBeamableNoteItem(int tick, int length, CMidiEvent* event, CScoreItemArray& array) override
    {
        return PlaceOnTrackString(CStaffInterpretee::AddBeamableNoteItem(tick, length, event, array), event, array);
    }
    void OnNoteSplit(CSingleNoteItem* first, CSingleNoteItem* second) override
    {
        for (CSingleNoteItem* piece : {first, second})
            if (CTabNoteItem* tab = piece ? piece->AsTabNote() : nullptr)
                if (const int string = m_row.StringOfEvent(tab->GetEvent()); string > 0)
                    tab->SetString(string, true);
    }
    void CopyItemData(const CAbstractScoreItem* from, CAbstractScoreItem* to) override
    {
        CStaffInterpretee::CopyItemData(from, to);
        CTabNoteItem* tab = AsTabNoteItem(to);
        const CTabNoteItem* source = AsTabNoteItem(from);
        if (tab && source) {
            tab->CopyTabPosition(source);
            tab->SetString(source->GetString(), true);
        }
    }
    // A piece made plain where it stands is a copy of a note of this staff; its string is still
    // the one of its track, which it takes again rather than trust the copy.
    void CopyItemDataInPlace(CAbstractScoreItem* item) override
    {
        if (CTabNoteItem* tab = AsTabNoteItem(item)) {
            const int string = m_row.StringOfEvent(tab->GetEvent());
            tab->SetString(string > 0 ? string : tab->GetString(), true);
        }
    }

    // The row's pointers at symbols, taken before a clear runs beside the staff's (which may
    // change them); the clear notes which of them it deleted.
    void HoldRowItems() { m_held = m_row.HeldItems(); m_removed.fill(false); }
    // The row forgets the symbols the clear deleted. Back on the row's thread.
    void ForgetRemovedItems()
    {
        for (size_t i = 0; i < m_held.size(); ++i)
            if (m_removed[i])
                m_row.ForgetTabItem(m_held[i]);
        m_removed.fill(false);
    }

protected:
    void OnItemRemoving(CAbstractScoreItem* item) override
    {
        for (size_t i = 0; i < m_held.size(); ++i)
            if (item == m_held[i])
                m_removed[i] = true;
    }

private:
    // The new symbol on its track's string; a note of no string track is shown on the staff only.
    CSingleNoteItem* PlaceOnTrackString(CSingleNoteItem* item, const CMidiEvent* event, CScoreItemArray& array)
    {
        if (!item)
            return item;
        CTabNoteItem* tab = AsTabNoteItem(item);
        if (const int string = m_row.StringOfEvent(event); tab && string > 0) {
            tab->SetString(string, true);
            return item;
        }
        array.Remove(item);
        return nullptr;
    }

    CTabNotationTrack& m_row;
    std::array<const CAbstractScoreItem*, 3> m_held{};
    std::array<bool, 3> m_removed{};
};

// Both staves' symbols from the six string tracks: the staff in notation, the tablature in TAB
// notes.
class CTabNotationTrack::CTabRowInterpretee : public CStaffInterpretee {
public:
    CTabRowInterpretee(CTabNotationTrack& row, CSong& song, CMidiTrack& track)
        : CStaffInterpretee(song, track, row), m_row(row), m_tablature(row, song, track)
    {
    }
    ~CTabRowInterpretee() override { GetItems().RemoveAll(); }

    CScoreItemArray& GetTabItems() { return m_tablature.GetItems(); }
    CScoreItemArray& GetStaffItems(int staff) override { return staff == 1 ? GetItems() : GetTabItems(); }

    // The staff and the tablature are built from the same events into arrays of their own, each
    // by its own interpreter: the tablature on a second thread. The caller holds the song lock,
    // so the events stay as they are; both threads only read them and the song.
    std::pair<int, int> Reinterpret(std::pair<int, int> range) override
    {
        CNotationInterpreter& interpreter = GetInterpreter();
        CNotationInterpreter& tabInterpreter = m_tablature.GetInterpreter();
        CScoreItemArray& staff = GetItems();
        CScoreItemArray& tablature = GetTabItems();
        m_tablature.HoldRowItems();
        // Both clears run on threads of their own while this one gathers the strings' events of
        // the range; those of the measures the clears add at either end follow.
        // A whole array's symbols are not deleted here: they are handed over, and deleted on a
        // thread of their own while both arrays are built anew.
        auto tabCleared = std::async(std::launch::async,
                                     [&] { return m_tablature.ClearForReinterpret(tablature, range, &m_tabGraveyard); });
        auto staffCleared = std::async(std::launch::async,
                                       [&] { return ClearForReinterpret(staff, range, &m_staffGraveyard); });
        // The strings' events in tick order, only referenced: the song's lists stay as they are.
        // The ranges gathered one after another do not meet, so that the events of a tick keep
        // the order of their strings.
        CEventList events(true);
        const auto gather = [&](int from, int to) {
            if (from > to)
                return;
            for (int string = 1; string <= GuitarTuning::kStrings; ++string) {
                CMidiTrack* track = m_row.GetStringTrack(string);
                if (!track)
                    continue;
                for (const auto& entry : track->GetParts()) {
                    const CPart* part = entry.second.get();
                    if (GetPartClassCode(part) != 2)
                        continue;
                    const CEventList& list = part->GetEvents();
                    for (auto it = list.lower_bound(from), last = list.upper_bound(to); it != last; ++it)
                        events.Insert(it->second, it->first);
                }
            }
        };
        gather(range.first, range.second);
        const std::pair<int, int> staffRange = staffCleared.get();
        const std::pair<int, int> tabRange = tabCleared.get();
        m_tablature.ForgetRemovedItems();
        std::future<void> buried;
        if (!m_staffGraveyard.empty() || !m_tabGraveyard.empty())
            buried = std::async(std::launch::async, [this] {
                m_staffGraveyard.RemoveAll();
                m_tabGraveyard.RemoveAll();
            });
        const std::pair<int, int> both{std::min(staffRange.first, tabRange.first), std::max(staffRange.second, tabRange.second)};
        if (range.first <= range.second) {
            gather(both.first, range.first - 1);
            gather(range.second + 1, both.second);
        } else {
            gather(both.first, both.second);
        }
        // The list builds its index of serials (for ties) when first asked: here, before both
        // threads read it.
        events.FindBySerial(0);
        // Each thread takes its blocks in runs: the two would otherwise meet on the pool's lock
        // at every symbol and fill the same cache lines. The tablature takes no computed rests.
        auto tabBuilt = std::async(std::launch::async, [&] {
            kiv::PoolBatch batch;
            tabInterpreter.SetRange(tabRange.first, tabRange.second);
            if (tabInterpreter.RunPart(events, tablature))
                tablature.SetChanged(true);
        });
        {
            kiv::PoolBatch batch;
            interpreter.SetRange(staffRange.first, staffRange.second);
            int result = interpreter.RunOnlyPart(events, staff);
            if (interpreter.AddRepeatMarks(staff))
                result = 1;
            if (result)
                staff.SetChanged(true);
        }
        tabBuilt.get();
        if (buried.valid())
            buried.get();
        return both;
    }

protected:
    void OnItemRemoving(CAbstractScoreItem* item) override { m_row.ForgetTabItem(item); }

private:
    CTabNotationTrack& m_row;
    CTablatureInterpretee m_tablature;
    // The symbols of a whole array cleared, until they are deleted beside the build.
    CScoreItemArray m_staffGraveyard;
    CScoreItemArray m_tabGraveyard;
};

CTabNotationTrack::CTabNotationTrack(CKivMultiTrView* view, CTrack* track) : CStaveNotationTrack(view, track)
{
    m_nSecondStaffLines = kTabStaffLines;
    RefillStrings();
}

CTabNotationTrack::~CTabNotationTrack()
{
    EndFretDrag(false);
    ReleaseSymbols();
}

std::unique_ptr<CStaffInterpretee> CTabNotationTrack::CreateInterpretee()
{
    return std::make_unique<CTabRowInterpretee>(*this, *m_pSong, *m_pMidiTrack);
}

CTabNotationTrack::CTabRowInterpretee* CTabNotationTrack::TabInterpretee() const
{
    return static_cast<CTabRowInterpretee*>(GetInterpretee());
}

std::array<const CAbstractScoreItem*, 3> CTabNotationTrack::HeldItems() const
{
    return {GetPressedItem(), GetHoverItem(), m_pFretNote};
}

void CTabNotationTrack::ForgetTabItem(const CAbstractScoreItem* item)
{
    ForgetItem(item);
    if (m_pFretNote == item)
        m_pFretNote = nullptr;
}

void CTabNotationTrack::RefillStrings()
{
    m_stringTracks.fill(nullptr);
    CTrackList strings;
    if (!m_pSong || !m_pSong->GetTabTracks(strings))
        return;
    size_t index = 0;
    for (CTrack* track : strings)
        if (index < m_stringTracks.size())
            m_stringTracks[index++] = dynamic_cast<CMidiTrack*>(track);
}

void CTabNotationTrack::CollectNoteKeys(NoteKeySet& keys) const
{
    for (const CMidiTrack* track : m_stringTracks)
        if (track)
            AddNoteKeys(*track, keys);
}

CMidiTrack* CTabNotationTrack::GetStringTrack(int string) const
{
    return string >= 1 && string <= GuitarTuning::kStrings ? m_stringTracks[size_t(string - 1)] : nullptr;
}

int CTabNotationTrack::StringOfEvent(const CMidiEvent* event) const
{
    if (!event)
        return 0;
    for (int string = 1; string <= GuitarTuning::kStrings; ++string)
        if (const CMidiTrack* track = GetStringTrack(string); track && track->GetId() == event->GetOwnerId())
            return string;
    return 0;
}

CScoreItemArray* CTabNotationTrack::GetTabItems() const
{
    CTabRowInterpretee* interpretee = TabInterpretee();
    return interpretee ? &interpretee->GetTabItems() : nullptr;
}

// ---- Geometry ----

int CTabNotationTrack::GetStaffHeight() const { return m_nStaffHeight + m_nLineSpacing; }

int CTabNotationTrack::StringAtY(int y) const
{
    if (m_nStepHeight <= 0)
        return 1;
    const int tabTop = GetStaffOrigin(1).y;
    int count = std::max(TabStepFloor(GetStaffHeight() + tabTop - y, m_nStepHeight), 0);
    if (count % 2)
        ++count;
    return std::clamp(GuitarTuning::kStrings - count / 2, 1, GuitarTuning::kStrings);
}

bool CTabNotationTrack::HitNotePosition(CScoreCanvas& dc, CPoint point, SNotePosition& out)
{
    const int tabTop = GetStaffOrigin(1).y;
    // A staff note is not dragged into the tablature.
    CAbstractScoreItem* floating = GetTracker().GetSymbol();
    if (point.y >= tabTop - m_nLineSpacing && floating && floating->GetKind() == SIK_SINGLE_NOTE)
        point.y = tabTop - m_nLineSpacing - 1;
    if (!CStaveNotationTrack::HitNotePosition(dc, point, out))
        return false;
    if (point.y >= tabTop) {
        const int string = StringAtY(point.y);
        out.staff = 2;
        out.note = out.key = GetOpenNote(string);
    }
    return true;
}

// ---- Symbols ----

void CTabNotationTrack::Relayout(CScoreCanvas& dc, CPoint origin, bool force)
{
    RefillStrings();
    CStaveNotationTrack::Relayout(dc, origin, force);
    if (CScoreItemArray* tab = GetTabItems())
        tab->SetLayoutStale();
}

void CTabNotationTrack::DrawSecondStaffHeader(CScoreCanvas& dc)
{
    DrawStaffLines(dc, m_staffOrigin[1], m_nSecondStaffLines);
    DrawClef(dc, 1, m_staffOrigin[1]);
}

int CTabNotationTrack::DrawKeySignature(CScoreCanvas& dc, int clef, const CScale& scale, CPoint origin)
{
    // The tablature shows frets, never a key.
    return clef == kTabClefCode ? 0 : CStaveNotationTrack::DrawKeySignature(dc, clef, scale, origin);
}

void CTabNotationTrack::SelectEventsInRange(CScoreCanvas& dc, const CRect& rect)
{
    if (!m_pSong || m_pSong->GetPosition(CSong::POS_RANGE_START) >= m_pSong->GetPosition(CSong::POS_RANGE_END))
        return;
    for (int staff : {1, 2})
        if (const CScoreItemArray* items = GetStaffItems(staff))
            RubberBandSelect(dc, rect, *items);
    if (CKivDoc* doc = m_pView->GetKivDoc())
        doc->GetFrame().PaletteSelectionChanged(m_pSong);
}

bool CTabNotationTrack::FindItemsOfEvent(const CMidiEvent* event, CScoreItemArray& out) const
{
    bool found = CStaveNotationTrack::FindItemsOfEvent(event, out);
    if (const CScoreItemArray* tab = GetTabItems())
        found = tab->CollectItemsOfEvent(event, out) || found;
    return found;
}

CAbstractScoreItem* CTabNotationTrack::FindItemOfEvent(const CMidiEvent* event) const
{
    if (CAbstractScoreItem* item = CStaveNotationTrack::FindItemOfEvent(event))
        return item;
    const CScoreItemArray* tab = GetTabItems();
    return tab ? tab->FindItemOfEvent(event) : nullptr;
}

CScoreItemArray* CTabNotationTrack::GetStaffItems(int staff) const
{
    return staff == 1 ? GetItemArray() : GetTabItems();
}

CAbstractScoreItem* CTabNotationTrack::ItemAtPoint(CScoreCanvas& dc, CPoint point, int* tickOut)
{
    int tick = 0;
    CAbstractScoreItem* item = CStaveNotationTrack::ItemAtPoint(dc, point, &tick);
    if (tickOut)
        *tickOut = tick;
    const CScoreItemArray* tab = GetTabItems();
    if (item || !tab || GetUserValue() == 2 || point.x < 0)
        return item;
    const CPoint at(point.x - GetOrigin().x, point.y - GetOrigin().y);
    auto first = tab->lower_bound(tick);
    if (first != tab->begin())
        first = tab->lower_bound(std::prev(first)->first);
    for (auto it = first; it != tab->end(); ++it)
        if (it->second->HitTest(dc, at))
            return it->second;
    return nullptr;
}

// ---- Fret editing ----

bool CTabNotationTrack::IsDragging() const { return m_bFretDragging || CStaveNotationTrack::IsDragging(); }

void CTabNotationTrack::StartFretAudition(const CTabNoteItem& note)
{
    StaffAudition& audition = GetStaffAudition();
    const CMidiTrack* track = GetStringTrack(note.GetString());
    const int key = note.GetEventNote();
    if (!track || key < 0 || key > 127 || audition.key != -1)
        return;
    audition = StaffAudition{key, track->GetPort(), track->GetChannel()};
    m_pView->PlayNoteOn(audition.key, audition.port, audition.channel);
}

bool CTabNotationTrack::OnLButtonDown(CScoreCanvas& dc, UINT flags, CPoint point)
{
    CKivDoc* doc = m_pView->GetKivDoc();
    if (!doc || !m_pSong)
        return false;
    if (doc->GetEditTool() == EDIT_TOOL_ARROW) {
        auto* note = dynamic_cast<CTabNoteItem*>(ItemAtPoint(dc, point, nullptr));
        CMidiEvent* event = note ? note->GetEvent() : nullptr;
        CMidiTrack* track = note ? GetStringTrack(StringOfEvent(event)) : nullptr;
        if (note && (note->GetFret() == -1 || !event || !track))
            return true;
        if (note) {
            EndFretDrag(false);
            // The undo step holds the track as it was at the press; the players go on reading
            // the song between the drag's steps, each of which takes the lock.
            m_bModifiedAtPress = doc->IsModified() != FALSE;
            m_pFretRegister = MakeTrackRegister(*doc, *track);
            m_pFretRegister->ReleaseSongLock();
            note->SetDraggingFret(true);
            m_pFretNote = note;
            m_fretDragPoint = point;
            m_bFretDragging = true;
            m_nPressedFret = note->GetFret();
            if (!event->IsSelected())
                doc->SelectEvent(event, 1, nullptr, FALSE);
            StartFretAudition(*note);
            return true;
        }
    }
    if (doc->GetEditTool() == EDIT_TOOL_PENCIL && GetTracker().IsShown()) {
        // The floating TAB note takes its place at the press; dragging then chooses its fret
        // before it is dropped.
        GetTracker().Track(dc, point);
        auto* floating = dynamic_cast<CTabNoteItem*>(GetTracker().GetSymbol());
        if (floating && floating->GetFret() >= 0) {
            floating->SetDraggingFret(true);
            m_pFretNote = floating;
            m_fretDragPoint = point;
            m_bFretDragging = true;
            m_nPressedFret = floating->GetFret();
            StartFretAudition(*floating);
            return true;
        }
    }
    return CStaveNotationTrack::OnLButtonDown(dc, flags, point);
}

bool CTabNotationTrack::DragFret(CScoreCanvas& dc, CTabNoteItem* note, CPoint point)
{
    if (!note || !note->IsDraggingFret())
        return false;
    const int steps = (point.y - m_fretDragPoint.y) / kPixelsPerFret;
    if (steps == 0)
        return true;
    bool changed = false;
    {
        CSongLock lock = m_pSong->Lock();
        changed = note->ChangeFret(-steps);
    }
    if (changed) {
        StopStaffAudition();
        StartFretAudition(*note);
        RedrawItem(dc, note);
        note->LayoutInRow(dc, 0);
        RedrawItem(dc, note);
        m_pView->UpdateWindow();
    }
    m_fretDragPoint = point;
    return true;
}

bool CTabNotationTrack::OnMouseMove(CScoreCanvas& dc, UINT flags, CPoint point)
{
    if (m_bFretDragging && m_pFretNote)
        return DragFret(dc, m_pFretNote, point);
    CKivDoc* doc = m_pView->GetKivDoc();
    if (doc && doc->GetEditTool() == EDIT_TOOL_PENCIL) {
        const CRect rect = GetRect();
        const bool inRow = rect.PtInRect(point) != FALSE;
        const bool overTab = inRow && point.y >= GetStaffOrigin(1).y;
        const CAbstractScoreItem* floating = GetTracker().IsShown() ? GetTracker().GetSymbol() : nullptr;
        const int kind = floating ? floating->GetKind() : -1;
        const bool mismatch = inRow ? (kind == SIK_SINGLE_NOTE && overTab) || (kind == SIK_TAB_NOTE && !overTab)
                                    : kind == SIK_TAB_NOTE;
        // The next floating symbol is of the staff under the pointer.
        if (mismatch) {
            CStaveNotationTrack::OnCancelMode(dc, point);
            TellTabInput(overTab);
        }
        m_bTabInput = overTab;
    }
    return CStaveNotationTrack::OnMouseMove(dc, flags, point);
}

void CTabNotationTrack::EndFretDrag(bool commit)
{
    if (!m_bFretDragging && !m_pFretRegister)
        return;
    CTabNoteItem* note = m_pFretNote;
    CMidiEvent* event = note ? note->GetEvent() : nullptr;
    const bool changed = note && note->GetFret() != m_nPressedFret;
    if (note && changed && !commit) {
        // What the drag changed goes back: nothing of it is recorded.
        CSongLock lock = m_pSong->Lock();
        note->ChangeFret(m_nPressedFret - note->GetFret());
    }
    if (note)
        note->SetDraggingFret(false);
    std::unique_ptr<CStUndoRegister> reg = std::move(m_pFretRegister);
    CKivDoc* doc = m_pView ? m_pView->GetKivDoc() : nullptr;
    if (reg) {
        if (commit && changed) {
            CSongLock lock = m_pSong->Lock();
            reg->Commit();
        } else {
            reg->Cancel();
            if (doc && !m_bModifiedAtPress)
                doc->SetModifiedFlag(FALSE);
        }
    }
    m_bFretDragging = false;
    m_fretDragPoint = CPoint(0, 0);
    m_nPressedFret = -2;
    m_pFretNote = nullptr;
    if (commit && changed && doc && event) {
        doc->SetModifiedFlag(TRUE);
        std::vector<int> ids{m_pMidiTrack->GetId()};
        if (CMidiTrack* track = GetStringTrack(StringOfEvent(event)))
            ids.push_back(track->GetId());
        CUpdateHintTickRange hint(ids, {event->GetTick(), event->GetTick() + std::max(event->GetLength() - 1, 0)});
        doc->UpdateViews(nullptr, MakeHint(KIVHINT_EVENTS, KIVHINT_ALL_TRACKS), &hint);
    }
}

bool CTabNotationTrack::OnLButtonUp(CScoreCanvas& dc, UINT flags, CPoint point)
{
    if (!m_bFretDragging)
        return CStaveNotationTrack::OnLButtonUp(dc, flags, point);
    StopStaffAudition();
    if (!m_pFretRegister) {
        // The pencil's floating note has its fret: it is dropped as the pencil drops notes.
        if (m_pFretNote)
            m_pFretNote->SetDraggingFret(false);
        m_bFretDragging = false;
        m_pFretNote = nullptr;
        m_nPressedFret = -2;
        return CStaveNotationTrack::OnLButtonUp(dc, flags, point);
    }
    EndFretDrag(true);
    return true;
}

bool CTabNotationTrack::OnCancelMode(CScoreCanvas& dc, CPoint point)
{
    const bool dragging = m_bFretDragging;
    EndFretDrag(false);
    if (m_bTabInput)
        TellTabInput(false);
    m_bTabInput = false;
    return CStaveNotationTrack::OnCancelMode(dc, point) || dragging;
}

bool CTabNotationTrack::OnKeyDown(CScoreCanvas& dc, UINT ch, UINT repeat, UINT flags)
{
    CKivDoc* doc = m_pView->GetKivDoc();
    if ((ch != VK_UP && ch != VK_DOWN) || !doc || !m_pSong)
        return CStaveNotationTrack::OnKeyDown(dc, ch, repeat, flags);
    const CScoreItemArray* tab = GetTabItems();
    // The TAB symbols of the selected notes, one for each note (its tied pieces share it).
    std::vector<CTabNoteItem*> notes;
    std::set<const CMidiTrack*> tracks;
    if (tab) {
        CEventList selected(true);
        m_pSong->GetSelectedTrackEvents(selected, nullptr, true);
        std::set<const CMidiEvent*> seen;
        for (const auto& [tick, event] : selected) {
            auto* note = dynamic_cast<CMidiEvent*>(event);
            if (!note || note->GetKind() != MEK_NOTE || !seen.insert(note).second)
                continue;
            auto* item = dynamic_cast<CTabNoteItem*>(tab->FindItemOfEvent(note));
            CMidiTrack* track = GetStringTrack(StringOfEvent(note));
            if (item && track) {
                notes.push_back(item);
                tracks.insert(track);
            }
        }
    }
    if (notes.empty())
        return CStaveNotationTrack::OnKeyDown(dc, ch, repeat, flags);
    const bool wasModified = doc->IsModified() != FALSE;
    STickRange range{INT_MAX, INT_MIN};
    {
        std::unique_ptr<CStUndoRegister> reg;
        if (tracks.size() == 1)
            reg = MakeTrackRegister(*doc, *const_cast<CMidiTrack*>(*tracks.begin()));
        else
            reg = MakeSongRegister(*doc);
        for (CTabNoteItem* item : notes) {
            const int fret = item->GetFret();
            item->OnKeyDown(dc, ch, repeat, flags);
            if (item->GetFret() != fret) {
                range.from = std::min(range.from, item->GetEvent()->GetTick());
                range.to = std::max(range.to, item->GetEvent()->GetTick() + std::max(item->GetEvent()->GetLength() - 1, 0));
            }
        }
        if (range.from > range.to) {
            reg->Cancel();
            if (!wasModified)
                doc->SetModifiedFlag(FALSE);
            // Taken even at the end of the neck: the keys do not go on to the staff.
            return true;
        }
    }
    doc->SetModifiedFlag(TRUE);
    std::vector<int> ids{m_pMidiTrack->GetId()};
    for (const CMidiTrack* track : tracks)
        ids.push_back(track->GetId());
    CUpdateHintTickRange hint(ids, range);
    doc->UpdateViews(nullptr, MakeHint(KIVHINT_EVENTS, KIVHINT_ALL_TRACKS), &hint);
    return true;
}

std::unique_ptr<CSingleNoteItem> CTabNotationTrack::NewInputNoteItem()
{
    if (!m_bTabInput)
        return CStaveNotationTrack::NewInputNoteItem();
    return std::make_unique<CTabNoteItem>(this);
}

bool CTabNotationTrack::AddItemEvent(CScoreCanvas& dc, CAbstractScoreItem* item)
{
    CKivDoc* doc = m_pView->GetKivDoc();
    CMidiEvent* event = item ? item->GetEvent() : nullptr;
    if (!doc || !event)
        return false;
    STabPosition position;
    GetDefaultTabPosition(event->GetA(), position);
    CMidiTrack* track = GetStringTrack(position.string);
    const int tick = item->GetTick();
    if (!track || tick < 0 || GetMeasureAt(tick).index >= kTabLastMeasure)
        return false;
    event->SetTick(tick);
    event->SetTrack(track, true);
    CEventList list;
    list.Add(event);
    if (!doc->AddEvents(list, track, tick, TRUE, TRUE, FALSE))
        return false;
    m_pView->SetCaretTick(tick);
    doc->LocateTo(tick);
    return true;
}

bool CTabNotationTrack::InsertNote(CScoreCanvas& dc, CAbstractScoreItem* item)
{
    // Marks go where the staff row puts them (dynamics and hairpins onto a string's track
    // through AddItemEvent); the strings keep no rests of their own.
    if (item && !item->IsNoteKind())
        return item->GetKind() != SIK_REST && CStaveNotationTrack::InsertNote(dc, item);
    CKivDoc* doc = m_pView->GetKivDoc();
    CMidiEvent* event = item ? item->GetEvent() : nullptr;
    if (!doc || !event || event->GetKind() != MEK_NOTE)
        return false;
    int string = 0;
    if (auto* tab = dynamic_cast<CTabNoteItem*>(item)) {
        string = tab->GetString();
        if (tab->GetFret() >= 0)
            event->SetA(TabPositionToNote(tab->GetPosition()));
    } else {
        STabPosition position;
        GetDefaultTabPosition(event->GetA(), position);
        string = position.string;
    }
    CMidiTrack* track = GetStringTrack(std::clamp(string, 1, GuitarTuning::kStrings));
    const int tick = item->GetTick();
    if (!track || tick < 0 || GetMeasureAt(tick).index >= kTabLastMeasure)
        return false;
    event->SetTick(tick);
    event->SetTrack(track, true);
    CEventList list;
    list.Add(event);
    if (!doc->AddNotes(list, *track))
        return false;
    m_pView->SetCaretTick(tick);
    doc->LocateTo(tick);
    return true;
}
