#include "CDlgKeyboard.h"

#include "CButton.h"
#include "CHintParam.h"
#include "CKivCmdStack.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMainFrameLink.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPaletteSheet.h"
#include "CPortEntry.h"
#include "CRecordablePlayer.h"
#include "CStUndoRegister.h"
#include "CUpdateHint.h"
#include "CWndNotifyTarget.h"
#include "EEditTool.h"
#include "EKivHint.h"
#include "EPlayerNotify.h"
#include "EventUtils.h"
#include "KivResourceIds.h"
#include "MidiMessages.h"
#include "MusicUtils.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

constexpr char kKeyboardPlacementSection[] = "Tool:Keyboard";
constexpr char kNoTrackCaption[] = "键盘：没有被选择的音轨。";
constexpr int kKeyVelocity = 100;
// A key that is only heard (no note value on the palette) sounds this long.
constexpr int kSoundingLength = 480;
constexpr UINT kAuditionMs = 1000;
// The key between left Shift and Z of ISO keyboards, which plays what VK_OEM_MINUS plays.
constexpr UINT kVkOem102 = 0xE2;

void BuildKeyboardDialog(CDialog& d)
{
    using K = CDlgKeyboard;
    d.SetWindowText("键盘工具");
    d.AddButton(K::IDC_OCTAVE_DOWN, "←", 0, 26);
    d.BeginColumn();
    d.SetBoxSpacing(0);
    d.AddCustom(std::make_unique<CWnd>(), K::IDC_PIANO, 202, 76);
    d.NewRow();
    // The two labels stand under the two C keys (x 40-58 and 159-177 of the keyboard).
    d.AddStatic(0xFFFF, "", 0, 37);
    d.AddStatic(K::IDC_OCTAVE_LOW, "C5", SS_CENTER, 24);
    d.AddStatic(0xFFFF, "", 0, 95);
    d.AddStatic(K::IDC_OCTAVE_HIGH, "C6", SS_CENTER, 24);
    d.AddStretch();
    d.EndColumn();
    d.AddButton(K::IDC_OCTAVE_UP, "→", 0, 26);
    d.BeginGroup("输入方法");
    d.AddButton(K::IDC_CONFIRM_ONCE, "一次确认   &1", DWORD(BS_AUTORADIOBUTTON) | DWORD(WS_GROUP));
    d.NewRow();
    d.AddButton(K::IDC_DIRECT, "直接   &2", BS_AUTORADIOBUTTON);
    d.NewRow();
    d.AddButton(K::IDC_WHILE_PLAYING, "仅弹奏时    &3", BS_AUTORADIOBUTTON);
    d.EndGroup();
    d.BeginColumn();
    d.AddButton(K::IDC_SAVE, "保存", 0, 64);
    d.NewRow();
    d.AddButton(K::IDC_AUDITION, "试听", 0, 64);
    d.EndColumn();
}

void SendNote(const CMidiTrack& track, int channel, int note, int velocity)
{
    if (CPortEntry* entry = GetPortEntry(track.GetPort()))
        entry->Send(CMidiEvent(track.GetPort(), channel, 0, velocity > 0 ? MEK_NOTE : MEK_NOTE_OFF, note, velocity, 0, 0));
}

// The last note of the buffer with the note number (and of the track, when given).
CMidiEvent* FindLastNote(const CEventList& buffer, int note, const CMidiTrack* track)
{
    for (auto it = buffer.rbegin(); it != buffer.rend(); ++it) {
        auto* midi = dynamic_cast<CMidiEvent*>(it->second);
        if (midi && midi->GetKind() == MEK_NOTE && midi->GetA() == note && (!track || midi->GetTrack() == track))
            return midi;
    }
    return nullptr;
}

void RemoveEvent(CEventList& buffer, const CMusicEvent* event)
{
    for (auto it = buffer.begin(); it != buffer.end(); ++it)
        if (it->second == event) {
            buffer.EraseAt(it);
            return;
        }
}

}  // namespace

