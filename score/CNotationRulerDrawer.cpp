/*
 * Turns the client width into drawing coordinates: offset -300 and width 800 give 300 to 1100.
 */
#include "CNotationRulerDrawer.h"

#include "CBarIterator.h"
#include "CDC.h"
#include "CKivView.h"

void CNotationRulerDrawer::GetBandSpan(CBarIterator& it, int& left, int& right) const
{
    CRect client;
    it.m_pView->GetClientRect(&client);
    left = -m_pDC->GetDrawOffset().x;
    right = left + client.Width();
}
