// The conductor lanes of an offscreen score window, driven as a user drives them: a double click
// opens the in-place editor, typed text ends with a key or with the focus leaving, labels are
// dragged and moved with the arrow keys. What is stored is read back from the song, and every
// edit is undone and redone through the song's bytes.
#include "CBeatMap.h"
#include "CChordConductorTrack.h"
#include "CDlgTimeSignature.h"
#include "CEventList.h"
#include "CHintParam.h"
#include "CInPlaceEdit.h"
#include "CKivCmdStack.h"
#include "CLyricConductorTrack.h"
#include "CLyricsTrack.h"
#include "CMemoConductorTrack.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CStringTable.h"
#include "CTempoConductorTrack.h"
#include "CTempoEvent.h"
#include "CTempoMap.h"
#include "CTempoTrack.h"
#include "CVolumeConductorTrack.h"
#include "CVolumeEvent.h"
#include "CVolumeTrack.h"
#include "EEditTool.h"
#include "EKivHint.h"
#include "KivResourceIds.h"
#include "UiSeams.h"
#include "ScoreWindowFixture.h"
#include "WindowTestSupport.h"

#include <QPointer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kiv::test {
namespace {

// How an edit ends: a key in the editor, or the focus going back to the score.
enum class EExit { Enter, Escape, Tab, Focus };

const char* Name(EExit exit)
{
    switch (exit) {
    case EExit::Enter: return "Enter";
    case EExit::Escape: return "Escape";
    case EExit::Tab: return "Tab";
    case EExit::Focus: return "focus";
    }
    return "?";
}

class ConductorLanes : public ScoreWindowFixture {
protected:
    static constexpr int kBar = 1920;  // 4/4

    void ChooseTracks() override
    {
        ScoreWindowFixture::ChooseTracks();
        for (int id : {STI_MEMO, STI_CODE_NAME, STI_VOLUME})
            Song().FindTrack(id)->SetSelected(true);
    }
    void SetUp() override
    {
        ScoreWindowFixture::SetUp();
        m_doc->SetEditTool(kEditModeFirstCommand + EDIT_TOOL_ARROW);
        CModalRunner::Get().Reset();
        Repaint();
    }

