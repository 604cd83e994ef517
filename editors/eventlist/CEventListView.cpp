/*
 * Shows one track of the song as rows of events and lets its tempos, time signatures and volumes
 * be edited, leaving MIDI tracks to the base class. The track's kind picks m_nListMode, and that
 * mode then decides the columns, the row builder, the cell texts and the route an edit takes, so
 * the track and the mode are set before the grid is set up or filled. A typed tempo or signature
 * runs from OnGridEndEdit through EndConductorEdit to EditTempos or EditSignatures. Those two
 * record one undo step for the song, refill the list and then tell the other views.
 */
#include "CEventListView.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "CBeatEvent.h"
#include "CBeatMap.h"
#include "CBeatTrack.h"
#include "CCmdUI.h"
#include "CDialogService.h"
#include "CEventList.h"
#include "CHintParam.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMBT.h"
#include "CMainFrameLink.h"
#include "CMidiGridCtrl.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CRecordablePlayer.h"
#include "CStUndoRegister.h"
#include "CTempoEvent.h"
#include "CTempoMap.h"
#include "CTempoTrack.h"
#include "CUpdateHint.h"
#include "CVolumeEvent.h"
#include "CWaitCursor.h"
#include "CWinApp.h"
#include "CWndNotifyTarget.h"
#include "EEditTool.h"
#include "EKivHint.h"
#include "KivResourceIds.h"
#include "ShellUtils.h"

namespace {

constexpr UINT kRightFormat = DT_RIGHT | DT_VCENTER;
constexpr UINT kLeftFormat = DT_LEFT | DT_VCENTER;
// Widths of the five columns of a conductor track.
constexpr int kConductorWidths[] = {50, 30, 50, 100, 50};

// Converts microseconds per beat to whole beats per minute, so 500000 gives 120. The division
// drops the fraction, yet a typed tempo comes back unchanged: 130 is stored as 461538, which reads
// as 130 again. A tempo of zero or less shows as 0 instead of dividing by it.
int BeatsPerMinute(int tempo) { return tempo > 0 ? CEventListView::kMicrosecondsPerMinute / tempo : 0; }

// The first tick of the measure after the one that holds the tick.
int NextMeasureTick(int tick)
{
    // TickToMBT counts measures from zero and MeasureToTick takes the same count, so adding one
    // names the following measure. A tick that already starts a measure still moves on by a whole
    // one.
    const CBeatMap* map = CBeatMap::GetGlobal();
    int measure = 0, beat = 0, inBeat = 0;
    map->TickToMBT(tick, measure, beat, inBeat);
    return map->MeasureToTick(measure + 1, 0, 0);
}

// The high word of a time-signature hint: the denominator and the numerator, a byte each.
int SignatureWord(const CBeatEvent& beat) { return ((beat.GetDenominator() & 0xFF) << 8) | (beat.GetNumerator() & 0xFF); }

}  // namespace

CEventListView::CEventListView()
{
    // Each pair of ids stands for a run of commands, so an id numbered between the two ends
    // reaches this handler as well. Renumbering the resource ids changes what is caught here.
    HandleUpdateUIRange(ID_EDIT_ARROW, ID_EDIT_TRACK_UNIT, &CEventListView::OnUpdateEditCommand);
    HandleUpdateUIRange(ID_EDIT_INSERT, ID_EDIT_DRUM_VELOCITY, &CEventListView::OnUpdateEditCommand);
    for (UINT id : {ID_EDIT_UNDO, ID_EDIT_REDO, ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_PASTE})
        HandleUpdateUI(id, &CEventListView::OnUpdateEditCommand);
    // The run holds the two exclude commands besides the steps; OnUpdateTrackStep sorts them out
    // by id.
    HandleUpdateUIRange(ID_TRACK_STEP_BACK, ID_TRACK_EXCLUDE_ALL, &CEventListView::OnUpdateTrackStep);
}

// The result doubles as the test for whether a track can be shown: ShowTrack, ShowableTrackIds and
// OnInitialUpdate treat a negative mode as unshowable. A kind added here at once becomes reachable
// by stepping, so BuildRows and the cell fillers must know its mode too.
int CEventListView::ModeOfKind(int kind)
{
    switch (kind) {
    case TK_MIDI:
    case TK_DRUM:
    case TK_TAB_STRING: return ELM_MIDI;
    case TK_TEMPO: return ELM_TEMPO;
    case TK_BEAT: return ELM_BEAT;
    case TK_VOLUME: return ELM_MASTER_VOLUME;
    default: return -1;
    }
}

