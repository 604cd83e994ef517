/*
 * Undoes or redoes by loading a snapshot through a packet discarded afterwards.
 */
#include "CCmdOperation.h"

#include "CCmdPacket.h"

bool CCmdOperation::Undo()
{
    CCmdPacket packet;
    return m_undoFile.Load(packet);
}

bool CCmdOperation::Redo()
{
    CCmdPacket packet;
    return m_redoFile.Load(packet);
}
