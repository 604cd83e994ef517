#include "CPosLength.h"

#include "CArchive.h"

std::pair<int, int> CPosLength::GetTickRange() const
{
    int first = GetTick();
    return {first, m_nLength > 0 ? first + m_nLength - 1 : first};
}

void CPosLength::Store(CArchive& ar) const
{
    CPos::Store(ar);
    ar << std::int32_t(m_nLength) << std::int32_t(m_nLengthSamples) << m_dLengthSeconds;
}

void CPosLength::Load(CArchive& ar)
{
    CPos::Load(ar);
    ar >> m_nLength >> m_nLengthSamples >> m_dLengthSeconds;
    if (!IsTickDistance(m_nLength))
        ThrowFormatError();
}
