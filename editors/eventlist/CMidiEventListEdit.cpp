// CMidiEventListView, editing: the grid's notices (clicks, double-clicks, in-place edits, Enter),
// the audition of a clicked note, and the edit commands.
#include <algorithm>
#include <cstdlib>
#include <set>

#include "CBeatMap.h"
#include "CDialogService.h"
#include "CDocModalScope.h"
#include "CEdit.h"
#include "CEventEditScope.h"
#include "CEventList.h"
#include "CGridCell.h"
#include "CGridDefaultCell.h"
#include "CHintParam.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMBT.h"
#include "CMidiEvent.h"
#include "CMidiEventListView.h"
#include "CMidiGridCtrl.h"
#include "CMidiTrack.h"
#include "CPortEntry.h"
#include "CRecordablePlayer.h"
#include "CUpdateHint.h"
#include "CVolumeEvent.h"
#include "EEditTool.h"
#include "EKivHint.h"
#include "MusicUtils.h"

namespace {

constexpr int kMaxKey = 127;
constexpr int kMaxGate = 1920;
// A note Enter makes after another event.
constexpr int kNewNoteKey = 60;
constexpr int kNewNoteVelocity = 100;
constexpr int kNewNoteLength = 480;



// The first tick of measure 1000: an event must end before it.
int BeyondLastMeasureTick() { return CBeatMap::GetGlobal()->MeasureToTick(CMBT::kMaxMeasure, 0, 0); }

// The measures that hold the range, whole: from the first tick of the first to the first tick of
// the one after the last (or end + 1 when that starts a measure).
STickRange WholeMeasures(STickRange range)
{
    const CBeatMap* map = CBeatMap::GetGlobal();
    return {map->SnapDown(range.from, 0), map->SnapUp(range.to + 1, 0)};
}

}  // namespace

// ---- Limits ----

void CMidiEventListView::TimeFieldLimits(int field, const CMBT& position, int& minimum, int& maximum)
{
    // The limits are asked of the position itself, so they can differ from one place in the song
    // to another. A field that is neither measure nor beat is taken as the tick.
    switch (field) {
    case CMBT::FIELD_MEASURE:
        minimum = position.GetMinMeasure();
        maximum = position.GetMaxMeasure();
        break;
    case CMBT::FIELD_BEAT:
        minimum = position.GetMinBeat();
        maximum = position.GetMaxBeat();
        break;
    default:
        minimum = position.GetMinTick();
        maximum = position.GetMaxTick();
        break;
    }
}

void CMidiEventListView::GetEditRange(int col, int& minimum, int& maximum, const CMusicEvent* event) const
{
    // The range 0 to 127 stands for columns without a case of their own, and for the gate column
    // of an event that is not a note, such as a volume.
    minimum = 0;
    maximum = kMaxKey;
    switch (col) {
    case COL_MEASURE:
        minimum = CMBT::kMinMeasure;
        maximum = CMBT::kMaxMeasure;
        break;
    case COL_BEAT:
    case COL_TICK:
        if (event && m_pSong) {
            // The column number is passed as the field number, as EndEventEdit does with
            // TypedTick, so the first three columns and the CMBT fields must keep the same values.
            TimeFieldLimits(col, CMBT(m_pSong, event->GetTick()), minimum, maximum);
        } else {
            // With no event to measure from, fixed wide limits are used: beats 1 to 99 and ticks 0
            // to 959.
            minimum = col == COL_BEAT ? 1 : 0;
            maximum = col == COL_BEAT ? 99 : 959;
        }
        break;
    case COL_GATE:
        if (IsNoteEvent(event))
            maximum = kMaxGate;
        break;
    case COL_VALUE:
        if (const CMidiEvent* midi = AsMidiEvent(event); midi && midi->GetKind() == MEK_PITCH_BEND) {
            minimum = CMidiEvent::kMinPitchBend;
            maximum = CMidiEvent::kMaxPitchBend;
        }
        break;
    default: break;
    }
}

