// The program run as a process, as a user starts it: with a home and a data directory of the
// test's own, driven and read through the test harness's switches (CTestHarness.h).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QStringList>
#include <QThread>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "CArchive.h"
#include "CCmdPacket.h"
#include "CFile.h"
#include "CGameLoopSetting.h"
#include "CKivDocSettings.h"
#include "CKivSong.h"
#include "CMemArchive.h"
#include "CMidiTrack.h"
#include "TestPaths.h"
#include "UiTestApp.h"

namespace kiv::test {
namespace {

namespace fs = std::filesystem;

const QString kProgram = QString::fromStdString(kiv::test::BuildPath("/app/kiv"));
const std::string kSongs = kiv::test::TestDataPath("/midi/songs/");

class ProgramProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        UiApp();
        char pattern[] = "/tmp/kiv-process-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
        m_home = m_dir + "/home";
        m_data = m_dir + "/data";
        fs::create_directories(m_home);
        fs::create_directories(m_data);
        // The data the program ships, without the generators' sources.
        for (const char* item : {"Tone", "Kivlune.TTF", "PortSetting.ini", "about.bmp", "desktop", "help"})
            fs::copy(fs::path(kiv::test::SourcePath()) / "data" / item, fs::path(m_data) / item, fs::copy_options::recursive);
    }
    void TearDown() override
    {
        for (QProcess* p : m_running) {
            p->kill();
            p->waitForFinished(5000);
            delete p;
        }
        // A test's own snapshot files go on a thread of their own: done before their folder goes.
        FlushSnapshotRemovals();
        fs::remove_all(m_dir);
    }

    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", QString::fromStdString(m_home));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(m_home + "/.config"));
        env.insert("XDG_DATA_HOME", QString::fromStdString(m_home + "/.local/share"));
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(m_dir));
        env.insert("KIV_DATA_DIR", QString::fromStdString(m_data));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("KIV_TEST_LOG", "-");
        return env;
    }
    // A process in the test's environment, not started yet.
    QProcess* Prepare(const std::vector<std::pair<QString, QString>>& extra = {})
    {
        auto* p = new QProcess;
        QProcessEnvironment env = Environment();
        for (const auto& [name, value] : extra)
            env.insert(name, value);
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::SeparateChannels);
        m_running.push_back(p);
        return p;
    }
    // Starts the program; it writes its log to its standard output.
    QProcess* Start(const QStringList& arguments, const std::vector<std::pair<QString, QString>>& extra = {})
    {
        QProcess* p = Prepare(extra);
        p->start(kProgram, arguments);
        return p;
    }
    // Reads the log until a line starting with the text arrives. A program that ends first says how
    // it ended, with its standard error: a program gone after "ready" is the fault to look at.
    static ::testing::AssertionResult WaitForLine(QProcess* p, const QString& start, QStringList& lines, int timeoutMs = 30000)
    {
        while (true) {
            while (p->canReadLine()) {
                const QString line = QString::fromUtf8(p->readLine()).trimmed();
                lines << line;
                if (line.startsWith(start))
                    return ::testing::AssertionSuccess();
            }
            if (p->state() == QProcess::NotRunning || !p->waitForReadyRead(timeoutMs))
                break;
        }
        ::testing::AssertionResult failure = ::testing::AssertionFailure() << "no line \"" << start.toStdString() << "\": ";
        if (p->state() != QProcess::NotRunning)
            return failure << "the program still runs after " << timeoutMs << " ms";
        if (p->exitStatus() == QProcess::CrashExit)
            failure << "the program was ended by signal " << p->exitCode();
        else
            failure << "the program ended with code " << p->exitCode();
        return failure << "; its standard error:\n" << p->readAllStandardError().toStdString();
    }
    // Runs the program to its end; answers its exit code and its log.
    int Run(const QStringList& arguments, QStringList& lines, const std::vector<std::pair<QString, QString>>& extra = {})
    {
        QProcess* p = Start(arguments, extra);
        EXPECT_TRUE(p->waitForFinished(60000));
        for (const QByteArray& line : p->readAllStandardOutput().split('\n'))
            if (!line.isEmpty())
                lines << QString::fromUtf8(line).trimmed();
        return p->exitCode();
    }
    void StoreEditorKindUsedLast(int kind)
    {
        CKivDocSettings record;
        record.activeEditorKind = kind;
        const std::vector<BYTE> bytes = record.ToBytes();
        QSettings profile(QString::fromStdString(m_home + "/.config/Vantomar/KivStudio.conf"), QSettings::IniFormat);
        profile.setValue("KivDoc/Doc:Settings", QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
    }
    static QStringList Starting(const QStringList& lines, const QString& prefix)
    {
        QStringList found;
        for (const QString& line : lines)
            if (line.startsWith(prefix))
                found << line;
        return found;
    }

    std::string m_dir, m_home, m_data;
    std::vector<QProcess*> m_running;
};

