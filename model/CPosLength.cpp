/*
 * Packs a position and its length fields into one fixed-size archive run, and works out the ticks
 * it covers.
 */
#include "CPosLength.h"

#include "CArchive.h"

std::pair<int, int> CPosLength::GetTickRange() const
{
    int first = GetTick();
    return {first, m_nLength > 0 ? first + m_nLength - 1 : first};
}

void CPosLength::Store(CArchive& ar) const
{
    CFieldWriter out(ar.Reserve(kStoredBytes));
    PutFields(out);
}

void CPosLength::Load(CArchive& ar)
{
    CFieldReader in(ar.Take(kStoredBytes));
    GetFields(in);
}
