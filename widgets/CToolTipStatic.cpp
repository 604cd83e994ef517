/*
 * Feeds a static control's messages to its tooltip: once SetToolTipText has created it,
 * PreTranslateMessage relays each message before the base class handles it.
 */
#include "CToolTipStatic.h"

void CToolTipStatic::SetToolTipText(const char* text)
{
    if (!text)
        return;
    if (!m_toolTip.IsCreated()) {
        m_toolTip.Create(this, TTS_ALWAYSTIP);
        m_toolTip.Activate(TRUE);
        m_toolTip.AddTool(this, text);
        return;
    }
    m_toolTip.UpdateTipText(text, this);
}

BOOL CToolTipStatic::PreTranslateMessage(MSG* msg)
{
    if (m_toolTip.IsCreated())
        m_toolTip.RelayEvent(msg);
    return CStatic::PreTranslateMessage(msg);
}
