#include "UiTestApp.h"

#include "CModalRunner.h"
#include "KivStrings.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace kiv::test {

QApplication& UiApp()
{
    static int argc = 1;
    static char name[] = "kiv-ui-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        auto* a = new QApplication(argc, argv);
        static QString profileDir = QDir::tempPath() + "/kiv-ui-test-" + QString::number(QCoreApplication::applicationPid());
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
// tests (sanitizer builds only read this hook).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}
