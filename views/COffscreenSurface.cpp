/*
 * Keeps a memory context for the object's lifetime and swaps bitmaps in it. CreateContext must
 * succeed before Rebuild can, and GetDC answers null until a bitmap is in place.
 */
#include "COffscreenSurface.h"

#include "CBitmap.h"
#include "CClientDC.h"
#include "CDC.h"
#include "CModalRunner.h"
#include "CStringTable.h"
#include "CWnd.h"
#include "KivResourceIds.h"

COffscreenSurface::COffscreenSurface() = default;

COffscreenSurface::~COffscreenSurface() { DropBitmap(); }

void COffscreenSurface::CreateContext(CWnd* wnd)
{
    if (m_pDC || !wnd || !wnd->m_hWnd)
        return;
    CClientDC window(wnd);
    m_pDC = std::make_unique<CDC>();
    m_pDC->CreateCompatibleDC(&window);
}

void COffscreenSurface::DropBitmap()
{
    // GDI does not delete a bitmap that is still selected, so the previous one goes back in first.
    if (m_pDC && m_pBitmap)
        m_pDC->SelectObject(m_pPrevious);
    m_pBitmap.reset();
    m_pPrevious = nullptr;
    m_size = CSize();
}

bool COffscreenSurface::Rebuild(CWnd* wnd, bool keepOld)
{
    if (!m_pDC || !wnd || !wnd->m_hWnd)
        return false;
    // Dropping early frees memory for the new bitmap; with keepOld both exist for a moment, so a
    // failure leaves the old picture usable.
    if (!keepOld)
        DropBitmap();
    CRect client;
    wnd->GetClientRect(&client);
    CClientDC window(wnd);
    auto bitmap = std::make_unique<CBitmap>();
    if (!bitmap->CreateDIBSection32(&window, client.Width() + 1, client.Height() + 1)) {
        AfxMessageBox(kiv::LoadResString(IDS_NO_IMAGE_MEMORY), MB_ICONHAND);
        return false;
    }
    DropBitmap();
    m_pBitmap = std::move(bitmap);
    m_pPrevious = m_pDC->SelectObject(m_pBitmap.get());
    m_size = CSize(client.Width() + 1, client.Height() + 1);
    return true;
}

CDC* COffscreenSurface::GetDC() const { return m_pBitmap ? m_pDC.get() : nullptr; }
