// A song that a second start hands over while the program runs a dialog or a print job waits
// until that has ended and then opens as a hand-off does, with the save question when the song is
// changed: the window that opened the dialog lives on through it, and the change made in the
// dialog is kept or asked for.
#include "ProgramFixture.h"

#include "CAbstractScoreTrack.h"
#include "CDlgNoteProperty.h"
#include "CEventList.h"
#include "CExpTilingView.h"
#include "CKivSong.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CNotationView.h"
#include "CPart.h"
#include "COneNoteItem.h"
#include "CPianoForm.h"
#include "CPrintDialog.h"
#include "CScoreForm.h"
#include "CScoreTrackSet.h"
#include "CStaveNotationTrack.h"
#include "CStringTable.h"
#include "EEditTool.h"
#include "EEditorKind.h"
#include "InstanceChannel.h"
#include "KivResourceIds.h"
#include "TestPaths.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMouseEvent>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

namespace kiv::test {
namespace {

namespace fs = std::filesystem;

enum class EOpenDuring { NoteDialog, PrintDialog };

struct HandOffCase {
    const char* name;
    EOpenDuring during;
    bool refused;  // the handed file is not a song
};

class HandOffWhileModal : public ProgramFixture, public ::testing::WithParamInterface<HandOffCase> {
protected:
    void SetUp() override
    {
        CKivApp::SetEditorViewFactory(EDITOR_SCORE, [] { return new CScoreSplitForm; });
        CKivApp::SetEditorViewFactory(EDITOR_PIANO_ROLL, [] { return new CPianoSplitForm; });
        [[maybe_unused]] const CRuntimeClass* volatile expressionStrip = RUNTIME_CLASS(CExpTilingView);
        ProgramFixture::SetUp();
        m_song = PathOf("handed.mid");
        fs::copy_file(kiv::test::TestDataPath("/midi/songs/MIDI_sample-480.mid"), m_song);
        m_damaged = PathOf("damaged.kiv");
        std::ofstream(m_damaged, std::ios::binary) << "no song at all";
        m_pdf = PathOf("printed.pdf");
        kiv::SetPrintToFile(CString(m_pdf));
    }
    void TearDown() override
    {
        kiv::SetPrintToFile("");
        ProgramFixture::TearDown();
        CKivApp::SetEditorViewFactory(EDITOR_SCORE, nullptr);
        CKivApp::SetEditorViewFactory(EDITOR_PIANO_ROLL, nullptr);
    }

