/*
 * Destroys the icon the base button hands back, unless the same one is set again.
 */
#include "CIconButton.h"

void CIconButton::SetIcon(HICON icon)
{
    if (HICON old = CButton::SetIcon(icon); old && old != icon)
        DestroyIcon(old);
}

void CIconButton::OnDestroy()
{
    if (HICON shown = CButton::SetIcon(nullptr))
        DestroyIcon(shown);
    CButton::OnDestroy();
}
