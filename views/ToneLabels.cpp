#include "ToneLabels.h"

#include "CInstrument.h"
#include "CMidiEvent.h"
#include "Cp936.h"
#include "ToneFiles.h"

CString GetProgramToneName(const CMidiEvent* program, int bankMsb, int bankLsb, bool drumSet)
{
    if (!program || program->GetPort() < 0)
        return CString();
    auto it = g_portInstruments.find(WORD(program->GetPort()));
    if (it == g_portInstruments.end() || !it->second)
        return CString();
    const CString raw = drumSet ? it->second->GetDrumSetName(bankMsb, bankLsb, program->GetA())
                                : it->second->GetToneName(bankMsb, bankLsb, program->GetA());
    return CString(kiv::Cp936ToUtf8(raw.c_str()));
}

CString FormatToneLabel(const CString& name, int bankMsb, int bankLsb)
{
    if (bankMsb == 0 && bankLsb == 0 && !name.IsEmpty())
        return name;
    CString text;
    text.Format("%s(%d:%d)", name.c_str(), bankMsb, bankLsb);
    return text;
}
