/*
 * Paints a level meter from two bitmaps: a new level is clamped, stored and painted at once, the
 * bar being fitted to that share of the width.
 */
#include "CSkinPeakMeter.h"

#include "CBitmapManager.h"
#include "CPaintDC.h"

#include <algorithm>

void CSkinPeakMeter::SetBitmaps(UINT background, UINT bar)
{
    m_bitmaps.ids[BACKGROUND] = background;
    m_bitmaps.ids[BAR] = bar;
    LoadSkin();
}

void CSkinPeakMeter::LoadSkin()
{
    m_bitmaps.Release();
    if (!GetParent())
        return;
    m_bitmaps.Load();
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
    DrawSkinBitmap(&dc, m_bitmaps.bitmaps[BACKGROUND], client.left, client.top, client.right, client.bottom, FALSE);
    // At level 25 a client area 200 pixels wide gets a bar 50 pixels wide.
    DrawSkinBitmap(&dc, m_bitmaps.bitmaps[BAR], client.left, client.top, client.left + client.Width() * m_nLevel / 100, client.bottom, FALSE);
}
