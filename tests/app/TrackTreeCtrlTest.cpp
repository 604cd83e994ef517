// The track tree on a real document: its rows in the song's display order, what each editor kind
// lets the mouse do (ticks, current track), the mute, solo and record columns with the TAB group,
// renaming as one undo step, and dragging rows to reorder the tracks.
#include "CCmdStack.h"
#include "CDC.h"
#include "CEdit.h"
#include "CHintParam.h"
#include "CKivCmdStack.h"
#include "CMidiTrack.h"
#include "CTrackTreeCtrl.h"
#include "CView.h"
#include "DocumentFixture.h"
#include "EEditorKind.h"
#include "EKivHint.h"
#include "WindowTestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QPixmap>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace kiv::test {
namespace {

// Plays mouse and key events into a track tree control bound to a real document, then compares the
// song, the rows and the recorded notifications with what each test expects. The fixture joins the
// parts: the document reports to TreeFrame, which passes row updates on to the tree, and to
// HintView, which logs the hints. Tests address rows by track id and look the row up at each use,
// because adding the TAB group or dragging shifts row numbers. The tree must be rebuilt and marked
// for an editor kind after the song is changed behind its back.
constexpr int kTabId = STI_TAB;

// The frame the document talks to: the track list's part of it is the tree under test.
class TreeFrame : public FakeMainFrame {
public:
    // Not owned. Null until the fixture has created the tree and again before it destroys it, so
    // both overrides below test it first.
    CTrackTreeCtrl* tree = nullptr;
    // A null sender alone does not identify the tree, as other callers pass null too; the tree
    // must also be in the middle of sending its own update. This keeps a rename typed in the tree
    // from being echoed back to its row.
    bool IsTrackListSender(const CView* sender) const override { return !sender && tree && tree->IsSendingUpdate(); }
    void UpdateTrackRow(int trackId) override
    {
        // The base runs even without a tree, so the fake's own handling is kept beside the real
        // row's refresh.
        FakeMainFrame::UpdateTrackRow(trackId);
        if (tree)
            tree->UpdateTrackRow(trackId);
    }
};

// Keeps every update's code and track, and the value hint 22 carries in place of an object.
class HintView : public CView {
public:
    struct Update {
        int code;
        int track;
        LPARAM value;
    };
    std::vector<Update> updates;
    void OnDraw(CDC*) override {}
    // For KIVHINT_TRACK_SELECTED the object argument is a number in pointer form and must not be
    // dereferenced. Other codes store 0, so no real object pointer is kept after the call.
    void OnUpdate(CView*, LPARAM hint, CObject* hintObject) override
    {
        const CHintParam param(hint);
        updates.push_back({param.code, param.track,
                           param.code == KIVHINT_TRACK_SELECTED ? reinterpret_cast<LPARAM>(hintObject) : 0});
    }
    // Counts since the fixture was set up, not since the last click; a test that wants one click's
    // effect takes the difference of two counts.
    int CountOf(int code) const
    {
        return int(std::count_if(updates.begin(), updates.end(), [code](const Update& u) { return u.code == code; }));
    }

protected:
    // In MFC a view deletes itself here. This one is a member of the fixture, so the empty
    // override keeps it from being deleted as if it were on the heap.
    void PostNcDestroy() override {}
};

// Each test starts with a new song, no TAB staff and the tree marked for the score editor. The
// mouse helpers work in the client coordinates of the tree.
class TrackTree : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        // Replaces the document with one that talks to m_treeFrame, so that its row updates can
        // reach the tree.
        m_doc = std::make_unique<CKivDoc>(m_treeFrame);
        // The unique_ptr owns the document; with auto-delete on, closing it would free it a second
        // time.
        m_doc->m_bAutoDelete = FALSE;
        NewSong();
        // Attached after the song is made, so the log holds no hints from making it.
        m_doc->AddView(&m_view);
        ASSERT_TRUE(m_host.Create(nullptr, "音轨", WS_POPUP | WS_VISIBLE, CRect(0, 0, 320, 720), nullptr, 0));
        ASSERT_TRUE(m_tree.Create(0, CRect(0, 0, 300, 700), &m_host, 1549));
        m_tree.SetColumnWidth(0, 200);
        // Set only once the window exists, and before the first Rebuild, so that updates find a
        // tree able to take them.
        m_treeFrame.tree = &m_tree;
        m_tree.Rebuild(m_doc.get(), true);
        m_tree.MarkRowsForEditor(EDITOR_SCORE, true);
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // Cleared first, so an update sent during the teardown cannot reach a destroyed tree.
        m_treeFrame.tree = nullptr;
        m_tree.DestroyWindow();
        m_host.DestroyWindow();
        // The view is a member of this class and goes before the base fixture's members; detaching
        // it leaves the document no pointer to a dead view.
        m_doc->RemoveView(&m_view);
        QCoreApplication::processEvents();
        DocumentFixture::TearDown();
    }
    // Tracks 11 to 16 become the strings of a TAB staff shown above them.
    void MakeTabStaff()
    {
        // Ids count from 0 and labels from 1, so ids 10 to 15 are the rows Tr 11 to Tr 16.
        for (int id = 10; id <= 15; ++id)
            Song().FindTrack(id)->SetKind(TK_TAB_STRING);
        Song().SetTabEnabled(true);
        // The kinds were changed directly in the song, so the rows are built again to gain the
        // group row, then marked so that their ticks fit the score editor.
        m_tree.Rebuild(m_doc.get(), true);
        m_tree.MarkRowsForEditor(EDITOR_SCORE, true);
    }
    // Null for a conductor lane or another track that is not a CMidiTrack; the tests pass ids of
    // ordinary tracks.
    CMidiTrack* Midi(int id) { return dynamic_cast<CMidiTrack*>(Song().FindTrack(id)); }
    int RowOf(int id) const { return m_tree.FindTrackRow(id); }
    int Row() const { return m_tree.GetRowHeight(); }
    QPoint Cell(int id, int column) const
    {
        CRect cell;
        m_tree.GetSubItemRect(RowOf(id), column, LVIR_BOUNDS, &cell);
        return QPoint(cell.CenterPoint().x, cell.CenterPoint().y);
    }
    QPoint Icon(int id) const
    {
        CRect icon;
        m_tree.GetItemRect(RowOf(id), &icon, LVIR_ICON);
        return QPoint(icon.CenterPoint().x, icon.CenterPoint().y);
    }
    // 20 pixels into the label, to land on the text whatever the column's width. Drags start here
    // and double clicks for renaming go here.
    QPoint Label(int id) const
    {
        CRect label;
        m_tree.GetItemRect(RowOf(id), &label, LVIR_LABEL);
        return QPoint(label.left + 20, label.CenterPoint().y);
    }
    void ClickColumn(int id, int column) { Click(&m_tree, column == 0 ? Label(id) : Cell(id, column)); }
    // The order in which Qt delivers a double click: the second press arrives as
    // MouseButtonDblClick. The first press and release therefore act as an ordinary click before
    // the double click is seen.
    void DoubleClick(QPoint p)
    {
        SendMouse(&m_tree, QEvent::MouseButtonPress, Qt::LeftButton, p);
        SendMouse(&m_tree, QEvent::MouseButtonRelease, Qt::LeftButton, p);
        SendMouse(&m_tree, QEvent::MouseButtonDblClick, Qt::LeftButton, p);
        SendMouse(&m_tree, QEvent::MouseButtonRelease, Qt::LeftButton, p);
    }
    // The caller works out the target before the press, so it is a position in the old row order.
    // The short 6-pixel step comes first, so the tree sees the drag begin near its source before
    // the pointer jumps to the target.
    void Drag(int fromId, QPoint to)
    {
        const QPoint from = Label(fromId);
        SendMouse(&m_tree, QEvent::MouseButtonPress, Qt::LeftButton, from);
        QWidget* client = m_tree.GetClientWidget();
        for (QPoint p : {from + QPoint(0, 6), to}) {
            // A move has no button of its own but reports the left one as held; without that it
            // would be plain hovering, not a drag.
            QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(client->mapToGlobal(p)), Qt::NoButton, Qt::LeftButton,
                          Qt::NoModifier);
            QApplication::sendEvent(client, &e);
        }
        SendMouse(&m_tree, QEvent::MouseButtonRelease, Qt::LeftButton, to);
    }
    // Takes a plain function pointer, so the lambdas passed in cannot capture. Tracks that are not
    // CMidiTrack are left out of the set.
    std::set<int> Ids(bool (*test)(CMidiTrack*))
    {
        std::set<int> ids;
        for (CTrack* track : Song().GetTracks())
            if (auto* midi = dynamic_cast<CMidiTrack*>(track); midi && test(midi))
                ids.insert(midi->GetId());
        return ids;
    }
    std::set<int> Muted() { return Ids([](CMidiTrack* t) { return t->IsMuted(); }); }
    std::set<int> Solo() { return Ids([](CMidiTrack* t) { return t->IsSolo(); }); }
    std::set<int> Record() { return Ids([](CMidiTrack* t) { return t->IsRecord(); }); }
    // The grabbed image is in device pixels: at a ratio of 2 the point (10, 5) is read at (20,
    // 10). The mask drops the alpha byte so that only the colour is compared.
    QRgb Pixel(QPoint p) const
    {
        const QImage image = m_tree.GetClientWidget()->grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        return image.pixel(int(p.x() * ratio), int(p.y() * ratio)) & 0xFFFFFF;
    }

    TreeFrame m_treeFrame;
    HintView m_view;
    CWnd m_host;
    CTrackTreeCtrl m_tree;
};

