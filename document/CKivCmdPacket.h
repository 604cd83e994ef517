#pragma once
// A packet bound to the action that writes and reads the snapshot body after the header.
#include "CCmdPacket.h"

class CCmdAction;

class CKivCmdPacket : public CCmdPacket {
public:
    explicit CKivCmdPacket(CCmdAction* action) : m_pAction(action) {}
    CKivCmdPacket(CCmdAction* action, int scope, int kind, int hintCode, int track, int value, void* data)
        : CCmdPacket(scope, kind, hintCode, track, value, data), m_pAction(action)
    {
    }

    // The header, then the action's snapshot body.
    void Serialize(CArchive& ar) override;

    CCmdAction* GetAction() const { return m_pAction; }

private:
    CCmdAction* m_pAction;
};
