#include "CPos.h"

#include "CArchive.h"
#include "CBeatMap.h"
#include "CTempoMap.h"

CBeatMap* g_pCurrentBeatMap = nullptr;

CPos::CPos(int measure, int beat, int tick)
    : m_nTick(g_pCurrentBeatMap ? g_pCurrentBeatMap->MeasureToTick(measure, beat, tick) : 0)
{
}

LONGLONG CPos::GetSamplePos() const
{
    return g_tempoMap.TickToSamples(GetTick());
}

double CPos::GetSeconds() const
{
    // Filling the cache changes the stored seconds.
    double cached = 0;
    if (CEventChangeLog::HearsFields() && !m_seconds.TryRead(g_tempoMap.GetChangeCounter(), cached))
        NoteChange();
    return g_tempoMap.GetCachedSeconds(GetTick(), m_seconds);
}

void CPos::SetTick(int tick)
{
    Changing();
    m_nTick = tick;
    m_seconds.Invalidate();
}

void CPos::SetSamplePos(int samplePos)
{
    Changing();
    m_nSamplePos = samplePos;
    SetTick(g_tempoMap.SecondsToTick(samplePos / double(g_nSampleRate)));
}

void CPos::SetSeconds(double seconds)
{
    int counter = 0;
    SetTick(g_tempoMap.SecondsToTick(seconds, &counter));
    m_seconds.Set(seconds, counter);
}

// The record carries a reserved word that is always 0 and the seconds twice; the reader keeps the
// second copy.
void CPos::Store(CArchive& ar) const
{
    CFieldWriter out(ar.Reserve(kStoredBytes));
    PutFields(out);
}

void CPos::Load(CArchive& ar)
{
    CFieldReader in(ar.Take(kStoredBytes));
    GetFields(in);
}

