// The undo framework on its own: the history's cursor and branch rules, its byte bound, the
// snapshot files (private directory, clean-up, failures) and the packet header.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>

#include "CArchive.h"
#include "CCmdAction.h"
#include "CCmdOperation.h"
#include "CCmdPacket.h"
#include "CCmdStack.h"
#include "CKivCmdOperation.h"
#include "CKivCmdPacket.h"
#include "CKivCmdStack.h"
#include "CMemArchive.h"
#include "CStUndoRegister.h"
#include "DocumentFixture.h"
#include "EKivHint.h"
#include "FileSizeLimit.h"
#include "RuntimeDirectory.h"

namespace {

// An action whose snapshot body is a number of filler bytes.
class FillerAction : public CCmdAction {
public:
    void Serialize(CCmdPacket* packet, CArchive& ar) override
    {
        if (ar.IsStoring()) {
            std::vector<BYTE> bytes(size_t(packet->value), 0x55);
            if (!bytes.empty())
                ar.Write(bytes.data(), UINT(bytes.size()));
        } else {
            loaded.push_back(packet->hintCode);
        }
    }
    void ReportSnapshotError(std::exception_ptr) override { ++errors; }

    std::vector<int> loaded;  // the hint code of every snapshot read back
    int errors = 0;
};

class UndoFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kiv-undo-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_root = pattern;
        CMemArchive::SetTempRoot(m_root.c_str());
    }
    void TearDown() override
    {
        FlushSnapshotRemovals();
        CMemArchive::SetTempRoot(nullptr);
        std::filesystem::remove_all(m_root);
    }

    // An operation whose two files hold the marks (as hint codes) and bodyBytes each.
    std::unique_ptr<CCmdOperation> MakeOperation(int undoMark, int redoMark, int bodyBytes = 0)
    {
        auto operation = std::make_unique<CKivCmdOperation>(&m_action);
        CKivCmdPacket before(&m_action, 1, 7, undoMark, 0, bodyBytes, nullptr);
        CKivCmdPacket after(&m_action, 1, 7, redoMark, 0, bodyBytes, nullptr);
        EXPECT_TRUE(operation->SaveUndo(before));
        EXPECT_TRUE(operation->SaveRedo(after));
        return operation;
    }
    static int FileCount() { return CountSnapshotFiles(); }

    std::string m_root;
    FillerAction m_action;
};

TEST_F(UndoFilesTest, UndoAndRedoWalkTheHistoryAndAPushEndsTheRedoBranch)
{
    CKivCmdStack stack;
    EXPECT_EQ(stack.PopUndo(), nullptr);
    EXPECT_EQ(stack.PopRedo(), nullptr);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(stack.Push(MakeOperation(i * 10, i * 10 + 1)), i);
    EXPECT_EQ(FileCount(), 6);
    EXPECT_EQ(stack.PopRedo(), nullptr);

    stack.PopUndo()->Undo();
    stack.PopUndo()->Undo();
    EXPECT_EQ(m_action.loaded, (std::vector<int>{30, 20}));
    EXPECT_EQ(stack.GetCursor(), 1);
    stack.PopRedo()->Redo();
    EXPECT_EQ(m_action.loaded.back(), 21);
    stack.PopUndo();

    // Two undone operations and their four files go with the next push.
    EXPECT_EQ(stack.Push(MakeOperation(40, 41)), 2);
    EXPECT_EQ(stack.GetCount(), 2);
    EXPECT_TRUE(stack.IsRedoEmpty());
    EXPECT_EQ(FileCount(), 4);

    stack.PopUndo();
    stack.PopUndo();
    EXPECT_EQ(stack.PopUndo(), nullptr);
    EXPECT_EQ(stack.GetCursor(), 0);
    EXPECT_TRUE(stack.IsUndoEmpty());
    stack.DropRedo();
    EXPECT_EQ(stack.GetCount(), 0);
    EXPECT_EQ(FileCount(), 0);
}

TEST_F(UndoFilesTest, ClearAndTheStacksEndLeaveNoFile)
{
    {
        CKivCmdStack stack;
        stack.Push(MakeOperation(1, 2));
        stack.Push(MakeOperation(3, 4));
        stack.PopUndo();
        stack.Clear();
        EXPECT_EQ(FileCount(), 0);
        EXPECT_EQ(stack.GetCursor(), 0);
        stack.Push(MakeOperation(5, 6));
    }
    EXPECT_EQ(FileCount(), 0);
}