TEST_F(ProgramProcess, StartsThroughTheSplashStepsWithANewSongInTheEditorUsedLast)
{
    QStringList lines;
    ASSERT_EQ(Run({}, lines, {{"KIV_TEST_QUIT", "1"}}), 0) << lines.join('\n').toStdString();
    EXPECT_EQ(Starting(lines, "status "), (QStringList{"status 正在初始化 DirectMusic...", "status 正在载入 MIDI 端口定义...",
                                                      "status 正载入说明字体...", "status 正在载入工具定义..."}));
    EXPECT_TRUE(lines.contains("new 未命名1"));
    EXPECT_TRUE(lines.contains("editor 1"));
    EXPECT_TRUE(lines.contains("title KivStudio - 未命名1"));
    EXPECT_TRUE(lines.contains("ready"));
    EXPECT_TRUE(Starting(lines, "box ").isEmpty());
    // The desktop knows the song files now.
    EXPECT_TRUE(fs::exists(m_home + "/.local/share/mime/packages/kiv.xml"));
    EXPECT_TRUE(fs::exists(m_home + "/.local/share/applications/kiv.desktop"));

    StoreEditorKindUsedLast(3);
    lines.clear();
    ASSERT_EQ(Run({}, lines, {{"KIV_TEST_QUIT", "1"}}), 0);
    EXPECT_TRUE(lines.contains("editor 3")) << lines.join('\n').toStdString();
}

TEST_F(ProgramProcess, WithoutToneDefinitionsItSaysSoAndEndsWithCodeOne)
{
    fs::remove_all(m_data + "/Tone");
    QStringList lines;
    EXPECT_EQ(Run({}, lines, {{"KIV_TEST_QUIT", "1"}}), 1);
    const QStringList boxes = Starting(lines, "box ");
    ASSERT_EQ(boxes.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(boxes[0].startsWith("box 因为无法载入音色数据而导致应用程序无法启动。"));
    EXPECT_FALSE(lines.contains("ready"));
}

TEST_F(ProgramProcess, ASecondStartHandsItsFileToTheFirst)
{
    QProcess* first = Start({});
    QStringList firstLines;
    ASSERT_TRUE(WaitForLine(first, "ready", firstLines)) << firstLines.join('\n').toStdString();
    const std::string song = kSongs + "MIDI_sample-480.mid";
    QStringList secondLines;
    EXPECT_EQ(Run({QString::fromStdString(song)}, secondLines), 0);
    EXPECT_TRUE(secondLines.contains("handed-off")) << secondLines.join('\n').toStdString();
    EXPECT_FALSE(secondLines.contains("ready"));
    ASSERT_TRUE(WaitForLine(first, "opened ", firstLines));
    EXPECT_EQ(firstLines.last(), QString::fromStdString("opened " + fs::canonical(song).string()));
}

// Started with its standard output and error piped to a reader that goes away once it has started
// (a terminal closed, a launcher whose log ended), the program goes on past its writes there: songs
// handed over open in it, rather than the program ending at the first write with its work and the
// start opening the song itself. (The log comes to the test on a descriptor of its own.)
TEST_F(ProgramProcess, AProgramWhoseOutputsReaderWentTakesSongsAndRunsOn)
{
    int output[2];
    ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
    // A descriptor far above those the start of a process uses.
    QProcess* first = Prepare({{"KIV_TEST_LOG", "/dev/fd/100"}});
    first->setChildProcessModifier([writer = output[1]] {
        ::dup2(STDOUT_FILENO, 100);
        ::dup2(writer, STDOUT_FILENO);
        ::dup2(writer, STDERR_FILENO);
    });
    first->start(kProgram, {});
    ::close(output[1]);
    QStringList firstLines;
    const ::testing::AssertionResult ready = WaitForLine(first, "ready", firstLines);
    ::close(output[0]);
    ASSERT_TRUE(ready) << firstLines.join('\n').toStdString();
    for (const char* name : {"MIDI_sample-480.mid", "pitchwheel.midi"}) {
        SCOPED_TRACE(name);
        const std::string song = kSongs + name;
        QStringList secondLines;
        EXPECT_EQ(Run({QString::fromStdString(song)}, secondLines), 0);
        EXPECT_TRUE(secondLines.contains("handed-off")) << secondLines.join('\n').toStdString();
        EXPECT_FALSE(secondLines.contains("ready")) << secondLines.join('\n').toStdString();
        ASSERT_TRUE(WaitForLine(first, "opened ", firstLines)) << firstLines.join('\n').toStdString();
        EXPECT_EQ(firstLines.last(), QString::fromStdString("opened " + fs::canonical(song).string()));
    }
    EXPECT_EQ(first->state(), QProcess::Running);
}

// A song whose name is in CP936 (unpacked from a Chinese Windows archive), named on the command
// line of the first start and of a second one, opens, its name shown as its characters.
TEST_F(ProgramProcess, ASongNamedInCp936OnTheCommandLineOpens)
{
    const std::string name = "\xB8\xE8\xC7\xFA";  // 歌曲
    fs::copy_file(kSongs + "MIDI_sample-480.mid", m_dir + "/" + name + "1.mid");
    fs::copy_file(kSongs + "MIDI_sample-480.mid", m_dir + "/" + name + "2.mid");
    // The name's bytes reach the program's command line as they are only through a shell: a
    // started process's arguments are given as text.
    auto startWith = [this](const char* suffix) {
        QProcess* p = Prepare();
        p->setProgram("/bin/sh");
        p->setArguments({"-c", R"(exec "$0" "$1/$(printf '\270\350\307\372')$2")", kProgram,
                         QString::fromStdString(m_dir), suffix});
        p->start();
        return p;
    };
    QProcess* first = startWith("1.mid");
    QStringList firstLines;
    ASSERT_TRUE(WaitForLine(first, "ready", firstLines)) << firstLines.join('\n').toStdString();
    EXPECT_TRUE(firstLines.contains("title KivStudio - 歌曲1.mid")) << firstLines.join('\n').toStdString();
    QProcess* second = startWith("2.mid");
    ASSERT_TRUE(second->waitForFinished(60000));
    EXPECT_TRUE(QString::fromUtf8(second->readAllStandardOutput()).contains("handed-off"));
    while (Starting(firstLines, "opened ").size() < 2)
        ASSERT_TRUE(WaitForLine(first, "opened ", firstLines)) << firstLines.join('\n').toStdString();
    EXPECT_TRUE(Starting(firstLines, "box ").isEmpty()) << firstLines.join('\n').toStdString();
}

// A local socket's name holds 107 bytes; the program's socket lies deeper than that in a runtime
// folder of 83 characters, or under a long home when the session has no runtime folder. The
// second start still hands its song over, rather than waiting and saying that the program does
// not answer.
TEST_F(ProgramProcess, ASecondStartHandsItsFileOverHoweverLongTheRuntimeFolder)
{
    struct Case {
        const char* name;
        std::size_t runtimeLength;  // 0: no runtime folder of the session
        std::size_t homeLength;
    };
    const Case cases[] = {
        {"runtime folder of 83 characters", 83, 40},
        {"runtime folder of 300 characters", 300, 40},
        {"home of 90 characters without a runtime folder", 0, 90},
    };
    const std::string song = kSongs + "MIDI_sample-480.mid";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder of the length asked for, in the test's directory, its last name made up to it.
        auto folder = [this](const std::string& kind, std::size_t length) {
            std::string path = m_dir + "/" + kind;
            std::string name;
            while (path.size() + name.size() < length)
                name += name.size() % 100 == 99 ? '/' : 'x';
            path += name;
            fs::create_directories(path);
            for (fs::path p = path; p.string().size() > m_dir.size(); p = p.parent_path())
                fs::permissions(p, fs::perms::owner_all, fs::perm_options::replace);
            return path;
        };
        const std::string home = folder("home-" + std::to_string(&c - cases), c.homeLength);
        std::vector<std::pair<QString, QString>> env = {{"HOME", QString::fromStdString(home)},
                                                        {"XDG_CONFIG_HOME", QString::fromStdString(home + "/.config")},
                                                        {"XDG_DATA_HOME", QString::fromStdString(home + "/.local/share")},
                                                        {"XDG_CACHE_HOME", ""}};
        // An empty runtime folder is none: the program falls back on the home.
        env.emplace_back("XDG_RUNTIME_DIR", c.runtimeLength ? QString::fromStdString(folder("run-" + std::to_string(&c - cases), c.runtimeLength)) : "");
        QProcess* first = Start({}, env);
        QStringList firstLines;
        ASSERT_TRUE(WaitForLine(first, "ready", firstLines)) << firstLines.join('\n').toStdString();
        QStringList secondLines;
        EXPECT_EQ(Run({QString::fromStdString(song)}, secondLines, env), 0) << secondLines.join('\n').toStdString();
        EXPECT_TRUE(secondLines.contains("handed-off")) << secondLines.join('\n').toStdString();
        ASSERT_TRUE(WaitForLine(first, "opened ", firstLines)) << firstLines.join('\n').toStdString();
        EXPECT_EQ(firstLines.last(), QString::fromStdString("opened " + fs::canonical(song).string()));
        first->kill();
        first->waitForFinished(5000);
    }
}