CDlgKeyboard::CDlgKeyboard() : CDialog(IDD), m_placement(kKeyboardPlacementSection)
{
    RegisterTemplate(IDD, BuildKeyboardDialog);
    HandleMessage(WM_KIV_PIANOKEY_DOWN, &CDlgKeyboard::OnPianoKeyDown);
    HandleMessage(WM_KIV_PIANOKEY_UP, &CDlgKeyboard::OnPianoKeyUp);
    HandleMessage(WM_KIV_PLAYER_NOTIFY, &CDlgKeyboard::OnPlayerNotify);
    HandleControl(BN_CLICKED, IDC_CONFIRM_ONCE, &CDlgKeyboard::OnConfirmOnce);
    HandleControl(BN_CLICKED, IDC_DIRECT, &CDlgKeyboard::OnDirect);
    HandleControl(BN_CLICKED, IDC_WHILE_PLAYING, &CDlgKeyboard::OnWhilePlaying);
    HandleControl(BN_CLICKED, IDC_SAVE, &CDlgKeyboard::OnSave);
    HandleControl(BN_CLICKED, IDC_AUDITION, &CDlgKeyboard::OnAudition);
    HandleControl(BN_CLICKED, IDC_OCTAVE_DOWN, &CDlgKeyboard::OnOctaveDown);
    HandleControl(BN_CLICKED, IDC_OCTAVE_UP, &CDlgKeyboard::OnOctaveUp);
}

CDlgKeyboard::~CDlgKeyboard()
{
    if (m_hWnd)
        DestroyWindow();
    Listen(nullptr);
}

BOOL CDlgKeyboard::Create(UINT idd, CWnd* parent)
{
    if (!CDialog::Create(idd, parent))
        return FALSE;
    // The window's size is known once it shows: it is placed then.
    if (!m_placement.Restore(this, parent, nullptr) && parent)
        m_hPlaceOver = parent->m_hWnd;
    return TRUE;
}

void CDlgKeyboard::OnShowWindow(BOOL show, UINT status)
{
    CDialog::OnShowWindow(show, status);
    CWnd* parent = show && m_hPlaceOver ? FromHandle(std::exchange(m_hPlaceOver, nullptr)) : nullptr;
    if (!parent)
        return;
    CRect frame, window;
    parent->GetWindowRect(&frame);
    GetWindowRect(&window);
    MoveWindow(frame.left + (frame.Width() - window.Width()) / 2, frame.top + frame.Height() / 2, window.Width(),
               window.Height(), FALSE);
}

BOOL CDlgKeyboard::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_piano.SubclassDlgItem(IDC_PIANO, this);
    static const int kPictures[24] = {
        IDB_PIANO_KEY_CF, IDB_PIANO_KEY_BLACK, IDB_PIANO_KEY_D, IDB_PIANO_KEY_BLACK, IDB_PIANO_KEY_EB, IDB_PIANO_KEY_CF,
        IDB_PIANO_KEY_BLACK, IDB_PIANO_KEY_G, IDB_PIANO_KEY_BLACK, IDB_PIANO_KEY_A, IDB_PIANO_KEY_BLACK, IDB_PIANO_KEY_EB,
        IDB_PIANO_KEY_CF + 12, IDB_PIANO_KEY_BLACK + 12, IDB_PIANO_KEY_D + 12, IDB_PIANO_KEY_BLACK + 12,
        IDB_PIANO_KEY_EB + 12, IDB_PIANO_KEY_CF + 12, IDB_PIANO_KEY_BLACK + 12, IDB_PIANO_KEY_G + 12,
        IDB_PIANO_KEY_BLACK + 12, IDB_PIANO_KEY_A + 12, IDB_PIANO_KEY_BLACK + 12, IDB_PIANO_KEY_EB + 12,
    };
    CPianoKeyCtrl::SetKeyBitmapIds(kPictures);
    m_piano.SetOctave(m_nOctave);
    SetOctaveLabels(m_nOctave);
    CheckRadioButton(IDC_CONFIRM_ONCE, IDC_WHILE_PLAYING, int(IDC_CONFIRM_ONCE) + m_nInputMethod);
    m_piano.SetHoldMode(m_nInputMethod == INPUT_CONFIRM_ONCE);
    EnableTakeButtons(FALSE);
    return TRUE;
}

// ---- Document, track and player ----

CSimplePlayer* CDlgKeyboard::GetPlayer() const { return m_pDocument ? m_pDocument->GetPlayer() : nullptr; }

void CDlgKeyboard::Listen(CSimplePlayer* player)
{
    if (m_pListened == player)
        return;
    if (m_pListened && m_pListener)
        m_pListened->RemoveListener(m_pListener.get());
    m_pListened = player;
    if (!player || !m_hWnd)
        return;
    if (!m_pListener)
        m_pListener = std::make_unique<CWndNotifyTarget>(m_hWnd);
    player->AddListener(m_pListener.get());
}

