// start_bench: how long the program takes from its command to its main window shown and idle
// (the harness's "ready" line: the window is on the screen and the start-up's work is done),
// with a new song, with each test song given on the command line, and with two songs it writes
// itself as Standard MIDI Files: the score benchmarks' song of 16 tracks over 999 bars with
// 200,000 notes and with 1,000,000 (each note a chord of five). Each start has a fresh home (the
// first start a user sees). Run it on a display (under a virtual X server: scripts/start-bench).
//   start_bench [program] [runs] [songs directory]
// One line a song: the median of the runs, then the fastest and the slowest.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "CBeatMap.h"
#include "CKeySigMap.h"
#include "CSMFExporter.h"
#include "CSong.h"
#include "CTempoMap.h"
#include "InterpretSong.h"
#include "StartBenchPaths.h"

namespace {

// Milliseconds to "ready", or -1 when the program never got there within the time.
double StartOnce(const QString& program, const QStringList& arguments, int timeoutMs)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.path() + "/.config");
    env.insert("XDG_DATA_HOME", home.path() + "/.local/share");
    env.insert("XDG_RUNTIME_DIR", home.path());
    env.insert("KIV_TEST_LOG", "-");
    env.insert("KIV_TEST_QUIT", "1");
    QProcess p;
    p.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    p.start(program, arguments);
    double readyAt = -1;
    while (readyAt < 0 && p.waitForReadyRead(timeoutMs))
        while (p.canReadLine())
            if (p.readLine().trimmed() == "ready") {
                readyAt = double(clock.nsecsElapsed()) / 1e6;
                break;
            }
    if (!p.waitForFinished(timeoutMs))
        p.kill();
    p.waitForFinished();
    return readyAt;
}

void PrintStarts(const char* what, const QString& program, const QStringList& arguments, int runs, int timeoutMs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(StartOnce(program, arguments, timeoutMs));
    std::sort(times.begin(), times.end());
    if (times.empty())
        return;
    std::printf("%s: median_ms=%.1f min_ms=%.1f max_ms=%.1f (of %d starts)\n", what, times[times.size() / 2],
                times.front(), times.back(), runs);
    std::fflush(stdout);
}

// The score benchmarks' song with the notes asked for, written as a Standard MIDI File.
bool WriteNoteSong(int notes, const QString& path)
{
    const std::unique_ptr<CSong> song = MakeInterpretSong(notes);
    return CSMFExporter(song.get()).ExportFile(path.toUtf8().constData());
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString program = args.size() > 1 ? args[1] : QString(kBuiltProgram);
    const int runs = args.size() > 2 ? args[2].toInt() : 5;
    const QString songs = args.size() > 3 ? args[3] : QString(kTestSongsDir);
    constexpr int kStartTimeoutMs = 30000;
    // A song of a million notes takes its time on a busy machine.
    constexpr int kLargeSongTimeoutMs = 600000;
    StartOnce(program, {}, kStartTimeoutMs);  // the disk's caches warm
    PrintStarts("new song", program, {}, runs, kStartTimeoutMs);
    for (const QString& song : QDir(songs).entryList({"*.mid", "*.midi", "*.kiv"}, QDir::Files, QDir::Name))
        PrintStarts(qPrintable("open " + song), program, {QDir(songs).filePath(song)}, runs, kStartTimeoutMs);
    QTemporaryDir written;
    for (int notes : {200000, 1000000}) {
        const QString path = written.filePath(QString("notes%1.mid").arg(notes));
        if (!WriteNoteSong(notes, path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        PrintStarts(qPrintable(QString("open %1 notes").arg(notes)), program, {path}, runs, kLargeSongTimeoutMs);
    }
    return 0;
}