// Must name the same ids as the loop in MakeTabStaff.
const std::set<int> kStrings = {10, 11, 12, 13, 14, 15};

TEST_F(TrackTree, RowsFollowTheDisplayOrderWithTheTabGroupAboveItsIndentedStrings)
{
    std::vector<std::string> labels;
    for (int row = 0; row < 9; ++row)
        labels.push_back(m_tree.GetItemText(row, 0).c_str());
    const std::string first = std::string("Tr 1: ") + Song().FindTrack(0)->GetName().c_str();
    const std::string second = std::string("Tr 2: ") + Song().FindTrack(1)->GetName().c_str();
    EXPECT_EQ(labels, (std::vector<std::string>{"主音量", "调子", "备注", "代码名", "拍子", "音色", first, "歌词", second}));
    // Six conductor lanes, the lyrics and sixteen tracks: 6 + 1 + 16 = 23. The TAB group's row
    // comes on top of these once the staff exists.
    EXPECT_EQ(m_tree.GetItemCount(), 23);
    EXPECT_EQ(m_tree.GetRow(RowOf(0)).image, CTrackTreeCtrl::IMAGE_TICKED);
    EXPECT_EQ(m_tree.GetRow(RowOf(STI_MEMO)).image, CTrackTreeCtrl::IMAGE_UNTICKED);

    MakeTabStaff();
    const int group = RowOf(kTabId);
    EXPECT_EQ(group, RowOf(10) - 1);
    EXPECT_EQ(m_tree.GetItemText(group, 0), "TAB Tr11 - Tr16");
    EXPECT_EQ(m_tree.GetRow(group).image, CTrackTreeCtrl::IMAGE_TAB);
    EXPECT_EQ(m_tree.GetIndent(group), 0);
    for (int id : kStrings)
        EXPECT_EQ(m_tree.GetIndent(RowOf(id)), 1) << id;
    EXPECT_EQ(m_tree.GetIndent(RowOf(9)), 0);
}

