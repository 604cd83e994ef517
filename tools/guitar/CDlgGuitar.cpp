/*
 * Shapes a six-string chord on a fretboard picture, strums it live and writes it into the song as
 * one note per string track. Chord buttons, chord keys and fretboard clicks end in SetFrets, and
 * both strumming and saving read the frets it stores. A stroke goes straight to the port and,
 * while its track records, also into that string's buffer; OnSave and OnAudition fill the same
 * buffers through WriteChordToTracks. SetDocument binds the tracks and the player, whose notices
 * then bring the current tick and the chord found there. Stroke methods number the strings from 1,
 * arrays from 0.
 */
#include "CDlgGuitar.h"

#include "CBeatMap.h"
#include "CBitmap.h"
#include "CButton.h"
#include "CChordTestDlg.h"
#include "CHintParam.h"
#include "CKivCmdStack.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMainFrameLink.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CModalRunner.h"
#include "CPaintDC.h"
#include "CPaletteSheet.h"
#include "CPortEntry.h"
#include "CRecordablePlayer.h"
#include "CSliderCtrl.h"
#include "CStUndoRegister.h"
#include "CUpdateHint.h"
#include "CWaitCursor.h"
#include "CWndNotifyTarget.h"
#include "Desktop.h"
#include "DrawHelpers.h"
#include "EKivHint.h"
#include "EPlayerNotify.h"
#include "EventUtils.h"
#include "KivResourceIds.h"
#include "CStringTable.h"
#include "MidiMessages.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

constexpr char kGuitarPlacement[] = "Tool:Guitar";
constexpr int kStringVelocity = 100;
constexpr int kAuditionReach = 129;
constexpr int kGuitarWindowEdge = 2;
constexpr COLORREF kMarkKey = RGB(255, 0, 255);
constexpr int kMarkWidth = 13;
constexpr int kMarkHeight = 11;
// Start offsets by string, the first entry being string 1: here string 1 leads and string 6
// follows 50 later. The falling table is the mirror image.
constexpr int kRisingDelays[CDlgGuitar::kStrings] = {0, 10, 20, 30, 40, 50};
constexpr int kFallingDelays[CDlgGuitar::kStrings] = {50, 40, 30, 20, 10, 0};
// The roots of the radio buttons C D E F G A B, in semitones.
constexpr int kGuitarRootSemitones[7] = {0, 2, 4, 5, 7, 9, 11};

void BuildGuitarDialog(CDialog& d)
{
    using G = CDlgGuitar;
    d.SetWindowText("吉他工具");
    // A plain window that OnInitDialog hands over to CFretboard, which does the painting and takes
    // the mouse.
    d.AddCustom(std::make_unique<CWnd>(), G::IDC_FRETBOARD, 640, 206);
    d.NewRow();
    d.BeginGroup("和弦");
    const char* roots[7] = {"&C", "&D", "&E", "&F", "&G", "&A", "&B"};
    for (int i = 0; i < 7; ++i)
        d.AddButton(G::IDC_ROOT_C + UINT(i), roots[i], DWORD(BS_AUTORADIOBUTTON) | (i == 0 ? DWORD(WS_GROUP) : 0));
    d.NewRow();
    // WS_GROUP here ends the group of root buttons, so choosing a root does not touch what
    // follows. The two check boxes do not exclude each other by themselves; OnAccidental sees to
    // that.
    d.AddButton(G::IDC_SHARP, "#", DWORD(BS_AUTOCHECKBOX) | DWORD(WS_GROUP));
    d.AddButton(G::IDC_FLAT, "b", BS_AUTOCHECKBOX);
    d.AddButton(G::IDC_MAJOR, "major", DWORD(BS_AUTORADIOBUTTON) | DWORD(WS_GROUP));
    d.AddButton(G::IDC_MINOR, "minor", BS_AUTORADIOBUTTON);
    d.EndGroup();
    d.BeginGroup("按下的方法");
    d.AddButton(G::IDC_SET_FRET, "按下的键", DWORD(BS_AUTORADIOBUTTON) | DWORD(WS_GROUP));
    d.NewRow();
    d.AddButton(G::IDC_SET_MUTED, "没有弹的弦", BS_AUTORADIOBUTTON);
    d.EndGroup();
    d.BeginGroup("弹奏的方法");
    d.AddStatic(0xFFFF, "弹击的时机");
    d.NewRow();
    d.BeginColumn();
    // The label counts from 1 but the id offset from 0: the slider labelled 3 is IDC_DELAY_FIRST +
    // 2, the index GetDelaySlider expects.
    for (int s = 0; s < 3; ++s) {
        const char label[2] = {char('1' + s), 0};
        d.AddStatic(0xFFFF, label);
        d.AddSlider(G::IDC_DELAY_FIRST + UINT(s), 0, 90);
        d.NewRow();
    }
    d.EndColumn();
    d.BeginColumn();
    for (int s = 3; s < 6; ++s) {
        const char label[2] = {char('1' + s), 0};
        d.AddStatic(0xFFFF, label);
        d.AddSlider(G::IDC_DELAY_FIRST + UINT(s), 0, 90);
        d.NewRow();
    }
    d.EndColumn();
    d.BeginColumn();
    d.AddButton(G::IDC_RISING, "上升", 0, 56);
    d.NewRow();
    d.AddButton(G::IDC_FALLING, "下降", 0, 56);
    d.EndColumn();
    d.EndGroup();
    d.BeginColumn();
    d.AddButton(G::IDC_SAVE, "保存", 0, 64);
    d.NewRow();
    d.AddButton(G::IDC_AUDITION, "试听", 0, 64);
    d.EndColumn();
}

}  // namespace

