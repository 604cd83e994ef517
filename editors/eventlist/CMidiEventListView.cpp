// CMidiEventListView: the grid, the rows and their cells, following the position, the document's
// hints and the player's notices. Editing is in CMidiEventListEdit.cpp.
#include "CMidiEventListView.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "CBeatMap.h"
#include "CCmdUI.h"
#include "CClientDC.h"
#include "CEventList.h"
#include "CFrameWnd.h"
#include "CGridCell.h"
#include "CGridDefaultCell.h"
#include "CHintParam.h"
#include "CInstrument.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMainFrameLink.h"
#include "CMidiEvent.h"
#include "CMidiGridCtrl.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CRecordablePlayer.h"
#include "CStringTable.h"
#include "CUpdateHint.h"
#include "CWaitCursor.h"
#include "CWndNotifyTarget.h"
#include "Cp936.h"
#include "EEditTool.h"
#include "EKivHint.h"
#include "EPlayerNotify.h"
#include "EventUtils.h"
#include "KivResourceIds.h"
#include "MidiMessages.h"
#include "MusicUtils.h"
#include "NoteValueTable.h"
#include "SpareVector.h"
#include "ToneFiles.h"

namespace {

constexpr UINT kRightFormat = DT_RIGHT | DT_VCENTER;
constexpr UINT kLeftFormat = DT_LEFT | DT_VCENTER;
constexpr int kDrumChannel = 9;
constexpr int kBankMsbController = 0;
constexpr int kBankLsbController = 32;
// Widths of the seven columns of a MIDI track at creation.
constexpr int kColumnWidths[] = {50, 30, 50, 100, 50, 100, 100};

// The program and bank in force at a row, as the song plays the track.
struct SRowInForce {
    short program;
    BYTE msb;
    BYTE lsb;
};

// The names of the controllers the list shows.
const char* ControllerName(int controller)
{
    switch (controller) {
    case 0: return "BankMSB";
    case 7: return "TrackVolume";
    case 10: return "Panpot";
    case 11: return "Expression";
    case 32: return "BankLSB";
    case 91: return "Reverb";
    case 93: return "Chorus";
    case 94: return "Delay";
    default: return "";
    }
}

// The filter bit that lists a controller; 0 for a controller never listed.
WORD ControllerFilterBit(int controller)
{
    switch (controller) {
    case 0:
    case 32: return EVF_PROGRAM;
    case 7: return EVF_TRACKVOLUME;
    case 10: return EVF_PANPOT;
    case 11: return EVF_CC11;
    case 91: return EVF_REVERB;
    case 93: return EVF_CHORUS;
    case 94: return EVF_DELAY;
    default: return 0;
    }
}

// Whether the filter (0: the default) lists an event of the kind; a: a controller's number.
bool ListsKind(WORD filter, int kind, int a)
{
    if (filter == 0)
        filter = kind == MEK_CONTROL_CHANGE ? 0x00FE : 0xFFFF;
    switch (kind) {
    case MEK_NOTE:
    case MEK_NOTE_OFF: return filter & EVF_NOTE;
    case MEK_PROGRAM_CHANGE: return filter & EVF_PROGRAM;
    case MEK_CONTROL_CHANGE: return filter & ControllerFilterBit(a);
    case MEK_PITCH_BEND: return filter & EVF_PITCHBEND;
    case MEK_RPN: return filter & EVF_PBRANGE;
    default: return false;
    }
}

// The rows of a part's entries from it through the last one filed under lastKey, in one pass: a
// million rows are made when a track shows and half a million when Enter pushes a chain. A row
// holds what is in force as the song plays the track: a program change counts for every event at
// its tick, so one met late gives its program to the rows that tick already has; a bank select
// counts from the event after it. Returns the first entry past lastKey; descends: a row's tick
// below the one appended before it.
template <typename Rows>
CEventList::const_iterator AppendRows(const CEventList& events, CEventList::const_iterator it, int lastKey, WORD filter,
                                      SRowInForce& inForce, Rows& rows, bool& descends)
{
    std::size_t tickStart = rows.size();
    int key = it != events.end() ? it->first : 0;
    int lastTick = INT_MIN;
    for (; it != events.end() && it->first <= lastKey; ++it) {
        if (it->first != key) {
            key = it->first;
            tickStart = rows.size();
        }
        CMusicEvent* event = it->second;
        const CMidiEvent* midi = AsMidiEvent(event);
        if (!midi)
            continue;
        const int kind = midi->GetKind();
        if (kind == MEK_PROGRAM_CHANGE) {
            inForce.program = short(midi->GetA());
            for (std::size_t k = tickStart; k < rows.size(); ++k)
                rows[k].program = inForce.program;
        }
        if (ListsKind(filter, kind, midi->GetA())) {
            const int tick = midi->GetTick();
            descends = descends || tick < lastTick;
            lastTick = tick;
            rows.push_back({event, tick, inForce.program, inForce.msb, inForce.lsb});
        }
        if (kind == MEK_CONTROL_CHANGE) {
            if (midi->GetA() == kBankMsbController)
                inForce.msb = BYTE(midi->GetB());
            else if (midi->GetA() == kBankLsbController)
                inForce.lsb = BYTE(midi->GetB());
        }
    }
    return it;
}

// The rows a remake makes, written over the rows they replace and, past those, kept aside to go
// in after them: the half a million rows of a pushed block are written once, not copied again.
template <typename Row>
class CRowsInPlace {
public:
    CRowsInPlace(std::vector<Row>& rows, std::size_t first, std::size_t last, std::vector<Row>& extra)
        : m_rows(rows), m_first(first), m_room(last - first), m_extra(extra)
    {
    }
    std::size_t size() const { return m_made; }
    bool empty() const { return m_made == 0; }
    Row& operator[](std::size_t k) { return k < m_room ? m_rows[m_first + k] : m_extra[k - m_room]; }
    void push_back(const Row& row)
    {
        if (m_made < m_room)
            m_rows[m_first + m_made] = row;
        else
            m_extra.push_back(row);
        ++m_made;
    }
    // The rows made take the place of those they replace.
    void Finish()
    {
        const auto end = m_rows.begin() + std::ptrdiff_t(m_first + std::min(m_made, m_room));
        if (m_made < m_room)
            m_rows.erase(end, end + std::ptrdiff_t(m_room - m_made));
        else
            m_rows.insert(end, m_extra.begin(), m_extra.end());
    }

private:
    std::vector<Row>& m_rows;
    std::size_t m_first;
    std::size_t m_room;
    std::vector<Row>& m_extra;
    std::size_t m_made = 0;
};

// The filter bit of each filter command, 33032 to 33041, in menu order.
constexpr WORD kFilterBits[] = {EVF_NOTE,  EVF_TRACKVOLUME, EVF_PROGRAM, EVF_PANPOT,    EVF_CC11,
                                EVF_REVERB, EVF_CHORUS,     EVF_DELAY,   EVF_PITCHBEND, EVF_PBRANGE};

WORD FilterBitOf(UINT id)
{
    const UINT index = id - ID_EVENT_FILTER_NOTE;
    return id >= ID_EVENT_FILTER_NOTE && index < std::size(kFilterBits) ? kFilterBits[index] : 0;
}

CString Formatted(const char* format, int value)
{
    CString text;
    text.Format(format, value);
    return text;
}

// The tone definition of the port, or null.
const CInstrument* InstrumentOf(int port)
{
    auto it = g_portInstruments.find(WORD(port));
    return port >= 0 && it != g_portInstruments.end() ? it->second : nullptr;
}

}  // namespace