TEST_F(TrackTree, EachEditorKindDecidesWhichRowsReactAndWhichTicksCanBeClicked)
{
    MakeTabStaff();
    // selectable means that the row reacts to a click, enabled that its tick can be flipped. Track
    // 0 in the piano roll is true, false: the click leaves its tick alone and makes it the current
    // track.
    struct Case {
        int kind;
        int id;
        bool selectable;
        bool enabled;
    } cases[] = {
        {EDITOR_SCORE, 0, true, true},        {EDITOR_SCORE, STI_TEMPO, true, true},
        {EDITOR_SCORE, STI_BEAT, false, false}, {EDITOR_SCORE, STI_LYRICS, true, true},
        {EDITOR_SCORE, kTabId, true, true},   {EDITOR_SCORE, 11, true, true},
        {EDITOR_PIANO_ROLL, 0, true, false},  {EDITOR_PIANO_ROLL, STI_TEMPO, true, true},
        {EDITOR_PIANO_ROLL, STI_BEAT, true, true}, {EDITOR_PIANO_ROLL, STI_LYRICS, false, false},
        {EDITOR_PIANO_ROLL, kTabId, false, false}, {EDITOR_PIANO_ROLL, 11, true, false},
        {EDITOR_EVENT_LIST, 0, true, false},  {EDITOR_EVENT_LIST, STI_TEMPO, true, false},
        {EDITOR_EVENT_LIST, STI_MEMO, false, false}, {EDITOR_EVENT_LIST, STI_CODE_NAME, false, false},
        {EDITOR_EVENT_LIST, STI_TONE, false, false}, {EDITOR_EVENT_LIST, kTabId, false, false},
        {EDITOR_EVENT_LIST, STI_BEAT, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "editor " << c.kind << " track " << c.id);
        m_tree.MarkRowsForEditor(c.kind, true);
        CTrack* track = Song().FindTrack(c.id);
        EXPECT_EQ(m_tree.IsRowSelectable(track), c.selectable);
        EXPECT_EQ(m_tree.IsRowEnabled(track), c.enabled);
        const int image = m_tree.GetRow(RowOf(c.id)).image;
        // Relies on the order of the image constants: the greyed pictures come after IMAGE_TAB,
        // the live ones up to and including it.
        EXPECT_EQ(image > CTrackTreeCtrl::IMAGE_TAB, !c.enabled) << "the tick shows whether it can be clicked";

        // Through the mouse, on the tick: it flips only when enabled; a row that reacts but whose
        // tick is disabled becomes the current track.
        Song().SetActiveTrack(nullptr);
        // Read after the active track is cleared, so a track found active below was made so by
        // this click and not by an earlier case.
        const bool before = track->IsSelected();
        const int hints = m_view.CountOf(KIVHINT_TRACK_SELECTED);
        Click(&m_tree, Icon(c.id));
        // The group's tick acts on its strings, so its own selected flag is not checked here.
        if (c.id != kTabId) {
            EXPECT_EQ(track->IsSelected(), c.selectable && c.enabled ? !before : before);
        }
        // A row that reacts sends the hint whether its tick flips or it only becomes current; a
        // row that does not react sends none.
        EXPECT_EQ(m_view.CountOf(KIVHINT_TRACK_SELECTED) > hints, c.selectable);
        if (c.selectable && !c.enabled && dynamic_cast<CMidiTrack*>(track)) {
            EXPECT_EQ(Song().GetActiveTrack(), track);
        }
        // Clicked again because the song is shared by all cases: a tick left off would change what
        // later cases start from.
        if (c.selectable && c.enabled && track->IsSelected() != before)
            Click(&m_tree, Icon(c.id));  // back as it was
    }
    // A busy document takes no ticks: the click only makes the track current.
    m_tree.MarkRowsForEditor(EDITOR_SCORE, true);
    m_doc->SetEditLock(1, FALSE);
    // The lock is set after the rows were marked, and IsRowEnabled must reflect it without another
    // MarkRowsForEditor.
    EXPECT_FALSE(m_tree.IsRowEnabled(Song().FindTrack(2)));
    Click(&m_tree, Icon(2));
    EXPECT_TRUE(Song().FindTrack(2)->IsSelected());
    EXPECT_EQ(Song().GetActiveTrack(), Song().FindTrack(2));
    const HintView::Update& last = m_view.updates.back();
    EXPECT_EQ(last.code, KIVHINT_TRACK_SELECTED);
    // For track 2 the value is 65536 + 2 = 65538: the flag in the high word, the id in the low
    // one.
    EXPECT_EQ(last.value, LPARAM((1 << 16) | 2)) << "the selected flag and the id";
    m_doc->SetEditLock(0, FALSE);
}