// The running program's socket, wherever under the test's directory the program made it.
std::string FindSocket(const std::string& dir)
{
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(dir, ec))
        if (entry.is_socket(ec))
            return entry.path().string();
    return {};
}

// A stopped program holds its lock: a second start neither takes its socket over nor
// runs beside it, says so, and the program takes the next start's file once it runs again.
TEST_F(ProgramProcess, ARunningProgramThatDoesNotAnswerIsNotTakenOver)
{
    QProcess* first = Start({});
    QStringList firstLines;
    ASSERT_TRUE(WaitForLine(first, "ready", firstLines)) << firstLines.join('\n').toStdString();
    const std::string socket = FindSocket(m_dir);
    ASSERT_FALSE(socket.empty());
    ASSERT_EQ(::kill(pid_t(first->processId()), SIGSTOP), 0);
    const std::string song = kSongs + "MIDI_sample-480.mid";
    QStringList secondLines;
    const int code = Run({QString::fromStdString(song)}, secondLines, {{"KIV_TEST_QUIT", "1"}});
    ::kill(pid_t(first->processId()), SIGCONT);
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(secondLines.contains("ready")) << secondLines.join('\n').toStdString();
    EXPECT_EQ(Starting(secondLines, "box "), QStringList{"box KivStudio 已在运行，但没有响应。请稍后再试。"});
    EXPECT_TRUE(fs::is_socket(socket));

    QStringList thirdLines;
    EXPECT_EQ(Run({QString::fromStdString(song)}, thirdLines), 0);
    EXPECT_TRUE(thirdLines.contains("handed-off")) << thirdLines.join('\n').toStdString();
    ASSERT_TRUE(WaitForLine(first, "opened ", firstLines));
}

