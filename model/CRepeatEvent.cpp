#include "CRepeatEvent.h"

#include "CArchive.h"

void CRepeatEvent::Store(CArchive& ar) const
{
    CMidiEvent::Store(ar);
    ar << std::int32_t(m_nMarkType) << std::int32_t(m_nNumber);
}

void CRepeatEvent::Load(CArchive& ar)
{
    CMidiEvent::Load(ar);
    ar >> m_nMarkType >> m_nNumber;
}
