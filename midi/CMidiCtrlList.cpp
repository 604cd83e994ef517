/*
 * Looks up controller texts: kind names come from a fixed table, controller names from a linear
 * search through the definitions added to one shared list.
 */
#include "CMidiCtrlList.h"

#include <iterator>

namespace {
// Must keep the order of EMidiCtrlKind, whose values index it.
const char* const kKindNames[] = {"Control7", "Control14", "RPN", "NRPN", "XG-SysEx", "SysEx"};
}

const char* CMidiCtrlList::GetKindName(int index)
{
    if (index < 0 || index >= int(std::size(kKindNames)))
        return "";
    return kKindNames[index];
}

void CMidiCtrlList::Add(std::unique_ptr<CMidiCtrl> definition)
{
    m_definitions.push_back(std::move(definition));
}

CString CMidiCtrlList::FindName(int firstNumber, int secondNumber) const
{
    for (const std::unique_ptr<CMidiCtrl>& definition : m_definitions) {
        if (definition->GetKind() == MIDI_CTRL_CONTROL14 && definition->GetFirstNumber() == firstNumber &&
            definition->GetSecondNumber() == secondNumber)
            return definition->GetName();
    }
    return "???";
}

CMidiCtrlList& GetMidiCtrlList()
{
    // Built on the first call and kept until the program exits.
    static CMidiCtrlList list;
    return list;
}