void CDlgKeyboard::SetDocument(CKivDoc* document)
{
    if (document != m_pDocument)
        EndTake(TRUE);  // the take belongs to the document it began in
    Listen(nullptr);
    m_pSong = nullptr;
    m_pTrack = nullptr;
    m_pDocument = document;
    if (document && document->GetSong()) {
        m_pSong = document->GetSong();
        SetTrack(nullptr);
        Listen(document->GetPlayer());
    }
    UpdateCaption();
}

bool CDlgKeyboard::IsRecording() const { return m_pSong && m_pSong->IsRecording(); }

void CDlgKeyboard::SetTrack(CMidiTrack* track)
{
    CMidiTrack* candidate = track;
    if (!candidate) {
        if (!m_hWnd || !m_pSong)
            return;
        candidate = m_pSong->IsRecording() ? m_pSong->GetRecordTrack() : m_pSong->GetActiveTrack();
        if (!candidate)
            return;
    }
    const int kind = candidate->GetKind();
    CMidiTrack* next = kind == TK_MIDI || kind == TK_DRUM || kind == TK_TAB_STRING ? candidate : nullptr;
    if (next != m_pTrack) {
        // The take is ended on the track it was made in.
        if (next)
            EndTake(TRUE);
        m_pTrack = next;
        if (next && m_pSong)
            m_nInputTick = m_pSong->GetPosition(CSong::POS_CURRENT);
    }
    UpdateCaption();
}

void CDlgKeyboard::UpdateCaption()
{
    if (!m_hWnd)
        return;
    const CString caption = m_pTrack ? FormatTrackCaption(m_pTrack->GetId() + 1, m_pTrack->GetKind(), m_pTrack->GetName())
                                     : CString(kNoTrackCaption);
    if (GetWindowText() != caption)
        SetWindowText(caption.c_str());
}

void CDlgKeyboard::OnDocUpdate(CView*, LPARAM hint, CObject*)
{
    const CHintParam param(hint);
    if (param.code == KIVHINT_TRACK_NAME) {
        if (!m_pTrack || param.track == m_pTrack->GetId())
            UpdateCaption();
        return;
    }
    SetTrack(nullptr);
}

int CDlgKeyboard::ResetInputPosition()
{
    if (!m_hWnd || !IsWindowVisible())
        m_buffer.RemoveAll();
    return m_nInputTick;
}

int CDlgKeyboard::PlayingTick() const
{
    if (IsRecording() && GetPlayer())
        return GetPlayer()->GetHeardTick();
    return m_pSong ? m_pSong->GetPosition(CSong::POS_CURRENT) : m_nInputTick;
}

// ---- Keys ----

LRESULT CDlgKeyboard::OnPianoKeyDown(WPARAM note, LPARAM control)
{
    if (control)
        PlayKey(int(note), kSoundingLength);
    return 0;
}

void CDlgKeyboard::PlayKey(int note, int length)
{
    if (!IsRecording())
        SetTrack(nullptr);
    if (!m_pSong || !m_pTrack)
        return;
    m_nInputTick = PlayingTick();
    bool entry = false;
    if (!m_pSong->IsPlaying()) {
        std::unique_ptr<CMidiEvent> item(CPaletteSheet::GetPalette()->GetInputItem());
        if (item && item->GetKind() == MEK_NOTE) {
            length = item->GetLength();
            entry = true;
        }
    }
    auto* event = new CMidiEvent(m_pTrack->GetPort(), m_pTrack->GetChannel(), m_nInputTick, MEK_NOTE, note, kKeyVelocity, 0, length);
    event->SetTrack(m_pTrack, false);
    if (CPortEntry* entryPort = GetPortEntry(event->GetPort()))
        entryPort->Send(*event);
    if (m_nRecording && IsRecording()) {
        m_buffer.Add(event);
        return;
    }
    if (!entry) {
        delete event;
        return;
    }
    if (m_buffer.empty()) {
        BeginTake();
        if (m_piano.GetHoldMode())
            EnableTakeButtons(TRUE);
    }
    m_buffer.Add(event);
    const BOOL provisional = m_piano.GetHoldMode() || m_nInputMethod == INPUT_WHILE_PLAYING;
    CommitNotes(provisional);
    if (!provisional)
        m_pTake.reset();  // one undo step for the note
}