// ---- Columns ----

int CEventListView::GetColumnFormat(int col) const
{
    // Outside MIDI mode the gate column holds a signature, a tempo or a volume, which is set to
    // the left like the text columns; in MIDI mode it is a length and stays to the right.
    if (col == COL_TYPE || col == COL_INFO || (col == COL_GATE && m_nListMode != ELM_MIDI))
        return kLeftFormat;
    return kRightFormat;
}

int CEventListView::GetExtraColumnCount() const { return m_nListMode == ELM_MIDI ? 3 : 1; }

CString CEventListView::GetColumnTitle(int col) const
{
    // Conductor tracks reuse the gate column for their value, so its title follows the mode. The
    // other columns, and modes without a case here, take the base title.
    if (col == COL_GATE) {
        switch (m_nListMode) {
        case ELM_BEAT: return "Beat";
        case ELM_TEMPO: return "Tempo";
        case ELM_MASTER_VOLUME: return "Volume";
        default: break;
        }
    }
    return CMidiEventListView::GetColumnTitle(col);
}

void CEventListView::SetupColumns()
{
    if (m_nListMode == ELM_MIDI || !m_pGrid) {
        CMidiEventListView::SetupColumns();
        return;
    }
    m_pGrid->SetFixedRowCount(kHeaderRows);
    m_pGrid->SetFixedColumnCount(0);
    // The column count comes from the width table, so the two cannot drift apart when a column is
    // added or removed.
    m_pGrid->SetColumnCount(int(std::size(kConductorWidths)));
    for (int c = 0; c < int(std::size(kConductorWidths)); ++c)
        m_pGrid->SetColumnWidth(c, kConductorWidths[c]);
}

void CEventListView::GetEditRange(int col, int& minimum, int& maximum, const CMusicEvent* event) const
{
    if (m_nListMode == ELM_BEAT && col == COL_MEASURE) {
        minimum = CMBT::kMinMeasure;
        maximum = CMBT::kMaxMeasure;
    } else if (m_nListMode == ELM_TEMPO && col == COL_GATE) {
        // EndConductorEdit clamps to the same two limits, so a number that gets past the editor's
        // range, such as 10, still ends as 20.
        minimum = kMinBpm;
        maximum = kMaxBpm;
    } else {
        CMidiEventListView::GetEditRange(col, minimum, maximum, event);
    }
}

// ---- Rows ----

void CEventListView::BuildRows()
{
    switch (m_nListMode) {
    case ELM_BEAT:
    case ELM_KEY_SIGNATURE: BuildBeatRows(); break;
    case ELM_TEMPO: BuildTempoRows(); break;
    case ELM_MASTER_VOLUME: BuildVolumeRows(); break;
    // The base builder is left to set the grid's row count itself, hence the return ahead of the
    // common step below.
    default: CMidiEventListView::BuildRows(); return;
    }
    // One row more than the events is kept as the end row: 12 events need the header rows plus 13.
    // The click and selection code counts on the last row holding no event.
    if (m_pGrid)
        m_pGrid->SetRowCount(kHeaderRows + int(m_rows.size()) + 1);
}

void CEventListView::BuildBeatRows()
{
    // The old rows go before the track is tested, so a track of another class leaves an empty list
    // and not the rows of the track shown before.
    ClearRows();
    if (!dynamic_cast<CBeatTrack*>(m_pTrack))
        return;
    // The map belongs to the class and not to this track object; the track merely decides whether
    // the signatures are listed.
    for (const auto& [end, beat] : *CBeatTrack::GetBeatMap())
        AddRow(beat, 0, 0, 0);
}

void CEventListView::BuildTempoRows()
{
    ClearRows();
    if (!dynamic_cast<CTempoTrack*>(m_pTrack))
        return;
    // As with the signatures, the rows come from the song-wide map and not from the track's own
    // parts.
    for (const auto& [end, tempo] : GetSongTempoMap())
        AddRow(tempo, 0, 0, 0);
}

