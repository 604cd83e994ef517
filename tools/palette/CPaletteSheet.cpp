/*
 * Keeps one palette object whose window can be opened and closed many times, with three pages that
 * build the input of the editors. The host supplies the document, the score's row and the way back
 * for tool commands. An editor's kind decides through SetMode which pages can be used, and
 * requests travel as WM_KIV_PALETTE messages to the active page, answered through a pointer or the
 * result. Without a window the requests yield nothing, except that the pencil falls back to the
 * note page's first choice.
 */
#include "CPaletteSheet.h"

#include "CAbstractScoreItem.h"
#include "CHintParam.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CPaletteHost.h"
#include "CTabCtrlEx.h"
#include "EEditTool.h"
#include "EEditorKind.h"
#include "EKivHint.h"
#include "PaletteRequests.h"
#include "SystemMetrics.h"

#include <memory>
#include <utility>

namespace {

std::unique_ptr<CPaletteSheet>& ThePalette()
{
    static std::unique_ptr<CPaletteSheet> palette;
    return palette;
}

constexpr const char* kPlacementSection = "Tool:Palette";
// A window edge, in pixels, where the palette keeps off the main window's scroll bars.
constexpr int kWindowEdge = 2;

}  // namespace

// The order of adding must match PAGE_NOTES, PAGE_CHORDS and PAGE_EVENTS, since pages are looked
// up by these indexes while m_notePage and m_eventPage are also used directly.
CPaletteSheet::CPaletteSheet() : CPropertySheet("面板", nullptr, PAGE_NOTES), m_placement(kPlacementSection)
{
    AddPage(&m_notePage);
    AddPage(&m_chordPage);
    AddPage(&m_eventPage);
}

CPaletteSheet::~CPaletteSheet()
{
    // The window has to go here: once this body ends the page members are destroyed, and the base
    // destructor can no longer reach this class's OnDestroy.
    if (m_hWnd)
        DestroyWindow();
}

CPaletteSheet* CPaletteSheet::GetPalette()
{
    // Made at the first call, and made anew if asked for after DeletePalette.
    if (!ThePalette())
        ThePalette() = std::make_unique<CPaletteSheet>();
    return ThePalette().get();
}

void CPaletteSheet::DeletePalette() { ThePalette().reset(); }

CKivDoc* CPaletteSheet::GetDocument() const { return m_pHost ? m_pHost->GetActiveDocument() : nullptr; }

CKivView* CPaletteSheet::GetScoreView() const { return m_pHost ? m_pHost->GetScoreView() : nullptr; }

CMidiTrack* CPaletteSheet::GetScoreRowTrack() const { return m_pHost ? m_pHost->GetScoreRowTrack() : nullptr; }

// ---- The window ----

BOOL CPaletteSheet::Create(CWnd* parent, DWORD, DWORD exStyle)
{
    if (!CPropertySheet::Create(parent, WS_POPUP | WS_CAPTION | WS_SYSMENU, exStyle | WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE))
        return FALSE;
    // A new keeper: the one of the last window would answer that it was restored already.
    m_placement = CWindowPlacementSaver(kPlacementSection);
    const UINT showCommand = SW_SHOWNORMAL;
    m_hPlaceOver = nullptr;
    if (!m_placement.Restore(this, parent, &showCommand)) {
        PlaceAtLowerRight(parent);
        // Again once shown, when the window system has given the window its frame.
        m_hPlaceOver = parent ? parent->m_hWnd : nullptr;
    }
    // OnDestroy clears m_bCreated, so each new window gets its own tab control wrapper, installed
    // once.
    if (!m_bCreated) {
        m_bCreated = TRUE;
        m_pTabs = std::make_unique<CTabCtrlEx>();
        m_pTabs->Install(GetTabControl());
    }
    return TRUE;
}

