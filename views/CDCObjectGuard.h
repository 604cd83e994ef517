#pragma once
// Puts back into a device context the pen, brush, font or bitmap that a selection displaced,
// when the guard's scope ends (or at Restore):
//     CDCObjectGuard guard(dc, dc->SelectObject(&pen));
#include "CDC.h"

class CDCObjectGuard {
public:
    CDCObjectGuard(CDC* dc, CPen* displaced) : m_pDC(dc), m_pPen(displaced) {}
    CDCObjectGuard(CDC* dc, CBrush* displaced) : m_pDC(dc), m_pBrush(displaced) {}
    CDCObjectGuard(CDC* dc, CFont* displaced) : m_pDC(dc), m_pFont(displaced) {}
    CDCObjectGuard(CDC* dc, CBitmap* displaced) : m_pDC(dc), m_pBitmap(displaced) {}
    CDCObjectGuard(const CDCObjectGuard&) = delete;
    CDCObjectGuard& operator=(const CDCObjectGuard&) = delete;
    ~CDCObjectGuard() { Restore(); }

    // Selects the displaced object again, once.
    void Restore()
    {
        if (!m_pDC)
            return;
        if (m_pPen)
            m_pDC->SelectObject(m_pPen);
        if (m_pBrush)
            m_pDC->SelectObject(m_pBrush);
        if (m_pFont)
            m_pDC->SelectObject(m_pFont);
        if (m_pBitmap)
            m_pDC->SelectObject(m_pBitmap);
        m_pDC = nullptr;
    }

private:
    CDC* m_pDC;
    CPen* m_pPen = nullptr;
    CBrush* m_pBrush = nullptr;
    CFont* m_pFont = nullptr;
    CBitmap* m_pBitmap = nullptr;
};
