/*
 * Builds the single piano form, picks the track it shows and keeps at most one optional panel
 * above it. The pane is created on the first OnInitialUpdate, and CreateEqualPanes ends by
 * assigning the track; later initial updates only assign again. Track list hints arrive in
 * OnUpdate, which opens or closes the tone band, lays the panes out again or changes the shown
 * track. Two flags record which panel is open, and each toggle command closes the other panel
 * before it opens its own.
 */
#include "CPianoSplitView.h"

#include "CCmdUI.h"
#include "CDocTemplate.h"
#include "CChordPane.h"
#include "CExpressionStrip.h"
#include "CFrameWnd.h"
#include "CHintParam.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMidiTrack.h"
#include "CPianoForm.h"
#include "CPianoLeftView.h"
#include "CPianoTilingView.h"
#include "CPianoView.h"
#include "CToneTrack.h"
#include "EKivHint.h"
#include "KivResourceIds.h"
#include "MidiMessages.h"
#include "CRuntimeClass.h"

#include <cstdint>

IMPLEMENT_DYNCREATE(CPianoSplitView)

CPianoSplitView::CPianoSplitView()
{
    HandleCommandRange(ID_ZOOM_HORZ_IN, ID_ZOOM_HORZ_OUT, &CPianoSplitView::OnZoomHorz);
    HandleCommand(ID_NOTE_BAR_COLOR, &CPianoSplitView::OnNoteBarColor);
    HandleCommand(ID_VIEW_DISPLAY_SETTINGS, &CPianoSplitView::OnDisplaySettings);
    HandleUpdateUI(ID_VIEW_DISPLAY_SETTINGS, &CPianoSplitView::OnUpdateDisplaySettings);
    HandleCommand(ID_VIEW_CHORD_JUDGEMENT, &CPianoSplitView::OnChordJudgement);
    HandleUpdateUI(ID_VIEW_CHORD_JUDGEMENT, &CPianoSplitView::OnUpdateChordJudgement);
    HandleMessage(WM_KIV_PLAYER_NOTIFY, &CPianoSplitView::OnPlayerNotify);
}

void CPianoSplitView::OnInitialUpdate()
{
    CSplitView::OnInitialUpdate();
    // The window is made once; a later initial update (the frame's, after the panes made their
    // own) only chooses the track again.
    if (!m_panes.empty()) {
        AssignTracks();
        return;
    }
    auto* doc = dynamic_cast<CKivDoc*>(GetDocument());
    CreatePanes(doc ? doc->CountSelectedMidiTracks() : 1);
}

