// The drum staff and the guitar TAB row in the score window, driven through injected mouse and
// key messages on the offscreen window over a real document: the voices and heads a drum song
// shows, the song left as it was by showing it, Up and Down on drum notes and frets, fret drags,
// a new drum assignment, and the pencil between the staff and the tablature.
#include "CDrumAssign.h"
#include "CDrumNotationTrack.h"
#include "CDrumNoteItem.h"
#include "CHintParam.h"
#include "CKivCmdStack.h"
#include "CKivDoc.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CScoreItemArray.h"
#include "CStaffInsertTracker.h"
#include "CTabNotationTrack.h"
#include "CTabNoteItem.h"
#include "CUpdateHint.h"
#include "EEditTool.h"
#include "EKivHint.h"
#include "ScoreTestSong.h"
#include "ScoreWindowFixture.h"

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>
#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

namespace kiv::test {
namespace {

class DrumTab : public ScoreWindowFixture {
protected:
    void SetUp() override
    {
        m_dirs = std::make_unique<ScopedProgramDirectories>(ScopedProgramDirectories::kShippedData);
        CDrumAssign::Register();
        ScoreWindowFixture::SetUp();
        m_doc->SetEditTool(kEditModeFirstCommand + EDIT_TOOL_ARROW);
    }
    void TearDown() override
    {
        ScoreWindowFixture::TearDown();
        CDrumAssignBase::SetFactory(nullptr);
        m_dirs.reset();
    }
    void ChooseTracks() override
    {
        ScoreWindowFixture::ChooseTracks();
        Song().FindTrack(STI_TEMPO)->SetSelected(false);
        Prepare();
        m_shownBefore = SongBytes();
    }
    // The song's tracks and notes before the window opens.
    virtual void Prepare() {}
    // Only the tracks a test shows, so that their rows lie in view.
    void ShowOnly(std::initializer_list<int> ids)
    {
        for (CTrack* track : Song().GetTrackList())
            if (track->GetId() >= 0)
                track->SetSelected(false);
        for (int id : ids)
            Song().FindTrack(id)->SetSelected(true);
    }
    // A click on the symbol's middle: it is selected and its row becomes the current one.
    void Click(const RECT& layout)
    {
        const CPoint at = ClientOf(layout);
        Press(at);
        Release(at);
    }
    CMidiTrack* Midi(int id) { return dynamic_cast<CMidiTrack*>(Song().FindTrack(id)); }
    CMidiEvent* Note(CMidiTrack* track, int tick, int key, int length = 480)
    {
        CSongLock lock = Song().Lock();
        auto* note = new CMidiEvent(0, track->GetChannel(), tick, MEK_NOTE, key, 100, 0, length);
        EXPECT_TRUE(Song().InsertTrackEvent(track, note));
        Song().UpdateEnd(false);
        return note;
    }
    template <class Row>
    std::vector<Row*> Rows()
    {
        std::vector<Row*> rows;
        for (CAbstractScoreTrack* row : m_score->GetRowSet()->GetDisplayedRows())
            if (auto* typed = dynamic_cast<Row*>(row))
                rows.push_back(typed);
        return rows;
    }
    void Show()
    {
        m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_BARS, KIVHINT_ALL_TRACKS), nullptr);
        Repaint();
    }
    CPoint ClientOf(const RECT& layout)
    {
        return CRect(layout).CenterPoint() - m_score->GetScrollPosition();
    }
    void Mouse(QEvent::Type type, CPoint p)
    {
        const bool down = type != QEvent::MouseButtonRelease && type != QEvent::MouseMove;
        QWidget* client = m_score->GetClientWidget();
        const QPoint at(p.x, p.y);
        QMouseEvent e(type, QPointF(at), QPointF(client->mapToGlobal(at)), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      down || m_bButton ? Qt::MouseButtons(Qt::LeftButton) : Qt::MouseButtons(), Qt::NoModifier);
        QApplication::sendEvent(client, &e);
    }
    void Press(CPoint p)
    {
        m_bButton = true;
        Mouse(QEvent::MouseButtonPress, p);
    }
    void Move(CPoint p) { Mouse(QEvent::MouseMove, p); }
    void Release(CPoint p)
    {
        m_bButton = false;
        Mouse(QEvent::MouseButtonRelease, p);
    }
    void Key(UINT vk) { m_score->SendMessage(WM_KEYDOWN, vk, 1); }
    int UndoCount() { return m_doc->GetUndoStack()->GetCount(); }
    int Bar(int bar) const { return CKivView::BarStartTick(bar); }

