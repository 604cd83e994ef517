/*
 * Runs the chord tools: buttons on the left, the strip of chord boxes beside them. OnJudge has the
 * strip judge a tick range and keeps that range in m_judged; OnInput and Audition later apply the
 * chosen chords over the same range, so their buttons stay disabled until a judgement was made.
 * OnInput writes into the song as an undoable edit, while Audition writes notes only for as long
 * as a dialog plays them and then undoes them. Player notices disable the buttons during playback,
 * and view updates that affect bars or the track selection redraw the strip.
 */
#include "CChordFormView.h"

#include "CButton.h"
#include "CDialog.h"
#include "CDialogService.h"
#include "CChordTestDlg.h"
#include "CEventList.h"
#include "CHintParam.h"
#include "CKivCmdStack.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CKivView.h"
#include "CMidiTrack.h"
#include "CRecordablePlayer.h"
#include "CStUndoRegister.h"
#include "CUpdateHint.h"
#include "CWaitCursor.h"
#include "CWndNotifyTarget.h"
#include "EKivHint.h"
#include "EPlayerNotify.h"
#include "KivResourceIds.h"
#include "MidiMessages.h"
#include "ShellUtils.h"

#include <algorithm>
#include <utility>
#include <vector>

IMPLEMENT_DYNCREATE(CChordFormView)

namespace {

// The message shown when the audition's track is no MIDI track of the song.
constexpr UINT kBadTrackMessage = 402;

void BuildChordForm(CDialog& d)
{
    d.AddButton(CChordFormView::IDC_JUDGE, "判断");
    d.AddButton(CChordFormView::IDC_INPUT, "输入");
    d.NewRow();
    d.AddButton(CChordFormView::IDC_AUDITION, "试听");
    d.AddButton(CChordFormView::IDC_SOLO, "独奏");
    d.NewRow();
    d.AddButton(CChordFormView::IDC_CLOSE, "关闭");
}

}  // namespace

CChordFormView::CChordFormView() : CFormView(IDD)
{
    // The form is built from this template, so it has to be registered before the window is
    // created.
    CDialog::RegisterTemplate(IDD, BuildChordForm);
    HandleControl(BN_CLICKED, IDC_JUDGE, &CChordFormView::OnJudge);
    HandleControl(BN_CLICKED, IDC_INPUT, &CChordFormView::OnInput);
    HandleControl(BN_CLICKED, IDC_AUDITION, &CChordFormView::OnAudition);
    HandleControl(BN_CLICKED, IDC_SOLO, &CChordFormView::OnSoloAudition);
    HandleControl(BN_CLICKED, IDC_CLOSE, &CChordFormView::OnCloseButton);
    HandleCommandRange(ID_ZOOM_HORZ_IN, ID_ZOOM_HORZ_OUT, &CChordFormView::OnZoomHorz);
    HandleMessage(WM_KIV_PLAYER_NOTIFY, &CChordFormView::OnPlayerNotify);
}

CChordFormView::~CChordFormView() = default;

CKivDoc* CChordFormView::GetKivDoc() const { return dynamic_cast<CKivDoc*>(GetDocument()); }

void CChordFormView::SetStripLeft(int left)
{
    m_nStripLeft = std::max(left, 0);
    if (m_hWnd) {
        CRect client;
        GetClientRect(&client);
        // Called directly because the form's size has not changed and no size message would come;
        // it puts the strip at its new left edge.
        OnSize(SIZE_RESTORED, client.Width(), client.Height());
    }
}

void CChordFormView::AttachToView(CKivView* view) { m_strip.AttachView(view); }

CRect CChordFormView::GetControlArea(int, int cy) const { return CRect(0, 0, m_nStripLeft, cy); }

int CChordFormView::OnCreate(void* createStruct)
{
    const int result = CFormView::OnCreate(createStruct);
    // -1 means the window could not be created, so no strip is made as its child.
    if (result == -1)
        return result;
    // The width of 10 is only a start; OnSize stretches the strip to the rest of the form.
    m_strip.CreateStrip(this, CRect(m_nStripLeft, 0, m_nStripLeft + 10, kHeight), IDC_STRIP);
    return result;
}

