#include "CDynamicsItem.h"

#include "CMidiEvent.h"
#include "DynamicsTable.h"

CString CDynamicsItem::Describe() const
{
    CString text = CAbstractScoreItem::Describe();
    if (const CMidiEvent* event = GetEvent())
        text.AppendFormat("Dynamics - [%s] ", DynamicsTable::GetName(DynamicsTable::FindByValue(event->GetB())).c_str());
    return text;
}
