/*
 * Holds the user's choice of note value, rest, repeat mark or dynamic and turns it into the event
 * or score item to be entered. Clicks and function keys reach handlers such as ChooseValue, which
 * store the choice in members, ask for the pencil tool and announce the choice to the document's
 * views. The result is fetched by a WM_KIV_PALETTE message, which OnPaletteRequest answers through
 * BuildInputEvent or BuildScoreItem. Hairpins, ties and slurs do not wait for the pencil but edit
 * the song directly. The Enable and Update methods derive the buttons' states from editor, song
 * and selection, and EnableControls relies on UpdateSelectionButtons coming last.
 */
#include "CPaletteNotePage.h"

#include "CAttribute.h"
#include "CDynamicsItem.h"
#include "CRepeatEvent.h"
#include "CRepeatItem.h"
#include "CRestItem.h"
#include "CSingleNoteItem.h"
#include "CStaveNotationTrack.h"
#include "CButton.h"
#include "CDlgNoteRest.h"
#include "CDocModalScope.h"
#include "CEventList.h"
#include "CHintParam.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CKivView.h"
#include "CMBT.h"
#include "CMainFrameLink.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPaletteSheet.h"
#include "CPianoView.h"
#include "CRepeatTrack.h"
#include "CStUndoRegister.h"
#include "CUpdateHint.h"
#include "EEditTool.h"
#include "EEditorKind.h"
#include "EKivHint.h"
#include "EventUtils.h"
#include "KeyState.h"
#include "KivResourceIds.h"
#include "NoteValueTable.h"
#include "PaletteRequests.h"

namespace {

using NotePage = CPaletteNotePage;

// The buttons' width: a 16-pixel icon with its frame.
constexpr int kButtonSize = 24;
constexpr COLORREF kNoteKeyColour = RGB(192, 192, 192);
constexpr UINT kArrowTool = kEditModeFirstCommand + EDIT_TOOL_ARROW;
constexpr UINT kPencilTool = kEditModeFirstCommand + EDIT_TOOL_PENCIL;
// The controller-11 values of ppp to fff.
constexpr BYTE kDynamicValues[] = {50, 60, 80, 90, 105, 115, 121, 127};
// Dynamic marks are expression (controller 11) events.
constexpr int kDynamicsController = 11;

// A note's mark of a slur to the next note: x the first note's serial, y the second's; both notes
// carry it.
constexpr int kSlurMark = 5;
// The first event of a crescendo's or a decrescendo's ramp carries its mark.
constexpr int kCrescendoMark = 3;
constexpr int kDecrescendoMark = 4;

// The column of a note or rest button: 0 whole to 5 thirty-second.
int ColumnOf(UINT id) { return int(id - NotePage::IDC_WHOLE) % 6; }
// These range tests and ColumnOf rely on the note ids and then the rest ids being consecutive, six
// of each: IDC_WHOLE + 8 gives column 2, the quarter rest. ColumnOf means nothing for other ids,
// so test the range first, as HasTriplet does.
bool IsNoteValue(UINT id) { return id >= NotePage::IDC_WHOLE && id <= NotePage::IDC_THIRTY_SECOND; }
bool IsNoteOrRest(UINT id) { return id >= NotePage::IDC_WHOLE && id <= NotePage::IDC_THIRTY_SECOND_REST; }
// Quarter, eighth and sixteenth notes and rests: the values with a triplet.
bool HasTriplet(UINT id) { return IsNoteOrRest(id) && ColumnOf(id) >= 2 && ColumnOf(id) <= 4; }

// Each button starts out disabled through WS_DISABLED; EnableControls and the methods it calls
// switch on those that fit the editor and the song.
void BuildPaletteNotePageTemplate(CDialog& d)
{
    d.SetWindowText("音符·记号");
    const auto button = [&d](UINT id, DWORD style) {
        d.AddButton(id, "", style | BS_PUSHLIKE | WS_DISABLED, kButtonSize);
    };
    // The value group 1600-1631 runs in the order the buttons are made; nothing made between its
    // first and last button starts a group, so the accidentals are plain radio buttons the page
    // checks itself.
    d.BeginGroup("音符休止符");
    for (UINT id = NotePage::IDC_WHOLE; id <= NotePage::IDC_THIRTY_SECOND; ++id)
        button(id, DWORD(BS_AUTORADIOBUTTON) | (id == NotePage::IDC_WHOLE ? DWORD(WS_GROUP) : 0));
    d.AddStretch();
    button(NotePage::IDC_DOT, BS_AUTOCHECKBOX);
    button(NotePage::IDC_TRIPLET, BS_AUTOCHECKBOX);
    button(NotePage::IDC_TIE, BS_PUSHBUTTON);
    d.NewRow();
    for (UINT id = NotePage::IDC_WHOLE_REST; id <= NotePage::IDC_THIRTY_SECOND_REST; ++id)
        button(id, BS_AUTORADIOBUTTON);
    d.AddStretch();
    for (UINT id = NotePage::IDC_FLAT; id <= NotePage::IDC_NATURAL; ++id)
        button(id, BS_RADIOBUTTON);
    d.EndGroup();
    d.NewRow();
    d.BeginGroup("反复记号");
    for (UINT id = NotePage::IDC_REPEAT_FIRST; id <= NotePage::IDC_REPEAT_LAST; ++id)
        button(id, BS_AUTORADIOBUTTON);
    d.EndGroup();
    d.NewRow();
    d.BeginGroup("强弱记号");
    for (UINT id = NotePage::IDC_DYNAMIC_FIRST; id <= NotePage::IDC_DYNAMIC_LAST; ++id)
        button(id, BS_AUTORADIOBUTTON);
    d.AddStretch();
    for (UINT id = NotePage::IDC_CRESCENDO; id <= NotePage::IDC_SLUR; ++id)
        button(id, BS_PUSHBUTTON);
    d.EndGroup();
}

}  // namespace