    CTextConductorTrack* Lane(int trackId)
    {
        for (CAbstractScoreTrack* row : m_score->GetRowSet()->GetDisplayedRows())
            if (row->GetTrack() && row->GetTrack()->GetId() == trackId)
                return dynamic_cast<CTextConductorTrack*>(row);
        return nullptr;
    }
    // The client point dx pixels right of the tick's x, in the middle of the lane.
    QPoint At(int trackId, int tick, int dx = 4)
    {
        CTextConductorTrack* lane = Lane(trackId);
        const CPoint linear(lane->TickToRowX(nullptr, tick) + dx, lane->GetOrigin().y + lane->GetLaneHeight() / 2);
        const CPoint client = m_score->LayoutToClient(m_score->LinearToFolded(linear));
        return QPoint(client.x, client.y);
    }
    void DoubleClick(QPoint p)
    {
        SendMouse(m_score, QEvent::MouseButtonPress, Qt::LeftButton, p);
        SendMouse(m_score, QEvent::MouseButtonRelease, Qt::LeftButton, p);
        SendMouse(m_score, QEvent::MouseButtonDblClick, Qt::LeftButton, p);
        SendMouse(m_score, QEvent::MouseButtonRelease, Qt::LeftButton, p);
        QCoreApplication::processEvents();
    }
    void Drag(QPoint from, QPoint to)
    {
        SendMouse(m_score, QEvent::MouseButtonPress, Qt::LeftButton, from);
        const QPoint half = (from + to) / 2;
        SendMouse(m_score, QEvent::MouseMove, Qt::NoButton, half);
        SendMouse(m_score, QEvent::MouseMove, Qt::NoButton, to);
        SendMouse(m_score, QEvent::MouseButtonRelease, Qt::LeftButton, to);
    }
    CInPlaceEdit* Editor()
    {
        QCoreApplication::processEvents();
        return dynamic_cast<CInPlaceEdit*>(m_score->GetDlgItem(CAbstractScoreTrack::kInPlaceEditId));
    }
    // Replaces the editor's text (nullopt: leaves it) and ends the edit.
    void Finish(const std::optional<std::string>& text, EExit exit)
    {
        CInPlaceEdit* editor = Editor();
        ASSERT_NE(editor, nullptr);
        if (text)
            editor->SetWindowText(text->c_str());
        switch (exit) {
        case EExit::Enter: KeyOn(editor, {Qt::Key_Return, Qt::NoModifier, "\r"}); break;
        case EExit::Escape: KeyOn(editor, {Qt::Key_Escape, Qt::NoModifier, "\x1b"}); break;
        case EExit::Tab: KeyOn(editor, {Qt::Key_Tab, Qt::NoModifier, "\t"}); break;
        case EExit::Focus: m_score->SetFocus(); break;
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(Editor(), nullptr) << "the editor closes";
    }
    static void KeyOn(CWnd* wnd, const KeyStroke& k)
    {
        QPointer<QWidget> widget = wnd->GetWidget();
        SendKey(widget, QEvent::KeyPress, k);
        if (widget)
            SendKey(widget, QEvent::KeyRelease, k);
    }
    int UndoSteps() { return m_doc->GetUndoStack()->GetCount(); }
    // The last edit undone and redone: the song's bytes are those before it, then those after.
    void CheckUndoRedo(const std::vector<BYTE>& before, const char* what)
    {
        const std::vector<BYTE> after = Bytes();
        m_doc->OnCmdMsg(ID_EDIT_UNDO, CN_COMMAND, nullptr, nullptr);
        EXPECT_EQ(Bytes(), before) << what << ": undo";
        m_doc->OnCmdMsg(ID_EDIT_REDO, CN_COMMAND, nullptr, nullptr);
        EXPECT_EQ(Bytes(), after) << what << ": redo";
    }
    // The song's bytes as an undo or a redo leaves them: every event deselected.
    std::vector<BYTE> Bytes()
    {
        CEventList selected(true);
        Song().GetSelectedTrackEvents(selected, nullptr, true);
        CKivDoc::SetListSelected(selected, 2);
        std::vector<BYTE> bytes = SongBytes();
        CKivDoc::SetListSelected(selected, 1);
        return bytes;
    }
    int TempoAt(int tick)
    {
        CTempoEvent* tempo = FindSongTempoEvent(tick);
        return tempo ? tempo->GetTempo() : -1;
    }
    CVolumeTrack* VolumeTrack() { return dynamic_cast<CVolumeTrack*>(Song().FindTrack(STI_VOLUME)); }
    int VolumeAt(int tick)
    {
        CVolumeEvent* volume = VolumeTrack()->FindEventAt(tick);
        return volume ? volume->GetVolume() : -1;
    }
    // The texts of a text track's events at the tick ("" for none), as bytes.
    std::string TextAt(int trackId, int tick)
    {
        auto* track = dynamic_cast<CMusicTrack*>(Song().FindTrack(trackId));
        CEventList found(true);
        track->CollectEventsIn(found, {tick, tick});
        for (const auto& [at, event] : found)
            if (auto* midi = dynamic_cast<CMidiEvent*>(event); midi && midi->GetTick() == tick)
                return std::string(reinterpret_cast<const char*>(midi->GetData()), size_t(midi->GetDataLength()));
        return {};
    }
    int CountEvents(int trackId)
    {
        auto* track = dynamic_cast<CMusicTrack*>(Song().FindTrack(trackId));
        CEventList found(true);
        track->CollectEventsIn(found, {0, 1000 * kBar});
        return int(found.size());
    }
    // A memo or chord name typed at the tick through the lane's editor (on its label, if any).
    void Type(int trackId, int tick, const std::string& text)
    {
        DoubleClick(At(trackId, tick, TextAt(trackId, tick).empty() ? 0 : 4));
        Finish(text, EExit::Enter);
    }
    // The track's texts at the tick, in the track's order.
    std::vector<std::string> TextsAt(int trackId, int tick)
    {
        std::vector<std::string> texts;
        for (CMidiEvent* event : EventsAt(trackId, tick))
            texts.emplace_back(reinterpret_cast<const char*>(event->GetData()), size_t(event->GetDataLength()));
        return texts;
    }
    std::vector<CMidiEvent*> EventsAt(int trackId, int tick)
    {
        std::vector<CMidiEvent*> events;
        CEventList found(true);
        dynamic_cast<CMusicTrack*>(Song().FindTrack(trackId))->CollectEventsIn(found, {tick, tick});
        for (const auto& [at, event] : found)
            if (auto* midi = dynamic_cast<CMidiEvent*>(event); midi && midi->GetTick() == tick)
                events.push_back(midi);
        return events;
    }
    // The client y of the middle of each line of text the window shows at the tick on the lane:
    // the runs of pixel rows that are not of one colour just right of the tick, within the lane
    // (a rule is of one colour, as is the background).
    std::vector<int> ShownLines(int trackId, int tick)
    {
        Repaint();
        CTextConductorTrack* lane = Lane(trackId);
        const CPoint from = m_score->LayoutToClient(m_score->LinearToFolded(
            CPoint(lane->TickToRowX(nullptr, tick) + CTextConductorTrack::kLabelInset, lane->GetOrigin().y)));
        auto inked = [&](int y) {
            for (int x = from.x + 1; x < from.x + 30; ++x)
                if (ClientPixel(m_score, x, y) != ClientPixel(m_score, from.x, y))
                    return true;
            return false;
        };
        std::vector<int> lines;
        int top = -1;
        for (int y = from.y; y <= from.y + lane->GetExtent().cy; ++y) {
            const bool ink = y < from.y + lane->GetExtent().cy && inked(y);
            if (ink && top < 0)
                top = y;
            if (!ink && top >= 0) {
                lines.push_back((top + y) / 2);
                top = -1;
            }
        }
        return lines;
    }
    std::vector<std::string> Messages()
    {
        std::vector<std::string> texts;
        for (const auto& box : CModalRunner::Get().MessageBoxesShown())
            texts.push_back(box.text.c_str());
        CModalRunner::Get().Reset();
        return texts;
    }
    static std::string TooLong(int most)
    {
        CString text;
        text.Format(kiv::LoadResString(IDS_TEXT_TOO_LONG).c_str(), most);
        return text.c_str();
    }
};

TEST_F(ConductorLanes, ALaneIsItsTextHeightPlusFourAndItsLabelsStandTwoPixelsIn)
{
    for (int id : {STI_TEMPO, STI_VOLUME, STI_MEMO, STI_CODE_NAME}) {
        CTextConductorTrack* lane = Lane(id);
        ASSERT_NE(lane, nullptr) << id;
        EXPECT_EQ(lane->GetLaneHeight(), lane->GetTextHeight() + 4) << id;
        EXPECT_EQ(lane->GetExtent().cy, lane->GetLaneHeight()) << id;
        CClientDC dc(m_score);
        EXPECT_EQ(lane->GetLabelPos(*m_score->MakeCanvas(&dc), kBar),
                  CPoint(lane->TickToRowX(nullptr, kBar) + 2, lane->GetOrigin().y + 2)) << id;
    }
    // The rule on the lane's last pixel row, beyond the header.
    CTextConductorTrack* tempo = Lane(STI_TEMPO);
    const CPoint rule = m_score->LayoutToClient(CPoint(0, tempo->GetOrigin().y + tempo->GetLaneHeight() - 1));
    EXPECT_EQ(ClientPixel(m_score, 400, rule.y), 0u);
    EXPECT_NE(ClientPixel(m_score, 400, rule.y - 1), 0u);
}

TEST_F(ConductorLanes, TheTempoLaneShowsBeatsPerMinuteWithinItsRange)
{
    const struct {
        int microseconds;
        const char* shown;
    } cases[] = {{500000, "120"}, {333333, "180"}, {0, "20"}, {3000000, "20"}, {6000000, "20"}, {200000, "300"}, {100000, "300"}};
    for (const auto& c : cases)
        EXPECT_STREQ(CTempoConductorTrack::FormatTempo(c.microseconds).c_str(), c.shown) << c.microseconds;
}

// Tempo commits at bar 2 (tick 1920), by the text typed, the exit and whether a change stands
// there (333333 microseconds, shown as 180).
TEST_F(ConductorLanes, ATempoIsStoredByItsExitKeyTextAndExistingChange)
{
    const struct {
        bool existing;
        std::optional<std::string> text;
        EExit exit;
        int stored;  // -1: no tempo change at the tick
    } cases[] = {
        {false, std::nullopt, EExit::Enter, 500000},  // an empty place opens "120"
        {false, std::nullopt, EExit::Tab, 500000},
        {false, std::nullopt, EExit::Escape, -1},     // Escape never stores
        {false, std::nullopt, EExit::Focus, -1},
        {false, "10", EExit::Enter, 3000000},         // limited to 20 BPM
        {false, "999", EExit::Enter, 200000},         // limited to 300 BPM
        {false, "90", EExit::Focus, 666666},          // a changed text is stored on focus loss
        {false, "90", EExit::Escape, -1},
        {false, "", EExit::Enter, -1},                // nothing to remove: no step
        {true, std::nullopt, EExit::Enter, 333333},   // unchanged: no step
        {true, "90", EExit::Enter, 666666},
        {true, "90", EExit::Focus, 666666},
        {true, "90", EExit::Escape, 333333},
        {true, "", EExit::Enter, -1},                 // an emptied label removes its change
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.existing ? "existing " : "new ") + (c.text ? "'" + *c.text + "'" : "unchanged") + " " + Name(c.exit);
        RemoveSongTempo(kBar);
        if (c.existing)
            ReplaceSongTempo(kBar, 333333);
        Song().UpdateEnd(false);
        m_doc->GetUndoStack()->Clear();
        const std::vector<BYTE> before = Bytes();
        DoubleClick(At(STI_TEMPO, kBar, 3));
        ASSERT_NE(Editor(), nullptr) << what;
        EXPECT_STREQ(Editor()->GetInitialText().c_str(), c.existing ? "180" : "120") << what;
        EXPECT_TRUE(Editor()->IsNumeric()) << what;
        Finish(c.text, c.exit);
        EXPECT_EQ(TempoAt(kBar), c.stored) << what;
        const bool changed = c.stored != (c.existing ? 333333 : -1);
        EXPECT_EQ(UndoSteps(), changed ? 1 : 0) << what;
        EXPECT_EQ(Bytes() != before, changed) << what;
        if (changed)
            CheckUndoRedo(before, what.c_str());
    }
}

// Volume commits at bar 2 by the text typed, the exit and whether an event (64) stands there.
TEST_F(ConductorLanes, AMasterVolumeIsStoredByItsExitKeyTextAndExistingEvent)
{
    const struct {
        bool existing;
        std::optional<std::string> text;
        EExit exit;
        int stored;  // -1: no event at the tick
    } cases[] = {
        {false, std::nullopt, EExit::Enter, 100},  // an empty place opens "100"
        {false, std::nullopt, EExit::Escape, -1},
        {false, std::nullopt, EExit::Focus, -1},
        {false, "200", EExit::Enter, 127},
        {false, "90", EExit::Focus, 90},
        {false, "", EExit::Enter, -1},
        {true, std::nullopt, EExit::Enter, 64},    // the same value: no step
        {true, "90", EExit::Focus, 90},
        {true, "90", EExit::Escape, 64},
        {true, "", EExit::Tab, -1},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.existing ? "existing " : "new ") + (c.text ? "'" + *c.text + "'" : "unchanged") + " " + Name(c.exit);
        VolumeTrack()->RemoveEventAt(kBar, false);
        if (c.existing) {
            auto event = std::make_unique<CVolumeEvent>();
            event->SetVolume(64);
            ASSERT_TRUE(VolumeTrack()->PutEvent(Song(), kBar, event.get()));
            event.release();
        }
        Song().UpdateEnd(false);
        m_doc->GetUndoStack()->Clear();
        const std::vector<BYTE> before = Bytes();
        DoubleClick(At(STI_VOLUME, kBar, 3));
        ASSERT_NE(Editor(), nullptr) << what;
        EXPECT_STREQ(Editor()->GetInitialText().c_str(), c.existing ? "64" : "100") << what;
        Finish(c.text, c.exit);
        EXPECT_EQ(VolumeAt(kBar), c.stored) << what;
        const bool changed = c.stored != (c.existing ? 64 : -1);
        EXPECT_EQ(UndoSteps(), changed ? 1 : 0) << what;
        if (changed)
            CheckUndoRedo(before, what.c_str());
    }
}

