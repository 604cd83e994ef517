#pragma once
// The locator's field editor: shows measure:beat:tick (CLocatorFields) in a white box, the selected
// field on green; a click or the arrow keys select a field, Up and Down step it, digits type into
// it, Delete resets every field. It tells its parent toolbar of each change with
// WM_KIV_LOCATOR_FIELD (wParam 2, or -1 when it lost the focus or a click hit no field; lParam
// the field's {minimum, maximum, value} or 0). Its class is "EDIT": a Space typed here is text,
// not the transport key.
#include "CFont.h"
#include "CLocatorFields.h"
#include "CWnd.h"

constexpr UINT WM_KIV_LOCATOR_FIELD = WM_APP + 200;

class CLocatorCtrl : public CWnd {
public:
    CLocatorCtrl();
    BOOL Create(const RECT& rect, CWnd* parent, UINT id, CFont* font);
    CLocatorFields& Fields() { return m_fields; }
    // The song the position refers to (null: none; shows 001:01:000).
    void SetSong(const CMBTOwner* song);
    void SetFields(int measure, int beat, int tick);
    void StepField(int field, int delta);
    // The field's rectangle (laid out at the first paint).
    CRect GetFieldRect(int field) const { return m_rects[std::size_t(field)]; }
    void Redraw(int changedFields);

protected:
    void OnPaint() override;
    void OnLButtonDown(UINT flags, CPoint p) override;
    void OnLButtonUp(UINT, CPoint) override {}
    void OnLButtonDblClk(UINT, CPoint) override {}
    void OnMouseMove(UINT, CPoint) override {}
    void OnContextMenu(CWnd*, CPoint) override {}
    void OnSetFocus(CWnd* old) override;
    void OnKillFocus(CWnd* next) override;
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    void OnChar(UINT ch, UINT repeat, UINT flags) override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;

private:
    void LayOut(CDC* dc);

    CLocatorFields m_fields;
    std::array<CRect, CLocatorFields::COUNT> m_rects;
    bool m_bLayoutPending = true;
    CFont* m_pFont = nullptr;
};