CPaletteNotePage::CPaletteNotePage() : CPalettePage(IDD, "音符·记号")
{
    RegisterTemplate(IDD, BuildPaletteNotePageTemplate);
    HandleMessage(WM_KIV_PALETTE, &CPaletteNotePage::OnPaletteRequest);
    HandleMessage(WM_ENABLE, &CPaletteNotePage::OnEnable);
    // One handler serves notes and rests alike, since ChooseValue tells them apart by id. A range
    // handler receives the id of the clicked button.
    HandleControlRange(BN_CLICKED, IDC_WHOLE, IDC_THIRTY_SECOND_REST, &CPaletteNotePage::OnValue);
    HandleControlRange(BN_CLICKED, IDC_REPEAT_FIRST, IDC_REPEAT_LAST, &CPaletteNotePage::OnRepeat);
    HandleControlRange(BN_CLICKED, IDC_DYNAMIC_FIRST, IDC_DYNAMIC_LAST, &CPaletteNotePage::OnDynamic);
    HandleControlRange(BN_CLICKED, IDC_CRESCENDO, IDC_DECRESCENDO, &CPaletteNotePage::OnHairpin);
    HandleControl(BN_CLICKED, IDC_SLUR, &CPaletteNotePage::OnSlur);
    HandleControl(BN_CLICKED, IDC_DOT, &CPaletteNotePage::OnDot);
    HandleControl(BN_CLICKED, IDC_TRIPLET, &CPaletteNotePage::OnTriplet);
    HandleControlRange(BN_CLICKED, IDC_FLAT, IDC_NATURAL, &CPaletteNotePage::OnAccidental);
    HandleControl(BN_CLICKED, IDC_TIE, &CPaletteNotePage::OnTie);
}

// ---- Reaching the program ----

int CPaletteNotePage::GetMode() const { return GetPalette() ? GetPalette()->GetMode() : 0; }

// The editor of the document's own frame, whereas GetMode is the mode the palette has been given.
// Both answer 0 when there is nothing to ask.
int CPaletteNotePage::GetEditorKind() const { return GetDocument() ? GetDocument()->GetFrame().GetEditorKind() : 0; }

bool CPaletteNotePage::IsChecked(UINT id) const { return m_hWnd && IsDlgButtonChecked(int(id)) == BST_CHECKED; }

void CPaletteNotePage::SetChecked(UINT id, bool checked)
{
    if (m_hWnd)
        CheckDlgButton(int(id), checked ? BST_CHECKED : BST_UNCHECKED);
}

// Notes, rests, repeats and dynamics share one id range, so at most one answer comes back for all
// of them. It is 0 without a window or when nothing is checked, and 0 fails each of the range
// tests above.
UINT CPaletteNotePage::GetCheckedValue() const
{
    return m_hWnd ? UINT(GetCheckedRadioButton(IDC_WHOLE, IDC_DYNAMIC_LAST)) : 0;
}

BOOL CPaletteNotePage::IsNoteValueChosen() const { return IsNoteValue(GetCheckedValue()); }

// ---- The window ----

BOOL CPaletteNotePage::OnInitDialog()
{
    CPalettePage::OnInitDialog();
    // The array index is the id's distance from IDC_WHOLE. The icon helper below uses the same
    // rule, so a new button must keep the ids unbroken.
    for (int i = 0; i < kButtons; ++i)
        m_buttons[std::size_t(i)].SubclassDlgItem(IDC_WHOLE + UINT(i), this);
    m_noteImages.Create(IDB_NOTE_SYMBOLS, 16, 1, kNoteKeyColour);
    m_repeatImages.Create(IDB_REPEAT_SYMBOLS, 16, 1, kNoteKeyColour);
    m_dynamicImages.Create(IDB_DYNAMICS_SYMBOLS, 16, 1, kNoteKeyColour);
    const auto icon = [this](UINT id, const CImageList& images, int index) {
        m_buttons[id - IDC_WHOLE].SetIcon(images.ExtractIcon(index));
    };
    // The note strip holds the notes at 0 to 5 and the rests at 10 to 15, so the quarter rest,
    // column 2, takes image 12. The images between and after them serve the dot, triplet,
    // accidentals and tie.
    for (int column = 0; column < 6; ++column) {
        icon(IDC_WHOLE + UINT(column), m_noteImages, column);
        icon(IDC_WHOLE_REST + UINT(column), m_noteImages, 10 + column);
    }
    for (UINT id = IDC_REPEAT_FIRST; id <= IDC_REPEAT_LAST; ++id)
        icon(id, m_repeatImages, int(id - IDC_REPEAT_FIRST));
    for (UINT id = IDC_DYNAMIC_FIRST; id <= IDC_SLUR; ++id)
        icon(id, m_dynamicImages, int(id - IDC_DYNAMIC_FIRST));
    icon(IDC_DOT, m_noteImages, 6);
    icon(IDC_TRIPLET, m_noteImages, 7);
    // The strip has the sharp before the flat, the reverse of the order used for the ids, so these
    // are assigned one by one.
    icon(IDC_FLAT, m_noteImages, 9);
    icon(IDC_SHARP, m_noteImages, 8);
    icon(IDC_NATURAL, m_noteImages, 17);
    icon(IDC_TIE, m_noteImages, 16);
    // Each new window starts from the first choice, whatever the page held before.
    m_byDynamic = 50;
    m_hairpin = {};
    m_nRepeatType = 1;
    ResetChoice();
    return TRUE;
}