void CPaletteSheet::PlaceAtLowerRight(CWnd* parent)
{
    if (!parent || !parent->m_hWnd)
        return;
    CRect client;
    parent->GetClientRect(&client);
    // The sheet is a popup, so MoveWindow below takes screen coordinates, not the parent's client
    // ones.
    parent->ClientToScreen(&client);
    int statusBar = 0;
    if (CWnd* bar = parent->GetDlgItem(AFX_IDW_STATUS_BAR); bar && bar->IsWindowVisible()) {
        CRect r;
        bar->GetWindowRect(&r);
        statusBar = r.Height();
    }
    CRect window;
    GetWindowRect(&window);
    // With a client edge at 1200, a scroll bar 17 wide and the edge of 2, the right side falls at
    // 1181; a palette 300 wide then starts at 881.
    const int right = client.right - GetSystemMetrics(SM_CXVSCROLL) - kWindowEdge;
    const int bottom = client.bottom - statusBar - GetSystemMetrics(SM_CYHSCROLL) - kWindowEdge;
    MoveWindow(right - window.Width(), bottom - window.Height(), window.Width(), window.Height(), FALSE);
}

void CPaletteSheet::OnShowWindow(BOOL show, UINT status)
{
    CPropertySheet::OnShowWindow(show, status);
    // The handle is cleared as it is taken, so the placing happens once and a later show leaves
    // the window where the user moved it.
    if (show && m_hPlaceOver)
        PlaceAtLowerRight(FromHandle(std::exchange(m_hPlaceOver, nullptr)));
}

BOOL CPaletteSheet::IsShown() const { return m_bCreated && m_hWnd && IsWindowVisible(); }

void CPaletteSheet::OnDestroy()
{
    // Saved first, while the window still has its position.
    m_placement.Save();
    if (CKivDoc* doc = GetDocument())
        doc->UpdateViews(nullptr, MakeHint(KIVHINT_PALETTE_CLOSED, 0));
    if (m_pHost)
        m_pHost->SendCommand(kEditModeFirstCommand + EDIT_TOOL_ARROW);
    CPropertySheet::OnDestroy();
    m_bCreated = FALSE;
    // Without this reset, SetMode would take the same editor kind as unchanged and leave the pages
    // of the next window unset.
    m_nMode = 0;
}

// Lets the active page see keys typed in other windows, such as the note value keys pressed in an
// editor. Returning FALSE for the sheet's own windows keeps a page from handling one message
// twice.
BOOL CPaletteSheet::PreTranslateMessage(MSG* msg)
{
    // The sheet's own windows reached their page on their way here.
    for (CWnd* w = FromHandle(msg->hwnd); w; w = w->GetParent())
        if (w == this)
            return FALSE;
    CPropertyPage* page = GetActivePage();
    return page && page->m_hWnd ? page->PreTranslateMessage(msg) : FALSE;
}

// ---- Modes and enabling ----

BOOL CPaletteSheet::SetMode(int editorKind)
{
    if (!m_hWnd || GetPageCount() != 3 || editorKind == m_nMode)
        return FALSE;
    m_nMode = editorKind;
    // The page enabled first, the page shown, then the others in index order.
    switch (editorKind) {
    case EDITOR_SCORE:
        EnablePage(PAGE_NOTES, TRUE);
        // Only the event page has to give way, as it is disabled below; a user on the chord page
        // stays there.
        if (GetActiveIndex() == PAGE_EVENTS)
            SetActivePage(PAGE_NOTES);
        EnablePage(PAGE_CHORDS, TRUE);
        EnablePage(PAGE_EVENTS, FALSE);
        break;
    case EDITOR_PIANO_ROLL:
        EnablePage(PAGE_NOTES, TRUE);
        SetActivePage(PAGE_NOTES);
        EnablePage(PAGE_CHORDS, FALSE);
        EnablePage(PAGE_EVENTS, FALSE);
        break;
    case EDITOR_EVENT_LIST:
        EnablePage(PAGE_EVENTS, TRUE);
        SetActivePage(PAGE_EVENTS);
        EnablePage(PAGE_NOTES, FALSE);
        EnablePage(PAGE_CHORDS, FALSE);
        break;
    default: break;
    }
    // The pages follow the player's state at once; the 0 leaves the tabs as the switch has just
    // set them.
    if (CKivDoc* doc = GetDocument())
        EnableAll(!doc->IsPlayerBusy(), 0);
    return TRUE;
}

void CPaletteSheet::EnablePage(int index, BOOL enable)
{
    CPropertyPage* page = GetPage(index);
    if (!m_hWnd || !page)
        return;
    if (m_pTabs)
        m_pTabs->EnableTab(index, enable);
    if (!page->m_hWnd) {
        // Shown once, so that its window exists to take the request.
        const int before = GetActiveIndex();
        SetActivePage(index);
        // Returns to the page that was active, so enabling a hidden page does not change what the
        // user sees.
        SetActivePage(before);
    }
    if (page->m_hWnd)
        page->SendMessage(WM_KIV_PALETTE, PR_ENABLE, enable);
}

