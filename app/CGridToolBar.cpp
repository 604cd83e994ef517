/*
 * Hosts a check box and a unit list in two toolbar slots and turns their use into WM_COMMAND
 * messages for the main window. User input goes out through the click and selection handlers,
 * which share the unit table and one sending method. State comes back when the command update
 * reads the active document and sets both controls from it, so the document, not the toolbar,
 * holds the grid setting.
 */
#include "CGridToolBar.h"

#include "CClientDC.h"
#include "CKivDoc.h"
#include "CMainFrame.h"
#include "CStringTable.h"
#include "CWinApp.h"
#include "KivResourceIds.h"

namespace {

struct Unit {
    const char* text;
    UINT command;
};
// The order is binding: the list is filled from this table, so a list index is also a table index,
// and the document's grid kind is that index plus one.
constexpr Unit kUnits[CGridToolBar::kUnitCount] = {
    {"4分音符", ID_GRID_QUARTER},         {"8分音符", ID_GRID_EIGHTH},
    {"16分音符", ID_GRID_SIXTEENTH},      {"32分音符", ID_GRID_THIRTYSECOND},
    {"3连4分音符", ID_GRID_TRIPLET_QUARTER}, {"3连8分音符", ID_GRID_TRIPLET_EIGHTH},
    {"3连16分音符", ID_GRID_TRIPLET_SIXTEENTH},
};

}  // namespace

// An index outside the table, such as the -1 of a list without a selection, gives command 0, which
// SendToMain drops.
UINT CGridToolBar::UnitCommand(int index) { return index >= 0 && index < kUnitCount ? kUnits[index].command : 0; }
const char* CGridToolBar::UnitText(int index) { return index >= 0 && index < kUnitCount ? kUnits[index].text : ""; }

CGridToolBar::CGridToolBar()
{
    HandleControl(BN_CLICKED, ID_GRID_SHOW, &CGridToolBar::OnCheckClicked);
    HandleControl(CBN_SELCHANGE, ID_GRID_UNIT_LIST, &CGridToolBar::OnUnitChosen);
}

BOOL CGridToolBar::Create(CWnd* parent, DWORD style, CRect borders, UINT id)
{
    if (!CreateEx(parent, 0, style, borders, id) || !LoadToolBar(IDR_GRID_TOOLBAR))
        return FALSE;
    m_font.CreatePointFont(90, "宋体");
    const CString caption = kiv::LoadResString(IDS_GRID_TOOLBAR);
    int average = 0, captionWidth = 0, unitWidth = 0;
    {
        CClientDC dc(this);
        CFont* old = dc.SelectObject(&m_font);
        average = dc.GetTextExtent("x").cx;
        captionWidth = dc.GetTextExtent(caption).cx;
        // The last text alone sizes the list, so a wider one added elsewhere in the table would
        // not be measured.
        unitWidth = dc.GetTextExtent(kUnits[kUnitCount - 1].text).cx;
        dc.SelectObject(old);
    }
    // Room for the box's mark as well as its text.
    const int checkIndex = CommandToIndex(ID_GRID_SHOW);
    // For a separator the last argument is its width in pixels: a caption of 40 with an average of
    // 6 gives 40 + 24 + 16 = 80. The rectangles are read only after both widths are set, since the
    // first slot's width shifts the second.
    SetButtonInfo(checkIndex, ID_GRID_SHOW, TBBS_SEPARATOR, captionWidth + 4 * average + 16);
    const int listIndex = CommandToIndex(ID_GRID_UNIT_LIST);
    SetButtonInfo(listIndex, ID_GRID_UNIT_LIST, TBBS_SEPARATOR, unitWidth + 6 * average + 16);
    CRect r;
    GetItemRect(checkIndex, &r);
    if (!m_check.Create(caption, WS_CHILD | WS_VISIBLE | WS_DISABLED | BS_AUTOCHECKBOX, r, this, ID_GRID_SHOW))
        return FALSE;
    m_check.SetFont(&m_font);
    GetItemRect(listIndex, &r);
    if (!m_list.Create(WS_CHILD | WS_DISABLED | WS_VSCROLL, r, this, ID_GRID_UNIT_LIST))
        return FALSE;
    m_list.SetFont(&m_font);
    for (const Unit& unit : kUnits)
        m_list.AddString(unit.text);
    m_list.SetCurSel(0);
    m_list.ShowWindow(SW_SHOW);
    PlaceControls();
    return TRUE;
}

void CGridToolBar::SetGridState(int gridKind, BOOL shown)
{
    // Kind 3 selects index 2; a kind outside 1 to 7 leaves the selection as it was.
    if (gridKind >= 1 && gridKind <= kUnitCount && m_list.GetCurSel() != gridKind - 1)
        m_list.SetCurSel(gridKind - 1);
    m_list.EnableWindow(shown);
    m_check.SetCheck(shown ? BST_CHECKED : BST_UNCHECKED);
}

void CGridToolBar::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler)
{
    CTrueToolBar::OnUpdateCmdUI(target, disableIfNoHandler);
    auto* main = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    CKivDoc* doc = main ? main->GetActiveKivDocument() : nullptr;
    const bool shown = doc && doc->GetGridShown() != 0;
    m_check.EnableWindow(doc != nullptr);
    m_check.SetCheck(shown ? BST_CHECKED : BST_UNCHECKED);
    m_list.EnableWindow(shown);
    // Testing shown first also guarantees that doc is not null here. The selection is set only
    // when it differs, as this runs repeatedly.
    if (shown && m_list.GetCurSel() != doc->GetGridSnap() - 1 && doc->GetGridSnap() >= 1 && doc->GetGridSnap() <= kUnitCount)
        m_list.SetCurSel(doc->GetGridSnap() - 1);
}

void CGridToolBar::OnCheckClicked()
{
    // An auto check box has already toggled when the click arrives, so this reads the new state.
    const bool checked = m_check.GetCheck() == BST_CHECKED;
    if (checked != bool(m_list.IsWindowEnabled())) {
        m_list.EnableWindow(checked);
        m_list.Invalidate();
    }
    if (!checked) {
        SendToMain(ID_GRID_OFF);
        return;
    }
    SendToMain(UnitCommand(m_list.GetCurSel()));
}

void CGridToolBar::OnUnitChosen() { SendToMain(UnitCommand(m_list.GetCurSel())); }

void CGridToolBar::SendToMain(UINT command)
{
    if (command == 0)
        return;
    // A bare command identifier leaves the high word zero, so the message looks like a menu
    // choice.
    if (CWnd* main = AfxGetMainWnd())
        main->SendMessage(WM_COMMAND, command);
}
