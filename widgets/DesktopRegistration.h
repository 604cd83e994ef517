#pragma once
// The song file type on the desktop: a launcher entry that opens .kiv files with the program, the
// MIME type application/x-kiv (glob *.kiv) and the program's icon, written into the user's XDG data
// directory ($XDG_DATA_HOME, else ~/.local/share) when missing or out of date, so that double-
// clicking a song opens it. The desktop's caches are refreshed after a change. Nothing of
// another program's is touched; a failure is silent and leaves what was written so far.
#include <string>

namespace kiv {

struct DesktopFiles {
    std::string desktopEntry;  // applications/kiv.desktop
    std::string mimeType;      // mime/packages/kiv.xml
    std::string icon;          // icons/hicolor/scalable/apps/kiv.svg
};

// The three files for the executable (the entry's command) from the data directory's templates
// (desktop/kiv.desktop, desktop/kiv-mime.xml, desktop/kiv.svg). False when a template is missing.
bool MakeDesktopFiles(const std::string& executable, const std::string& dataDirectory, DesktopFiles& files);
// The user's XDG data directory, with a trailing '/'.
std::string UserDataDirectory();
// Writes each file that differs from what is there; answers how many were written (-1: a write
// failed). With refreshCaches the desktop's MIME and launcher caches are refreshed after a change.
int InstallDesktopFiles(const DesktopFiles& files, const std::string& dataHome, bool refreshCaches);

}  // namespace kiv