    std::unique_ptr<ScopedProgramDirectories> m_dirs;
    std::vector<BYTE> m_shownBefore;
    bool m_bButton = false;
};

// ---- The drum staff ----

class DrumStaff : public DrumTab {
protected:
    void Prepare() override
    {
        m_drums = Midi(CSong::kDrumTrackId);
        m_drums->SetKind(TK_DRUM);
        ShowOnly({CSong::kDrumTrackId});
        m_clef = m_drums->GetClef(0).GetCode();
        m_kick = Note(m_drums, Bar(1), 36);
        m_hat = Note(m_drums, Bar(1), 42);
        m_tom = Note(m_drums, Bar(1) + 480, 43);   // position 5
        m_crash = Note(m_drums, Bar(1) + 960, 46); // position 14, the top
        m_loose = Note(m_drums, Bar(1) + 1440, 60); // not assigned
    }
    CDrumNotationTrack* Drums()
    {
        const auto rows = Rows<CDrumNotationTrack>();
        return rows.empty() ? nullptr : rows.front();
    }

    CMidiTrack* m_drums = nullptr;
    CMidiEvent* m_kick = nullptr;
    CMidiEvent* m_hat = nullptr;
    CMidiEvent* m_tom = nullptr;
    CMidiEvent* m_crash = nullptr;
    CMidiEvent* m_loose = nullptr;
    int m_clef = 0;
};

TEST_F(DrumStaff, ShowsFeetBelowAndHandsAboveAndLeavesTheSongAsItWas)
{
    Repaint();
    CDrumNotationTrack* drums = Drums();
    ASSERT_NE(drums, nullptr);
    CScoreItemArray* upper = drums->GetStaffItems(CDrumNotationTrack::kUpperVoice);
    CScoreItemArray* lower = drums->GetStaffItems(CDrumNotationTrack::kLowerVoice);
    ASSERT_TRUE(upper && lower);
    auto* kick = dynamic_cast<CDrumNoteItem*>(lower->FindItemOfEvent(m_kick));
    auto* hat = dynamic_cast<CDrumNoteItem*>(upper->FindItemOfEvent(m_hat));
    ASSERT_TRUE(kick && hat);
    EXPECT_EQ(upper->FindItemOfEvent(m_kick), nullptr);
    EXPECT_EQ(kick->GetStem(), 1) << "the feet's stems go down";
    EXPECT_EQ(hat->GetStem(), 0);
    EXPECT_EQ(hat->GetHeadGlyph(), CDrumNoteItem::kCircledCrossHead);
    EXPECT_EQ(kick->GetStep(), 1) << "position 4, the first space";
    EXPECT_EQ(drums->FindItemOfEvent(m_loose), nullptr) << "an unassigned drum is not shown";
    // Showing the song wrote nothing into it, not even the staff's clef.
    EXPECT_EQ(SongBytes(), m_shownBefore);
    EXPECT_EQ(m_drums->GetClef(0).GetCode(), m_clef);
}

TEST_F(DrumStaff, APaintOfTheDrumStaffMeasuresNothing)
{
    Show();
    EXPECT_EQ(MeasuresOfAPaint(), 0);
    m_score->SetLayoutMode(CKivView::LAYOUT_FOLDED);
    EXPECT_EQ(MeasuresOfAPaint(), 0);
}