BOOL CPaletteNotePage::OnSetActive()
{
    // When the base class refuses the activation, neither the tool nor the views may be touched.
    if (!CPalettePage::OnSetActive())
        return FALSE;
    UpdateSelectionButtons();
    CKivDoc* doc = GetDocument();
    if (doc && m_hWnd) {
        // Back from the chord page, which took the arrow: the pencil again.
        CPaletteSheet* palette = GetPalette();
        if (doc->GetEditTool() == EDIT_TOOL_ARROW && palette->IsWindowVisible() &&
            palette->GetPreviousIndex() == CPaletteSheet::PAGE_CHORDS)
            SendToolCommand(kPencilTool);
        doc->UpdateViews(nullptr, MakeHint(KIVHINT_PALETTE_PAGE, CPaletteSheet::PAGE_NOTES));
    }
    return TRUE;
}

BOOL CPaletteNotePage::PreTranslateMessage(MSG* msg)
{
    // F4 to F9 stand for the six note values and, with Shift, for the six rests. Shift+F6 gives 2
    // + 6 = 8, the quarter rest.
    constexpr WPARAM kF4 = VK_F1 + 3, kF9 = VK_F1 + 8;
    if (msg->message == WM_KEYDOWN && msg->wParam >= kF4 && msg->wParam <= kF9 && m_hWnd) {
        const UINT id = IDC_WHOLE + UINT(msg->wParam - kF4) + (GetKeyState(VK_SHIFT) < 0 ? 6u : 0u);
        // A disabled button cannot be chosen by key either, and a repeated key press on the
        // current choice does nothing.
        if (!IsChecked(id) && IsItemEnabled(id)) {
            // Checking a button from code sends no BN_CLICKED, so ChooseValue has to be called by
            // hand. The check comes first because ChooseValue reads the checked button through
            // UpdateAccidentals.
            CheckRadioButton(IDC_WHOLE, IDC_DYNAMIC_LAST, int(id));
            ChooseValue(id);
            // The mouse has not moved, so the view under it would not otherwise learn of the new
            // value.
            RefreshPencil();
        }
        return FALSE;  // the key goes on
    }
    return CPalettePage::PreTranslateMessage(msg);
}

// Hands the current cursor position, converted to layout coordinates, to the view being edited so
// that it redraws the pencil's preview. In the piano roll the first view with a window gets it;
// other editors get nothing.
void CPaletteNotePage::RefreshPencil()
{
    CKivDoc* doc = GetDocument();
    if (!doc)
        return;
    if (GetEditorKind() == EDITOR_SCORE) {
        if (CKivView* score = GetPalette()->GetScoreView(); score && score->m_hWnd) {
            CPoint point;
            GetCursorPos(&point);
            score->ScreenToClient(&point);
            score->RefreshPencilFeedback(score->ClientToLayout(point));
        }
        return;
    }
    if (GetEditorKind() != EDITOR_PIANO_ROLL)
        return;
    for (CView* view : doc->GetViews()) {
        auto* piano = dynamic_cast<CPianoView*>(view);
        if (!piano || !piano->m_hWnd)
            continue;
        CPoint point;
        GetCursorPos(&point);
        piano->ScreenToClient(&point);
        piano->RefreshPencilFeedback(piano->ClientToLayout(point));
        return;
    }
}

// ---- Requests of the sheet ----

LRESULT CPaletteNotePage::OnPaletteRequest(WPARAM request, LPARAM value)
{
    // Requests that ask for something pass a pointer in value and get their answer through it. The
    // return value is 1 for every request, even an unknown one, and says nothing about success.
    switch (int(request)) {
    case PR_ENABLE: EnableControls(value != 0); break;
    case PR_GET_INPUT_ITEM:
        // The asker receives a newly made event, or null when the checked button is neither a note
        // nor a rest.
        if (auto** out = reinterpret_cast<CMidiEvent**>(value))
            *out = BuildInputEvent();
        break;
    case PR_SELECTION_CHANGED: {
        CKivSong* song = GetSong();
        UpdateTieButton(song != nullptr);
        UpdateSelectionButtons();
        break;
    }
    case PR_CREATE_SCORE_ITEM:
        // release() gives up ownership, so the item belongs to the asker from here on. It is null
        // when nothing can be entered on that row.
        if (auto* ask = reinterpret_cast<SScoreItemRequest*>(value))
            ask->item = BuildScoreItem(ask->row).release();
        break;
    case PR_TAB_INPUT: m_bTabInput = value != 0; break;
    case PR_SCORE_INPUT_METHOD: EnableRests(IsWindowEnabled() != FALSE); break;
    default: break;
    }
    return 1;
}

LRESULT CPaletteNotePage::OnEnable(WPARAM enable, LPARAM)
{
    // EnableControls itself calls EnableWindow, which can bring control back here. Windows sends
    // WM_ENABLE only when the state really changes, so the nested call does not repeat.
    if (m_hWnd)
        EnableControls(enable != 0);
    return 0;
}