    // A second start hands the file over, as another process would, while this thread turns the
    // loop of whatever modal state is open (and a few more turns after the answer): true once
    // the start is told its file waits in the program's queue. The start waits on until the file
    // is taken (Taken).
    bool HandOff(const std::string& path)
    {
        auto queued = std::make_shared<std::promise<void>>();
        std::future<void> inQueue = queued->get_future();
        m_starts.push_back(std::async(std::launch::async, [name = InstanceChannel::NameFor(kiv::GetConfigDirectory()), path, queued] {
            return InstanceChannel(name).Start({path}, 5000, [queued] { queued->set_value(); });
        }));
        std::future<InstanceChannel::EStart>& start = m_starts.back();
        while (inQueue.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready &&
               start.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
        return inQueue.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
    }
    // How the start of the last HandOff (or of the one given) ended.
    InstanceChannel::EStart StartEnded(std::size_t start = std::size_t(-1))
    {
        std::future<InstanceChannel::EStart>& ended = start < m_starts.size() ? m_starts[start] : m_starts.back();
        while (ended.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return ended.get();
    }
    CNotationView* Score() const
    {
        for (CChildFrame* frame : EditorFrames())
            for (QWidget* widget : frame->GetWidget()->findChildren<QWidget*>())
                if (auto* view = dynamic_cast<CNotationView*>(CWnd::FromWidget(widget)))
                    return view;
        return nullptr;
    }
    CMidiTrack& FirstTrack() const { return *dynamic_cast<CMidiTrack*>(Doc()->GetSong()->FindTrack(0)); }
    // A note written into the new song with the pencil's primitive: the song is changed, unsaved.
    CMidiEvent* WriteNote()
    {
        CEventList notes;
        auto* note = new CMidiEvent(0, FirstTrack().GetChannel(), 480, MEK_NOTE, 64, 100, 0, 480);
        notes.Add(note);
        EXPECT_TRUE(Doc()->AddNotes(notes, FirstTrack()));
        QCoreApplication::processEvents();
        return note;
    }
    // The note's velocity if the first track still holds a note at its tick and key, else -1.
    int VelocityOfNoteAt(int tick, int key) const
    {
        for (const auto& [start, part] : FirstTrack().GetParts())
            for (const auto& [at, event] : part->GetEvents())
                if (auto* e = dynamic_cast<CMidiEvent*>(event); e && e->GetKind() == MEK_NOTE && at == tick && e->GetA() == key)
                    return e->GetB();
        return -1;
    }
    void DoubleClickNote(CNotationView* score, const CMidiEvent* note)
    {
        CStaveNotationTrack* staff = nullptr;
        for (CAbstractScoreTrack* row : score->GetRowSet()->GetDisplayedRows())
            if (auto* s = dynamic_cast<CStaveNotationTrack*>(row); s && !staff && row->GetTrack() == &FirstTrack())
                staff = s;
        ASSERT_NE(staff, nullptr);
        auto* item = dynamic_cast<COneNoteItem*>(staff->FindItemOfEvent(note));
        ASSERT_NE(item, nullptr);
        const CPoint head = score->LayoutToClient(CRect(item->GetHeadRect()).CenterPoint());
        QWidget* client = score->GetClientWidget();
        const QPoint at(head.x, head.y);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                  QEvent::MouseButtonRelease}) {
            const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent e(type, QPointF(at), QPointF(client->mapToGlobal(at)), Qt::LeftButton, held, Qt::NoModifier);
            QApplication::sendEvent(client, &e);
        }
    }
    std::vector<CString> BoxesSince(std::size_t first) const
    {
        std::vector<CString> texts;
        const auto& shown = CModalRunner::Get().MessageBoxesShown();
        for (std::size_t i = first; i < shown.size(); ++i)
            texts.push_back(shown[i].text);
        return texts;
    }

