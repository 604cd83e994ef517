#pragma once
// Songs for the score tests: the program's maps at their defaults around every test, and a song
// of one MIDI track with one part from tick 0 that the tests fill with notes and rests.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <unistd.h>

#include "CAttribute.h"
#include "CBeatMap.h"
#include "CDrumAssignBase.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CSong.h"
#include "ProgramDirectory.h"
#include "SongGlobals.h"
#include "TestPaths.h"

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

// Directories of the test's own while it lives: an empty configuration directory (the drum
// assignment reads and writes DrumSet.ini there) and a data directory, either the shipped data
// or an empty one. Both are put back and removed at the end; the user's own are never touched.
class ScopedProgramDirectories {
public:
    enum EData { kShippedData, kEmptyData };

    explicit ScopedProgramDirectories(EData data)
        : m_root(std::filesystem::temp_directory_path()
                 / ("kiv-score-" + std::to_string(getpid()) + "-"
                    + ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(Config());
        std::filesystem::create_directories(Data());
        kiv::SetConfigDirectory(Config().string());
        kiv::SetDataDirectory(data == kShippedData ? (std::filesystem::path(kiv::test::SourcePath()) / "data").string()
                                                   : Data().string());
    }
    ~ScopedProgramDirectories()
    {
        kiv::SetConfigDirectory("");
        kiv::SetDataDirectory("");
        std::filesystem::remove_all(m_root);
    }
    ScopedProgramDirectories(const ScopedProgramDirectories&) = delete;
    ScopedProgramDirectories& operator=(const ScopedProgramDirectories&) = delete;

    std::filesystem::path Root() const { return m_root; }
    std::filesystem::path Config() const { return m_root / "config"; }
    // The empty data directory (unused with the shipped data).
    std::filesystem::path Data() const { return m_root / "data"; }

private:
    std::filesystem::path m_root;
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