// Memo commits in bar 3 (tick 3840): a double click anywhere in the bar edits the bar's memo.
TEST_F(ConductorLanes, AMemoIsStoredByItsExitKeyTextLengthAndExistingMemo)
{
    const std::string chinese16 = "\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad"
                                  "\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad";
    const std::string gbk16 = [] {
        std::string s;
        for (int i = 0; i < 16; ++i)
            s += "\xd6\xd0";
        return s;
    }();
    const struct {
        bool existing;  // "old" stands at the bar's first tick
        std::optional<std::string> text;
        EExit exit;
        std::string stored;  // bytes; "" for none
        bool tooLong;
    } cases[] = {
        {false, "Intro", EExit::Enter, "Intro", false},
        {false, "Intro", EExit::Focus, "Intro", false},  // any notice commits a changed text
        {false, "Intro", EExit::Escape, "", false},
        {false, std::string(32, 'a'), EExit::Enter, std::string(32, 'a'), false},
        {false, std::string(33, 'a'), EExit::Enter, "", true},
        {false, chinese16, EExit::Enter, gbk16, false},  // 16 double-byte characters are 32 bytes
        {false, chinese16 + "a", EExit::Enter, "", true},
        {true, std::nullopt, EExit::Enter, "old", false},
        {true, "new", EExit::Tab, "new", false},
        {true, "", EExit::Enter, "", false},  // an emptied memo goes
    };
    const int bar3 = 2 * kBar;
    for (const auto& c : cases) {
        const std::string what = std::string(c.existing ? "existing " : "new ") + (c.text ? "'" + *c.text + "'" : "unchanged") + " " + Name(c.exit);
        if (!TextAt(STI_MEMO, bar3).empty()) {
            Type(STI_MEMO, bar3, "");
        }
        if (c.existing)
            Type(STI_MEMO, bar3, "old");
        ASSERT_EQ(TextAt(STI_MEMO, bar3), c.existing ? "old" : "") << what;
        m_doc->GetUndoStack()->Clear();
        Messages();
        const std::vector<BYTE> before = Bytes();
        DoubleClick(At(STI_MEMO, bar3 + kBar / 2, 0));  // the middle of the bar
        ASSERT_NE(Editor(), nullptr) << what;
        EXPECT_STREQ(Editor()->GetInitialText().c_str(), c.existing ? "old" : "") << what;
        Finish(c.text, c.exit);
        EXPECT_EQ(TextAt(STI_MEMO, bar3), c.stored) << what;
        EXPECT_EQ(Messages(), c.tooLong ? std::vector<std::string>{TooLong(32)} : std::vector<std::string>{}) << what;
        const bool changed = c.stored != (c.existing ? "old" : "");
        EXPECT_EQ(UndoSteps(), changed ? 1 : 0) << what;
        if (changed)
            CheckUndoRedo(before, what.c_str());
    }
}

TEST_F(ConductorLanes, AChordNameIsCheckedAndItsBassSlashNormalisedBeforeItIsStored)
{
    const std::string tooLong = TooLong(16);
    const std::string bad = kiv::LoadResString(IDS_BAD_CHORD_NAME).c_str();
    const struct {
        const char* typed;
        const char* stored;  // "" for none
        std::vector<std::string> messages;
    } cases[] = {
        {"G", "G", {}},
        {"g", "g", {}},
        {"F#m7b5", "F#m7b5", {}},
        {"G/B", "G/B", {}},
        {"Gm7/D", "Gm7/D", {}},
        {"Bb/Ab", "Bb/Ab", {}},
        {"D#/D", "D#/D", {}},
        {"G/Bb7", "G/Bb7", {}},
        {"G on B", "G/B", {}},
        {"H", "", {bad}},
        {"F#m7-5", "", {bad}},
        {"G/G", "", {bad}},
        {"D#/D#", "", {bad}},
        {"G/", "", {bad}},
        {"G/B7", "", {bad}},
        {"Gm7/D on D on DDD", "", {tooLong, bad}},
        {"C7sus4/Bb12345678", "", {tooLong}},  // 17 bytes, a chord name all the same
    };
    const int tick = kBar;
    for (const auto& c : cases) {
        if (!TextAt(STI_CODE_NAME, tick).empty())
            Type(STI_CODE_NAME, tick, "");
        Messages();
        m_doc->GetUndoStack()->Clear();
        Type(STI_CODE_NAME, tick, c.typed);
        EXPECT_EQ(TextAt(STI_CODE_NAME, tick), c.stored) << c.typed;
        EXPECT_EQ(Messages(), c.messages) << c.typed;
        EXPECT_EQ(UndoSteps(), *c.stored ? 1 : 0) << c.typed;
    }
}