void CPaletteNotePage::EnableControls(bool enable)
{
    // The window's own state is set first because UpdateSelectionButtons reads it back through
    // IsWindowEnabled.
    EnableWindow(enable);
    // Rests, repeats and dynamics exist only in the score. If one of them is still checked in
    // another editor, the choice falls back to the plain quarter note.
    if (enable && GetMode() != EDITOR_SCORE && !IsNoteValueChosen())
        ResetChoice();
    // Without a song the buttons go dead while the page window itself stays enabled.
    if (!GetSong())
        enable = false;
    for (UINT id = IDC_WHOLE; id <= IDC_THIRTY_SECOND; ++id)
        EnableItem(id, enable);
    EnableItem(IDC_DOT, enable);
    EnableRests(enable);
    UpdateTriplet(enable);
    UpdateAccidentals(enable);
    UpdateTieButton(enable);
    // These two judge the slur and repeat buttons by the mode alone. UpdateSelectionButtons has to
    // follow them, as it narrows the result by selection and by the room left for each repeat
    // type.
    EnableDynamics(enable);
    EnableRepeats(enable);
    // The selection may have changed while the page was disabled or in another editor's mode:
    // back in the score, the slur, hairpin and repeat buttons follow it at once.
    UpdateSelectionButtons();
}

void CPaletteNotePage::EnableRests(bool enable)
{
    // Rests only in the score, under entry from the left: the piano roll writes notes.
    CKivDoc* doc = GetDocument();
    const bool on = enable && GetMode() == EDITOR_SCORE && doc && doc->GetSong() && doc->GetScoreInputMethod() == 0;
    for (UINT id = IDC_WHOLE_REST; id <= IDC_THIRTY_SECOND_REST; ++id)
        EnableItem(id, on);
}

void CPaletteNotePage::EnableDynamics(bool enable)
{
    const bool on = enable && GetMode() == EDITOR_SCORE;
    for (UINT id = IDC_DYNAMIC_FIRST; id <= IDC_DYNAMIC_LAST; ++id)
        EnableItem(id, on);
    EnableItem(IDC_SLUR, on);
}

void CPaletteNotePage::EnableRepeats(bool enable)
{
    const bool on = enable && GetMode() == EDITOR_SCORE && GetSong();
    for (UINT id = IDC_REPEAT_FIRST; id <= IDC_REPEAT_LAST; ++id)
        EnableItem(id, on);
}

// Unlike the slur, the tie is not bound to the score: any editor mode will do as long as the song
// has notes that can be tied. The song is tested before the document is used.
void CPaletteNotePage::UpdateTieButton(bool enable)
{
    CKivSong* song = GetSong();
    CKivDoc* doc = GetDocument();
    const bool on = enable && song && song->HasTieableNotes(doc->GetEditTool() != EDIT_TOOL_TRACK_UNIT);
    EnableItem(IDC_TIE, on);
}

void CPaletteNotePage::UpdateSelectionButtons()
{
    if (!m_hWnd)
        return;
    CKivSong* song = GetSong();
    CKivDoc* doc = GetDocument();
    const bool active = IsWindowEnabled() && GetMode() == EDITOR_SCORE && song;
    // A slur needs two neighbouring notes, while the hairpins below need only a selected range,
    // from which OnHairpin takes its start and end.
    const bool slur = active && song->HasAdjacentNotePair(doc->GetEditTool() != EDIT_TOOL_TRACK_UNIT);
    EnableItem(IDC_SLUR, slur);
    const bool range = active && song->HasSelection();
    EnableItem(IDC_CRESCENDO, range);
    EnableItem(IDC_DECRESCENDO, range);
    const CRepeatTrack* repeats = song ? song->GetRepeatTrack() : nullptr;
    for (UINT id = IDC_REPEAT_FIRST; id <= IDC_REPEAT_LAST; ++id) {
        // Repeat types count from 1 and buttons from 0, so the first button stands for type 1.
        const bool full = repeats && repeats->IsTypeFull(int(id - IDC_REPEAT_FIRST) + 1);
        // A type without room loses its check as well, which can leave the whole value group with
        // nothing checked; GetCheckedValue then answers 0.
        if (full && IsChecked(id))
            SetChecked(id, false);
        EnableItem(id, active && !full);
    }
}

void CPaletteNotePage::UpdateTriplet(bool enable)
{
    // The triplet depends on the checked value as well as on enable, so the right radio button
    // must be checked before this is called. Switching it off also clears the flag, so that no
    // hidden triplet reaches BuildInputEvent.
    const bool on = enable && HasTriplet(GetCheckedValue());
    EnableItem(IDC_TRIPLET, on);
    if (!on) {
        SetChecked(IDC_TRIPLET, false);
        m_bTriplet = false;
    }
}

void CPaletteNotePage::UpdateAccidentals(bool enable)
{
    // Rests carry no accidental, so the buttons need a note value to be checked, not merely a note
    // or rest.
    const bool on = enable && GetMode() == EDITOR_SCORE && IsNoteValueChosen();
    for (UINT id = IDC_FLAT; id <= IDC_NATURAL; ++id)
        EnableItem(id, on);
    if (GetEditorKind() == EDITOR_PIANO_ROLL) {
        // The piano roll spells no accidentals: a flat or sharp chosen in the score goes.
        m_bFlat = m_bSharp = false;
        CheckRadioButton(IDC_FLAT, IDC_NATURAL, IDC_NATURAL);
    } else if (!IsChecked(IDC_FLAT) && !IsChecked(IDC_SHARP)) {
        // One of the three is kept checked; natural stands for no accidental, with both flags
        // false.
        SetChecked(IDC_NATURAL, true);
    }
}

