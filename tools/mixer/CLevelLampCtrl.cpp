/*
 * Turns a channel level into one of four states and fills the whole control with that state's
 * colour, so a repaint needs nothing but the state SetLevel stored.
 */
#include "CLevelLampCtrl.h"

#include "CPaintDC.h"

int CLevelLampCtrl::StateOfLevel(int level)
{
    if (level <= 0)
        return LAMP_OFF;
    if (level < 110)
        return LAMP_GREEN;
    if (level < 120)
        return LAMP_YELLOW;
    return LAMP_RED;
}

COLORREF CLevelLampCtrl::ColorOfState(int state)
{
    switch (state) {
    case LAMP_GREEN: return RGB(0, 255, 0);
    case LAMP_YELLOW: return RGB(255, 255, 0);
    case LAMP_RED: return RGB(255, 0, 0);
    default: return RGB(0, 0, 128);
    }
}

// May be called before the window exists: the level is then only stored, and OnCreate puts it back
// to 0.
void CLevelLampCtrl::SetLevel(int level)
{
    m_nLevel = level;
    m_nState = StateOfLevel(level);
    if (m_hWnd)
        Invalidate(FALSE);
}

int CLevelLampCtrl::OnCreate(void* createStruct)
{
    const int result = CStatic::OnCreate(createStruct);
    if (result != -1) {
        m_nLevel = 0;
        m_nState = LAMP_OFF;
        Invalidate(FALSE);
    }
    return result;
}

void CLevelLampCtrl::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, ColorOfState(m_nState));
}
