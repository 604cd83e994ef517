#include "CLyricsTrack.h"

#include <algorithm>
#include <vector>

#include "CEventList.h"
#include "CMidiEvent.h"

namespace {
// The verse is a signed byte (the stem byte of the event).
int VerseOf(const CMidiEvent& lyric)
{
    return static_cast<signed char>(lyric.GetStem());
}
}  // namespace

CLyricsTrack::CLyricsTrack()
{
    SetKind(TK_LYRICS);
    SetId(STI_LYRICS);
    SetName(GetSpecialTrackName(STI_LYRICS));
}

bool CLyricsTrack::ShiftVerse(CMidiEvent* lyric, int delta)
{
    if (!lyric)
        return false;
    int verse = VerseOf(*lyric) + delta;
    if (verse < 0 || verse > m_nVerseCount - 1)
        return false;
    lyric->SetStem(BYTE(verse));
    return true;
}

bool CLyricsTrack::ShiftVerses(CEventList& lyrics, int delta)
{
    // The events in their new filing order: the lowest verse first, the others in list order.
    std::vector<CMidiEvent*> events;
    events.reserve(lyrics.size());
    size_t lowest = 0;
    for (const auto& entry : lyrics) {
        auto* lyric = dynamic_cast<CMidiEvent*>(entry.second);
        if (!lyric)
            return false;
        int verse = VerseOf(*lyric) + delta;
        if (verse < 0 || verse > m_nVerseCount - 1)
            return false;
        if (!events.empty() && VerseOf(*lyric) < VerseOf(*events[lowest]))
            lowest = events.size();
        events.push_back(lyric);
    }
    if (events.empty())
        return false;
    std::rotate(events.begin(), events.begin() + lowest, events.begin() + lowest + 1);

    // The events stay alive through this list while a counting list is refilled.
    CEventList hold(lyrics.IsReferenceOnly());
    for (CMidiEvent* lyric : events) {
        lyric->SetStem(BYTE(VerseOf(*lyric) + delta));
        hold.Add(lyric);
    }
    lyrics.RemoveAll();
    for (const auto& entry : hold)
        lyrics.Insert(entry.second, entry.first);
    return true;
}