// Works out where an event lands when one field of its position is typed, without moving it. The
// result is -1 for a missing event, an unchanged tick or one outside the song's range, so callers
// test for zero or more.
int CMidiEventListView::TypedTick(const CMusicEvent* event, int field, int number) const
{
    if (!event || !m_pSong)
        return -1;
    const int oldTick = event->GetTick();
    CMBT position(m_pSong, oldTick);
    int minimum = 0, maximum = 0;
    // The limits are taken from the old position, before the field is replaced. The other two
    // fields keep their values, so a new measure keeps the beat and the tick.
    TimeFieldLimits(field, position, minimum, maximum);
    const int value = std::clamp(number, minimum, maximum);
    if (field == CMBT::FIELD_MEASURE)
        position.m_nMeasure = value;
    else if (field == CMBT::FIELD_BEAT)
        position.m_nBeat = value;
    else
        position.m_nTick = value;
    const int tick = position.GetTick();
    // This is the last tick the event covers: tick 960 with length 480 gives 1439. A length of 0
    // counts as 1, so such an event ends on its own tick.
    const int last = tick + std::max(event->GetLength(), 1) - 1;
    if (tick == oldTick || tick < 0 || last >= BeyondLastMeasureTick())
        return -1;
    return tick;
}

// ---- Clicks ----

void CMidiEventListView::StopAudition()
{
    // The click, release and selection handlers may each call this for one note; the flag lets the
    // first call send and makes the rest do nothing.
    if (!m_audition.sounding)
        return;
    m_audition.sounding = false;
    if (CPortEntry* entry = GetPortEntry(m_audition.port)) {
        // A note with velocity 0 acts as a note-off. It is built from the stored port, channel and
        // key, so it matches what was sounded even if the event has been edited or erased since.
        const CMidiEvent off(m_audition.port, m_audition.channel, 0, MEK_NOTE, m_audition.key, 0, 0, 0);
        entry->Send(off);
    }
}

void CMidiEventListView::OnGridSelChanging(NMHDR* hdr, LRESULT* result)
{
    const auto* notice = reinterpret_cast<SGridNotify*>(hdr);
    *result = 0;
    // The eraser does its work on release, so pressing the button neither moves the focus nor
    // sounds a note.
    if (m_nEditTool == EDIT_TOOL_ERASER || !m_pGrid)
        return;
    if (notice->row < kHeaderRows) {
        // A click on the header leaves the selection and the focus where they were.
        const SCellId focus = m_pGrid->GetFocusCell();
        const SCellRange bounds = m_pGrid->GetSelectionBounds();
        if (m_pGrid->IsValid(bounds))
            m_pGrid->SelectRange(bounds);
        m_pGrid->SetFocusCell(focus);
        return;
    }
    // While the player is busy the answer -1 turns the selection change down.
    if (IsPlayerBusy()) {
        *result = -1;
        return;
    }
    CMusicEvent* event = GetEventAt(notice->row, notice->col);
    if (!event)
        return;
    if (m_pGrid->GetFocusCell() != SCellId(notice->row, notice->col))
        m_pGrid->SetFocusCell(notice->row, notice->col);
    if (m_nListMode == ELM_MIDI && IsNoteEvent(event)) {
        // One sounding note is remembered, so the last must be ended before the next overwrites
        // it; otherwise it would have no note-off when a drag passes over several rows.
        StopAudition();
        const auto* note = static_cast<const CMidiEvent*>(event);
        if (CPortEntry* entry = GetPortEntry(note->GetPort())) {
            entry->Send(*note);
            // The note is recorded only once it has been sent, so StopAudition has nothing to end
            // when the port has no entry.
            m_audition = {true, note->GetPort(), note->GetChannel(), note->GetA()};
        }
    }
}

