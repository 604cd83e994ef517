#include "CTempoEvent.h"

#include "CArchive.h"

namespace {
constexpr int kTempoTrackId = -1;
}

CTempoEvent::CTempoEvent() : CTempoEvent(0, 0) {}

CTempoEvent::CTempoEvent(int tempo, int startTick) : m_nTempo(tempo), m_nStartTick(startTick)
{
    m_nTick = startTick;
    SetOwnerId(kTempoTrackId);
}

void CTempoEvent::SetTick(int tick)
{
    CMusicEvent::SetTick(tick);
    m_nStartTick = tick;
}

void CTempoEvent::Store(CArchive& ar) const
{
    CMusicEvent::Store(ar);
    ar << std::int32_t(m_nTempo) << std::int32_t(m_nStartTick);
}

void CTempoEvent::Load(CArchive& ar)
{
    CMusicEvent::Load(ar);
    ar >> m_nTempo >> m_nStartTick;
}
