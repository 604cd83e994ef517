#include "CRestItem.h"

#include "NoteValueTable.h"
#include "TripletGrid.h"

void CRestItem::SetEvent(CMidiEvent* event)
{
    if (event)
        CAbstractScoreItem::SetEvent(event);
    m_bCollision = true;
}

bool CRestItem::IsTripletRest() const
{
    return TripletGrid::IsOnTripletGrid(GetTick(), GetLength())
        && NoteValueTable::IsTripletRow(NoteValueTable::FindRow(GetLength()));
}

CString CRestItem::Describe() const
{
    return FormatString("%s\r\n[%s] %s", CAbstractScoreItem::Describe().c_str(),
                        NoteValueTable::GetRestName(GetLength()).c_str(), m_bCollision ? "Collision" : "Gray");
}
