#pragma once
// An instrument definition: how to reset the sound module on a port and how to name its tones by
// bank and program. This base is the neutral "Default" definition: its reset does nothing and it
// names every tone "???". The instrument-definition list owns the definitions; port-table entries
// only point at them.
#include "CString.h"

class CMidiInst {
public:
    CMidiInst() : CMidiInst("Default") {}
    virtual ~CMidiInst() = default;
    CMidiInst(const CMidiInst&) = delete;
    CMidiInst& operator=(const CMidiInst&) = delete;

    // Resets the module on the port-table entry of that index; kind is its EResetKind.
    virtual void Initialize(int portIndex, int kind);
    // mode: the reset kind to name the tone by (only a module that speaks several asks for it).
    virtual CString GetToneName(int channel, int bankMsb, int bankLsb, int program, int mode) const;

    const CString& GetName() const { return m_strName; }

protected:
    explicit CMidiInst(CString name) : m_strName(std::move(name)) {}

private:
    CString m_strName;
};
