#pragma once
// A push button drawn from the skin's bitmaps: normal, pressed and disabled (a disabled id of 0
// uses the normal one). A state without a bitmap shows the parent's background through. It tells
// its parent (a CSkinDialog) when it is pressed and when the mouse moves over it, and clicks as a
// push button does. Kind 0 draws itself; other kinds leave drawing to a derived class (check
// boxes are kind 2). Its tip is shown over its whole client area. User-interface thread.
#include "CBitmapManager.h"
#include "CButton.h"
#include "CString.h"

#include <memory>

class CToolTipCtrl;

class CSkinButton : public CButton {
public:
    enum EBitmap { BITMAP_NORMAL = 0, BITMAP_PRESSED = 1, BITMAP_DISABLED = 2 };
    CSkinButton();
    ~CSkinButton() override;

    void SetSkin(UINT normal, UINT pressed, UINT disabled, const CString& tooltip, int kind = 0);
    void SetNormalBitmap(UINT id);
    void SetPressedBitmap(UINT id);
    // Gives back the bitmaps held and takes those of the ids set; FALSE without a parent window.
    virtual BOOL LoadSkin();

    BOOL PreTranslateMessage(MSG* msg) override;
    void DrawItem(DRAWITEMSTRUCT* item) override;

    UINT GetBitmapId(EBitmap which) const { return m_skin.ids[which]; }
    CBitmap* GetSkinBitmap(EBitmap which) const { return m_skin.bitmaps[which]; }
    CString GetToolTipText() const;

protected:
    void PreSubclassWindow() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    BOOL OnEraseBkgnd(CDC* dc) override { return FALSE; }
    void OnKillFocus(CWnd*) override {}
    void OnDestroy() override;
    // Draws the bitmap over the client area, or the parent's background where there is none.
    void DrawPicture(CDC* dc, const CRect& client, CBitmap* bitmap);
    // Takes the bitmap of the id for the state (none for 0) in place of the one held.
    void SetStateBitmap(EBitmap which, UINT id);

    int m_nKind = 0;
    CSkinBitmaps<3> m_skin;

private:
    void EnsureToolTip();
    std::unique_ptr<CToolTipCtrl> m_pToolTip;
    CString m_strToolTip;
};