// Returns to the plain quarter note, IDC_WHOLE + 2. Because the checked range runs to
// IDC_DYNAMIC_LAST, a chosen rest, repeat or dynamic is cleared by the same call.
void CPaletteNotePage::ResetChoice()
{
    if (!m_hWnd)
        return;
    CheckRadioButton(IDC_WHOLE, IDC_DYNAMIC_LAST, IDC_WHOLE + 2);
    CheckRadioButton(IDC_FLAT, IDC_NATURAL, IDC_NATURAL);
    SetChecked(IDC_DOT, false);
    SetChecked(IDC_TRIPLET, false);
    m_nLength = kFirstChoiceLength;
    m_bRest = m_bTriplet = m_bDot = m_bFlat = m_bSharp = false;
    // Left off here although a quarter can be a triplet: UpdateTriplet switches it on again when
    // EnableControls runs with the page enabled.
    EnableItem(IDC_TRIPLET, false);
}

// ---- Choosing ----

void CPaletteNotePage::OnValue(UINT id) { ChooseValue(id); }

// Expects the button id to be checked already. Stores length and kind, then limits the toggles to
// what the column allows: nothing for a whole, the dot alone for a half or thirty-second, both for
// the values between.
void CPaletteNotePage::ChooseValue(UINT id)
{
    const int column = ColumnOf(id);
    // The column is translated into the id range of CDlgNoteRest, so a rest gets the length of the
    // note in the same column.
    m_nLength = CDlgNoteRest::LengthOf(CDlgNoteRest::IDC_WHOLE + UINT(column), m_bDot, m_bTriplet);
    m_bRest = !IsNoteValue(id);
    if (column == 0) {
        for (UINT toggle : {UINT(IDC_DOT), UINT(IDC_TRIPLET)}) {
            SetChecked(toggle, false);
            EnableItem(toggle, false);
        }
        m_bDot = m_bTriplet = false;
    } else if (column == 1 || column == 5) {
        SetChecked(IDC_TRIPLET, false);
        EnableItem(IDC_TRIPLET, false);
        m_bTriplet = false;
        EnableItem(IDC_DOT, true);
    } else {
        EnableItem(IDC_DOT, true);
        EnableItem(IDC_TRIPLET, true);
    }
    UpdateAccidentals(IsWindowEnabled() != FALSE);
    // A button that is disabled must not change the editing tool.
    if (IsItemEnabled(id))
        SendToolCommand(kPencilTool);
    Announce(id);
}

void CPaletteNotePage::OnDot()
{
    // Dot and triplet exclude each other, so setting one clears the other here and in OnTriplet.
    m_bDot = IsChecked(IDC_DOT);
    if (m_bDot) {
        SetChecked(IDC_TRIPLET, false);
        m_bTriplet = false;
    }
    // The value of the length with or without the dot: a triplet counts as its plain value.
    int row = NoteValueTable::FindRow(m_nLength);
    // The plain value stands two rows before its triplet in the table; its nominal length is
    // looked up again to get the row to work from.
    if (NoteValueTable::IsTripletRow(row))
        row = NoteValueTable::FindRow(NoteValueTable::kRows[row - 2].nominal);
    // Each pair is the dotted row and then the plain row of one value. From row 4 the dot leads to
    // row 3, and taking it off leads back to row 4; rows 5 and 7 pair up in the same way. A row in
    // no pair keeps its length, and a length missing from the table becomes -1.
    switch (row) {
    case 1: case 2: row = m_bDot ? 1 : 2; break;
    case 3: case 4: row = m_bDot ? 3 : 4; break;
    case 5: case 7: row = m_bDot ? 5 : 7; break;
    case 8: case 10: row = m_bDot ? 8 : 10; break;
    case 11: case 13: row = m_bDot ? 11 : 13; break;
    default: break;
    }
    m_nLength = row >= 0 ? NoteValueTable::kRows[row].nominal : -1;
    // The score lets go of the pencil's old note and takes the new length when the mouse
    // comes back.
    CKivView* score = GetPalette()->GetScoreView();
    // Without an open score window the method ends here, before the pencil command, and the new
    // length is simply kept for the next request.
    if (!score || !score->m_hWnd)
        return;
    // Both messages are posted, not sent, so the score handles them after this handler has
    // returned, with m_nLength already updated. The leave message must come before the activation.
    score->PostMessage(WM_MOUSELEAVE);
    score->PostMessage(WM_ACTIVATE, WA_ACTIVE, LPARAM(m_hWnd));
    if (IsItemEnabled(IDC_DOT))
        SendToolCommand(kPencilTool);
}

void CPaletteNotePage::OnTriplet()
{
    m_bTriplet = IsChecked(IDC_TRIPLET);
    // The dot is dropped whichever way the triplet was toggled, which is why the length below is
    // asked for without a dot.
    if (m_bDot) {
        SetChecked(IDC_DOT, false);
        m_bDot = false;
    }
    // The length is derived from the checked button rather than from m_nLength, so switching the
    // triplet off gives the plain value again without any rounding.
    const UINT value = GetCheckedValue();
    if (HasTriplet(value))
        m_nLength = CDlgNoteRest::LengthOf(CDlgNoteRest::IDC_WHOLE + UINT(ColumnOf(value)), false, m_bTriplet);
    if (IsItemEnabled(IDC_TRIPLET))
        SendToolCommand(kPencilTool);
}

void CPaletteNotePage::OnAccidental(UINT id)
{
    // The accidentals are plain radio buttons that do not check themselves, so the click has to be
    // shown here.
    CheckRadioButton(IDC_FLAT, IDC_NATURAL, int(id));
    m_bFlat = id == IDC_FLAT;
    m_bSharp = id == IDC_SHARP;
    if (IsItemEnabled(id))
        SendToolCommand(kPencilTool);
}