// Hundreds of connections at a low descriptor limit: the program keeps listening, and a start
// after them hands its file over.
TEST_F(ProgramProcess, AFloodOfConnectionsDoesNotStopTheHandOff)
{
    QProcess* first = Start({});
    QStringList firstLines;
    ASSERT_TRUE(WaitForLine(first, "ready", firstLines)) << firstLines.join('\n').toStdString();
    const rlimit low{256, 256};
    ASSERT_EQ(::prlimit(pid_t(first->processId()), RLIMIT_NOFILE, &low, nullptr), 0);
    const std::string socket = FindSocket(m_dir);
    ASSERT_FALSE(socket.empty());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
    std::vector<int> flood;
    for (int i = 0; i < 300; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        flood.push_back(fd);
        if (i % 20 == 19)
            QThread::msleep(20);  // the program accepts between the waves
    }
    QThread::msleep(500);
    for (int fd : flood)
        ::close(fd);

    const std::string song = kSongs + "MIDI_sample-480.mid";
    QStringList secondLines;
    EXPECT_EQ(Run({QString::fromStdString(song)}, secondLines, {{"KIV_TEST_QUIT", "1"}}), 0);
    EXPECT_TRUE(secondLines.contains("handed-off")) << secondLines.join('\n').toStdString();
    EXPECT_FALSE(secondLines.contains("ready"));
    ASSERT_TRUE(WaitForLine(first, "opened ", firstLines)) << firstLines.join('\n').toStdString();
}

// A burst of hand-offs at once against an idle program, sent the way a second start sends its
// own (a start's process costs far more than its hand-off): every one is told at once that it is
// queued (none left to hear that the program does not answer), told in turn that it is taken, and
// every song opens.
TEST_F(ProgramProcess, ABurstOfSecondStartsIsTakenInTurn)
{
    QProcess* first = Start({});
    QStringList firstLines;
    ASSERT_TRUE(WaitForLine(first, "ready", firstLines)) << firstLines.join('\n').toStdString();
    const std::string socket = FindSocket(m_dir);
    ASSERT_FALSE(socket.empty());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
    constexpr int kStarts = 99;
    fs::create_directories(m_dir + "/burst");
    std::vector<int> starts;
    QStringList expected;
    for (int i = 0; i < kStarts; ++i) {
        const std::string song = m_dir + "/burst/song" + std::to_string(i) + ".mid";
        fs::copy_file(kSongs + "MIDI_sample-480.mid", song);
        expected << QString::fromStdString("opened " + fs::canonical(song).string());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        starts.push_back(fd);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << "start " << i;
        std::string message(4, '\0');
        message[3] = char(song.size() + 1);
        message += song + '\0';
        ASSERT_EQ(::send(fd, message.data(), message.size(), MSG_NOSIGNAL), ssize_t(message.size())) << "start " << i;
    }
    // Each answer as a start reads it: a byte, within the start's time for the first.
    auto answer = [](int fd, int timeoutMs) {
        pollfd p{fd, POLLIN, 0};
        char byte = 0;
        return ::poll(&p, 1, timeoutMs) == 1 && ::recv(fd, &byte, 1, 0) == 1 ? byte : '-';
    };
    for (int i = 0; i < kStarts; ++i)
        EXPECT_EQ(answer(starts[std::size_t(i)], 5000), 'q') << "start " << i;
    QStringList opened;
    while (opened.size() < kStarts) {
        ASSERT_TRUE(WaitForLine(first, "opened ", firstLines, 60000))
            << opened.size() << " of " << kStarts << " opened\n" << firstLines.join('\n').toStdString();
        opened << firstLines.last();
    }
    for (int i = 0; i < kStarts; ++i) {
        EXPECT_EQ(answer(starts[std::size_t(i)], 5000), 'k') << "start " << i;
        ::close(starts[std::size_t(i)]);
    }
    opened.sort();
    expected.sort();
    EXPECT_EQ(opened, expected);
    EXPECT_TRUE(Starting(firstLines, "box ").isEmpty()) << firstLines.join('\n').toStdString();
}

// A FIFO named like a song, handed over, is refused with a message instead of stopping the
// program in its open; the next file opens.
TEST_F(ProgramProcess, AHandedOverFifoIsRefusedAndTheProgramGoesOn)
{
    QProcess* first = Start({});
    QStringList firstLines;
    ASSERT_TRUE(WaitForLine(first, "ready", firstLines)) << firstLines.join('\n').toStdString();
    const std::string fifo = m_dir + "/pipe.mid";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    QStringList lines;
    EXPECT_EQ(Run({QString::fromStdString(fifo)}, lines), 0);
    EXPECT_TRUE(lines.contains("handed-off"));
    ASSERT_TRUE(WaitForLine(first, "box ", firstLines)) << firstLines.join('\n').toStdString();
    EXPECT_TRUE(firstLines.last().contains("pipe.mid")) << firstLines.last().toStdString();

    const std::string song = kSongs + "MIDI_sample-480.mid";
    lines.clear();
    EXPECT_EQ(Run({QString::fromStdString(song)}, lines), 0);
    EXPECT_TRUE(lines.contains("handed-off")) << lines.join('\n').toStdString();
    ASSERT_TRUE(WaitForLine(first, "opened ", firstLines));
    EXPECT_EQ(firstLines.last(), QString::fromStdString("opened " + fs::canonical(song).string()));
}