void CEventListView::BuildVolumeRows()
{
    ClearRows();
    auto* track = dynamic_cast<CMusicTrack*>(m_pTrack);
    if (!track)
        return;
    // Volume events do live in the track's parts, so the rows run part by part and by tick within
    // a part. Events are listed whatever their type, which is why FillGateCell checks the type
    // before it reads a volume.
    for (const auto& [start, part] : track->GetParts())
        for (const auto& [tick, event] : part->GetEvents())
            AddRow(event, 0, 0, 0);
}

// ---- Cells ----

void CEventListView::FillTimeCell(const CMusicEvent* event, SGridItem& item)
{
    // The base fills the cell first, because the read-only bits set below must override its
    // choice.
    CMidiEventListView::FillTimeCell(event, item);
    if (m_nListMode == ELM_BEAT) {
        // A signature is moved by its measure alone.
        if (item.col == COL_MEASURE)
            item.state &= ~UINT(CELL_READONLY);
        else
            item.state |= CELL_READONLY;
    }
}

void CEventListView::FillTypeCell(const CMusicEvent* event, SGridItem& item)
{
    switch (m_nListMode) {
    case ELM_BEAT: item.text = "Beat"; break;
    case ELM_TEMPO: item.text = "Tempo"; break;
    case ELM_MASTER_VOLUME: item.text = "MasterVolume"; break;
    case ELM_MIDI: CMidiEventListView::FillTypeCell(event, item); return;
    default: return;
    }
    // Conductor types are fixed words, so the cell takes no editor. MIDI mode has returned by now
    // and keeps the state the base gave the cell.
    item.state |= CELL_READONLY;
}

void CEventListView::FillGateCell(const CMusicEvent* event, SGridItem& item)
{
    CString text;
    switch (m_nListMode) {
    case ELM_BEAT: {
        // The cast relies on BuildBeatRows having filled this mode's rows from the signature map
        // alone.
        const auto* beat = static_cast<const CBeatEvent*>(event);
        text.Format("%d/%d", beat->GetNumerator(), beat->GetDenominator());
        // A signature is changed as a pair in the dialog, through EditTimeSignature, so the cell
        // refuses typing.
        item.state |= CELL_READONLY;
        break;
    }
    case ELM_TEMPO: text.Format("%d", BeatsPerMinute(static_cast<const CTempoEvent*>(event)->GetTempo())); break;
    case ELM_MASTER_VOLUME:
        // Another event in a volume track leaves the text empty instead of being read as a volume.
        if (event->GetType() == EET_VOLUME)
            text.Format("%d", static_cast<const CVolumeEvent*>(event)->GetVolume());
        break;
    default: CMidiEventListView::FillGateCell(event, item); return;
    }
    item.text = text;
}

// ---- Showing tracks ----

std::vector<int> CEventListView::ShowableTrackIds() const
{
    // The ids keep the display order, so the neighbours StepTrack moves to and the ends
    // OnUpdateTrackStep greys out are taken from the same sequence.
    std::vector<int> ids;
    if (!m_pSong)
        return ids;
    auto* song = m_pSong;
    for (int id : song->GetDisplayOrder())
        if (CTrack* track = song->FindTrack(id); track && ModeOfKind(track->GetKind()) >= 0)
            ids.push_back(id);
    return ids;
}