TEST_F(DrumStaff, UpAndDownStepASelectedDrumToTheNextAssignedPositionAsOneStep)
{
    Repaint();
    ASSERT_NE(Drums(), nullptr);
    auto* tom = dynamic_cast<CDrumNoteItem*>(Drums()->FindItemOfEvent(m_tom));
    ASSERT_NE(tom, nullptr);
    Click(tom->GetHeadRect());
    ASSERT_TRUE(m_tom->IsSelected());
    const std::vector<BYTE> before = BytesWithoutSelection();
    Key(VK_DOWN);
    EXPECT_EQ(m_tom->GetA(), 36) << "position 5 down gives position 4's drum";
    m_doc->OnEditUndo();
    EXPECT_EQ(BytesWithoutSelection(), before);
    // The top position goes no higher, and nothing is recorded.
    Repaint();
    m_doc->ClearSelection(TRUE);
    CMidiEvent* crash = nullptr;
    for (const auto& [start, part] : m_drums->GetParts())
        for (const auto& [tick, event] : part->GetEvents())
            if (auto* note = dynamic_cast<CMidiEvent*>(event); note && note->GetA() == 46)
                crash = note;
    ASSERT_NE(crash, nullptr);
    ASSERT_NE(Drums()->FindItemOfEvent(crash), nullptr);
    Click(dynamic_cast<CDrumNoteItem*>(Drums()->FindItemOfEvent(crash))->GetHeadRect());
    ASSERT_TRUE(crash->IsSelected());
    const int steps = UndoCount();
    const std::vector<BYTE> top = BytesWithoutSelection();
    m_doc->SetModifiedFlag(FALSE);
    Key(VK_UP);
    EXPECT_EQ(crash->GetA(), 46);
    EXPECT_EQ(UndoCount(), steps);
    EXPECT_EQ(BytesWithoutSelection(), top);
    EXPECT_FALSE(m_doc->IsModified()) << "nothing changed";
}

TEST_F(DrumStaff, ARestClickedAtTheMiddleLineGoesToTheHandsAndOneStepLowerToTheFeet)
{
    Repaint();
    CDrumNotationTrack* drums = Drums();
    ASSERT_NE(drums, nullptr);
    const int step = drums->GetStepHeight();
    const int middle = drums->GetStaffOrigin(0).y + drums->GetStaffLineHeight() / 2;
    const int x = drums->TickToRowX(nullptr, Bar(1));
    struct Case {
        int y;
        int voice;
    };
    // The line or space nearest the point decides, as for the note the pencil enters there.
    const Case cases[] = {
        {middle, CDrumNotationTrack::kUpperVoice},
        {middle + step / 2 - 1, CDrumNotationTrack::kUpperVoice},  // still nearest the middle line
        {middle - 7 * step, CDrumNotationTrack::kUpperVoice},   // step 11, the highest position
        {middle + step, CDrumNotationTrack::kLowerVoice},       // step 3, the space below
        {middle + 7 * step, CDrumNotationTrack::kLowerVoice},   // step -3, the lowest position
        {middle - 9 * step, 0},                                 // above every position
        {middle + 9 * step, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(drums->HitVoice(CPoint(x, c.y)), c.voice) << c.y - middle;
}

TEST_F(DrumStaff, ANewAssignmentMovesEachDrumOnceToTheNewDrumOfItsPosition)
{
    Repaint();
    ASSERT_NE(Drums(), nullptr);
    // Positions 4 and 5 exchange their drums; position 12 (the hi-hat) is left empty.
    CDrumAssign changed;
    changed.Parse("35:39:44:41:43:36:45:47:38:48:50:51:-1:49:46");
    {
        CSongLock lock = Song().Lock();
        Drums()->ApplyDrumAssign(changed);
    }
    changed.SetDirty(false);
    EXPECT_EQ(m_kick->GetA(), 43);
    EXPECT_EQ(m_tom->GetA(), 36) << "moved once, not back again";
    EXPECT_EQ(m_hat->GetA(), 42) << "an emptied position takes no drum";
    EXPECT_EQ(m_crash->GetA(), 46);
}

class TwoDrumTracks : public DrumStaff {
protected:
    void Prepare() override
    {
        DrumStaff::Prepare();
        m_second = Midi(10);
        m_second->SetKind(TK_DRUM);
        m_second->SetSelected(true);
        ShowOnly({CSong::kDrumTrackId, 10});
        m_secondLoose = Note(m_second, Bar(1), 60);
    }
    CMidiTrack* m_second = nullptr;
    CMidiEvent* m_secondLoose = nullptr;
};

TEST_F(TwoDrumTracks, ANewAssignmentRedrawsEveryDrumStaff)
{
    Repaint();
    const auto staves = Rows<CDrumNotationTrack>();
    ASSERT_EQ(staves.size(), 2u);
    CDrumAssign confirmed;
    confirmed.Parse("35:39:44:41:36:43:60:47:38:48:50:51:42:49:46");  // position 6: note 60
    CUpdateHintDrumAssign hint({CSong::kDrumTrackId}, STickRange{0, Song().GetSongEnd()}, &confirmed);
    m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_DRUM_ASSIGN, CSong::kDrumTrackId), &hint);
    Repaint();
    EXPECT_NE(staves[0]->FindItemOfEvent(m_loose), nullptr);
    EXPECT_NE(staves[1]->FindItemOfEvent(m_secondLoose), nullptr) << "the staff of another drum track too";
    EXPECT_EQ(staves[1]->FindItemOfEvent(m_secondLoose)->GetStep(), 3);
    confirmed.SetDirty(false);
    dynamic_cast<CDrumAssign*>(Song().GetDrumAssign())->SetDirty(false);
}