void CPaletteNotePage::OnRepeat(UINT id)
{
    // Stored 1-based, as the repeat track counts its types; BuildScoreItem subtracts the 1 again
    // to find the button.
    m_nRepeatType = int(id - IDC_REPEAT_FIRST) + 1;
    if (IsItemEnabled(id))
        SendToolCommand(kPencilTool);
    Announce(id);
}

void CPaletteNotePage::OnDynamic(UINT id)
{
    for (UINT toggle : {UINT(IDC_DOT), UINT(IDC_TRIPLET)})
        EnableItem(toggle, false);
    // A single dynamic replaces any hairpin span kept from the dialog.
    m_hairpin = {};
    // The table is indexed by button order, so ids and values must stay in step: the third button
    // gives 80.
    m_byDynamic = kDynamicValues[id - IDC_DYNAMIC_FIRST];
    if (IsItemEnabled(id))
        SendToolCommand(kPencilTool);
    Announce(id);
}

// ---- Hairpins ----

void CPaletteNotePage::OnHairpin(UINT id)
{
    CKivDoc* doc = GetDocument();
    CKivSong* song = GetSong();
    if (!song)
        return;
    // No playback behind the dialog.
    CDocModalScope keys(doc);
    for (UINT toggle : {UINT(IDC_DOT), UINT(IDC_TRIPLET)})
        EnableItem(toggle, false);
    const bool crescendo = id == IDC_CRESCENDO;
    // The dialog opens with the selected range converted to measure, beat and tick, and with
    // values rising from 50 to 100 for a crescendo or falling from 100 to 50 for a decrescendo.
    const CMBT start(song, song->GetPosition(1));
    const CMBT end(song, song->GetPosition(2));
    CDlgCrescend dialog(doc, this);
    dialog.m_span = {short(start.m_nMeasure), short(start.m_nBeat), short(start.m_nTick), BYTE(crescendo ? 50 : 100),
                     short(end.m_nMeasure),   short(end.m_nBeat),   short(end.m_nTick),   BYTE(crescendo ? 100 : 50)};
    // The overlap with other hairpins is looked for where this one will go.
    dialog.SetTargetTrack(GetPalette()->GetScoreRowTrack());
    // Nothing is stored or created when the dialog is cancelled, yet the choice is announced in
    // either case.
    if (dialog.DoModal() == IDOK) {
        m_hairpin = dialog.m_span;
        CreateHairpin(crescendo ? kCrescendoMark : kDecrescendoMark);
    }
    Announce(id);
}

void CPaletteNotePage::CreateHairpin(int markType)
{
    // A hairpin takes the place of a chosen single dynamic. The button is repainted at once,
    // before the work on the ramp begins.
    if (const UINT checked = GetCheckedValue(); checked >= IDC_DYNAMIC_FIRST && checked <= IDC_DYNAMIC_LAST) {
        SetChecked(checked, false);
        GetDlgItem(int(checked))->UpdateWindow();
    }
    CKivDoc* doc = GetDocument();
    CKivSong* song = GetSong();
    CMidiTrack* track = GetPalette()->GetScoreRowTrack();
    if (!doc || !song || !track)
        return;
    // The span is kept as measure, beat and tick and is turned into ticks against the current song
    // only now.
    const int from = CMBT(song, m_hairpin.startMeasure, m_hairpin.startBeat, m_hairpin.startTick).GetTick();
    const int to = CMBT(song, m_hairpin.endMeasure, m_hairpin.endBeat, m_hairpin.endTick).GetTick();
    CEventList ramp;
    // Under 30 ticks there is no step, and nothing is added.
    if (!song->CreateExpressionRamp(markType, {from, to}, {m_hairpin.startValue, m_hairpin.endValue}, ramp, track))
        return;
    // The ramp's first key is read without a test for an empty list, so the early return above
    // must stay in front of this call.
    doc->AddEvents(ramp, track, ramp.begin()->first, TRUE, TRUE, FALSE);
    // Both hairpin buttons stay off after an insertion until UpdateSelectionButtons next judges
    // the selection.
    for (UINT button : {UINT(IDC_CRESCENDO), UINT(IDC_DECRESCENDO)})
        EnableItem(button, false);
    ramp.RemoveAll();
}

void CPaletteNotePage::Announce(UINT id)
{
    CKivDoc* doc = GetDocument();
    if (!doc || !m_hWnd)
        return;
    // From the first repeat to the slur the ids cover the marks and no notes or rests, for which
    // dot, triplet and accidentals have no meaning.
    if (id >= IDC_REPEAT_FIRST && id <= IDC_SLUR)
        for (UINT other : {UINT(IDC_DOT), UINT(IDC_TRIPLET), UINT(IDC_FLAT), UINT(IDC_SHARP), UINT(IDC_NATURAL)})
            EnableItem(other, false);
    // The hint carries 1 for a note value and 0 for everything else, rests included.
    doc->UpdateViews(nullptr, MakeHint(KIVHINT_PALETTE_NOTE_CHOICE, IsNoteValue(id) ? 1 : 0));
}

// ---- The input event ----

