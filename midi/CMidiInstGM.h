#pragma once
// A generic GM module: reset by the GM message, tones named by program alone.
#include "CMidiInst.h"

class CMidiInstGM : public CMidiInst {
public:
    CMidiInstGM() : CMidiInst("Generic GM") {}
    void Initialize(int portIndex, int kind) override;
    CString GetToneName(int channel, int bankMsb, int bankLsb, int program, int mode) const override;
};
