/*
 * Shows the song's tracks as rows of a tree list and turns clicks, renames and drags into changes
 * of the song. Rebuild fills the rows in display order and stores a plain CTrack pointer in each,
 * so the rows must not outlive their tracks. The editor kind set by MarkRowsForEditor decides
 * which ticks can change (IsRowEnabled) and which rows take the mouse (IsRowSelectable). Changes
 * go to the song first, then to the views as hints. The TAB group row has its mute, solo and
 * record state worked out from its strings.
 */
#include "CTrackTreeCtrl.h"

#include "CDC.h"
#include "CEdit.h"
#include "CHintParam.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMainFrame.h"
#include "CMainFrameLink.h"
#include "CMidiTrack.h"
#include "CRecordablePlayer.h"
#include "CStUndoRegister.h"
#include "CWaitCursor.h"
#include "EEditorKind.h"
#include "EKivHint.h"

#include <algorithm>
#include <unordered_map>

namespace {

// The asked-for automatic width of column 0, done after the paint that found it too narrow.
constexpr UINT kAutoSizeMessage = WM_USER + 0x100;
// Ids count from 0, so LabelOf shows this track as Tr10. Its record cell stays blank and ignores
// clicks.
constexpr int kDrumTrackId = 9;

// Relies on the enum order from TK_MEMO to TK_BEAT; TK_VOLUME is tested by itself. DrawSubItem
// leaves the mute, solo and record cells of these kinds blank.
bool IsLaneKind(int kind)
{
    return (kind >= TK_MEMO && kind <= TK_BEAT) || kind == TK_VOLUME;
}

// Accepts null. The id test keeps out rows with negative ids, such as the lyrics lane.
bool IsOrdinary(const CTrack* track) { return track && track->GetId() >= 0 && IsMidiKind(track->GetKind()); }

// What the TAB group's row shows and toggles: true when the staff has strings and every one is so.
template <class Test>
bool AllStrings(const std::vector<CMidiTrack*>& strings, Test test)
{
    // std::all_of is true for an empty range, so without the first test a group with no strings
    // would show as muted, solo and recording.
    return !strings.empty() && std::all_of(strings.begin(), strings.end(), test);
}
constexpr auto kSelected = [](const CMidiTrack* s) { return s->IsSelected(); };
constexpr auto kMuted = [](const CMidiTrack* s) { return s->IsMuted(); };
constexpr auto kSolo = [](const CMidiTrack* s) { return s->IsSolo(); };
constexpr auto kRecord = [](const CMidiTrack* s) { return s->IsRecord(); };

}  // namespace

CTrackTreeCtrl::CTrackTreeCtrl()
{
    HandleMessage(kAutoSizeMessage, &CTrackTreeCtrl::OnAutoSize);
}

CTrackTreeCtrl::~CTrackTreeCtrl() = default;

BOOL CTrackTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    // LVS_EDITLABELS is needed for EditLabel in OnLButtonDblClk. The column titles set below stay
    // unseen because the header is switched off.
    style |= WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
             LVS_EDITLABELS | LVS_NOCOLUMNHEADER;
    if (!CTreeListCtrl::Create(style, rect, parent, id))
        return FALSE;
    SetExtendedStyle(GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_ONECLICKACTIVATE | LVS_EX_SUBITEMIMAGES);
    InsertColumn(COLUMN_NAME, "name", LVCFMT_LEFT);
    InsertColumn(COLUMN_MUTE, "M", LVCFMT_CENTER, kImageSize);
    InsertColumn(COLUMN_SOLO, "S", LVCFMT_CENTER, kImageSize);
    InsertColumn(COLUMN_RECORD, "T", LVCFMT_CENTER, kImageSize);
    return LoadImages();
}

CKivSong* CTrackTreeCtrl::Song() const { return m_pDocument ? m_pDocument->GetSong() : nullptr; }

CTrack* CTrackTreeCtrl::GetRowTrack(int row) const { return static_cast<CTrack*>(GetRowData(row)); }

int CTrackTreeCtrl::FindTrackRow(int trackId) const
{
    // Rows without a track are passed over, and -1 means that no row has the id.
    for (int row = 0; row < GetRowCount(); ++row)
        if (const CTrack* track = GetRowTrack(row); track && track->GetId() == trackId)
            return row;
    return -1;
}

