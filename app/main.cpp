// The program: KivStudio, the MIDI sequencer and score editor.
#include "CChordFormView.h"
#include "CConductorLeftView.h"
#include "CConductorView.h"
#include "CEventListView.h"
#include "CExpTilingView.h"
#include "CKivApp.h"
#include "CKivDocCommands.h"
#include "CMainFramePalette.h"
#include "CPianoForm.h"
#include "CScoreForm.h"
#include "EEditorKind.h"
#include "IconHandle.h"
#include "KivResourceIds.h"
#include "KivStrings.h"
#include "ProgramDirectory.h"
#include "UiFonts.h"
#include "UiLanguage.h"
#include "UiResources.h"

#include <csignal>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    // A file that reaches the size limit is a failed write (reported as a full disk), not the end
    // of the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // A write to a pipe whose reader went (a terminal closed, a launcher whose log ended: every
    // notice and log line goes there) fails, rather than end the program with the user's work.
    std::signal(SIGPIPE, SIG_IGN);
    // Both are back at their defaults in every program this one starts (kiv::StartProgram).

    // Another data directory (tone definitions, font, pictures) for tests of a whole start.
    if (const char* data = std::getenv("KIV_DATA_DIR"); data && *data)
        kiv::SetDataDirectory(data);
    // --help and --version answer without a display.
    if (int exitCode = 0; CKivApp::AnswerWithoutWindows(std::vector<CString>(argv, argv + argc), exitCode))
        return exitCode;
    return AfxWinMain(argc, argv, [] {
        kiv::RegisterKivResources();
        kiv::InstallUiFonts();
        kiv::InstallQtTranslations();
        if (const SBitmapResource* picture = kiv::FindBitmap(IDB_APP_ICON)) {
            HICON icon = CreateIconFromSvg(picture->svg, picture->width, picture->height);
            SetApplicationIcon(icon);
            DestroyIcon(icon);
        }
        // The editors' windows.
        CKivApp::SetEditorViewFactory(EDITOR_SCORE, [] { return new CScoreSplitForm; });
        CKivApp::SetEditorViewFactory(EDITOR_PIANO_ROLL, [] { return new CPianoSplitForm; });
        // The piano and score windows make their expression editor and chord tools form by their
        // class names: naming the classes here links them into the program.
        [[maybe_unused]] const CRuntimeClass* volatile expressionStrip = RUNTIME_CLASS(CExpTilingView);
        [[maybe_unused]] const CRuntimeClass* volatile chordForm = RUNTIME_CLASS(CChordFormView);
        // The piano window makes its conductor lanes and their header column by class name.
        [[maybe_unused]] const CRuntimeClass* volatile conductorLanes = RUNTIME_CLASS(CConductorView);
        [[maybe_unused]] const CRuntimeClass* volatile conductorHeader = RUNTIME_CLASS(CConductorLeftView);
        // The event list's window.
        CKivApp::SetEditorViewFactory(EDITOR_EVENT_LIST, [] { return new CEventListView; });
        // The input palette, made by the main frame.
        CMainFramePalette::Register();
        // The sample-phrase library of the View menu's sample-data command.
        CKivDocCommands::RegisterSampleLibrary();
        return std::make_unique<CKivApp>();
    });
}

// Fontconfig keeps its caches, and the session bus library a buffer, until the process ends, on
// purpose (fontconfig's show once the home's path is long): the program's AddressSanitizer build
// tells LeakSanitizer so. Other builds never read this.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\nleak:libdbus-1\n";
}
