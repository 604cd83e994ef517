// The cursors of the edit tools, drawn by us; each hot spot is the pixel that works.
#include "KivResourceIds.h"
#include "KivStrings.h"
#include "UiResources.h"

namespace {

// A pencil pointing down to the left, its lead at the hot spot.
constexpr char kPencil[] = R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">
<g stroke="#000" stroke-width="1.2" stroke-linejoin="round">
<path d="M2 30 L4 22 L22 4 L28 10 L10 28 Z" fill="#ffd75e"/>
<path d="M2 30 L4 22 L10 28 Z" fill="#f5deb3"/>
<path d="M22 4 L25 1 L31 7 L28 10 Z" fill="#ff8fa3"/>
</g>
<path d="M1.5 30.5 L2.6 26.4 L5.6 29.4 Z" fill="#000"/>
</svg>)";

// An eraser block tilted to the left, its rubbing corner at the hot spot.
constexpr char kEraser[] = R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">
<g stroke="#000" stroke-width="1.2" stroke-linejoin="round">
<path d="M2 23 L14 11 L23 20 L13 30 L8 30 Z" fill="#f48fb1"/>
<path d="M14 11 L21 4 L30 13 L23 20 Z" fill="#90caf9"/>
</g>
<path d="M1 31 H16" stroke="#000" stroke-width="1"/>
</svg>)";

// The score header's arrows: the arrow of the tone lane's cursor with, at its lower right, what
// a double click there sets up.

// A sharp sign.
constexpr char kKeySignature[] = R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">
<path d="M1 1 L1 22 L6 17 L10 26 L13 25 L9 16 L16 16 Z" fill="#fff" stroke="#000" stroke-width="1.2" stroke-linejoin="round"/>
<rect x="16" y="15" width="15" height="16" rx="2" fill="#fff" stroke="#000" stroke-width="1.2"/>
<g stroke="#000" stroke-width="1.4"><path d="M21 17 V30 M26 16 V29"/><path d="M18.5 22 L28.5 20 M18.5 26.5 L28.5 24.5" stroke-width="2"/></g>
</svg>)";

// A treble clef's curl.
constexpr char kClef[] = R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">
<path d="M1 1 L1 22 L6 17 L10 26 L13 25 L9 16 L16 16 Z" fill="#fff" stroke="#000" stroke-width="1.2" stroke-linejoin="round"/>
<rect x="16" y="15" width="15" height="16" rx="2" fill="#fff" stroke="#000" stroke-width="1.2"/>
<path d="M24 30 C21 30 21 27 23.5 27 M23.5 29 V17 C27 18 27 21 23.5 23 C19 25.5 19 29 23.5 28.5 C27.5 28 27 24 24 24" fill="none" stroke="#000" stroke-width="1.3"/>
</svg>)";

// Four over four.
constexpr char kTimeSignature[] = R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">
<path d="M1 1 L1 22 L6 17 L10 26 L13 25 L9 16 L16 16 Z" fill="#fff" stroke="#000" stroke-width="1.2" stroke-linejoin="round"/>
<rect x="16" y="15" width="15" height="16" rx="2" fill="#fff" stroke="#000" stroke-width="1.2"/>
<g fill="none" stroke="#000" stroke-width="1.5"><path d="M25 16.5 L20 22.5 H27 M25 16.5 V23.5"/><path d="M25 24 L20 30 H27 M25 24 V31"/></g>
</svg>)";

}  // namespace

namespace kiv {

void RegisterKivCursors()
{
    RegisterCursor(IDC_PENCIL, {kPencil, 32, 32, 2, 30});
    RegisterCursor(IDC_ERASER, {kEraser, 32, 32, 3, 28});
    RegisterCursor(IDC_KEY_SIGNATURE, {kKeySignature, 32, 32, 1, 1});
    RegisterCursor(IDC_CLEF, {kClef, 32, 32, 1, 1});
    RegisterCursor(IDC_TIME_SIGNATURE, {kTimeSignature, 32, 32, 1, 1});
}

}  // namespace kiv