bool CTrackTreeCtrl::IsTabGroup(const CTrack* track) const
{
    // The kind alone is not enough: a TK_TAB track that is not a CMidiTrack is treated as no
    // group.
    return track && track->GetKind() == TK_TAB && dynamic_cast<const CMidiTrack*>(track);
}

std::vector<CMidiTrack*> CTrackTreeCtrl::TabStrings() const
{
    std::vector<CMidiTrack*> strings;
    CTrackList tracks;
    // The strings are asked from the song at each call, not gathered from the rows, so a string
    // without a row is included. With no song the result is empty.
    if (CKivSong* song = Song(); song && song->GetTabTracks(tracks))
        for (CTrack* track : tracks)
            if (auto* midi = dynamic_cast<CMidiTrack*>(track))
                strings.push_back(midi);
    return strings;
}

// ---- Rows ----

CString CTrackTreeCtrl::TabGroupLabel() const
{
    CKivSong* song = Song();
    const int first = song ? song->GetTabFirstTrackId() : CKivSong::kNoTrackId;
    if (first < 0)
        return "TAB";
    // The last string is found by walking the display order from the first one, passing over
    // negative ids, up to kMaxTabStrings tracks. If the first id is 4 and the order ends with 4,
    // -3, 5, 6, the label is "TAB Tr5 - Tr7", given that three strings fit the limit. A first id
    // that is not in the order is shown as the last one too.
    const std::vector<int>& order = song->GetDisplayOrder();
    int last = first;
    int counted = 0;
    for (auto it = std::find(order.begin(), order.end(), first); it != order.end() && counted < CKivSong::kMaxTabStrings; ++it) {
        if (*it >= 0) {
            last = *it;
            ++counted;
        }
    }
    return FormatString("TAB Tr%d - Tr%d", first + 1, last + 1);
}

CString CTrackTreeCtrl::LabelOf(const CTrack* track) const
{
    if (IsTabGroup(track))
        return TabGroupLabel();
    // The number is padded to two places: id 0 gives "Tr 1: " and id 11 gives "Tr12: " before the
    // name.
    if (IsOrdinary(track) && dynamic_cast<const CMidiTrack*>(track))
        return FormatString("Tr%2d: ", track->GetId() + 1) + track->GetName();
    return track->GetName();
}

void CTrackTreeCtrl::Rebuild(CKivDoc* document, bool withRedraw)
{
    if (withRedraw)
        SetRedraw(FALSE);
    DeleteAllRows();
    m_pDocument = document;
    if (CKivSong* song = Song()) {
        std::unordered_map<int, CTrack*> byId;
        // The map gives each id of the display order its track. For a repeated id emplace keeps
        // the first track. An id that names no track gets no row, nor does a track whose id is not
        // in the order.
        for (CTrack* track : song->GetTrackList())
            byId.emplace(track->GetId(), track);
        for (int id : song->GetDisplayOrder())
            if (auto it = byId.find(id); it != byId.end())
                AddTrackRow(it->second, false);
    }
    // The labels decide the width: a first fill, another song or other names.
    SetColumnWidth(COLUMN_NAME, LVSCW_AUTOSIZE);
    if (withRedraw) {
        SetRedraw(TRUE);
        Invalidate();
    }
}

void CTrackTreeCtrl::AddTrackRow(CTrack* track, bool update)
{
    if (!track)
        return;
    const bool selected = track->IsSelected();
    int row;
    if (IsTabGroup(track)) {
        row = InsertRow(TabGroupLabel(), IMAGE_TAB, 0, selected);
        SetItemImage(row, COLUMN_NAME, IMAGE_TAB);
    } else {
        // The indent marks a row as a string of the group. CanBeginDrag, IsDropAllowed and
        // DrawSubItem read it back, so it is more than a matter of looks.
        const int indent = IsOrdinary(track) && track->GetKind() == TK_TAB_STRING ? 1 : 0;
        row = InsertRow(LabelOf(track), selected ? IMAGE_TICKED : IMAGE_UNTICKED, indent, selected);
    }
    SetRowData(row, track);
    if (update)
        Update(row);
}