// An empty file name (a script's variable that held nothing), given to the first start or to a
// second one, is said to be empty rather than reported as a file not found with no name in it;
// the first start goes on with a new song, the running program with the song it has. An empty
// argument before a file leaves that file to open, as it always did.
TEST_F(ProgramProcess, AnEmptyFileNameIsSaidToBeEmpty)
{
    const QString said = QString::fromUtf8("box 给出的文件名是空的，没有可以打开的文件。");
    QStringList lines;
    EXPECT_EQ(Run({""}, lines, {{"KIV_TEST_QUIT", "1"}}), 0) << lines.join('\n').toStdString();
    EXPECT_EQ(Starting(lines, "box ").join('\n').toStdString(), said.toStdString());
    EXPECT_TRUE(lines.contains("new 未命名1")) << lines.join('\n').toStdString();

    const std::string song = kSongs + "MIDI_sample-480.mid";
    lines.clear();
    EXPECT_EQ(Run({"", QString::fromStdString(song)}, lines, {{"KIV_TEST_QUIT", "1"}}), 0) << lines.join('\n').toStdString();
    EXPECT_TRUE(Starting(lines, "box ").isEmpty()) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(QString::fromStdString("opened " + fs::canonical(song).string()))) << lines.join('\n').toStdString();

    QProcess* first = Start({QString::fromStdString(song)});
    QStringList firstLines;
    ASSERT_TRUE(WaitForLine(first, "ready", firstLines)) << firstLines.join('\n').toStdString();
    QStringList secondLines;
    EXPECT_EQ(Run({""}, secondLines), 0) << secondLines.join('\n').toStdString();
    EXPECT_TRUE(secondLines.contains("handed-off")) << secondLines.join('\n').toStdString();
    ASSERT_TRUE(WaitForLine(first, "box ", firstLines)) << firstLines.join('\n').toStdString();
    EXPECT_EQ(firstLines.last().toStdString(), said.toStdString());
    EXPECT_EQ(Starting(firstLines, "opened ").join('\n').toStdString(), "opened " + fs::canonical(song).string());
}

// Programs started side by side (other users, or a script's runs), each with its own folders,
// each ending once ready: the end stops every thread before it frees what they use, however
// busy the machine is meanwhile.
TEST_F(ProgramProcess, ManyStartsAtOnceEachEndCleanly)
{
    constexpr int kStarts = 8;
    std::vector<QProcess*> starts;
    for (int i = 0; i < kStarts; ++i) {
        const std::string own = m_dir + "/start" + std::to_string(i);
        fs::create_directories(own + "/home");
        starts.push_back(Start({}, {{"HOME", QString::fromStdString(own + "/home")},
                                    {"XDG_CONFIG_HOME", QString::fromStdString(own + "/home/.config")},
                                    {"XDG_DATA_HOME", QString::fromStdString(own + "/home/.local/share")},
                                    {"XDG_RUNTIME_DIR", QString::fromStdString(own)},
                                    {"KIV_TEST_QUIT", "1"}}));
    }
    for (int i = 0; i < kStarts; ++i) {
        QProcess* p = starts[std::size_t(i)];
        ASSERT_TRUE(p->waitForFinished(120000)) << "start " << i;
        const QString log = QString::fromUtf8(p->readAllStandardOutput());
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit) << "start " << i << "\n" << log.toStdString();
        EXPECT_EQ(p->exitCode(), 0) << "start " << i << "\n" << p->readAllStandardError().toStdString();
        EXPECT_TRUE(log.contains("ready")) << "start " << i;
    }
}

// A start's clean-up of undo snapshots leaves those of a program that still runs (here: this
// test, with a snapshot in the runtime directory the program uses).
TEST_F(ProgramProcess, AStartLeavesTheSnapshotsOfARunningProgram)
{
    CMemArchive::SetTempRoot(m_dir.c_str());
    CMemArchive file;
    CCmdPacket packet(1, 7, 11, 0, 480, nullptr);
    ASSERT_TRUE(file.Store(packet));
    QStringList lines;
    EXPECT_EQ(Run({}, lines, {{"KIV_TEST_QUIT", "1"}}), 0) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains("ready"));
    EXPECT_TRUE(fs::exists(file.GetTempName().c_str()));
    CCmdPacket loaded;
    EXPECT_TRUE(file.Load(loaded));
    EXPECT_EQ(loaded.value, 480);
    // The program's own folder went with it at its end; this test's stays.
    int folders = 0;
    for (const auto& entry : fs::directory_iterator(m_dir + "/kiv"))
        folders += entry.is_directory() ? 1 : 0;
    EXPECT_EQ(folders, 1);
    CMemArchive::SetTempRoot(nullptr);
}

// Standard MIDI Files go by many names; what they hold decides, however they reach the program.
TEST_F(ProgramProcess, AMidiFileOpensWhateverItsNameFromTheCommandLineAndFromASecondStart)
{
    const std::string midi = kSongs + "pitchwheel.midi";
    const std::string karaoke = m_dir + "/duet.KAR";
    fs::copy_file(kSongs + "MIDI_sample-480.mid", karaoke);
    QProcess* first = Start({QString::fromStdString(midi)});
    QStringList firstLines;
    ASSERT_TRUE(WaitForLine(first, "ready", firstLines)) << firstLines.join('\n').toStdString();
    EXPECT_TRUE(firstLines.contains(QString::fromStdString("opened " + fs::canonical(midi).string())))
        << firstLines.join('\n').toStdString();
    QStringList secondLines;
    EXPECT_EQ(Run({QString::fromStdString(karaoke)}, secondLines), 0);
    EXPECT_TRUE(secondLines.contains("handed-off")) << secondLines.join('\n').toStdString();
    ASSERT_TRUE(WaitForLine(first, "opened ", firstLines)) << firstLines.join('\n').toStdString();
    EXPECT_EQ(firstLines.last(), QString::fromStdString("opened " + fs::canonical(karaoke).string()));
    EXPECT_TRUE(Starting(firstLines, "box ").isEmpty()) << firstLines.join('\n').toStdString();
}