void CMidiEventListView::OnGridSelChanged(NMHDR* hdr, LRESULT* result)
{
    const auto* notice = reinterpret_cast<SGridNotify*>(hdr);
    *result = 0;
    // The release ends the audition wherever it happens.
    StopAudition();
    CKivDoc* doc = GetKivDoc();
    if (!m_pGrid || !doc || !m_pSong)
        return;
    // The last row is the end row and holds no event, which the checks below treat apart from the
    // others.
    const int endRow = m_pGrid->GetRowCount() - 1;
    const SCellId down = m_pGrid->GetClickDownCell();
    if (notice->row < kHeaderRows || down.row < kHeaderRows || down.row == endRow || m_rows.empty() || IsPlayerBusy())
        return;
    CMusicEvent* event = GetEventAt(notice->row, notice->col);
    // Working in a MIDI list makes its track the active one; conductor and volume tracks leave the
    // active track as it is.
    if (auto* midi = dynamic_cast<CMidiTrack*>(m_pTrack); midi && IsMidiKind(midi->GetKind()))
        m_pSong->SetActiveTrack(midi);
    if (m_nEditTool == EDIT_TOOL_ARROW || m_nEditTool == EDIT_TOOL_PENCIL) {
        const SCellRange bounds = m_pGrid->GetSelectionBounds();
        bool range = bounds.IsValid() && bounds.RowSpan() > 1;
        if (bounds.IsValid() && bounds.RowSpan() == 1) {
            // A drag that stays on one row still means that row as a range.
            const CPoint from = m_pGrid->GetButtonDownPoint(), to = m_pGrid->GetLastMousePoint();
            // The drag must cover more than half a row's height: with rows 18 high, a vertical
            // move of 10 makes a range and one of 9 counts as a click.
            if (from.x >= 0 && to.x >= 0 && std::abs(to.y - from.y) > m_pGrid->GetDefaultCell(FALSE, FALSE)->GetHeight() / 2) {
                range = true;
                m_pGrid->RedrawRow(bounds.minRow);
            }
        }
        if (range) {
            const CMusicEvent* first = GetRowEvent(bounds.minRow - kHeaderRows);
            // A drag down to the end row takes the row above it as its last, because the end row
            // has no tick or length to read.
            const int lastRow = bounds.maxRow == endRow ? endRow - 1 : bounds.maxRow;
            const CMusicEvent* last = GetRowEvent(lastRow - kHeaderRows);
            if (first && last) {
                m_pSong->SetPosition(CSong::POS_CURRENT, first->GetTick());
                m_pSong->SetPosition(CSong::POS_RANGE_START, first->GetTick());
                // The range end is the last tick covered: a note at 1920 with length 480 ends it
                // at 2399. The lower bound of 0 keeps an event without length on its own tick.
                m_pSong->SetPosition(CSong::POS_RANGE_END, last->GetTick() + std::max(last->GetLength() - 1, 0));
            }
        } else {
            // A plain click moves the player: on the end row to the song's end, on an event to its
            // tick.
            const int tick = notice->row == endRow ? m_pSong->GetSongEnd() : event ? event->GetTick() : 0;
            doc->GetPlayer()->Locate(tick, true);
        }
        CEventList selected;
        const bool collected = CollectSelectedEvents(selected);
        doc->SelectEvents(selected, collected && range ? 1 : 2, this, FALSE);
    } else if (m_nEditTool == EDIT_TOOL_ERASER && event && m_pTrack) {
        CEventList doomed;
        doomed.Add(event);
        // The tick range, the type and the track's id are read before the erasing, since the hint
        // needs them once the event is no longer in the song.
        const auto [from, to] = doomed.GetTickRange();
        const bool signature = event->GetType() == EET_BEAT;
        const int id = m_pTrack->GetId();
        if (doc->EraseEvents(doomed, m_pTrack, FALSE, FALSE, FALSE, TRUE, TRUE)) {
            RefreshList();
            CUpdateHintTickRange hint(id, {from, to});
            // Erasing a signature shifts bar lines, so the views are told of the bars and not
            // merely of changed events.
            doc->UpdateViews(this, MakeHint(signature ? KIVHINT_BARS : KIVHINT_EVENTS, id), &hint);
        }
    }
    TellPalette();
}

