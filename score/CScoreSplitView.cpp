#include "CScoreSplitView.h"

#include "CCmdUI.h"
#include "CDocTemplate.h"
#include "CExpressionStrip.h"
#include "CFrameWnd.h"
#include "CKivDoc.h"
#include "CNotationView.h"
#include "CScoreForm.h"
#include "CScoreTilingView.h"
#include "KivResourceIds.h"

IMPLEMENT_DYNCREATE(CScoreSplitView)

CScoreSplitView::CScoreSplitView()
{
    HandleCommandRange(ID_ZOOM_HORZ_IN, ID_ZOOM_VERT_OUT, &CScoreSplitView::OnZoom);
    HandleCommand(ID_VIEW_DISPLAY_SETTINGS, &CScoreSplitView::OnDisplaySettings);
    HandleUpdateUI(ID_VIEW_DISPLAY_SETTINGS, &CScoreSplitView::OnUpdateDisplaySettings);
    HandleUpdateUI(ID_VIEW_CHORD_JUDGEMENT, &CScoreSplitView::OnUpdatePanelToggle);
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
    return id ? dynamic_cast<CScoreForm*>(GetDlgItem(int(id))) : nullptr;
}

CScoreForm* CScoreSplitView::GetScoreForm() const
{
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
        } else if (auto* expression = dynamic_cast<CExpressionStrip*>(pane.m_pWnd); expression && !strip) {
            strip = expression->GetMainPane();
        }
    }
    if (strip)
        strip->SendMessage(WM_COMMAND, id);
}

void CScoreSplitView::OnUpdatePanelToggle(CCmdUI* ui)
{
    // The chord-judgement form is not made yet.
    ui->SetCheck(0);
    ui->Enable(FALSE);
}

CExpressionStrip* CScoreSplitView::GetExpressionStrip() const
{
    return m_panes.empty() ? nullptr : dynamic_cast<CExpressionStrip*>(m_panes.front().m_pWnd);
}

void CScoreSplitView::ShowExpressionPane()
{
    const CRuntimeClass* stripClass = CRuntimeClass::FromName(CExpressionStrip::kClassName);
    if (!stripClass)
        return;
    CCreateContext context;
    FillCreateContext(context, stripClass);
    const UINT id = CreateView(0, stripClass, 10, 10, &context, false);
    CWnd* pane = id ? GetDlgItem(int(id)) : nullptr;
    auto* strip = dynamic_cast<CExpressionStrip*>(pane);
    if (!strip) {
        if (pane)
            pane->DestroyWindow();
        return;
    }
    CNotationView* score = GetNotationView();
    const CPoint scroll = score ? score->GetScrollPosition() : CPoint();
    if (score)
        strip->AttachToView(score, true);
    pane->SendMessage(WM_INITIALUPDATE);
    m_nExpressionShown = 1;
    InsertPane(0, pane, false);
    if (score) {
        score->Relayout(CKivView::kBars);
        score->ScrollToPosition(scroll);
        score->Redraw(true);
        score->UpdateBars();
    }
}

void CScoreSplitView::HideExpressionPane()
{
    CExpressionStrip* strip = GetExpressionStrip();
    if (!strip)
        return;
    CNotationView* score = GetNotationView();
    strip->AttachToView(score, false);
    const CPoint scroll = score ? score->GetScrollPosition() : CPoint();
    DeletePane(0);
    m_nExpressionShown = 0;
    if (CFrameWnd* frame = GetParentFrame(); frame && score) {
        score->Relayout(CKivView::kBars);
        frame->SetActiveView(score);
        score->ScrollToPosition(scroll);
        score->Redraw(true);
        score->UpdateBars();
    }
}

void CScoreSplitView::OnDisplaySettings()
{
    if (m_nExpressionShown)
        HideExpressionPane();
    else
        ShowExpressionPane();
}

void CScoreSplitView::OnUpdateDisplaySettings(CCmdUI* ui)
{
    ui->SetCheck(m_nExpressionShown ? 1 : 0);
    auto* doc = dynamic_cast<CKivDoc*>(GetDocument());
    // Shown while playing too (the panel is then disabled); not while an edit is under way.
    const bool idle = doc && (!doc->IsBusy(CKivDoc::BUSY_PLAYING | CKivDoc::BUSY_EDIT_LOCK | CKivDoc::BUSY_EDIT_REQUEST) ||
                              doc->IsPlayerBusy());
    ui->Enable(m_nExpressionShown || (idle && CRuntimeClass::FromName(CExpressionStrip::kClassName)));
}
