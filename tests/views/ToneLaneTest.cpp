// The tone lane in the piano window: the labels of the shown track's program changes, and their
// editing with the mouse and the arrow keys, each change one undo step with the tones' bank
// selects going along.
#include "CClientDC.h"
#include "CDialogService.h"
#include "CEditRequest.h"
#include "CKivCmdStack.h"
#include "CPart.h"
#include "EEditTool.h"
#include "KeyState.h"
#include "PianoWindowFixture.h"
#include "ToneFiles.h"
#include "ToneLabels.h"
#include "ToneTestUtil.h"
#include "WindowTestSupport.h"

namespace kiv::test {
namespace {

// A program change with its two bank selects, as a song holds them.
struct SToneEvents {
    // The three point to events held by the song and are not owned here. After FindTone a member
    // is null where the tick has no such event.
    CMidiEvent* msb;
    CMidiEvent* lsb;
    CMidiEvent* program;
};

class ToneLane : public PianoWindowFixture {
protected:
    void SetUp() override
    {
        PianoWindowFixture::SetUp();
        // A tool is chosen by command id, the first edit mode command plus the tool's number.
        // Tests that need the eraser or the pencil switch later.
        m_doc->SetEditTool(kEditModeFirstCommand + EDIT_TOOL_ARROW);
        m_track = Track(0);
        // The new song's tone at tick 0 and the end of bar 4, so that the song is long enough.
        m_first = FindTone(m_track, 0);
        ASSERT_NE(m_first.program, nullptr);
        AddNoteTo(m_track, 1920 * 3, 480, 60);
        // Clearing the stack lets the tests count undo steps from 0.
        m_doc->GetUndoStack()->Clear();
    }
    void TearDown() override
    {
        // The map outlives the test and holds a plain pointer to an instrument that the test body
        // owns, so the entry is taken out before the windows go. Erasing does nothing where a test
        // set none.
        g_portInstruments.erase(0);
        PianoWindowFixture::TearDown();
    }
    // The tone of the track at the tick: its program change and the bank selects before it there.
    static SToneEvents FindTone(CMidiTrack* track, int tick)
    {
        SToneEvents found{};
        // The track's events are spread over its parts, so each part is searched at the tick. If a
        // tick held two tones, the later events found would win.
        for (const auto& [start, part] : track->GetParts()) {
            auto [it, stop] = part->GetEvents().equal_range(tick);
            for (; it != stop; ++it) {
                auto* midi = static_cast<CMidiEvent*>(it->second);
                // Controllers 0 and 32 are MIDI's bank select, high and low part. The first value
                // of a control change is its controller number, that of a program change the
                // program.
                if (midi->GetKind() == MEK_CONTROL_CHANGE && midi->GetA() == 0)
                    found.msb = midi;
                else if (midi->GetKind() == MEK_CONTROL_CHANGE && midi->GetA() == 32)
                    found.lsb = midi;
                else if (midi->GetKind() == MEK_PROGRAM_CHANGE)
                    found.program = midi;
            }
        }
        return found;
    }
    // Puts a tone straight into the song under its lock, not through an edit command, so it adds
    // no undo step and the tests count only what the lane does.
    SToneEvents AddTone(CMidiTrack* track, int tick, int program, int msb = 0, int lsb = 0)
    {
        CSongLock lock = Song().Lock();
        CPart* part = Song().PreparePart(track, tick);
        auto add = [&](int kind, int a, int b) {
            auto* event = new CMidiEvent(0, track->GetChannel(), tick, kind, a, b, 0, 0);
            event->SetTrack(track, true);
            Song().AddEventToPart(event, part);
            return event;
        };
        SToneEvents tone;
        // The order matters: events at one tick keep the order in which they were added, and a
        // bank select works on the program change that follows it.
        tone.msb = add(MEK_CONTROL_CHANGE, 0, msb);
        tone.lsb = add(MEK_CONTROL_CHANGE, 32, lsb);
        tone.program = add(MEK_PROGRAM_CHANGE, program, 0);
        Song().UpdateEnd(false);
        return tone;
    }
    // The order of the track's events at the tick, by kind and first value.
    std::vector<std::pair<int, int>> EventsAt(CMidiTrack* track, int tick)
    {
        // Only the kind and the first value are listed, so two tones with different banks look
        // alike here; the bank values are checked through FindTone.
        std::vector<std::pair<int, int>> events;
        for (const auto& [start, part] : track->GetParts()) {
            auto [it, stop] = part->GetEvents().equal_range(tick);
            for (; it != stop; ++it)
                events.push_back({static_cast<CMidiEvent*>(it->second)->GetKind(), static_cast<CMidiEvent*>(it->second)->GetA()});
        }
        return events;
    }
    int UndoCount() { return m_doc->GetUndoStack()->GetCount(); }
    // The client point at the middle of a tone's label.
    CPoint LabelPoint(const CMidiEvent* program)
    {
        // The label's width depends on the text as the lane's font draws it, so a device context
        // of the lane is needed. The rectangle is in layout coordinates and the mouse works in
        // client ones, hence the conversion.
        CClientDC dc(m_lane);
        const CRect label = m_roll->GetToneLabelRect(&dc, program);
        return m_lane->LayoutToClient(label.CenterPoint());
    }
    // The message goes straight to the lane, so the tests need not give it the focus.
    void Key(UINT vk) { m_lane->SendMessage(WM_KEYDOWN, vk, 0); }
    void Mouse(QEvent::Type type, CPoint p) { SendMouse(m_lane, type, Qt::LeftButton, QPoint(p.x, p.y)); }