CMidiEventListView::CMidiEventListView()
{
    HandleNotify(kGridId, NM_GRID_SELCHANGING, &CMidiEventListView::OnGridSelChanging);
    HandleNotify(kGridId, NM_GRID_SELCHANGED, &CMidiEventListView::OnGridSelChanged);
    HandleNotify(kGridId, NM_GRID_BEGINEDIT, &CMidiEventListView::OnGridBeginEdit);
    HandleNotify(kGridId, NM_INPLACE_ENDEDIT, &CMidiEventListView::OnGridEndEdit);
    HandleNotify(kGridId, NM_CLICK, &CMidiEventListView::OnGridClick);
    HandleNotify(kGridId, NM_DBLCLK, &CMidiEventListView::OnGridDblClk);
    HandleMessage(WM_KIV_PLAYER_NOTIFY, &CMidiEventListView::OnPlayerNotify);
    HandleCommand(ID_EDIT_CUT, &CMidiEventListView::OnEditCut);
    HandleCommand(ID_EDIT_COPY, &CMidiEventListView::OnEditCopy);
    HandleCommand(ID_EDIT_PASTE, &CMidiEventListView::OnEditPaste);
    HandleCommand(ID_EDIT_REPEAT, &CMidiEventListView::OnEditRepeat);
    HandleCommand(ID_EDIT_INSERT, &CMidiEventListView::OnEditInsert);
    HandleCommand(ID_EDIT_DELETE, &CMidiEventListView::OnEditDelete);
    HandleCommandRange(ID_TRACK_STEP_BACK, ID_TRACK_EXCLUDE_ALL, &CMidiEventListView::OnTrackOrFilter);
    HandleCommandRange(ID_EVENT_FILTER_ALL, ID_EVENT_FILTER_LAST, &CMidiEventListView::OnTrackOrFilter);
    HandleUpdateUIRange(ID_EVENT_FILTER_ALL, ID_EVENT_FILTER_LAST, &CMidiEventListView::OnUpdateTrackOrFilter);
}

CMidiEventListView::~CMidiEventListView() = default;

CKivDoc* CMidiEventListView::GetKivDoc() const { return dynamic_cast<CKivDoc*>(GetDocument()); }

bool CMidiEventListView::IsArrowTool() const { return m_nEditTool == EDIT_TOOL_ARROW; }

bool CMidiEventListView::IsPlayerBusy() const
{
    CKivDoc* doc = GetKivDoc();
    return doc && doc->IsPlayerBusy();
}

// ---- Life ----

void CMidiEventListView::CreateGrid()
{
    if (m_pGrid)
        return;
    CRect client;
    GetClientRect(&client);
    auto grid = std::make_unique<CMidiGridCtrl>();
    if (!grid->CreateGrid(client, this, kGridId, WS_CHILD | WS_VISIBLE))
        return;
    grid->SetEditable(TRUE);
    grid->SetSortOnHeaderClick(FALSE);
    grid->SetHoverInCallbackMode(FALSE);
    grid->SetHeaderColumnSelects(FALSE);
    grid->SetHeaderRowSelects(FALSE);
    grid->SetSingleRowSelection(FALSE);
    grid->SetSingleColumnSelection(FALSE);
    grid->SetNotifyUnchangedEdit(TRUE);
    grid->SetFrameFocusCell(TRUE);
    grid->SetHighlightFocusHeaders(FALSE);
    grid->SetRowModeWhileDragging(FALSE);
    grid->SetRowSelectMode(TRUE);
    grid->SetEditOnClick(TRUE);
    grid->SetDoubleBuffered(TRUE);
    grid->SetCallbackMode(TRUE);
    grid->SetCallbackFunc(&CMidiEventListView::CellDataCallback, LPARAM(this));
    grid->SetAutoSizeStyle(3);
    grid->SetRowResizeEnabled(FALSE);
    grid->SetColumnResizeEnabled(FALSE);
    // Callback mode switched editing off.
    grid->SetEditable(!IsPlayerBusy());
    m_pGrid = std::move(grid);
    m_pGrid->SetRowCount(kHeaderRows + 1);
    SetupColumns();
}

void CMidiEventListView::ListenToPlayer()
{
    CKivDoc* doc = GetKivDoc();
    if (!doc || m_pListener)
        return;
    m_pListener = std::make_unique<CWndNotifyTarget>(m_hWnd);
    doc->GetPlayer()->AddListener(m_pListener.get());
}

void CMidiEventListView::OnInitialUpdate()
{
    CKivDoc* doc = GetKivDoc();
    m_pSong = doc ? doc->GetSong() : nullptr;
    if (!m_pTrack)
        m_pTrack = FindShownTrack();
    CreateGrid();
    RefreshList();
    ListenToPlayer();
    if (doc)
        ApplyEditTool(doc->GetEditTool());
    SelectFirstRow();
}

void CMidiEventListView::OnDestroy()
{
    StopAudition();
    if (m_pListener) {
        if (CKivDoc* doc = GetKivDoc())
            doc->GetPlayer()->RemoveListener(m_pListener.get());
        m_pListener.reset();
    }
    if (m_pGrid && m_pGrid->m_hWnd)
        m_pGrid->DestroyWindow();
    CView::OnDestroy();
}

