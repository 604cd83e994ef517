// The document's selection: what a click, a Control click, a toggle and a deselection leave
// selected, what the views are told, and which selected events the Edit commands take in each
// editor.
#include <algorithm>
#include <string>

#include "CRepeatEvent.h"
#include "CRepeatTrack.h"
#include "EEditorKind.h"
#include "KeyState.h"
#include "PrimitiveFixture.h"

namespace {

// Checks how the document changes and reports the selected flags of events, using three notes, a
// to c, on the first track. Each test sets the flags directly, calls the document, then compares
// the flags and the hints two recording views received. One view poses as the sender of the
// change, the other as a bystander. A last test changes the editor kind and active track and
// counts what the edit commands would collect.
class SelectionTest : public PrimitiveFixture {
protected:
    void SetUp() override
    {
        PrimitiveFixture::SetUp();
        m_doc->AddView(&m_sender);
        for (int i = 0; i < 3; ++i)
            m_notes[i] = AddNote(0, i * 480, 60 + i);
    }
    void TearDown() override
    {
        // The hook outlives the test object, so a Control key left held would reach later tests.
        kiv::SetKeyStateHook(nullptr);
        if (m_doc)
            m_doc->RemoveView(&m_sender);
        PrimitiveFixture::TearDown();
    }
    // The notes a, b and c that are selected, as letters.
    std::string Selected() const
    {
        std::string out;
        for (int i = 0; i < 3; ++i)
            if (m_notes[i]->IsSelected())
                out += char('a' + i);
        return out;
    }
    // Sets all three flags, on or off, so no case inherits from the one before. It bypasses the
    // document, and so sends no hint.
    void Select(const std::string& letters)
    {
        for (int i = 0; i < 3; ++i)
            m_notes[i]->SetSelected(letters.find(char('a' + i)) != std::string::npos);
    }
    void HoldControl(bool held)
    {
        // The high bit of the SHORT is how Windows reports a key as down. The flag is captured by
        // value because the hook is called after this function has returned.
        kiv::SetKeyStateHook([held](int key) { return SHORT(held && key == VK_CONTROL ? 0x8000 : 0); });
    }

    // Plain pointers into the song: an undo or redo loads the events anew, so a test that used one
    // could not go on reading these.
    CMidiEvent* m_notes[3] = {};
    RecordingView m_sender;
};

TEST_F(SelectionTest, SelectingReplacesAddsTogglesOrKeepsTheSelection)
{
    struct Case {
        const char* what;
        std::string before;
        std::string listed;
        // 1 selects, 0 toggles, 2 deselects.
        int mode;
        bool control;
        bool keep;
        std::string after;
        // Counts the old selection that was cleared together with the listed events, each once:
        // "ab" replaced by "ac" gives 3, though a ends as it began. With Control the old selection
        // is left alone, so toggling "ac" counts only 2.
        int hinted;  // events in the hint; -1: no hint
    };
    const Case cases[] = {
        {"a click on a selected event keeps the selection", "ab", "a", 1, false, false, "ab", -1},
        {"a click elsewhere replaces it", "ab", "c", 1, false, false, "c", 3},
        {"with Control the clicked event is added", "ab", "c", 1, true, false, "abc", 1},
        {"kept like with Control", "ab", "c", 1, false, true, "abc", 1},
        {"two events, one of them selected, replace it", "ab", "ac", 1, false, false, "ac", 3},
        {"a toggle after the old selection went", "ab", "ac", 0, false, false, "ac", 3},
        {"a toggle with Control", "ab", "ac", 0, true, false, "bc", 2},
        {"deselecting one, keeping the rest", "ab", "a", 2, false, true, "b", 1},
        {"deselecting without keep clears everything", "ab", "c", 2, false, false, "", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Select(c.before);
        HoldControl(c.control);
        m_view.updates.clear();
        m_sender.updates.clear();
        CEventList list;
        for (char letter : c.listed)
            list.Add(m_notes[letter - 'a']);
        m_doc->SelectEvents(list, c.mode, &m_sender, c.keep);
        EXPECT_EQ(Selected(), c.after);
        // The view passed as sender is attached too, but must not hear of its own change.
        EXPECT_TRUE(m_sender.updates.empty());
        if (c.hinted < 0) {
            EXPECT_TRUE(m_view.updates.empty());
            continue;
        }
        ASSERT_EQ(m_view.updates.size(), 1u);
        EXPECT_EQ(m_view.updates[0].code, KIVHINT_SELECTION);
        EXPECT_EQ(m_view.updates[0].eventCount, c.hinted);
    }
    // Selection is no edit.
    EXPECT_EQ(UndoSteps(), 0);
}

TEST_F(SelectionTest, OneEventAndTheWholeSong)
{
    Select("ab");
    m_doc->SelectEvent(m_notes[2], 1, nullptr, FALSE);
    EXPECT_EQ(Selected(), "c");

    m_view.updates.clear();
    Select("abc");
    m_doc->ClearSelection(FALSE);
    EXPECT_EQ(Selected(), "");
    EXPECT_TRUE(m_view.updates.empty());
    Select("bc");
    m_doc->ClearSelection(TRUE);
    EXPECT_EQ(Selected(), "");
    ASSERT_EQ(m_view.updates.size(), 1u);
    EXPECT_EQ(m_view.updates[0].code, KIVHINT_SELECTION);
    // Only b and c were selected, so a is not in the hint.
    EXPECT_EQ(m_view.updates[0].eventCount, 2);
}

TEST_F(SelectionTest, TheEditCommandsTakeTheScoresSelectedTracksOrTheActiveTrack)
{
    // Selected: a and c of track 1, a note of track 2, a note of track 3 (whose track is not
    // selected) and a repeat mark.
    Select("ac");
    AddNote(1, 0)->SetSelected(true);
    AddNote(2, 0)->SetSelected(true);
    Track(2).SetSelected(false);
    auto* mark = new CRepeatEvent(1);
    CRepeatTrack::UpdateMeasure(*mark);
    Song().GetRepeatTrack()->AddEvent(mark);
    mark->SetSelected(true);
    Song().SetActiveTrack(&Track(0));

    struct Case {
        int editor;
        BOOL withRepeats;
        size_t count;
    };
    // The score takes a, c and the second track's note, and the mark makes 4 when repeats are
    // asked for. The other editors take only a and c of the active track, even with repeats asked
    // for.
    for (const Case& c : {Case{EDITOR_SCORE, FALSE, 3}, Case{EDITOR_SCORE, TRUE, 4}, Case{EDITOR_PIANO_ROLL, TRUE, 2},
                          Case{EDITOR_EVENT_LIST, FALSE, 2}, Case{EDITOR_NONE, FALSE, 2}}) {
        m_frame.editorKind = c.editor;
        CEventList list;
        EXPECT_EQ(m_doc->CollectTrackEvents(list, c.withRepeats), c.count > 0);
        EXPECT_EQ(list.size(), c.count) << c.editor << " " << c.withRepeats;
    }
    Song().SetActiveTrack(nullptr);
    m_frame.editorKind = EDITOR_PIANO_ROLL;
    CEventList none;
    // Notes are still selected, but without an active track the piano roll has nowhere to collect
    // from.
    EXPECT_FALSE(m_doc->CollectTrackEvents(none, TRUE));
}

}  // namespace
