#include "CBeatEvent.h"

#include "CArchive.h"

namespace {
constexpr int kTimeSignatureTrackId = -3;
}

CBeatEvent::CBeatEvent() : CBeatEvent(0, 0, 0) {}

CBeatEvent::CBeatEvent(int numerator, int denominator, int startTick)
    : m_nNumerator(numerator), m_nDenominator(denominator), m_nStartTick(startTick)
{
    SetOwnerId(kTimeSignatureTrackId);
}

void CBeatEvent::Store(CArchive& ar) const
{
    CMusicEvent::Store(ar);
    ar << std::int32_t(m_nNumerator) << std::int32_t(m_nDenominator) << std::int32_t(m_nStartTick);
}

void CBeatEvent::Load(CArchive& ar)
{
    CMusicEvent::Load(ar);
    ar >> m_nNumerator >> m_nDenominator >> m_nStartTick;
}
