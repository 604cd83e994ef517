/*
 * Builds the definitions once, on first request, and lends out raw pointers to them. A lookup by
 * name falls back to the default, so it does not return null for an unknown name.
 */
#include "CMidiInstList.h"

#include "CMidiInstGM.h"
#include "CMidiInstGS.h"
#include "CMidiInstNS5R.h"
#include "CMidiInstP50m.h"
#include "CMidiInstXG.h"

namespace {
std::unique_ptr<CMidiInstList> s_pInstList;
}

CMidiInstList::CMidiInstList()
{
    m_instruments.push_back(std::make_unique<CMidiInst>());
    // The pointer stays good as the vector grows: moving a unique_ptr leaves its object where it
    // is.
    m_pDefault = m_instruments.back().get();
    m_instruments.push_back(std::make_unique<CMidiInstGM>());
    m_instruments.push_back(std::make_unique<CMidiInstGS>());
    m_instruments.push_back(std::make_unique<CMidiInstXG>());
    m_instruments.push_back(std::make_unique<CMidiInstP50m>());
    m_instruments.push_back(std::make_unique<CMidiInstNS5R>());
}

CMidiInst* CMidiInstList::FindByName(const CString& name) const
{
    for (const std::unique_ptr<CMidiInst>& instrument : m_instruments) {
        if (instrument->GetName() == name)
            return instrument.get();
    }
    return m_pDefault;
}

CMidiInstList* GetMidiInstList()
{
    if (!s_pInstList)
        s_pInstList = std::make_unique<CMidiInstList>();
    return s_pInstList.get();
}

// Pointers handed out earlier dangle after this, and a later GetMidiInstList would build a new
// list.
void DeleteMidiInstList()
{
    s_pInstList.reset();
}