    std::string m_song, m_damaged, m_pdf;
    std::vector<std::future<InstanceChannel::EStart>> m_starts;
};

TEST_P(HandOffWhileModal, TheSongOpensAfterTheDialogWithTheSaveQuestion)
{
    const HandOffCase& c = GetParam();
    CNotationView* score = Score();
    ASSERT_NE(score, nullptr);
    const HWND scoreWindow = score->m_hWnd;
    Doc()->SetEditTool(ID_EDIT_ARROW);
    CMidiEvent* note = WriteNote();
    ASSERT_TRUE(Doc()->IsModified());
    const std::string handed = c.refused ? m_damaged : m_song;

    // Inside the dialog: the second start is answered at once, and nothing of the program changes
    // under the dialog.
    bool answered = false, keptWhileOpen = false;
    auto handOffInside = [&] {
        answered = HandOff(handed);
        keptWhileOpen = CWnd::FromHandle(scoreWindow) == score && Doc() && Doc()->GetPathName().IsEmpty() &&
                        CModalRunner::Get().MessageBoxesShown().empty();
    };
    if (c.during == EOpenDuring::NoteDialog) {
        bool noteDialog = false;
        CModalRunner::Get().QueueDialog([&](CDialog& d) {
            noteDialog = dynamic_cast<CDlgNoteProperty*>(&d) != nullptr;
            handOffInside();
            d.CheckDlgButton(CDlgNoteProperty::IDC_VELOCITY_CHECK, BST_CHECKED);
            d.SendMessage(WM_COMMAND, MAKELONG(CDlgNoteProperty::IDC_VELOCITY_CHECK, BN_CLICKED), 0);
            d.SetDlgItemText(CDlgNoteProperty::IDC_VELOCITY_EDIT, "77");
            d.SendMessage(WM_COMMAND, IDOK);
            return INT_PTR(d.GetModalResult());
        });
        DoubleClickNote(score, note);
        EXPECT_TRUE(noteDialog);
    } else {
        // Ctrl+P: the score's print preview, whose Print button opens the print dialog; the
        // hand-off comes in the preview and still waits while the dialog's loop turns and the
        // job prints.
        bool printPressed = false;
        CModalRunner::Get().QueuePrintPreview([&](QDialog& preview) {
            handOffInside();
            if (auto* print = preview.findChild<QAction*>(QStringLiteral("kivPreviewPrint"))) {
                printPressed = true;
                print->trigger();
            }
        });
        bool keptInDialog = false;
        CModalRunner::Get().QueuePrintDialog([&](CPrintDialog&) {
            for (int turn = 0; turn < 5; ++turn)
                QCoreApplication::processEvents();
            keptInDialog = CWnd::FromHandle(scoreWindow) == score && Doc()->GetPathName().IsEmpty();
            return INT_PTR(IDOK);
        });
        Frame()->SendMessage(WM_COMMAND, ID_FILE_PRINT);
        EXPECT_TRUE(printPressed);
        EXPECT_TRUE(keptInDialog) << "the handed file opened inside the print dialog";
        EXPECT_TRUE(fs::exists(m_pdf)) << "the job went on after the dialog";
    }
    EXPECT_TRUE(answered) << "the second start was told the program does not answer";
    EXPECT_TRUE(keptWhileOpen) << "the handed file opened inside the dialog";
    ASSERT_EQ(CWnd::FromHandle(scoreWindow), score);
    const int velocity = c.during == EOpenDuring::NoteDialog ? 77 : 100;
    EXPECT_EQ(VelocityOfNoteAt(480, 64), velocity);

    // Back in the program's own loop the hand-off is taken: the changed song is offered its save
    // (answered No), then the file opens, or is refused and the song stays as it was.
    CModalRunner::Get().QueueMessageBoxAnswer(IDNO);
    if (c.refused)
        CModalRunner::Get().QueueMessageBoxAnswer(IDOK);
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(StartEnded(), InstanceChannel::EStart::HandedOff);
    const std::vector<CString> boxes = BoxesSince(0);
    ASSERT_GE(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], kiv::LoadResString(IDS_ASK_TO_SAVE));
    ASSERT_NE(Doc(), nullptr);
    if (c.refused) {
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[1], CString("damaged.kiv 不是有效的文件。"));
        EXPECT_TRUE(Doc()->GetPathName().IsEmpty());
        EXPECT_EQ(VelocityOfNoteAt(480, 64), velocity) << "the unsaved note was lost";
        EXPECT_TRUE(Doc()->IsModified());
    } else {
        EXPECT_EQ(boxes.size(), 1u);
        EXPECT_EQ(Doc()->GetPathName(), CString(fs::canonical(m_song).string()));
    }
}

INSTANTIATE_TEST_SUITE_P(Program, HandOffWhileModal,
                         ::testing::Values(HandOffCase{"NoteDialogThenASong", EOpenDuring::NoteDialog, false},
                                           HandOffCase{"NoteDialogThenARefusedFile", EOpenDuring::NoteDialog, true},
                                           HandOffCase{"PrintDialogThenASong", EOpenDuring::PrintDialog, false},
                                           HandOffCase{"PrintDialogThenARefusedFile", EOpenDuring::PrintDialog, true}),
                         [](const auto& info) { return std::string(info.param.name); });

class HandOffToTheProgram : public HandOffWhileModal {};

