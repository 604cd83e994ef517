#pragma once
// One message posted to a thread: the message id, the sub-command (sent as wParam) and two values;
// the object's own address travels as lParam. After a successful post the receiving thread owns
// the object and deletes it once handled; after a failed post the sender still owns it.
#include "WinTypes.h"

class CThreadMessage {
public:
    CThreadMessage(UINT message, UINT subCommand, LONG value = 0, LONG value2 = 0)
        : m_nMessage(message), m_nSubCommand(subCommand), m_nValue(value), m_nValue2(value2)
    {
    }
    virtual ~CThreadMessage() = default;

    // Any thread. True only when the message is in the thread's queue.
    bool Post(DWORD threadId);

    // The receiver's side: the message object a posted message carries.
    static CThreadMessage* FromLParam(LPARAM lParam) { return reinterpret_cast<CThreadMessage*>(lParam); }

    UINT GetMessage() const { return m_nMessage; }
    UINT GetSubCommand() const { return m_nSubCommand; }
    LONG GetValue() const { return m_nValue; }
    LONG GetValue2() const { return m_nValue2; }

private:
    UINT m_nMessage;
    UINT m_nSubCommand;
    LONG m_nValue;
    LONG m_nValue2;
};
