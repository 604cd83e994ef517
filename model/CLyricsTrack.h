#pragma once
// The lyrics lane (id -6): lyric meta events, each carrying its verse number (0-based) in the
// stem byte. The document's song sets and stores the verse count.
//
// A copy carries a new counter id, not the special id, and keeps the verse count and the current
// verse.
#include "CMemoTrack.h"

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

private:
    int m_nCurrentVerse = 0;
    int m_nVerseCount = 0;
};
