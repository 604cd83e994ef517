#pragma once
// The process-wide list of instrument definitions, in the order the port dialog offers them:
// "Default" (the list's default), "Generic GM", "Generic GS", "Generic XG", "Yamaha P50m",
// "Korg NS5R". Created on first use by the user-interface thread, which alone changes it.
#include <memory>
#include <vector>

#include "CMidiInst.h"

class CMidiInstList {
public:
    CMidiInstList();

    int GetCount() const { return int(m_instruments.size()); }
    CMidiInst* GetAt(int index) const { return m_instruments.at(size_t(index)).get(); }
    CMidiInst* GetDefault() const { return m_pDefault; }
    // The definition whose name equals the text exactly, or the default.
    CMidiInst* FindByName(const CString& name) const;

private:
    std::vector<std::unique_ptr<CMidiInst>> m_instruments;
    CMidiInst* m_pDefault;
};

CMidiInstList* GetMidiInstList();
// At exit, after the port table.
void DeleteMidiInstList();