TEST_F(TrackTree, ATickThatWouldLeaveNoTrackSelectedIsRefused)
{
    MakeTabStaff();
    // Sets the flags in the song itself, past the tree's refusal, so any starting set is possible;
    // lanes not in the set are cleared too. The rebuild brings the ticks into line.
    auto selectOnly = [this](std::set<int> ids) {
        for (CTrack* track : Song().GetTracks())
            track->SetSelected(ids.count(track->GetId()) != 0);
        m_tree.Rebuild(m_doc.get(), true);
    };
    // changes is false where the click is refused. The last case is the exception to the rule: a
    // single string may be unticked although nothing stays selected, while the group's tick may
    // not clear all six.
    struct Case {
        const char* what;
        std::set<int> selected;
        int click;
        bool changes;
    } cases[] = {
        {"the only selected track", {0}, 0, false},
        {"one of two", {0, 1}, 0, true},
        {"an unselected track is always ticked", {0}, 3, true},
        {"the strings when nothing else is selected", kStrings, kTabId, false},
        {"the strings beside another track", {0, 10, 11, 12, 13, 14, 15}, kTabId, true},
        {"the only string", {12}, 12, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        selectOnly(c.selected);
        Click(&m_tree, Icon(c.click));
        // String 10 stands for the whole group. With {0, 10 to 15} and a click on the group it was
        // selected and must end cleared; with the strings alone it must stay selected.
        const CTrack* clicked = c.click == kTabId ? Song().FindTrack(10) : Song().FindTrack(c.click);
        const bool wasSelected = c.selected.count(c.click == kTabId ? 10 : c.click) != 0;
        EXPECT_EQ(clicked->IsSelected(), c.changes ? !wasSelected : wasSelected);
    }
    // The group's tick selects all six strings unless all six are selected already.
    selectOnly({0, 10, 12});
    // Two of the six strings are selected here, so the click adds the other four instead of
    // clearing the two.
    Click(&m_tree, Icon(kTabId));
    for (int id : kStrings)
        EXPECT_TRUE(Song().FindTrack(id)->IsSelected()) << id;
    EXPECT_FALSE(m_tree.IsRowFlagClear(RowOf(12)));
    // The group row has no ticked form; its picture stays the same however many strings are
    // selected.
    EXPECT_EQ(m_tree.GetRow(RowOf(kTabId)).image, CTrackTreeCtrl::IMAGE_TAB);
}

TEST_F(TrackTree, MuteSoloAndRecordColumnsWithTheTabGroupActingForItsStrings)
{
    MakeTabStaff();
    using C = CTrackTreeCtrl;
    const std::set<int> none;
    // The steps build on each other: each starts from the state the one before left, so their
    // order matters. Clicking mute on string 12 while all six are muted leaves {12}, not the other
    // five, and a second click clears it.
    struct Step {
        int id;
        int column;
        std::set<int> muted, solo, record;
    } steps[] = {
        {0, C::COLUMN_MUTE, {0}, none, none},
        {0, C::COLUMN_MUTE, none, none, none},
        {11, C::COLUMN_MUTE, {11}, none, none},
        {kTabId, C::COLUMN_MUTE, kStrings, none, none},  // some muted: all six
        {kTabId, C::COLUMN_MUTE, none, none, none},
        {kTabId, C::COLUMN_MUTE, kStrings, none, none},
        {12, C::COLUMN_MUTE, {12}, none, none},  // the only one muted
        {12, C::COLUMN_MUTE, none, none, none},
        {kTabId, C::COLUMN_SOLO, none, kStrings, none},
        {kTabId, C::COLUMN_SOLO, none, none, none},
        {3, C::COLUMN_SOLO, none, {3}, none},
        {3, C::COLUMN_SOLO, none, none, none},
        {0, C::COLUMN_RECORD, none, none, {0}},
        {1, C::COLUMN_RECORD, none, none, {1}},  // one record target
        {1, C::COLUMN_RECORD, none, none, none},
        {9, C::COLUMN_RECORD, none, none, none},  // the drum track: never
        {11, C::COLUMN_RECORD, none, none, none},  // a string alone: never
        {kTabId, C::COLUMN_RECORD, none, none, kStrings},
        {0, C::COLUMN_RECORD, none, none, {0}},  // the strings give way
        {kTabId, C::COLUMN_RECORD, none, none, kStrings},
        {kTabId, C::COLUMN_RECORD, none, none, none},
        {STI_TEMPO, C::COLUMN_MUTE, none, none, none},  // a conductor lane has none of these
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "column " << s.column << " of track " << s.id);
        // Taken before the click, as the fake's count only grows from step to step.
        const int mixer = m_treeFrame.CountOf("RefreshMixerStrips");
        ClickColumn(s.id, s.column);
        EXPECT_EQ(Muted(), s.muted);
        EXPECT_EQ(Solo(), s.solo);
        EXPECT_EQ(Record(), s.record);
        EXPECT_EQ(Song().IsSoloActive(), !s.solo.empty());
        const bool acted = s.id >= 0 || s.id == kTabId;
        // The two refused record clicks, on track 9 and on a lone string, must not refresh the
        // mixer even though the rows are ordinary tracks.
        const bool nothing = s.column == C::COLUMN_RECORD && (s.id == 9 || s.id == 11);
        // One refresh for each click that acts, also when the group changes six strings at once.
        EXPECT_EQ(m_treeFrame.CountOf("RefreshMixerStrips") - mixer, acted && !nothing ? 1 : 0);
    }
    EXPECT_EQ(Song().GetActiveTrack(), Song().FindTrack(STI_TEMPO)) << "its click made it current";
}