LRESULT CDlgKeyboard::OnPianoKeyUp(WPARAM wParam, LPARAM control)
{
    if (!control || !m_pTrack)
        return 0;
    if (HIWORD(DWORD(wParam)) != 0) {
        // A key let go that stays held.
        SilenceAll(FALSE);
        return 0;
    }
    const int note = int(wParam);
    m_piano.ClearKeyState(note);
    if (m_nRecording && IsRecording()) {
        if (CMidiEvent* event = FindLastNote(m_buffer, note, m_pTrack)) {
            // Stamped now, not at the last position notice: a short note keeps its length.
            const int length = std::max(PlayingTick() - event->GetTick(), 1);
            event->SetLength(length);
            if (length > kLongestNote)
                SplitLongNote(m_buffer, event);
        }
    } else if (m_piano.GetHoldMode() || m_nInputMethod == INPUT_WHILE_PLAYING) {
        // Only a note of the take is taken back: a release without one (a key let go after Save)
        // must not clear the notes at the new position.
        if (CMidiEvent* event = FindLastNote(m_buffer, note, nullptr)) {
            RemoveEvent(m_buffer, event);
            CommitNotes(TRUE);
            if (m_buffer.empty() && m_piano.GetHoldMode())
                EnableTakeButtons(FALSE);
        }
    }
    SendNote(*m_pTrack, m_pTrack->GetChannel(), note, 0);
    return 0;
}

// ---- The take ----

STickRange CDlgKeyboard::BufferRange() const
{
    if (m_buffer.empty())
        return {m_nInputTick, m_nInputTick + 1};
    const int first = m_buffer.begin()->first;
    const CMusicEvent* last = m_buffer.rbegin()->second;
    const int span = std::max(last->GetLength(), 1) + last->GetTick() - first;
    return {first, first + span - 1};
}

void CDlgKeyboard::BeginTake()
{
    if (!m_pDocument || !m_pTrack)
        return;
    if (m_pTake) {
        m_pTake->Cancel();
        m_pTake.reset();
    }
    m_pTake = MakeTrackRegister(*m_pDocument, *m_pTrack);
    // The take stays open between key presses; the player reads the song meanwhile.
    m_pTake->ReleaseSongLock();
}

void CDlgKeyboard::ClearEditorSelection()
{
    if (m_pDocument)
        m_pDocument->GetFrame().ClearEditorSelections();
}

void CDlgKeyboard::CommitNotes(BOOL provisional)
{
    if (!m_pDocument || !m_pSong || !m_pTrack)
        return;
    if (m_pDocument->GetEditTool() != EDIT_TOOL_ARROW)
        m_pDocument->SetEditTool(kEditModeFirstCommand + EDIT_TOOL_ARROW);
    if (m_pSong->IsPlaying() && !m_pSong->IsRecording()) {
        m_buffer.RemoveAll();
        return;
    }
    const STickRange range = BufferRange();
    const bool selected = provisional || m_nInputMethod == INPUT_WHILE_PLAYING;
    {
        // The notes committed before may be in the song the player reads.
        const auto lock = m_pSong->Lock();
        for (const auto& entry : m_buffer)
            entry.second->SetSelected(selected);
    }
    const BOOL endChanged = m_pDocument->CommitToTrack(m_pTrack, m_buffer, &range, TRUE);
    ClearEditorSelection();
    CUpdateHintTickRange hint(endChanged ? int(KIVHINT_ALL_TRACKS) : m_pTrack->GetId(), range);
    m_pDocument->UpdateViews(nullptr, MakeHint(KIVHINT_EVENTS, m_pTrack->GetId()), &hint);
    if (provisional) {
        if (m_buffer.empty())
            EndTake(TRUE);
    } else if (!m_buffer.empty()) {
        if (CSimplePlayer* player = GetPlayer())
            player->Locate(range.to + 1, false);
        m_buffer.RemoveAll();
    }
}

void CDlgKeyboard::EndTake(BOOL emptyBuffer)
{
    if (!m_pDocument)
        return;
    if (m_pTake) {
        m_pTake.reset();
        if (m_nInputMethod != INPUT_DIRECT) {
            m_pDocument->DoUndo();
            m_pDocument->GetUndoStack()->DropRedo();
        }
        if (m_pTrack) {
            ClearEditorSelection();
            CUpdateHintTickRange hint(m_pTrack->GetId(), BufferRange());
            m_pDocument->UpdateViews(nullptr, MakeHint(KIVHINT_EVENTS, m_pTrack->GetId()), &hint);
        }
    }
    if (emptyBuffer)
        m_buffer.RemoveAll();
}

