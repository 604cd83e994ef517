#pragma once
// A new document's song for the edit strategies' tests: notes in and out of its tracks, the
// strategy of a list, the edit tool, and every edit checked through the song's bytes. An edit
// runs inside the register the edit primitives open for it (the track's for a MIDI track, else
// the whole song's); a refused edit must leave the bytes as they were, and a change must undo to
// the bytes before it and redo to the bytes after it.
//
// Undo and redo load the snapshots anew, so after Edit a test reads the song, never an event it
// held before.
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "CEventEdit.h"
#include "CKivCmdStack.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CStUndoRegister.h"
#include "CStringTable.h"
#include "DocumentFixture.h"
#include "EEditTool.h"
#include "EKivHint.h"
#include "KivResourceIds.h"

// The first tick of the last bar a song may use.
inline constexpr int kLastBar = 998 * kBar;

// One event of a track as the tests compare them: its tick, key (first value) and length.
struct SEvent {
    int tick;
    int key;
    int length;
    bool operator==(const SEvent&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const SEvent& e)
{
    return out << "{" << e.tick << ", " << e.key << ", " << e.length << "}";
}
using Events = std::vector<SEvent>;

// A document whose clipboard takes or refuses what it is given, and keeps the serials it took.
class ClipboardDoc : public CKivDoc {
public:
    using CKivDoc::CKivDoc;
    BOOL CopyToClipboard(CWnd*, CEventList& events) override
    {
        if (!accept)
            return FALSE;
        copied.clear();
        for (const auto& entry : events)
            copied.push_back(entry.second->GetSerial());
        return TRUE;
    }
    bool accept = true;
    std::vector<int> copied;
};

class StrategyFixture : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        NewSong();
    }

    CMidiTrack& Track(int index)
    {
        return static_cast<CMidiTrack&>(*GetTrackAt(Song().GetTracks(), index));
    }
    // A note bound to the track (owner and id, its port and channel), not in the song.
    static CMidiEvent* NewNote(CMidiTrack& track, int tick, int key = 60, int length = 480)
    {
        auto* note = new CMidiEvent(0, 0, tick, MEK_NOTE, key, 100, 0, length);
        note->SetTrack(&track, true);
        return note;
    }
    static CMidiEvent* NewEvent(CMidiTrack& track, int tick, int kind, int a, int length = 0)
    {
        auto* event = new CMidiEvent(0, 0, tick, kind, a, 64, 0, length);
        event->SetTrack(&track, true);
        return event;
    }
    // Files the event in the song's track (the part at its tick).
    CMidiEvent* Put(CMidiTrack& track, CMidiEvent* event)
    {
        EXPECT_TRUE(Song().InsertTrackEvent(&track, event));
        return event;
    }
    CMidiEvent* AddNote(int trackIndex, int tick, int key = 60, int length = 480)
    {
        return Put(Track(trackIndex), NewNote(Track(trackIndex), tick, key, length));
    }

    // The MIDI events of the track in tick order (all kinds, or only the kind).
    static Events EventsOf(const CMusicTrack& track, int kind = -1)
    {
        Events out;
        for (const auto& part : track.GetParts()) {
            for (const auto& entry : part.second->GetEvents()) {
                auto* midi = dynamic_cast<const CMidiEvent*>(entry.second);
                if (midi && (kind < 0 || midi->GetKind() == kind))
                    out.push_back({entry.first, midi->GetA(), midi->GetLength()});
            }
        }
        return out;
    }
    Events NotesOf(int trackIndex) { return EventsOf(Track(trackIndex), MEK_NOTE); }
    // {start, last tick} of each part of the track.
    static std::vector<STickRange> PartsOf(const CMusicTrack& track)
    {
        std::vector<STickRange> out;
        for (const auto& part : track.GetParts())
            out.push_back({part.second->GetTick(), part.second->GetEndTick()});
        return out;
    }

    CEventEdit& StrategyOf(const CEventList& list)
    {
        CEventEdit* strategy = m_doc->FindEventEdit(list);
        EXPECT_NE(strategy, nullptr);
        return *strategy;
    }
    void SetTool(EEditTool tool) { m_doc->SetEditTool(kEditModeFirstCommand + tool); }
    // Puts a document with a clipboard of its own in place of the fixture's, with a new song.
    ClipboardDoc& UseClipboardDoc()
    {
        m_doc.reset();
        auto doc = std::make_unique<ClipboardDoc>(m_frame);
        doc->m_bAutoDelete = FALSE;
        ClipboardDoc& clipboard = *doc;
        m_doc = std::move(doc);
        NewSong();
        return clipboard;
    }

    // What the strategy's buffer held, which is emptied: each collision (the key 0 for an event
    // that is not a MIDI event), and the range (when asked).
    static Events TakeCollisions(CEventEdit& strategy, STickRange* range = nullptr)
    {
        CEventList found(true);
        strategy.GetBuffer(found, range);
        Events out;
        for (const auto& entry : found) {
            auto* midi = dynamic_cast<const CMidiEvent*>(entry.second);
            out.push_back({entry.first, midi ? midi->GetA() : 0, entry.second->GetLength()});
        }
        strategy.ClearBuffer();
        return out;
    }

    // Runs the edit inside the register of the scope (a MIDI track's, else the song's; null: the
    // song's) and checks its bytes: a FALSE leaves them as they were, a change undoes and redoes
    // to them. Returns the edit's result.
    BOOL Edit(CTrack* scope, const std::function<BOOL()>& edit)
    {
        const std::vector<BYTE> before = SongBytes();
        const int steps = m_doc->GetUndoStack()->GetCount();
        BOOL result = FALSE;
        {
            std::unique_ptr<CStUndoRegister> reg;
            if (auto* track = dynamic_cast<CMidiTrack*>(scope); track && IsMidiKind(track->GetKind()))
                reg = MakeTrackRegister(*m_doc, *track);
            else
                reg = MakeSongRegister(*m_doc);
            result = edit();
            if (!result)
                reg->Cancel();
        }
        const std::vector<BYTE> after = SongBytes();
        if (!result) {
            EXPECT_EQ(after, before) << "a refused edit changed the song";
            EXPECT_EQ(m_doc->GetUndoStack()->GetCount(), steps);
            return result;
        }
        if (after != before) {
            m_doc->OnEditUndo();
            EXPECT_EQ(SongBytes(), before) << "undo";
            m_doc->OnEditRedo();
            EXPECT_EQ(SongBytes(), after) << "redo";
        }
        return result;
    }
    // The bytes must not change: a refusal without a register, or collisions found.
    BOOL Unchanged(const std::function<BOOL()>& edit)
    {
        const std::vector<BYTE> before = SongBytes();
        const BOOL result = edit();
        EXPECT_EQ(SongBytes(), before);
        return result;
    }
    // Message 408 was shown, with the icon.
    static bool BarLimitShown(UINT icon)
    {
        for (const auto& box : CModalRunner::Get().MessageBoxesShown()) {
            if (box.text == kiv::LoadResString(IDS_BAR_LIMIT) && (box.type & 0xF0) == icon)
                return true;
        }
        return false;
    }
};