// ---- The guitar TAB row ----

class TabRow : public DrumTab {
protected:
    void Prepare() override
    {
        // Four string tracks: strings 1 to 4.
        ShowOnly({0, 2, 3, 4, 5});
        for (int id = 2; id <= 5; ++id) {
            Midi(id)->SetKind(TK_TAB_STRING);
            Midi(id)->SetSelected(true);
        }
        Song().InitDisplayOrder();
        Song().SetTabEnabled(true);
        m_open = Note(Midi(2), Bar(1), 64);        // string 1, fret 0
        m_d4 = Note(Midi(3), Bar(1) + 480, 62);    // string 2, fret 3
        m_top = Note(Midi(2), Bar(1) + 960, 86);   // string 1, fret 22
        m_a2 = Note(Midi(5), Bar(1) + 1440, 45);   // string 4 does not reach it
        m_other = Note(Midi(0), Bar(1), 72);       // not of the group
        // A crescendo over the first bar of string 1's track.
        CSongLock lock = Song().Lock();
        m_hairpin = new CMidiEvent(0, Midi(2)->GetChannel(), Bar(1), MEK_CONTROL_CHANGE, 11, 100, 0, 0);
        m_hairpin->ModifyAttributes().Add(CAttribute(kCrescendoAttribute, Bar(1), 1920, CString()));
        EXPECT_TRUE(Song().InsertTrackEvent(Midi(2), m_hairpin));
    }
    static constexpr int kCrescendoAttribute = 3;
    CTabNotationTrack* Tab()
    {
        const auto rows = Rows<CTabNotationTrack>();
        return rows.empty() ? nullptr : rows.front();
    }
    CTabNoteItem* TabNote(const CMidiEvent* event)
    {
        CScoreItemArray* items = Tab() ? Tab()->GetTabItems() : nullptr;
        return items ? dynamic_cast<CTabNoteItem*>(items->FindItemOfEvent(event)) : nullptr;
    }
    // The TAB note of the event at its current place, found anew after an undo.
    CMidiEvent* NoteOf(CMidiTrack* track, int tick)
    {
        for (const auto& [start, part] : track->GetParts())
            for (const auto& [at, event] : part->GetEvents())
                if (auto* note = dynamic_cast<CMidiEvent*>(event); note && note->GetKind() == MEK_NOTE && note->GetTick() == tick)
                    return note;
        return nullptr;
    }

    CMidiEvent* m_open = nullptr;
    CMidiEvent* m_d4 = nullptr;
    CMidiEvent* m_top = nullptr;
    CMidiEvent* m_a2 = nullptr;
    CMidiEvent* m_other = nullptr;
    CMidiEvent* m_hairpin = nullptr;
};