void CMidiEventListView::OnSize(UINT type, int cx, int cy)
{
    CView::OnSize(type, cx, cy);
    if (type == SIZE_MINIMIZED || !m_pGrid || !m_pGrid->m_hWnd)
        return;
    m_pGrid->MoveWindow(0, 0, cx, cy);
    const int last = m_pGrid->GetColumnCount() - 1;
    if (last >= 0 && m_pGrid->GetTotalWidth() > cx)
        m_pGrid->SetColumnWidth(last, m_pGrid->GetDefaultCell(FALSE, FALSE)->GetWidth());
    m_pGrid->StretchLastColumn(TRUE);
}

void CMidiEventListView::OnSetFocus(CWnd* old)
{
    if (m_pGrid && m_pGrid->m_hWnd && GetFocus() != m_pGrid.get())
        m_pGrid->SetFocus();
}

BOOL CMidiEventListView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (m_pGrid && m_pGrid->m_hWnd && m_pGrid->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- The table ----

CMidiTrack* CMidiEventListView::FindShownTrack()
{
    if (!m_pSong)
        return nullptr;
    for (CTrack* track : m_pSong->GetTrackList())
        if (IsMidiKind(track->GetKind()))
            return dynamic_cast<CMidiTrack*>(track);
    return nullptr;
}

int CMidiEventListView::GetColumnFormat(int col) const
{
    return col == COL_TYPE || col == COL_INFO ? kLeftFormat : kRightFormat;
}

CString CMidiEventListView::GetColumnTitle(int col) const
{
    switch (col) {
    case COL_MEASURE: return "时间";
    case COL_TYPE: return "类型";
    case COL_GATE: return "GT";
    case COL_VALUE: return "Vel/Param";
    case COL_INFO: return "信息";
    default: return "";
    }
}

COLORREF CMidiEventListView::GetEventTextColour(const CMusicEvent* event) const
{
    return IsNoteEvent(event) ? kNoteColour : kEventColour;
}

void CMidiEventListView::SetupColumns()
{
    if (!m_pGrid)
        return;
    const int count = GetExtraColumnCount() + 4;
    m_pGrid->SetFixedRowCount(kHeaderRows);
    m_pGrid->SetFixedColumnCount(0);
    m_pGrid->SetColumnCount(count);
    for (int c = 0; c < count && c < int(std::size(kColumnWidths)); ++c)
        m_pGrid->SetColumnWidth(c, kColumnWidths[c]);
}

void CMidiEventListView::ClearRows()
{
    m_rows.clear();
    m_bRowsInTickOrder = true;
    m_nRowParts = 0;
}

void CMidiEventListView::AddRow(CMusicEvent* event, short program, BYTE msb, BYTE lsb)
{
    const int tick = event->GetTick();
    if (!m_rows.empty() && tick < m_rows.back().tick)
        m_bRowsInTickOrder = false;
    m_rows.push_back({event, tick, program, msb, lsb});
    if (m_rowsMadeWatcher)
        m_rowsMadeWatcher(1);
}

void CMidiEventListView::BuildRows()
{
    ClearRows();
    auto* track = dynamic_cast<CMidiTrack*>(m_pTrack);
    if (track && IsMidiKind(track->GetKind())) {
        // One walk over every event: the program in force carries from part to part, the bank
        // selects count within their part, as the song plays them.
        SRowInForce inForce{0, 0, 0};
        m_nRowParts = track->GetParts().size();
        bool descends = false;
        for (const auto& [start, part] : track->GetParts()) {
            inForce.msb = inForce.lsb = 0;
            const CEventList& events = part->GetEvents();
            const std::size_t before = m_rows.size();
            AppendRows(events, events.begin(), INT_MAX, m_wFilter, inForce, m_rows, descends);
            // Parts may overlap: a part's first row may lie before the last of the part before.
            if (before > 0 && before < m_rows.size() && m_rows[before].tick < m_rows[before - 1].tick)
                descends = true;
        }
        m_bRowsInTickOrder = !descends;
        if (m_rowsMadeWatcher)
            m_rowsMadeWatcher(m_rows.size());
    }
    if (m_pGrid)
        m_pGrid->SetRowCount(kHeaderRows + int(m_rows.size()) + 1);
}

bool CMidiEventListView::InsertAddedRow(const CMusicEvent* added, const STickRange* touched)
{
    auto* track = dynamic_cast<CMidiTrack*>(m_pTrack);
    const CMidiEvent* midi = AsMidiEvent(added);
    if (m_nListMode != ELM_MIDI || !track || !IsMidiKind(track->GetKind()) || !midi || midi->GetTrack() != track ||
        m_rows.empty() || !m_bRowsInTickOrder || track->GetParts().size() != m_nRowParts)
        return false;
    // Placing a note pushes the notes it overlaps later in its part: their rows go again, as
    // long as they are a few notes (a moved program change or bank select would change what
    // other rows show).
    constexpr std::size_t kMostMovedRows = 64;
    // A moved event's row still holds the tick it was filed under: where the change tells the
    // ticks it touched, the rows of other ticks are not looked at.
    auto first = m_rows.begin();
    auto last = m_rows.end();
    if (touched) {
        const auto byTick = [](const SEventRow& r, int t) { return r.tick < t; };
        first = std::lower_bound(m_rows.begin(), m_rows.end(), touched->from, byTick);
        last = std::lower_bound(first, m_rows.end(), touched->to + 1, byTick);
    }
    std::vector<const CMusicEvent*> placing;
    auto kept = first;
    for (auto row = first; row != last; ++row) {
        if (row->event->GetTick() == row->tick) {
            if (!placing.empty())
                *kept = *row;
            ++kept;
        } else if (placing.size() == kMostMovedRows || !IsNoteEvent(row->event)) {
            // Nothing changed yet: the touched ticks' rows alone are made again.
            return touched && RemakeTouchedRows(*touched);
        } else {
            placing.push_back(row->event);
        }
    }
    m_rows.erase(kept, last);
    if (PassesFilter(added))
        placing.push_back(added);
    // In filing order, so that a row placed after another of them finds it among the rows.
    std::stable_sort(placing.begin(), placing.end(),
                     [](const CMusicEvent* x, const CMusicEvent* y) { return x->GetTick() < y->GetTick(); });
    for (const CMusicEvent* event : placing)
        if (!PlaceRow(*track, event))
            return false;
    m_pGrid->SetRowCount(kHeaderRows + int(m_rows.size()) + 1);
    return true;
}

bool CMidiEventListView::PlaceRow(const CMidiTrack& track, const CMusicEvent* event)
{
    const int tick = event->GetTick();
    const CEventList* events = nullptr;
    CEventList::const_iterator at;
    for (const auto& entry : track.GetParts()) {
        auto [it, stop] = entry.second->GetEvents().equal_range(tick);
        while (it != stop && it->second != event)
            ++it;
        if (it != stop) {
            events = &entry.second->GetEvents();
            at = it;
            break;
        }
    }
    if (!events)
        return false;
    // The program and bank in force as BuildRows finds them: a program change anywhere at the
    // event's tick counts (the last one filed), else the last before it; the bank selects
    // before it in its part. Walking back stops at the nearest listed event, whose row holds
    // what was in force there.
    int program = -1;
    for (auto it = std::next(at); it != events->end() && it->first == tick; ++it)
        if (const CMidiEvent* other = AsMidiEvent(it->second); other && other->GetKind() == MEK_PROGRAM_CHANGE)
            program = other->GetA();
    int msb = -1, lsb = -1;
    const CMusicEvent* anchor = nullptr;
    for (auto it = at; it != events->begin() && !anchor;) {
        --it;
        const CMidiEvent* other = AsMidiEvent(it->second);
        if (!other)
            continue;
        if (other->GetKind() == MEK_PROGRAM_CHANGE && program < 0)
            program = other->GetA();
        else if (other->GetKind() == MEK_CONTROL_CHANGE && other->GetA() == kBankMsbController && msb < 0)
            msb = other->GetB();
        else if (other->GetKind() == MEK_CONTROL_CHANGE && other->GetA() == kBankLsbController && lsb < 0)
            lsb = other->GetB();
        if (PassesFilter(other))
            anchor = other;
    }
    // The first listed event of its part: its place among the rows depends on the parts before.
    const SCellId anchorRow = anchor ? FindEventRow(anchor) : SCellId();
    if (anchorRow.row < kHeaderRows)
        return false;
    const std::size_t index = std::size_t(anchorRow.row - kHeaderRows);
    const SEventRow& before = m_rows[index];
    const SEventRow row{const_cast<CMusicEvent*>(event), tick, short(program < 0 ? before.program : program),
                        BYTE(msb < 0 ? before.bankMsb : msb), BYTE(lsb < 0 ? before.bankLsb : lsb)};
    if (before.tick > tick || (index + 1 < m_rows.size() && m_rows[index + 1].tick < tick))
        m_bRowsInTickOrder = false;
    m_rows.insert(m_rows.begin() + std::ptrdiff_t(index + 1), row);
    return true;
}

bool CMidiEventListView::RemakeTouchedRows(const STickRange& touched)
{
    const auto* track = dynamic_cast<const CMidiTrack*>(m_pTrack);
    if (m_nListMode != ELM_MIDI || !m_pGrid || !track || !IsMidiKind(track->GetKind()) || track->GetParts().size() != 1 ||
        m_nRowParts != 1 || !m_bRowsInTickOrder || m_rows.empty() || touched.to < touched.from)
        return false;
    const CEventList& events = track->GetParts().begin()->second->GetEvents();
    const auto byTick = [](const SEventRow& r, int t) { return r.tick < t; };
    const auto first = std::lower_bound(m_rows.begin(), m_rows.end(), touched.from, byTick);
    const auto last = std::lower_bound(first, m_rows.end(), touched.to + 1, byTick);
    // What is in force where the touched ticks start: the row before them holds what was in force
    // at its event, which its own bank select and the unlisted events after it then change.
    SRowInForce inForce{0, 0, 0};
    auto it = events.begin();
    const CMusicEvent* anchor = nullptr;
    if (first != m_rows.begin()) {
        const SEventRow& before = *std::prev(first);
        auto [at, stop] = events.equal_range(before.tick);
        while (at != stop && at->second != before.event)
            ++at;
        if (at == stop)
            return false;
        inForce = {before.program, before.bankMsb, before.bankLsb};
        it = at;
        anchor = before.event;
    }
    // No listed event may lie between that row and the touched ticks: the rows would not be the
    // list's (an event filed under another tick than its own). The walks a tick at a time keep
    // what they list small.
    std::vector<SEventRow> listed;
    bool ignored = false;
    while (it != events.end() && it->first < touched.from)
        it = AppendRows(events, it, it->first, m_wFilter, inForce, listed, ignored);
    if (std::any_of(listed.begin(), listed.end(), [&](const SEventRow& r) { return r.event != anchor; }))
        return false;
    // Rows past those they replace: a pushed block's run to tens of megabytes, whose memory is
    // kept for the next edit.
    kiv::CSpareVector<SEventRow> spareExtra;
    CRowsInPlace<SEventRow> made(m_rows, std::size_t(first - m_rows.begin()), std::size_t(last - m_rows.begin()),
                                 *spareExtra);
    bool descends = false;
    it = AppendRows(events, it, touched.to, m_wFilter, inForce, made, descends);
    // The rows after the touched ticks stand where their first one's event is the next listed
    // one and shows what is in force there; nor may a listed event follow them without a row.
    listed.clear();
    while (it != events.end() && listed.empty())
        it = AppendRows(events, it, it->first, m_wFilter, inForce, listed, ignored);
    const auto standsAsLast = [&](const SEventRow& r) {
        return r.event == last->event && r.program == last->program && r.bankMsb == last->bankMsb &&
               r.bankLsb == last->bankLsb;
    };
    if (last == m_rows.end() ? !listed.empty() : listed.empty() || !standsAsLast(listed.front()))
        return false;
    if (!made.empty()) {
        descends = descends || (first != m_rows.begin() && made[0].tick < std::prev(first)->tick) ||
                   (last != m_rows.end() && last->tick < made[made.size() - 1].tick);
    }
    if (descends)
        m_bRowsInTickOrder = false;
    if (m_rowsMadeWatcher)
        m_rowsMadeWatcher(made.size());
    made.Finish();
    m_pGrid->SetRowCount(kHeaderRows + int(m_rows.size()) + 1);
    return true;
}

void CMidiEventListView::DropRows() { ClearRows(); }

CMusicEvent* CMidiEventListView::GetRowEvent(int index) const
{
    return index >= 0 && index < int(m_rows.size()) ? m_rows[std::size_t(index)].event : nullptr;
}

CMusicEvent* CMidiEventListView::GetEventAt(int row, int col) const
{
    if (!m_pGrid || row < kHeaderRows || row >= m_pGrid->GetRowCount() - 1)
        return nullptr;
    SGridItem item;
    item.row = row;
    item.col = col;
    item.mask = GIM_PARAM;
    if (!m_pGrid->GetItem(&item))
        return nullptr;
    return reinterpret_cast<CMusicEvent*>(item.param);
}

bool CMidiEventListView::PassesFilter(const CMusicEvent* event) const
{
    const CMidiEvent* midi = AsMidiEvent(event);
    return midi && ListsKind(m_wFilter, midi->GetKind(), midi->GetA());
}

// ---- Cells ----

BOOL CMidiEventListView::CellDataCallback(SGridDispInfo* info, LPARAM userValue)
{
    auto* view = reinterpret_cast<CMidiEventListView*>(userValue);
    SGridItem& item = info->item;
    if (!view || !view->m_pGrid)
        return TRUE;
    if (item.row < kHeaderRows)
        view->FillHeaderCell(item);
    else if (item.row == view->m_pGrid->GetRowCount() - 1)
        view->FillEndCell(item);
    else
        view->FillEventCell(item);
    return TRUE;
}

void CMidiEventListView::FillHeaderCell(SGridItem& item)
{
    item.param = 0;
    item.format = UINT(GetColumnFormat(item.col));
    item.text = GetColumnTitle(item.col);
    // The three time columns read as one header "时间".
    if (item.col == COL_MEASURE)
        item.state |= CELL_NORIGHTEDGE;
    else if (item.col == COL_BEAT)
        item.state |= CELL_NOLEFTEDGE | CELL_NORIGHTEDGE;
    else if (item.col == COL_TICK)
        item.state |= CELL_NOLEFTEDGE;
}

void CMidiEventListView::TickToMBT(int tick, int& measure, int& beat, int& tickInBeat)
{
    CBeatMap::GetGlobal()->TickToMBT(std::max(tick, 0), measure, beat, tickInBeat);
}

void CMidiEventListView::FillEndCell(SGridItem& item)
{
    item.state = CELL_READONLY | CELL_FIXED;
    item.param = 0;
    item.textColour = kTimeColour;
    item.format = UINT(GetColumnFormat(item.col));
    if (item.col <= COL_TICK) {
        int measure = 0, beat = 0, tick = 0;
        TickToMBT(m_pSong ? m_pSong->GetSongEnd() : 0, measure, beat, tick);
        item.format = DT_RIGHT;
        item.text = item.col == COL_MEASURE ? Formatted("% 2d", measure + 1)
                    : item.col == COL_BEAT  ? Formatted("% 2d", beat + 1)
                                            : Formatted("% 3d", tick);
    } else if (item.col == COL_TYPE) {
        item.text = "音轨结束";
    }
}

void CMidiEventListView::FillEventCell(SGridItem& item)
{
    if (const CMusicEvent* event = GetRowEvent(item.row - kHeaderRows))
        FillEventRow(event, item);
}

void CMidiEventListView::FillEventRow(const CMusicEvent* event, SGridItem& item)
{
    item.format = UINT(GetColumnFormat(item.col));
    item.state = (item.state & ~UINT(CELL_READONLY)) | CELL_NUMERIC | CELL_SPIN;
    item.textColour = GetEventTextColour(event);
    item.param = reinterpret_cast<LPARAM>(event);
    FillEventColumn(event, item);
}

void CMidiEventListView::FillEventColumn(const CMusicEvent* event, SGridItem& item)
{
    switch (item.col) {
    case COL_MEASURE:
    case COL_BEAT:
    case COL_TICK: FillTimeCell(event, item); break;
    case COL_TYPE: FillTypeCell(event, item); break;
    case COL_GATE: FillGateCell(event, item); break;
    case COL_VALUE: FillValueCell(event, item); break;
    case COL_INFO: FillInfoCell(event, item); break;
    default: break;
    }
}

void CMidiEventListView::FillTimeCell(const CMusicEvent* event, SGridItem& item)
{
    int measure = 0, beat = 0, tick = 0;
    TickToMBT(event->GetTick(), measure, beat, tick);
    item.text = item.col == COL_MEASURE ? Formatted("% 2d", measure + 1)
                : item.col == COL_BEAT  ? Formatted("% 2d", beat + 1)
                                        : Formatted("% 3d", tick);
    item.textColour = kTimeColour;
}

void CMidiEventListView::FillTypeCell(const CMusicEvent* event, SGridItem& item)
{
    if (IsNoteEvent(event) && m_editingCell == SCellId(item.row, item.col)) {
        // The editor takes the bare key number.
        item.text = Formatted("%d", static_cast<const CMidiEvent*>(event)->GetA());
        item.format |= DT_RIGHT;
        return;
    }
    item.text = GetTypeText(event);
    if (!IsNoteEvent(event))
        item.state |= CELL_READONLY;
}

void CMidiEventListView::FillGateCell(const CMusicEvent* event, SGridItem& item)
{
    item.state |= CELL_READONLY;
    if (IsNoteEvent(event)) {
        item.text = Formatted("%d", event->GetLength());
        item.state &= ~UINT(CELL_READONLY);
    }
}

void CMidiEventListView::FillValueCell(const CMusicEvent* event, SGridItem& item)
{
    const CMidiEvent* midi = AsMidiEvent(event);
    if (!midi)
        return;
    int value = midi->GetB();
    if (midi->GetKind() == MEK_PROGRAM_CHANGE || midi->GetKind() == MEK_PITCH_BEND)
        value = midi->GetA();
    else if (midi->GetKind() == MEK_RPN && GetBendRange(midi, nullptr))
        value = GetBendRangeValue(midi);
    item.text = Formatted("%d", value);
}

void CMidiEventListView::FillInfoCell(const CMusicEvent* event, SGridItem& item)
{
    item.text = GetInfoText(item.row - kHeaderRows);
    item.state |= CELL_READONLY;
}

CString CMidiEventListView::GetTypeText(const CMusicEvent* event) const
{
    const CMidiEvent* midi = AsMidiEvent(event);
    if (!midi)
        return "";
    switch (midi->GetKind()) {
    case MEK_NOTE: {
        CString text;
        text.Format("%3d(%s)", midi->GetA(), GetNoteName(midi->GetA(), true).c_str());
        return text;
    }
    case MEK_PROGRAM_CHANGE: return "Program";
    case MEK_CONTROL_CHANGE: return ControllerName(midi->GetA());
    case MEK_PITCH_BEND: return "PitchBend";
    case MEK_RPN: return GetBendRange(midi, nullptr) ? "PBRange" : "";
    default: return "";
    }
}

CString CMidiEventListView::GetInfoText(int index) const
{
    if (index < 0 || index >= int(m_rows.size()))
        return "";
    const SEventRow& row = m_rows[std::size_t(index)];
    const CMidiEvent* midi = AsMidiEvent(row.event);
    const auto* track = dynamic_cast<const CMusicTrack*>(m_pTrack);
    if (!midi || !track)
        return "";
    const bool drums = track->GetChannel() == kDrumChannel;
    if (midi->GetKind() == MEK_NOTE) {
        if (drums) {
            const CInstrument* instrument = InstrumentOf(midi->GetPort());
            if (!instrument)
                return "";
            const WORD bank = WORD((row.bankMsb << 8) | row.bankLsb);
            return kiv::Cp936ToUtf8(instrument->GetDrumToneName(bank, row.program, midi->GetA()).c_str());
        }
        CString text = NoteValueTable::GetNoteName(midi->GetLength());
        if (midi->IsTied()) {
            switch (GetTieState(track, midi)) {
            case 0: text += " Tai↓"; break;
            case 1: text += " Tai↑↓"; break;
            case 2: text += " Tai↑"; break;
            default: break;
            }
        }
        return text;
    }
    if (midi->GetKind() == MEK_PROGRAM_CHANGE) {
        CString name;
        if (const CInstrument* instrument = InstrumentOf(midi->GetPort())) {
            const CString raw = drums ? instrument->GetDrumSetName(row.bankMsb, row.bankLsb, midi->GetA())
                                      : instrument->GetToneName(row.bankMsb, row.bankLsb, midi->GetA());
            name = kiv::Cp936ToUtf8(raw.c_str());
        }
        if (row.bankMsb != 0 || row.bankLsb != 0 || name.IsEmpty()) {
            CString text;
            text.Format("%s(%d:%d)", name.c_str(), int(row.bankMsb), int(row.bankLsb));
            return text;
        }
        return name;
    }
    return "";
}

// ---- Finding rows ----

SCellId CMidiEventListView::FindEventRow(const CMusicEvent* event) const
{
    if (!event || !m_pGrid)
        return SCellId();
    const int focusCol = std::max(m_pGrid->GetFocusCell().col, 0);
    auto rowOf = [&](std::size_t index) { return SCellId(int(index) + kHeaderRows, focusCol); };
    if (m_bRowsInTickOrder) {
        // Among the rows of the event's tick first; the tick may have changed since the rows were
        // built, so a miss looks at every row.
        const int tick = event->GetTick();
        auto it = std::lower_bound(m_rows.begin(), m_rows.end(), tick, [](const SEventRow& r, int t) { return r.tick < t; });
        for (; it != m_rows.end() && it->tick == tick; ++it)
            if (it->event == event)
                return rowOf(std::size_t(it - m_rows.begin()));
    }
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].event == event)
            return rowOf(i);
    return SCellId();
}