// The command line's help and version need no screen: the program answers before it opens one.
TEST_F(ProgramProcess, HelpAndVersionAnswerWithoutADisplay)
{
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        auto* p = new QProcess;
        m_running.push_back(p);
        QProcessEnvironment env = Environment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.insert("QT_QPA_PLATFORM", "xcb");
        p->setProcessEnvironment(env);
        p->start(kProgram, {QString::fromLatin1(option)});
        ASSERT_TRUE(p->waitForFinished(30000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0);
        const QString out = QString::fromUtf8(p->readAllStandardOutput());
        EXPECT_TRUE(out.startsWith(option == std::string("--help") ? QString::fromUtf8("用法: kiv") : QStringLiteral("KivStudio ")))
            << out.toStdString();
        // The help says what the program is before what it opens.
        if (option == std::string("--help")) {
            EXPECT_TRUE(out.contains(QString::fromUtf8("MIDI 音序器与乐谱编辑器"))) << out.toStdString();
        }
        EXPECT_TRUE(p->readAllStandardError().isEmpty());
    }
}

TEST_F(ProgramProcess, ASongPlaysIntoTheWavFileAndIsNotSilent)
{
    const std::string wav = m_dir + "/out.wav";
    QStringList lines;
    ASSERT_EQ(Run({QString::fromStdString(kSongs + "MIDI_sample-480.mid")}, lines,
                  {{"KIV_SYNTH_WAV", QString::fromStdString(wav)}, {"KIV_TEST_PLAY", "1500"}}),
              0)
        << lines.join('\n').toStdString();
    std::ifstream in(wav, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 44u + 44100u);  // a header, then at least a quarter second of stereo
    ASSERT_EQ(std::string(bytes.data(), 4), "RIFF");
    int loudest = 0;
    for (std::size_t i = 44; i + 1 < bytes.size(); i += 2) {
        std::int16_t sample;
        std::memcpy(&sample, bytes.data() + i, 2);
        loudest = std::max(loudest, std::abs(int(sample)));
    }
    EXPECT_GT(loudest, 300);
}

TEST_F(ProgramProcess, PrintFromTheCommandLineWritesTheScoreAndEnds)
{
    // The piano roll was the editor used last: the print opens the score editor for itself.
    StoreEditorKindUsedLast(2);
    const std::string pdf = m_dir + "/score.pdf";
    // A synthesizer started would write its sound there: a print has nothing to play.
    const std::string wav = m_dir + "/print.wav";
    QStringList lines;
    EXPECT_EQ(Run({"/p", QString::fromStdString(kSongs + "If_You_Could_Read_My_Mind.mid")}, lines,
                  {{"KIV_PRINT_PDF", QString::fromStdString(pdf)}, {"KIV_SYNTH_WAV", QString::fromStdString(wav)}}),
              0)
        << lines.join('\n').toStdString();
    EXPECT_TRUE(Starting(lines, "box ").isEmpty()) << "no print dialog, no message";
    EXPECT_FALSE(fs::exists(wav)) << "the print started the synthesizer";
    std::ifstream in(pdf, std::ios::binary);
    std::string head(5, '\0');
    in.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");

    // A file that does not open prints nothing and ends with code 1.
    lines.clear();
    EXPECT_EQ(Run({"/p", QString::fromStdString(m_dir + "/missing.mid")}, lines,
                  {{"KIV_PRINT_PDF", QString::fromStdString(m_dir + "/none.pdf")}}),
              1);
    EXPECT_FALSE(fs::exists(m_dir + "/none.pdf"));
}

// A start that only prints, while the program runs with a song of its own: it prints the song
// itself and says so by its code, and the running program neither opens the printed song nor
// asks about its own; the next song handed over is the first it opens.
TEST_F(ProgramProcess, APrintOnlyStartBesideARunningProgramPrintsAndLeavesItsSongAlone)
{
    const std::string own = kSongs + "pitchwheel.midi";
    QProcess* first = Start({QString::fromStdString(own)});
    QStringList firstLines;
    ASSERT_TRUE(WaitForLine(first, "ready", firstLines)) << firstLines.join('\n').toStdString();
    const std::string pdf = m_dir + "/score.pdf";
    QStringList lines;
    EXPECT_EQ(Run({"/p", QString::fromStdString(kSongs + "MIDI_sample-480.mid")}, lines,
                  {{"KIV_PRINT_PDF", QString::fromStdString(pdf)}}),
              0)
        << lines.join('\n').toStdString();
    EXPECT_FALSE(lines.contains("handed-off")) << lines.join('\n').toStdString();
    std::ifstream in(pdf, std::ios::binary);
    std::string head(5, '\0');
    in.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");

    const std::string next = m_dir + "/next.mid";
    fs::copy_file(kSongs + "MIDI_sample-480.mid", next);
    QStringList secondLines;
    EXPECT_EQ(Run({QString::fromStdString(next)}, secondLines), 0);
    const int before = int(firstLines.size());
    ASSERT_TRUE(WaitForLine(first, "opened ", firstLines)) << firstLines.join('\n').toStdString();
    EXPECT_EQ(firstLines.last().toStdString(), "opened " + fs::canonical(next).string());
    EXPECT_TRUE(Starting(firstLines.mid(before), "box ").isEmpty()) << firstLines.join('\n').toStdString();
}

