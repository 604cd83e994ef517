#include "CRepeatTrack.h"

#include <algorithm>

#include "CBeatMap.h"
#include "CRepeatEvent.h"

CRepeatTrack::CRepeatTrack() : CTrack(TK_REPEAT)
{
    SetId(STI_REPEAT);
    SetName(GetSpecialTrackName(STI_REPEAT));
}

CRepeatTrack::CRepeatTrack(const CRepeatTrack& other) : CTrack(other)
{
    for (const auto& entry : other.m_marks)
        m_marks.Insert(entry.second, entry.first);
}

void CRepeatTrack::Store(CArchive& ar) const
{
    m_marks.Store(ar);
}

void CRepeatTrack::Load(CArchive& ar)
{
    m_marks.Load(ar);
    const CBeatMap* map = CBeatMap::GetGlobal();
    for (const auto& entry : m_marks) {
        if (auto* mark = dynamic_cast<CRepeatEvent*>(entry.second)) {
            int measure = 0, beat = 0, tick = 0;
            map->TickToMBT(std::max(mark->GetTick(), 0), measure, beat, tick);
            mark->SetMeasure(measure);
        }
    }
}
