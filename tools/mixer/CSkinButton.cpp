/*
 * Keeps three bitmap ids with the bitmaps taken for them and draws the one that fits the button's
 * state. SetSkin stores the ids and LoadSkin takes the bitmaps, which needs a parent window, so a
 * skin set earlier has to be loaded again once there is one. Presses and moves go to the parent
 * skin dialog first and then to CButton, which produces the click.
 */
#include "CSkinButton.h"

#include "CBitmapManager.h"
#include "CDC.h"
#include "CSkinDialog.h"
#include "CToolTipCtrl.h"

CSkinButton::CSkinButton() = default;

// Defined here, where CToolTipCtrl is a complete type: the header only declares it, and the
// unique_ptr must be able to delete it.
CSkinButton::~CSkinButton() = default;

void CSkinButton::PreSubclassWindow()
{
    // The template made it owner-drawn; its kind travels in the style as the classic one does.
    ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW);
}

void CSkinButton::EnsureToolTip()
{
    if (m_pToolTip)
        return;
    m_pToolTip = std::make_unique<CToolTipCtrl>();
    m_pToolTip->Create(this);
    m_pToolTip->Activate(FALSE);
}

void CSkinButton::SetSkin(UINT normal, UINT pressed, UINT disabled, const CString& tooltip, int kind)
{
    m_skin.ids[BITMAP_NORMAL] = normal;
    m_skin.ids[BITMAP_PRESSED] = pressed;
    m_skin.ids[BITMAP_DISABLED] = disabled ? disabled : normal;
    m_nKind = kind;
    if (m_hWnd) {
        EnsureToolTip();
        // The old m_strToolTip decides whether the tool is still to be added, so it must not be
        // replaced before this test.
        if (m_strToolTip.IsEmpty() && !tooltip.IsEmpty())
            m_pToolTip->AddTool(this, tooltip);
        m_pToolTip->UpdateTipText(tooltip, this);
        m_pToolTip->Activate(TRUE);
    }
    m_strToolTip = tooltip;
    LoadSkin();
}

CString CSkinButton::GetToolTipText() const { return m_strToolTip; }

BOOL CSkinButton::LoadSkin()
{
    m_skin.Release();
    if (!GetParent())
        return FALSE;
    m_skin.Load();
    Invalidate(TRUE);
    return TRUE;
}

void CSkinButton::SetStateBitmap(EBitmap which, UINT id)
{
    // The same id is taken again when its bitmap is missing, as after a LoadSkin without a parent.
    if (id == m_skin.ids[which] && (!id || m_skin.bitmaps[which]))
        return;  // a strip's refresh sets its number again and again
    m_skin.ids[which] = id;
    g_bitmapManager.ReleaseBitmap(m_skin.bitmaps[which]);
    m_skin.bitmaps[which] = nullptr;
    if (id) {
        m_skin.bitmaps[which] = g_bitmapManager.GetBitmap(id);
        Invalidate(TRUE);
    }
}

void CSkinButton::SetNormalBitmap(UINT id) { SetStateBitmap(BITMAP_NORMAL, id); }

void CSkinButton::SetPressedBitmap(UINT id) { SetStateBitmap(BITMAP_PRESSED, id); }

BOOL CSkinButton::PreTranslateMessage(MSG* msg)
{
    EnsureToolTip();
    m_pToolTip->RelayEvent(msg);
    return CButton::PreTranslateMessage(msg);
}

void CSkinButton::DrawPicture(CDC* dc, const CRect& client, CBitmap* bitmap)
{
    if (HasPicture(bitmap))
        DrawSkinBitmap(dc, bitmap, client.left, client.top, client.right, client.bottom, FALSE);
    else if (CSkinDialog* parent = SkinParentOf(this))
        parent->PaintBackgroundUnder(this, dc);
}

void CSkinButton::DrawItem(DRAWITEMSTRUCT* item)
{
    if (m_nKind != 0)
        return;
    // Pressed wins over disabled here; CSkinCheckbox decides the other way round when it has a
    // disabled picture.
    CBitmap* bitmap = (item->itemState & ODS_SELECTED)   ? m_skin.bitmaps[BITMAP_PRESSED]
                      : (item->itemState & ODS_DISABLED) ? m_skin.bitmaps[BITMAP_DISABLED]
                                                         : m_skin.bitmaps[BITMAP_NORMAL];
    DrawPicture(item->pDC, CRect(item->rcItem), bitmap);
}

void CSkinButton::OnLButtonDown(UINT flags, CPoint point)
{
    CRect client;
    GetClientRect(&client);
    if (client.PtInRect(point)) {
        if (CSkinDialog* parent = SkinParentOf(this))
            parent->OnSkinButtonDown(UINT(GetDlgCtrlID()));
        Invalidate(TRUE);
    }
    CButton::OnLButtonDown(flags, point);
}

void CSkinButton::OnLButtonUp(UINT flags, CPoint point)
{
    CRect client;
    GetClientRect(&client);
    if (client.PtInRect(point))
        Invalidate(TRUE);
    // The base class sends the click from here, and the parent's handler may close the dialog, so
    // nothing of the button is touched afterwards.
    CButton::OnLButtonUp(flags, point);
}

void CSkinButton::OnMouseMove(UINT flags, CPoint point)
{
    if (CSkinDialog* parent = SkinParentOf(this))
        parent->OnSkinMouseMove(UINT(GetDlgCtrlID()), point);
    CButton::OnMouseMove(flags, point);
}

void CSkinButton::OnDestroy()
{
    m_pToolTip.reset();
    CButton::OnDestroy();
}