// Twelve major shapes by semitone from C, then twelve minor ones, so A minor is entry 9 + 12 = 21.
// Each shape lists the frets from string 1 to string 6, with 0 for an open string.
const CDlgGuitar::Frets CDlgGuitar::kChordShapes[24] = {
    {0, 1, 0, 2, 3, kNotPlayed}, {4, 6, 6, 6, 4, kNotPlayed}, {2, 3, 2, 0, kNotPlayed, kNotPlayed},
    {3, 4, 3, 1, kNotPlayed, kNotPlayed}, {0, 0, 1, 2, 2, 0}, {1, 1, 2, 3, 3, 1}, {2, 2, 3, 4, 4, 2},
    {3, 0, 0, 0, 2, 3}, {4, 4, 5, 6, 6, 4}, {0, 2, 2, 2, 0, kNotPlayed}, {1, 3, 3, 3, 1, kNotPlayed},
    {2, 4, 4, 4, 2, kNotPlayed},
    {3, 4, 5, 5, 3, kNotPlayed}, {4, 5, 6, 6, 4, kNotPlayed}, {1, 3, 2, 0, kNotPlayed, kNotPlayed},
    {2, 4, 3, 1, kNotPlayed, kNotPlayed}, {0, 0, 0, 2, 2, 0}, {1, 1, 1, 3, 3, 1}, {2, 2, 2, 4, 4, 2},
    {3, 3, 3, 5, 5, 3}, {4, 4, 4, 6, 6, 4}, {0, 1, 2, 2, 0, kNotPlayed}, {1, 2, 3, 3, 1, kNotPlayed},
    {2, 3, 4, 4, 2, kNotPlayed},
};

// The fretboard picture: a window of its own in the dialog's rows, whose painting and mouse the
// tool handles in the picture's coordinates.
class CDlgGuitar::CFretboard : public CWnd {
public:
    explicit CFretboard(CDlgGuitar& tool) : m_tool(tool) {}

protected:
    void OnPaint() override
    {
        CPaintDC dc(this);
        m_tool.PaintFretboard(dc);
    }
    // PaintFretboard fills the whole client area itself, so erasing first would add nothing but
    // flicker.
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnLButtonDown(UINT, CPoint p) override { m_tool.FretboardLButtonDown(p); }
    void OnRButtonDown(UINT, CPoint p) override { m_tool.FretboardRButtonDown(p); }
    void OnMouseMove(UINT flags, CPoint p) override { m_tool.FretboardMouseMove(flags, p); }

private:
    CDlgGuitar& m_tool;
};

CDlgGuitar::CDlgGuitar() : CDialog(IDD), m_pFretboard(std::make_unique<CFretboard>(*this)), m_placement(kGuitarPlacement)
{
    // The stroke and chord methods use the buffers without a null test, so they exist from the
    // start and are later emptied rather than replaced.
    for (auto& buffer : m_buffers)
        buffer = std::make_unique<CEventList>();
    RegisterTemplate(IDD, BuildGuitarDialog);
    HandleMessage(WM_KIV_PLAYER_NOTIFY, &CDlgGuitar::OnPlayerNotify);
    // C goes through SelectChord(-1), which reads the checked button, while the range for the
    // other six turns the id directly into semitones.
    HandleControl(BN_CLICKED, IDC_ROOT_C, &CDlgGuitar::OnRootC);
    HandleControlRange(BN_CLICKED, IDC_ROOT_C + 1, IDC_ROOT_B, &CDlgGuitar::OnRoot);
    HandleControlRange(BN_CLICKED, IDC_SHARP, IDC_FLAT, &CDlgGuitar::OnAccidental);
    HandleControl(BN_CLICKED, IDC_MAJOR, &CDlgGuitar::OnQuality);
    HandleControl(BN_CLICKED, IDC_MINOR, &CDlgGuitar::OnQuality);
    HandleControl(BN_CLICKED, IDC_RISING, &CDlgGuitar::OnRising);
    HandleControl(BN_CLICKED, IDC_FALLING, &CDlgGuitar::OnFalling);
    HandleControl(BN_CLICKED, IDC_SAVE, &CDlgGuitar::OnSave);
    HandleControl(BN_CLICKED, IDC_AUDITION, &CDlgGuitar::OnAudition);
}

CDlgGuitar::~CDlgGuitar()
{
    // The window must go while this is still a whole CDlgGuitar, so that its own OnDestroy runs,
    // saves the placement and silences the strings.
    if (m_hWnd)
        DestroyWindow();
    // Does nothing after OnDestroy has already stopped listening; it matters when there was no
    // window.
    Listen(nullptr);
}

// When Restore gives no placement, the parent's handle is kept and the first OnShowWindow uses it
// to choose a position.
BOOL CDlgGuitar::Create(UINT idd, CWnd* parent)
{
    if (!CDialog::Create(idd, parent))
        return FALSE;
    // The window's size is known once it shows: it is placed then.
    if (!m_placement.Restore(this, parent, nullptr) && parent)
        m_hPlaceOver = parent->m_hWnd;
    return TRUE;
}

void CDlgGuitar::OnShowWindow(BOOL show, UINT status)
{
    CDialog::OnShowWindow(show, status);
    // Taking the handle out with exchange makes the placement happen once: hiding and showing the
    // tool again leaves it where it is.
    CWnd* parent = show && m_hPlaceOver ? FromHandle(std::exchange(m_hPlaceOver, nullptr)) : nullptr;
    if (!parent)
        return;
    // Over the bottom of the main window's editors, clear of its status bar.
    CRect client, window;
    parent->GetClientRect(&client);
    parent->ClientToScreen(&client);
    int statusBar = 0;
    if (CWnd* bar = parent->GetDlgItem(AFX_IDW_STATUS_BAR); bar && bar->IsWindowVisible()) {
        CRect r;
        bar->GetWindowRect(&r);
        statusBar = r.Height();
    }
    GetWindowRect(&window);
    // For a client bottom at 1000, a window 400 high, a status bar of 24 and a scroll bar of 17,
    // the top is 1000 - 400 - 24 - 17 - 2 = 557.
    const int top = client.bottom - window.Height() - statusBar - GetSystemMetrics(SM_CYHSCROLL) - kGuitarWindowEdge;
    MoveWindow(client.left + (client.Width() - window.Width()) / 2, top, window.Width(), window.Height(), FALSE);
}