TEST_F(TabRow, AGroupOfFourStringsFillsStringsOneToFourWithItsOwnNotesOnly)
{
    Repaint();
    CTabNotationTrack* tab = Tab();
    ASSERT_NE(tab, nullptr);
    struct Case {
        CMidiEvent* note;
        int string;
        int fret;
        const char* text;
    };
    const Case cases[] = {{m_open, 1, 0, "0"}, {m_d4, 2, 3, "3"}, {m_top, 1, 22, "22"}, {m_a2, 4, -1, "*"}};
    for (const Case& c : cases) {
        CTabNoteItem* item = TabNote(c.note);
        ASSERT_NE(item, nullptr) << c.note->GetA();
        EXPECT_EQ(item->GetString(), c.string) << c.note->GetA();
        EXPECT_EQ(item->GetFret(), c.fret) << c.note->GetA();
        EXPECT_EQ(CString(item->GetFretText()), CString(c.text)) << c.note->GetA();
    }
    EXPECT_EQ(tab->GetStringTrack(4), Midi(5));
    EXPECT_EQ(tab->GetStringTrack(5), nullptr);
    EXPECT_EQ(TabNote(m_other), nullptr);
    // The numbers stand on their strings' lines of the tablature, six line spacings below the
    // staff.
    const int tabTop = tab->GetStaffOrigin(1).y;
    EXPECT_EQ(tabTop - tab->GetStaffOrigin(0).y, tab->GetStaffLineHeight() + 6 * tab->GetLineSpacing());
    EXPECT_EQ(CRect(TabNote(m_d4)->GetFretRect()).CenterPoint().y, tabTop + tab->GetLineSpacing());
    // Each staff's hairpin is in the span set of the array that holds it.
    for (int staff : {1, 2}) {
        CScoreItemArray* items = tab->GetStaffItems(staff);
        ASSERT_NE(items, nullptr);
        int spans = 0;
        for (CAbstractScoreItem* span : items->GetSpanSet()) {
            EXPECT_EQ(span->GetEvent(), m_hairpin);
            EXPECT_EQ(tab->FindArrayOfItem(span), items) << staff;
            ++spans;
        }
        EXPECT_EQ(spans, 1) << staff;
    }
    EXPECT_EQ(SongBytes(), m_shownBefore);
}

// Eighths and shorter are made otherwise than quarters (a beam will likely take them), and
// pieces are cut from them: every one must still stand on its track's string, never on the
// string where its pitch lies first on the neck.
class TabShortNotes : public TabRow {
protected:
    void Prepare() override
    {
        TabRow::Prepare();
        // String 3's track (G3 open): string 3 is the first choice of none of these pitches.
        CMidiTrack* g = Midi(4);
        const int bar = Bar(3);
        m_short = {
            {Note(g, bar, 64, 240), 1}, {Note(g, bar + 240, 60, 240), 1},  // eighths
            {Note(g, bar + 480, 62, 120), 1}, {Note(g, bar + 600, 64, 120), 1},  // sixteenths
            {Note(g, bar + 720, 60, 120), 1}, {Note(g, bar + 840, 71, 120), 1},
            // An eighth cut in two by string 2's note: both pieces beamed.
            {Note(g, bar + 960, 64, 240), 2},
            // An eighth cut in three by notes of strings 2 and 1 off the sixteenths' grid: the
            // pieces are left out of the beam and made plain.
            {Note(g, bar + 1440, 64, 240), 3},
        };
        m_cutter = Note(Midi(3), bar + 1080, 60, 120);
        Note(Midi(3), bar + 1560, 60, 30);
        Note(Midi(2), bar + 1590, 65, 90);
    }
    struct SShortNote {
        CMidiEvent* event;
        int pieces;
    };
    std::vector<SShortNote> m_short;
    CMidiEvent* m_cutter = nullptr;
};

TEST_F(TabShortNotes, StandOnTheirTracksStringBeamedOrCut)
{
    Repaint();
    CTabNotationTrack* tab = Tab();
    ASSERT_NE(tab, nullptr);
    std::map<const CMidiEvent*, int> pieces;
    int plainPieces = 0;
    for (const auto& [tick, item] : *tab->GetTabItems()) {
        auto* note = dynamic_cast<CTabNoteItem*>(item);
        const CMidiEvent* event = note ? note->GetEvent() : nullptr;
        if (!event || std::none_of(m_short.begin(), m_short.end(), [&](const SShortNote& n) { return n.event == event; }))
            continue;
        ++pieces[event];
        if (note->GetTick() != event->GetTick() && note->GetKind() != SIK_BEAM_NOTE)
            ++plainPieces;
        const int key = event->GetA();
        EXPECT_EQ(note->GetString(), 3) << key << " at " << tick;
        EXPECT_EQ(note->GetChosenString(), 3) << key << " at " << tick;
        EXPECT_EQ(note->GetFret(), key - 55) << key << " at " << tick;
        // Its number stands on the tablature's third line.
        EXPECT_EQ(CRect(note->GetFretRect()).CenterPoint().y, tab->GetStaffOrigin(1).y + 2 * tab->GetLineSpacing())
            << key << " at " << tick;
    }
    for (const SShortNote& n : m_short)
        EXPECT_EQ(pieces[n.event], n.pieces) << n.event->GetA() << " at " << n.event->GetTick();
    EXPECT_EQ(plainPieces, 2);
    auto* cutter = dynamic_cast<CTabNoteItem*>(tab->GetTabItems()->FindItemOfEvent(m_cutter));
    ASSERT_NE(cutter, nullptr);
    EXPECT_EQ(cutter->GetString(), 2);
    EXPECT_EQ(cutter->GetFret(), 1);
    auto* first = dynamic_cast<CTabNoteItem*>(tab->GetTabItems()->FindItemOfEvent(m_short[0].event));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetKind(), SIK_BEAM_NOTE);
}

