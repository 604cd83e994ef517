/*
 * Hands a heap-allocated message to a thread by address, without copying it.
 */
#include "CThreadMessage.h"

#include "ThreadMessageQueue.h"

bool CThreadMessage::Post(DWORD threadId)
{
    return kiv::PostThreadMessage(threadId, m_nMessage, m_nSubCommand, reinterpret_cast<LPARAM>(this));
}