void CMidiEventListView::OnGridClick(NMHDR* hdr, LRESULT* result)
{
    const auto* notice = reinterpret_cast<SGridNotify*>(hdr);
    StopAudition();
    if (IsPlayerBusy()) {
        *result = -1;
        return;
    }
    *result = 0;
    // A click on the header selects the row that has the focus, which OnGridSelChanging has kept
    // in place.
    if (m_pGrid && notice->row >= 0 && notice->row < kHeaderRows) {
        const SCellId focus = m_pGrid->GetFocusCell();
        if (m_pGrid->IsValid(focus))
            SelectRow(focus.row, focus.col);
    }
}

void CMidiEventListView::OnGridDblClk(NMHDR* hdr, LRESULT* result)
{
    const auto* notice = reinterpret_cast<SGridNotify*>(hdr);
    *result = 0;
    if (!IsArrowTool() || !GetKivDoc() || IsPlayerBusy() || notice->row < kHeaderRows || m_nListMode != ELM_MIDI || !m_pGrid)
        return;
    CMusicEvent* event = GetEventAt(notice->row, notice->col);
    if (!event)
        return;
    m_pGrid->SetFocusCell(notice->row, notice->col);
    if (notice->col <= COL_TICK) {
        // The cell may already be open from the same click; opening it again would start the edit
        // over.
        if (!m_pGrid->IsCellEditing(notice->row, notice->col))
            m_pGrid->BeginCellEdit(notice->row, notice->col, CPoint(-1, -1), VK_LBUTTON);
        return;
    }
    // The double-click may have opened the cell's editor: it ends first (its text unchanged), so
    // that it cannot write its old value over what the dialog sets.
    m_pGrid->EndEditing();
    OpenEventDialog(event, notice->row, notice->col);
}

void CMidiEventListView::OpenEventDialog(CMusicEvent* event, int row, int col)
{
    CMidiEvent* midi = AsMidiEvent(event);
    if (!midi)
        return;
    // Notes and program changes have a dialog; other kinds are edited in the cell alone, so
    // nothing opens for them.
    if (midi->GetKind() == MEK_NOTE)
        EditNoteProperties(midi);
    else if (midi->GetKind() == MEK_PROGRAM_CHANGE)
        EditProgramTone(midi);
}

void CMidiEventListView::EditNoteProperties(CMidiEvent* note)
{
    CKivDoc* doc = GetKivDoc();
    CDialogService* dialogs = doc ? doc->GetDialogService() : nullptr;
    // The dialog writes into the song's selection, the note selected first when it is not.
    if (dialogs && note)
        dialogs->EditNoteProperties(note, nullptr);
}

bool CMidiEventListView::EditProgramTone(CMidiEvent* program)
{
    CKivDoc* doc = GetKivDoc();
    if (!doc || !dynamic_cast<CMidiTrack*>(m_pTrack) || !program)
        return false;
    // The bank in force is looked up where the program change stands, and the tone's own undo
    // step and hint are the document's.
    return doc->EditToneEvent(program, nullptr, nullptr) != FALSE;
}

// ---- In-place editing ----

void CMidiEventListView::OnGridBeginEdit(NMHDR* hdr, LRESULT* result)
{
    const auto* notice = reinterpret_cast<SGridNotify*>(hdr);
    *result = -1;
    // The answer starts as -1, so each early return below keeps the cell shut; it becomes 0 once
    // the range is in place.
    if (!IsArrowTool() || !m_pGrid)
        return;
    // While a request blinks the notes an edit covered, that edit's undo step is still open on
    // the track: a step recorded now would come before it, and undoing both would put back the
    // track as it stood between them. The other editors take no edits then either.
    if (CKivDoc* doc = GetKivDoc(); doc && doc->IsBusy(CKivDoc::BUSY_EDIT_REQUEST))
        return;
    // Enter is a command here and not the start of an edit. The insertion is done at once and the
    // editor stays closed.
    if (notice->key == VK_RETURN) {
        InsertAfterFocus();
        return;
    }
    CMusicEvent* event = GetEventAt(notice->row, notice->col);
    CGridCellBase* cell = m_pGrid->GetCell(notice->row, notice->col);
    if (!cell || (cell->GetState() & CELL_READONLY) || !event)
        return;
    int minimum = 0, maximum = 0;
    // The call is virtual, so a derived list supplies its own limits, such as those of a tempo,
    // through the same path.
    GetEditRange(notice->col, minimum, maximum, event);
    m_editingCell = SCellId(notice->row, notice->col);
    // The grid fetches the cell again to open its editor: the shared cell keeps the range.
    if (auto* editable = dynamic_cast<CGridCell*>(m_pGrid->GetCell(notice->row, notice->col)))
        editable->SetRange(minimum, maximum);
    *result = 0;
}

