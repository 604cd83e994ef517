#pragma once
// A generic GS module: reset by the GS message (by the GM one when GM is asked for), tones named
// by bank MSB and program.
#include "CMidiInst.h"

class CMidiInstGS : public CMidiInst {
public:
    CMidiInstGS() : CMidiInst("Generic GS") {}
    void Initialize(int portIndex, int kind) override;
    CString GetToneName(int channel, int bankMsb, int bankLsb, int program, int mode) const override;
};