void CDlgKeyboard::SilenceAll(BOOL releaseKeys)
{
    if (m_pSong && m_pSong->IsPlaying())
        return;
    if (releaseKeys && m_piano.m_hWnd)
        m_piano.ReleaseAllKeys();
    if (m_pTrack)
        for (int note = 0; note < 128; ++note)
            SendNote(*m_pTrack, m_pTrack->GetChannel(), note, 0);
}

void CDlgKeyboard::EnableTakeButtons(BOOL enable)
{
    if (!m_hWnd)
        return;
    GetDlgItem(IDC_SAVE)->EnableWindow(enable);
    GetDlgItem(IDC_AUDITION)->EnableWindow(enable);
}

// ---- Buttons ----

void CDlgKeyboard::OnSave()
{
    if (!m_pDocument || !m_pTrack)
        return;
    CommitNotes(FALSE);
    m_pTake.reset();  // the whole chord, one undo step
    SilenceAll(TRUE);
    EnableTakeButtons(FALSE);
    m_piano.SetFocus();
}

void CDlgKeyboard::OnAudition()
{
    if (!m_pDocument || !m_pTrack)
        return;
    GetDlgItem(IDC_AUDITION)->EnableWindow(FALSE);
    if (CPortEntry* entry = GetPortEntry(m_pTrack->GetPort()))
        for (const auto& item : m_buffer)
            if (auto* midi = dynamic_cast<CMidiEvent*>(item.second))
                entry->Send(*midi);
    SetTimer(IDT_AUDITION, kAuditionMs);
    m_piano.SetFocus();
}

void CDlgKeyboard::OnTimer(UINT_PTR id)
{
    if (id != IDT_AUDITION) {
        CDialog::OnTimer(id);
        return;
    }
    // Once: repeated, the note-offs would cut the keys held for the next chord.
    KillTimer(IDT_AUDITION);
    if (m_pTrack)
        for (const auto& item : m_buffer)
            if (auto* midi = dynamic_cast<CMidiEvent*>(item.second))
                SendNote(*m_pTrack, midi->GetChannel(), midi->GetA(), 0);
    if (IsWindowEnabled() && m_piano.GetHoldMode() && !m_buffer.empty())
        GetDlgItem(IDC_AUDITION)->EnableWindow(TRUE);
}

void CDlgKeyboard::OnConfirmOnce()
{
    EndTake(TRUE);
    m_nInputMethod = INPUT_CONFIRM_ONCE;
    m_piano.SetHoldMode(TRUE);
}

void CDlgKeyboard::OnDirect()
{
    EndTake(TRUE);
    m_nInputMethod = INPUT_DIRECT;
    EndTake(TRUE);
    EnableTakeButtons(FALSE);
    m_piano.SetHoldMode(FALSE);
}

void CDlgKeyboard::OnWhilePlaying()
{
    EndTake(TRUE);
    m_nInputMethod = INPUT_WHILE_PLAYING;
    EndTake(TRUE);
    EnableTakeButtons(FALSE);
    m_piano.SetHoldMode(FALSE);
}

void CDlgKeyboard::SetOctaveLabels(int octave)
{
    m_nOctave = std::clamp(octave, kMinOctave, kMaxOctave);
    char text[16];
    std::snprintf(text, sizeof text, "C%d", m_nOctave);
    SetDlgItemText(IDC_OCTAVE_LOW, text);
    std::snprintf(text, sizeof text, "C%d", m_nOctave + 1);
    SetDlgItemText(IDC_OCTAVE_HIGH, text);
}

void CDlgKeyboard::ChangeOctave(int delta)
{
    SetOctaveLabels(m_nOctave + delta);
    m_piano.SetOctave(m_nOctave);
}

void CDlgKeyboard::OnOctaveDown()
{
    ChangeOctave(-1);
    m_piano.SetFocus();
}

void CDlgKeyboard::OnOctaveUp()
{
    ChangeOctave(+1);
    m_piano.SetFocus();
}

// ---- Player ----