// A double click at a chord name's tick but on no label (left of the text) opens an empty editor:
// what is typed there is a new name beside the one at the tick, which stays, and the lane grows
// a line for it.
TEST_F(ConductorLanes, ANewChordNameAtAnotherOnesTickStandsUnderIt)
{
    Type(STI_CODE_NAME, kBar, "C");
    ASSERT_EQ(ShownLines(STI_CODE_NAME, kBar).size(), 1u);
    m_doc->GetUndoStack()->Clear();
    const std::vector<BYTE> before = Bytes();
    DoubleClick(At(STI_CODE_NAME, kBar, 0));
    ASSERT_NE(Editor(), nullptr);
    EXPECT_STREQ(Editor()->GetInitialText().c_str(), "");
    Finish("E", EExit::Enter);
    EXPECT_EQ(TextsAt(STI_CODE_NAME, kBar), (std::vector<std::string>{"C", "E"}));
    EXPECT_EQ(ShownLines(STI_CODE_NAME, kBar).size(), 2u);
    EXPECT_EQ(UndoSteps(), 1);
    CheckUndoRedo(before, "new chord name");
    m_doc->OnCmdMsg(ID_EDIT_UNDO, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(ShownLines(STI_CODE_NAME, kBar).size(), 1u) << "undone";
}

TEST_F(ConductorLanes, AReleaseWithinThreePixelsMovesNothing)
{
    Type(STI_MEMO, kBar, "memo");
    m_doc->GetUndoStack()->Clear();
    const std::vector<BYTE> before = Bytes();
    for (QPoint by : {QPoint(3, 0), QPoint(0, 3), QPoint(-3, -3)}) {
        const QPoint from = At(STI_MEMO, kBar, 5);
        Drag(from, from + by);
        EXPECT_EQ(Bytes(), before);
        EXPECT_EQ(UndoSteps(), 0);
    }
}

TEST_F(ConductorLanes, AMemoDroppedOnAnotherBlinksItAwayAndOneUndoRestoresBoth)
{
    Type(STI_MEMO, kBar, "one");
    Type(STI_MEMO, 3 * kBar, "three");
    m_doc->GetUndoStack()->Clear();
    const std::vector<BYTE> before = Bytes();
    Drag(At(STI_MEMO, 3 * kBar, 5), At(STI_MEMO, kBar, 5));
    ASSERT_TRUE(m_doc->GetEditRequest() != nullptr) << "the other memo blinks";
    DocumentFixture::m_frame.RunCallbackTimer();
    EXPECT_EQ(TextAt(STI_MEMO, kBar), "three");
    EXPECT_EQ(TextAt(STI_MEMO, 3 * kBar), "");
    EXPECT_EQ(CountEvents(STI_MEMO), 1);
    EXPECT_EQ(UndoSteps(), 1);
    CheckUndoRedo(before, "drop on another");
}

TEST_F(ConductorLanes, ADroppedChordNameSnapsToTheGridWhenItIsOn)
{
    for (bool grid : {false, true}) {
        SetGrid(grid ? 4 : 0, grid ? 4 : 0);
        if (!TextAt(STI_CODE_NAME, kBar).empty() || CountEvents(STI_CODE_NAME))
            m_doc->OnCmdMsg(ID_EDIT_UNDO, CN_COMMAND, nullptr, nullptr);
        Type(STI_CODE_NAME, kBar, "C");
        ASSERT_EQ(TextAt(STI_CODE_NAME, kBar), "C");
        // The label's left edge goes 150 ticks right of bar 3's start.
        CTextConductorTrack* lane = Lane(STI_CODE_NAME);
        const int x = lane->TickToRowX(nullptr, 2 * kBar + 150) - lane->TickToRowX(nullptr, kBar);
        const QPoint from = At(STI_CODE_NAME, kBar, 3);
        Drag(from, from + QPoint(x, 0));
        CEventList found(true);
        dynamic_cast<CMusicTrack*>(Song().FindTrack(STI_CODE_NAME))->CollectEventsIn(found, {0, 4 * kBar});
        ASSERT_EQ(found.size(), 1u) << grid;
        const int tick = found.begin()->second->GetTick();
        // Where the label was dropped, within a pixel, or the nearest step of the grid.
        const int step = m_score->GetGridTicks(true);
        const int pixel = lane->RowXToTick(nullptr, lane->TickToRowX(nullptr, 2 * kBar) + 1) - 2 * kBar;
        const int under = 2 * kBar + 150;
        if (grid) {
            EXPECT_EQ(tick % step, 0) << tick;
            EXPECT_LE(std::abs(tick - under), step / 2 + pixel) << tick;
        } else {
            EXPECT_LE(std::abs(tick - under), pixel) << tick;
        }
        m_doc->OnCmdMsg(ID_EDIT_UNDO, CN_COMMAND, nullptr, nullptr);
    }
}

TEST_F(ConductorLanes, RightHeldOnAMemoMovesItBarByBarAndItsReleaseRecordsOneStep)
{
    Type(STI_MEMO, kBar, "memo");
    Click(m_score, At(STI_MEMO, kBar, 5));  // selects it; the lane takes the keys
    m_doc->GetUndoStack()->Clear();
    const std::vector<BYTE> before = Bytes();
    QWidget* widget = m_score->GetWidget();
    for (int i = 0; i < 3; ++i)
        SendKey(widget, QEvent::KeyPress, {Qt::Key_Right, Qt::NoModifier, {}, 0, i > 0});
    EXPECT_EQ(TextAt(STI_MEMO, 4 * kBar), "memo");
    EXPECT_EQ(UndoSteps(), 0) << "nothing recorded while the key is held";
    SendKey(widget, QEvent::KeyRelease, {Qt::Key_Right});
    EXPECT_EQ(UndoSteps(), 1);
    CheckUndoRedo(before, "right held");
}

TEST_F(ConductorLanes, LeftWithTheFirstLabelAtTickZeroMovesNothing)
{
    Type(STI_MEMO, 0, "first");
    Type(STI_MEMO, kBar, "second");
    for (int tick : {0, kBar}) {
        CEventList found(true);
        dynamic_cast<CMusicTrack*>(Song().FindTrack(STI_MEMO))->CollectEventsIn(found, {tick, tick});
        m_doc->SelectEvent(found.begin()->second, tick == 0 ? 1 : 2, nullptr, FALSE);
    }
    m_doc->GetUndoStack()->Clear();
    const std::vector<BYTE> before = Bytes();
    PressKey(m_score, {Qt::Key_Left});
    EXPECT_EQ(Bytes(), before);
    EXPECT_EQ(UndoSteps(), 0);
}

TEST_F(ConductorLanes, TheFirstTempoAndVolumeNeverMove)
{
    for (int id : {STI_TEMPO, STI_VOLUME}) {
        m_doc->GetUndoStack()->Clear();
        const std::vector<BYTE> before = Bytes();
        const QPoint first = At(id, 0, 5);
        Drag(first, first + QPoint(200, 0));
        PressKey(m_score, {Qt::Key_Right});
        EXPECT_EQ(Bytes(), before) << id;
        EXPECT_EQ(UndoSteps(), 0) << id;
    }
}

TEST_F(ConductorLanes, ATempoDraggedOntoAnotherBlinksItAwayAsOneStep)
{
    ReplaceSongTempo(kBar, 400000);
    ReplaceSongTempo(2 * kBar, 300000);
    Song().UpdateEnd(false);
    m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_EVENTS, KIVHINT_ALL_TRACKS));
    Repaint();
    m_doc->GetUndoStack()->Clear();
    const std::vector<BYTE> before = Bytes();
    Drag(At(STI_TEMPO, 2 * kBar, 5), At(STI_TEMPO, kBar, 5));
    DocumentFixture::m_frame.RunCallbackTimer();
    EXPECT_EQ(TempoAt(kBar), 300000);
    EXPECT_EQ(TempoAt(2 * kBar), -1);
    EXPECT_EQ(UndoSteps(), 1);
    CheckUndoRedo(before, "tempo on tempo");
}

