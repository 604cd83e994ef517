#include "CAttributeList.h"

#include "CArchive.h"

namespace {
// type, x, y and the shortest text (a one-byte length prefix)
constexpr ULONGLONG kMinAttributeBytes = 4 + 4 + 4 + 1;
}

CAttribute& CAttributeList::Add(const CAttribute& attribute)
{
    return m_items.emplace_back(attribute);
}

void CAttributeList::Store(CArchive& ar) const
{
    ar << std::int32_t(m_items.size());
    for (const CAttribute& attribute : m_items)
        attribute.Store(ar);
}

void CAttributeList::Load(CArchive& ar)
{
    std::int32_t count = 0;
    ar >> count;
    // Nearly every event of a song has none.
    if (count == 0)
        return;
    ar.CheckCount(count, kMinAttributeBytes);
    m_items.reserve(m_items.size() + size_t(count));
    for (std::int32_t i = 0; i < count; ++i)
        m_items.emplace_back().Load(ar);
}
