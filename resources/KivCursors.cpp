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

}  // namespace

namespace kiv {

void RegisterKivCursors()
{
    RegisterCursor(IDC_PENCIL, {kPencil, 32, 32, 2, 30});
    RegisterCursor(IDC_ERASER, {kEraser, 32, 32, 3, 28});
}

}  // namespace kiv