CString CMidiEventListView::EditedText(int row, int col) const
{
    CGridCellBase* cell = m_pGrid ? m_pGrid->GetCell(row, col) : nullptr;
    if (!cell)
        return "";
    // An open editor holds the newest text, so it is asked before the cell, whose own text may
    // still be the old one. A cell without text gives an empty string, which the callers read as
    // 0.
    if (CWnd* editor = cell->GetEditWnd())
        return editor->GetWindowText();
    return cell->GetText() ? cell->GetText() : "";
}

void CMidiEventListView::OnGridEndEdit(NMHDR* hdr, LRESULT* result)
{
    const auto* notice = reinterpret_cast<SGridNotify*>(hdr);
    *result = 0;
    const CString text = EditedText(notice->row, notice->col);
    // The editing cell is forgotten before the tool and the mode are tested, so an edit that is
    // then ignored does not leave it marked as open.
    m_editingCell = SCellId();
    if (!IsArrowTool() || (m_nListMode != ELM_MIDI && m_nListMode != ELM_MASTER_VOLUME))
        return;
    EndEventEdit(notice->row, notice->col, std::atoi(text.c_str()));
}

// Applies a typed number to the event of a row. The value is clamped and compared first, and
// changed tells whether the undo step is kept; whole tells whether the change touches time or
// pitch and so needs full measures redrawn.
void CMidiEventListView::EndEventEdit(int row, int col, int number)
{
    CMusicEvent* event = GetRowEvent(row - kHeaderRows);
    CKivDoc* doc = GetKivDoc();
    if (!event || !doc || !m_pTrack)
        return;
    const int oldTick = event->GetTick();
    // A value moves nothing: its undo step keeps the event alone.
    const bool valueOnly = col == COL_VALUE || (col == COL_GATE && event->GetType() == EET_VOLUME);
    // The scope opens before the event is touched, so it can keep the former state, and it ends in
    // Cancel or Commit on the paths below.
    CEventEditScope scope(this, event, valueOnly ? CEventEditScope::RESTORES_EVENT : CEventEditScope::RESTORES_TRACK);
    CMidiEvent* midi = AsMidiEvent(event);
    const bool note = IsNoteEvent(event);
    bool changed = false, whole = false;
    int newTick = oldTick;
    switch (col) {
    case COL_MEASURE:
    case COL_BEAT:
    case COL_TICK:
        // The master volume at tick 0 is the song's first and stays.
        if (event->GetType() == EET_VOLUME && oldTick == 0)
            break;
        // Only the new tick is noted here; the event is moved further down, after the switch.
        if (const int tick = TypedTick(event, col, number); tick >= 0) {
            newTick = tick;
            changed = whole = true;
        }
        break;
    case COL_TYPE:
        if (note && std::clamp(number, 0, kMaxKey) != midi->GetA()) {
            midi->SetA(std::clamp(number, 0, kMaxKey));
            midi->SetEnh(0);  // the old spelling names another pitch
            changed = whole = true;
        }
        break;
    case COL_GATE:
        // The lowest gate is 1, so typing 0 gives a note one tick long and not one without length.
        if (note && std::clamp(number, 1, kMaxGate) != midi->GetLength()) {
            midi->SetLength(std::clamp(number, 1, kMaxGate));
            changed = whole = true;
        } else if (event->GetType() == EET_VOLUME) {
            auto* volume = static_cast<CVolumeEvent*>(event);
            if (std::clamp(number, 0, kMaxKey) != volume->GetVolume()) {
                volume->SetVolume(std::clamp(number, 0, kMaxKey));
                changed = true;
            }
        }
        break;
    case COL_VALUE:
        if (!midi)
            break;
        switch (midi->GetKind()) {
        case MEK_NOTE: {
            // Velocity 0 would make the note a note-off.
            const int velocity = std::clamp(number, 1, kMaxKey);
            // The comparison comes before the new value is stored, as afterwards the two would be
            // equal.
            changed = velocity != midi->GetB();
            midi->SetB(velocity);
            break;
        }
        case MEK_CONTROL_CHANGE:
            changed = std::clamp(number, 0, kMaxKey) != midi->GetB();
            midi->SetB(std::clamp(number, 0, kMaxKey));
            break;
        case MEK_PROGRAM_CHANGE:
            changed = std::clamp(number, 0, kMaxKey) != midi->GetA();
            midi->SetA(std::clamp(number, 0, kMaxKey));
            break;
        case MEK_PITCH_BEND: {
            const int bend = std::clamp(number, CMidiEvent::kMinPitchBend, CMidiEvent::kMaxPitchBend);
            changed = bend != midi->GetA();
            midi->SetA(bend);
            break;
        }
        case MEK_RPN:
            // Among RPN events just those that carry a bend range are changed; others leave
            // changed false and the step is cancelled.
            if (GetBendRange(midi, nullptr) && ClampBendRange(number) != GetBendRangeValue(midi)) {
                SetBendRange(midi, ClampBendRange(number));
                changed = true;
            }
            break;
        default: break;
        }
        break;
    default: break;
    }
    // With nothing changed the undo step is dropped, no view is told and the focus stays on the
    // row.
    if (!changed) {
        scope.Cancel();
        return;
    }
    if (newTick != oldTick) {
        event->SetTick(newTick);
        // Events are filed by tick in the track's parts, so after its tick changes the event must
        // be filed again, or it would stay under its old place.
        if (auto* track = dynamic_cast<CMusicTrack*>(m_pTrack))
            m_pSong->RefileEvent(event, track, newTick);
    }
    // The focus goes on to the next row, where the next value is typed.
    if (m_pGrid && row + 1 < m_pGrid->GetRowCount())
        m_pGrid->SetFocusCell(row + 1, col);
    // The range is built from the event as it now stands and includes its last tick: tick 960 with
    // length 480 gives 960 to 1439.
    STickRange range{event->GetTick(), event->GetTick() + std::max(event->GetLength(), 1) - 1};
    if (whole) {
        // When the event has moved later, the start is drawn back to the old tick, so the measure
        // it left is redrawn too.
        range.from = std::min(range.from, oldTick);
        range = WholeMeasures(range);
    }
    const int id = m_pTrack->GetId();
    CUpdateHintTickRange hint(id, range);
    doc->UpdateViews(this, MakeHint(KIVHINT_EVENTS, id), &hint);
    scope.SetWholeMeasures(whole);
    scope.Commit();
}