TEST_F(TabShortNotes, UpOnABeamedFretRaisesItOnItsOwnString)
{
    Repaint();
    CMidiEvent* eighth = m_short[1].event;
    ASSERT_NE(TabNote(eighth), nullptr);
    Click(TabNote(eighth)->GetFretRect());
    ASSERT_TRUE(eighth->IsSelected());
    Key(VK_UP);
    EXPECT_EQ(eighth->GetA(), 61);
    Repaint();
    ASSERT_NE(TabNote(eighth), nullptr);
    EXPECT_EQ(TabNote(eighth)->GetString(), 3);
    EXPECT_EQ(TabNote(eighth)->GetFret(), 6);
}

TEST_F(TabRow, TheTabStaffGoesBelowOrAboveItsStringsAsTheSongKeepsIt)
{
    Repaint();
    auto tabIndex = [&] { return Song().GetDisplayIndex(STI_TAB); };
    const int firstString = Song().GetDisplayIndex(2);
    EXPECT_LT(tabIndex(), firstString);
    m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_TAB_POSITION, 1));
    EXPECT_EQ(Song().GetTabPosition(), CKivSong::kTabBelow);
    EXPECT_GT(tabIndex(), Song().GetDisplayIndex(2));
    Repaint();
    ASSERT_NE(Tab(), nullptr);
    EXPECT_EQ(Tab()->GetStringTrack(1), Midi(2));
    m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_TAB_POSITION, 0));
    EXPECT_EQ(Song().GetTabPosition(), CKivSong::kTabAbove);
    EXPECT_LT(tabIndex(), Song().GetDisplayIndex(2));
}

TEST_F(TabRow, APaintOfTheTabRowMeasuresNothing)
{
    Show();
    ASSERT_NE(Tab(), nullptr);
    EXPECT_EQ(MeasuresOfAPaint(), 0);
    m_score->SetLayoutMode(CKivView::LAYOUT_FOLDED);
    EXPECT_EQ(MeasuresOfAPaint(), 0);
}

// A click on the name of a lane's track in the track list makes that track the song's current
// one. With a TAB group shown (its TAB staff below, four verses), the score shows a lane once its
// track is ticked and only then, however current: never among the staves, never twice.
TEST_F(TabRow, ALaneMadeCurrentShowsOnlyWhenTickedAndOnce)
{
    m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_TAB_POSITION, 1));
    Song().SetVerseCount(4);
    m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_LYRIC_LINES, 4));
    // What the track list does for a click on a name (the tick box as it is) or on a box.
    auto tell = [&](CTrack* track, bool ticked) {
        Song().SetTrackSelected(track->GetId(), ticked);
        const LPARAM value = (LPARAM(ticked ? 1 : 0) << 16) | LPARAM(std::uint16_t(track->GetId()));
        m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_TRACK_SELECTED), reinterpret_cast<CObject*>(value));
        Repaint();
    };
    auto rowsOf = [&](int id) {
        return std::count_if(m_score->GetRowSet()->GetDisplayedRows().begin(), m_score->GetRowSet()->GetDisplayedRows().end(),
                             [id](const CAbstractScoreTrack* row) { return row->GetTrackId() == id; });
    };
    const int lanes[] = {STI_LYRICS, STI_MEMO, STI_CODE_NAME};
    for (int id : lanes)
        tell(Song().FindTrack(id), false);
    for (int id : lanes) {
        SCOPED_TRACE(id);
        CTrack* track = Song().FindTrack(id);
        Song().SetActiveTrack(dynamic_cast<CMidiTrack*>(track));
        tell(track, false);
        for (int lane : lanes)
            EXPECT_EQ(rowsOf(lane), 0) << lane;
    }
    for (int id : lanes) {
        SCOPED_TRACE(id);
        tell(Song().FindTrack(id), true);
        EXPECT_EQ(rowsOf(id), 1);
    }
    // A hidden staff made current is laid out aside when the rows are stacked again (a zoom):
    // the stack is as high as its rows, with no band of a row it does not show.
    tell(Midi(0), false);
    Song().SetActiveTrack(Midi(0));
    Zoom(ID_ZOOM_HORZ_IN);
    Repaint();
    EXPECT_EQ(rowsOf(0), 0);
    const CScoreTrackSet* rows = m_score->GetRowSet();
    int bottom = rows->GetOrigin().y;
    for (CAbstractScoreTrack* row : rows->GetDisplayedRows()) {
        EXPECT_GE(row->GetRect().top, bottom) << row->GetTrackId();
        bottom = row->GetRect().bottom + (row->GetTrackId() == STI_LYRICS ? CScoreTrackSet::kGapAfterLyrics : 0);
    }
    EXPECT_EQ(rows->GetOrigin().y + rows->GetTotalHeight(), bottom);
}

