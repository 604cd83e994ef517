#include "CKeySigEvent.h"

#include "CArchive.h"

namespace {
constexpr int kKeySignatureTrackId = -2;
}

CKeySigEvent::CKeySigEvent(int key, bool minor, int startTick)
    : m_nKey(key), m_nStartTick(startTick), m_bMinor(minor)
{
    m_nTick = startTick;
    SetOwnerId(kKeySignatureTrackId);
}

void CKeySigEvent::SetTick(int tick)
{
    CMusicEvent::SetTick(tick);
    m_nStartTick = tick;
}

void CKeySigEvent::Store(CArchive& ar) const
{
    CMusicEvent::Store(ar);
    ar << std::int32_t(m_nKey) << m_bMinor << std::int32_t(m_nStartTick);
}

void CKeySigEvent::Load(CArchive& ar)
{
    CMusicEvent::Load(ar);
    ar >> m_nKey >> m_bMinor >> m_nStartTick;
}