void CChordFormView::OnSize(UINT type, int cx, int cy)
{
    CFormView::OnSize(type, cx, cy);
    // The pane keeps its own height: the split view's layout shares out only the rest.
    if (type != SIZE_MINIMIZED && cy != m_nCreationHeight) {
        // Setting the height brings a new size message whose height passes the test, and that call
        // places the strip. Hence the return here.
        SetWindowPos(nullptr, 0, 0, cx, m_nCreationHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    // A form narrower than the button area gives the strip width 0, not a negative one.
    if (m_strip.m_hWnd)
        m_strip.SetWindowPos(nullptr, m_nStripLeft, 0, std::max(cx - m_nStripLeft, 0), cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CChordFormView::OnHScroll(UINT code, UINT pos, CWnd* scrollBar)
{
    // The strip handles the scroll itself, so the message is rebuilt with its original code,
    // position and scroll bar.
    if (m_strip.m_hWnd)
        m_strip.SendMessage(WM_HSCROLL, MAKELONG(WORD(code), WORD(pos)), LPARAM(scrollBar ? scrollBar->m_hWnd : nullptr));
}

void CChordFormView::OnInitialUpdate()
{
    CFormView::OnInitialUpdate();
    EnableCommands(true, m_bJudged);
    // The test on m_pListener keeps a second initial update from registering another listener.
    if (CKivDoc* doc = GetKivDoc(); doc && !m_pListener) {
        m_pListener = std::make_unique<CWndNotifyTarget>(m_hWnd);
        doc->GetPlayer()->AddListener(m_pListener.get());
    }
}

void CChordFormView::OnDestroy()
{
    if (m_pListener) {
        // Unregistered before the object is destroyed and before the window it posts to is gone.
        if (CKivDoc* doc = GetKivDoc())
            doc->GetPlayer()->RemoveListener(m_pListener.get());
        m_pListener.reset();
    }
    CFormView::OnDestroy();
}

void CChordFormView::OnUpdate(CView* sender, LPARAM hint, CObject* hintObject)
{
    if (sender == this)
        return;
    // No hint and no object is the general "everything changed" update.
    if (hint == 0 && !hintObject) {
        Invalidate(TRUE);
        m_strip.Redraw();
        return;
    }
    switch (CHintParam(hint).code) {
    case KIVHINT_BARS:
    case KIVHINT_TRACK_SELECTED:
    case KIVHINT_BAR_WIDTHS:
        m_strip.Redraw();
        break;
    default:
        break;
    }
}

void CChordFormView::EnableCommands(bool judge, bool others)
{
    if (CWnd* button = GetDlgItem(IDC_JUDGE))
        button->EnableWindow(judge);
    for (UINT id : {IDC_INPUT, IDC_AUDITION, IDC_SOLO})
        if (CWnd* button = GetDlgItem(int(id)))
            button->EnableWindow(others);
}

LRESULT CChordFormView::OnPlayerNotify(WPARAM code, LPARAM)
{
    if (code == PLAYER_NOTIFY_STARTED)
        EnableCommands(false, false);
    else if (code == PLAYER_NOTIFY_STOPPED)
        EnableCommands(true, m_bJudged);
    return 1;
}

void CChordFormView::OnJudge()
{
    CKivDoc* doc = GetKivDoc();
    CKivSong* song = doc ? doc->GetSong() : nullptr;
    CDialogService* dialogs = doc ? doc->GetDialogService() : nullptr;
    if (!song || !dialogs)
        return;
    const int start = song->GetPosition(CSong::POS_RANGE_START);
    const int end = song->GetPosition(CSong::POS_RANGE_END);
    // Equal range positions mean that no range is set; the whole song is then the preselected
    // choice.
    const bool hasRange = start != end;
    bool wholeSong = !hasRange;
    // The range moves only when the user confirms the judgement.
    if (!dialogs->AskChordJudgement(this, hasRange, wholeSong))
        return;
    CWaitCursor wait;
    // The locator's end is the first tick after the range.
    m_judged = wholeSong || !hasRange ? STickRange{0, song->GetSongEnd()} : STickRange{std::min(start, end), std::max(start, end) - 1};
    // The flag also picks the notes: a whole-song judgement reads all tracks but the first drum
    // track, otherwise the selected events of the selected tracks count.
    m_strip.Judge(wholeSong, m_judged);
    m_bJudged = true;
    EnableCommands(true, true);
}

void CChordFormView::OnInput()
{
    CKivDoc* doc = GetKivDoc();
    CKivSong* song = doc ? doc->GetSong() : nullptr;
    CDialogService* dialogs = doc ? doc->GetDialogService() : nullptr;
    if (!song || !dialogs || !dialogs->AskChordInput(this))
        return;
    bool writeNotes = false;
    int targetId = 0;
    dialogs->ChordInputChoices(writeNotes, targetId);
    CWaitCursor wait;
    // Opened before the first change so that the deletion, the paste and the notes form one undo
    // step. Each way out below ends it with Commit or Cancel.
    std::unique_ptr<CStUndoRegisterSong> reg = MakeSongRegister(*doc);
    CEventList chords;
    CEventList notes;
    // Null when no notes are wanted or the id names no MIDI track; Apply then leaves the note list
    // empty.
    CMidiTrack* noteTrack = writeNotes ? dynamic_cast<CMidiTrack*>(song->FindTrack(targetId)) : nullptr;
    CTrack* chordTrack = song->FindTrack(STI_CODE_NAME);
    m_strip.Apply(&chords, chordTrack, &notes, noteTrack, m_judged);
    const bool anyChord = !chords.empty();
    const bool anyNote = noteTrack && !notes.empty();
    if (anyChord) {
        const auto [from, to] = chords.GetTickRange();
        // Old names are removed only from the first new chord to the last, not over the whole
        // judged range.
        song->DeleteEventsInRange(chordTrack, from, to);
        // The list is made relative to its first chord and the area carries the real start: chords
        // at 1920 and 3840 become 0 and 1920, pasted with the area's left at 1920.
        chords.MoveStartTo(0);
        const CRect area(from, 0, to, 0);
        doc->PasteEventsAt(chords, chordTrack, &area, FALSE, FALSE);
    }
    if (anyNote)
        doc->CommitToTrack(noteTrack, notes, &m_judged, FALSE);
    if (!anyChord && !anyNote) {
        // Nothing was written, so no empty undo step is left behind and no view is updated.
        reg->Cancel();
        return;
    }
    std::vector<int> tracks{STI_CODE_NAME};
    if (noteTrack)
        tracks.push_back(noteTrack->GetId());
    CUpdateHintTickRange hint(std::move(tracks), m_judged);
    doc->UpdateViews(nullptr, MakeHint(KIVHINT_EVENTS, KIVHINT_ALL_TRACKS), &hint);
    reg->Commit();
}

void CChordFormView::Audition(bool solo)
{
    CWaitCursor wait;
    CKivDoc* doc = GetKivDoc();
    CKivSong* song = doc ? doc->GetSong() : nullptr;
    CDialogService* dialogs = doc ? doc->GetDialogService() : nullptr;
    if (!song || !dialogs)
        return;
    bool writeNotes = false;
    int targetId = 0;
    dialogs->ChordInputChoices(writeNotes, targetId);
    auto* target = dynamic_cast<CMidiTrack*>(song->FindTrack(targetId));
    if (!target) {
        MessageBoxById(kBadTrackMessage);
        return;
    }
    // The solo states in track-list order, given back afterwards (the undo below puts the song's
    // tracks back as they were when the audition began, with every solo cleared).
    std::vector<bool> solos;
    if (solo) {
        for (CTrack* track : *doc->GetTracks())
            if (auto* midi = dynamic_cast<CMidiTrack*>(track)) {
                // Each state is saved before it is cleared, one entry per MIDI track; the loop at
                // the end relies on this count and order.
                solos.push_back(midi->IsSolo());
                song->SetSolo(midi, false);
            }
    }
    CEventList notes;
    // Only the note pair is passed, so an audition writes no chord names.
    m_strip.Apply(nullptr, nullptr, &notes, target, m_judged);
    if (!notes.empty()) {
        // The notes really go into the song so that the player can play them; this register is
        // what lets them be undone afterwards.
        std::unique_ptr<CStUndoRegisterSong> reg = MakeSongRegister(*doc);
        doc->CommitToTrack(target, notes, &m_judged, FALSE);
        const bool wasThru = target->IsMidiThru();
        if (solo)
            song->SetSolo(target, true);
        else
            target->SetMidiThru(true);
        // Saved because playing in the dialog moves the song position; Locate brings it back
        // afterwards.
        const int position = song->GetPosition(CSong::POS_CURRENT);
        // The players read the song while the dialog plays it.
        reg->ReleaseSongLock();
        {
            CChordTestDlg dialog(this);
            dialog.m_pPlayer = doc->GetPlayer();
            dialog.m_range = m_judged;
            dialog.DoModal();
        }
        doc->GetPlayer()->Locate(position, true);
        if (!solo) {
            // The MIDI thread reads the flag under the song lock, which the dialog let go of.
            const CSongLock lock = song->Lock();
            target->SetMidiThru(wasThru);
        }
        // The edit is committed only to be undone at once. DropRedo then removes it from the redo
        // side, so the trial notes cannot be brought back by a redo.
        if (reg->Commit() != 0) {
            doc->DoUndo();
            doc->GetUndoStack()->DropRedo();
        }
        target = dynamic_cast<CMidiTrack*>(song->FindTrack(targetId));
    }
    if (solo) {
        size_t next = 0;
        // Walks the document's current track list instead of saved pointers, as the undo may have
        // replaced the track objects. The size test keeps the index inside the saved states.
        for (CTrack* track : *doc->GetTracks())
            if (auto* midi = dynamic_cast<CMidiTrack*>(track); midi && next < solos.size())
                song->SetSolo(midi, solos[next++]);
    }
    CUpdateHintTickRange hint(targetId, m_judged);
    doc->UpdateViews(nullptr, MakeHint(KIVHINT_EVENTS, KIVHINT_ALL_TRACKS), &hint);
}

void CChordFormView::OnCloseButton()
{
    // Posted, not sent, so that this button handler returns before the command is carried out,
    // which may destroy the form.
    if (CWnd* main = AfxGetMainWnd())
        main->PostMessage(WM_COMMAND, ID_VIEW_CHORD_JUDGEMENT);
}
