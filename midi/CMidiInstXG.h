#pragma once
// A generic XG module: reset by the XG message, tones named by bank LSB and program.
#include "CMidiInst.h"

class CMidiInstXG : public CMidiInst {
public:
    CMidiInstXG() : CMidiInst("Generic XG") {}
    void Initialize(int portIndex, int kind) override;
    CString GetToneName(int channel, int bankMsb, int bankLsb, int program, int mode) const override;
};
