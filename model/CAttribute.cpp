/*
 * Writes and reads an attribute's type, x, y and text in matching order.
 */
#include "CAttribute.h"

#include "CArchive.h"

void CAttribute::Store(CArchive& ar) const
{
    ar << std::int32_t(m_nType) << std::int32_t(m_nX) << std::int32_t(m_nY) << m_strText;
}

void CAttribute::Load(CArchive& ar)
{
    ar >> m_nType >> m_nX >> m_nY >> m_strText;
}
