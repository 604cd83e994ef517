#include "CSkinPeakMeter.h"

#include "CBitmapManager.h"
#include "CPaintDC.h"

#include <algorithm>

CSkinPeakMeter::~CSkinPeakMeter() { ReleaseBitmaps(); }

void CSkinPeakMeter::ReleaseBitmaps()
{
    g_bitmapManager.ReleaseBitmap(m_pBackground);
    g_bitmapManager.ReleaseBitmap(m_pBar);
    m_pBackground = m_pBar = nullptr;
}

void CSkinPeakMeter::SetBitmaps(UINT background, UINT bar)
{
    m_nBackgroundId = background;
    m_nBarId = bar;
    LoadSkin();
}

void CSkinPeakMeter::LoadSkin()
{
    ReleaseBitmaps();
    if (!GetParent())
        return;
    if (m_nBackgroundId)
        m_pBackground = g_bitmapManager.GetBitmap(m_nBackgroundId);
    if (m_nBarId)
        m_pBar = g_bitmapManager.GetBitmap(m_nBarId);
    Invalidate(TRUE);
}

void CSkinPeakMeter::SetLevel(int percent)
{
    m_nLevel = std::clamp(percent, 0, 100);
    Invalidate(TRUE);
    UpdateWindow();
}

void CSkinPeakMeter::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    DrawSkinBitmap(&dc, m_pBackground, client.left, client.top, client.right, client.bottom, FALSE);
    DrawSkinBitmap(&dc, m_pBar, client.left, client.top, client.left + client.Width() * m_nLevel / 100, client.bottom, FALSE);
}