TEST_F(TrackTree, ARenameIsOneUndoStepThatUndoAndRedoTakeBackAndForth)
{
    CMidiTrack* third = Midi(2);
    const CString oldName = third->GetName();
    // The whole song is compared as bytes, so undo and redo are shown to restore everything saved,
    // not only the name.
    const std::vector<BYTE> before = SongBytes();
    // Cleared so that the modified flag checked below can only come from the rename.
    m_doc->SetModifiedFlag(FALSE);
    DoubleClick(Label(2));
    CEdit* edit = m_tree.GetEditControl();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetText(), oldName) << "the name without its prefix";
    EXPECT_EQ(edit->GetLimitText(), CTrackTreeCtrl::kMaxNameBytes);
    edit->SetWindowText("长笛");
    PressKey(edit, {Qt::Key_Return});
    EXPECT_EQ(m_tree.GetEditControl(), nullptr);
    EXPECT_EQ(third->GetName(), "长笛");
    EXPECT_EQ(m_tree.GetItemText(RowOf(2), 0), "Tr 3: 长笛");
    EXPECT_EQ(m_doc->GetUndoStack()->GetCount(), 1);
    EXPECT_TRUE(m_doc->IsModified());
    ASSERT_FALSE(m_view.updates.empty());
    EXPECT_EQ(m_view.updates.back().code, KIVHINT_TRACK_NAME);
    EXPECT_EQ(m_view.updates.back().track, 2);
    // TreeFrame::IsTrackListSender answers true while the tree sends, so the document leaves the
    // row to the tree.
    EXPECT_TRUE(m_treeFrame.updatedTrackRows.empty()) << "the list's own rename does not come back to it";
    EXPECT_EQ(m_treeFrame.CountOf("RefreshMixerStrips"), 1);
    const std::vector<BYTE> renamed = SongBytes();
    EXPECT_NE(renamed, before);

    m_doc->OnEditUndo();
    EXPECT_EQ(SongBytes(), before);
    EXPECT_EQ(m_tree.GetItemText(RowOf(2), 0), CString("Tr 3: ") + oldName);
    m_doc->OnEditRedo();
    EXPECT_EQ(SongBytes(), renamed);
    EXPECT_EQ(m_tree.GetItemText(RowOf(2), 0), "Tr 3: 长笛");

    // The same name again records nothing; Esc keeps the old one.
    DoubleClick(Label(2));
    ASSERT_NE(m_tree.GetEditControl(), nullptr);
    PressKey(m_tree.GetEditControl(), {Qt::Key_Return});
    DoubleClick(Label(2));
    ASSERT_NE(m_tree.GetEditControl(), nullptr);
    m_tree.GetEditControl()->SetWindowText("别的");
    PressKey(m_tree.GetEditControl(), {Qt::Key_Escape});
    EXPECT_EQ(third->GetName(), "长笛");
    // Still the one step of the first rename: neither the unchanged name nor the cancelled edit
    // added another.
    EXPECT_EQ(m_doc->GetUndoStack()->GetCount(), 1);
}