void CEventListView::ShowTrack(int id)
{
    // Asking for the track already shown does nothing at all, not even a refill; after a change to
    // its events RefreshList is the call to make.
    if ((m_pTrack && m_pTrack->GetId() == id) || !m_pSong || !m_pGrid)
        return;
    CTrack* track = m_pSong->FindTrack(id);
    if (!track) {
        // The track pointer and the rows are dropped and the grid is cut to its header and end row
        // before the message appears, so a repaint while it is open finds no old rows.
        m_pTrack = nullptr;
        ClearRows();
        m_pGrid->SetRowCount(kHeaderRows + 1);
        MessageBoxById(IDS_BAD_TRACK);
        return;
    }
    const int mode = ModeOfKind(track->GetKind());
    // A kind the list cannot show leaves the present track and its rows in place.
    if (mode < 0)
        return;
    m_pTrack = track;
    // The mode is stored before SetupColumns, which reads it. Moving between two tracks of one
    // mode keeps the columns as they are.
    if (mode != m_nListMode) {
        m_nListMode = mode;
        SetupColumns();
    }
    // Only a MIDI track becomes the song's active track; while a conductor track is shown, the
    // active track stays the one set before.
    if (auto* midi = dynamic_cast<CMidiTrack*>(track); midi && mode == ELM_MIDI)
        m_pSong->SetActiveTrack(midi);
    {
        CWaitCursor wait;
        // The selection is held by cell, so keeping it over the refill would mark whatever events
        // of the new track fall on the same rows.
        m_pGrid->ClearSelection();
        RefreshList();
        FollowTick(m_pSong->GetPosition(CSong::POS_CURRENT));
        m_pGrid->SetRedrawEnabled(TRUE);
        m_pGrid->StretchLastColumn(TRUE);
        UpdateTitle();
    }
    if (CKivDoc* doc = GetKivDoc())
        doc->UpdateViews(this, MakeHint(KIVHINT_CONDUCTOR_TRACK), nullptr);
    AnnounceShownTrack();
}

void CEventListView::AnnounceShownTrack()
{
    if (!m_pTrack)
        return;
    // The message is posted, not sent, so the main window handles it from its message loop after
    // the current handler has returned and the list is complete.
    if (CWnd* main = AfxGetMainWnd(); main && main->m_hWnd)
        main->PostMessage(WM_KIV_CURRENT_TRACK, WPARAM(m_pTrack->GetId()), LPARAM(m_pTrack));
}

void CEventListView::StepTrack(int delta)
{
    if (delta == 0 || !m_pTrack)
        return;
    const std::vector<int> ids = ShowableTrackIds();
    auto at = std::find(ids.begin(), ids.end(), m_pTrack->GetId());
    if (at == ids.end())
        return;
    // A step beyond either end stops at that end: with tracks 3, 5 and 8 and track 5 shown, a
    // delta of 4 gives index 5, clamped to 2, so track 8 appears. At the end already, ShowTrack
    // gets the shown id and returns at once.
    const auto index = std::clamp<std::ptrdiff_t>((at - ids.begin()) + delta, 0, std::ptrdiff_t(ids.size()) - 1);
    ShowTrack(ids[std::size_t(index)]);
}

void CEventListView::OnUpdateTrackStep(CCmdUI* ui)
{
    if (ui->m_nID == ID_TRACK_EXCLUDE_NOTE || ui->m_nID == ID_TRACK_EXCLUDE_ALL) {
        OnUpdateTrackOrFilter(ui);
        return;
    }
    const std::vector<int> ids = ShowableTrackIds();
    if (!m_pTrack || ids.empty()) {
        ui->Enable(FALSE);
        return;
    }
    const int id = m_pTrack->GetId();
    // Back is off on the first track and any other command of this run is judged as forward, off
    // on the last. With a single showable track both are off.
    ui->Enable(ui->m_nID == ID_TRACK_STEP_BACK ? ids.front() != id : ids.back() != id);
}

// ---- Life ----

void CEventListView::OnInitialUpdate()
{
    CKivDoc* doc = GetKivDoc();
    m_pTrack = nullptr;
    m_pSong = doc ? doc->GetSong() : nullptr;
    CTrack* track = nullptr;
    if (m_pSong) {
        auto* song = m_pSong;
        // The active track is looked up again by its id, and kept if its kind can be shown. The
        // search that follows accepts MIDI modes alone, so the view does not open on a conductor
        // track by default.
        if (CMidiTrack* active = song->GetActiveTrack())
            track = song->FindTrack(active->GetId());
        if (track && ModeOfKind(track->GetKind()) < 0)
            track = nullptr;
        if (!track)
            for (int id : song->GetDisplayOrder())
                if (CTrack* candidate = song->FindTrack(id); candidate && ModeOfKind(candidate->GetKind()) == ELM_MIDI) {
                    track = candidate;
                    break;
                }
    }
    // A song without a track to show still gets its (empty) list.
    m_pTrack = track;
    // Without a track the MIDI mode is used, so the grid still gets a full set of columns. The
    // mode must be known before CreateGrid and RefreshList run.
    m_nListMode = track ? ModeOfKind(track->GetKind()) : ELM_MIDI;
    UpdateTitle();
    CreateGrid();
    RefreshList();
    ListenToPlayer();
    AnnounceShownTrack();
    if (doc && m_pGrid)
        ApplyEditTool(doc->GetEditTool());
    // The selection comes last because it needs the rows that RefreshList has filled.
    SelectFirstRow();
}

