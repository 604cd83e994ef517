/*
 * Makes a check box out of the skin button by keeping the check in the button's pushed state,
 * which Windows hands to DrawItem as ODS_SELECTED. A press toggles it and sends the parent
 * BN_CLICKED at once, while SetCheck sends no click. The check boxes share one mesh image, counted
 * by constructor and destructor, which DrawItem lays over a box whose m_bMesh is set.
 */
#include "CSkinCheckbox.h"

#include "CBitmapManager.h"
#include "CDC.h"
#include "CImageList.h"
#include "CSkinDialog.h"
#include "KivResourceIds.h"

#include <memory>

namespace {

constexpr int kMeshTile = 8;

// The mesh of every check box, made by the first and gone with the last.
std::unique_ptr<CImageList> g_mesh;
int g_checkBoxes = 0;

}  // namespace

bool MakeMeshImageList(CImageList& mesh) { return mesh.Create(IDB_MIXER_MESH, kMeshTile, 1, RGB(255, 255, 255)); }

// Anchors the tiles at the point origin is measured from, so meshes drawn separately in one parent
// line up. For a box at x = 20 the columns start at -20, and the first one drawn is -4, the
// parent's column 16.
void DrawMesh(CDC* dc, const CImageList& mesh, const CRect& area, CPoint origin)
{
    for (int y = -origin.y; y < area.bottom; y += kMeshTile) {
        if (y + kMeshTile <= area.top)
            continue;
        for (int x = -origin.x; x < area.right; x += kMeshTile)
            if (x + kMeshTile > area.left)
                mesh.Draw(dc, 0, CPoint(x, y), ILD_NORMAL);
    }
}

CSkinCheckbox::CSkinCheckbox()
{
    if (g_checkBoxes++ == 0) {
        g_mesh = std::make_unique<CImageList>();
        MakeMeshImageList(*g_mesh);
    }
}

CSkinCheckbox::~CSkinCheckbox()
{
    if (--g_checkBoxes == 0)
        g_mesh.reset();
}

void CSkinCheckbox::SetSkin(UINT normal, UINT pressed, UINT disabled, const CString& tooltip)
{
    CSkinButton::SetSkin(normal, pressed, disabled, tooltip, BS_CHECKBOX);
}

BOOL CSkinCheckbox::GetCheck() { return (GetState() & (BST_CHECKED | BST_PUSHED)) != 0; }

void CSkinCheckbox::SetCheck(BOOL check)
{
    SetState(check);
    Invalidate(check);
}

void CSkinCheckbox::Toggle()
{
    // Set before the message goes out, so the parent's handler reads the new state.
    SetState(!GetCheck());
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKELONG(WORD(GetDlgCtrlID()), WORD(BN_CLICKED)), LPARAM(m_hWnd));
}

// Skips the base class, whose button handling would clear the pushed state on release.
void CSkinCheckbox::OnLButtonDown(UINT, CPoint) { Toggle(); }

void CSkinCheckbox::DrawItem(DRAWITEMSTRUCT* item)
{
    CBitmap* bitmap = (item->itemState & ODS_SELECTED) ? m_skin.bitmaps[BITMAP_PRESSED] : m_skin.bitmaps[BITMAP_NORMAL];
    if ((item->itemState & ODS_DISABLED) && HasPicture(m_skin.bitmaps[BITMAP_DISABLED]))
        bitmap = m_skin.bitmaps[BITMAP_DISABLED];
    const CRect client(item->rcItem);
    DrawPicture(item->pDC, client, bitmap);
    if (m_bMesh && g_mesh) {
        CRect place;
        GetWindowRect(&place);
        if (CWnd* parent = GetParent())
            parent->ScreenToClient(&place);
        DrawMesh(item->pDC, *g_mesh, client, place.TopLeft());
    }
}