// Files handed over while a dialog was open that the program then refuses are named in one box
// when the dialog has ended, each once, rather than in a box each to be answered one after
// another; every start is told its file was taken.
TEST_F(HandOffToTheProgram, FilesRefusedAfterADialogAreNamedInOneBox)
{
    const std::string first = PathOf("first-missing.mid"), second = PathOf("second-missing.mid");
    bool queued = true;
    CModalRunner::Get().QueueDialog([&](CDialog& about) {
        for (const std::string& path : {first, second, first})
            queued = HandOff(path) && queued;
        about.EndDialog(IDOK);
        return INT_PTR(IDOK);
    });
    Frame()->SendMessage(WM_COMMAND, ID_APP_ABOUT);
    EXPECT_TRUE(queued);
    CModalRunner::Get().QueueMessageBoxAnswer(IDOK);
    for (std::size_t start = 0; start < 3; ++start)
        EXPECT_EQ(StartEnded(start), InstanceChannel::EStart::HandedOff) << "start " << start;
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    auto missing = [](const std::string& path) {
        CString text = kiv::LoadResString(IDS_FILE_NOT_FOUND);
        text.Replace("%1", path.c_str());
        return text;
    };
    EXPECT_EQ(BoxesSince(0), std::vector<CString>{missing(first) + "\n" + missing(second)});
}


// The closing's save question is a message box like any other: a song handed over under it waits.
// Answered Cancel, the program stays and the song opens after the box, with its own save question;
// answered No, the program ends without the song, and its start, once the program has gone, takes
// the program's place to open the song itself.
TEST_F(HandOffToTheProgram, UnderTheClosingQuestionTheSongIsOpenedByTheProgramThatStaysOrByItsStart)
{
    struct Case {
        int answer;
        bool programStays;
    };
    for (const Case c : {Case{IDCANCEL, true}, Case{IDNO, false}}) {
        SCOPED_TRACE(c.answer);
        ASSERT_NE(Doc(), nullptr);
        WriteNote();
        ASSERT_TRUE(Doc()->IsModified());
        const std::size_t before = CModalRunner::Get().MessageBoxesShown().size();
        const CString path = Doc()->GetPathName();
        bool underTheBox = true, queued = false, keptUnderTheBox = false;
        CModalRunner::Get().SetMessageBoxObserver([&](const CModalRunner::ShownBox&) {
            if (!std::exchange(underTheBox, false))
                return;
            queued = HandOff(m_song);
            keptUnderTheBox = Doc() && Doc()->GetPathName() == path && Doc()->IsModified() &&
                              CModalRunner::Get().MessageBoxesShown().size() == before + 1;
        });
        CModalRunner::Get().QueueMessageBoxAnswer(c.answer);
        if (c.programStays)
            CModalRunner::Get().QueueMessageBoxAnswer(IDNO);  // the handed song's own save question
        Frame()->SendMessage(WM_CLOSE);
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents();
        CModalRunner::Get().SetMessageBoxObserver(nullptr);
        EXPECT_TRUE(queued) << "the start was not answered under the box";
        EXPECT_TRUE(keptUnderTheBox) << "the handed song opened under the box";
        const std::vector<CString> boxes = BoxesSince(before);
        if (c.programStays) {
            EXPECT_EQ(StartEnded(), InstanceChannel::EStart::HandedOff);
            ASSERT_NE(Doc(), nullptr);
            EXPECT_EQ(Doc()->GetPathName(), CString(fs::canonical(m_song).string()));
            EXPECT_EQ(boxes, std::vector<CString>(2, kiv::LoadResString(IDS_ASK_TO_SAVE)));
        } else {
            EXPECT_EQ(Frame(), nullptr);
            EXPECT_EQ(boxes, std::vector<CString>{kiv::LoadResString(IDS_ASK_TO_SAVE)});
            // The end of the program, as its loop ends it.
            m_app->ExitInstance();
            EXPECT_EQ(StartEnded(), InstanceChannel::EStart::First) << "the handed song was dropped";
            m_app = std::make_unique<CKivApp>();
            m_app->SetArguments(m_arguments);
            ASSERT_TRUE(m_app->InitInstance());
            QCoreApplication::processEvents();
        }
    }
}

}  // namespace
}  // namespace kiv::test