TEST_F(TrackTree, ANewNameStopsAtTheSongFilesLengthAndSomeRowsTakeNoRename)
{
    DoubleClick(Label(4));
    CEdit* edit = m_tree.GetEditControl();
    ASSERT_NE(edit, nullptr);
    edit->SetWindowText("");
    // Typed key by key because an edit control's limit holds for typed input, while in Win32
    // SetWindowText goes past it. Of the 40 characters 31 fit, 31 x 2 = 62 bytes, and the rest are
    // dropped without splitting a character.
    for (int i = 0; i < 40; ++i)
        PressKey(edit, {0, Qt::NoModifier, QStringLiteral("音")});
    PressKey(edit, {Qt::Key_Return});
    std::string expected;
    for (int i = 0; i < 31; ++i)
        expected += "音";
    EXPECT_EQ(Midi(4)->GetName(), expected.c_str()) << "31 characters of two bytes each";

    MakeTabStaff();
    DoubleClick(Label(kTabId));
    EXPECT_EQ(m_tree.GetEditControl(), nullptr) << "the TAB group's label is no name";
    m_doc->SetEditLock(1, FALSE);
    DoubleClick(Label(5));
    EXPECT_EQ(m_tree.GetEditControl(), nullptr) << "not while the document is busy";
    // Released before the next check, so that the refusal there comes from the editor kind alone.
    m_doc->SetEditLock(0, FALSE);
    m_tree.MarkRowsForEditor(EDITOR_PIANO_ROLL, true);
    DoubleClick(Label(STI_LYRICS));
    EXPECT_EQ(m_tree.GetEditControl(), nullptr) << "not on a row the editor does not react to";
}