void CEventListView::OnActivateView(BOOL activate, CView* activated, CView* deactivated)
{
    CMidiEventListView::OnActivateView(activate, activated, deactivated);
    if (!activate || activated != this || !m_pTrack || !m_pSong)
        return;
    // When the shown track is also the active one nothing is announced. They differ mainly for
    // conductor tracks, which ShowTrack does not make active.
    const CMidiTrack* active = m_pSong->GetActiveTrack();
    if (active != m_pTrack)
        AnnounceShownTrack();
}

void CEventListView::OnKeyDown(UINT vk, UINT repeat, UINT flags)
{
    // Keys are swallowed while the player is busy, so a keystroke cannot start an edit during
    // playback.
    if (GetKivDoc() && !IsPlayerBusy())
        CMidiEventListView::OnKeyDown(vk, repeat, flags);
}

void CEventListView::OnContextMenu(CWnd* wnd, CPoint screenPoint)
{
    CKivDoc* doc = GetKivDoc();
    // The bar and track tools get no menu, in line with OnUpdateEditCommand, which leaves nothing
    // but the tool commands enabled for them.
    if (doc && m_nEditTool != EDIT_TOOL_BAR_UNIT && m_nEditTool != EDIT_TOOL_TRACK_UNIT)
        doc->ShowEditContextMenu(this, screenPoint.x, screenPoint.y);
}

// ---- The edit commands' states ----

void CEventListView::OnUpdateEditCommand(CCmdUI* ui)
{
    CKivDoc* doc = GetKivDoc();
    const UINT id = ui->m_nID;
    // The tests run from the widest to the narrowest: a busy player turns off every command here,
    // then the tool limits the choice, and last the single command is judged.
    if (!doc || IsPlayerBusy()) {
        ui->Enable(FALSE);
        return;
    }
    // This compares numbers, so the tool ids must stay in one run from the arrow to the eraser.
    const bool toolCommand = id >= ID_EDIT_ARROW && id <= ID_EDIT_ERASER;
    if (m_nEditTool == EDIT_TOOL_BAR_UNIT || m_nEditTool == EDIT_TOOL_TRACK_UNIT) {
        if (toolCommand) {
            doc->OnUpdateEditCommands(ui);
        } else {
            ui->SetCheck(0);
            ui->Enable(FALSE);
        }
        return;
    }
    switch (id) {
    // The list works on rows, so the bar and track tools cannot be picked from it; the early
    // return keeps the document from enabling them below.
    case ID_EDIT_BAR_UNIT:
    case ID_EDIT_TRACK_UNIT:
        ui->SetCheck(0);
        ui->Enable(FALSE);
        return;
    // Both commands place clipboard material, so they follow the clipboard and not the selection.
    case ID_EDIT_INSERT:
    case ID_EDIT_REPEAT: ui->Enable(doc->CanPaste()); return;
    case ID_EDIT_DELETE:
    case ID_EDIT_COPY:
    case ID_EDIT_CUT: ui->Enable(m_pGrid && m_pGrid->IsValid(m_pGrid->GetSelectionBounds())); return;
    case ID_EDIT_UNDO: doc->OnUpdateEditUndo(ui); return;
    case ID_EDIT_REDO: doc->OnUpdateEditRedo(ui); return;
    default: break;
    }
    if (toolCommand)
        doc->OnUpdateEditCommands(ui);
    else
        doc->OnUpdateEditMenu(ui);
}

// ---- Time signatures and tempos ----

bool CEventListView::AskPosition(CMBT& position, int mode)
{
    CKivDoc* doc = GetKivDoc();
    CDialogService* dialogs = doc ? doc->GetDialogService() : nullptr;
    return dialogs && dialogs->AskEventPosition(this, position, mode, m_nListMode == ELM_BEAT);
}

