#pragma once
// The song of the notation benchmarks: 16 tracks over 999 bars with 200,000 notes (sixteenths,
// eighth triplets, chords of unequal length, beamed eighths and notes across bar lines; track 10
// a drum track), and a change of key at bar 301.
#include <memory>
#include <vector>

#include "CBeatMap.h"
#include "CKeySigMap.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CSong.h"
#include "CTempoMap.h"

constexpr int kTracks = 16;
constexpr int kBars = 999;
constexpr int kNotes = 200000;
constexpr int kBar = 1920;

struct NoteSpec {
    int tick;
    int key;
    int length;
};

// One bar of a melodic track, by pattern: 16, 12, 10 or 13 notes.
inline void BarNotes(int pattern, int base, std::vector<NoteSpec>& out)
{
    out.clear();
    switch (pattern) {
    case 0:  // sixteenths
        for (int i = 0; i < 16; ++i)
            out.push_back({i * 120, base + i % 5, 120});
        break;
    case 1:  // eighth triplets
        for (int i = 0; i < 12; ++i)
            out.push_back({i * 160, base + 2 * (i % 4), 160});
        break;
    case 2:  // chords of unequal length, then eighths
        for (int beat = 0; beat < 2; ++beat) {
            out.push_back({beat * 480, base, 480});
            out.push_back({beat * 480, base + 4, 960});
            out.push_back({beat * 480, base + 7, 240});
        }
        for (int i = 0; i < 4; ++i)
            out.push_back({960 + i * 240, base + 1 + i, 240});
        break;
    default:  // eighths with a chord, and a note held across the next bar line
        for (int i = 0; i < 8; ++i)
            out.push_back({i * 240, base + (i % 3) * 2, 240});
        out.push_back({0, base - 5, 240});
        out.push_back({960, base - 3, 240});
        out.push_back({960, base + 12, 480});
        out.push_back({1440, base + 12, 480});
        out.push_back({1680, base - 8, 720});
        break;
    }
}

// Hi-hat eighths, snare on 2 and 4, bass drum on 1 and 3: 12 notes.
inline void DrumBar(std::vector<NoteSpec>& out)
{
    out.clear();
    for (int i = 0; i < 8; ++i)
        out.push_back({i * 240, 42, 240});
    out.push_back({480, 38, 240});
    out.push_back({1440, 38, 240});
    out.push_back({0, 36, 480});
    out.push_back({960, 36, 480});
}

// Gives the 16 tracks (the tenth a drum track) their notes, 12,500 each, in one part of 999
// bars, and the song two sharps from bar 301. More notes than 200,000 stack each note into a
// chord of as many notes a third apart as it takes.
inline void FillInterpretSong(CSong& song, const std::vector<CMidiTrack*>& tracks, int notes = kNotes)
{
    g_keySigMap.SetKeySig(kBar * 300, 2, false);
    const int perTrack = notes / kTracks;
    const int layers = (notes + kNotes - 1) / kNotes;
    std::vector<NoteSpec> bar;
    for (int t = 0; t < int(tracks.size()) && t < kTracks; ++t) {
        CMidiTrack* track = tracks[size_t(t)];
        if (t == CSong::kDrumTrackId)
            track->SetKind(TK_DRUM);
        std::unique_ptr<CPart> part = track->CreatePart(nullptr);
        part->SetLength(kBars * kBar);
        CEventList& events = track->AddPart(std::move(part))->GetEvents();
        int made = 0;
        for (int b = 0; b < kBars && made < perTrack; ++b) {
            if (t == CSong::kDrumTrackId)
                DrumBar(bar);
            else
                BarNotes((b + t) % 4, 48 + (t * 5) % 24, bar);
            for (const NoteSpec& n : bar) {
                if (made >= perTrack || b * kBar + n.tick + n.length > kBars * kBar)
                    break;
                for (int layer = 0; layer < layers && made < perTrack; ++layer) {
                    const int key = n.key + (t == CSong::kDrumTrackId ? layer : 4 * layer);
                    auto* note = new CMidiEvent(0, track->GetChannel(), b * kBar + n.tick, MEK_NOTE, key, 100, 0, n.length);
                    note->SetTrack(track, true);
                    events.Add(note);
                    ++made;
                }
            }
        }
    }
    song.UpdateEnd(true);
}

// The song above in a fresh song, on freshly reset conductor maps and track ids.
inline std::unique_ptr<CSong> MakeInterpretSong(int notes = kNotes)
{
    CBeatMap::GetGlobal()->Reset();
    g_pCurrentBeatMap = CBeatMap::GetGlobal();
    g_tempoMap.Reset();
    g_keySigMap.Reset();
    CTrack::s_nNextId = 0;
    auto song = std::make_unique<CSong>();
    std::vector<CMidiTrack*> tracks;
    for (int t = 0; t < kTracks; ++t) {
        auto* track = new CMidiTrack;
        track->SetChannel(t);
        song->AddTrack(track, true);
        tracks.push_back(track);
    }
    FillInterpretSong(*song, tracks, notes);
    return song;
}