// A song of the test data saved again with every staff's octave sign at a value no staff setting
// makes, as a damaged or doctored file holds it.
void WriteSongWithOctaveSign(const std::string& path, int sign)
{
    CKivSong song;
    {
        CFile file(kiv::test::TestDataPath("/score/songs/low-and-high-parts-bass.kiv").c_str(), CFile::modeRead);
        CArchive ar(&file, CArchive::load);
        song.Load(ar, true);
        g_gameLoopSetting.Load(ar);
    }
    for (CTrack* track : song.GetTracks())
        static_cast<CMidiTrack*>(track)->SetStaffOption(sign);
    CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&file, CArchive::store);
    song.Store(ar);
    g_gameLoopSetting.Store(ar);
    ar.Close();
}

// Such a song is refused as a damaged file before anything lays it out: printed from the command
// line it prints nothing and ends, and handed to a running program it leaves that program's song
// as it was and the program goes on taking files.
TEST_F(ProgramProcess, ASongHoldingAValueNoSettingMakesIsRefusedBeforeItIsLaidOut)
{
    const std::string damaged = m_dir + "/octave.kiv";
    WriteSongWithOctaveSign(damaged, 30000000);
    const std::string pdf = m_dir + "/score.pdf";
    QProcess* print = Start({"/p", QString::fromStdString(damaged)}, {{"KIV_PRINT_PDF", QString::fromStdString(pdf)}});
    ASSERT_TRUE(print->waitForFinished(60000));
    EXPECT_EQ(print->exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(print->readAllStandardError()).contains("octave.kiv 不是有效的文件。"));
    EXPECT_FALSE(fs::exists(pdf));

    QProcess* first = Start({});
    QStringList firstLines;
    ASSERT_TRUE(WaitForLine(first, "ready", firstLines)) << firstLines.join('\n').toStdString();
    QStringList secondLines;
    EXPECT_EQ(Run({QString::fromStdString(damaged)}, secondLines), 0);
    ASSERT_TRUE(WaitForLine(first, "box ", firstLines)) << firstLines.join('\n').toStdString();
    EXPECT_TRUE(firstLines.last().endsWith("octave.kiv 不是有效的文件。")) << firstLines.last().toStdString();
    const std::string song = kSongs + "MIDI_sample-480.mid";
    EXPECT_EQ(Run({QString::fromStdString(song)}, secondLines), 0);
    ASSERT_TRUE(WaitForLine(first, "opened ", firstLines)) << firstLines.join('\n').toStdString();
    EXPECT_EQ(firstLines.last(), QString::fromStdString("opened " + fs::canonical(song).string()));
}

// A start that only prints, of a file it refuses, says why on its standard error and ends with
// code 1, as it says that a long song was cut: no box waits for a user who is not there, and
// nothing prints.
TEST_F(ProgramProcess, APrintOnlyStartOfARefusedFileSaysWhyOnTheStandardErrorAndEnds)
{
    const std::string damaged = m_dir + "/octave.kiv";
    WriteSongWithOctaveSign(damaged, 30000000);
    std::ofstream(m_dir + "/empty.kiv");
    std::ofstream(m_dir + "/notes.kiv") << "Not a song but some notes on one.";
    struct Case {
        std::string file;
        QString said;
    };
    const Case cases[] = {
        {damaged, QString::fromUtf8("octave.kiv 不是有效的文件。")},
        {m_dir + "/empty.kiv", QString::fromUtf8("empty.kiv 不是有效的文件。")},
        {m_dir + "/notes.kiv", QString::fromUtf8("notes.kiv 不是有效的文件。")},
        {m_dir + "/missing.kiv", QString::fromUtf8("找不到 " + m_dir + "/missing.kiv。请确认路径和文件名是否正确。")},
        {"", QString::fromUtf8("给出的文件名是空的，没有可以打开的文件。")},
    };
    const std::string pdf = m_dir + "/score.pdf";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QProcess* p = Start({"/p", QString::fromStdString(c.file)}, {{"KIV_PRINT_PDF", QString::fromStdString(pdf)}});
        ASSERT_TRUE(p->waitForFinished(60000));
        const QString log = QString::fromUtf8(p->readAllStandardOutput());
        EXPECT_EQ(p->exitCode(), 1) << log.toStdString();
        EXPECT_FALSE(log.contains("\nbox ") || log.startsWith("box ")) << log.toStdString();
        const QStringList errors = QString::fromUtf8(p->readAllStandardError()).split('\n');
        EXPECT_EQ(errors.count(c.said), 1) << errors.join('\n').toStdString();
        EXPECT_FALSE(fs::exists(pdf));
    }
}

