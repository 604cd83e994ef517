#pragma once
// An icon the program made (drawn in code or from its own SVG); the holder destroys it.
#include "WinUi.h"

class QIcon;
class QImage;
struct HICON__;
using HICON = HICON__*;

HICON CreateIconFromImage(const QImage& image);
HICON CreateIconFromSvg(const char* svg, int width, int height);
// The icon registered under the id (UiResources.h) at its default size; null when there is none.
HICON LoadIconResource(UINT id);
BOOL DestroyIcon(HICON icon);
const QIcon& IconOf(HICON icon);
// Its size in logical pixels.
SIZE GetIconSize(HICON icon);
int LiveIconCount();  // icons made and not yet destroyed, for leak checks
// The icon every window of the program shows (the window system keeps its own copy; the caller
// still owns the icon).
void SetApplicationIcon(HICON icon);
