// Files dropped on a window, the file dialog as a script sees it, and the document templates'
// strings, untitled numbers and file-type confidence.
#include "CDocTemplate.h"
#include "CDocument.h"
#include "CFileDialog.h"
#include "CModalRunner.h"
#include "CStringTable.h"
#include "MessageProbe.h"
#include "UiTestApp.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace kiv::test {
namespace {

// Sends drag and drop events to a window and checks the WM_DROPFILES message that comes of them,
// runs a file dialog through a queued script, and checks how a document template splits its
// string, numbers untitled documents and judges paths. The drop handler reads the paths while it
// runs and keeps them in fields, which the tests compare once the events have returned. The dialog
// test that queues a script uses the one shared modal runner and resets it at both ends, so
// neither a script nor a count passes to another test.
class DropTarget : public CWnd {
public:
    DropTarget() { HandleMessage(WM_DROPFILES, &DropTarget::OnDrop); }
    LRESULT OnDrop(WPARAM wParam, LPARAM)
    {
        auto drop = reinterpret_cast<HDROP>(wParam);
        const UINT count = DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            // A null buffer makes the call return the path's length without its terminator, so the
            // string is sized exactly, 14 for /songs/two.mid.
            std::string path(DragQueryFile(drop, i, nullptr, 0), '\0');
            // The size handed over counts the terminator, hence one more than size(); the zero
            // lands on the string's own.
            DragQueryFile(drop, i, path.data(), UINT(path.size() + 1));
            m_files.push_back(path);
        }
        // Five bytes hold four characters and the ending zero, so /songs/two.mid would come out as
        // "/son" with a count of 4.
        char small[5];
        m_cut = DragQueryFile(drop, 0, small, sizeof small);
        m_cutText = small;
        if (m_finish)
            DragFinish(drop);
        return 0;
    }
    // OnDrop appends and does not clear, so a test that wants only the latest drop looks at back()
    // or clears the list first.
    std::vector<std::string> m_files;
    UINT m_cut = 0;
    std::string m_cutText;
    bool m_finish = true;
};

class Drops : public ::testing::Test {
protected:
    void SetUp() override
    {
        UiApp();
        ASSERT_TRUE(m_target.Create(nullptr, "drop", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 200), nullptr, 0));
    }
    void TearDown() override { m_target.DestroyWindow(); }
    // Returns whether the drop event ended up accepted. The events are sent, not posted, so the
    // handler has run by the time this returns.
    bool Drop(const QList<QUrl>& urls)
    {
        // As a drag from a file manager arrives: entering, then dropping.
        QMimeData mime;
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_target.GetWidget(), &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_target.GetWidget(), &drop);
        return drop.isAccepted();
    }
    DropTarget m_target;
};

TEST_F(Drops, OnlyAWindowThatAcceptsFilesHearsThemAsWmDropFiles)
{
    // The web address stands between the two local files, so a filter that stopped at it instead
    // of skipping it would lose two.mid.
    const QList<QUrl> urls{QUrl::fromLocalFile("/songs/一.kiv"), QUrl("https://example.org/x.mid"),
                           QUrl::fromLocalFile("/songs/two.mid")};
    Drop(urls);
    EXPECT_TRUE(m_target.m_files.empty());
    m_target.DragAcceptFiles(TRUE);
    EXPECT_TRUE(Drop(urls));
    // Local files only, in the order dropped; a short buffer takes what fits, ended.
    EXPECT_EQ(m_target.m_files, (std::vector<std::string>{"/songs/一.kiv", "/songs/two.mid"}));
    EXPECT_EQ(m_target.m_cut, 4u);
    EXPECT_EQ(m_target.m_cutText, "/son");
    // A handler that does not finish the drop leaks nothing (the sanitizer run checks).
    m_target.m_finish = false;
    EXPECT_TRUE(Drop({QUrl::fromLocalFile("/songs/three.kiv")}));
    EXPECT_EQ(m_target.m_files.back(), "/songs/three.kiv");
    m_target.DragAcceptFiles(FALSE);
    // The earlier drops left three paths, which would hide whether this last one was heard.
    m_target.m_files.clear();
    Drop(urls);
    EXPECT_TRUE(m_target.m_files.empty());
}