SCellId CMidiEventListView::FindTickRow(int tick) const
{
    if (!m_pGrid || m_rows.empty())
        return SCellId();
    const int focusCol = std::max(m_pGrid->GetFocusCell().col, 0);
    std::ptrdiff_t found = -1;
    if (m_bRowsInTickOrder) {
        auto it = std::lower_bound(m_rows.begin(), m_rows.end(), tick, [](const SEventRow& r, int t) { return r.tick < t; });
        if (it != m_rows.end() && it->tick == tick)
            found = it - m_rows.begin();
        else if (it != m_rows.begin())
            found = (it - m_rows.begin()) - 1;
    } else {
        for (std::size_t i = 0; i < m_rows.size(); ++i) {
            if (m_rows[i].tick == tick) {
                found = std::ptrdiff_t(i);
                break;
            }
            if (m_rows[i].tick < tick)
                found = std::ptrdiff_t(i);
        }
    }
    return found < 0 ? SCellId() : SCellId(int(found) + kHeaderRows, focusCol);
}

// ---- Selecting and following ----

void CMidiEventListView::SelectRow(int row, int col)
{
    if (!m_pGrid || !m_pGrid->IsValid(row, std::max(col, 0)))
        return;
    // What comes into view is the cell the focus box will be in, whatever column the caller
    // names: following a position (after an undo, while playing) names the selection's last
    // column, and scrolling to it would push the column the user works in out of the list.
    const SCellId focus = m_pGrid->GetFocusCell();
    const int focusCol = m_pGrid->IsValid(focus) ? focus.col : col < 0 ? m_pGrid->GetFixedColumnCount() : col;
    if (!m_pGrid->IsCellVisible(row, focusCol))
        m_pGrid->ScrollCellIntoView(row, focusCol);
    m_pGrid->SelectRange(row, m_pGrid->GetFixedColumnCount(), row, m_pGrid->GetColumnCount() - 1);
    if (!m_pGrid->IsValid(focus) || focus.row != row)
        m_pGrid->SetFocusCell(row, focusCol);
}