BOOL CDlgGuitar::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_pFretboard->SubclassDlgItem(IDC_FRETBOARD, this);
    // Index 0 is the mark of a held fret and 1 that of a muted string; PaintFretboard picks by the
    // same numbers. The mask is made from the key colour in the bitmap.
    for (int i = 0; i < 2; ++i) {
        m_marks[i] = std::make_unique<CBitmap>();
        m_masks[i] = std::make_unique<CBitmap>();
        if (m_marks[i]->LoadBitmap(i == 0 ? IDB_FRET_HELD : IDB_FRET_MUTED))
            MakeMaskBitmap(*m_marks[i], *m_masks[i], kMarkKey, 0, 0);
    }
    // The range is set before the first SetPos below. It reaches below zero, so a string can also
    // start ahead of the chord's tick.
    for (int s = 0; s < kStrings; ++s)
        GetDelaySlider(s)->SetRange(-128, 127);
    CheckDlgButton(IDC_SHARP, BST_UNCHECKED);
    CheckDlgButton(IDC_FLAT, BST_UNCHECKED);
    CheckRadioButton(IDC_SET_FRET, IDC_SET_MUTED, IDC_SET_FRET);
    CheckRadioButton(IDC_ROOT_C, IDC_ROOT_B, IDC_ROOT_C);
    CheckRadioButton(IDC_MAJOR, IDC_MINOR, IDC_MAJOR);
    // Comes after the check boxes and radio buttons are set, because SelectChord reads them even
    // when the root is given.
    SelectChord(0);
    SetStrumDelays(kFallingDelays);
    GetDlgItem(IDC_FALLING)->SetFocus();
    return TRUE;
}

// ---- Document and player ----

CSimplePlayer* CDlgGuitar::GetPlayer() const { return m_pDocument ? m_pDocument->GetPlayer() : nullptr; }

void CDlgGuitar::Listen(CSimplePlayer* player)
{
    // Makes repeated calls harmless: the same player is not given the listener twice.
    if (m_pListened == player)
        return;
    // The old player lets go of the listener before the new one gets it, so notices do not arrive
    // from two players.
    if (m_pListened && m_pListener)
        m_pListened->RemoveListener(m_pListener.get());
    m_pListened = player;
    if (!player || !m_hWnd)
        return;
    if (!m_pListener)
        m_pListener = std::make_unique<CWndNotifyTarget>(m_hWnd);
    player->AddListener(m_pListener.get());
}

void CDlgGuitar::SetDocument(CKivDoc* document)
{
    // The strings are stopped while m_tracks still holds the old tracks: StopString takes port and
    // channel for the note-off from them.
    for (int s = 1; s <= kStrings; ++s)
        StopString(s);
    m_tracks.fill(nullptr);
    m_sounding.fill(0);
    // The same document again keeps its listener; another one must not leave this window attached
    // to the old player.
    if (document != m_pDocument)
        Listen(nullptr);
    m_pDocument = document;
    m_pSong = document ? document->GetSong() : nullptr;
    if (!m_pSong || m_pSong->GetTabFirstTrackId() == CKivSong::kNoTrackId)
        return;
    const std::vector<int>& order = m_pSong->GetDisplayOrder();
    auto it = std::find(order.begin(), order.end(), m_pSong->GetTabFirstTrackId());
    std::size_t next = 0;
    // Takes string tracks in display order from the first tab track on, passing over other kinds
    // in between. With fewer than six, the remaining entries stay null and those strings make no
    // sound.
    for (; it != order.end() && next < m_tracks.size(); ++it) {
        auto* track = dynamic_cast<CMidiTrack*>(m_pSong->FindTrack(*it));
        if (track && track->GetKind() == TK_TAB_STRING)
            m_tracks[next++] = track;
    }
    m_nCurrentTick = m_pSong->GetPosition(CSong::POS_CURRENT);
    m_range = {m_nCurrentTick, m_nCurrentTick + 1};
    Listen(document->GetPlayer());
}

int CDlgGuitar::PlayingTick() const
{
    if (!m_pSong)
        return m_nCurrentTick;
    // During a recording the tick comes from the player's GetHeardTick, so that a stroke is
    // stamped where the music is heard; otherwise the song's own position is enough.
    if (m_pSong->IsRecording() && m_pListened)
        return m_pListened->GetHeardTick();
    return m_pSong->GetPosition(CSong::POS_CURRENT);
}

void CDlgGuitar::EmptyBuffers()
{
    for (auto& buffer : m_buffers)
        buffer->RemoveAll();
}

bool CDlgGuitar::CurrentTrackTakesChords() const
{
    const CMidiTrack* track = m_pSong ? m_pSong->GetActiveTrack() : nullptr;
    return track && (track->GetKind() == TK_TAB_STRING || track->GetKind() == TK_TAB);
}

bool CDlgGuitar::HasEditorView() const
{
    return m_pDocument && (m_pDocument->GetFrame().HasEditorView(1) || m_pDocument->GetFrame().HasEditorView(2));
}

void CDlgGuitar::SetSaveState()
{
    if (m_hWnd)
        GetDlgItem(IDC_SAVE)->EnableWindow(CurrentTrackTakesChords());
}

LRESULT CDlgGuitar::OnPlayerNotify(WPARAM code, LPARAM value)
{
    switch (code) {
    case PLAYER_NOTIFY_STARTED:
        GetDlgItem(IDC_SAVE)->EnableWindow(FALSE);
        GetDlgItem(IDC_AUDITION)->EnableWindow(FALSE);
        if (m_pSong && m_pSong->IsRecording()) {
            // The take starts here; CollectRecordedNotes later sets the other end of the range.
            m_nCurrentTick = m_range.from = m_pSong->GetPosition(CSong::POS_CURRENT);
            EmptyBuffers();
            // A string without a track counts as not recording, so the flag is 1 just when six
            // tracks are bound and armed. CollectRecordedNotes drops the take without it.
            m_nAllStringsRecord = std::all_of(m_tracks.begin(), m_tracks.end(),
                                              [](const CMidiTrack* t) { return t && t->IsRecord(); }) ? 1 : 0;
        }
        break;
    case PLAYER_NOTIFY_STOPPED:
        GetDlgItem(IDC_SAVE)->EnableWindow(TRUE);
        GetDlgItem(IDC_AUDITION)->EnableWindow(TRUE);
        break;
    // A locate notice of either kind (playing on or not) loads the chord found there.
    case PLAYER_NOTIFY_LOCATED_PLAY:
    case PLAYER_NOTIFY_LOCATED:
        // While recording the buffers hold the strings captured so far (a loop's return locates
        // too): they are kept for the take.
        if (int(value) != m_nCurrentTick && !(m_pSong && m_pSong->IsRecording())) {
            EmptyBuffers();
            LoadChordAtTick(int(value));
        }
        m_nCurrentTick = int(value);
        GetDlgItem(IDC_SAVE)->EnableWindow(m_pSong && !m_pSong->IsPlaying() && CurrentTrackTakesChords());
        break;
    // Ordinary progress moves the tick alone and loads no chord, so the shape under the user's
    // hand stays during playback.
    case PLAYER_NOTIFY_POSITION: m_nCurrentTick = int(value); break;
    default: break;
    }
    return 1;
}

