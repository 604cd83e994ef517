/*
 * Serializes the packet header, then the action's body; a null action leaves the header alone.
 */
#include "CKivCmdPacket.h"

#include "CCmdAction.h"

void CKivCmdPacket::Serialize(CArchive& ar)
{
    CCmdPacket::Serialize(ar);
    if (m_pAction)
        m_pAction->Serialize(this, ar);
}