void CMidiEventListView::SelectFirstRow()
{
    if (m_pGrid)
        SelectRow(kHeaderRows, m_pGrid->GetFixedColumnCount());
}

void CMidiEventListView::FollowTick(int tick)
{
    if (!m_pTrack || !m_pSong || !m_pGrid)
        return;
    const int songEnd = m_pSong->GetSongEnd();
    if (std::max(tick, 0) < songEnd) {
        const CMusicEvent* event = m_pSong->FindTrackEvent(m_pTrack->GetId(), tick);
        if (!event || !PassesFilter(event)) {
            const SCellId row = FindTickRow(tick);
            event = row.row >= 0 ? GetRowEvent(row.row - kHeaderRows) : nullptr;
        }
        if (!event)
            return;
        const SCellId focus = m_pGrid->GetFocusCell();
        const CMusicEvent* focused = focus.row >= 0 ? GetRowEvent(focus.row - kHeaderRows) : nullptr;
        if (focused && focused->GetTick() == tick) {
            SelectRow(focus.row, focus.col);
            return;
        }
        const SCellId row = FindEventRow(event);
        if (row.row >= 0 && !m_pGrid->IsCellSelected(row.row, std::max(m_pGrid->GetFixedColumnCount(), 0)))
            SelectRow(row.row, m_pGrid->GetSelectionBounds().maxCol);
        return;
    }
    const int last = m_pGrid->GetRowCount() - 2;
    if (last >= kHeaderRows)
        SelectRow(last, m_pGrid->GetColumnCount() > COL_TYPE ? COL_TYPE : 0);
}

