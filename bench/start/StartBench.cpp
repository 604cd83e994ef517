// start_bench: how long the program takes from its command to its main window shown and idle
// (the harness's "ready" line), with a new song and with each test song given on the command
// line. Each start has a fresh home (the first start a user sees). Run it on a display (under a
// virtual X server: scripts/start-bench).
//   start_bench [program] [runs] [songs directory]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Milliseconds to "ready", or -1 when the program never got there.
double StartOnce(const QString& program, const QStringList& arguments)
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
    while (readyAt < 0 && p.waitForReadyRead(30000))
        while (p.canReadLine())
            if (p.readLine().trimmed() == "ready") {
                readyAt = double(clock.nsecsElapsed()) / 1e6;
                break;
            }
    p.waitForFinished(30000);
    return readyAt;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

double MedianOf(const QString& program, const QStringList& arguments, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(StartOnce(program, arguments));
    return Median(times);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString program = args.size() > 1 ? args[1] : QString(KIV_BINARY_DIR "/app/kiv");
    const int runs = args.size() > 2 ? args[2].toInt() : 5;
    const QString songs = args.size() > 3 ? args[3] : QString(KIV_SONGS_DIR);
    StartOnce(program, {});  // the disk's caches warm
    std::printf("new song: median_ms=%.1f (of %d starts)\n", MedianOf(program, {}, runs), runs);
    for (const QString& song : QDir(songs).entryList({"*.mid", "*.midi", "*.kiv"}, QDir::Files, QDir::Name))
        std::printf("open %s: median_ms=%.1f\n", qPrintable(song), MedianOf(program, {QDir(songs).filePath(song)}, runs));
    return 0;
}