CMidiEvent* CPaletteNotePage::BuildInputEvent() const
{
    const UINT id = GetCheckedValue();
    if (!IsNoteOrRest(id))
        return nullptr;
    CMidiEvent* event = NewInputEvent(m_bRest, m_nLength);
    if (!m_bRest) {
        int voice = 0;
        // The enabled test matters because the flags can outlive the situation they were chosen
        // in; a flat or sharp whose button is disabled is ignored.
        if (m_bFlat && IsItemEnabled(IDC_FLAT))
            voice = -1;
        else if (m_bSharp && IsItemEnabled(IDC_SHARP))
            voice = 1;
        // The value is stored in a byte, so the flat's -1 is passed as 255, the sharp as 1 and no
        // accidental as 0.
        event->SetEnh(BYTE(voice));
    }
    // Whole and half values have no triplet.
    if (ColumnOf(id) >= 2 && m_bTriplet)
        AddNoteAttribute7(event);
    return event;
}

CMidiEvent* CPaletteNotePage::NewInputEvent(bool rest, int length)
{
    // A rest differs from a note in its kind and in having velocity 0.
    return new CMidiEvent(0, 0, 0, rest ? MEK_REST : MEK_NOTE, 0, rest ? 0 : kInputVelocity, 0, length);
}

// Uses constants alone, the same length as ResetChoice, so it matches a fresh page without needing
// one.
CMidiEvent* CPaletteNotePage::NewFirstChoiceEvent() { return NewInputEvent(false, kFirstChoiceLength); }

// Shared by both item builders: there must be a row and a song, and the song must not be playing.
bool CPaletteNotePage::CanInputOn(const CStaveNotationTrack* row, const CKivSong* song)
{
    return row && song && !song->IsPlaying();
}

std::unique_ptr<CAbstractScoreItem> CPaletteNotePage::NewInputItem(CStaveNotationTrack* row, bool rest, bool restCollision)
{
    // The row chooses its own kind of note item and may return null, which both callers test for.
    // A rest item is the same class on each row.
    if (!rest)
        return row->NewInputNoteItem();
    auto item = std::make_unique<CRestItem>(row);
    item->SetCollision(restCollision);
    return item;
}

std::unique_ptr<CAbstractScoreItem> CPaletteNotePage::BuildFirstChoiceItem(CStaveNotationTrack* row)
{
    // The row is tested before its song is asked for, so a null row ends in CanInputOn with a null
    // answer.
    if (!CanInputOn(row, row ? row->GetSong() : nullptr))
        return nullptr;
    std::unique_ptr<CAbstractScoreItem> item = NewInputItem(row, false, false);
    // The event is created only once there is an item to receive it, so a null item leaves nothing
    // behind.
    if (item)
        item->SetEvent(NewFirstChoiceEvent());
    return item;
}

std::unique_ptr<CAbstractScoreItem> CPaletteNotePage::BuildScoreItem(CStaveNotationTrack* row)
{
    CKivDoc* doc = GetDocument();
    CKivSong* song = GetSong();
    if (!doc || !CanInputOn(row, song))
        return nullptr;
    std::unique_ptr<CAbstractScoreItem> item;
    const UINT checked = GetCheckedValue();
    // Notes and rests come first, then dynamics; anything else, even an empty choice, falls
    // through to the repeat mark of type m_nRepeatType.
    if (IsNoteOrRest(checked)) {
        item = NewInputItem(row, m_bRest, doc->GetScoreInputMethod() == 0);
        if (item)
            item->SetEvent(BuildInputEvent());
        return item;
    }
    if (checked >= IDC_DYNAMIC_FIRST && checked <= IDC_DYNAMIC_LAST) {
        item = std::make_unique<CDynamicsItem>(row);
        item->SetEvent(new CMidiEvent(0, 0, 0, MEK_CONTROL_CHANGE, kDynamicsController, m_byDynamic, 0, 0));
        return item;
    }
    // The row asks whatever is chosen: a mark only while its type has room.
    const CRepeatTrack* repeats = song->GetRepeatTrack();
    // A song without a repeat track counts as full, so no mark is offered.
    const bool full = !repeats || repeats->IsTypeFull(m_nRepeatType);
    const UINT button = IDC_REPEAT_FIRST + UINT(m_nRepeatType - 1);
    // Asking for an item also brings the button up to date, since the type may have filled up
    // since the last selection change.
    if (m_hWnd) {
        if (full && IsChecked(button))
            SetChecked(button, false);
        EnableItem(button, !full);
    }
    if (full)
        return nullptr;
    auto* mark = new CRepeatEvent(m_nRepeatType);
    mark->SetNumber(1);
    mark->SetLength(1);
    mark->SetOwnerId(STI_REPEAT);
    item = std::make_unique<CRepeatItem>(row);
    item->SetEvent(mark);
    return item;
}

// ---- Tie ----

namespace {

// The undo register of an edit of the selected events, whose track ids it puts in ids: the notes
// of one track are that track's step, whichever track is the song's current one; the events of
// several tracks a step of the song.
std::unique_ptr<CStUndoRegister> OpenSelectionRegister(CKivDoc& document, CKivSong& song, const CEventList& selected,
                                                       std::vector<int>& ids)
{
    // With events of one track the register is that track's. If the track cannot be found the
    // active track is dereferenced instead, so callers must make sure that there is one.
    selected.GetTrackIds(ids, false);
    if (ids.size() > 1)
        return MakeSongRegister(document);
    CTrack* owner = ids.empty() ? nullptr : song.FindTrack(ids.front());
    return MakeTrackRegister(document, owner ? *owner : *song.GetActiveTrack());
}

}  // namespace

void CPaletteNotePage::OnTie() { TieSelectedNotes(GetDocument()); }