void CMidiEventListView::RefreshList(const CMusicEvent* added, const STickRange* touched, bool onlyTouched)
{
    if (!m_pGrid)
        return;
    const SCellId focus = m_pGrid->GetFocusCell();
    const SCellRange selection = m_pGrid->GetSelectionBounds();
    bool kept = false;
    if (added)
        kept = InsertAddedRow(added, touched);
    else if (onlyTouched && touched)
        kept = RemakeTouchedRows(*touched);
    if (!kept)
        BuildRows();
    if (m_pGrid->IsValid(selection))
        m_pGrid->SelectRange(selection);
    if (m_pGrid->IsValid(focus) && focus.row < m_pGrid->GetRowCount())
        m_pGrid->SetFocusCell(focus);
    else
        m_pGrid->SetFocusCell(kHeaderRows, m_pGrid->GetFixedColumnCount());
    m_pGrid->StretchLastColumn(FALSE);
    m_pGrid->Refresh();
    TellPalette();
}

void CMidiEventListView::TellPalette()
{
    CKivDoc* doc = GetKivDoc();
    if (doc && doc->GetFrame().IsPaletteCreated())
        doc->GetFrame().PaletteSelectionChanged(m_pSong);
}

void CMidiEventListView::InvertRow(int row)
{
    CRect rect;
    if (!m_pGrid || !m_pGrid->GetRangeRect(SCellRange(row, m_pGrid->GetFixedColumnCount(), row, m_pGrid->GetColumnCount() - 1), &rect))
        return;
    rect.right++;
    rect.bottom++;
    CClientDC dc(m_pGrid.get());
    dc.InvertRect(&rect);
}