TEST_F(ConductorLanes, TheEraserTakesTheLabelUnderItAwayAsOneStepAndPutsTheCaretThere)
{
    Type(STI_MEMO, kBar, "memo");
    ReplaceSongTempo(2 * kBar, 400000);
    Song().UpdateEnd(false);
    m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_EVENTS, KIVHINT_ALL_TRACKS));
    Repaint();
    m_doc->SetEditTool(kEditModeFirstCommand + EDIT_TOOL_ERASER);
    m_doc->GetUndoStack()->Clear();

    const std::vector<BYTE> untouched = Bytes();
    Click(m_score, At(STI_MEMO, 3 * kBar, 5));
    EXPECT_EQ(Bytes(), untouched) << "beside every label nothing goes";
    for (int id : {STI_TEMPO, STI_VOLUME})
        Click(m_score, At(id, 0, 5));
    EXPECT_EQ(Bytes(), untouched) << "the song's first tempo and volume stay";
    EXPECT_EQ(UndoSteps(), 0);

    struct Case {
        const char* name;
        int trackId;
        int tick;
        std::function<bool()> gone;
    };
    const Case cases[] = {
        {"memo", STI_MEMO, kBar, [&] { return TextAt(STI_MEMO, kBar).empty(); }},
        {"tempo", STI_TEMPO, 2 * kBar, [&] { return TempoAt(2 * kBar) == -1; }},
    };
    for (const Case& c : cases) {
        m_doc->GetUndoStack()->Clear();
        const std::vector<BYTE> before = Bytes();
        Click(m_score, At(c.trackId, c.tick, 5));
        EXPECT_TRUE(c.gone()) << c.name;
        EXPECT_EQ(m_score->GetCaretTick(), c.tick) << c.name;
        EXPECT_EQ(Song().GetPosition(CSong::POS_CURRENT), c.tick) << c.name;
        EXPECT_EQ(UndoSteps(), 1) << c.name;
        CheckUndoRedo(before, c.name);
    }
}

TEST_F(ConductorLanes, ToolTipsNameThePlaceADoubleClickWouldSetOffTheBarLines)
{
    m_score->GetRowSet()->EnableTimeSignatureLane(true);
    m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_TRACK_SELECTED));
    Repaint();
    // Tick 3120 is bar 2, beat 3, tick 240 in 4/4; the tempo and volume tips name the 240-tick
    // step nearest the mouse, the time signature's names no place.
    const int tick = kBar + 2 * 480 + 240;
    struct Case {
        int trackId;
        const char* tip;
    };
    const Case cases[] = {
        {STI_TEMPO, "设置节拍 002.03.240"},
        {STI_VOLUME, "设置主音量 002.03.240"},
        {STI_BEAT, "节拍设置"},
    };
    for (const Case& c : cases) {
        SendMouse(m_score, QEvent::MouseMove, Qt::NoButton, At(c.trackId, tick, 1));
        EXPECT_EQ(std::string(m_score->GetToolTipTextShown().c_str()), c.tip) << c.trackId;
        SendMouse(m_score, QEvent::MouseMove, Qt::NoButton, At(c.trackId, 2 * kBar - 1, 0));
        EXPECT_EQ(std::string(m_score->GetToolTipTextShown().c_str()), "") << c.trackId << " on a bar line";
    }
}

// A song of two verses under the first track, whose notes stand at ticks 0, 480, 960 and 1440.
class LyricLane : public ConductorLanes {
protected:
    static constexpr int kLastNote = 1440;

    void ChooseTracks() override
    {
        ConductorLanes::ChooseTracks();
        Song().FindTrack(STI_LYRICS)->SetSelected(true);
        Song().SetVerseCount(2);
        CMidiTrack* target = Song().GetLyricsTargetTrack();
        ASSERT_NE(target, nullptr);
        for (int tick = 0; tick <= kLastNote; tick += 480)
            ASSERT_TRUE(Song().InsertTrackEvent(target, new CMidiEvent(0, target->GetChannel(), tick, MEK_NOTE, 60, 100, 0, 240)));
        Song().UpdateEnd(false);
    }
    CLyricConductorTrack* Lyrics() { return dynamic_cast<CLyricConductorTrack*>(Lane(STI_LYRICS)); }
    // The client point dx right of the tick on the verse's line.
    QPoint OnVerse(int tick, int verse, int dx = 0)
    {
        CLyricConductorTrack* lane = Lyrics();
        const CPoint linear(lane->TickToRowX(nullptr, tick) + dx, lane->GetOrigin().y + verse * lane->GetLaneHeight() + lane->GetLaneHeight() / 2);
        const CPoint client = m_score->LayoutToClient(m_score->LinearToFolded(linear));
        return QPoint(client.x, client.y);
    }
    // The lyrics as {tick, verse, text}.
    std::vector<std::tuple<int, int, std::string>> LyricList()
    {
        std::vector<std::tuple<int, int, std::string>> lyrics;
        CEventList found(true);
        dynamic_cast<CMusicTrack*>(Song().FindTrack(STI_LYRICS))->CollectEventsIn(found, {0, 1000 * kBar});
        for (const auto& [tick, event] : found) {
            auto* midi = dynamic_cast<CMidiEvent*>(event);
            lyrics.emplace_back(midi->GetTick(), midi->GetStem(), std::string(reinterpret_cast<const char*>(midi->GetData()), size_t(midi->GetDataLength())));
        }
        return lyrics;
    }
    void TypeLyric(int tick, int verse, const std::string& text, EExit exit = EExit::Enter)
    {
        DoubleClick(OnVerse(tick, verse));
        Finish(text, exit);
    }
    kiv::CManualTimers m_timers;
};

TEST_F(LyricLane, TheLaneHasALineForEachVerseAndKeepsTheCurrentVerseWithinThem)
{
    CLyricConductorTrack* lane = Lyrics();
    ASSERT_NE(lane, nullptr);
    EXPECT_EQ(lane->GetExtent().cy, 2 * lane->GetLaneHeight());
    // A press on the third line of a four-line area is kept on the last verse.
    SendMouse(m_score, QEvent::MouseButtonPress, Qt::LeftButton, OnVerse(kBar, 1));
    SendMouse(m_score, QEvent::MouseButtonRelease, Qt::LeftButton, OnVerse(kBar, 1));
    EXPECT_EQ(lane->GetCurrentVerse(), 1);
    EXPECT_EQ(lane->VerseLineAt(lane->GetOrigin().y + 2 * lane->GetLaneHeight() + 1), 2);
    Song().SetVerseCount(1);
    m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_LYRIC_LINES, 1));
    Repaint();
    EXPECT_EQ(Lyrics()->GetCurrentVerse(), 0);
    EXPECT_EQ(dynamic_cast<CLyricsTrack*>(Song().FindTrack(STI_LYRICS))->GetCurrentVerse(), 0);
}

// Lyrics stack by verse: one in each verse at one tick is no stack, and the lines stay a text
// line high.
TEST_F(LyricLane, LyricsOfTwoVersesAtOneTickLeaveTheLinesOneTextHigh)
{
    TypeLyric(480, 0, "la");
    TypeLyric(480, 1, "li");
    ASSERT_EQ(LyricList().size(), 2u);
    const int tick = std::get<0>(LyricList()[0]);  // the first tick of the pixel clicked
    EXPECT_EQ(LyricList(), (std::vector<std::tuple<int, int, std::string>>{{tick, 0, "la"}, {tick, 1, "li"}}));
    Repaint();
    CLyricConductorTrack* lane = Lyrics();
    EXPECT_EQ(lane->GetLaneHeight(), lane->GetTextHeight() + 4);
    EXPECT_EQ(lane->GetExtent().cy, 2 * lane->GetLaneHeight());
}

