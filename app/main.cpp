// The program: KivStudio, the MIDI sequencer and score editor.
#include "CKivApp.h"
#include "CMainFramePalette.h"
#include "CPianoForm.h"
#include "EEditorKind.h"
#include "IconHandle.h"
#include "KivResourceIds.h"
#include "KivStrings.h"
#include "ProgramDirectory.h"
#include "UiFonts.h"
#include "UiResources.h"

#include <csignal>
#include <cstdlib>

int main(int argc, char** argv)
{
    // A file that reaches the size limit is a failed write (reported as a full disk), not the end
    // of the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // Another data directory (tone definitions, font, pictures) for tests of a whole start.
    if (const char* data = std::getenv("KIV_DATA_DIR"); data && *data)
        kiv::SetDataDirectory(data);
    return AfxWinMain(argc, argv, [] {
        kiv::RegisterKivResources();
        kiv::InstallUiFonts();
        if (const SBitmapResource* picture = kiv::FindBitmap(IDB_APP_ICON)) {
            HICON icon = CreateIconFromSvg(picture->svg, picture->width, picture->height);
            SetApplicationIcon(icon);
            DestroyIcon(icon);
        }
        // The piano roll's window.
        CKivApp::SetEditorViewFactory(EDITOR_PIANO_ROLL, [] { return new CPianoSplitForm; });
        // The input palette, made by the main frame.
        CMainFramePalette::Register();
        return std::make_unique<CKivApp>();
    });
}