    CMidiTrack* m_track = nullptr;
    SToneEvents m_first{};
};

// A new song's track at tick 0: its tone, then its expression.
const std::vector<std::pair<int, int>> kTone = {
    {MEK_CONTROL_CHANGE, 0}, {MEK_CONTROL_CHANGE, 32}, {MEK_PROGRAM_CHANGE, 0}, {MEK_CONTROL_CHANGE, 11}};

TEST_F(ToneLane, LabelsNameTheToneWithItsBankUnlessTheBankIsZeroAndTheToneNamed)
{
    using tonetest::Gbk;
    // A tone page has 128 rows, one for each program from 0: here a name for program 0 and 127
    // empty rows. The drum row has a list of notes in brackets before its name, which must not
    // show in the label.
    std::string drumRows = "[36 38 42 44 46 48 49 50 51 52 53 54 55 56 57]" + Gbk("标准鼓") + "\n" + std::string(127, '\n');
    auto instrument = tonetest::LoadBytes("HORIZ_XSB,1\nKIVSX_TN\nTYPE,T\nPAGE,0,Main\nTONE\n" + Gbk("钢琴") + "\n" +
                                          std::string(127, '\n') + "PAGE,1,Var\nTONE\n" + Gbk("亮钢琴") + "\n" +
                                          std::string(127, '\n') + "KIVSX_DRSET\nTYPE,D\nPAGE,127,Kits\nTONE\n" + drumRows);
    // Program 0 in bank 1:0 takes its name from page 1 and shows the bank too, whereas program 5
    // falls on an empty row of page 0 and shows the bank alone.
    const SToneEvents bank1 = AddTone(m_track, 1920, 0, 1, 0);
    const SToneEvents unnamed = AddTone(m_track, 3840, 5);
    struct Case {
        const char* name;
        const CMidiEvent* program;
        const char* withoutDefinition;
        const char* withDefinition;
    } cases[] = {
        {"bank 0:0", m_first.program, "(0:0)", "钢琴"},
        {"bank 1:0", bank1.program, "(1:0)", "亮钢琴(1:0)"},
        {"no name", unnamed.program, "(0:0)", "(0:0)"},
    };
    // The cases run twice on the same events, first with no instrument on the port and then with
    // one, so the differences come from the definition alone.
    for (const Case& c : cases)
        EXPECT_EQ(m_roll->GetToneLabelText(c.program), c.withoutDefinition) << c.name;
    g_portInstruments[0] = instrument.get();
    for (const Case& c : cases)
        EXPECT_EQ(m_roll->GetToneLabelText(c.program), c.withDefinition) << c.name;
    m_tiling->SetTrack(Track(9));
    EXPECT_EQ(m_roll->GetToneLabelText(FindTone(Track(9), 0).program), "标准鼓") << "the drum set's name";
    // The label is drawn 2 pixels right of its tick, in black; a selected one in red.
    m_tiling->SetTrack(m_track);
    m_first.program->SetSelected(true);
    Repaint(m_lane);
    const CPoint label = LabelPoint(m_first.program);
    bool red = false;
    // Strokes of the text cover only some of the pixels, so an area around the label's middle is
    // searched and one pure red pixel is enough. ClientPixel has red in the high byte, unlike a
    // COLORREF.
    for (int x = label.x - 12; x < label.x + 12; ++x)
        for (int y = 4; y < 30; ++y)
            red = red || ClientPixel(m_lane, x, y) == 0xFF0000;
    EXPECT_TRUE(red);
}

// Two tones of the track less than a beat apart: both names can be read, in the lane, neither
// drawn over the other, and each is found where it is drawn.
TEST_F(ToneLane, TonesLessThanABeatApartAreDrawnWhereEachCanBeRead)
{
    using tonetest::Gbk;
    auto instrument = tonetest::LoadBytes("HORIZ_XSB,1\nKIVSX_TN\nTYPE,T\nPAGE,0,Main\nTONE\n" + Gbk("原声大钢琴") + "\n" +
                                          Gbk("明亮的钢琴") + "\n" + std::string(126, '\n'));
    g_portInstruments[0] = instrument.get();
    // Tick 120 is a quarter of a beat of 480, too close for both names on one line. Program 1
    // takes the second row of the page, so the two labels have different names.
    const SToneEvents second = AddTone(m_track, 120, 1);
    Repaint(m_lane);
    CClientDC dc(m_lane);
    const CRect first = m_roll->GetToneLabelRect(&dc, m_first.program);
    const CRect next = m_roll->GetToneLabelRect(&dc, second.program);
    CRect meet;
    EXPECT_FALSE(meet.IntersectRect(first, next)) << "drawn over each other";
    CRect lane;
    m_lane->GetClientRect(&lane);
    for (const CRect& label : {first, next}) {
        const CRect shown(m_lane->LayoutToClient(label.TopLeft()), m_lane->LayoutToClient(label.BottomRight()));
        EXPECT_GE(shown.top, lane.top);
        EXPECT_LE(shown.bottom, lane.bottom);
        // The whole name, not a cut of it: there is room for a line more.
        EXPECT_GE(label.Width(), dc.GetTextExtent(m_roll->GetToneLabelText(m_first.program)).cx / 2);
        // Looking up the middle of each rectangle ties the hit test to the drawing: a label moved
        // to another line must be found there.
        EXPECT_EQ(m_roll->ToneLabelAt(&dc, label.CenterPoint()), label == first ? m_first.program : second.program);
    }
}

// Where labels go on a lane of one or two lines (x and widths in pixels, the gap 3).
TEST(ToneLabelPlaces, EachLabelStepsToTheNextLineOrIsCutToTheRoomBeforeTheNext)
{
    struct Case {
        const char* name;
        int lines;
        std::vector<SToneLabelSpan> spans;
        std::vector<SToneLabelPlace> places;
    } cases[] = {
        {"far apart", 2, {{0, 50}, {100, 50}}, {{0, 50}, {0, 50}}},
        {"the second within the first", 2, {{0, 50}, {10, 50}}, {{0, 50}, {1, 50}}},
        {"a third back on the first line cuts the first", 2, {{0, 50}, {10, 50}, {20, 50}}, {{0, 17}, {1, 50}, {0, 50}}},
        {"one line: cut to the room", 1, {{0, 50}, {10, 50}}, {{0, 7}, {0, 50}}},
        {"one line, one tick: nothing left of the first", 1, {{0, 50}, {0, 50}}, {{0, 0}, {0, 50}}},
        {"after a run the first line again", 2, {{0, 50}, {10, 50}, {100, 30}}, {{0, 50}, {1, 50}, {0, 30}}},
        {"a long first label cut before the next on its line", 2, {{0, 150}, {10, 10}, {30, 20}}, {{0, 27}, {1, 10}, {0, 20}}},
        {"no wider than the most", 2, {{0, 500}}, {{0, kToneLabelMaxWidth}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlaceToneLabels(c.spans, c.lines), c.places) << c.name;
}

TEST_F(ToneLane, ArrowKeysMoveTheShownTracksSelectedTonesByEighthNotesWithTheirBank)
{
    const SToneEvents tone = AddTone(m_track, 100, 7);
    // This one is selected as well but lies on a track that the lane doesn't show.
    const SToneEvents other = AddTone(Track(1), 1920, 9);
    const std::vector<BYTE> before = SongBytes();  // undo leaves nothing selected
    tone.program->SetSelected(true);
    other.program->SetSelected(true);
    Key(VK_RIGHT);
    EXPECT_EQ(tone.program->GetTick(), 240) << "100 + 240 to the nearest eighth";
    EXPECT_EQ(EventsAt(m_track, 240), (std::vector<std::pair<int, int>>{{MEK_CONTROL_CHANGE, 0}, {MEK_CONTROL_CHANGE, 32}, {MEK_PROGRAM_CHANGE, 7}}));
    EXPECT_TRUE(EventsAt(m_track, 100).empty()) << "the bank went along";
    EXPECT_EQ(other.program->GetTick(), 1920) << "another track's tone stays";
    // The unselected tone at tick 0 and the expression beside it are as they were.
    EXPECT_EQ(EventsAt(m_track, 0), kTone);
    // Three events moved, but the key press is one undo step.
    EXPECT_EQ(UndoCount(), 1);
    m_doc->OnEditUndo();
    EXPECT_EQ(SongBytes(), before);
}

TEST_F(ToneLane, KeysThatMoveNothingRecordNothing)
{
    m_first.program->SetSelected(true);
    Key(VK_LEFT);  // the selection starts at tick 0
    EXPECT_EQ(m_first.program->GetTick(), 0);
    // Up has no meaning for a tone in time. Neither this key nor the blocked move to the left may
    // leave an empty step on the undo stack.
    Key(VK_UP);
    EXPECT_EQ(UndoCount(), 0);
    m_first.program->SetSelected(false);
    Key(VK_RIGHT);  // nothing selected
    EXPECT_EQ(UndoCount(), 0);
}

TEST_F(ToneLane, AClickOnALabelSelectsItAloneAndLocatesThere)
{
    const SToneEvents tone = AddTone(m_track, 1920, 3);
    // Another tone is selected beforehand, so that the click has a selection to take away.
    m_first.program->SetSelected(true);
    Repaint(m_lane);
    const CPoint at = LabelPoint(tone.program);
    Mouse(QEvent::MouseButtonPress, at);
    Mouse(QEvent::MouseButtonRelease, at);
    EXPECT_TRUE(tone.program->IsSelected());
    EXPECT_FALSE(m_first.program->IsSelected());
    EXPECT_EQ(Song().GetPosition(CSong::POS_CURRENT), 1920);
    EXPECT_EQ(m_roll->GetCaretTick(), 1920);
    // Selecting and locating change no music, so they are not undoable.
    EXPECT_EQ(UndoCount(), 0);
}

TEST_F(ToneLane, DraggingATonePastAnotherOneMovesItWithItsBank)
{
    const SToneEvents tone = AddTone(m_track, 1920, 3);
    Repaint(m_lane);
    const CPoint at = LabelPoint(tone.program);
    // The distance is worked out from ticks, so the drag ends one bar later at whatever scale the
    // lane has.
    const int dx = m_roll->TickToX(1920 * 2) - m_roll->TickToX(1920);
    Mouse(QEvent::MouseButtonPress, at);
    Mouse(QEvent::MouseMove, CPoint(at.x + 5, at.y));
    Mouse(QEvent::MouseMove, CPoint(at.x + dx, at.y));
    Mouse(QEvent::MouseButtonRelease, CPoint(at.x + dx, at.y));
    EXPECT_EQ(tone.program->GetTick(), 3840);
    EXPECT_EQ(EventsAt(m_track, 3840), (std::vector<std::pair<int, int>>{{MEK_CONTROL_CHANGE, 0}, {MEK_CONTROL_CHANGE, 32}, {MEK_PROGRAM_CHANGE, 3}}));
    EXPECT_EQ(UndoCount(), 1);
    // Nothing lies at tick 3840, so the move is done on release and no edit request stays open,
    // unlike a drop on another tone.
    EXPECT_FALSE(m_doc->IsBusy(CKivDoc::BUSY_EDIT_REQUEST));
}

TEST_F(ToneLane, DroppingAToneOnAnotherReplacesItAfterItBlinksInOneUndoStep)
{
    // Bank 1:2 sets this tone apart from the song's first one, so the checks after the drop can
    // tell which of the two is left.
    const SToneEvents tone = AddTone(m_track, 1920 * 2, 3, 1, 2);
    Repaint(m_lane);
    const std::vector<BYTE> before = SongBytes();
    const CPoint at = LabelPoint(tone.program);
    const int dx = m_roll->TickToX(0) - m_roll->TickToX(1920 * 2);
    Mouse(QEvent::MouseButtonPress, at);
    Mouse(QEvent::MouseMove, CPoint(at.x - 5, at.y));
    Mouse(QEvent::MouseMove, CPoint(at.x + dx, at.y));
    Mouse(QEvent::MouseButtonRelease, CPoint(at.x + dx, at.y));
    // The release leaves the request pending while the doomed events blink. The song is changed
    // only by ApplyEditRequest, which the test calls itself further down.
    CEditRequest* request = m_doc->GetEditRequest();
    ASSERT_NE(request, nullptr);
    ASSERT_NE(request->GetDeleteList(), nullptr);
    // The tone there goes with its bank selects, which the new ones replace.
    std::vector<CMusicEvent*> doomed;
    for (const auto& [tick, event] : *request->GetDeleteList())
        doomed.push_back(event);
    // The expression at tick 0 is not on the list: only the tone and its two bank selects are
    // replaced.
    EXPECT_EQ(doomed, (std::vector<CMusicEvent*>{m_first.msb, m_first.lsb, m_first.program}));
    // The range runs from the drop at 0 to the tone's old place at 3840, as the tone leaves one
    // tick and arrives at the other.
    EXPECT_EQ(request->GetDeleteRange(), (STickRange{0, 3840})) << "both ticks";
    EXPECT_EQ(request->GetInsertRange().from, 0);
    m_doc->ApplyEditRequest(request);
    // The expression stayed and therefore comes first now; the moved events were added after it,
    // still with the bank selects ahead of the program.
    EXPECT_EQ(EventsAt(m_track, 0), (std::vector<std::pair<int, int>>{{MEK_CONTROL_CHANGE, 11}, {MEK_CONTROL_CHANGE, 0}, {MEK_CONTROL_CHANGE, 32}, {MEK_PROGRAM_CHANGE, 3}}));
    EXPECT_EQ(FindTone(m_track, 0).msb->GetB(), 1);
    EXPECT_TRUE(EventsAt(m_track, 3840).empty());
    EXPECT_EQ(UndoCount(), 1);
    m_doc->OnEditUndo();
    EXPECT_EQ(SongBytes(), before);
}

TEST_F(ToneLane, TheEraserDeletesTheToneUnderIt)
{
    const SToneEvents tone = AddTone(m_track, 1920, 3);
    Repaint(m_lane);
    // The same click that selects a tone with the arrow tool deletes it with the eraser.
    m_doc->SetEditTool(kEditModeFirstCommand + EDIT_TOOL_ERASER);
    const CPoint at = LabelPoint(tone.program);
    Mouse(QEvent::MouseButtonPress, at);
    Mouse(QEvent::MouseButtonRelease, at);
    EXPECT_EQ(FindTone(m_track, 1920).program, nullptr);
    EXPECT_EQ(UndoCount(), 1);
}

TEST_F(ToneLane, ADoubleClickOnEmptyTimeMakesAToneOnlyWhenTheDialogSaysOk)
{
    Repaint(m_lane);
    const std::vector<BYTE> before = SongBytes();
    // TickToX gives a layout position, and the mouse needs the client one. The height of 24 is in
    // the lower half of the lane, clear of the upper one.
    const int x = m_lane->LayoutToClient(CPoint(m_roll->TickToX(1000), 0)).x;
    m_dialogs.ok = false;
    SendMouse(m_lane, QEvent::MouseButtonDblClick, Qt::LeftButton, QPoint(x, 24));
    EXPECT_EQ(m_dialogs.opened, 1);
    EXPECT_EQ(UndoCount(), 0);
    EXPECT_EQ(SongBytes(), before) << "the new tone's events went with Cancel";
    m_dialogs.ok = true;
    m_dialogs.toneChosen.program = 5;
    m_dialogs.toneChosen.bankMsb = 1;
    m_dialogs.toneChosen.bankLsb = 2;
    SendMouse(m_lane, QEvent::MouseButtonDblClick, Qt::LeftButton, QPoint(x, 24));
    // The dialog was opened with program 0 on the track's channel, and what was chosen there
    // replaces these before the tone counts as made.
    EXPECT_EQ(m_dialogs.toneShown.program, 0);
    EXPECT_EQ(m_dialogs.toneShown.channel, 0);
    const SToneEvents made = FindTone(m_track, 960);
    ASSERT_NE(made.program, nullptr) << "1000 ticks snap to the eighth at 960";
    EXPECT_EQ(made.program->GetA(), 5);
    EXPECT_EQ(made.msb->GetB(), 1);
    EXPECT_EQ(made.lsb->GetB(), 2);
    EXPECT_EQ(UndoCount(), 1);
    // On a label the dialog edits that tone, as one undo step of its own.
    m_dialogs.toneChosen.program = 6;
    // The label is located again from the new tone, since its place follows from the tick the tone
    // snapped to.
    const CPoint label = LabelPoint(made.program);
    SendMouse(m_lane, QEvent::MouseButtonDblClick, Qt::LeftButton, QPoint(label.x, label.y));
    // The dialog opens with the tone's own values, not the defaults of a new one, and the same
    // event is then changed in place.
    EXPECT_EQ(m_dialogs.toneShown.program, 5);
    EXPECT_EQ(m_dialogs.toneShown.bankMsb, 1);
    EXPECT_EQ(made.program->GetA(), 6);
    EXPECT_EQ(UndoCount(), 2);
}

// The lane edits a tone through the document's dialog service (the program's adds the bank selects
// a track lacks, so that a bank chosen for such a track is not lost).
TEST_F(ToneLane, ADoubleClickedToneGoesToTheDocumentsToneEditWhereItHasOne)
{
    // Records the tones it is asked to edit and answers FALSE, as if cancelled, so the song stays
    // as it is. The other questions are refused too.
    struct FakeCommands : CDialogService {
        std::vector<CMidiEvent*> programs;
        BOOL EditToneEvent(CMidiEvent* program, CMidiEvent*, CMidiEvent*) override
        {
            programs.push_back(program);
            return FALSE;
        }
        bool ChooseNoteColors(CWnd*, COLORREF&, COLORREF&) override { return false; }
        bool AskEventPosition(CWnd*, CMBT&, int, bool) override { return false; }
        bool ChooseTimeSignature(CWnd*, int&, int&) override { return false; }
        bool ChooseKeySignature(CWnd*, int&, bool) override { return false; }
        bool EditHairpin(CWnd*, CTrack*, int&, int&, int&, int&) override { return false; }
        bool AskRepeatCount(CWnd*, int&) override { return false; }
        int EditNoteProperties(CMusicEvent*, CEventList*) override { return IDCANCEL; }
        bool PromptFileName(CString&, UINT, bool, CDocTemplate*) override { return false; }
        bool AskChordJudgement(CWnd*, bool, bool&) override { return false; }
        bool AskChordInput(CWnd*) override { return false; }
        void ChordInputChoices(bool& writeNotes, int& targetTrackId) const override
        {
            writeNotes = false;
            targetTrackId = 15;
        }
    };
    const SToneEvents tone = AddTone(m_track, 1920, 3);
    Repaint(m_lane);
    auto commands = std::make_unique<FakeCommands>();
    // The document takes over the service, so this plain pointer is kept to read the record. It
    // may be used only while the document holds the service.
    FakeCommands* fake = commands.get();
    m_doc->SetDialogService(std::move(commands));
    const CPoint label = LabelPoint(tone.program);
    SendMouse(m_lane, QEvent::MouseButtonDblClick, Qt::LeftButton, QPoint(label.x, label.y));
    EXPECT_EQ(fake->programs, std::vector<CMidiEvent*>{tone.program});
    // The fixture's own dialogs stay closed: the request went to the service set on the document
    // and to nothing else.
    EXPECT_EQ(m_dialogs.opened, 0);
    // The fake is taken away again, and the pointer to it must not be used from here on.
    m_doc->SetDialogService(nullptr);
}

TEST_F(ToneLane, WhileTheToneTrackIsNotSelectedTheMouseLeavesTheLaneAlone)
{
    const SToneEvents tone = AddTone(m_track, 1920, 3);
    // The tone track's selection is the switch for the mouse in this lane. Three uses are tried
    // below: the eraser, the double click and the tip.
    Song().GetToneTrack()->SetSelected(false);
    Repaint(m_lane);
    const CPoint at = LabelPoint(tone.program);
    m_doc->SetEditTool(kEditModeFirstCommand + EDIT_TOOL_ERASER);
    Mouse(QEvent::MouseButtonPress, at);
    Mouse(QEvent::MouseButtonRelease, at);
    // The double click is tried with the arrow tool, the one with which it opens the dialog in the
    // tests above.
    m_doc->SetEditTool(kEditModeFirstCommand + EDIT_TOOL_ARROW);
    SendMouse(m_lane, QEvent::MouseButtonDblClick, Qt::LeftButton, QPoint(at.x, at.y));
    EXPECT_EQ(m_dialogs.opened, 0);
    CString tip;
    EXPECT_FALSE(m_lane->GetToolTipText(0, m_lane->ClientToLayout(at).x, 24, tip));
    // The pointers are compared, so it has to be the very same event and not an equal one made
    // anew.
    EXPECT_EQ(FindTone(m_track, 1920).program, tone.program);
    // The keys still move selected tones.
    tone.program->SetSelected(true);
    // The shown track decides for the keys, not the selection of the tone track, so the tone still
    // moves by an eighth, from 1920 to 2160.
    Key(VK_RIGHT);
    EXPECT_EQ(tone.program->GetTick(), 1920 + 240);
}

TEST_F(ToneLane, TheTipInTheLowerHalfNamesWhereADoubleClickSetsATone)
{
    CString tip;
    // Tick 200 is nearer to 240 than to 0, so the tip names bar 1, beat 1, tick 240, the snapped
    // place and not the one under the mouse.
    const int x = m_roll->TickToX(200);
    EXPECT_TRUE(m_lane->GetToolTipText(0, x, 24, tip));
    EXPECT_EQ(tip, "设置音色 001.01.240");
    EXPECT_FALSE(m_lane->GetToolTipText(0, x, 8, tip)) << "the upper half";
    // With the pencil the same point gives no tip.
    m_doc->SetEditTool(kEditModeFirstCommand + EDIT_TOOL_PENCIL);
    EXPECT_FALSE(m_lane->GetToolTipText(0, x, 24, tip));
}

}  // namespace
}  // namespace kiv::test
