#pragma once
// The Korg NS5R module, which speaks GM, GS and XG: its reset follows the kind asked for, and the
// caller says by which of them a tone is to be named.
#include "CMidiInst.h"

class CMidiInstNS5R : public CMidiInst {
public:
    CMidiInstNS5R() : CMidiInst("Korg NS5R") {}
    // Keeps the kind as the module's mode; XG unless GM or GS is asked for.
    void Initialize(int portIndex, int kind) override;
    CString GetToneName(int channel, int bankMsb, int bankLsb, int program, int mode) const override;

    // The kind of the last reset (EResetKind), XG at first. User-interface thread.
    int GetMode() const { return m_nMode; }

private:
    int m_nMode = 3;
};
