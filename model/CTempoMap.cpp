#include "CTempoMap.h"

#include <cmath>

CTempoMap g_tempoMap;

namespace {
constexpr double kMicrosecondsPerSecond = 1000000.0;

// Ticks per second at a tempo in microseconds per quarter note.
double TickRate(int tempo)
{
    return kMicrosecondsPerSecond / tempo * g_nTickResolution;
}
}  // namespace

double CTempoMap::TickToSeconds(int tick, int* counter) const
{
    if (counter)
        *counter = m_nChangeCounter;
    auto it = m_bHasEvents ? upper_bound(tick) : end();
    if (it == end())
        return double(m_nDefaultTempo) * tick / (g_nTickResolution * kMicrosecondsPerSecond);
    const CTempoEvent* section = it->second;
    return (tick - section->GetTick()) / TickRate(section->GetTempo()) + section->GetStartSeconds();
}

LONGLONG CTempoMap::TickToSamples(int tick) const
{
    return LONGLONG(TickToSeconds(tick) * g_nSampleRate);
}

int CTempoMap::SecondsToTick(double seconds, int* counter) const
{
    if (counter)
        *counter = m_nChangeCounter;
    if (m_bHasEvents) {
        for (auto it = rbegin(); it != rend(); ++it) {
            const CTempoEvent* section = it->second;
            if (section->GetStartSeconds() <= seconds)
                return section->GetTick()
                    + int((seconds - section->GetStartSeconds()) * TickRate(section->GetTempo()));
        }
    }
    return int(std::floor(g_nTickResolution * seconds * kMicrosecondsPerSecond / m_nDefaultTempo
                          + 0.5));
}

double CTempoMap::GetCachedSeconds(int tick, double cachedSeconds, int& stamp) const
{
    if (stamp == m_nChangeCounter)
        return cachedSeconds;
    return TickToSeconds(tick, &stamp);
}
