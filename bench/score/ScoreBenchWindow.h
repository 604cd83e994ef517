#pragma once
// What the score benchmarks share: the notation font and metrics loaded, a new document filled
// with the song of interpret_bench (16 tracks, 999 bars, 200,000 notes) and the score window with
// a score view of 1920 x 1080 as a child of a host window.
#include "CFontLoader.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CNotationView.h"
#include "CNotationViewMetrics.h"
#include "CScoreForm.h"
#include "CScoreSplitView.h"
#include "InterpretSong.h"
#include "ProgramDirectory.h"

#include <cstdio>
#include <vector>

constexpr int kScoreBenchWidth = 1920;
constexpr int kScoreBenchHeight = 1080;

inline bool LoadScoreBenchFont()
{
    if (!CFontLoader::GetInstance()->Load((kiv::GetDataDirectory() + "Kivlune.TTF").c_str())) {
        std::fprintf(stderr, "cannot load the notation font\n");
        return false;
    }
    CNotationViewMetrics::Install();
    return true;
}

// A new song of the document filled with the benchmark song (the song's lock held), with more
// notes stacked into chords when asked (InterpretSong.h).
inline void FillScoreBenchSong(CKivDoc& doc, int notes = kNotes)
{
    doc.OnNewDocument();
    CKivSong& song = *doc.GetSong();
    std::vector<CMidiTrack*> tracks;
    for (CTrack* track : song.GetTrackList())
        if (auto* midi = dynamic_cast<CMidiTrack*>(track); midi && track->GetId() >= 0 && track->GetKind() == TK_MIDI)
            tracks.push_back(midi);
    CSongLock lock = song.Lock();
    FillInterpretSong(song, tracks, notes);
}

// The score window over the document in the host, laid out; its score view, or null.
inline CNotationView* OpenScoreBenchWindow(CKivDoc& doc, CWnd& host, CScoreSplitForm*& window, CScoreForm*& form)
{
    // The score view is the window less its two scroll forms' bars.
    const int width = kScoreBenchWidth + 16;
    const int height = kScoreBenchHeight + 16;
    host.Create(nullptr, "score_bench", WS_POPUP | WS_VISIBLE, CRect(0, 0, width, height), nullptr, 0);
    window = new CScoreSplitForm;
    doc.AddView(window);
    window->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, width, height), &host, 1);
    window->SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE);
    window->SendMessage(WM_INITIALUPDATE);
    auto* split = static_cast<CScoreSplitView*>(window->GetChildView());
    form = split->GetScoreForm();
    CNotationView* score = form ? form->GetNotationView() : nullptr;
    if (!score) {
        std::fprintf(stderr, "no score view\n");
        return nullptr;
    }
    CRect client;
    score->GetClientRect(&client);
    if (client.Width() != kScoreBenchWidth || client.Height() != kScoreBenchHeight)
        std::fprintf(stderr, "the score view is %d x %d\n", client.Width(), client.Height());
    score->UpdateWindow();
    return score;
}