TEST_F(TabRow, DraggingAFretMovesItOnePerFourPixelsAsOneUndoStep)
{
    Repaint();
    ASSERT_NE(TabNote(m_d4), nullptr);
    const CPoint at = ClientOf(TabNote(m_d4)->GetFretRect());
    // Three pixels are not a fret: nothing changes and nothing is recorded.
    const int steps = UndoCount();
    const std::vector<BYTE> before = BytesWithoutSelection();
    Press(at);
    Move(at - CPoint(0, 1));
    Move(at - CPoint(0, 3));
    Release(at - CPoint(0, 3));
    EXPECT_EQ(m_d4->GetA(), 62);
    EXPECT_EQ(UndoCount(), steps);
    EXPECT_EQ(BytesWithoutSelection(), before);
    // Eight pixels up: two frets, two semitones.
    Press(at);
    Move(at - CPoint(0, 4));
    Move(at - CPoint(0, 8));
    EXPECT_TRUE(Tab()->IsDragging());
    // The number stays on its string while its fret changes.
    EXPECT_EQ(ClientOf(TabNote(m_d4)->GetFretRect()), at);
    EXPECT_EQ(CString(TabNote(m_d4)->GetFretText()), CString("5"));
    Release(at - CPoint(0, 8));
    EXPECT_FALSE(Tab()->IsDragging());
    EXPECT_EQ(m_d4->GetA(), 64);
    EXPECT_EQ(UndoCount(), steps + 1);
    Repaint();
    EXPECT_EQ(TabNote(m_d4)->GetFret(), 5);
    EXPECT_EQ(TabNote(m_d4)->GetString(), 2);
    m_doc->OnEditUndo();
    EXPECT_EQ(BytesWithoutSelection(), before);
    Repaint();
    CMidiEvent* back = NoteOf(Midi(3), Bar(1) + 480);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetA(), 62);
    ASSERT_NE(TabNote(back), nullptr);
    EXPECT_EQ(TabNote(back)->GetFret(), 3);
}

// The tablature is rebuilt beside the staff: the number under a drag is deleted with the rest,
// and the row must not go on dragging it (nor a symbol that took its place).
TEST_F(TabRow, ARebuildDuringAFretDragEndsTheDragWithoutAChange)
{
    Repaint();
    ASSERT_NE(TabNote(m_d4), nullptr);
    const CPoint at = ClientOf(TabNote(m_d4)->GetFretRect());
    const int steps = UndoCount();
    Press(at);
    ASSERT_TRUE(Tab()->IsDragging());
    Tab()->Reinterpret({0, Song().GetSongEnd() - 1});
    Move(at - CPoint(0, 4));
    Move(at - CPoint(0, 8));
    Release(at - CPoint(0, 8));
    EXPECT_FALSE(Tab()->IsDragging());
    EXPECT_EQ(m_d4->GetA(), 62);
    EXPECT_EQ(UndoCount(), steps);
    Repaint();
    ASSERT_NE(TabNote(m_d4), nullptr);
    EXPECT_EQ(TabNote(m_d4)->GetFret(), 3);
    EXPECT_EQ(TabNote(m_d4)->GetString(), 2);
}

