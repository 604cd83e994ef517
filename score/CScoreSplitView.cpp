/*
 * Keeps the score form and at most one optional panel above it, and routes commands between them.
 * Each panel has a flag that its show and hide methods update; the toggle commands read the flags
 * to choose between showing and hiding, and the menu updates report them. Showing one panel first
 * hides the other. The notation view is looked up through the form at each use, not stored.
 */
#include "CScoreSplitView.h"

#include "CCmdUI.h"
#include "CDocTemplate.h"
#include "CChordPane.h"
#include "CExpressionStrip.h"
#include "CNotationView.h"
#include "CScoreForm.h"
#include "CScoreTilingView.h"
#include "KivResourceIds.h"

IMPLEMENT_DYNCREATE(CScoreSplitView)

CScoreSplitView::CScoreSplitView()
{
    // The range also takes in the vertical zoom commands, which OnZoom drops.
    HandleCommandRange(ID_ZOOM_HORZ_IN, ID_ZOOM_VERT_OUT, &CScoreSplitView::OnZoom);
    HandleCommand(ID_VIEW_DISPLAY_SETTINGS, &CScoreSplitView::OnDisplaySettings);
    HandleUpdateUI(ID_VIEW_DISPLAY_SETTINGS, &CScoreSplitView::OnUpdateDisplaySettings);
    HandleCommand(ID_VIEW_CHORD_JUDGEMENT, &CScoreSplitView::OnChordJudgement);
    HandleUpdateUI(ID_VIEW_CHORD_JUDGEMENT, &CScoreSplitView::OnUpdateChordJudgement);
}

void CScoreSplitView::OnInitialUpdate()
{
    CSplitView::OnInitialUpdate();
    // The score form is made once; a later initial update finds it.
    if (m_panes.empty())
        CreatePanes(1);
}

CWnd* CScoreSplitView::CreateDefaultPane(int index, int width, int height)
{
    CCreateContext context;
    FillCreateContext(context, RUNTIME_CLASS(CScoreForm));
    const UINT id = CreateView(index, RUNTIME_CLASS(CScoreForm), width, height, &context, true);
    // An id of 0 means no view was made, so the caller gets null.
    return id ? dynamic_cast<CScoreForm*>(GetDlgItem(int(id))) : nullptr;
}

CScoreForm* CScoreSplitView::GetScoreForm() const
{
    // Searched by type because the index shifts: the form is pane 0 alone, but pane 1 under a
    // panel.
    for (const SViewInfo& pane : m_panes)
        if (auto* form = dynamic_cast<CScoreForm*>(pane.m_pWnd))
            return form;
    return nullptr;
}

CNotationView* CScoreSplitView::GetNotationView() const
{
    CScoreForm* form = GetScoreForm();
    return form ? form->GetNotationView() : nullptr;
}

void CScoreSplitView::OnZoom(UINT id)
{
    // The score's own vertical zoom comes through its form's buttons; the panels above it (when
    // they exist) take every zoom.
    if (id != ID_ZOOM_HORZ_IN && id != ID_ZOOM_HORZ_OUT)
        return;
    // The expression editor follows the score's zoom: it hears the command after the forms.
    CWnd* strip = nullptr;
    for (const SViewInfo& pane : m_panes) {
        if (auto* form = dynamic_cast<CScoreForm*>(pane.m_pWnd)) {
            if (CWnd* tiling = form->GetChildView())
                tiling->SendMessage(WM_COMMAND, id);
        } else if (dynamic_cast<CChordPane*>(pane.m_pWnd)) {
            pane.m_pWnd->SendMessage(WM_COMMAND, id);
        } else if (auto* expression = dynamic_cast<CExpressionStrip*>(pane.m_pWnd); expression && !strip) {
            // Only remembered here: the panel precedes the form in the list, so sending at once
            // would zoom it before the score.
            strip = expression->GetMainPane();
        }
    }
    if (strip)
        strip->SendMessage(WM_COMMAND, id);
}

void CScoreSplitView::ShowChordPane()
{
    CNotationView* score = GetNotationView();
    // The strip's boxes stand under the score's bars: it starts where the header strip ends.
    if (ShowChordPanel(score, score ? score->GetHeaderWidth() : kChordStripLeft, true))
        m_nChordShown = 1;
}

void CScoreSplitView::HideChordPane()
{
    // Does nothing when the form isn't shown, so OnDisplaySettings can call this without testing
    // the flag.
    if (!m_nChordShown)
        return;
    HideChordPanel(GetNotationView(), true);
    m_nChordShown = 0;
}

void CScoreSplitView::OnChordJudgement()
{
    if (m_nChordShown) {
        HideChordPane();
        return;
    }
    if (m_nExpressionShown)
        HideExpressionPane();
    ShowChordPane();
}

void CScoreSplitView::OnUpdateChordJudgement(CCmdUI* ui) { UpdateChordToggle(ui, m_nChordShown != 0); }

void CScoreSplitView::ShowExpressionPane()
{
    // The flag changes only when the call reports success, so a failed show leaves the next
    // command trying to show again.
    if (ShowExpressionStrip(GetNotationView(), true))
        m_nExpressionShown = 1;
}

void CScoreSplitView::HideExpressionPane()
{
    if (HideExpressionStrip(GetNotationView(), true))
        m_nExpressionShown = 0;
}

void CScoreSplitView::OnDisplaySettings()
{
    // A second command only closes the editor; a chord form hidden earlier to make room isn't
    // brought back.
    if (m_nExpressionShown) {
        HideExpressionPane();
        return;
    }
    HideChordPane();
    ShowExpressionPane();
}

void CScoreSplitView::OnUpdateDisplaySettings(CCmdUI* ui) { UpdateExpressionToggle(ui, m_nExpressionShown != 0); }