// A start that only prints ends once it has printed: a start meanwhile runs as a program of its
// own rather than handing its song to one that would drop it. (The print waits at its PDF file, a
// FIFO, until the test reads it.)
TEST_F(ProgramProcess, AStartWhileAPrintOnlyStartPrintsRunsOnItsOwn)
{
    const std::string pdf = m_dir + "/score.pdf";
    ASSERT_EQ(::mkfifo(pdf.c_str(), 0600), 0);
    const std::string printed = kSongs + "MIDI_sample-480.mid";
    QProcess* print = Start({"/p", QString::fromStdString(printed)}, {{"KIV_PRINT_PDF", QString::fromStdString(pdf)}});
    QStringList printLines;
    ASSERT_TRUE(WaitForLine(print, "opened ", printLines)) << printLines.join('\n').toStdString();

    const std::string song = kSongs + "pitchwheel.midi";
    QStringList lines;
    EXPECT_EQ(Run({QString::fromStdString(song)}, lines, {{"KIV_TEST_QUIT", "1"}}), 0);
    EXPECT_FALSE(lines.contains("handed-off")) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(QString::fromStdString("opened " + fs::canonical(song).string())))
        << lines.join('\n').toStdString();

    std::ifstream in(pdf, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
    ASSERT_TRUE(print->waitForFinished(60000));
    EXPECT_EQ(print->exitCode(), 0);
}

// A song of more than 999 bars printed from the command line: what fits is printed, the print
// ends as a print that printed does, and the warning that the song was cut goes to the standard
// error (no box waits for a user who is not there, and nothing is kept quiet).
TEST_F(ProgramProcess, PrintOfASongOfMoreThan999BarsPrintsWhatFitsAndSaysSo)
{
    // One quarter note at the start of each of 1200 bars of 4/4.
    std::string track;
    for (int bar = 0; bar < 1200; ++bar)
        track += std::string(bar == 0 ? "\x00" : "\x8b\x20", bar == 0 ? 1 : 2) + std::string("\x90\x3c\x64\x83\x60\x80\x3c\x00", 8);
    track += std::string("\x00\xff\x2f\x00", 4);
    std::string file("MThd\0\0\0\x06\0\0\0\x01\x01\xe0MTrk", 18);
    for (int shift : {24, 16, 8, 0})
        file.push_back(char(track.size() >> shift));
    const std::string song = m_dir + "/long.mid";
    std::ofstream(song, std::ios::binary) << file << track;

    const std::string pdf = m_dir + "/score.pdf";
    QProcess* p = Start({"/p", QString::fromStdString(song)}, {{"KIV_PRINT_PDF", QString::fromStdString(pdf)}});
    ASSERT_TRUE(p->waitForFinished(120000));
    const QString log = QString::fromUtf8(p->readAllStandardOutput());
    EXPECT_EQ(p->exitCode(), 0) << log.toStdString();
    EXPECT_FALSE(log.contains("\nbox ") || log.startsWith("box ")) << log.toStdString();
    // (The offscreen platform adds a line of its own there.)
    const QStringList errors = QString::fromUtf8(p->readAllStandardError()).split('\n');
    EXPECT_EQ(errors.count(QString::fromUtf8("long.mid 的小节数超过了 999。乐曲在第 999 小节处截断，之后的部分没有载入。")), 1)
        << errors.join('\n').toStdString();
    std::ifstream in(pdf, std::ios::binary);
    std::string head(5, '\0');
    in.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");
}

// Printing to a printer the print system does not know is refused by name before the song is
// read, rather than going to another printer.
// A print-only start that cannot print (a printer the print system lacks, named before anything
// is read; a job whose file cannot be written) says why on its standard error, where no box waits
// on an unattended print, and ends with code 1: a print that failed is not reported as done.
TEST_F(ProgramProcess, APrintOnlyStartThatCannotPrintSaysWhyAndEndsWithCodeOne)
{
    const std::string song = kSongs + "MIDI_sample-480.mid";
    const std::string pdf = m_dir + "/score.pdf";
    const std::string unwritable = m_dir + "/no-such-folder/score.pdf";
    struct Case {
        QStringList arguments;
        std::string pdf;
        QString said;
        bool opened;
    };
    const Case cases[] = {
        {{"/pt", QString::fromStdString(song), "kiv-no-such-printer"}, pdf,
         QString::fromUtf8("找不到名为“kiv-no-such-printer”的打印机，没有打印。"), false},
        {{"/p", QString::fromStdString(song)}, unwritable,
         QString::fromUtf8("无法打印到文件 " + unwritable + "：请确认文件夹存在并且可以写入。"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QProcess* p = Start(c.arguments, {{"KIV_PRINT_PDF", QString::fromStdString(c.pdf)}});
        ASSERT_TRUE(p->waitForFinished(60000));
        const QString log = QString::fromUtf8(p->readAllStandardOutput());
        EXPECT_EQ(p->exitCode(), 1) << log.toStdString();
        EXPECT_FALSE(log.contains("\nbox ") || log.startsWith("box ")) << log.toStdString();
        EXPECT_EQ(log.contains("\nopened ") || log.startsWith("opened "), c.opened) << log.toStdString();
        const QStringList errors = QString::fromUtf8(p->readAllStandardError()).split('\n');
        EXPECT_EQ(errors.count(c.said), 1) << errors.join('\n').toStdString();
        EXPECT_FALSE(fs::exists(c.pdf));
    }
}

}  // namespace
}  // namespace kiv::test