// ---- Enter ----

void CMidiEventListView::InsertAfterFocus()
{
    CKivDoc* doc = GetKivDoc();
    if (!doc || !m_pGrid || !m_pTrack || m_nListMode != ELM_MIDI)
        return;
    // The header and end rows give no event, and an event that is not MIDI gives no source, so
    // Enter adds nothing there.
    const CMusicEvent* focused = GetRowEvent(m_pGrid->GetFocusCell().row - kHeaderRows);
    const CMidiEvent* source = focused && focused->GetType() == EET_MIDI ? static_cast<const CMidiEvent*>(focused) : nullptr;
    if (!source)
        return;
    CMidiEvent* made;
    int tick;
    if (source->GetKind() == MEK_NOTE) {
        made = source->Clone();
        // The copy stands on its own: the ties and the selection were the note's.
        made->SetTied(false);
        made->SetTieFrom(-1);
        made->SetTieTo(-1);
        made->SetSelected(false);
        // The copy starts where the note ends: a note at 960 with length 480 is followed by one at
        // 1440, and pressing Enter repeatedly builds a row of equal notes.
        tick = source->GetTick() + source->GetLength();
    } else {
        tick = source->GetTick();
        // After a controller or another event without a note's length, a standard note is made at
        // the same tick, on the same port and channel.
        made = new CMidiEvent(source->GetPort(), source->GetChannel(), tick, MEK_NOTE, kNewNoteKey, kNewNoteVelocity, 0,
                              kNewNoteLength);
    }
    made->SetTick(tick);
    CEventList list;
    list.Add(made);
    BOOL placed = FALSE;
    // The pointer marks the new note for notices that arrive while the document places it, so it
    // is valid during this call alone and is cleared on both ways out.
    m_pAdding = made;
    try {
        placed = doc->MoveEventsToTrack(list, m_pTrack, tick, TRUE);
    } catch (...) {
        // A later notice must not take a note the song may not hold for the one Enter added.
        m_pAdding = nullptr;
        throw;
    }
    m_pAdding = nullptr;
    if (placed) {
        doc->LocateTo(tick);
        doc->SelectEvents(list, 1, nullptr, FALSE);
    }
}

