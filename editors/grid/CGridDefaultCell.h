#pragma once
// The defaults of one kind of cell (data, fixed column, fixed row, corner): format, colours,
// margin and font, with the column width and row height new columns and rows take. It measures
// them from its font: the margin is one blank, the width " XXXXXXXXXXXX ", the height one and a
// half lines. Its cells are never edited (it answers CELL_READONLY).
#include "CGridCell.h"

class CGridDefaultCell : public CGridCell {
public:
    CGridDefaultCell();

    // Takes the font and measures the margin, width and height from it.
    void SetFont(const LOGFONT* font) override;
    const LOGFONT* GetFont() const override { return &m_lf; }
    CFont* GetFontObject() const override { return const_cast<CFont*>(&m_font); }
    UINT GetState() const override { return CGridCell::GetState() | CELL_READONLY; }

    virtual int GetWidth() const { return m_nWidth; }
    virtual int GetHeight() const { return m_nHeight; }
    virtual void SetWidth(int width) { m_nWidth = width; }
    virtual void SetHeight(int height) { m_nHeight = height; }

private:
    int m_nWidth = 30;
    int m_nHeight = 10;
    LOGFONT m_lf;
    CFont m_font;
};