void CEventListView::OnGridDblClk(NMHDR* hdr, LRESULT* result)
{
    const auto* notice = reinterpret_cast<SGridNotify*>(hdr);
    *result = 0;
    if (!GetKivDoc() || IsPlayerBusy() || notice->row < kHeaderRows)
        return;
    // The signature list branches off before the base handler, which opens something in MIDI mode
    // alone. A double-click in the tempo or volume list therefore ends there without effect.
    if (m_nListMode == ELM_BEAT)
        EditTimeSignature(notice->row, notice->col);
    else
        CMidiEventListView::OnGridDblClk(hdr, result);
}

bool CEventListView::EditTimeSignature(int row, int col)
{
    CKivDoc* doc = GetKivDoc();
    CDialogService* dialogs = doc ? doc->GetDialogService() : nullptr;
    if (!dialogs || !dynamic_cast<CBeatTrack*>(m_pTrack) || !m_pGrid)
        return false;
    m_pGrid->SetFocusCell(row, col);
    // The position columns are edited in the cell, so the dialog stays shut for them, though the
    // focus has already moved there.
    if (col <= COL_TICK)
        return false;
    CMusicEvent* event = GetRowEvent(row - kHeaderRows);
    // A row without a signature, such as the end row, opens no dialog but still answers by column.
    // The result says whether the click fell on the dialog's columns, not whether anything
    // changed; a cancelled dialog gives true as well.
    if (!event || event->GetType() != EET_BEAT)
        return col == COL_TYPE || col == COL_GATE;
    const auto* shown = static_cast<const CBeatEvent*>(event);
    const int tick = shown->GetTick();
    int numerator = shown->GetNumerator(), denominator = shown->GetDenominator();
    if (!dialogs->ChooseTimeSignature(this, numerator, denominator))
        return true;
    // The edit list carries the address of this local, so it has to live until EditSignatures
    // returns.
    const CBeatEvent beat(numerator, denominator, tick);
    EditSignatures({{TSE_CHANGE, tick, &beat}}, beat);
    return true;
}

bool CEventListView::EditSignatures(const std::vector<STimeSignatureEdit>& edits, const CBeatEvent& beat)
{
    CKivDoc* doc = GetKivDoc();
    if (!doc)
        return false;
    // The register is made before the signatures change, so that it can hold the song as it was.
    std::unique_ptr<CStUndoRegisterSong> reg = MakeSongRegister(*doc, KIVHINT_BARS);
    if (!m_pSong->EditTimeSignatures(edits)) {
        // On refusal the step is dropped and the list refilled, which puts the old text back in
        // the cell, before the message is shown.
        reg->Cancel();
        RefreshList();
        CKivDoc::ReportBarLimit();
        return false;
    }
    // Moved bar lines affect the repeat marks and the song's end, so both are brought into line
    // before the step is committed.
    m_pSong->SnapRepeatMarks();
    m_pSong->UpdateEnd(false);
    reg->Commit();
    RefreshList();
    // The hint carries the new signature as a number: 3/4 becomes 4 * 256 + 3 = 1027. This list
    // has refilled itself already.
    doc->UpdateViews(this, MakeHint(KIVHINT_BARS, SignatureWord(beat)), nullptr);
    return true;
}

void CEventListView::EditTempos(const std::function<void()>& change, int from, int to)
{
    CKivDoc* doc = GetKivDoc();
    if (!doc)
        return;
    std::unique_ptr<CStUndoRegisterSong> reg = MakeSongRegister(*doc);
    // The end is read before the change, as it can only be compared while the old value is still
    // at hand.
    const int oldEnd = m_pSong->GetSongEnd();
    {
        // The lock covers the change and the new end together, and is released before the undo
        // step is closed and the views are told.
        CSongLock lock = m_pSong->Lock();
        change();
        m_pSong->UpdateEnd(false);
    }
    reg->Commit();
    STickRange range{from, to};
    std::vector<int> tracks{STI_TEMPO};
    // A tempo beyond the song's end moved it: every track's end moved with it.
    if (const int newEnd = m_pSong->GetSongEnd(); newEnd != oldEnd) {
        tracks = {KIVHINT_ALL_TRACKS};
        // The range grows to take in both ends: for a change at 9600 that moves the end from 7680
        // to 11520, views redraw 7680 to 11520.
        range.from = std::min({range.from, oldEnd, newEnd});
        range.to = std::max({range.to, oldEnd, newEnd});
    }
    RefreshList();
    CUpdateHintTickRange hint(tracks, range);
    doc->UpdateViews(this, MakeHint(KIVHINT_EVENTS, KIVHINT_ALL_TRACKS), &hint);
}