TEST_F(LyricLane, ALyricIsTypedOnTheClickedVerseAtTheGridStepAndEditedInPlace)
{
    SetGrid(4, 4);
    const int step = m_score->GetGridTicks(true);
    const std::vector<BYTE> empty = Bytes();
    // A little after the second note, on the second verse.
    TypeLyric(480 + step / 4, 1, "la");
    EXPECT_EQ(LyricList(), (std::vector<std::tuple<int, int, std::string>>{{480, 1, "la"}}));
    EXPECT_EQ(UndoSteps(), 1);
    CheckUndoRedo(empty, "new lyric");
    m_doc->GetUndoStack()->Clear();
    // Unchanged: nothing; Escape after typing: nothing; changed: replaced; emptied: erased.
    const struct {
        std::optional<std::string> text;
        EExit exit;
        std::string stored;  // "" for erased
    } cases[] = {
        {std::nullopt, EExit::Enter, "la"},
        {"lo", EExit::Escape, "la"},
        {"li", EExit::Focus, "li"},
        {"", EExit::Enter, ""},
    };
    for (const auto& c : cases) {
        if (LyricList().empty())
            TypeLyric(480, 1, "la");
        m_doc->GetUndoStack()->Clear();
        const std::vector<BYTE> before = Bytes();
        DoubleClick(OnVerse(480, 1, 4));
        ASSERT_NE(Editor(), nullptr);
        EXPECT_STREQ(Editor()->GetInitialText().c_str(), "la");
        Finish(c.text, c.exit);
        const auto expected = c.stored.empty() ? std::vector<std::tuple<int, int, std::string>>{}
                                               : std::vector<std::tuple<int, int, std::string>>{{480, 1, c.stored}};
        EXPECT_EQ(LyricList(), expected) << (c.text ? *c.text : "unchanged");
        const bool changed = c.stored != "la";
        EXPECT_EQ(UndoSteps(), changed ? 1 : 0) << (c.text ? *c.text : "unchanged");
        if (changed)
            CheckUndoRedo(before, c.text ? c.text->c_str() : "unchanged");
        if (!LyricList().empty() && std::get<2>(LyricList()[0]) != "la")
            m_doc->OnCmdMsg(ID_EDIT_UNDO, CN_COMMAND, nullptr, nullptr);
    }
}

TEST_F(LyricLane, TabOpensTheEditorUnderTheNextNoteAfterATenthOfASecond)
{
    TypeLyric(0, 0, "one", EExit::Tab);
    EXPECT_EQ(Editor(), nullptr) << "not at once";
    m_timers.Advance(99);
    EXPECT_EQ(Editor(), nullptr);
    m_timers.Advance(1);
    ASSERT_NE(Editor(), nullptr) << "under the note at 480";
    Finish("two", EExit::Tab);
    m_timers.Advance(100);
    ASSERT_NE(Editor(), nullptr);
    Finish("three", EExit::Tab);
    m_timers.Advance(100);
    ASSERT_NE(Editor(), nullptr) << "under the last note";
    // After the part's last note Tab does not end the edit, and nothing follows.
    KeyOn(Editor(), {Qt::Key_Tab, Qt::NoModifier, "\t"});
    EXPECT_NE(Editor(), nullptr);
    Finish("four", EExit::Enter);
    m_timers.Advance(500);
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(LyricList(), (std::vector<std::tuple<int, int, std::string>>{{0, 0, "one"}, {480, 0, "two"}, {960, 0, "three"}, {kLastNote, 0, "four"}}));
}

TEST_F(LyricLane, UpAndDownAndVerticalDragsKeepLyricsWithinTheVerses)
{
    TypeLyric(480, 0, "la");
    ASSERT_EQ(LyricList().size(), 1u);
    const int tick = std::get<0>(LyricList()[0]);  // the first tick of the pixel clicked
    Click(m_score, OnVerse(480, 0, 4));
    m_doc->GetUndoStack()->Clear();
    const struct {
        int key;
        int verse;  // after the key
        int steps;
    } keys[] = {{Qt::Key_Up, 0, 0}, {Qt::Key_Down, 1, 1}, {Qt::Key_Down, 1, 1}, {Qt::Key_Up, 0, 2}};
    for (const auto& k : keys) {
        PressKey(m_score, {k.key});
        EXPECT_EQ(std::get<1>(LyricList().at(0)), k.verse) << k.key;
        EXPECT_EQ(UndoSteps(), k.steps) << k.key;
    }
    // A drag down one line moves it to the second verse; one further down (no third verse)
    // moves nothing.
    const std::vector<BYTE> before = Bytes();
    Drag(OnVerse(480, 0, 4), OnVerse(480, 1, 4));
    EXPECT_EQ(LyricList(), (std::vector<std::tuple<int, int, std::string>>{{tick, 1, "la"}}));
    CheckUndoRedo(before, "drag down");
    const std::vector<BYTE> second = Bytes();
    Drag(OnVerse(480, 1, 4), OnVerse(480, 2, 4));
    EXPECT_EQ(Bytes(), second);
}

// Grid on, a lyric of the first verse on the second note: a double click on its line just right
// of its label, where the grid snaps to its tick, opens the editor on it (one lyric a verse and a
// tick), so that what is typed visibly replaces it; on the second verse's line the editor opens
// empty for a new lyric beside it.
TEST_F(LyricLane, ADoubleClickBesideALyricThatSnapsToItsTickOpensTheEditorOnIt)
{
    SetGrid(1, 1);  // quarters
    const int step = m_score->GetGridTicks(true);
    ASSERT_EQ(step, 480);
    TypeLyric(0, 0, "do");
    TypeLyric(480, 0, "re");
    ASSERT_EQ(LyricList(), (std::vector<std::tuple<int, int, std::string>>{{0, 0, "do"}, {480, 0, "re"}}));
    m_doc->GetUndoStack()->Clear();
    const std::vector<BYTE> before = Bytes();
    const QPoint beside = OnVerse(480 + step / 3, 0);
    DoubleClick(beside);
    ASSERT_FALSE(EventsAt(STI_LYRICS, 480).at(0)->IsSelected()) << "the press is beside re's label, on none";
    ASSERT_NE(Editor(), nullptr);
    EXPECT_STREQ(Editor()->GetInitialText().c_str(), "re");
    Finish("ri", EExit::Enter);
    EXPECT_EQ(LyricList(), (std::vector<std::tuple<int, int, std::string>>{{0, 0, "do"}, {480, 0, "ri"}}));
    EXPECT_EQ(UndoSteps(), 1);
    CheckUndoRedo(before, "re edited beside its label");
    DoubleClick(OnVerse(480 + step / 3, 1));
    ASSERT_NE(Editor(), nullptr);
    EXPECT_STREQ(Editor()->GetInitialText().c_str(), "") << "the second verse holds none at the tick";
    Finish("la", EExit::Enter);
    EXPECT_EQ(LyricList(), (std::vector<std::tuple<int, int, std::string>>{{0, 0, "do"}, {480, 0, "ri"}, {480, 1, "la"}}));
}

// The memo, chord-name and lyric lanes side by side.
class TextLanes : public LyricLane {};

