#pragma once
// An icon the program made (drawn in code or from its own SVG); the holder destroys it.
#include "WinUi.h"

class QIcon;
class QImage;
struct HICON__;
using HICON = HICON__*;

HICON CreateIconFromImage(const QImage& image);
HICON CreateIconFromSvg(const char* svg, int width, int height);
BOOL DestroyIcon(HICON icon);
const QIcon& IconOf(HICON icon);
int LiveIconCount();
// The icon every window of the program shows (taken over: the program keeps it to its end).
void SetApplicationIcon(HICON icon);  // icons made and not yet destroyed, for leak checks
