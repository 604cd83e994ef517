#pragma once
// The lyrics lane (id -6): lyric meta events, each carrying its verse number (0-based) in the
// stem byte. The document's song sets and stores the verse count.
//
// A copy carries a new counter id, not the special id, and keeps the verse count and the current
// verse.
#include "CMemoTrack.h"

class CEventList;
class CMidiEvent;

class CLyricsTrack : public CMemoTrack {
public:
    CLyricsTrack();
    CLyricsTrack(const CLyricsTrack& other) = default;

    CLyricsTrack* CreateEmpty() const override { return new CLyricsTrack; }
    CLyricsTrack* Clone() const override { return new CLyricsTrack(*this); }

    // The verse the lyrics lane edits now.
    int GetCurrentVerse() const { return m_nCurrentVerse; }
    void SetCurrentVerse(int verse) { m_nCurrentVerse = verse; }
    int GetVerseCount() const { return m_nVerseCount; }
    void SetVerseCount(int count) { m_nVerseCount = count; }

    // Moves the lyric event delta verses; false, with nothing changed, when that leaves
    // 0..verse count - 1.
    bool ShiftVerse(CMidiEvent* lyric, int delta);
    // Moves every lyric event of the list delta verses and files the list again under the
    // events' ticks (the event with the lowest verse first). All or nothing: false, with
    // nothing changed, for an empty list or when any event would leave 0..verse count - 1.
    bool ShiftVerses(CEventList& lyrics, int delta);

private:
    int m_nCurrentVerse = 0;
    int m_nVerseCount = 0;
};