void CMidiEventListView::SyncSelection(LPARAM hint, CObject* hintObject)
{
    auto* notice = dynamic_cast<CUpdateHintEventList*>(hintObject);
    if (!notice || !notice->events || !m_pGrid || m_rows.empty())
        return;
    const bool blink = CHintParam(hint).code == KIVHINT_BLINK;
    const SCellRange visible = m_pGrid->GetVisibleRange();
    const int lastEventRow = m_pGrid->GetRowCount() - 2;
    for (int row = std::max(visible.minRow, kHeaderRows); row <= std::min(visible.maxRow, lastEventRow); ++row) {
        const CMusicEvent* event = GetRowEvent(row - kHeaderRows);
        if (!event)
            continue;
        bool listed = false;
        const auto [first, last] = notice->events->equal_range(event->GetTick());
        for (auto it = first; it != last && !listed; ++it)
            listed = it->second == event;
        if (!listed)
            continue;
        if (blink)
            InvertRow(row);
        else if (event->IsSelected())
            SelectRow(row, 0);
    }
    if (!blink && m_pSong)
        FollowTick(m_pSong->GetPosition(CSong::POS_CURRENT));
}

// ---- The edit tool ----

void CMidiEventListView::ApplyEditTool(int tool)
{
    m_nEditTool = tool;
    if (!m_pGrid)
        return;
    if (tool == EDIT_TOOL_BAR_UNIT || tool == EDIT_TOOL_TRACK_UNIT) {
        m_pGrid->EnableWindow(FALSE);
        return;
    }
    const SCellId focus = m_pGrid->GetFocusCell();
    m_pGrid->EnableWindow(!IsPlayerBusy());
    m_pGrid->ClearSelection();
    m_pGrid->SetSelectionEnabled(tool == EDIT_TOOL_ARROW);
    m_pGrid->ClearSelection();
    m_pGrid->SetEditOnClick(tool == EDIT_TOOL_ARROW);
    m_pGrid->SetCellCursorId(tool == EDIT_TOOL_PENCIL ? UINT(IDC_PENCIL) : tool == EDIT_TOOL_ERASER ? UINT(IDC_ERASER) : 0u);
    m_pGrid->SetFrameFocusCell(tool != EDIT_TOOL_ERASER);
    if (tool == EDIT_TOOL_ERASER)
        m_pGrid->SetHighlightFocusHeaders(FALSE);
    if (m_pGrid->IsValid(focus))
        m_pGrid->SetFocusCell(focus);
    m_pGrid->Refresh();
}

// ---- Hints ----

