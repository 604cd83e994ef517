/*
 * Keeps a trackbar and an up-down control at one position by reading whichever moved and writing
 * that value to the other.
 */
#include "CSliderAndSpinCtrl.h"

#include "CSpinButtonCtrl.h"

void CSliderAndSpinCtrl::Init(CSpinButtonCtrl* spin, int min, int max, int pos, BOOL redraw)
{
    m_pSpin = spin;
    SetRange(min, max, redraw);
    if (spin)
        spin->SetRange(short(min), short(max));
    SetPos(pos);
}

void CSliderAndSpinCtrl::SetPos(int pos)
{
    CSliderCtrl::SetPos(pos);
    if (m_pSpin)
        m_pSpin->SetPos(pos);
}

int CSliderAndSpinCtrl::SyncFromSpin()
{
    if (!m_pSpin)
        return 0;
    // The low word is taken as signed, so 0xFFFF reads as -1 and negative positions survive.
    int pos = short(LOWORD(m_pSpin->GetPos()));
    CSliderCtrl::SetPos(pos);
    m_pSpin->SetPos(pos);
    return pos;
}

int CSliderAndSpinCtrl::SyncFromSlider()
{
    if (!m_pSpin)
        return 0;
    int pos = GetPos();
    m_pSpin->SetPos(pos);
    return pos;
}

int CSliderAndSpinCtrl::OnScrollSync(UINT, UINT, CWnd*) { return SyncFromSlider(); }