// A text's editor left open with X typed, and a double click on a second text of its lane: the
// first text keeps X, the second gets what is typed next, and nothing else is written, each edit
// one undo step.
TEST_F(TextLanes, ADoubleClickOnASecondTextWhileTheFirstOnesEditorIsOpenEditsEachTheTextOpened)
{
    using Texts = std::vector<std::pair<int, std::string>>;
    const struct {
        const char* name;
        int trackId;
        int second;  // the tick of the second text; the first stands at 0
        std::pair<std::string, std::string> texts;
        std::pair<std::string, std::string> typed;
    } lanes[] = {
        {"memo", STI_MEMO, kBar, {"A", "B"}, {"X", "Y"}},
        {"chord name", STI_CODE_NAME, kBar, {"C", "G"}, {"Am", "Em"}},
        {"lyric", STI_LYRICS, 480, {"do", "re"}, {"ka", "ki"}},
    };
    auto texts = [&](int trackId) {
        Texts all;
        CEventList found(true);
        dynamic_cast<CMusicTrack*>(Song().FindTrack(trackId))->CollectEventsIn(found, {0, 1000 * kBar});
        for (const auto& [at, event] : found) {
            auto* midi = dynamic_cast<CMidiEvent*>(event);
            all.emplace_back(midi->GetTick(), std::string(reinterpret_cast<const char*>(midi->GetData()), size_t(midi->GetDataLength())));
        }
        return all;
    };
    for (const auto& lane : lanes) {
        const bool lyric = lane.trackId == STI_LYRICS;
        auto on = [&](int tick, int dx) { return lyric ? OnVerse(tick, 0, dx) : At(lane.trackId, tick, dx); };
        for (const auto& [tick, text] : {std::pair{0, lane.texts.first}, std::pair{lane.second, lane.texts.second}}) {
            DoubleClick(on(tick, 0));
            Finish(text, EExit::Enter);
        }
        // The texts stand at the first ticks of the pixels clicked.
        const Texts opened = texts(lane.trackId);
        ASSERT_EQ(opened.size(), 2u) << lane.name;
        ASSERT_EQ(opened[0].second, lane.texts.first) << lane.name;
        ASSERT_EQ(opened[1].second, lane.texts.second) << lane.name;
        m_doc->GetUndoStack()->Clear();
        DoubleClick(on(0, 4));
        ASSERT_NE(Editor(), nullptr) << lane.name;
        EXPECT_STREQ(Editor()->GetInitialText().c_str(), lane.texts.first.c_str()) << lane.name;
        Editor()->SetWindowText(lane.typed.first.c_str());
        DoubleClick(on(lane.second, 4));
        ASSERT_NE(Editor(), nullptr) << lane.name;
        EXPECT_STREQ(Editor()->GetInitialText().c_str(), lane.texts.second.c_str()) << lane.name << ": the editor on the second text";
        Finish(lane.typed.second, EExit::Enter);
        EXPECT_EQ(texts(lane.trackId), (Texts{{opened[0].first, lane.typed.first}, {opened[1].first, lane.typed.second}})) << lane.name;
        EXPECT_EQ(UndoSteps(), 2) << lane.name;
    }
}

// An editor for a new text left open with a text typed, and a second double click on the same
// place (on the tempo and master-volume lanes also beside it, left of the bar line, where a new
// one would go to the same tick): the text is stored first, and the second editor opens on it,
// so that what is typed next visibly replaces it rather than standing beside it or silently
// taking its place. A new memo or lyric opens empty, a new tempo change on 120 and a new master
// volume on 100.
TEST_F(TextLanes, ADoubleClickWhereAnOpenEditorsNewTextGoesOpensTheNextEditorOnThatText)
{
    const auto texts = [this](int trackId) {
        std::vector<std::string> all;
        CEventList found(true);
        dynamic_cast<CMusicTrack*>(Song().FindTrack(trackId))->CollectEventsIn(found, {0, 1000 * kBar});
        for (const auto& [at, event] : found)
            if (auto* text = dynamic_cast<CMidiEvent*>(event))
                all.emplace_back(reinterpret_cast<const char*>(text->GetData()), size_t(text->GetDataLength()));
        return all;
    };
    // What the lane holds after its first bar.
    const auto tempos = [] {
        std::vector<std::string> all;
        for (const auto& [end, tempo] : g_tempoMap)
            if (tempo->GetTick() > 0)
                all.emplace_back(CTempoConductorTrack::FormatTempo(tempo->GetTempo()).c_str());
        return all;
    };
    const auto volumes = [this] {
        std::vector<std::string> all;
        for (const auto& [start, part] : VolumeTrack()->GetParts())
            for (const auto& [tick, event] : part->GetEvents())
                if (auto* volume = dynamic_cast<CVolumeEvent*>(event); volume && tick > 0)
                    all.push_back(std::to_string(volume->GetVolume()));
        return all;
    };
    const struct {
        const char* name;
        std::vector<std::function<QPoint()>> places;  // the first double click's, then the second's
        const char* opened;  // a new text's first text
        const char* typed;
        const char* next;
        std::function<std::vector<std::string>()> stored;
    } lanes[] = {
        {"memo", {[&] { return At(STI_MEMO, 2 * kBar + kBar / 2, 0); }}, "", "X", "Y", [&] { return texts(STI_MEMO); }},
        {"lyric", {[&] { return OnVerse(960, 0); }}, "", "X", "Y", [&] { return texts(STI_LYRICS); }},
        {"tempo", {[&] { return At(STI_TEMPO, kBar, 3); }}, "120", "90", "100", tempos},
        {"tempo, beside", {[&] { return At(STI_TEMPO, 2 * kBar, 3); }, [&] { return At(STI_TEMPO, 2 * kBar, -6); }},
         "120", "90", "100", tempos},
        {"master volume", {[&] { return At(STI_VOLUME, kBar, 3); }}, "100", "77", "50", volumes},
        {"master volume, beside", {[&] { return At(STI_VOLUME, 2 * kBar, 3); }, [&] { return At(STI_VOLUME, 2 * kBar, -6); }},
         "100", "77", "50", volumes},
    };
    for (const auto& lane : lanes) {
        // What the lanes held before (the tempo and master-volume cases share them).
        RemoveSongTempo(kBar);
        RemoveSongTempo(2 * kBar);
        VolumeTrack()->RemoveEventAt(kBar, false);
        VolumeTrack()->RemoveEventAt(2 * kBar, false);
        Song().UpdateEnd(false);
        m_doc->GetUndoStack()->Clear();
        DoubleClick(lane.places.front()());
        ASSERT_NE(Editor(), nullptr) << lane.name;
        ASSERT_STREQ(Editor()->GetInitialText().c_str(), lane.opened) << lane.name;
        Editor()->SetWindowText(lane.typed);
        DoubleClick(lane.places.back()());
        ASSERT_NE(Editor(), nullptr) << lane.name;
        EXPECT_STREQ(Editor()->GetInitialText().c_str(), lane.typed) << lane.name;
        Finish(lane.next, EExit::Enter);
        DocumentFixture::m_frame.RunCallbackTimer();  // a text replaced blinks away first
        EXPECT_EQ(lane.stored(), std::vector<std::string>{lane.next}) << lane.name;
        EXPECT_EQ(UndoSteps(), 2) << lane.name;
    }
}

// A file's four texts at one tick (the second bar's first) in each of the memo, chord-name and
// lyric lanes, as stack4.mid holds them: markers M1 to M4, texts C Am F G7, lyrics la li lu lo.
class StackedTexts : public ConductorLanes {
protected:
    static constexpr int kTick = 1920;

    void SetUp() override
    {
        ConductorLanes::SetUp();
        CloseWindow();
        // The notation font spaces the bars as the program does: the second bar in the window.
        m_font.emplace();
        ASSERT_TRUE(m_doc->OnOpenDocument((kiv::test::TestDataPath() + "/score/songs/stack4.mid").c_str()));
        for (int id : {STI_MEMO, STI_CODE_NAME, STI_LYRICS})
            Song().FindTrack(id)->SetSelected(true);
        OpenWindow();
        m_doc->SetEditTool(kEditModeFirstCommand + EDIT_TOOL_ARROW);
        Repaint();
    }
};