void CTrackTreeCtrl::SetRowFlag(int index, bool flag)
{
    // Keeps the tick picture in step with the flag. It sets the enabled picture, even on a group
    // row, so ToggleTrack corrects the picture afterwards.
    CTreeListCtrl::SetRowFlag(index, flag);
    SetItemImage(index, COLUMN_NAME, flag ? IMAGE_TICKED : IMAGE_UNTICKED);
}

void CTrackTreeCtrl::UpdateTrackRow(int trackId)
{
    for (int row = 0; row < GetRowCount(); ++row) {
        const CTrack* track = GetRowTrack(row);
        // Compares the low 16 bits, so an id that has passed through an unsigned 16-bit value
        // still matches: 65534 and -2 are the same here.
        if (!track || std::int16_t(track->GetId()) != std::int16_t(trackId))
            continue;
        if (!IsTabGroup(track)) {
            const CString label = LabelOf(track);
            // The column is measured again just when the text differs; a plain state change needs
            // no more than the redraw below.
            if (label != GetItemText(row, COLUMN_NAME)) {
                SetRowText(row, COLUMN_NAME, label);
                SetColumnWidth(COLUMN_NAME, LVSCW_AUTOSIZE);
            }
        }
        Update(row);
        return;
    }
}

void CTrackTreeCtrl::SelectTrackRow(int trackId)
{
    CKivSong* song = Song();
    const CTrack* track = song ? song->FindTrack(trackId) : nullptr;
    if (!track)
        return;
    // A row that is already selected is left alone, so asking for the same track again changes no
    // item state.
    for (int row = 0; row < GetRowCount(); ++row)
        if (GetRowTrack(row) == track && !GetItemState(row, LVIS_SELECTED))
            SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

int CTrackTreeCtrl::TickImage(int row) const
{
    // Pictures up to IMAGE_TAB are the enabled ones, and their disabled forms lie
    // IMAGE_DISABLED_SHIFT higher. A picture already on the right side is returned unchanged, so
    // repeated calls do not shift it twice.
    int image = GetRow(row).image;
    const bool enabled = IsRowEnabled(GetRowTrack(row));
    if (enabled && image > IMAGE_TAB)
        image -= IMAGE_DISABLED_SHIFT;
    else if (!enabled && image <= IMAGE_TAB)
        image += IMAGE_DISABLED_SHIFT;
    return image;
}

void CTrackTreeCtrl::CorrectRowImage(int row)
{
    // Also runs while the row is being painted, so the picture is written only when it really
    // differs.
    const int image = TickImage(row);
    if (image != GetRow(row).image)
        SetItemImage(row, COLUMN_NAME, image);
}

void CTrackTreeCtrl::MarkRowsForEditor(int editorKind, bool redraw)
{
    // EDITOR_NONE keeps the last kind, and the rows go on being judged by it.
    if (editorKind != EDITOR_NONE)
        m_nEditorKind = editorKind;
    if (redraw)
        SetRedraw(FALSE);
    for (int row = 0; row < GetRowCount(); ++row) {
        CorrectRowImage(row);
        if (redraw)
            RedrawItems(row, row);
    }
    // These two editors work on one track, so its row is selected. The score shows its tracks by
    // their ticks instead.
    if (m_nEditorKind == EDITOR_PIANO_ROLL || m_nEditorKind == EDITOR_EVENT_LIST)
        if (auto* frame = dynamic_cast<CMainFrame*>(GetParentFrame()))
            if (const CTrack* track = frame->GetEditorTrack(m_nEditorKind))
                SelectTrackRow(track->GetId());
    if (redraw) {
        SetRedraw(TRUE);
        Invalidate();
    }
}

// ---- What may be clicked ----

bool CTrackTreeCtrl::IsRowEnabled(const CTrack* track) const
{
    CKivSong* song = Song();
    // While the song plays or the document is locked for editing, no tick can be changed. The song
    // is tested before m_pDocument is used, and Song() is null without a document.
    if (!track || !song ||
        m_pDocument->IsBusy(CKivDoc::BUSY_PLAYING | CKivDoc::BUSY_EDIT_LOCK | CKivDoc::BUSY_EDIT_REQUEST) ||
        song->IsPlaying())
        return false;
    switch (m_nEditorKind) {
    case EDITOR_SCORE: return track->GetId() != STI_BEAT;
    // In the piano roll just the lanes with negative ids can be ticked, except lyrics and the TAB
    // group. Clicking the tick of track 0 there makes it the current track instead (see
    // ToggleTrack).
    case EDITOR_PIANO_ROLL: return track->GetId() < 0 && track->GetId() != STI_LYRICS && !IsTabGroup(track);
    default: return false;
    }
}

bool CTrackTreeCtrl::IsRowSelectable(const CTrack* track) const
{
    if (!track)
        return false;
    const int id = track->GetId();
    // Wider than IsRowEnabled: playing or an edit lock does not matter, and ordinary tracks can be
    // chosen in the piano roll and the event list. DrawSubItem greys the names of the rows refused
    // here.
    switch (m_nEditorKind) {
    case EDITOR_SCORE: return id != STI_BEAT;
    case EDITOR_PIANO_ROLL: return id != STI_LYRICS && !IsTabGroup(track);
    case EDITOR_EVENT_LIST:
        return id != STI_MEMO && id != STI_CODE_NAME && id != STI_LYRICS && id != STI_TONE && !IsTabGroup(track);
    default: return false;
    }
}

// ---- Clicks ----

void CTrackTreeCtrl::SetTrackSelected(CTrack* track, bool selected)
{
    // The caller must have checked that there is a document with a song, as ToggleTrack does.
    Song()->SetTrackSelected(track->GetId(), selected);
    // The hint's object pointer carries a number and must not be followed: the low 16 bits hold
    // the id and bit 16 the new state. Selecting id 3 gives 0x10003, selecting id -2 gives
    // 0x1FFFE.
    const LPARAM value = (LPARAM(selected ? 1 : 0) << 16) | LPARAM(std::uint16_t(track->GetId()));
    m_pDocument->UpdateViews(nullptr, MakeHint(KIVHINT_TRACK_SELECTED), reinterpret_cast<CObject*>(value));
}

void CTrackTreeCtrl::MakeCurrent(CTrack* track)
{
    // A lane that is no CMidiTrack does not become the active track. The selection is then set to
    // the value it already has, so that the views still receive the hint for this track.
    if (auto* midi = dynamic_cast<CMidiTrack*>(track))
        Song()->SetActiveTrack(midi);
    SetTrackSelected(track, track->IsSelected());
}

void CTrackTreeCtrl::ToggleTrack(int row, bool toggle)
{
    CTrack* track = GetRowTrack(row);
    if (!m_pDocument || !m_pDocument->GetPlayer() || !Song() || !track)
        return;
    // A click beside the tick, or on a tick that cannot change now, chooses the track without
    // altering its selection.
    if (!toggle || !IsRowEnabled(track)) {
        MakeCurrent(track);
        return;
    }
    const bool group = IsTabGroup(track);
    if (group || (IsOrdinary(track) && dynamic_cast<CMidiTrack*>(track))) {
        // The song keeps at least one ordinary track ticked.
        int selected = 0;
        int strings = 0;
        for (const CTrack* other : Song()->GetTracks()) {
            if (IsOrdinary(other) && other->IsSelected()) {
                ++selected;
                strings += other->GetKind() == TK_TAB_STRING ? 1 : 0;
            }
        }
        // Two cases are refused: clearing the one ticked track when no string is ticked, and
        // clearing a full group when nothing else is ticked. With one other track ticked beside
        // the strings, selected - strings is 1 and the group may be cleared; without it the result
        // is 0 and the click does nothing.
        const bool clears = group ? strings == CKivSong::kMaxTabStrings : track->IsSelected();
        if (clears && ((selected <= 1 && strings == 0) || (group && selected - strings < 1)))
            return;
    }
    CWaitCursor wait;
    if (group) {
        const std::vector<CMidiTrack*> strings = TabStrings();
        const bool allSelected = AllStrings(strings, kSelected);
        // The group is cleared just when it has the full number of strings and all are selected. A
        // partly selected group is therefore completed by the first click and cleared by the next.
        const bool selected = !(allSelected && strings.size() == std::size_t(CKivSong::kMaxTabStrings));
        SetRowFlag(row, selected);
        // SetRowFlag has put a tick picture on the group's row; its own picture goes back before
        // the enabled state is applied to it.
        SetItemImage(row, COLUMN_NAME, IMAGE_TAB);
        CorrectRowImage(row);
        SetTrackSelected(track, selected);
        // A string without a row is still changed in the song; just the row update is left out.
        for (CMidiTrack* string : strings) {
            if (const int stringRow = FindTrackRow(string->GetId()); stringRow >= 0)
                SetRowFlag(stringRow, selected);
            SetTrackSelected(string, selected);
        }
        return;
    }
    const bool selected = IsRowFlagClear(row);
    SetRowFlag(row, selected);
    CorrectRowImage(row);
    SetTrackSelected(track, selected);
}

LRESULT CTrackTreeCtrl::OnClickNotice(const NMITEMACTIVATE* notice)
{
    // A click that hits no track's row stops here and reaches neither OnIconClick nor OnCellClick.
    return GetRowTrack(notice->iItem) ? CTreeListCtrl::OnClickNotice(notice) : 0;
}

LRESULT CTrackTreeCtrl::OnIconClick(int index, const NMITEMACTIVATE*)
{
    ToggleTrack(index, true);
    return 1;
}

LRESULT CTrackTreeCtrl::OnCellClick(int index, int subItem, const NMITEMACTIVATE*)
{
    CTrack* track = GetRowTrack(index);
    if (!track || !m_pDocument)
        return 1;
    // The name column and the lanes have nothing to switch, so such a click chooses the track. The
    // group passes despite a negative id because its cells act on the strings.
    if (subItem < COLUMN_MUTE || subItem > COLUMN_RECORD || (track->GetId() < 0 && !IsTabGroup(track))) {
        ToggleTrack(index, false);
        return 1;
    }
    // These rows have no record picture, and a click on the empty cell does nothing, not even
    // choose the track.
    if (subItem == COLUMN_RECORD && (track->GetId() == kDrumTrackId || track->GetKind() == TK_TAB_STRING))
        return 1;
    switch (subItem) {
    case COLUMN_MUTE: ClickMute(track); break;
    case COLUMN_SOLO: ClickSolo(track); break;
    default: ClickRecord(track); break;
    }
    // A group's click changes its strings' rows too.
    Invalidate();
    m_pDocument->GetFrame().RefreshMixerStrips();
    SetRedraw(TRUE);
    UpdateWindow();
    return 1;
}

void CTrackTreeCtrl::ClickMute(CTrack* track)
{
    CKivSong* song = Song();
    const std::vector<CMidiTrack*> strings = TabStrings();
    const bool allMuted = AllStrings(strings, kMuted);
    // A partly muted group becomes muted as a whole: with two of four strings muted, the first
    // click mutes all four and the next unmutes them.
    if (IsTabGroup(track)) {
        for (CMidiTrack* string : strings)
            song->SetMute(string, !allMuted);
        return;
    }
    auto* midi = dynamic_cast<CMidiTrack*>(track);
    if (!midi)
        return;
    if (!midi->IsMuted()) {
        song->SetMute(midi, true);
    } else if (midi->GetKind() == TK_TAB_STRING && allMuted &&
               std::find(strings.begin(), strings.end(), midi) != strings.end()) {
        // Unmuting one string of a muted group leaves it the only one muted.
        for (CMidiTrack* string : strings)
            song->SetMute(string, false);
        song->SetMute(midi, true);
    } else {
        song->SetMute(midi, false);
    }
}

void CTrackTreeCtrl::ClickSolo(CTrack* track)
{
    CKivSong* song = Song();
    if (IsTabGroup(track)) {
        const std::vector<CMidiTrack*> strings = TabStrings();
        // The first string is needed below, and front() on an empty vector is undefined.
        if (strings.empty())
            return;
        const bool solo = !AllStrings(strings, kSolo);
        for (CMidiTrack* string : strings)
            string->SetSolo(solo);
        song->SetSolo(strings.front(), solo);  // the song's solo mode follows
        return;
    }
    if (auto* midi = dynamic_cast<CMidiTrack*>(track))
        song->SetSolo(midi, !midi->IsSolo());
}

void CTrackTreeCtrl::ClickRecord(CTrack* track)
{
    CKivSong* song = Song();
    const std::vector<CMidiTrack*> strings = TabStrings();
    const bool allRecord = AllStrings(strings, kRecord);
    // The MIDI thread picks the record track under the song lock.
    CSongLock lock = song->Lock();
    if (IsTabGroup(track)) {
        // Switching the group on takes the record flag off the MIDI and drum tracks, so the
        // strings do not record together with them. Switching it off leaves those tracks alone.
        if (!allRecord)
            for (CTrack* other : song->GetTracks())
                if (auto* midi = dynamic_cast<CMidiTrack*>(other);
                    midi && midi->GetId() >= 0 && (midi->GetKind() == TK_MIDI || midi->GetKind() == TK_DRUM))
                    midi->SetRecord(false);
        for (CMidiTrack* string : strings)
            string->SetRecord(!allRecord);
        return;
    }
    auto* midi = dynamic_cast<CMidiTrack*>(track);
    if (!midi)
        return;
    // The other direction of the same rule: when a single track is switched on while all strings
    // record, the strings give up their flags first. The song lock is held until the method
    // returns, the call below included.
    if (!midi->IsRecord() && allRecord)
        for (CMidiTrack* string : strings)
            string->SetRecord(false);
    m_pDocument->SetTrackRecordFlag(midi->GetId(), !midi->IsRecord());
}

// ---- Mouse ----

void CTrackTreeCtrl::OnLButtonDown(UINT, CPoint point)
{
    UINT flags = 0;
    const int row = HitTest(point, &flags);
    // Default() hands the press to the list. Without it a press on empty space or on a refused row
    // does nothing, so the present selection stays.
    if (row >= 0 && (flags & LVHT_ONITEM) && IsRowSelectable(GetRowTrack(row)))
        Default();
}

void CTrackTreeCtrl::OnLButtonDblClk(UINT, CPoint point)
{
    int column = 0;
    UINT flags = 0;
    const int row = HitTestEx(point, &column, &flags);
    CTrack* track = GetRowTrack(row);
    if (!track || !IsRowSelectable(track) || !m_pDocument ||
        m_pDocument->IsBusy(CKivDoc::BUSY_PLAYING | CKivDoc::BUSY_EDIT_LOCK | CKivDoc::BUSY_EDIT_REQUEST))
        return;
    Default();
    // Renaming starts just from the text of the name, not from the pictures. The group's label is
    // made from track numbers and has no name to edit.
    if (column != COLUMN_NAME || !(flags & LVHT_ONITEMLABEL) || IsTabGroup(track))
        return;
    if (CEdit* edit = EditLabel(row)) {
        edit->SetFocus();
        edit->LimitText(kMaxNameBytes);
        // The row's text may begin with a number such as "Tr 1: ". The edit field gets the bare
        // name, or the prefix would become part of it.
        edit->SetWindowText(track->GetName());
        edit->SetSel(0, -1);
    }
}

LRESULT CTrackTreeCtrl::OnBeginLabelEdit(NMLVDISPINFO*) { return 0; }

LRESULT CTrackTreeCtrl::OnEndLabelEdit(NMLVDISPINFO* info)
{
    CTrack* track = GetRowTrack(info->item.iItem);
    // A null text means that the edit was cancelled.
    if (!info->item.pszText || !track || !m_pDocument)
        return 0;
    const CString name(info->item.pszText);
    if (name == track->GetName())
        return 0;  // nothing changed: no undo step
    {
        // Made before the name changes and kept to the end of the block, so the new name, the
        // modified flag and the hint all fall within its lifetime.
        const auto reg = MakeTrackRegister(*m_pDocument, *track, KIVHINT_TRACK_NAME);
        track->SetName(name);
        SetRowText(info->item.iItem, COLUMN_NAME, LabelOf(track));
        SetColumnWidth(COLUMN_NAME, LVSCW_AUTOSIZE);
        m_pDocument->GetFrame().RefreshMixerStrips();
        m_pDocument->SetModifiedFlag(TRUE);
        SendOwnUpdate(KIVHINT_TRACK_NAME, track->GetId());
    }
    // Zero tells the list not to take the typed text itself. SetRowText has already stored the
    // full label: "Bass" typed for id 1 stands as "Tr 2: Bass".
    return 0;
}

// ---- Drawing ----

BOOL CTrackTreeCtrl::DrawSubItem(int index, int subItem, NMLVCUSTOMDRAW* record)
{
    const CTrack* track = GetRowTrack(index);
    if (m_nEditorKind == EDITOR_SCORE)
        record->nmcd.uItemState &= ~UINT(CDIS_SELECTED | CDIS_FOCUS);  // the ticks say what the score shows
    m_uDrawState = record->nmcd.uItemState;
    record->clrText = m_clrWindowText;
    record->clrTextBk = m_clrWindow;
    if (!track)
        return FALSE;
    if (subItem == COLUMN_NAME) {
        const CString label = GetItemText(index, COLUMN_NAME);
        // The text needs room for its indent, the row picture, a state picture if there is a list
        // of them, and 8 pixels. If kImageSize were 16, a 60 pixel text at indent 1 without state
        // pictures would need 60 + 32 + 8 = 100.
        const int needed = GetStringWidth(label) + (GetIndent(index) + 1) * kImageSize +
                           (GetImageList(LVSIL_STATE) ? kImageSize : 0) + 8;
        // The column is not resized during painting; a posted message does it later. The flag lets
        // many narrow rows share one message, and if posting fails it stays false, so a later
        // paint tries again.
        if (needed > GetColumnWidth(COLUMN_NAME) && !m_bAutoSizePosted)
            m_bAutoSizePosted = PostMessage(kAutoSizeMessage);
        if (!IsRowSelectable(track))
            record->clrText = m_clrGrayText;
        CorrectRowImage(index);
        return FALSE;
    }
    const auto* midi = dynamic_cast<const CMidiTrack*>(track);
    const bool group = IsTabGroup(track);
    // Either the group or a non-null midi passes, which is why midi can be used below without
    // another test.
    const bool shows = group || (midi && track->GetId() >= 0 && !IsLaneKind(track->GetKind()));
    int image = IMAGE_BLANK;
    if (shows) {
        const std::vector<CMidiTrack*> strings = group ? TabStrings() : std::vector<CMidiTrack*>{};
        switch (subItem) {
        case COLUMN_MUTE:
            image = (group ? AllStrings(strings, kMuted) : midi->IsMuted()) ? IMAGE_MUTED : IMAGE_NOT_MUTED;
            break;
        case COLUMN_SOLO:
            image = (group ? AllStrings(strings, kSolo) : midi->IsSolo()) ? IMAGE_SOLO : IMAGE_NOT_SOLO;
            break;
        default:
            // Leaves the same cells blank that OnCellClick refuses: the drum track and the
            // indented strings. The two tests must be changed together.
            if (track->GetId() != kDrumTrackId && GetIndent(index) == 0)
                image = (group ? AllStrings(strings, kRecord) : midi->IsRecord()) ? IMAGE_RECORD : IMAGE_NOT_RECORD;
            break;
        }
    }
    CRect cell;
    GetSubItemRect(index, subItem, LVIR_BOUNDS, &cell);
    DrawCellImage(index, subItem, image, record->nmcd.pDC, record->clrText, record->clrTextBk, cell);
    return TRUE;
}

LRESULT CTrackTreeCtrl::OnAutoSize(WPARAM, LPARAM)
{
    // Cleared first, so that a paint following the new width can ask again.
    m_bAutoSizePosted = false;
    SetColumnWidth(COLUMN_NAME, LVSCW_AUTOSIZE);
    Invalidate();
    SetRedraw(TRUE);
    return 0;
}

// ---- Drag ----

BOOL CTrackTreeCtrl::CanBeginDrag(const NMLISTVIEW* notice)
{
    if (!CTreeListCtrl::CanBeginDrag(notice))
        return FALSE;
    const int row = notice->iItem;
    const CTrack* track = GetRowTrack(row);
    // A string cannot be dragged alone; it moves with its group's row.
    if (!track || GetIndent(row) > 0)
        return FALSE;
    // Of the rows with negative ids, just the lyrics lane and the TAB group can be moved.
    if (track->GetId() < 0)
        return track->GetId() == STI_LYRICS || IsTabGroup(track);
    // The lyrics lane right below the first track stays with it.
    const CTrack* next = GetRowTrack(row + 1);
    return !(row == FirstMidiRow() && next && next->GetKind() == TK_LYRICS);
}

int CTrackTreeCtrl::FirstMidiRow() const
{
    for (int row = 0; row < GetRowCount(); ++row)
        if (IsOrdinary(GetRowTrack(row)))
            return row;
    return -1;
}

BOOL CTrackTreeCtrl::IsDropAllowed()
{
    if (!CTreeListCtrl::IsDropAllowed())
        return FALSE;
    const int target = GetDropTarget();
    const CTrack* source = GetRowTrack(GetDragSource());
    const CTrack* onto = GetRowTrack(target);
    if (!source || !onto)
        return FALSE;
    const bool lyrics = source->GetId() == STI_LYRICS;
    // Indented string rows accept the lyrics lane and nothing else.
    if (!lyrics && GetIndent(target) > 0)
        return FALSE;
    if (onto->GetId() < 0 && onto->GetId() != STI_LYRICS && !IsTabGroup(onto))
        return FALSE;
    // The lyrics lane can be dropped from row index 7 on, but not on the first ordinary track.
    if (lyrics)
        return target > 6 && target != FirstMidiRow();
    // Not between a TAB group row and its strings.
    const CTrack* next = GetRowTrack(target + 1);
    return target == 0 || target == GetRowCount() - 1 || !next || next->GetKind() != TK_TAB_STRING;
}

int CTrackTreeCtrl::TabGroupEnd(int groupRow) const
{
    // The result is one past the last string, or the row after the group if it has none. Other
    // rows in between are counted in: with the group at row 8, strings at 9, 10 and 12 and the
    // lyrics at 11, the end is 13 and the lyrics move along.
    int end = groupRow + 1;
    int counted = 0;
    for (int row = groupRow + 1; row < GetRowCount() && counted < CKivSong::kMaxTabStrings; ++row) {
        if (const CTrack* track = GetRowTrack(row); track && track->GetKind() == TK_TAB_STRING) {
            ++counted;
            end = row + 1;
        }
    }
    return end;
}

void CTrackTreeCtrl::MoveRow(int source, int target)
{
    if (source < 0 || source >= GetRowCount())
        return;
    const int end = IsTabGroup(GetRowTrack(source)) ? TabGroupEnd(source) : source + 1;
    // A target inside the moving block or at its edge changes nothing. For a single row 4 the end
    // is 5, so targets 4 and 5 return before the order is stored and the document marked as
    // modified.
    if (target >= source && target <= end)
        return;
    MoveRows(source, end - source, target);
    for (int row = 0; row < GetRowCount(); ++row)
        CorrectRowImage(row);
    StoreDisplayOrder();
}

void CTrackTreeCtrl::StoreDisplayOrder()
{
    CKivSong* song = Song();
    if (!song)
        return;
    // A reference to the song's own list, so the assignment below changes the song directly.
    std::vector<int>& order = song->GetDisplayOrder();
    std::vector<int> shown;
    for (int row = 0; row < GetRowCount(); ++row)
        if (const CTrack* track = GetRowTrack(row))
            shown.push_back(track->GetId());
    // Entries without a row (an id naming no track) keep their place after the rows.
    for (int id : order)
        if (std::find(shown.begin(), shown.end(), id) == shown.end())
            shown.push_back(id);
    // Assigned after the loop, which still reads the old order. With rows 2, 0, 1 and an old order
    // of 0, 1, 7, 2, where 7 has no row, the new order is 2, 0, 1, 7.
    order = std::move(shown);
    // The song file keeps the order; no undo step takes it back, so undoing everything leaves
    // the document modified.
    m_pDocument->SetModifiedFlag(TRUE);
    m_pDocument->SetSavedModified(true);
    SendOwnUpdate(KIVHINT_DISPLAY_ORDER, 0);
    m_pDocument->GetFrame().RelayoutMixer(false);
}

void CTrackTreeCtrl::SendOwnUpdate(int code, int track)
{
    // The flag is up just while the views are told, and the destructor lowers it even if
    // UpdateViews throws. Calls must not be nested, because the inner one would lower the flag for
    // the outer.
    struct Sending {
        bool& flag;
        explicit Sending(bool& f) : flag(f) { flag = true; }
        ~Sending() { flag = false; }
    } sending(m_bSendingUpdate);
    m_pDocument->UpdateViews(nullptr, MakeHint(code, track), nullptr);
}