// ---- The edit commands ----

CWnd* CMidiEventListView::GetOpenEditor() const
{
    // Null means that no cell is being edited. The edit commands ask this first: with an editor
    // open they act on its text, otherwise on the selected rows.
    if (!m_pGrid)
        return nullptr;
    const SCellId focus = m_pGrid->GetFocusCell();
    if (!m_pGrid->IsCellEditing(focus.row, focus.col))
        return nullptr;
    CGridCellBase* cell = m_pGrid->GetCell(focus.row, focus.col);
    return cell ? cell->GetEditWnd() : nullptr;
}

bool CMidiEventListView::CollectSelectedEvents(CEventList& list) const
{
    if (!m_pGrid)
        return false;
    // Each row once, in row order, though blocks of a Ctrl selection may share rows.
    std::set<int> rows;
    // Two is taken off because the row at the count minus one is the end row, which has no event
    // to collect.
    const int lastEventRow = m_pGrid->GetRowCount() - 2;
    for (const SCellRange& block : m_pGrid->GetSelection().Ranges())
        for (int row = std::max(block.minRow, kHeaderRows); row <= std::min(block.maxRow, lastEventRow); ++row)
            rows.insert(row);
    // Blocks over rows 2 to 5 and 4 to 7 give rows 2 to 7 once each, so an event is not copied or
    // erased twice. The events are added to what the list already holds, so callers pass an empty
    // one.
    for (int row : rows)
        if (CMusicEvent* event = GetRowEvent(row - kHeaderRows))
            list.Add(event);
    return !list.empty();
}

bool CMidiEventListView::GetTargetPosition(CMBT& position) const
{
    if (!m_pGrid)
        return false;
    const SCellId focus = m_pGrid->GetFocusCell();
    const int endRow = m_pGrid->GetRowCount() - 1;
    int measure = 0, beat = 0, tick = 0;
    // The focused event gives the position. A list without rows leaves the zeros standing, which
    // become measure 1, beat 1, tick 0, so the first material can still be pasted.
    if (const CMusicEvent* event = GetRowEvent(focus.row - kHeaderRows))
        TickToMBT(event->GetTick(), measure, beat, tick);
    else if (focus.row != endRow && !m_rows.empty())
        return false;
    // Measures and beats are counted from zero in the map and from one in the position, while
    // ticks start at zero in both: 4, 2, 120 becomes 5, 3, 120.
    position.m_nMeasure = measure + 1;
    position.m_nBeat = beat + 1;
    position.m_nTick = tick;
    return true;
}

bool CMidiEventListView::AskPosition(CMBT& position, int mode)
{
    CKivDoc* doc = GetKivDoc();
    CDialogService* dialogs = doc ? doc->GetDialogService() : nullptr;
    return dialogs && dialogs->AskEventPosition(this, position, mode, false);
}