TEST(FileDialog, AScriptSeesTheFiltersTitleAndNameAndChoosesThePath)
{
    UiApp();
    CModalRunner::Get().Reset();
    // FALSE makes it a save dialog. The filter text alternates name and pattern, each ended by a
    // bar, and one more bar closes the list: two pairs here.
    CFileDialog dialog(FALSE, "kiv", "song", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       "KivStudio|*.kiv|MIDI 文件(*.mid)|*.mid||");
    dialog.m_ofn.title = "另存为";
    // The index counts from 1, so 2 is the MIDI filter that GetFilters holds at index 1.
    dialog.m_ofn.nFilterIndex = 2;
    // The script runs inside DoModal in place of a user, and its return value becomes DoModal's
    // result.
    CModalRunner::Get().QueueFileDialog([](CFileDialog& d) {
        EXPECT_FALSE(d.IsOpenDialog());
        EXPECT_EQ(d.GetFilters().size(), 2u);
        EXPECT_EQ(d.GetFilters()[1].name, CString("MIDI 文件(*.mid)"));
        EXPECT_EQ(d.GetFilters()[1].pattern, CString("*.mid"));
        EXPECT_EQ(d.m_ofn.title, CString("另存为"));
        EXPECT_EQ(d.m_ofn.nFilterIndex, 2u);
        EXPECT_EQ(d.GetPathName(), CString("song"));
        d.SetPathName("/tmp/歌.mid");
        return INT_PTR(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetPathName(), CString("/tmp/歌.mid"));
    EXPECT_EQ(dialog.GetFileName(), CString("歌.mid"));
    EXPECT_EQ(dialog.GetFileExt(), CString("mid"));
    // Nothing queued: cancelled at once, and counted.
    EXPECT_EQ(CFileDialog(TRUE).DoModal(), IDCANCEL);
    // The first dialog had a script waiting, so only the second one counts.
    EXPECT_EQ(CModalRunner::Get().UnexpectedCount(), 1);
    CModalRunner::Get().Reset();
}

// The window system's dialog lists each filter with its patterns once, however the name reads.
TEST(FileDialog, EachFilterIsListedWithItsPatternsOnce)
{
    UiApp();
    const CFileDialog save(FALSE, "kiv", "song", OFN_HIDEREADONLY, "KivStudio|*.kiv|MIDI 文件(*.mid)|*.mid||");
    EXPECT_EQ(save.GetFilterLabel(0), CString("KivStudio (*.kiv)"));
    EXPECT_EQ(save.GetFilterLabel(1), CString("MIDI 文件 (*.mid)"));
    // Labels are counted from 0; one past the last filter gives an empty label.
    EXPECT_EQ(save.GetFilterLabel(2), CString());
    const CFileDialog open(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, "KivStudio|*.kiv;*.mid;*.midi;*.kar||");
    EXPECT_EQ(open.GetFilterLabel(0), CString("KivStudio (*.kiv *.mid *.midi *.kar)"));
}

class PlainDoc : public CDocument {};

TEST(DocTemplate, ItsStringGivesTheFieldsTheUntitledNamesAndTheFileTypes)
{
    UiApp();
    // Seven fields parted by newlines and told apart by position: the first and third are empty,
    // the second is the document's name, the fifth the extension and the seventh the file type's
    // name.
    static constexpr SStringEntry strings[] = {{420, "\n乐曲\n\n乐曲文件(*.song)\n.song\nTest.Song\n乐曲文件"}};
    kiv::RegisterStrings(strings);
    CMultiDocTemplate t(420, [] { return new PlainDoc; }, nullptr, nullptr);
    CString field;
    EXPECT_TRUE(t.GetDocString(field, CDocTemplate::docName));
    EXPECT_EQ(field, CString("乐曲"));
    // The window title is the first field, and an empty field is answered like a missing one.
    EXPECT_FALSE(t.GetDocString(field, CDocTemplate::windowTitle));
    EXPECT_TRUE(t.GetDocString(field, CDocTemplate::regFileTypeName));
    EXPECT_EQ(field, CString("乐曲文件"));
    PlainDoc doc;
    t.SetDefaultTitle(&doc);
    EXPECT_EQ(doc.GetTitle(), CString("乐曲1"));
    // The number given is one more than this count, so 6 leads to 7.
    t.m_nUntitledCount = 6;
    t.SetDefaultTitle(&doc);
    EXPECT_EQ(doc.GetTitle(), CString("乐曲7"));
    CDocument* match = nullptr;
    EXPECT_EQ(t.MatchDocType("/a/b.SONG", match), CDocTemplate::yesAttemptNative);
    // Only the file's own extension counts: here .song belongs to the folder, and b has none.
    EXPECT_EQ(t.MatchDocType("/a.song/b", match), CDocTemplate::yesAttemptForeign);
    EXPECT_EQ(t.MatchDocType("/a/b.mid", match), CDocTemplate::yesAttemptForeign);
}

}  // namespace
}  // namespace kiv::test