void CEventListView::OnGridEndEdit(NMHDR* hdr, LRESULT* result)
{
    if (m_nListMode == ELM_MIDI || m_nListMode == ELM_MASTER_VOLUME) {
        CMidiEventListView::OnGridEndEdit(hdr, result);
        return;
    }
    const auto* notice = reinterpret_cast<SGridNotify*>(hdr);
    *result = 0;
    // The text is read before the editing cell is forgotten. Text that is no number becomes 0,
    // which the clamps further on raise to the lowest tempo or measure.
    const CString text = EditedText(notice->row, notice->col);
    m_editingCell = SCellId();
    EndConductorEdit(notice->row, notice->col, std::atoi(text.c_str()));
}

void CEventListView::EndConductorEdit(int row, int col, int number)
{
    CKivDoc* doc = GetKivDoc();
    CMusicEvent* event = GetRowEvent(row - kHeaderRows);
    // A row without an event, such as the end row, takes no edit; the refill puts back what was
    // displayed.
    if (!doc || !event || !m_pTrack) {
        RefreshList();
        return;
    }
    const int oldTick = event->GetTick();
    int newTick = oldTick;
    int newTempo = 0;
    if (m_nListMode == ELM_TEMPO && col == COL_GATE && event->GetType() == EET_TEMPO) {
        const int bpm = std::clamp(number, kMinBpm, kMaxBpm);
        // The comparison is made in displayed units, so leaving the cell unchanged does not round
        // the stored tempo: 495000 shows as 121, and typing 121 keeps 495000 where a conversion
        // would give 495867.
        if (bpm != BeatsPerMinute(static_cast<CTempoEvent*>(event)->GetTempo()))
            newTempo = kMicrosecondsPerMinute / bpm;
    } else if (m_nListMode == ELM_BEAT && col == COL_MEASURE && oldTick != 0) {
        // The signature goes to the measure typed as the bars are once it has left its own:
        // from there on they take the signature before it.
        int measure = 0, beat = 0, inBeat = 0;
        CBeatMap::GetGlobal()->TickToMBT(oldTick, measure, beat, inBeat);
        const int typed = std::clamp(number, CMBT::kMinMeasure, CMBT::kMaxMeasure) - 1;
        if (typed != measure) {
            // A copy of the map is used, so the song stays untouched until the edit is accepted.
            // With a 3/4 at measure 5 after 4/4, typing 7 must land 24 quarters in, six bars of
            // 4/4; the present map would give 22.
            CBeatMap trial(*CBeatMap::GetGlobal());
            trial.RemoveBeat(oldTick, false, false);
            newTick = trial.MeasureToTick(typed, 0, 0);
        }
    } else if (col <= COL_TICK && oldTick != 0) {
        // The song's first tempo and first signature stay at its start.
        if (const int tick = TypedTick(event, col, number); tick >= 0)
            newTick = tick;
    }
    // Nothing has moved and no tempo was set, so no undo step is recorded.
    if (newTick == oldTick && newTempo == 0) {
        RefreshList();
        return;
    }
    if (m_nListMode == ELM_BEAT) {
        auto* beat = static_cast<CBeatEvent*>(event);
        // The values are copied before the edit, which removes the event they come from. Removal
        // and insertion go in one call and thus make one undo step.
        const CBeatEvent moved(beat->GetNumerator(), beat->GetDenominator(), newTick);
        if (!EditSignatures({{TSE_REMOVE, oldTick, &moved}, {TSE_INSERT, newTick, &moved}}, moved))
            return;
    } else {
        // The value is read here because the function below removes the old tempo first. That
        // function runs inside EditTempos, so its references to these locals stay valid.
        const int value = newTempo ? newTempo : static_cast<CTempoEvent*>(event)->GetTempo();
        EditTempos(
            [&] {
                if (newTick == oldTick) {
                    SetSongTempo(oldTick, value);
                    return;
                }
                RemoveSongTempo(oldTick);
                // Tick 0 holds the song's first tempo, so its value is set there; elsewhere the
                // tempo is placed at the new tick.
                if (newTick == 0)
                    SetSongTempo(0, value);
                else
                    ReplaceSongTempo(newTick, value);
            },
            std::min(oldTick, newTick), std::max(oldTick, newTick));
    }
    // The focus moves down for the next value. The count includes the end row, so the last event's
    // edit leaves the focus there.
    if (m_pGrid && row + 1 < m_pGrid->GetRowCount())
        m_pGrid->SetFocusCell(row + 1, col);
    if (m_pGrid)
        m_pGrid->Refresh();
}