void CPaletteSheet::EnableAll(BOOL enable, int syncChordTab)
{
    if (!m_hWnd)
        return;
    for (int i = 0; i < GetPageCount(); ++i)
        if (CPropertyPage* page = GetPage(i); page->m_hWnd)
            page->EnableWindow(enable);
    if (CTabCtrl* tab = GetTabControl())
        tab->EnableWindow(enable);
    // Only in the score, and only when asked with 1, the tab not in front among notes and chords
    // follows too. The event tab is left alone, as SetMode disabled it for this editor.
    if (GetDocument() && m_nMode == EDITOR_SCORE && syncChordTab == 1 && m_pTabs) {
        const int other = GetActiveIndex() == PAGE_NOTES ? PAGE_CHORDS : PAGE_NOTES;
        if (bool(m_pTabs->IsTabEnabled(other)) != bool(enable))
            m_pTabs->EnableTab(other, enable);
    }
}

// ---- Requests ----

LRESULT CPaletteSheet::SendToActivePage(int request, LPARAM value)
{
    CPropertyPage* page = m_hWnd ? GetActivePage() : nullptr;
    return page && page->m_hWnd ? page->SendMessage(WM_KIV_PALETTE, WPARAM(request), value) : 0;
}

void CPaletteSheet::SetCurrentTrack(int trackId)
{
    if (m_hWnd)
        m_eventPage.SetCurrentTrack(trackId);
}

CMidiEvent* CPaletteSheet::GetInputItem()
{
    CMidiEvent* item = nullptr;
    // SendMessage returns only after the page has handled the request, so the address of a local
    // is enough; the item stays null if no page fills it.
    SendToActivePage(PR_GET_INPUT_ITEM, LPARAM(&item));
    return item;
}

std::unique_ptr<CAbstractScoreItem> CPaletteSheet::CreateScoreItem(CStaveNotationTrack* row)
{
    SScoreItemRequest request{row, nullptr};
    if (!row || !SendToActivePage(PR_CREATE_SCORE_ITEM, LPARAM(&request)))
        return nullptr;
    // Ownership of the page's raw pointer passes to the caller here, and only when the page
    // answered with a nonzero result.
    return std::unique_ptr<CAbstractScoreItem>(request.item);
}

CMidiEvent* CPaletteSheet::GetPencilItem()
{
    // An open window's answer stands even when it is null; the first choice is not used to replace
    // it.
    return m_hWnd ? GetInputItem() : CPaletteNotePage::NewFirstChoiceEvent();
}

std::unique_ptr<CAbstractScoreItem> CPaletteSheet::CreatePencilScoreItem(CStaveNotationTrack* row)
{
    return m_hWnd ? CreateScoreItem(row) : CPaletteNotePage::BuildFirstChoiceItem(row);
}

void CPaletteSheet::OnSelectionChanged(CKivSong* song)
{
    if (!song)
        return;
    // No selection is sent as 0 to 0. The array lives only during this call, so the page must not
    // keep its address.
    int range[2] = {0, 0};
    if (song->HasSelection()) {
        range[0] = song->GetPosition(1);
        range[1] = song->GetPosition(2);
    }
    SendToActivePage(PR_SELECTION_CHANGED, LPARAM(range));
}

void CPaletteSheet::SetTabInput(BOOL overTab) { SendToActivePage(PR_TAB_INPUT, overTab ? 1 : 0); }

void CPaletteSheet::SetScoreInputMethod(int method)
{
    SendToActivePage(PR_SCORE_INPUT_METHOD, method);
    // The note page is told even when it is behind another page; the index test keeps it from
    // being told twice when it is in front.
    if (m_hWnd && GetActiveIndex() != PAGE_NOTES && m_notePage.m_hWnd)
        m_notePage.SendMessage(WM_KIV_PALETTE, PR_SCORE_INPUT_METHOD, method);
}

BOOL CPaletteSheet::IsNoteValueChosen()
{
    // A value still checked on the note page does not count while another page is in front.
    return m_hWnd && GetActiveIndex() == PAGE_NOTES && m_notePage.IsNoteValueChosen();
}