void CPianoSplitView::CreateEqualPanes(int)
{
    // One piano form over the whole height, whatever the count of selected tracks.
    CRect client;
    GetClientRect(&client);
    // If the form cannot be created, m_panes stays empty: AssignTracks then returns without a
    // form, and the next initial update tries the creation again.
    if (CWnd* pane = CreateDefaultPane(0, client.Width(), client.Height())) {
        m_panes.push_back({pane, true});
        pane->SetWindowPos(nullptr, client.left, client.top, client.Width(), client.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    AssignTracks();
}

CWnd* CPianoSplitView::CreateDefaultPane(int index, int width, int height)
{
    CCreateContext context;
    FillCreateContext(context, RUNTIME_CLASS(CPianoForm));
    const UINT id = CreateView(index, RUNTIME_CLASS(CPianoForm), width, height, &context, true);
    // CreateView answers the new child's id, with 0 for failure.
    return id ? GetDlgItem(int(id)) : nullptr;
}

CPianoForm* CPianoSplitView::GetPianoForm() const
{
    for (const SViewInfo& pane : m_panes)
        if (auto* form = dynamic_cast<CPianoForm*>(pane.m_pWnd))
            return form;
    return nullptr;
}

CPianoView* CPianoSplitView::GetPianoView() const
{
    CPianoForm* form = GetPianoForm();
    CPianoTilingView* tiling = form ? form->GetTilingView() : nullptr;
    return tiling ? tiling->GetPianoView() : nullptr;
}

void CPianoSplitView::GiveTrack(CPianoForm* form, CMidiTrack* track, bool withToneLane)
{
    auto* doc = dynamic_cast<CKivDoc*>(GetDocument());
    CKivSong* song = doc ? doc->GetSong() : nullptr;
    if (withToneLane && song && song->GetToneTrack()) {
        m_bToneLaneOpen = song->GetToneTrack()->IsSelected();
        // Laid out again only if the state really changes; without a tiling view only the flag is
        // kept.
        if (CPianoTilingView* tiling = form->GetTilingView(); tiling && tiling->IsToneLaneOpen() != m_bToneLaneOpen) {
            tiling->SetToneLaneOpen(m_bToneLaneOpen);
            tiling->LayOutAgain();
        }
    }
    form->SetTrack(track);
    // Sent, not posted, so the form has handled its initial update before the expression editor
    // hears of the new track.
    form->SendMessage(WM_INITIALUPDATE);
    if (CExpressionStrip* strip = GetExpressionStrip())
        strip->OnTrackChanged();
}

void CPianoSplitView::AssignTracks()
{
    auto* doc = dynamic_cast<CKivDoc*>(GetDocument());
    CKivSong* song = doc ? doc->GetSong() : nullptr;
    CPianoForm* form = GetPianoForm();
    if (!song || !form)
        return;
    // An active track with a negative id does not count here, and the choice falls through to the
    // selected tracks.
    if (CMidiTrack* current = song->GetActiveTrack(); current && current->GetId() >= 0) {
        GiveTrack(form, current, true);
        return;
    }
    // The selected tracks in the user's order, one a pane from the top.
    song->InitDisplayOrder();
    // Runs on across the tracks, so a pane is used once: with a single form, once a selected track
    // has taken it, the next selected one finds none and ends the loop.
    size_t next = 0;
    bool assigned = false;
    for (int id : song->GetDisplayOrder()) {
        CTrack* track = id >= 0 ? song->FindTrack(id) : nullptr;
        if (!track || !track->IsSelected())
            continue;
        CPianoForm* pane = nullptr;
        for (; next < m_panes.size() && !pane; ++next)
            pane = dynamic_cast<CPianoForm*>(m_panes[next].m_pWnd);
        if (!pane)
            break;
        if (auto* midi = dynamic_cast<CMidiTrack*>(track)) {
            GiveTrack(pane, midi, true);
            assigned = true;
        }
    }
    if (assigned)
        return;
    // The main frame's current track: the first of the song.
    const CTrackList& tracks = song->GetTracks();
    // False leaves the tone band as it is. With no tracks, or a first one that is not a
    // CMidiTrack, the form gets none here.
    if (auto* first = tracks.empty() ? nullptr : dynamic_cast<CMidiTrack*>(tracks.front()))
        GiveTrack(form, first, false);
}

LRESULT CPianoSplitView::BroadcastCommand(UINT command)
{
    LRESULT result = 0;
    // The expression editor follows the roll's zoom: it hears the command after the forms.
    CWnd* strip = nullptr;
    for (const SViewInfo& pane : m_panes) {
        if (auto* form = dynamic_cast<CPianoForm*>(pane.m_pWnd)) {
            // The result is that of the last form, replaced below by the expression editor's if
            // one is open; the chord pane's answer is dropped.
            if (CPianoTilingView* tiling = form->GetTilingView())
                result = tiling->SendMessage(WM_COMMAND, command);
        } else if (dynamic_cast<CChordPane*>(pane.m_pWnd)) {
            pane.m_pWnd->SendMessage(WM_COMMAND, command);
        } else if (auto* expression = dynamic_cast<CExpressionStrip*>(pane.m_pWnd); expression && !strip) {
            strip = expression->GetMainPane();
        }
    }
    if (strip)
        result = strip->SendMessage(WM_COMMAND, command);
    return result;
}

void CPianoSplitView::FollowTrackSelection(int trackId, bool)
{
    auto* doc = dynamic_cast<CKivDoc*>(GetDocument());
    CPianoForm* form = GetPianoForm();
    CPianoTilingView* tiling = form ? form->GetTilingView() : nullptr;
    if (!doc || !doc->GetSong() || !tiling)
        return;
    CMidiTrack* shown = tiling->GetTrack();
    // Choosing the track already shown changes nothing, so the form is not given it again.
    if (shown && shown->GetId() == trackId)
        return;
    CMidiTrack* found = nullptr;
    for (CTrack* track : doc->GetSong()->GetTracks())
        if (auto* midi = dynamic_cast<CMidiTrack*>(track); midi && track->GetId() == trackId)
            found = midi;
    // No initial update is sent here, unlike in GiveTrack; an id that no MIDI track has gives the
    // form null.
    form->SetTrack(found);
    if (CExpressionStrip* strip = GetExpressionStrip())
        strip->OnTrackChanged();
}

void CPianoSplitView::OnUpdate(CView* sender, LPARAM hint, CObject* hintObject)
{
    if (sender == this || CHintParam(hint).code != KIVHINT_TRACK_SELECTED)
        return;
    // The object argument carries the track id (low half, signed) and its check mark.
    const auto value = std::uintptr_t(hintObject);
    // The cast of the low 16 bits restores the sign: 0x00010005 is track 5 checked, and 0x0000FFFE
    // is track -2 unchecked.
    const int trackId = std::int16_t(value & 0xFFFF);
    const bool selected = ((value >> 16) & 0xFFFF) != 0;
    if (trackId == STI_TONE) {
        m_bToneLaneOpen = selected;
        CPianoForm* form = GetPianoForm();
        if (CPianoTilingView* tiling = form ? form->GetTilingView() : nullptr) {
            tiling->SetToneLaneOpen(selected);
            tiling->LayOutAgain();
        }
    } else if (trackId < 0) {
        // Other negative ids name no track for the roll, so the panes are merely laid out.
        RecalcLayout(false);
    } else {
        FollowTrackSelection(trackId, selected);
    }
}

void CPianoSplitView::OnNoteBarColor()
{
    CPianoForm* form = GetPianoForm();
    CPianoTilingView* tiling = form ? form->GetTilingView() : nullptr;
    if (CPianoView* roll = tiling ? tiling->GetPianoView() : nullptr)
        roll->SendMessage(WM_COMMAND, ID_NOTE_BAR_COLOR);
}

void CPianoSplitView::ShowChordPane()
{
    // The strip starts where the roll does, right of the keyboard.
    CPianoView* roll = GetPianoView();
    CPianoForm* form = GetPianoForm();
    CPianoTilingView* tiling = form ? form->GetTilingView() : nullptr;
    // Stays 0 without a keyboard window; a keyboard 60 pixels wide starts the strip at 60.
    int left = 0;
    if (CWnd* keyboard = tiling ? tiling->GetKeyboard() : nullptr; keyboard && keyboard->m_hWnd) {
        CRect rect;
        keyboard->GetWindowRect(&rect);
        left = rect.Width();
    }
    // The flag follows success only: after a failed call it keeps its value, and so does the menu
    // toggle that is updated from it.
    if (ShowChordPanel(roll, left, false))
        m_bChordShown = true;
}

void CPianoSplitView::HideChordPane()
{
    if (HideChordPanel(GetPianoView(), false))
        m_bChordShown = false;
}

void CPianoSplitView::OnChordJudgement()
{
    if (m_bChordShown) {
        HideChordPane();
        return;
    }
    // Both panels use the place above the form, so the expression editor goes before the chord
    // tools come.
    if (m_bExpressionShown)
        HideExpressionPane();
    ShowChordPane();
}

void CPianoSplitView::OnUpdateChordJudgement(CCmdUI* ui) { UpdateChordToggle(ui, m_bChordShown); }

void CPianoSplitView::ShowExpressionPane()
{
    if (ShowExpressionStrip(GetPianoView(), false))
        m_bExpressionShown = true;
}

void CPianoSplitView::HideExpressionPane()
{
    // Cleared only once the strip has been taken away, so after a failed attempt the next command
    // tries to hide it again instead of showing another.
    if (HideExpressionStrip(GetPianoView(), false))
        m_bExpressionShown = false;
}

void CPianoSplitView::OnDisplaySettings()
{
    if (m_bExpressionShown) {
        HideExpressionPane();
        return;
    }
    // The mirror of OnChordJudgement: the chord tools leave first, so that pane 0 is free for the
    // expression editor.
    if (m_bChordShown)
        HideChordPane();
    ShowExpressionPane();
}

void CPianoSplitView::OnUpdateDisplaySettings(CCmdUI* ui) { UpdateExpressionToggle(ui, m_bExpressionShown); }