void CDlgGuitar::OnDocUpdate(CView*, LPARAM hint, CObject*)
{
    if (!m_hWnd)
        return;
    const CHintParam param(hint);
    switch (param.code) {
    case KIVHINT_TRACK_SELECTED:
        if (!m_pSong || !m_pSong->IsPlaying())
            SetSaveState();
        break;
    case KIVHINT_PALETTE_PAGE:
        SetSaveState();
        // The hint's track field serves as a flag here: 0 switches audition on for this code,
        // whereas for the two codes below a non-zero value does.
        GetDlgItem(IDC_AUDITION)->EnableWindow(param.track == 0);
        break;
    case KIVHINT_PALETTE_CLOSED:
    case KIVHINT_PALETTE_NOTE_CHOICE:
        SetSaveState();
        GetDlgItem(IDC_AUDITION)->EnableWindow(param.track != 0);
        break;
    default: break;
    }
}

void CDlgGuitar::OnActivate(UINT state, CWnd* other, BOOL minimized)
{
    CDialog::OnActivate(state, other, minimized);
    m_bActive = state != WA_INACTIVE;
    if (!m_bActive || !m_pDocument || !m_pSong)
        return;
    // Audition writes a real chord whose length comes from the palette, so it needs a chosen note
    // value as well as an idle player.
    GetDlgItem(IDC_AUDITION)->EnableWindow(!m_pDocument->IsPlayerBusy() && CPaletteSheet::GetPalette()->IsNoteValueChosen());
    if (!m_pSong->IsPlaying())
        SetSaveState();
}

// ---- Chord shapes ----

bool CDlgGuitar::IsButtonChecked(UINT id) const { return IsDlgButtonChecked(int(id)) == BST_CHECKED; }

CSliderCtrl* CDlgGuitar::GetDelaySlider(int string) const
{
    return static_cast<CSliderCtrl*>(GetDlgItem(int(IDC_DELAY_FIRST) + string));
}

// Takes a root of 0 to 11 semitones above C, or a negative number to read the root buttons.
// Accidental and quality come from the buttons in both cases, and the result indexes kChordShapes.
void CDlgGuitar::SelectChord(int root)
{
    if (root < 0) {
        const int checked = GetCheckedRadioButton(IDC_ROOT_C, IDC_ROOT_B);
        // No checked button is reported as 0, which is below the first id; C is then checked and
        // used.
        if (checked < int(IDC_ROOT_C)) {
            CheckRadioButton(IDC_ROOT_C, IDC_ROOT_B, IDC_ROOT_C);
            root = 0;
        } else {
            root = kGuitarRootSemitones[checked - int(IDC_ROOT_C)];
        }
    }
    // Adding 11 modulo 12 is one semitone down without a negative step. B sharp gives (11 + 1) %
    // 12 = 0, which is C, and C flat gives (0 + 11) % 12 = 11, which is B.
    if (IsButtonChecked(IDC_SHARP))
        root = (root + 1) % 12;
    else if (IsButtonChecked(IDC_FLAT))
        root = (root + 11) % 12;
    // The minor half follows the major one: A flat minor goes from 9 to 8 and then to entry 20. It
    // is added after the modulo, which would otherwise undo it.
    if (IsButtonChecked(IDC_MINOR))
        root += 12;
    m_nChord = static_cast<signed char>(root);
    SetFrets(kChordShapes[root]);
}

void CDlgGuitar::SetFrets(const Frets& frets)
{
    // Invalidated twice on purpose: first the places of the old marks, so they are cleared, then
    // those of the new ones.
    InvalidateMarks();
    m_frets = frets;
    InvalidateMarks();
    EnableSliders();
}

void CDlgGuitar::EnableSliders()
{
    if (!m_hWnd)
        return;
    // A muted string writes no note, so its delay has nothing to act on.
    for (int s = 0; s < kStrings; ++s)
        GetDelaySlider(s)->EnableWindow(m_frets[std::size_t(s)] != kNotPlayed);
}

void CDlgGuitar::SetStrumDelays(const int delays[kStrings])
{
    for (int s = 0; s < kStrings; ++s)
        GetDelaySlider(s)->SetPos(delays[s]);
}

void CDlgGuitar::OnRootC() { SelectChord(-1); }

void CDlgGuitar::OnRoot(UINT id) { SelectChord(kGuitarRootSemitones[id - IDC_ROOT_C]); }

void CDlgGuitar::OnAccidental(UINT id)
{
    // An automatic check box has already changed when its click arrives, so this sees the new
    // state. Ticking one accidental clears the other; unticking leaves the natural root.
    if (IsButtonChecked(id))
        CheckDlgButton(int(id == IDC_SHARP ? IDC_FLAT : IDC_SHARP), BST_UNCHECKED);
    SelectChord(-1);
}

void CDlgGuitar::OnQuality() { SelectChord(-1); }

void CDlgGuitar::OnRising() { SetStrumDelays(kRisingDelays); }

void CDlgGuitar::OnFalling() { SetStrumDelays(kFallingDelays); }

void CDlgGuitar::OnHScroll(UINT code, UINT pos, CWnd* scrollBar)
{
    // The delays are read from the sliders whenever a chord is written.
    CDialog::OnHScroll(code, pos, scrollBar);
}

