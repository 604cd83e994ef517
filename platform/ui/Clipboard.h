#pragma once
// The system clipboard for the program's own formats. A format is registered by name (the same
// name gives the same id, from 0xC000 on, as the window system numbers its registered formats)
// and travels as a MIME type of ours: "application/x-" and the name in lower case with ':' as '.'
// ("KivApp:Piano:mode_select" is "application/x-kivapp.piano.mode_select"). So a copy outlives the
// window that made it and reaches every window and run of the program on the desktop.
//
// Putting data on the clipboard replaces whatever it held, as the window system's clipboard does
// when a program takes it over. Without a platform clipboard (no GUI application object) a
// clipboard of this process stands in, with the same rules.
//
// User-interface thread.
#include <vector>

#include "CString.h"
#include "WinTypes.h"

namespace kiv {

// The id of the format with the name (0 for an empty name).
UINT RegisterClipboardFormat(const char* name);
// The MIME type the format travels as; empty for an id that was not registered.
CString GetClipboardFormatMimeType(UINT format);

bool IsClipboardFormatAvailable(UINT format);
// Replaces the clipboard's content by the bytes under the format; false for a format that was
// not registered.
bool SetClipboardData(UINT format, const std::vector<BYTE>& bytes);
// The bytes under the format; false, with bytes empty, when the clipboard does not hold it.
bool GetClipboardData(UINT format, std::vector<BYTE>& bytes);
// Empties the clipboard when it holds one of the program's formats; what another program put
// there stays.
void EmptyClipboard();
// The clipboard's plain text (what an edit would paste); empty when it holds none or there is
// no platform clipboard.
CString GetClipboardText();

}  // namespace kiv