void CMidiEventListView::OnEditCopy()
{
    if (CWnd* editor = GetOpenEditor()) {
        static_cast<CEdit*>(editor)->Copy();
        return;
    }
    CKivDoc* doc = GetKivDoc();
    CEventList list;
    if (doc && CollectSelectedEvents(list))
        doc->CopyEvents(list, this);
}

void CMidiEventListView::OnEditCut()
{
    if (CWnd* editor = GetOpenEditor()) {
        static_cast<CEdit*>(editor)->Cut();
        return;
    }
    CKivDoc* doc = GetKivDoc();
    CEventList list;
    // The rows are deleted only after the copy has succeeded, so a failed copy does not lose the
    // events.
    if (!doc || !CollectSelectedEvents(list) || !doc->CopyEvents(list, this))
        return;
    DeleteSelectedRows();
}

void CMidiEventListView::OnEditDelete()
{
    if (CWnd* editor = GetOpenEditor()) {
        // The editor gets Delete as a key press, so it removes the character or marked text just
        // as it does when the key is typed.
        editor->SendMessage(WM_KEYDOWN, VK_DELETE);
        return;
    }
    DeleteSelectedRows();
}

void CMidiEventListView::DeleteSelectedRows()
{
    CKivDoc* doc = GetKivDoc();
    CEventList list;
    if (!doc || !m_pTrack || !CollectSelectedEvents(list))
        return;
    // The range is taken while the events are still in the song, because the hint after the
    // erasing needs it.
    const auto [from, to] = list.GetTickRange();
    const int id = m_pTrack->GetId();
    // If the document erases nothing, the list and the other views have nothing to redraw.
    if (!doc->EraseEvents(list, m_pTrack, FALSE, FALSE, FALSE, TRUE, TRUE))
        return;
    RefreshList();
    CUpdateHintTickRange hint(id, {from, to});
    doc->UpdateViews(this, MakeHint(m_nListMode == ELM_BEAT ? KIVHINT_BARS : KIVHINT_EVENTS, id), &hint);
}

// Gathers what the three clipboard commands need. The focus proposes a position, the dialog
// settles it, and the clipboard is read last, so a cancelled dialog leaves it unread. False also
// covers an empty clipboard, so callers go on only with a document, a track and events.
bool CMidiEventListView::ReadClipboardAt(int mode, int& tick, CEventList& list)
{
    CKivDoc* doc = GetKivDoc();
    CMBT position(m_pSong);
    if (!doc || !m_pTrack || !GetTargetPosition(position) || !AskPosition(position, mode))
        return false;
    doc->ReadClipboard(this, list);
    tick = position.GetTick();
    return !list.empty();
}

void CMidiEventListView::OnEditPaste()
{
    if (CWnd* editor = GetOpenEditor()) {
        static_cast<CEdit*>(editor)->Paste();
        return;
    }
    CEventList list;
    int tick = 0;
    // Success means that a document was found, which is why it can be used here without another
    // test.
    if (ReadClipboardAt(POSITION_PASTE, tick, list))
        GetKivDoc()->InsertEventsAtTick(list, m_pTrack, tick, TRUE, TRUE);
}

void CMidiEventListView::OnEditRepeat()
{
    CEventList list;
    int tick = 0;
    // Text has no repeat, so with an editor open the command does nothing; the same goes for the
    // insert command below.
    if (!GetOpenEditor() && ReadClipboardAt(POSITION_REPEAT, tick, list))
        GetKivDoc()->AddEvents(list, m_pTrack, tick, TRUE, TRUE, FALSE);
}

void CMidiEventListView::OnEditInsert()
{
    CEventList list;
    int tick = 0;
    if (GetOpenEditor() || !ReadClipboardAt(POSITION_INSERT, tick, list))
        return;
    // The material replaces what lies under exactly the span it covers.
    const auto [from, to] = list.GetTickRange();
    // The span keeps its length and moves to the chosen tick: material from 1920 to 3839 placed at
    // 7680 replaces 7680 to 9599.
    GetKivDoc()->InsertEventsOverwrite(list, m_pTrack, {tick, tick + (to - from)}, TRUE);
}