TEST_F(UndoFilesTest, TheHistoryDropsItsOldestOperationsBeyondItsByteBound)
{
    CKivCmdStack stack;
    const ULONGLONG operationBytes = MakeOperation(0, 0, 1000)->GetSize();
    stack.SetByteLimit(3 * operationBytes);
    for (int i = 1; i <= 5; ++i)
        stack.Push(MakeOperation(i * 10, i * 10 + 1, 1000));
    EXPECT_EQ(stack.GetCount(), 3);
    EXPECT_EQ(stack.GetCursor(), 3);
    EXPECT_EQ(stack.GetSnapshotBytes(), 3 * operationBytes);
    EXPECT_TRUE(stack.HasDroppedOldest());
    EXPECT_EQ(FileCount(), 6);
    while (CCmdOperation* operation = stack.PopUndo())
        operation->Undo();
    EXPECT_EQ(m_action.loaded, (std::vector<int>{50, 40, 30}));
    // An operation larger than the bound is still kept, alone.
    stack.Push(MakeOperation(60, 61, 10000));
    EXPECT_EQ(stack.GetCount(), 1);
    stack.Clear();
    EXPECT_FALSE(stack.HasDroppedOldest());
}

TEST_F(UndoFilesTest, AHeaderComesBackWithTheFiveValues)
{
    CMemArchive file;
    CCmdPacket stored(1, 7, 13, -3, -480, nullptr);
    ASSERT_TRUE(file.Store(stored));
    EXPECT_EQ(file.GetSize(), ULONGLONG(CCmdPacket::kHeaderBytes));
    std::ifstream in(file.GetTempName().c_str(), std::ios::binary);
    const std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(bytes, (std::vector<BYTE>{1, 7, 0xFD, 0xFF, 13, 0, 0, 0, 0x20, 0xFE, 0xFF, 0xFF}));
    CCmdPacket loaded;
    ASSERT_TRUE(file.Load(loaded));
    EXPECT_EQ(loaded.scope, 1);
    EXPECT_EQ(loaded.kind, 7);
    EXPECT_EQ(loaded.track, -3);
    EXPECT_EQ(loaded.hintCode, 13);
    EXPECT_EQ(loaded.value, -480);
}

