#pragma once
// Songs for the score tests: the program's maps at their defaults around every test, and a song
// of one MIDI track with one part from tick 0 that the tests fill with notes and rests.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "CAttribute.h"
#include "CBeatMap.h"
#include "CDrumAssignBase.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CSong.h"
#include "SongGlobals.h"

class ScoreFixture : public ::testing::Test {
protected:
    void SetUp() override { Restore(); }
    void TearDown() override { Restore(); }
    static void Restore()
    {
        RestoreSongGlobals();
        CDrumAssignBase::SetFactory(nullptr);
    }
    // The signature from the measure (0-based) on.
    static void SetMetre(int measure, int numerator, int denominator)
    {
        CBeatMap::GetGlobal()->InsertBeat(CBeatMap::GetGlobal()->MeasureToTick(measure, 0, 0), numerator, denominator);
    }
};

class TestSong {
public:
    explicit TestSong(int kind = TK_MIDI, int id = 0) : m_song(std::make_unique<CSong>())
    {
        CTrack::s_nNextId = id;
        m_pTrack = new CMidiTrack;
        m_pTrack->SetKind(kind);
        m_song->AddTrack(m_pTrack, true);
        std::unique_ptr<CPart> part = m_pTrack->CreatePart(nullptr);
        part->SetTick(0);
        part->SetLength(1920);
        m_pPart = m_pTrack->AddPart(std::move(part));
    }

    CSong& Song() { return *m_song; }
    CMidiTrack& Track() { return *m_pTrack; }
    CPart& Part() { return *m_pPart; }

    CMidiEvent* Add(CMidiEvent* event)
    {
        event->SetTrack(m_pTrack, true);
        m_pPart->GetEvents().Add(event);
        return event;
    }
    CMidiEvent* Note(int tick, int key, int length) { return Add(new CMidiEvent(0, 0, tick, MEK_NOTE, key, 100, 0, length)); }
    // A stored rest; its stem byte is the drum voice (0 upper, 1 lower).
    CMidiEvent* Rest(int tick, int length, int stem = 0)
    {
        CMidiEvent* rest = Add(new CMidiEvent(0, 0, tick, MEK_REST, 0, 0, 0, length));
        rest->SetStem(BYTE(stem));
        return rest;
    }
    // An expression event carrying marks (type, x, y).
    CMidiEvent* Expression(int tick, int value, std::initializer_list<CAttribute> marks)
    {
        CMidiEvent* event = Add(new CMidiEvent(0, 0, tick, MEK_CONTROL_CHANGE, 11, value, 0, 0));
        for (const CAttribute& mark : marks)
            event->ModifyAttributes().Add(mark);
        return event;
    }
    // The part and the song end cover the measures (0-based count).
    void Cover(int measures)
    {
        m_pPart->SetLength(CBeatMap::GetGlobal()->MeasureToTick(measures, 0, 0));
        m_song->UpdateEnd(true);
    }

private:
    std::unique_ptr<CSong> m_song;
    CMidiTrack* m_pTrack;
    CPart* m_pPart;
};