// Works on the document alone and reads nothing from the page's fields.
void CPaletteNotePage::TieSelectedNotes(CKivDoc* document)
{
    CKivSong* song = document ? document->GetSong() : nullptr;
    if (!song || !song->GetActiveTrack())
        return;
    CEventList selected(true);
    if (!song->GetSelectedTrackEvents(selected, nullptr, true))
        return;
    std::vector<int> ids;
    // The register is opened before the notes are touched and then cancelled or committed on every
    // path, so a tie that changes nothing leaves no undo step.
    std::unique_ptr<CStUndoRegister> reg = OpenSelectionRegister(*document, *song, selected, ids);
    CEventList changed(true);
    song->TieNotes(changed);
    if (changed.empty()) {
        reg->Cancel();
        return;
    }
    // The views are told to refresh only the ticks of the changed notes, in the tracks of the
    // selection.
    const auto range = changed.GetTickRange();
    CUpdateHintTickRange hint(ids, STickRange{range.first, range.second});
    document->UpdateViews(nullptr, MakeHint(KIVHINT_EVENTS, KIVHINT_ALL_TRACKS), &hint);
    reg->Commit();
}

// ---- Slur ----

void CPaletteNotePage::OnSlur()
{
    // The score is needed for its visible range, the fallback when nothing is selected; without a
    // score window only the announcement is made.
    Announce(IDC_SLUR);
    if (CKivView* score = GetPalette()->GetScoreView())
        SlurSelectedNotes(GetDocument(), score->GetVisibleTickRange());
}

namespace {

// Takes the slur mark off the note (its first copy); whether there was one.
bool RemoveSlurMark(CMidiEvent& note, const CAttribute& mark)
{
    CAttributeList& marks = note.ModifyAttributes();
    for (auto it = marks.begin(); it != marks.end(); ++it)
        if (it->GetType() == mark.GetType() && it->GetX() == mark.GetX() && it->GetY() == mark.GetY()) {
            // Erasing invalidates the iterator, so the method returns at once and removes no
            // second copy.
            marks.Erase(it);
            return true;
        }
    return false;
}

// Slurs, or unslurs when slurred already, each pair of the notes (in tick order) that follow
// one another at another pitch; whether a pair was found.
bool SlurPairs(const std::vector<CMidiEvent*>& notes)
{
    // Each note is compared with its predecessor, so three notes in a row give two pairs and fewer
    // than two notes give none. For the length offset, take notes at ticks 0 and 480, the first
    // 480 long: 480 * 105 / 100 = 504, less 480 leaves an offset of 24.
    bool found = false;
    for (std::size_t i = 1; i < notes.size(); ++i) {
        CMidiEvent& first = *notes[i - 1];
        CMidiEvent& second = *notes[i];
        if (!AreNotesAdjacent(&first, &second))
            continue;
        found = true;
        // Both serials are part of the mark, so a middle note can hold one mark for the slur into
        // it and another for the slur out of it.
        const CAttribute mark(kSlurMark, first.GetSerial(), second.GetSerial(), CString());
        const bool firstHad = RemoveSlurMark(first, mark);
        if (firstHad)
            first.SetLengthOffset(0);
        // The second note's length offset is that of its own slur onward, if any: it stays.
        const bool secondHad = RemoveSlurMark(second, mark);
        // Only a pair marked on both notes counts as slurred and is left unslurred. If just one
        // note had the mark, the slur is set afresh on both.
        if (firstHad && secondHad)
            continue;
        first.ModifyAttributes().Add(mark);
        second.ModifyAttributes().Add(mark);
        // The first note sounds on into the second by 5 % of the distance between them.
        first.SetLengthOffset(std::abs(second.GetTick() - first.GetTick()) * 105 / 100 - first.GetLength());
    }
    return found;
}

}  // namespace

void CPaletteNotePage::SlurSelectedNotes(CKivDoc* document, STickRange visible)
{
    CKivSong* song = document ? document->GetSong() : nullptr;
    if (!song || !song->GetActiveTrack())
        return;
    // A selection takes precedence over the visible range passed in.
    std::pair<int, int> range{visible.from, visible.to};
    if (song->HasSelection())
        range = {song->GetPosition(1), song->GetPosition(2)};
    CEventList selected(true);
    if (!song->GetSelectedTrackEvents(selected, &range, true))
        return;
    std::vector<int> ids;
    std::unique_ptr<CStUndoRegister> reg = OpenSelectionRegister(*document, *song, selected, ids);
    bool changed = false;
    // Pairs are formed within one track at a time, so a note is never slurred to the next note of
    // another track.
    for (int id : ids) {
        if (ids.size() > 1 && !dynamic_cast<CMidiTrack*>(song->FindTrack(id)))
            continue;
        std::vector<CMidiEvent*> notes;
        // The entries are taken in list order, which SlurPairs relies on being tick order; events
        // other than notes are left out and do not separate a pair.
        for (const auto& entry : selected)
            if (auto* note = dynamic_cast<CMidiEvent*>(entry.second);
                note && note->GetOwnerId() == id && note->GetKind() == MEK_NOTE)
                notes.push_back(note);
        // The call stands on the left of || on purpose: the other way round, the first track
        // changed would stop the later ones from being processed.
        changed = SlurPairs(notes) || changed;
    }
    if (!changed) {
        reg->Cancel();
        return;
    }
    // The refreshed range spans all the events collected, not just the pairs that were altered.
    const auto span = selected.GetTickRange();
    CUpdateHintTickRange hint(ids, STickRange{span.first, span.second});
    document->UpdateViews(nullptr, MakeHint(KIVHINT_EVENTS, KIVHINT_ALL_TRACKS), &hint);
    reg->Commit();
}