void CMidiEventListView::OnUpdate(CView* sender, LPARAM hint, CObject* hintObject)
{
    // The rows an undo or redo put aside serve the notice that follows it alone.
    std::vector<SEventRow> held;
    held.swap(m_heldRows);
    if (sender == this)
        return;
    if (hint == 0) {
        if (GetKivDoc() && m_pSong && m_pTrack)
            RefreshList();
        return;
    }
    const CHintParam param(hint);
    CKivDoc* doc = GetKivDoc();
    switch (param.code) {
    case KIVHINT_EVENTLIST_TRACK: ShowTrack(param.track); return;
    case KIVHINT_SELECTION:
    case KIVHINT_BLINK:
        if (doc && doc->GetEditTool() != EDIT_TOOL_BAR_UNIT && doc->GetEditTool() != EDIT_TOOL_TRACK_UNIT)
            SyncSelection(hint, hintObject);
        return;
    case KIVHINT_EDIT_TOOL:
        if (param.track >= EDIT_TOOL_ARROW && param.track <= EDIT_TOOL_TRACK_UNIT)
            ApplyEditTool(param.track);
        return;
    // Whatever changed events rebuilds the rows: a tick-range object or not.
    case KIVHINT_EVENTS:
    case KIVHINT_EVENTS_DELETED:
    case KIVHINT_BARS:
    case KIVHINT_KEY_SIGNATURE:
    case KIVHINT_DRUM_ASSIGN:
    case KIVHINT_MIDI_PORTS: {
        const auto* range = dynamic_cast<CUpdateHintTickRange*>(hintObject);
        // An undo or redo of the shown track's events: the rows of the keys it filed alone.
        const auto* restore = dynamic_cast<CUpdateHintTrackRestore*>(hintObject);
        if (param.code == KIVHINT_EVENTS && restore && m_pTrack && restore->track == m_pTrack->GetId()) {
            if (!held.empty()) {
                m_rows.swap(held);
                m_bRowsInTickOrder = m_bHeldRowsInTickOrder;
                m_nRowParts = m_nHeldRowParts;
            }
            RefreshList(nullptr, &restore->filed, true);
            return;
        }
        RefreshList(param.code == KIVHINT_EVENTS ? m_pAdding : nullptr, range ? &range->range : nullptr);
        return;
    }
    case KIVHINT_TRACK_NAME:
        if (m_pTrack && param.track == m_pTrack->GetId())
            UpdateTitle();
        return;
    case KIVHINT_TRACK_SELECTED:
        // The object argument carries the track id in its low half, signed.
        ShowTrack(std::int16_t(std::uintptr_t(hintObject) & 0xFFFF));
        return;
    case KIVHINT_BEFORE_UNDO:
    case KIVHINT_BEFORE_REDO:
        // Undo and redo replace the events the rows point at; the hint after them rebuilds. The
        // rows are put aside for it: a restore of the shown track's events makes again only
        // those of the ticks it filed.
        StopAudition();
        if (m_pGrid)
            m_pGrid->EndEditing();
        m_heldRows.swap(m_rows);
        m_bHeldRowsInTickOrder = m_bRowsInTickOrder;
        m_nHeldRowParts = m_nRowParts;
        DropRows();
        return;
    default: return;
    }
}

// ---- The player ----

LRESULT CMidiEventListView::OnPlayerNotify(WPARAM code, LPARAM value)
{
    if (!GetKivDoc() || !m_pGrid || !m_pGrid->m_hWnd)
        return 1;
    switch (code) {
    case PLAYER_NOTIFY_STARTED: {
        // The disabled grid cannot keep the keys: they come to the view, but only when the list
        // had them. Taking them from another editor would bring this window in front of the one
        // the user plays from.
        bool listHadKeys = false;
        for (CWnd* w = CWnd::GetFocus(); w && !listHadKeys; w = w->GetParent())
            listHadKeys = w == this;
        StopAudition();
        m_pGrid->EndEditing();
        m_pGrid->SetEditable(FALSE);
        m_pGrid->EnableWindow(FALSE);
        if (listHadKeys)
            SetFocus();
        break;
    }
    case PLAYER_NOTIFY_STOPPED:
        m_pGrid->EnableWindow(TRUE);
        m_pGrid->SetEditable(TRUE);
        m_pGrid->Refresh();
        if (m_pSong)
            FollowTick(m_pSong->GetPosition(CSong::POS_CURRENT));
        break;
    case PLAYER_NOTIFY_LOCATED_PLAY:
        // A notice of an earlier locate (the user clicked on since) would pull the selection
        // back: only the song's position now is followed.
        if (m_pSong && int(value) == m_pSong->GetPosition(CSong::POS_CURRENT))
            FollowTick(int(value));
        break;
    case PLAYER_NOTIFY_POSITION: FollowTick(int(value)); break;
    case PLAYER_NOTIFY_RECORD_STARTED:
        m_pGrid->EndEditing();
        m_pGrid->SetEditable(FALSE);
        m_pGrid->EnableWindow(FALSE);
        break;
    case PLAYER_NOTIFY_RECORD_ENDED:
        m_pGrid->EnableWindow(TRUE);
        m_pGrid->SetEditable(TRUE);
        m_pGrid->Refresh();
        break;
    default: break;
    }
    return 1;
}

// ---- Tracks, the caption and the filter ----

void CMidiEventListView::ShowTrack(int id)
{
    if (m_pTrack && m_pTrack->GetId() == id)
        return;
    CTrack* track = m_pSong ? m_pSong->FindTrack(id) : nullptr;
    if (!track || !IsMidiKind(track->GetKind()))
        return;
    m_pTrack = track;
    if (auto* midi = dynamic_cast<CMidiTrack*>(track))
        m_pSong->SetActiveTrack(midi);
    if (m_pGrid)
        m_pGrid->ClearSelection();
    RefreshList();
    FollowTick(m_pSong->GetPosition(CSong::POS_CURRENT));
    UpdateTitle();
}

void CMidiEventListView::StepTrack(int delta) {}

void CMidiEventListView::UpdateTitle()
{
    CFrameWnd* frame = GetParentFrame();
    if (!frame || !m_pTrack)
        return;
    CString caption = FormatTrackCaption(m_pTrack->GetId() + 1, m_pTrack->GetKind(), m_pTrack->GetName());
    caption += " - ";
    caption += kiv::LoadResString(IDS_EVENT_FRAME);
    frame->SetWindowText(caption);
}

void CMidiEventListView::OnTrackOrFilter(UINT id)
{
    const WORD before = m_wFilter;
    if (id == ID_TRACK_STEP_BACK)
        StepTrack(-1);
    else if (id == ID_TRACK_STEP_FORWARD)
        StepTrack(+1);
    else if (id == ID_EVENT_FILTER_ALL)
        m_wFilter = 0;
    else
        m_wFilter ^= FilterBitOf(id);
    if (m_wFilter != before)
        RefreshList();
}

void CMidiEventListView::OnUpdateTrackOrFilter(CCmdUI* ui)
{
    const UINT id = ui->m_nID;
    if (id == ID_TRACK_EXCLUDE_NOTE || id == ID_TRACK_EXCLUDE_ALL) {
        ui->Enable(FALSE);
        return;
    }
    if (id == ID_EVENT_FILTER_ALL) {
        ui->SetCheck(m_wFilter == 0);
        ui->Enable(TRUE);
    } else if (const WORD bit = FilterBitOf(id)) {
        ui->SetCheck((m_wFilter & bit) != 0);
        ui->Enable(TRUE);
    }
}
