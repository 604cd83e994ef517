#include "UiTestApp.h"

#include "CModalRunner.h"
#include "KivStrings.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QThreadPool>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <malloc.h>
#include <unistd.h>

namespace kiv::test {

namespace {

// A test process keeps its settings in a folder of its own, which goes with the process: a run
// of the suite starts hundreds of them. Removed without Qt, whose statics may be gone by then,
// and only by the process that made it (a death test's forked child exits through here too).
std::string& ProfileFolder()
{
    static std::string folder;
    return folder;
}

pid_t& ProfileOwner()
{
    static pid_t owner = 0;
    return owner;
}

void RemoveProfileFolder()
{
    if (ProfileOwner() != ::getpid())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(ProfileFolder(), ignored);
}

}  // namespace

QApplication& UiApp()
{
    static int argc = 1;
    static char name[] = "kiv-ui-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        // Window images are allocated and freed by the hundred: glibc maps each large one anew
        // and gives freed memory back, so every image's pages fault in again, and those faults
        // were half of a window-test program's CPU. Kept in the heap, they are reused.
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
        auto* a = new QApplication(argc, argv);
        // The raster engine splits a fill of more than a few dozen spans (a glyph of the score's
        // font, a scroll bar's lines) among the global pool's threads and waits for them: on a
        // small test image the wake-ups cost many times the fill. One pool thread keeps every
        // hand-off to a single sleeper and the pixels the same.
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        const QString profileDir = QDir::tempPath() + "/kiv-ui-test-" + QString::number(QCoreApplication::applicationPid());
        ProfileFolder() = profileDir.toStdString();
        ProfileOwner() = ::getpid();
        std::atexit(RemoveProfileFolder);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, profileDir);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, profileDir);
        kiv::RegisterKivResources();
        CModalRunner::Get().SetScripted(true);
        return a;
    }();
    return *app;
}

}  // namespace kiv::test

// Fontconfig keeps its caches until exit on purpose; LeakSanitizer is told so for the window
// tests. Qt's libraries are not built for ThreadSanitizer: their own pooled threads synchronise
// in ways it cannot see, so what those libraries copy and allocate themselves is not checked
// (our code's accesses still are). Only sanitizer builds read these hooks.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:libQt6Core.so.6\ncalled_from_lib:libQt6Gui.so.6\n";
}