LRESULT CDlgKeyboard::OnPlayerNotify(WPARAM code, LPARAM value)
{
    switch (code) {
    case PLAYER_NOTIFY_STARTED:
        EndTake(TRUE);
        EnableTakeButtons(FALSE);
        for (UINT id = IDC_CONFIRM_ONCE; id <= IDC_WHILE_PLAYING; ++id)
            GetDlgItem(int(id))->EnableWindow(FALSE);
        m_piano.SetHoldMode(FALSE);
        m_nInputMethod = INPUT_WHILE_PLAYING;
        m_buffer.RemoveAll();
        if (m_pSong && m_pSong->IsRecording())
            if (CMidiTrack* record = m_pSong->GetRecordTrack()) {
                SetTrack(record);
                m_nInputTick = m_pSong->GetPosition(CSong::POS_CURRENT);
                if (IsWindowVisible())
                    m_nRecording = 1;
            }
        break;
    case PLAYER_NOTIFY_STOPPED: {
        m_nRecording = 0;
        for (UINT id = IDC_CONFIRM_ONCE; id <= IDC_WHILE_PLAYING; ++id)
            GetDlgItem(int(id))->EnableWindow(TRUE);
        const int checked = GetCheckedRadioButton(IDC_CONFIRM_ONCE, IDC_WHILE_PLAYING);
        m_nInputMethod = checked >= int(IDC_CONFIRM_ONCE) ? checked - int(IDC_CONFIRM_ONCE) : INPUT_WHILE_PLAYING;
        EndTake(TRUE);
        if (m_nInputMethod == INPUT_CONFIRM_ONCE) {
            m_piano.SetHoldMode(TRUE);
        } else {
            EndTake(TRUE);
            EnableTakeButtons(FALSE);
            m_piano.SetHoldMode(FALSE);
        }
        Invalidate();
        break;
    }
    // The locate notices of both kinds (playing on or not) move the input tick.
    case PLAYER_NOTIFY_LOCATED_PLAY:
    case PLAYER_NOTIFY_LOCATED:
    case PLAYER_NOTIFY_POSITION:
        m_nInputTick = int(value);
        break;
    default: break;
    }
    return 1;
}

// ---- Window ----

int CDlgKeyboard::KeyOfVirtualKey(UINT vk, bool* consumed)
{
    static constexpr UINT kKeys[CPianoKeyCtrl::kKeys] = {
        'A', 'Z', 'S', 'X', 'C', 'F', 'V', 'G', 'B', 'N', 'J', 'M', 'K', VK_OEM_COMMA, 'L', VK_OEM_PERIOD, VK_OEM_2,
        VK_OEM_1, VK_OEM_MINUS, VK_OEM_6,
    };
    int key = -1;
    if (vk == kVkOem102)
        key = 18;
    for (int i = 0; i < CPianoKeyCtrl::kKeys && key < 0; ++i)
        if (kKeys[i] == vk)
            key = i;
    if (consumed)
        *consumed = key == 12 || key == 14 || key == 16;
    return key;
}

BOOL CDlgKeyboard::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_KEYDOWN || msg->message == WM_KEYUP) {
        const UINT vk = UINT(msg->wParam);
        const bool down = msg->message == WM_KEYDOWN;
        const bool repeat = (DWORD(msg->lParam) & 0x40000000u) != 0;
        if (vk == VK_LEFT || vk == VK_RIGHT) {
            if (down && !repeat)
                ChangeOctave(vk == VK_LEFT ? -1 : 1);
            return TRUE;
        }
        if (vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_SPACE)
            return TRUE;
        bool consumed = false;
        const int key = KeyOfVirtualKey(vk, &consumed);
        if (key >= 0) {
            if (down && !repeat)
                m_piano.KeyDown(key, TRUE);
            else if (!down)
                m_piano.KeyUp(key, TRUE);
            if (consumed)
                return TRUE;
        }
    }
    return CDialog::PreTranslateMessage(msg);
}

void CDlgKeyboard::OnActivate(UINT state, CWnd* other, BOOL minimized)
{
    CDialog::OnActivate(state, other, minimized);
    m_bActive = state != WA_INACTIVE;
    if (state == WA_INACTIVE) {
        SilenceAll(TRUE);
        return;
    }
    SetTrack(nullptr);
    if (m_piano.m_hWnd)
        m_piano.SetFocus();
}

void CDlgKeyboard::OnClose()
{
    SilenceAll(TRUE);
    if (m_pParentWnd)
        m_pParentWnd->PostMessage(WM_COMMAND, ID_CLOSE_COMMAND, 0);
}

void CDlgKeyboard::OnCancel()
{
    if (m_pParentWnd)
        m_pParentWnd->PostMessage(WM_COMMAND, ID_CLOSE_COMMAND, 0);
}

void CDlgKeyboard::OnDestroy()
{
    m_placement.Save();
    KillTimer(IDT_AUDITION);
    EndTake(TRUE);
    Listen(nullptr);
    CDialog::OnDestroy();
}
