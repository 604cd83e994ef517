// The program run as a process, as a user starts it: with a home and a data directory of the
// test's own, driven and read through the test harness's switches (CTestHarness.h).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QStringList>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CKivDocSettings.h"
#include "UiTestApp.h"

namespace kiv::test {
namespace {

namespace fs = std::filesystem;

const QString kProgram = QStringLiteral(KIV_BINARY_DIR "/app/kiv");
const std::string kSongs = KIV_TESTDATA_DIR "/midi/songs/";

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
            fs::copy(fs::path(KIV_SOURCE_DIR) / "data" / item, fs::path(m_data) / item, fs::copy_options::recursive);
    }
    void TearDown() override
    {
        for (QProcess* p : m_running) {
            p->kill();
            p->waitForFinished(5000);
            delete p;
        }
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
    // Starts the program; it writes its log to its standard output.
    QProcess* Start(const QStringList& arguments, const std::vector<std::pair<QString, QString>>& extra = {})
    {
        auto* p = new QProcess;
        QProcessEnvironment env = Environment();
        for (const auto& [name, value] : extra)
            env.insert(name, value);
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->start(kProgram, arguments);
        m_running.push_back(p);
        return p;
    }
    // Reads the log until a line starting with the text arrives (or the time runs out).
    static bool WaitForLine(QProcess* p, const QString& start, QStringList& lines, int timeoutMs = 30000)
    {
        QString pending;
        while (true) {
            while (p->canReadLine()) {
                const QString line = QString::fromUtf8(p->readLine()).trimmed();
                lines << line;
                if (line.startsWith(start))
                    return true;
            }
            if (p->state() == QProcess::NotRunning || !p->waitForReadyRead(timeoutMs))
                return false;
        }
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

}  // namespace
}  // namespace kiv::test