// The n-th text of each stack, double-clicked where the window shows it: the editor opens on it
// and Enter changes it alone. The song then holds what setting that text would give, and undo
// and redo give back the bytes before and after.
TEST_F(StackedTexts, TheDoubleClickedTextOfAStackIsTheOneEdited)
{
    const struct {
        const char* name;
        int trackId;
        std::vector<std::string> texts;
        std::string typed;
    } lanes[] = {
        {"memo", STI_MEMO, {"M1", "M2", "M3", "M4"}, "X"},
        {"chord name", STI_CODE_NAME, {"C", "Am", "F", "G7"}, "Dm"},
        {"lyric", STI_LYRICS, {"la", "li", "lu", "lo"}, "ka"},
    };
    for (const auto& lane : lanes)
        for (size_t n = 0; n < lane.texts.size(); ++n) {
            const std::string what = std::string(lane.name) + " " + std::to_string(n + 1);
            ASSERT_EQ(TextsAt(lane.trackId, kTick), lane.texts) << what;
            const std::vector<int> lines = ShownLines(lane.trackId, kTick);
            if (lines.size() != lane.texts.size()) {
                ADD_FAILURE() << what << ": " << lines.size() << " lines of text shown, one for each text expected";
                break;
            }
            m_doc->GetUndoStack()->Clear();
            const std::vector<BYTE> before = Bytes();
            const QPoint at = At(lane.trackId, kTick, 4);
            DoubleClick(QPoint(at.x(), lines[n]));
            ASSERT_NE(Editor(), nullptr) << what;
            for (size_t i = 0; i < lane.texts.size(); ++i)
                EXPECT_EQ(EventsAt(lane.trackId, kTick).at(i)->IsSelected(), i == n) << what << ": the press selects that text alone";
            EXPECT_STREQ(Editor()->GetInitialText().c_str(), lane.texts[n].c_str()) << what;
            Finish(lane.typed, EExit::Enter);
            std::vector<std::string> expected = lane.texts;
            expected[n] = lane.typed;
            EXPECT_EQ(TextsAt(lane.trackId, kTick), expected) << what;
            EXPECT_EQ(UndoSteps(), 1) << what;
            const std::vector<BYTE> after = Bytes();
            m_doc->OnCmdMsg(ID_EDIT_UNDO, CN_COMMAND, nullptr, nullptr);
            EXPECT_TRUE(Bytes() == before) << what << ": undo";
            // The song as setting that one text gives it, to the byte.
            CMidiEvent* edited = EventsAt(lane.trackId, kTick).at(n);
            edited->SetData(reinterpret_cast<const BYTE*>(lane.typed.data()), int(lane.typed.size()));
            EXPECT_TRUE(Bytes() == after) << what << ": nothing else changed";
            edited->SetData(reinterpret_cast<const BYTE*>(lane.texts[n].data()), int(lane.texts[n].size()));
            m_doc->OnCmdMsg(ID_EDIT_REDO, CN_COMMAND, nullptr, nullptr);
            EXPECT_TRUE(Bytes() == after) << what << ": redo";
            m_doc->OnCmdMsg(ID_EDIT_UNDO, CN_COMMAND, nullptr, nullptr);
        }
}

// A lyric moved out of its stack to the next verse, by Down or by a drag a verse down: the stack
// it left needs a line fewer, and the lane's verse lines shrink to it; undo stacks it again.
TEST_F(StackedTexts, ALyricMovedToAnotherVerseLeavesTheLinesAsHighAsTheStackLeft)
{
    Song().SetVerseCount(2);
    m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_LYRIC_LINES, 2));
    CTextConductorTrack* lane = Lane(STI_LYRICS);
    const std::vector<int> lines = ShownLines(STI_LYRICS, kTick);
    ASSERT_EQ(lines.size(), 4u);
    const int stacked = lane->GetLaneHeight();
    ASSERT_EQ(stacked, 4 * lane->GetTextHeight() + 4);
    const struct {
        const char* how;
        size_t n;  // the lyric of the stack moved
        std::function<void(QPoint)> move;
    } moves[] = {
        {"Down", 3, [&](QPoint) { PressKey(m_score, {Qt::Key_Down}); }},
        {"drag", 0, [&](QPoint at) { Drag(at, at + QPoint(0, stacked)); }},
    };
    for (const auto& move : moves) {
        const QPoint at(At(STI_LYRICS, kTick, 4).x(), lines[move.n]);
        const std::string text = TextsAt(STI_LYRICS, kTick).at(move.n);
        SendMouse(m_score, QEvent::MouseButtonPress, Qt::LeftButton, at);
        SendMouse(m_score, QEvent::MouseButtonRelease, Qt::LeftButton, at);
        ASSERT_TRUE(EventsAt(STI_LYRICS, kTick).at(move.n)->IsSelected()) << move.how;
        move.move(at);
        std::vector<std::string> second;
        for (CMidiEvent* lyric : EventsAt(STI_LYRICS, kTick))
            if (lyric->GetStem() == 1)
                second.emplace_back(reinterpret_cast<const char*>(lyric->GetData()), size_t(lyric->GetDataLength()));
        ASSERT_EQ(second, std::vector<std::string>{text}) << move.how << ": the second verse";
        EXPECT_EQ(ShownLines(STI_LYRICS, kTick).size(), 4u) << move.how << ": three lines in the first verse, one in the second";
        EXPECT_EQ(lane->GetLaneHeight(), 3 * lane->GetTextHeight() + 4) << move.how;
        EXPECT_EQ(lane->GetExtent().cy, 2 * lane->GetLaneHeight()) << move.how;
        m_doc->OnCmdMsg(ID_EDIT_UNDO, CN_COMMAND, nullptr, nullptr);
        EXPECT_EQ(ShownLines(STI_LYRICS, kTick), lines) << move.how << ": undone";
        EXPECT_EQ(lane->GetLaneHeight(), stacked) << move.how << ": undone";
    }
}

// The time-signature lane, which only a view that enables it shows.
TEST_F(ConductorLanes, TheTimeSignatureLaneSetsSignaturesThroughTheDialogAndNeverMovesTheFirst)
{
    m_score->GetRowSet()->EnableTimeSignatureLane(true);
    m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_TRACK_SELECTED));
    Repaint();
    ASSERT_NE(Lane(STI_BEAT), nullptr);
    auto signatureAt = [](int tick) {
        int numerator = 0, denominator = 0;
        CBeatMap::GetGlobal()->GetBeatAt(tick, numerator, denominator);
        return numerator * 100 + denominator;
    };
    // A double click in bar 3 offers 4/4 at the bar's start; the user picks 3/4.
    int offered = 0;
    CModalRunner::Get().QueueDialog([&](CDialog& d) {
        auto& dialog = dynamic_cast<CDlgTimeSignature&>(d);
        offered = dialog.m_nNumerator * 100 + dialog.m_nDenominator;
        dialog.m_nNumerator = 3;
        return INT_PTR(IDOK);
    });
    DoubleClick(At(STI_BEAT, 2 * kBar + kBar / 2));
    EXPECT_EQ(offered, 404);
    EXPECT_EQ(signatureAt(2 * kBar), 304);
    EXPECT_EQ(signatureAt(2 * kBar - 1), 404);
    // Right moves it to the next bar's start as one step.
    Click(m_score, At(STI_BEAT, 2 * kBar, 5));
    m_doc->GetUndoStack()->Clear();
    const std::vector<BYTE> before = Bytes();
    PressKey(m_score, {Qt::Key_Right});
    EXPECT_EQ(signatureAt(2 * kBar), 404);
    EXPECT_EQ(signatureAt(3 * kBar), 304);
    EXPECT_EQ(UndoSteps(), 1);
    CheckUndoRedo(before, "signature right");
    // The first signature stays where it is.
    m_doc->GetUndoStack()->Clear();
    const std::vector<BYTE> first = Bytes();
    const QPoint zero = At(STI_BEAT, 0, 5);
    Drag(zero, zero + QPoint(200, 0));
    PressKey(m_score, {Qt::Key_Right});
    EXPECT_EQ(Bytes(), first);
    EXPECT_EQ(UndoSteps(), 0);
}

}  // namespace
}  // namespace kiv::test