void CEventListView::InsertAfterFocus()
{
    if (m_nListMode == ELM_MIDI) {
        CMidiEventListView::InsertAfterFocus();
        return;
    }
    CKivDoc* doc = GetKivDoc();
    // The header and the end row give no event, so Enter does nothing on them.
    CMusicEvent* focused = m_pGrid ? GetRowEvent(m_pGrid->GetFocusCell().row - kHeaderRows) : nullptr;
    if (!doc || !focused || !m_pTrack)
        return;
    // Each conductor kind puts its new event on the next bar line: from anywhere in measure 3 it
    // goes to the first tick of measure 4.
    const int tick = NextMeasureTick(focused->GetTick());
    switch (m_nListMode) {
    case ELM_BEAT: {
        if (focused->GetType() != EET_BEAT || !dynamic_cast<CBeatTrack*>(m_pTrack))
            return;
        const auto* source = static_cast<const CBeatEvent*>(focused);
        const CBeatEvent beat(source->GetNumerator(), source->GetDenominator(), tick);
        if (!EditSignatures({{TSE_INSERT, tick, &beat}}, beat))
            return;
        // The event is fetched by its tick, since the one passed to the edit was a local and not
        // the song's own.
        if (CBeatEvent* added = CBeatTrack::GetBeatEventAt(tick))
            doc->SelectEvent(added, 1, nullptr, FALSE);
        break;
    }
    case ELM_TEMPO: {
        if (focused->GetType() != EET_TEMPO || !dynamic_cast<CTempoTrack*>(m_pTrack))
            return;
        const int value = static_cast<const CTempoEvent*>(focused)->GetTempo();
        EditTempos([&] { ReplaceSongTempo(tick, value); }, tick, tick);
        if (CTempoEvent* added = FindSongTempoEvent(tick))
            doc->SelectEvent(added, 1, nullptr, FALSE);
        break;
    }
    case ELM_MASTER_VOLUME: {
        if (focused->GetType() != EET_VOLUME)
            return;
        // The copy keeps the volume but not the selection mark, and it is moved to the new tick
        // before the list takes it.
        auto* copy = static_cast<const CVolumeEvent*>(focused)->Clone();
        copy->SetSelected(false);
        copy->SetTick(tick);
        CEventList list;
        list.Add(copy);
        if (doc->MoveEventsToTrack(list, m_pTrack, tick, TRUE)) {
            doc->LocateTo(tick);
            doc->SelectEvents(list, 1, nullptr, FALSE);
        }
        break;
    }
    default: break;
    }
}

void CEventListView::SyncSelection(LPARAM hint, CObject* hintObject)
{
    if (m_nListMode != ELM_BEAT && m_nListMode != ELM_TEMPO) {
        CMidiEventListView::SyncSelection(hint, hintObject);
        return;
    }
    // A hint of another type, or none, casts to null and leaves the selection alone.
    auto* notice = dynamic_cast<CUpdateHintEventList*>(hintObject);
    if (!notice || !notice->events || !m_pTrack || !m_pGrid)
        return;
    for (const auto& [tick, event] : *notice->events) {
        // The notice may list events of several tracks, and those of other owners have no row
        // here.
        if (event->GetOwnerId() != m_pTrack->GetId())
            continue;
        const SCellId row = FindEventRow(event);
        if (row.row < 0)
            continue;
        if (event->IsSelected())
            SelectRow(row.row, row.col);
        else if (event->GetState() & 1)
            InvertRow(row.row);
    }
}
