#pragma once
// The Yamaha P50m piano module: reset by the GM message, with 29 tones of its own by program.
#include "CMidiInst.h"

class CMidiInstP50m : public CMidiInst {
public:
    CMidiInstP50m() : CMidiInst("Yamaha P50m") {}
    void Initialize(int portIndex, int kind) override;
    // "???" outside programs 0 to 28; banks and channel do not matter.
    CString GetToneName(int channel, int bankMsb, int bankLsb, int program, int mode) const override;
};