// A rebuild of a few ticks takes in their whole bar and whatever is tied to it: the events the
// widened bar adds must be read as well, on both staves.
TEST_F(TabRow, ARebuildOfPartOfABarRebuildsTheWholeBarOnBothStaves)
{
    Repaint();
    const auto symbols = [this](int staff) {
        std::vector<std::tuple<int, int, int, const CMidiEvent*>> found;
        for (const auto& [tick, item] : *Tab()->GetStaffItems(staff))
            found.emplace_back(tick, item->GetKind(), item->GetLength(), item->GetEvent());
        return found;
    };
    const auto staffBefore = symbols(1);
    const auto tabBefore = symbols(2);
    ASSERT_NE(TabNote(m_open), nullptr);
    Tab()->Reinterpret({Bar(1) + 700, Bar(1) + 800});
    EXPECT_EQ(symbols(1), staffBefore);
    EXPECT_EQ(symbols(2), tabBefore);
    ASSERT_NE(TabNote(m_open), nullptr);
    EXPECT_EQ(TabNote(m_open)->GetString(), 1);
}

TEST_F(TabRow, UpAndDownChangeTheSelectedFretAndStopAtTheEndsOfTheNeck)
{
    Repaint();
    struct Case {
        CMidiEvent* note;
        UINT vk;
        int key;
        bool recorded;
    };
    // Fret 22 up and fret 0 down stay and record nothing.
    const Case cases[] = {{m_top, VK_UP, 86, false}, {m_open, VK_DOWN, 64, false}, {m_d4, VK_UP, 63, true}};
    for (const Case& c : cases) {
        m_doc->ClearSelection(TRUE);
        ASSERT_NE(TabNote(c.note), nullptr);
        Click(TabNote(c.note)->GetFretRect());
        ASSERT_TRUE(c.note->IsSelected());
        const int steps = UndoCount();
        Key(c.vk);
        EXPECT_EQ(c.note->GetA(), c.key) << c.key;
        EXPECT_EQ(UndoCount(), steps + (c.recorded ? 1 : 0)) << c.key;
        Repaint();
    }
}

TEST_F(TabRow, ThePencilOverTheTablatureWritesATabNoteOfTheNearestString)
{
    Repaint();
    m_doc->SetEditTool(kEditModeFirstCommand + EDIT_TOOL_PENCIL);
    CTabNotationTrack* tab = Tab();
    ASSERT_NE(tab, nullptr);
    const int x = tab->TickToRowX(nullptr, Bar(2)) - m_score->GetScrollPosition().x;
    const CPoint staff(x, tab->GetStaffOrigin(0).y + tab->GetLineSpacing() * 2 - m_score->GetScrollPosition().y);
    Move(staff);
    ASSERT_NE(tab->GetTracker().GetSymbol(), nullptr);
    EXPECT_EQ(tab->GetTracker().GetSymbol()->GetKind(), SIK_SINGLE_NOTE);
    // Just under the tablature's second line: string 2.
    const CPoint second(x, tab->GetStaffOrigin(1).y + tab->GetLineSpacing() + 1 - m_score->GetScrollPosition().y);
    Move(second);
    Move(second);
    auto* floating = dynamic_cast<CTabNoteItem*>(tab->GetTracker().GetSymbol());
    ASSERT_NE(floating, nullptr) << "the floating symbol became a TAB note";
    EXPECT_EQ(floating->GetString(), 2);
    EXPECT_EQ(floating->GetFret(), 0);
    // Dragged up by eight pixels before it drops: fret 2.
    const int steps = UndoCount();
    Press(second);
    Move(second - CPoint(0, 4));
    Move(second - CPoint(0, 8));
    Release(second - CPoint(0, 8));
    EXPECT_EQ(UndoCount(), steps + 1);
    CMidiEvent* written = NoteOf(Midi(3), Bar(2));
    ASSERT_NE(written, nullptr) << "on string 2's track";
    EXPECT_EQ(written->GetA(), 61);
}

}  // namespace
}  // namespace kiv::test