// A key press anywhere in the tool is taken as a chord key and goes no further, even if it has no
// meaning here. Enter and Escape are swallowed too, so they neither press a button nor close the
// window, and arrow keys do not move the sliders.
BOOL CDlgGuitar::PreTranslateMessage(MSG* msg)
{
    if (msg->message != WM_KEYDOWN)
        return CDialog::PreTranslateMessage(msg);
    const UINT vk = UINT(msg->wParam);
    if (vk != VK_RETURN && vk != VK_ESCAPE)
        OnChordKey(vk);
    return TRUE;
}

void CDlgGuitar::OnChordKey(UINT vk)
{
    if (!m_pDocument || !m_pSong || !m_pDocument->GetPlayer())
        return;
    // Ticking one accidental clears its counterpart, so SelectChord does not meet both at once.
    auto toggle = [this](UINT id, UINT other) {
        const bool ticked = !IsButtonChecked(id);
        CheckDlgButton(int(id), ticked ? BST_CHECKED : BST_UNCHECKED);
        if (ticked && other)
            CheckDlgButton(int(other), BST_UNCHECKED);
    };
    // A letter drops a flat but keeps a sharp: with # ticked, the C key gives C sharp. E is the
    // exception and clears the sharp as well.
    auto root = [this](UINT id) {
        CheckRadioButton(IDC_ROOT_C, IDC_ROOT_B, int(id));
        CheckDlgButton(IDC_FLAT, BST_UNCHECKED);
    };
    switch (vk) {
    case VK_SHIFT:
        CheckRadioButton(IDC_MAJOR, IDC_MINOR, IsButtonChecked(IDC_MINOR) ? IDC_MAJOR : IDC_MINOR);
        break;
    case VK_CONTROL: case '1': case VK_NUMPAD0 + 1: toggle(IDC_SHARP, IDC_FLAT); break;
    case '2': case VK_NUMPAD0 + 2: toggle(IDC_FLAT, IDC_SHARP); break;
    case '3': case VK_NUMPAD0 + 3: CheckRadioButton(IDC_MAJOR, IDC_MINOR, IDC_MAJOR); break;
    case '4': case VK_NUMPAD0 + 4: CheckRadioButton(IDC_MAJOR, IDC_MINOR, IDC_MINOR); break;
    case '5': case VK_NUMPAD0 + 5: CheckRadioButton(IDC_SET_FRET, IDC_SET_MUTED, IDC_SET_FRET); break;
    case '6': case VK_NUMPAD0 + 6: CheckRadioButton(IDC_SET_FRET, IDC_SET_MUTED, IDC_SET_MUTED); break;
    // Space starts or stops playback and returns, leaving the chord as it is.
    case VK_SPACE: m_pDocument->TogglePlay(); return;
    case 'C': root(IDC_ROOT_C); break;
    case 'D': root(IDC_ROOT_C + 1); break;
    case 'E':
        root(IDC_ROOT_C + 2);
        CheckDlgButton(IDC_SHARP, BST_UNCHECKED);
        break;
    case 'F': root(IDC_ROOT_C + 3); break;
    case 'G': root(IDC_ROOT_C + 4); break;
    case 'A': root(IDC_ROOT_C + 5); break;
    case 'B': root(IDC_ROOT_B); break;
    default: return;
    }
    // Keys that did not return end here, so they put the stored chord shape in place of frets set
    // by hand.
    SelectChord(-1);
}

// ---- Fretboard ----

bool CDlgGuitar::HitTestFret(CPoint p, int& fret, int& string)
{
    // The right and bottom limits are exclusive, which keeps the string number below within 1 to
    // 6.
    if (p.x < kFretEdges[0] || p.x >= kFretEdges[kFrets] || p.y < kBandTop || p.y >= kBandTop + kStrings * kBandHeight)
        return false;
    // A point two whole band heights below kBandTop gives 2 + 1, string 3.
    string = (p.y - kBandTop) / kBandHeight + 1;
    // Counts the edges at or left of the point: between the first and second edge that is 1, hence
    // fret 1. A point exactly on an edge belongs to the fret on its right.
    fret = int(std::upper_bound(std::begin(kFretEdges), std::end(kFretEdges), int(p.x)) - std::begin(kFretEdges));
    return fret >= 1 && fret <= kFrets;
}

CRect CDlgGuitar::MarkRect(int string) const
{
    const BYTE value = m_frets[std::size_t(string - 1)];
    // An open string has no mark; callers recognise the empty rectangle and skip it.
    if (value == 0)
        return CRect();
    // A muted string has no fret of its own, so its mark goes into the first column.
    const int column = value == kNotPlayed ? 1 : value;
    const int left = kFretEdges[column - 1];
    const int right = kFretEdges[std::min(column, kFrets)];
    // Centres the mark in its column: in one 60 wide the 13-pixel mark starts (60 - 13) / 2 = 23
    // from the left edge.
    const int x = left + (right - left - kMarkWidth) / 2;
    const int y = kBandTop + (string - 1) * kBandHeight;
    return CRect(x, y, x + kMarkWidth, y + kMarkHeight);
}

void CDlgGuitar::InvalidateMarks()
{
    // SetFrets can run before the picture has a window; the frets are then stored and nothing
    // needs repainting.
    if (!m_pFretboard->m_hWnd)
        return;
    for (int s = 1; s <= kStrings; ++s) {
        const CRect r = MarkRect(s);
        if (!r.IsRectEmpty())
            m_pFretboard->InvalidateRect(&r, FALSE);
    }
}

void CDlgGuitar::PaintFretboard(CDC& dc)
{
    CRect client;
    m_pFretboard->GetClientRect(&client);
    dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    CBitmap board;
    CDC image;
    image.CreateCompatibleDC(&dc);
    if (board.LoadBitmap(IDB_FRETBOARD)) {
        CBitmap* old = image.SelectObject(&board);
        const CSize size = board.GetSize();
        dc.BitBlt(0, 0, size.cx, size.cy, &image, 0, 0, SRCCOPY);
        // The board is selected out here because the same memory context takes the mark bitmaps
        // next.
        image.SelectObject(old);
    }
    for (int s = 1; s <= kStrings; ++s) {
        const CRect r = MarkRect(s);
        const int mark = m_frets[std::size_t(s - 1)] == kNotPlayed ? 1 : 0;
        if (r.IsRectEmpty() || !m_marks[mark] || !m_masks[mark])
            continue;
        // A mask blitted into a colour context takes its text and background colours.
        dc.SetTextColor(RGB(0, 0, 0));
        dc.SetBkColor(RGB(255, 255, 255));
        CBitmap* old = image.SelectObject(m_marks[mark].get());
        DrawTransparentBitmap(&dc, r.left, r.top, kMarkWidth, kMarkHeight, &image, m_masks[mark].get(), 0, 0);
        image.SelectObject(old);
    }
}

