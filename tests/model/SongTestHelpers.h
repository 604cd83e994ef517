#pragma once
// Shared pieces of the track and song tests: the program's maps and id counter put back around a
// test, notes, and the sixteen tracks a new document song starts with.
#include <gtest/gtest.h>

#include "CBeatMap.h"
#include "CKeySigMap.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CSong.h"
#include "CTempoMap.h"
#include "CString.h"

// Maps at their defaults, the beat map current, the track id counter at 0.
class SongFixture : public ::testing::Test {
protected:
    void SetUp() override { Restore(); }
    void TearDown() override { Restore(); }
    static void Restore()
    {
        CBeatMap::GetGlobal()->Reset();
        g_pCurrentBeatMap = CBeatMap::GetGlobal();
        g_tempoMap.Reset();
        g_keySigMap.Reset();
        CTrack::s_nNextId = 0;
    }
};

inline CMidiEvent* Note(int tick, int key = 60, int length = 480)
{
    return new CMidiEvent(0, 0, tick, MEK_NOTE, key, 100, 0, length);
}

// What the new-document code does after CSong::Reset: sixteen MIDI tracks on channels 0-15.
inline void AddSixteenTracks(CSong& song)
{
    CTrack::s_nNextId = 0;
    for (int i = 0; i < 16; ++i) {
        CString name;
        name.Format("%s% 2d", "音轨", i + 1);
        auto* track = new CMidiTrack(name);
        track->SetChannel(i);
        song.AddTrack(track, false);
    }
}

// A MIDI track with one part [start, start + length) holding the events.
inline CPart* AddPart(CMidiTrack& track, int start, int length)
{
    std::unique_ptr<CPart> part = track.CreatePart(nullptr);
    part->SetTick(start);
    part->SetLength(length);
    return track.AddPart(std::move(part));
}
