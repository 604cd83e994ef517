/*
 * Keeps three things in step: the measure, beat and tick fields, the up-down control beside them,
 * and the player's position. A tick from outside goes through SetPosition and ShowTick into the
 * fields; a change by the user is clamped first and then goes through LocateToFields to the
 * player. SyncSpin follows the field changes, because the control's range depends on the fields
 * shown.
 */
#include "CLocatorToolBar.h"

#include "CBeatMap.h"
#include "CClientDC.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMDIChildWnd.h"
#include "CMDIFrameWnd.h"
#include "CView.h"
#include "CWinApp.h"
#include "CRecordablePlayer.h"
#include "KivResourceIds.h"
#include "ShellUtils.h"

CLocatorToolBar::CLocatorToolBar() { HandleMessage(WM_KIV_LOCATOR_FIELD, &CLocatorToolBar::OnLocatorField); }

BOOL CLocatorToolBar::Create(CWnd* parent, DWORD style, CRect borders, UINT id)
{
    if (!CreateEx(parent, 0, style, borders, id) || !LoadToolBar(IDR_LOCATOR_TOOLBAR))
        return FALSE;
    m_font.CreatePointFont(100, "宋体");
    // One digit's width in the bar's font sets both sizes: at 7 pixels the field gets 84 and the
    // up-down control 16.
    int average = 0;
    {
        CClientDC dc(this);
        CFont* old = dc.SelectObject(&m_font);
        average = dc.GetTextExtent("0").cx;
        dc.SelectObject(old);
    }
    const int field = CommandToIndex(ID_LOCATOR_FIELD);
    SetButtonInfo(field, ID_LOCATOR_FIELD, TBBS_SEPARATOR, 12 * average);
    const int spin = CommandToIndex(ID_LOCATOR_SPIN);
    SetButtonInfo(spin, ID_LOCATOR_SPIN, TBBS_SEPARATOR, 2 * average + 2);
    CRect r;
    GetItemRect(field, &r);
    if (!m_locator.Create(r, this, ID_LOCATOR_FIELD, &m_font))
        return FALSE;
    GetItemRect(spin, &r);
    if (!m_spin.Create(WS_CHILD | WS_VISIBLE, r, this, ID_LOCATOR_SPIN))
        return FALSE;
    SetSpinRangePos(&m_spin, 0, 32565, 0);
    m_spin.EnableWindow(TRUE);
    PlaceControls();
    return TRUE;
}

void CLocatorToolBar::SetDocument(CKivDoc* document)
{
    m_pDocument = document;
    m_locator.SetSong(document ? document->GetSong() : nullptr);
    m_spin.EnableWindow(document != nullptr);
    // ShowTick is called directly because SetPosition(0) would find the position unchanged and
    // return without drawing.
    m_nPosition = 0;
    if (document)
        ShowTick(0);
}

void CLocatorToolBar::SetPosition(int tick)
{
    if (tick == m_nPosition || !m_pDocument)
        return;
    m_nPosition = tick;
    ShowTick(tick);
}

void CLocatorToolBar::ShowTick(int tick)
{
    int measure = 0, beat = 0, tickInBeat = 0;
    if (const CBeatMap* map = CBeatMap::GetGlobal())
        map->TickToMBT(tick, measure, beat, tickInBeat);
    // The map counts measures and beats from 0, the display from 1, so tick 0 shows as 1:1:0.
    // Without a beat map the same is shown.
    m_locator.SetFields(measure + 1, beat + 1, tickInBeat);
    SyncSpin();
    m_locator.Invalidate();
}

void CLocatorToolBar::SyncSpin()
{
    int minimum = 0, maximum = 0;
    const int value = m_locator.Fields().GetField(CLocatorFields::TICK, &minimum, &maximum);
    // With a tick field of 0 to 119 the control runs from -1 to 120.
    SetSpinRangePos(&m_spin, minimum - 1, maximum + 1, value);
}

void CLocatorToolBar::LocateToFields()
{
    m_nPosition = m_locator.Fields().GetAbsoluteTick();
    m_pDocument->GetPlayer()->Locate(m_nPosition, false);
}

LRESULT CLocatorToolBar::OnLocatorField(WPARAM code, LPARAM)
{
    if (int(code) == -1)
        return 0;
    SyncSpin();
    m_spin.EnableWindow(m_pDocument != nullptr);
    m_locator.Redraw(m_locator.Fields().ClampFields());
    if (!m_pDocument) {
        m_locator.SetSong(nullptr);
        return 0;
    }
    LocateToFields();
    return 0;
}

void CLocatorToolBar::OnVScroll(UINT code, UINT pos, CWnd* scrollBar)
{
    if (scrollBar == &m_spin && m_pDocument) {
        CLocatorFields& fields = m_locator.Fields();
        if (code == SB_THUMBPOSITION) {
            m_locator.Redraw(fields.ClampFields());
            // The position is in the low word of GetPos; the cast through short keeps its sign, so
            // a step below 0 reads as -1 and not as 65535. StepField wants a difference, hence the
            // subtraction.
            m_locator.StepField(CLocatorFields::TICK, int(short(LOWORD(m_spin.GetPos()))) - fields.GetField(CLocatorFields::TICK));
            // The step may carry out of the tick field, so the fields are clamped again before the
            // control and the player read them.
            m_locator.Redraw(fields.ClampFields());
            SyncSpin();
            LocateToFields();
        } else if (code == SB_ENDSCROLL) {
            m_locator.Redraw(fields.ClampFields());
            fields.StoreFields();
            LocateToFields();
        }
    }
    CTrueToolBar::OnVScroll(code, pos, scrollBar);
}

void CLocatorToolBar::ReturnFocusToEditor()
{
    // The transport keys (Space, S) work again at once: they are not taken inside a text field.
    auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    CMDIChildWnd* editor = main ? main->MDIGetActive() : nullptr;
    if (CView* view = editor ? editor->GetActiveView() : nullptr)
        view->SetFocus();
    else if (editor)
        editor->SetFocus();
    else
        SetFocus();
}

BOOL CLocatorToolBar::PreTranslateMessage(MSG* msg)
{
    // Characters typed with Alt are taken here and go no further.
    if (msg->message == WM_SYSCHAR)
        return TRUE;
    if (msg->message != WM_KEYDOWN || CWnd::GetFocus() != &m_locator)
        return CTrueToolBar::PreTranslateMessage(msg);
    if (msg->wParam == VK_RETURN) {
        // Enter is consumed even without a document, since there is no player to move.
        if (!m_pDocument)
            return TRUE;
        CLocatorFields& fields = m_locator.Fields();
        m_locator.Redraw(fields.ClampFields());
        fields.StoreFields();
        LocateToFields();
        SyncSpin();
        m_locator.Invalidate();
        ReturnFocusToEditor();
        return TRUE;
    }
    if (msg->wParam == VK_ESCAPE) {
        SetFocus();
        return TRUE;
    }
    return CTrueToolBar::PreTranslateMessage(msg);
}