void CDlgGuitar::FretboardLButtonDown(CPoint p)
{
    int fret = 0, string = 0;
    if (!HitTestFret(p, fret, string))
        return;
    BYTE value = IsButtonChecked(IDC_SET_FRET) ? BYTE(fret) : kNotPlayed;
    // A second click with the same result opens the string again: fret 3 clicked twice goes from 3
    // to 0, and a muted string clicked again in mute mode also becomes open.
    if (value == m_frets[std::size_t(string - 1)])
        value = 0;
    // Works on a copy because SetFrets must still find the old frets to clear their marks.
    Frets frets = m_frets;
    frets[std::size_t(string - 1)] = value;
    SetFrets(frets);
}

void CDlgGuitar::FretboardRButtonDown(CPoint p)
{
    if (p.x < kStrumLeft || p.x > kStrumRight)
        return;
    // A single click gets a tolerance of two pixels either side of the line, wider than a sweep
    // has, and sounds one string at most.
    for (int s = 1; s <= kStrings; ++s)
        if (std::abs(p.y - kStringLines[s - 1]) <= 2) {
            PlayString(s, kStrumLength);
            return;
        }
}

// Turns mouse movement into strokes: crossing a string line with a button held plays the string,
// and crossing it with none held damps it.
void CDlgGuitar::FretboardMouseMove(UINT flags, CPoint p)
{
    const bool button = (flags & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) != 0;
    const CPoint from = m_lastPoint;
    const bool sameButtons = button == ((m_nLastFlags & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) != 0);
    m_lastPoint = p;
    m_nLastFlags = flags;
    // Without an earlier point there is no path, so the point is tested alone. A level movement of
    // up to 8 pixels with the buttons unchanged crosses no line and is dropped.
    if (from.x < 0 || (sameButtons && from.y == p.y && std::abs(p.x - from.x) <= 8)) {
        if (from.x < 0)
            StrumPoint(button, p.x, p.y);
        return;
    }
    // Every point of the path, so that a fast sweep still crosses each string line.
    int x = from.x, y = from.y;
    // Bresenham's line, with dy kept negative so that one error term serves both axes. From
    // (10,10) to (12,13) it visits (11,11), (11,12) and (12,13).
    const int dx = std::abs(p.x - x), dy = -std::abs(p.y - y);
    const int sx = x < p.x ? 1 : -1, sy = y < p.y ? 1 : -1;
    int error = dx + dy;
    while (true) {
        // The starting point was the end of the previous movement, so it is left out here.
        if (x != from.x || y != from.y)
            StrumPoint(button, x, y);
        if (x == p.x && y == p.y)
            break;
        const int e2 = 2 * error;
        if (e2 >= dy) {
            error += dy;
            x += sx;
        }
        if (e2 <= dx) {
            error += dx;
            y += sy;
        }
    }
}

int CDlgGuitar::StrumPoint(bool buttonDown, int x, int y)
{
    // The result is the string struck, -1 above the strings, 7 below them and -2 where nothing
    // happens. It is kept in m_nLastStrum for the next point.
    int result = -2;
    if (x < kStrumLeft || x > kStrumRight) {
        result = -2;
    } else if (y < kBandTop) {
        result = -1;
    } else if (y >= kBandTop + kStrings * kBandHeight) {
        result = 7;
    } else {
        const int s = (y - kBandTop) / kBandHeight + 1;
        const int line = kStringLines[s - 1];
        // With the button state unchanged a string counts when its exact line is hit, and not
        // again right after it was struck. When the state has just changed, one pixel either side
        // is enough.
        const bool sameButton = buttonDown == m_bLastButton;
        if (sameButton && m_nLastStrum == s)
            result = -2;
        else if (y == line)
            result = s;
        else if (sameButton)
            result = -2;
        else if (std::abs(y - line) <= 1)
            result = s;
    }
    if (result >= 1 && result <= kStrings) {
        if (buttonDown)
            PlayString(result, kStrumLength);
        else
            StopString(result);
    }
    m_nLastStrum = result;
    m_bLastButton = buttonDown;
    return result;
}

// ---- Strings ----

void CDlgGuitar::PlayString(int string, int length)
{
    if (string < 1 || string > kStrings)
        return;
    // One note per string is remembered, so the old one ends first. This comes before the mute
    // test: striking a string that has since been muted silences it.
    if (IsSounding(string))
        StopString(string);
    const std::size_t i = std::size_t(string - 1);
    CMidiTrack* track = m_tracks[i];
    if (m_frets[i] == kNotPlayed || !track)
        return;
    m_nCurrentTick = PlayingTick();
    // Each fret is a semitone: an open note of 64 held at fret 3 sounds 67.
    const int note = kOpenNotes[i] + m_frets[i];
    auto* event = new CMidiEvent(track->GetPort(), track->GetChannel(), m_nCurrentTick, MEK_NOTE, note, kStringVelocity, 0, length);
    event->SetTrack(track, false);
    if (CPortEntry* entry = GetPortEntry(track->GetPort()))
        entry->Send(*event);
    // A captured event stays in the string's buffer for the take; one that was just played is
    // deleted here after sending.
    if (m_pSong && m_pSong->IsRecording() && track->IsRecord())
        m_buffers[i]->Add(event);
    else
        delete event;
    // The high bit tells a sounding string from a silent one, whose entry is 0, and the low byte
    // keeps the note for the note-off: note 67 is stored as 0x8043.
    m_sounding[i] = WORD(0x8000 | note);
}