TEST_F(TrackTree, DraggingReordersTheSongAndTheTabGroupMovesWithItsStrings)
{
    MakeTabStaff();
    m_doc->SetModifiedFlag(FALSE);
    Drag(kTabId, Label(1));
    // The lanes, track 0 and the lyrics (-6) keep their places; the group and its six strings now
    // stand just before track 1, the row they were dropped on, and the other tracks follow in
    // their old order.
    std::vector<int> expected = {-4, -1, -5, -7, -3, -11, 0, -6, kTabId, 10, 11, 12, 13, 14, 15, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(Song().GetDisplayOrder(), expected);
    // Read without a Rebuild by the test, so the drop itself must have brought the rows into the
    // new order.
    for (int row = 0; row < m_tree.GetRowCount(); ++row)
        EXPECT_EQ(m_tree.GetRowTrack(row)->GetId(), expected[std::size_t(row)]);
    EXPECT_TRUE(m_doc->IsModified()) << "the song file keeps the order";
    EXPECT_TRUE(m_doc->GetSavedModified()) << "no undo takes it back to the saved song";
    EXPECT_EQ(m_view.CountOf(KIVHINT_DISPLAY_ORDER), 1);
    EXPECT_EQ(m_treeFrame.CountOf("RelayoutMixer"), 1);
    EXPECT_EQ(m_doc->GetUndoStack()->GetCount(), 0);
}

TEST_F(TrackTree, TheDropRulesKeepTheLyricsTheLanesAndTheTabGroupInPlace)
{
    MakeTabStaff();
    // moves says whether the display order changes at all. The same target can differ by source: a
    // string takes the lyrics but not an ordinary track.
    struct Case {
        const char* what;
        int from;
        int onto;
        bool moves;
    } cases[] = {
        {"an ordinary track", 4, 1, true},
        {"the first track with the lyrics below it", 0, 4, false},
        {"a conductor lane", STI_TEMPO, 4, false},
        {"a string alone", 11, 4, false},
        {"onto a string", 4, 12, false},
        {"onto a conductor lane", 4, STI_MEMO, false},
        {"onto the row before the strings", 4, kTabId, false},
        {"the lyrics among the tracks", STI_LYRICS, 4, true},
        {"the lyrics onto the first track", STI_LYRICS, 0, false},
        {"the lyrics onto a string", STI_LYRICS, 12, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy, while after below is a reference to the song's own list; with two references the
        // comparison could never differ.
        const std::vector<int> before = Song().GetDisplayOrder();
        Drag(c.from, Label(c.onto));
        const std::vector<int>& after = Song().GetDisplayOrder();
        EXPECT_EQ(after != before, c.moves);
        if (c.moves) {
            // A drop inserts before its target: track 4 dropped onto track 1 must be followed
            // directly by 1.
            const auto from = std::find(after.begin(), after.end(), c.from);
            ASSERT_NE(from + 1, after.end());
            EXPECT_EQ(*(from + 1), c.onto) << "dropped just before the target";
        }
        // Puts the order back through the reference the song returns, then rebuilds the rows, so
        // the next case measures its labels in the starting order.
        Song().GetDisplayOrder() = before;
        m_tree.Rebuild(m_doc.get(), true);
    }
}

TEST_F(TrackTree, TheScoreShowsNoSelectedRowTheOtherEditorsDo)
{
    m_tree.SelectTrackRow(3);
    EXPECT_EQ(m_tree.GetFirstSelected(), RowOf(3));
    // The window is made active and the tree focused because a list may paint its selection in
    // another colour without the focus.
    m_host.GetWidget()->activateWindow();
    m_tree.SetFocus();
    QCoreApplication::processEvents();
    CRect cell;
    m_tree.GetSubItemRect(RowOf(3), 0, LVIR_BOUNDS, &cell);
    // Three pixels inside the right edge, so the pixel read is the row's background and not part
    // of a letter.
    const QPoint label(cell.right - 3, cell.CenterPoint().y);  // past the text
    EXPECT_EQ(Pixel(label), ToRgb(GetSysColor(COLOR_WINDOW))) << "the ticks say what the score shows";
    // The selection stays as it was; only the editor kind changes, so the change of colour comes
    // from that alone.
    m_tree.MarkRowsForEditor(EDITOR_PIANO_ROLL, true);
    EXPECT_EQ(Pixel(label), ToRgb(GetSysColor(COLOR_HIGHLIGHT)));
}

TEST_F(TrackTree, TheNameColumnGrowsToALabelTooLongForItWhenDrawn)
{
    const int before = m_tree.GetColumnWidth(0);
    Midi(7)->SetName("一个非常非常非常非常非常长的音轨名字");
    m_tree.UpdateTrackRow(7);
    // Undoes any widening done by UpdateTrackRow, so the growth checked below can only come from
    // drawing.
    m_tree.SetColumnWidth(0, before);  // as if the name had changed without its row being told
    // Grabbing forces a paint; the events processed next let a widening that was posted during it
    // take effect.
    m_tree.GetClientWidget()->grab();
    QCoreApplication::processEvents();
    const CString label = m_tree.GetItemText(RowOf(7), 0);
    // The label's text, the tick's picture and 8 pixels of room must all fit.
    EXPECT_GE(m_tree.GetColumnWidth(0), m_tree.GetStringWidth(label) + CTrackTreeCtrl::kImageSize + 8);
    const int grown = m_tree.GetColumnWidth(0);
    m_tree.GetClientWidget()->grab();
    QCoreApplication::processEvents();
    // A width that still changed on the second paint would keep causing new paints.
    EXPECT_EQ(m_tree.GetColumnWidth(0), grown) << "once grown, drawing asks for nothing more";
}

TEST_F(TrackTree, ANameChangedElsewhereShowsInItsRow)
{
    MakeTabStaff();
    Midi(5)->SetName("小号");
    // The sender is null but the tree is not sending, so this counts as a change from outside and
    // the row is updated.
    m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_TRACK_NAME, 5));
    EXPECT_EQ(m_tree.GetItemText(RowOf(5), 0), "Tr 6: 小号");
    EXPECT_EQ(m_treeFrame.CountOf("RefreshMixerStrips"), 1);
    Song().GetTabTrack()->SetName("吉他");
    m_tree.UpdateTrackRow(kTabId);
    // The group's label is made from the numbers of its first and last string, so naming the TAB
    // track leaves it as it was.
    EXPECT_EQ(m_tree.GetItemText(RowOf(kTabId), 0), "TAB Tr11 - Tr16");
}

}  // namespace
}  // namespace kiv::test