TEST_F(UndoFilesTest, TheFilesLiveInADirectoryOfTheUsersOwn)
{
    const CString directory = CMemArchive::GetTempDirectory();
    struct stat st {};
    ASSERT_EQ(::lstat(directory.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    CMemArchive file;
    CCmdPacket packet;
    ASSERT_TRUE(file.Store(packet));
    EXPECT_EQ(file.GetTempName().Left(directory.GetLength() + 4), directory + "/kiv");

    // A directory of that name that others may enter is not used.
    ASSERT_EQ(::chmod(directory.c_str(), 0755), 0);
    CMemArchive refused;
    EXPECT_FALSE(refused.Store(packet));
    EXPECT_TRUE(refused.GetTempName().IsEmpty());
    try {
        std::rethrow_exception(refused.GetLastError());
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::badPath);
    }
}

// Saves the variable and sets it (unsets it for null); the old value comes back at the end.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// Without a session runtime directory the files go under the user's home: a name in the shared
// temp directory, which anyone can make first (here: one others may enter), would turn undo off.
TEST_F(UndoFilesTest, WithoutASessionRuntimeDirectoryTheFilesGoUnderTheHome)
{
    namespace fs = std::filesystem;
    const std::string shared = m_root + "/tmp";
    const std::string home = m_root + "/home";
    fs::create_directories(shared + "/kiv-" + std::to_string(::geteuid()));
    fs::permissions(shared + "/kiv-" + std::to_string(::geteuid()), fs::perms::all);
    fs::create_directories(home);
    CMemArchive::SetTempRoot(nullptr);
    for (const char* runtime : {static_cast<const char*>(nullptr), shared.c_str()}) {
        // A runtime directory that others may enter is no session's own and is not used either.
        ScopedEnv noRuntime("XDG_RUNTIME_DIR", runtime);
        ScopedEnv noCache("XDG_CACHE_HOME", nullptr);
        ScopedEnv tmp("TMPDIR", shared.c_str());
        ScopedEnv userHome("HOME", home.c_str());
        CMemArchive file;
        CCmdPacket packet;
        ASSERT_TRUE(file.Store(packet));
        EXPECT_EQ(file.GetTempName().Left(int(home.size()) + 12), CString(home + "/.cache/kiv/"));
        struct stat st {};
        ASSERT_EQ(::lstat(kiv::GetRuntimeDirectory().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
}

// Each running program has a snapshot folder with a lock beside it; a start's clean-up takes only
// the folders whose lock nobody holds, that is, of programs that ended.
TEST_F(UndoFilesTest, TheStartUpCleanUpTakesOnlyTheSnapshotsOfProgramsThatEnded)
{
    namespace fs = std::filesystem;
    const std::string runtime = kiv::GetRuntimeDirectory();
    const std::string own = CMemArchive::GetTempDirectory().c_str();
    EXPECT_EQ(own.rfind(runtime + "undo-", 0), 0u) << own;
    auto touch = [](const std::string& path) { std::ofstream(path) << "x"; };
    auto folder = [&](const std::string& name, std::vector<const char*> files) {
        fs::create_directory(runtime + name);
        fs::permissions(runtime + name, fs::perms::owner_all);
        for (const char* file : files)
            touch(runtime + name + "/" + file);
    };
    touch(own + "/kivOWN000.tmp");
    folder("undo-ENDED1", {"kiv1A2B3C.tmp", "kivFFFFFF.tmp", "notes.txt"});
    fs::create_directory(runtime + "undo-ENDED1/kivdir.tmp");  // a folder of a snapshot's name is no snapshot
    touch(runtime + "undo-ENDED1.lock");
    folder("undo-ENDED2", {"kivAAAAAA.tmp"});  // its lock file went with a crash
    folder("undo-ALIVE1", {"kivBBBBBB.tmp"});
    kiv::CFileLock alive;  // held as a running program holds its own
    ASSERT_TRUE(alive.TryLock(runtime + "undo-ALIVE1.lock"));
    // A file of a snapshot's name in the shared temp directory belongs to someone else.
    touch(m_root + "/kiv1234.tmp");

    DeleteStaleUndoFiles();
    EXPECT_TRUE(fs::exists(own + "/kivOWN000.tmp"));
    EXPECT_FALSE(fs::exists(runtime + "undo-ENDED1/kiv1A2B3C.tmp"));
    EXPECT_FALSE(fs::exists(runtime + "undo-ENDED1/kivFFFFFF.tmp"));
    EXPECT_TRUE(fs::exists(runtime + "undo-ENDED1/notes.txt"));
    EXPECT_TRUE(fs::is_directory(runtime + "undo-ENDED1/kivdir.tmp"));
    EXPECT_FALSE(fs::exists(runtime + "undo-ENDED1.lock"));
    EXPECT_FALSE(fs::exists(runtime + "undo-ENDED2"));
    EXPECT_TRUE(fs::exists(runtime + "undo-ALIVE1/kivBBBBBB.tmp"));
    EXPECT_TRUE(fs::exists(runtime + "undo-ALIVE1.lock"));
    EXPECT_TRUE(fs::exists(m_root + "/kiv1234.tmp"));

    // Once its program has ended, the folder goes at the next start.
    alive.Unlock();
    DeleteStaleUndoFiles();
    EXPECT_FALSE(fs::exists(runtime + "undo-ALIVE1"));
    EXPECT_TRUE(fs::exists(own + "/kivOWN000.tmp"));
}

TEST_F(UndoFilesTest, ASnapshotThatCannotBeWrittenKeepsNoFileAndIsReported)
{
    // A snapshot larger than the file's buffer fails while it is written; a small one only when
    // the buffer goes to the disk as the file is closed.
    for (int bodyBytes : {1 << 20, 1000}) {
        m_action.errors = 0;
        CKivCmdOperation operation(&m_action);
        CKivCmdPacket packet(&m_action, 1, 2, 11, 0, bodyBytes, nullptr);
        bool saved = true;
        {
            FileSizeLimit full(64);
            saved = operation.SaveUndo(packet);
        }
        EXPECT_FALSE(saved) << bodyBytes;
        EXPECT_EQ(m_action.errors, 1) << bodyBytes;
        EXPECT_EQ(operation.GetSize(), 0u) << bodyBytes;
        EXPECT_EQ(FileCount(), 0) << bodyBytes;
    }
}

// A song's snapshot file is written while the edit runs: its packet at once, the bytes after it
// on a thread. Read back, the file is the packet and those bytes; dropped half-way, or cut short
// by a full disk, it leaves no file, and the full disk is reported once.
TEST_F(UndoFilesTest, AFileWhoseTailIsWrittenMeanwhileIsWholeOrGone)
{
    std::vector<BYTE> tail(3 * (1 << 20) + 7);
    for (size_t i = 0; i < tail.size(); ++i)
        tail[i] = BYTE(i * 7 + i / 4096);
    constexpr int kBodyBytes = 100;
    {
        CKivCmdOperation operation(&m_action);
        CKivCmdPacket packet(&m_action, 1, 2, 11, 0, kBodyBytes, nullptr);
        ASSERT_TRUE(operation.SaveUndoWithTail(packet, {{tail.data(), 5}, {tail.data() + 5, tail.size() - 5}}));
        EXPECT_EQ(FileCount(), 1);
        // A load waits for the tail.
        EXPECT_TRUE(operation.Undo());
        EXPECT_EQ(m_action.loaded, std::vector<int>{11});
        EXPECT_EQ(operation.GetSize(), 12u + kBodyBytes + tail.size());
        std::ifstream file(operation.GetUndoFile().GetTempName().c_str(), std::ios::binary);
        std::vector<BYTE> written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ASSERT_EQ(written.size(), 12u + kBodyBytes + tail.size());
        EXPECT_TRUE(std::equal(tail.begin(), tail.end(), written.begin() + 12 + kBodyBytes));
    }
    FlushSnapshotRemovals();
    EXPECT_EQ(FileCount(), 0);

    {
        CKivCmdOperation operation(&m_action);
        CKivCmdPacket packet(&m_action, 1, 2, 11, 0, kBodyBytes, nullptr);
        ASSERT_TRUE(operation.SaveUndoWithTail(packet, {{tail.data(), 5}, {tail.data() + 5, tail.size() - 5}}));
    }
    FlushSnapshotRemovals();
    EXPECT_EQ(FileCount(), 0);

    CKivCmdOperation operation(&m_action);
    CKivCmdPacket packet(&m_action, 1, 2, 11, 0, kBodyBytes, nullptr);
    {
        FileSizeLimit full(2 << 20);
        ASSERT_TRUE(operation.SaveUndoWithTail(packet, {{tail.data(), 5}, {tail.data() + 5, tail.size() - 5}}));
        EXPECT_FALSE(operation.FinishUndo());
    }
    EXPECT_EQ(m_action.errors, 1);
    EXPECT_EQ(operation.GetSize(), 0u);
    EXPECT_TRUE(operation.GetUndoFile().GetTempName().IsEmpty());
    FlushSnapshotRemovals();
    EXPECT_EQ(FileCount(), 0);
}

class UndoRegisterFailureTest : public DocumentFixture {};

// A track's rename snapshot is a few dozen bytes: its write fails only as its file is closed.
TEST_F(UndoRegisterFailureTest, ASmallSnapshotOnAFullDiskIsReportedAndPushesNothing)
{
    NewSong();
    CModalRunner::Get().Reset();
    CTrack* track = Song().FindTrack(0);
    {
        FileSizeLimit full(16);
        const auto reg = MakeTrackRegister(*m_doc, *track, KIVHINT_TRACK_NAME);
        EXPECT_FALSE(reg->IsPending());
        track->SetName("钢琴");
    }
    EXPECT_EQ(m_doc->GetUndoStack()->GetCount(), 0);
    EXPECT_EQ(SnapshotFileCount(), 0);
    EXPECT_EQ(BoxTexts(), std::vector<CString>{"工作磁盘容量不足。请先退出程序释放部份空间。"});
}

TEST_F(UndoRegisterFailureTest, ARegisterWhoseSnapshotFailsIsReportedAndPushesNothing)
{
    for (bool atOpen : {true, false}) {
        NewSong();
        CModalRunner::Get().Reset();
        {
            std::optional<FileSizeLimit> full;
            if (atOpen)
                full.emplace(64);
            const auto reg = MakeSongRegister(*m_doc);
            EXPECT_EQ(reg->IsPending(), !atOpen);
            if (!atOpen)
                full.emplace(64);
            EXPECT_EQ(reg->Commit(), 0);
        }
        EXPECT_EQ(m_doc->GetUndoStack()->GetCount(), 0) << atOpen;
        EXPECT_EQ(SnapshotFileCount(), 0) << atOpen;
        EXPECT_TRUE(m_doc->IsModified()) << atOpen;
        EXPECT_EQ(BoxTexts(), std::vector<CString>{"工作磁盘容量不足。请先退出程序释放部份空间。"}) << atOpen;
    }
}

}  // namespace