void CDlgGuitar::StopString(int string)
{
    if (string < 1 || string > kStrings || !IsSounding(string))
        return;
    const std::size_t i = std::size_t(string - 1);
    const int note = m_sounding[i] & 0xFF;
    m_nCurrentTick = PlayingTick();
    m_sounding[i] = 0;
    CEventList& buffer = *m_buffers[i];
    // Only a captured note takes its length from the release: the buffer otherwise holds the
    // chord last written or loaded.
    if (m_pSong && m_pSong->IsRecording() && !buffer.empty()) {
        auto* last = dynamic_cast<CMidiEvent*>(buffer.rbegin()->second);
        // The newest entry must be a note of the same pitch, or its length does not belong to this
        // release.
        if (last && last->GetKind() == MEK_NOTE && last->GetA() == note) {
            // Stamped now, not at the last position notice: a short stroke keeps its length.
            const int length = std::max(m_nCurrentTick - last->GetTick(), 1);
            last->SetLength(length);
            // Done after the full length is set, because the split works from the note's own
            // length.
            if (length > kLongestNote)
                SplitLongNote(buffer, last);
        }
    }
    const CMidiTrack* track = m_tracks[i];
    const int port = track ? track->GetPort() : 0;
    const int channel = track ? track->GetChannel() : 0;
    if (CPortEntry* entry = GetPortEntry(port))
        entry->Send(CMidiEvent(port, channel, 0, MEK_NOTE_OFF, note, 0, 0, 0));
}

// ---- Writing chords ----

int CDlgGuitar::WriteChordToTracks(STickRange range)
{
    if (!m_pDocument)
        return 0;
    // The palette's item supplies nothing but the length and is deleted on return. Without a note
    // value the result is 0, which tells callers that nothing was written.
    std::unique_ptr<CMidiEvent> item(CPaletteSheet::GetPalette()->GetInputItem());
    if (!item || item->GetKind() != MEK_NOTE)
        return 0;
    const int length = item->GetLength();
    for (int s = 0; s < kStrings; ++s) {
        const std::size_t i = std::size_t(s);
        const int delay = m_hWnd ? GetDelaySlider(s)->GetPos() : 0;
        CMidiTrack* track = m_tracks[i];
        if (!track)
            continue;
        CEventList& buffer = *m_buffers[i];
        // The buffer is emptied before the mute test, so a muted string commits an empty list
        // rather than its previous note.
        buffer.RemoveAll();
        if (m_frets[i] != kNotPlayed) {
            auto* note = new CMidiEvent(track->GetPort(), track->GetChannel(), range.from, MEK_NOTE,
                                        kOpenNotes[i] + m_frets[i], kStringVelocity, 0, length);
            // The delay goes into the start offset and not the tick, so the notes of a strummed
            // chord stay together at range.from.
            note->SetStartOffset(delay);
            note->SetTrack(track, false);
            buffer.Add(note);
        }
        m_pDocument->CommitToTrack(track, buffer, &range, TRUE);
    }
    return length;
}

void CDlgGuitar::OnSave()
{
    if (!m_pSong || !m_pDocument)
        return;
    {
        // The chord takes its length from the palette's note value: without one the user is
        // told where to choose it, rather than nothing happening.
        std::unique_ptr<CMidiEvent> item(CPaletteSheet::GetPalette()->GetInputItem());
        if (!item || item->GetKind() != MEK_NOTE) {
            AfxMessageBox(kiv::LoadResString(IDS_GUITAR_SAVE_NO_VALUE), MB_ICONEXCLAMATION);
            return;
        }
        int firstBar = 0, lastBar = 0, beat = 0, tick = 0;
        CBeatMap::GetGlobal()->TickToMBT(m_range.from, firstBar, beat, tick);
        // The end is exclusive, so the last sounding tick is tested: a chord of 480 from 1920 is
        // checked at 2399 and may end exactly on the final bar line.
        CBeatMap::GetGlobal()->TickToMBT(m_range.from + item->GetLength() - 1, lastBar, beat, tick);
        if (firstBar >= CSong::kMaxMeasures || lastBar >= CSong::kMaxMeasures) {
            AfxMessageBox(kiv::LoadResString(IDS_BAR_LIMIT), MB_ICONHAND);
            return;
        }
    }
    CWaitCursor wait;
    // Kept for comparison after writing, because a moved song end touches more than the string
    // tracks.
    const int endBefore = m_pSong->GetSongEnd();
    auto reg = MakeSongRegister(*m_pDocument);
    const int length = WriteChordToTracks(m_range);
    if (length == 0) {
        reg->Cancel();
        return;
    }
    // The undo step is closed before the player and the views are called; until then the register
    // holds the song lock.
    reg.reset();
    m_range.to = m_range.from + length;
    // Moving on by the chord's length lets saves follow one another. The player's locate notice
    // comes back to OnPlayerNotify, which loads what stands there and sets m_range for the next
    // chord.
    if (CSimplePlayer* player = GetPlayer(); player && HasEditorView() && !m_pSong->IsPlaying())
        player->Locate(m_range.to, false);
    std::vector<int> ids;
    for (const CMidiTrack* track : m_tracks)
        if (track)
            ids.push_back(track->GetId());
    STickRange changed{m_range.from, m_range.to - 1};
    const int endAfter = m_pSong->GetSongEnd();
    // When the song end moves, the hint covers all tracks and widens to both ends: a chord on 3840
    // to 4319 that moves the end from 3840 to 4320 reports 3840 to 4320.
    if (endAfter != endBefore) {
        ids = {KIVHINT_ALL_TRACKS};
        if (changed.from >= std::min(endBefore, endAfter))
            changed.from = std::min(endBefore, endAfter);
        if (changed.to <= std::max(endBefore, endAfter))
            changed.to = std::max(endBefore, endAfter);
    }
    CUpdateHintTickRange hint(ids, changed);
    m_pDocument->UpdateViews(nullptr, MakeHint(KIVHINT_EVENTS, KIVHINT_ALL_TRACKS), &hint);
}

