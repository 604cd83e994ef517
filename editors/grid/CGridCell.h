#pragma once
// The ordinary cell: keeps its own text, image, param, colours, format, font and margin, each
// left to the default cell of its kind until set (-1, CLR_DEFAULT, no font), and a numeric range
// for its editor. It edits itself in a CInPlaceEdit.
#include "CGridCellBase.h"

#include <climits>
#include <memory>

class CInPlaceEdit;

class CGridCell : public CGridCellBase {
public:
    CGridCell() = default;
    ~CGridCell() override;

    void SetText(const char* text) override { m_strText = text ? text : ""; }
    void SetImage(int image) override { m_nImage = image; }
    void SetData(LPARAM param) override { m_lParam = param; }
    void SetFormat(UINT format) override { m_nFormat = format; }
    void SetTextColour(COLORREF colour) override { m_crFgClr = colour; }
    void SetBackColour(COLORREF colour) override { m_crBkClr = colour; }
    // Null goes back to the default cell's font; otherwise the description is copied whole.
    void SetFont(const LOGFONT* font) override;
    void SetMargin(int margin) override { m_nMargin = margin; }
    void SetGrid(CGridCtrl* grid) override { m_pGrid = grid; }

    const char* GetText() const override { return m_strText.c_str(); }
    int GetImage() const override { return m_nImage; }
    LPARAM GetData() const override { return m_lParam; }
    UINT GetFormat() const override;
    COLORREF GetTextColour() const override { return m_crFgClr; }
    COLORREF GetBackColour() const override { return m_crBkClr; }
    const LOGFONT* GetFont() const override;
    CFont* GetFontObject() const override;
    CGridCtrl* GetGrid() const override { return m_pGrid; }
    CWnd* GetEditWnd() const override;
    int GetMargin() const override;
    BOOL IsDefaultFont() const override { return m_pFont == nullptr; }
    BOOL IsEditing() const override { return m_bEditing; }

    void Reset() override;
    BOOL Edit(int row, int col, CRect rect, CPoint point, UINT id, UINT key) override;
    void EndEdit() override;
    void OnEndEdit() override;

    // The range a numeric cell's editor steps within (CELL_NUMERIC, CELL_SPIN).
    virtual void SetRange(int minimum, int maximum);
    virtual void GetRange(int& minimum, int& maximum) const;

    // The callback grid's shared cell stands for the cell being edited (CGridCtrl::GetCell).
    void SetEditing(BOOL editing, CInPlaceEdit* editor);

protected:
    CString m_strText;
    LPARAM m_lParam = 0;
    int m_nImage = -1;
    UINT m_nFormat = UINT(-1);
    COLORREF m_crFgClr = CLR_DEFAULT;
    COLORREF m_crBkClr = CLR_DEFAULT;
    std::unique_ptr<LOGFONT> m_pFont;
    int m_nMargin = -1;
    BOOL m_bEditing = FALSE;
    CGridCtrl* m_pGrid = nullptr;
    CInPlaceEdit* m_pEditWnd = nullptr;  // deletes itself; checked by its handle before use
    HWND m_hEditWnd = nullptr;
    int m_nMinimum = INT_MIN;
    int m_nMaximum = INT_MAX;
};