// Plays the chord by writing it into the song for a moment: the string tracks are soloed, a test
// dialog plays the surroundings, then solo and mute states are restored and the writing is undone.
void CDlgGuitar::OnAudition()
{
    CSimplePlayer* player = GetPlayer();
    if (!m_pDocument || !m_pSong || !player)
        return;
    const int t = m_pSong->GetPosition(CSong::POS_CURRENT);
    m_range = {t, t + 1};
    auto reg = MakeSongRegister(*m_pDocument);
    EmptyBuffers();
    if (WriteChordToTracks({t, t + 1}) == 0) {
        reg->Cancel();
        return;
    }
    // The player reads the song while the chord plays.
    reg->ReleaseSongLock();
    CWaitCursor wait;
    struct SSoundState {
        CMidiTrack* track;
        bool solo;
        bool mute;
    };
    std::vector<SSoundState> saved;
    {
        const auto lock = m_pSong->Lock();
        for (CTrack* track : m_pSong->GetTrackList())
            if (auto* midi = dynamic_cast<CMidiTrack*>(track)) {
                // The state is noted before it is changed, track by track, so that it can be put
                // back exactly after the dialog.
                saved.push_back({midi, midi->IsSolo(), midi->IsMuted()});
                const bool string = midi->GetKind() == TK_TAB_STRING;
                m_pSong->SetSolo(midi, string);
                m_pSong->SetMute(midi, !string);
            }
    }
    // Notices from the test playback must not reach OnPlayerNotify, where a locate would empty the
    // buffers and load another chord.
    Listen(nullptr);
    {
        CChordTestDlg dialog(this);
        dialog.m_pPlayer = player;
        // The lower end stops at the song's start: at tick 480 the range is 351 to 609, at tick
        // 100 it is 0 to 229.
        dialog.m_range = {std::max(t - kAuditionReach, 0), t + kAuditionReach};
        dialog.m_title = "吉他工具";
        dialog.DoModal();
    }
    EmptyBuffers();
    player->Locate(t, false);
    m_range = {t, t + 1};
    Listen(player);
    {
        const auto lock = m_pSong->Lock();
        for (const SSoundState& state : saved) {
            m_pSong->SetSolo(state.track, state.solo);
            m_pSong->SetMute(state.track, state.mute);
        }
    }
    // The step has to be closed before DoUndo can take it back. DropRedo then removes it from the
    // redo side, so the trial chord cannot be brought back from there.
    reg.reset();
    m_pDocument->DoUndo();
    m_pDocument->GetUndoStack()->DropRedo();
    player->Locate(t, false);
}

void CDlgGuitar::LoadChordAtTick(int tick)
{
    m_range = {tick, tick + 1};
    if (!m_pSong)
        return;
    Frets frets;
    // Strings without a note at the tick count as muted, but this takes effect only if some string
    // has one.
    frets.fill(kNotPlayed);
    bool found = false;
    int delays[kStrings] = {};
    bool delaySet[kStrings] = {};
    for (int s = 0; s < kStrings; ++s) {
        const std::size_t i = std::size_t(s);
        m_buffers[i]->RemoveAll();
        if (!m_tracks[i])
            continue;
        CEventList events;
        m_pSong->CollectTrackRange(m_tracks[i], m_range.from, m_range.to, events);
        for (const auto& entry : events) {
            auto* note = dynamic_cast<CMidiEvent*>(entry.second);
            if (!note || note->GetKind() != MEK_NOTE)
                continue;
            m_buffers[i]->Add(note);
            const int fret = note->GetA() - kOpenNotes[i];
            // A pitch the string cannot reach is shown as muted: over an open note of 64, note 67
            // is fret 3, while 62 would be fret -2.
            frets[i] = fret >= 0 && fret <= kFrets ? BYTE(fret) : kNotPlayed;
            delays[s] = note->GetStartOffset();
            delaySet[s] = true;
            found = true;
            // One string shows one fret, so the first note found decides.
            break;
        }
    }
    // An empty place in the song leaves the current shape and delays alone, ready to be written
    // there.
    if (!found)
        return;
    // Sliders of strings without a note keep their positions.
    if (m_hWnd)
        for (int s = 0; s < kStrings; ++s)
            if (delaySet[s])
                GetDelaySlider(s)->SetPos(delays[s]);
    SetFrets(frets);
}

// Closes the take at the song's position, prepares the captured notes for writing and returns that
// position.
int CDlgGuitar::CollectRecordedNotes()
{
    const int position = m_pSong ? m_pSong->GetPosition(CSong::POS_CURRENT) : m_nCurrentTick;
    m_nCurrentTick = m_range.to = position;
    // Strokes are kept when the six tracks were armed at the start and the tool is still showing;
    // otherwise the take is thrown away.
    if (!m_nAllStringsRecord || !m_hWnd || !IsWindowVisible()) {
        EmptyBuffers();
        return position;
    }
    for (auto& buffer : m_buffers) {
        // The nearest grid tick; the start offset keeps the note sounding where it was played.
        std::vector<std::pair<int, CMusicEvent*>> sorted;
        for (const auto& [tick, event] : *buffer) {
            const int played = event->GetTick();
            // Adding half a grid before the division rounds to the nearest step. With a grid of
            // 120, a note played at 170 moves to 230 / 120 * 120 = 120 and its start offset grows
            // by 50.
            const int grid = (played + kCaptureGrid / 2) / kCaptureGrid * kCaptureGrid;
            if (auto* midi = dynamic_cast<CMidiEvent*>(event))
                midi->SetStartOffset(midi->GetStartOffset() + played - grid);
            event->SetTick(grid);
            sorted.emplace_back(grid, event);
        }
        // The list's keys still hold the played ticks, so it is rebuilt with the new ones. The
        // stable sort keeps the order of playing among notes that land on the same step.
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<CEventList::value_type> order;
        order.reserve(sorted.size());
        for (const auto& [tick, event] : sorted)
            order.emplace_back(tick, event);
        buffer->Reorder(order);
    }
    return position;
}

// ---- Window ----

void CDlgGuitar::OnCancel()
{
    // The parent closes the tool. Posting the command lets this handler return before the window
    // goes.
    if (m_pParentWnd)
        m_pParentWnd->PostMessage(WM_COMMAND, ID_CLOSE_COMMAND, 0);
}

// Each step needs the window or the bindings still in place: the placement is read from the
// window, the note-offs use the tracks, and the listener is tied to the window's handle.
void CDlgGuitar::OnDestroy()
{
    m_placement.Save();
    for (int s = 1; s <= kStrings; ++s)
        StopString(s);
    Listen(nullptr);
    CDialog::OnDestroy();
}
